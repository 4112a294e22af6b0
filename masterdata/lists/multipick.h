#pragma once
// Multi-value filters of the warehouse documents' query and report forms: the filter text, the
// pickers that compose it (warehouses, stock-in types, stock-out types) and the SQL condition a
// consumer builds from it with every name bound.

#include "platform/db.h"
#include "shell/session.h"

#include <QDialog>
#include <QStringList>
#include <QVariantList>

class QPushButton;
class QRadioButton;

namespace kv {

class ListGrid;

// "" for no names; "/A/B/" to include any of them; "\A\B\" to exclude all of them.
QString BuildMultiValueFilter(const QStringList &names, bool exclude);

struct MultiValueFilter {
    enum Mode { None, Equals, Include, Exclude } mode = None;
    QStringList names;
};
// Reads a filter text back: a text wrapped in "/" (or "\") is a list, any other non-empty text one
// name compared for equality. The names themselves never hold "/" or "\" (the lists refuse them).
MultiValueFilter ParseMultiValueFilter(const QString &text);
// The condition for one column ("" when there is no filter), appending the bound names to params;
// names compare case-insensitively, as the original collation did.
QString MultiValueFilterCondition(const SqlDialect &dialect, const QString &column, const QString &text,
                                  QVariantList &params);

enum class MultiPick { Warehouses, StockInTypes, StockOutTypes };

struct MultiPickSpec {
    QString className, caption, table, column, title;
    Tsp_result *result;
};
const MultiPickSpec &multiPickSpec(MultiPick p);

class MultiValuePicker : public QDialog {
    Q_OBJECT
public:
    MultiValuePicker(MultiPick kind, QWidget *parent = nullptr, Database *db = nullptr);
    const MultiPickSpec &spec() const { return m_spec; }
    ListGrid *leftGrid() const { return m_left; }
    ListGrid *rightGrid() const { return m_right; }
    QRadioButton *includeButton() const { return m_include; }
    QRadioButton *excludeButton() const { return m_exclude; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *closeButton() const { return m_close; }
    QStringList chosen() const;  // the right list, first to last
    // Selects the left rows with these names (Ctrl-click), for the moving buttons.
    void selectLeft(const QStringList &names);

public slots:
    void addSelected();    // 选中>
    void addAll();         // 全选>>
    void removeSelected(); // 删除<
    void removeAll();      // 全删<<
    void confirm();        // 确定&Y

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void appendName(const QString &name);
    MultiPickSpec m_spec;
    ListGrid *m_left, *m_right;
    QRadioButton *m_include, *m_exclude;
    QPushButton *m_ok, *m_close;
};

// The pickers' instance variables (sp_find_ck_select_frm, ...), created on first use and kept for
// the rest of the run so the choice carries over to the next opening.
MultiValuePicker *multiValuePicker(MultiPick kind);
// Shows the picker modally; true when the operator confirmed (PickStatus 2), the filter text then
// being in spec.result->text.
bool PickMultiValue(MultiPick kind, QWidget *parent = nullptr);

#define KV_MULTI_PICK_FORM(cls, kind)                                                       \
    class cls : public MultiValuePicker {                                                   \
    public:                                                                                 \
        explicit cls(QWidget *parent = nullptr) : MultiValuePicker(kind, parent) {}         \
    };
KV_MULTI_PICK_FORM(Tsp_find_ck_select_frm, MultiPick::Warehouses)
KV_MULTI_PICK_FORM(Tsp_find_rklb_select_frm, MultiPick::StockInTypes)
KV_MULTI_PICK_FORM(Tsp_find_cklb_select_frm, MultiPick::StockOutTypes)
#undef KV_MULTI_PICK_FORM

} // namespace kv
