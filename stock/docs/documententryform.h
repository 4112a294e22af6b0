#pragma once
// The add and modify forms of every document type (Tsp_<doc>gladd_frm, Tsp_<doc>glupdate_frm):
// tool bar, header block built from the type's descriptor, goods bar with the source openers, and the
// editable line grid over DocumentLines. Saving goes through DocumentSaveService; the list is told
// only after a commit, so a failed save leaves no row in the list and every edit in the form.

#include "masterdata/goods/picker/spselect_frm.h"
#include "stock/docs/documentlines.h"
#include "stock/docs/documentsave.h"
#include "stock/docs/entrygrid.h"
#include "stock/docs/entryparts.h"
#include "stock/family/goodslineinsert.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <memory>

class QComboBox;
class QSqlRecord;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolButton;

namespace kv {
class FooterStrip;
}

namespace kv {

class DocumentListForm;

// The line grid's model: one row per line, the type's columns, edits posted through the rules.
class LineTableModel : public EntryGridModel {
    Q_OBJECT
public:
    LineTableModel(DocumentLines &lines, QList<Column> columns, QObject *parent = nullptr);
    void reset();
    // After the lines changed: a reset when their number changed, else the rows redrawn in place.
    void sync();
    bool isNumber(int column) const override;

protected:
    int lineCount() const override { return m_lines.size(); }
    QVariant lineValue(int row, int column) const override;
    void post(int row, int column, const QVariant &typed) override;

private:
    DocumentLines &m_lines;
    int m_shownRows = 0;
};

class DocumentEntryForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };
    DocumentEntryForm(const DocumentType &type, Mode mode, Database &db, DocumentListForm *list, QWidget *parent = nullptr);
    ~DocumentEntryForm() override;

    const DocumentType &type() const { return m_type; }
    Mode mode() const { return m_mode; }
    Database &database() const { return m_db; }
    DocumentLines &lines() { return *m_lines; }
    LineTableModel *lineModel() const { return m_model; }
    QTableView *lineView() const { return m_view; }
    // Controls by the names of the original form (Edit1, ComboBox51, SpeedButton2, Label6, ...).
    QWidget *control(const QString &name) const { return m_parts.control(name); }
    QLabel *label(const QString &name) const;
    FooterStrip *footer() const { return m_footer; }
    // The text of a named line edit or combo box; empty for any other control.
    QString boxText(const QString &name) const;
    bool isRequired(const QString &word) const { return m_required.contains(word); }
    bool isSaved() const { return m_saved; }
    QString documentNumber() const;
    // The header as the boxes hold it.
    DocumentHeaderInput headerInput() const;
    void setServerClock(DocumentSaveService::Clock clock) { m_clock = std::move(clock); }

    // A member's own header widgets go here (department, second warehouse).
    QWidget *headerPanel() const { return m_header; }

public slots:
    void newDocument();      // 开新单
    bool save();             // 保存
    void printDocument();    // 打印
    void handlerExit();      // leaving 经办人编号
    void partnerCodeExit();  // PartnerCodeExit: leaving the partner code; also called by source pickers
    void contactChanged();
    void addLine();          // 增行
    void removeLine();       // 删行
    void openGoodsPicker();  // 商品信息
    void pickPerson();
    void pickPartner();

protected:
    void showEvent(QShowEvent *e) override;
    void changeEvent(QEvent *e) override;  // activated: maximised, never shown
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void loadLists();
    // The modify form's opening; false when a read failed (told, the form closing).
    bool loadDocument();
    // A stored header in the boxes (columns in lower case).
    void showHeader(const QVariantMap &header);
    // After a save: the document as stored in place of what was typed; false when it could not be read.
    // `addedIds`: the ids the save gave the lines it added, in their order.
    bool showStored(const QString &djbh, const QList<qint64> &addedIds);
    // The saved form's state (`addedIds` given to its added lines) and its document forgotten.
    EntryParts::SavedDocument savedState(const QList<qint64> &addedIds);
    // `saved` reads the stored lines into `stored` and shows them with the stored header.
    void readsStored(EntryParts::SavedDocument &saved, QList<QVariantMap> &stored);
    // Throws DbError, what was read so far applied.
    void readSettings(bool applyDefaults);
    void paintLabels();
    void setEditing(bool editing);
    void updateLineButtons();
    void updateFooter();
    void reloadContacts(const QString &partnerCode);
    void focusField(const QString &word);
    bool appendGoods(const QSqlRecord &goods, QLineEdit *select, bool askDuplicate);
    bool duplicateAccepted(const QString &spbh, QLineEdit *select);
    void openSource(const QString &sourceCode);

    const DocumentType &m_type;
    Mode m_mode;
    Database &m_db;
    DocumentListForm *m_list;
    EntryParts m_parts;
    std::unique_ptr<DocumentLines> m_lines;
    std::unique_ptr<GoodsLineInsert> m_insert;
    std::unique_ptr<HeaderBlock> m_block;
    QList<HeaderField> m_blockFields;
    GoodsPickerSlot m_picker;
    DocumentSaveService::Clock m_clock;
    LineTableModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QWidget *m_header = nullptr;
    FooterStrip *m_footer = nullptr;
    QList<QToolButton *> m_openers;  // the source buttons or the opener menus' buttons
    QSet<QString> m_required;
    DocumentHeaderInput m_opened;  // the modify form's header as it showed the document when opened
    QStringList m_units;
    bool m_saved = false;
    bool m_shown = false;
};

} // namespace kv
