#pragma once
// 查询 of every document list (Tsp_<doc>glfind_frm): number, remark, partner, handler, states,
// warehouse and type (multi-value texts), date range. 确定 replaces the list's header query and the
// form stays open. Its first rows and the date range are those of every document query, which the
// source pickers' 查询 shares through DocumentQueryDialog.

#include "masterdata/lists/multipick.h"
#include "platform/db.h"
#include "shell/gridkit/confirmdialog.h"
#include "stock/docs/documentquery.h"
#include "stock/family/documenttype.h"

#include <memory>

namespace kv {

class DocumentListForm;
class QueryExtension;

// A box of multi-value text (warehouses or types) with its button (多仓库, 多类别) beside it, `gap`
// apart: an editable list whose typing turns upper case; the button writes the multi-value picker's
// choice into the box. Box and button carry their names.
QWidget *multiValueField(QWidget *parent, const QString &boxName, const QString &buttonName, const QString &buttonText,
                         MultiPick kind, bool keepCursor = true, int gap = 0);
// Fills a list with the warehouse names; a failure leaves it empty and closes the form (openingList).
void fillWarehouseList(QComboBox *box, Database &db);

// The frame of a document query: 单据编号 (upper case), 备注%, the partner's code (▼) and name%,
// the handler's code (▼) and name, 审核 and 作废 (Y/N), and ticked date ranges, as captioned rows;
// Tab goes from each box to its ▼.
class DocumentQueryDialog : public ConfirmDialog {
    Q_OBJECT
protected:
    // The list's query and the source picker's query differ in small ways of their boxes.
    enum class Look {
        List,   // the cursor stays where the typing was; ▼ 2 apart from its box, no tip; the grid places
                // the captions
        Source  // the cursor goes to the end; ▼ beside its box, tipped 选择; captions fill their cells
    };
    DocumentQueryDialog(Look look, QWidget *parent) : ConfirmDialog(parent), m_look(look) {}
    // The captioned rows of this look on the grid.
    CaptionRows captionRows(QGridLayout *grid) const { return CaptionRows(grid, m_look == Look::Source); }

    // Edit1 to Edit6 (Edit3 and Edit4 when the type has a partner), ComboBox1 and ComboBox2.
    void addCommonRows(CaptionRows &rows, const DocumentType &type);
    // A box with a button beside it, in this look.
    QWidget *withButton(QWidget *box, QToolButton *button);
    // Two rows of ticked dates, CheckBox<first>/DateTimePicker<first> (1 January of this year) and
    // <first+1> (31 December), captioned `caption` and 到.
    void addPeriodRows(CaptionRows &rows, const QString &caption, int first);
    // The ▼ of the partner (PickedPartner into Edit3) and of the handler (PickedPerson into Edit5).
    void connectPickers();
    // A row whose field holds named boxes: each is kept and its keys watched (not its buttons').
    void addFieldRow(CaptionRows &rows, const QString &caption, QWidget *field);
    // The document's warehouse box (ComboBox3, 多仓库 SpeedButton81) where the type has one.
    void addWarehouseRow(CaptionRows &rows, const DocumentType &type);
    // A member's own rows, before or after the date range as it asks.
    void addExtensionRows(CaptionRows &rows, QueryExtension *extension, bool beforePeriod);
    // The warehouse box's list and the member's own lists, from the database.
    void fillBoxLists(Database &db, const DocumentType &type, QueryExtension *extension);
    // The common boxes and the first date range as criteria.
    DocumentCriteria commonCriteria() const;
    // The period of a ticked date range.
    ReportPeriod period(int first) const;

    Look m_look;
};

class DocumentQueryForm : public DocumentQueryDialog {
    Q_OBJECT
public:
    DocumentQueryForm(const DocumentType &type, Database &db, DocumentListForm *list, QWidget *parent = nullptr);
    ~DocumentQueryForm() override;

    DocumentCriteria criteria() const;

public slots:
    bool confirm();  // 确定

protected:
    void showEvent(QShowEvent *e) override;
    void confirmed(QObject *) override { confirm(); }

private:
    void fillLists();
    const DocumentType &m_type;
    Database &m_db;
    DocumentListForm *m_list;
    bool m_filled = false;
    std::unique_ptr<QueryExtension> m_extension;
};

} // namespace kv
