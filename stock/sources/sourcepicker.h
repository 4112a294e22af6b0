#pragma once
// SourcePicker: the modal window over the documents of one source type (Tsp_<doc>glselect_frm,
// caption "<type>管理"), from which an entry form copies lines. One class for every source type,
// configured by its descriptor: the header grid with the list colours, the lines of the current
// document, 全部, 选中, 选中全部, 审核 gated by the list's audit right, 查询, 连续选择.

#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "shell/gridkit/pickerwindow.h"
#include "stock/family/documenttype.h"
#include "stock/sources/sourcecopy.h"

#include <memory>

class QCheckBox;

namespace kv {

class RightsGating;

class SourcePicker : public PickerWindow {
    Q_OBJECT
public:
    SourcePicker(const DocumentType &source, Database &db, QWidget *parent = nullptr);
    ~SourcePicker() override;

    // Tsp_<doc>glselect_frm.
    static QString formName(const DocumentType &source);
    // The grids' columns for a source type: those of its list.
    static QList<GridColumn> headerColumns(const DocumentType &source);
    static QList<GridColumn> lineColumns(const DocumentType &source);
    // The right of 审核: the audit token of the source's list.
    static QString auditRight(const DocumentType &source) { return source.listTokens().at(4); }

    const DocumentType &sourceType() const { return m_source; }
    SourcePickerCopy &copy() { return m_copy; }
    ListGrid *headerGrid() const { return m_headers; }
    ListGrid *lineGrid() const { return m_lines; }
    // The header rows of a query (the query form and the tests).
    void setHeaders(const RowSet &rows);

public slots:
    void showAll();      // 全部
    void choose();       // 选中
    void chooseAll();    // 选中全部
    void audit();        // 审核
    void queryDialog();  // 查询

protected:
    // Closing only hides: the opener frees the picker when it closes itself.
    void showEvent(QShowEvent *e) override;

private:
    void reloadLines();
    QVariantMap currentHeader() const;
    QList<QVariantMap> shownLines() const;  // in the line grid's display order
    bool continuousVisible() const;

    const DocumentType &m_source;
    Database &m_db;
    SourcePickerCopy m_copy;
    ListGrid *m_headers = nullptr;
    ListGrid *m_lines = nullptr;
    QCheckBox *m_continuous = nullptr;
    std::unique_ptr<RightsGating> m_gating;
    bool m_loaded = false;
};

// The pickers by the names of the original forms; every other source type uses SourcePicker itself.
#define KV_SOURCE_PICKER(cls, code)                                                                             \
    class cls : public SourcePicker {                                                                          \
    public:                                                                                                    \
        explicit cls(Database &db, QWidget *parent = nullptr)                                                  \
            : SourcePicker(DocumentTypes::get(QStringLiteral(code)), db, parent) {}                              \
    };
KV_SOURCE_PICKER(Tsp_cgsqglselect_frm, "cgsq")
KV_SOURCE_PICKER(Tsp_cgddglselect_frm, "cgdd")
KV_SOURCE_PICKER(Tsp_cgzhglselect_frm, "cgzh")
KV_SOURCE_PICKER(Tsp_cgthglselect_frm, "cgth")
KV_SOURCE_PICKER(Tsp_cghhglselect_frm, "cghh")
KV_SOURCE_PICKER(Tsp_xsddglselect_frm, "xsdd")
KV_SOURCE_PICKER(Tsp_xschglselect_frm, "xsch")
KV_SOURCE_PICKER(Tsp_xsthglselect_frm, "xsth")
KV_SOURCE_PICKER(Tsp_xshhglselect_frm, "xshh")
#undef KV_SOURCE_PICKER

} // namespace kv
