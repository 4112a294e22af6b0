#pragma once
// The opener's side of the LinePicker protocol: each entry form keeps its own instance of each
// picker, created on first use as its child and freed with it, and hands over one LinePickTarget.
// The stock picker is registered with the stock-in and stock-out forms' 库存管理 menu.

#include "platform/db.h"
#include "stock/pickers/linepick.h"

#include <QDialog>
#include <functional>

namespace kv {

class DocumentEntryForm;
class PartnerGoodsPicker;
class Tsp_spkcselect_frm;
class Tsp_kcbjselect_frm;

class LinePickers {
public:
    // Supplier or customer goods: refuses an empty partner code with the form's message, reloads an
    // existing picker's list when the partner changed, sets PartnerGoodsCall and shows the picker.
    static void openPartnerGoods(LinePickerKind kind, QWidget *opener, Database &db, LinePickTarget &target);
    // Goods in stock: reloads an existing picker when the warehouse differs from the one remembered
    // in StockPickerWarehouse, sets CallerCode[1] and shows the picker.
    static void openStock(QWidget *opener, Database &db, LinePickTarget &target);
    // Low-stock goods: sets CallerCode[1] and shows the picker; the list is never reloaded here.
    static void openLowStock(QWidget *opener, Database &db, LinePickTarget &target);

    // The opener's instances (nullptr before first use).
    static PartnerGoodsPicker *partnerPicker(QWidget *opener, LinePickerKind kind);
    static Tsp_spkcselect_frm *stockPicker(QWidget *opener);
    static Tsp_kcbjselect_frm *lowStockPicker(QWidget *opener);
    // The opener's close: frees every line picker it created.
    static void freeAll(QWidget *opener);

    // The one target of an entry form, made on first use and kept with the form.
    static LinePickTarget &targetOf(DocumentEntryForm &form);

    // How a picker is shown; tests replace it (it must not outlive the test).
    static std::function<void(QDialog &)> &showModal();
};

// Registers the line pickers with the shared entry forms: the stock picker of the 库存管理 menu, the
// 库存报警 and supplier- or customer-goods buttons of the goods bar.
void registerLinePickers();

} // namespace kv
