/*
 * Finds or creates an opener's picker windows, binds them to the form that receives the chosen
 * lines and shows them. An open method derives a mode from the picker kind, the document type and
 * whether the form modifies, stores it in a session global and binds the target under the same
 * mode, which is how the stock picker finds its target again. That set-up runs inside guarded(),
 * and the window is shown once it reports success. The entry forms reach this code through the
 * hooks set in registerLinePickers().
 */
#include "stock/pickers/linepickers.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documenthooks.h"
#include "stock/pickers/gys_spglselect_frm.h"
#include "stock/pickers/kcbjselect_frm.h"
#include "stock/pickers/spkcselect_frm.h"

#include <QComboBox>
#include <QLineEdit>

namespace kv {

namespace {

// A null or any other kind of widget gives an empty text, so a form without the control reads as
// having no warehouse or partner.
QString boxText(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w)) return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
    return QString();
}

// The entry form of every document type as the one target of its line pickers.
class EntryFormTarget : public QObject, public LinePickTarget {
public:
    explicit EntryFormTarget(DocumentEntryForm &form) : QObject(&form), m_form(form)
    {
        // targetOf() looks the target up by this name, so it must stay unique among the form's
        // direct children.
        setObjectName(QStringLiteral("LinePickTarget"));
    }
    const DocumentType &documentType() const override { return m_form.type(); }
    bool isModifyForm() const override { return m_form.mode() == DocumentEntryForm::Mode::Modify; }
    LineSet &lineSet() override { return m_form.lines(); }
    QString warehouseName() const override { return boxText(m_form.control(QStringLiteral("ComboBox1"))); }
    QString partnerCode() const override { return boxText(m_form.control(QStringLiteral("Edit3"))); }
    QWidget *window() const override { return &m_form; }
private:
    DocumentEntryForm &m_form;
};

template <typename T> T *childPicker(QWidget *opener, const QString &name)
{
    return opener ? opener->findChild<T *>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

void show(QDialog &d)
{
    // The opener's guard.
    guarded(d.parentWidget(), [&] { LinePickers::showModal()(d); });
}

} // namespace

std::function<void(QDialog &)> &LinePickers::showModal()
{
    static std::function<void(QDialog &)> f = [](QDialog &d) { d.exec(); };
    return f;
}

PartnerGoodsPicker *LinePickers::partnerPicker(QWidget *opener, LinePickerKind kind)
{
    return childPicker<PartnerGoodsPicker>(opener, kind == LinePickerKind::Supplier ? QStringLiteral("Tsp_gys_spglselect_frm")
                                                                                    : QStringLiteral("Tsp_kh_spglselect_frm"));
}

// The name must equal the objectName that the picker's constructor sets; if they differed, the
// lookup would fail and every opening would build another window.
Tsp_spkcselect_frm *LinePickers::stockPicker(QWidget *opener)
{
    return childPicker<Tsp_spkcselect_frm>(opener, QStringLiteral("Tsp_spkcselect_frm"));
}

Tsp_kcbjselect_frm *LinePickers::lowStockPicker(QWidget *opener)
{
    return childPicker<Tsp_kcbjselect_frm>(opener, QStringLiteral("Tsp_kcbjselect_frm"));
}

// Deleting nullptr does nothing, so pickers that were not opened need no check. The deletion is
// immediate, so none of them may still be running its modal loop.
void LinePickers::freeAll(QWidget *opener)
{
    delete partnerPicker(opener, LinePickerKind::Supplier);
    delete partnerPicker(opener, LinePickerKind::Customer);
    delete stockPicker(opener);
    delete lowStockPicker(opener);
}

LinePickTarget &LinePickers::targetOf(DocumentEntryForm &form)
{
    if (auto *t = form.findChild<EntryFormTarget *>(QStringLiteral("LinePickTarget"), Qt::FindDirectChildrenOnly))
        return *t;
    return *new EntryFormTarget(form);
}

void LinePickers::openPartnerGoods(LinePickerKind kind, QWidget *opener, Database &db, LinePickTarget &target)
{
    const bool supplier = kind == LinePickerKind::Supplier;
    const QString code = target.partnerCode();
    if (code.isEmpty()) {
        showInfo(supplier ? QStringLiteral("供应商编号不能为空!") : QStringLiteral("客户编号不能为空!"), opener);
        return;
    }
    const int mode = LinePickModes::modeOf(kind, target.documentType(), target.isModifyForm());
    PartnerGoodsPicker *picker = partnerPicker(opener, kind);
    const bool ready = guarded(opener, [&] {
        // With A01 remembered and A02 in the form, an existing picker reloads; with A01 again it
        // keeps its rows. The new code is stored before loadFirst(), which is given no argument.
        if (picker && PartnerGoodsCall.PartnerCode != code) {
            PartnerGoodsCall.PartnerCode = code;
            picker->loadFirst();
        }
        PartnerGoodsCall.PartnerCode = code;
        PartnerGoodsCall.CallerMode = mode;
        if (!picker)
            picker = supplier ? static_cast<PartnerGoodsPicker *>(new Tsp_gys_spglselect_frm(db, opener))
                              : static_cast<PartnerGoodsPicker *>(new Tsp_kh_spglselect_frm(db, opener));
        picker->pick().setTarget(mode, &target);
    });
    // If the picker's constructor threw, picker is still null, so it must not be dereferenced
    // unless the guard succeeded.
    if (ready)
        show(*picker);
}

void LinePickers::openStock(QWidget *opener, Database &db, LinePickTarget &target)
{
    const int mode = LinePickModes::modeOf(LinePickerKind::Stock, target.documentType(), target.isModifyForm());
    const QString warehouse = target.warehouseName();
    Tsp_spkcselect_frm *picker = stockPicker(opener);
    const bool ready = guarded(opener, [&] {
        if (picker && StockPickerWarehouse.Warehouse != warehouse) {
            StockPickerWarehouse.Warehouse = warehouse;
            picker->loadWarehouse(warehouse, 100);
        }
        StockPickerWarehouse.Warehouse = warehouse;
        // This and the binding below must both come before loadForMode(), which reads
        // CallerCode[1] and asks for the target of that mode; without a match a new picker stays
        // empty.
        CallerCode.CallerCode[1] = mode;
        if (!picker) {
            picker = new Tsp_spkcselect_frm(db, opener);
            picker->pick().setTarget(mode, &target);
            picker->loadForMode(100);
        }
        picker->pick().setTarget(mode, &target);
    });
    if (ready)
        show(*picker);
}

void LinePickers::openLowStock(QWidget *opener, Database &db, LinePickTarget &target)
{
    const int mode = LinePickModes::modeOf(LinePickerKind::LowStock, target.documentType(), target.isModifyForm());
    Tsp_kcbjselect_frm *picker = lowStockPicker(opener);
    const bool ready = guarded(opener, [&] {
        // Written on each opening, not just the first, because choose() reads the global at the
        // moment of the click.
        CallerCode.CallerCode[1] = mode;
        if (!picker)
            picker = new Tsp_kcbjselect_frm(db, opener);
        picker->pick().setTarget(mode, &target);
    });
    if (ready)
        show(*picker);
}

void registerLinePickers()
{
    SourcePickers::registerStockPicker([](const SourcePickerCall &call) {
        if (call.form)
            LinePickers::openStock(call.form, call.form->database(), LinePickers::targetOf(*call.form));
    });
    DocumentLinePickers::lowStock() = [](DocumentEntryForm &form) {
        LinePickers::openLowStock(&form, form.database(), LinePickers::targetOf(form));
    };
    DocumentLinePickers::partnerGoods() = [](DocumentEntryForm &form) {
        // Only the exact text "customer" selects the customer picker; any other value, including
        // an empty one, falls to the supplier's.
        const LinePickerKind kind = form.type().partnerGoodsKind == QLatin1String("customer") ? LinePickerKind::Customer
                                                                                              : LinePickerKind::Supplier;
        LinePickers::openPartnerGoods(kind, &form, form.database(), LinePickers::targetOf(form));
    };
}

} // namespace kv
