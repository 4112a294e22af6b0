#pragma once
// The list of every document type (Tsp_<doc>gl_frm): the newest 100 headers with the lines of the
// current one, the thirteen tool-bar buttons gated by the type's rights tokens, delete decided by
// the stored row, and the add, modify, query and settings forms opened over it. Audit, reverse
// audit and void go to the type's DocumentStatusService; printing to DocumentPrinting.

#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "shell/formregistry.h"
#include "shell/gridkit/pickerwindow.h"
#include "stock/docs/documentlist.h"
#include "stock/docs/documentstatus.h"
#include "stock/family/documenttype.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QToolButton;
class QDialog;

namespace kv {

class ListKit;
class RightsGating;
class DocumentListForm;

// The modal forms a list opens, by type code; the generic forms when a type registers none.
struct DocumentFormFactories {
    std::function<QDialog *(DocumentListForm &list)> add, modify, query, settings;
    static void registerFor(const QString &code, DocumentFormFactories f);
    static DocumentFormFactories forType(const DocumentType &type);
};

class DocumentListForm : public QWidget, public ReadsAgain {
    Q_OBJECT
public:
    DocumentListForm(const DocumentType &type, Database &db, QWidget *parent = nullptr);
    ~DocumentListForm() override;

    const DocumentType &type() const { return m_type; }
    Database &database() { return m_db; }
    ListGrid *headerGrid() const { return m_headers; }
    ListGrid *lineGrid() const { return m_lines; }
    QToolButton *button(int n) const { return m_buttons.value(n); }  // SpeedButton1..13
    QAction *printAction() const { return m_printAction; }
    QAction *designAction() const { return m_designAction; }

    // The current header as the list read it, and its lines (what the modify form edits).
    QVariantMap currentHeader() const;
    QList<QVariantMap> currentLines() const;
    StatusRow currentStatusRow() const;

    // Replaces the header query (全部, the query form); false after "查询过程中出现错误!".
    bool runQuery(const QString &sql, const QVariantList &params);
    // A committed save: the new header goes to the top, a modified one is read again.
    void documentSaved(const QString &djbh, bool isNew);
    // A document that another session deleted leaves the list, as 删除 takes one off.
    void documentGone(const QString &djbh);

    // Replaces the status service (tests, posting services registered late).
    void setStatusService(std::unique_ptr<DocumentStatusService> s);

    // The headers read as they were last read (the newest, 全部 or the last query), the document
    // that was current current again while it is still stored, and its lines (lacking 明细 when
    // only they failed).
    Outcome readAgain() override;

public slots:
    void showAll();           // 全部
    void openAdd();           // 添加
    void openModify();        // 修改, header double-click
    void deleteCurrent();     // 删除
    void openQuery();         // 查询
    void audit();             // 审核
    void reverseAudit();      // 反审
    void voidDocument();      // 作废
    void exportList();        // 导出
    void chooseColumns();     // 网格列
    void openSettings();      // 设置
    void reloadLines();       // the lines of the current header

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runStatus(StatusOp op);
    void refreshCurrent();
    // Fills the header grid through `read` and reads the lines of the first header, or of document
    // `keep` when it is among them. A read that fails leaves both grids empty and says so once
    // (`failed`, then the cause); false then. The read is kept for readAgain.
    bool loadHeaders(std::function<void()> read, const QString &failed, const QString &keep = QString());
    void removeRow(int row);  // a header row gone, the one shown after it current
    // The buttons as the rights, the status service and the current row's read allow.
    void applyAvailability();
    // Whether the current row's lines were read (or there is no row); the row's actions follow.
    void setRowRead(bool read);
    void openModal(const std::function<QDialog *(DocumentListForm &)> &factory);

    const DocumentType &m_type;
    Database &m_db;
    DocumentListService m_service;
    std::unique_ptr<DocumentStatusService> m_status;
    ListGrid *m_headers;
    ListGrid *m_lines;
    ListKit *m_headerKit = nullptr;
    ListKit *m_lineKit = nullptr;
    QHash<int, QToolButton *> m_buttons;
    QMenu *m_printMenu;
    QAction *m_printAction, *m_designAction;
    std::unique_ptr<RightsGating> m_gating;
    bool m_gated = false;
    bool m_rowUnread = false;
    std::function<void()> m_read;  // the headers' last read
    QString m_readFailed;          // and its message
};

// The header and line columns of a type's list grids.
QList<GridColumn> documentHeaderColumns(const DocumentType &type);
QList<GridColumn> documentLineColumns(const DocumentType &type);

} // namespace kv
