#include "purchase/purchaseforms.h"

#include "masterdata/partners/partnerpick.h"
#include "masterdata/staff/staffpick.h"
#include "purchase/tradedocs.h"
#include "stock/docs/documenthooks.h"
#include "stock/pickers/linepickers.h"

namespace kv::purchase {

void wireSharedPickers()
{
    if (!EntrySettingsForm::personPicker())
        EntrySettingsForm::personPicker() = [](QWidget *parent) { staff::PickPerson(parent); };
    if (!EntrySettingsForm::partnerPicker())
        EntrySettingsForm::partnerPicker() = [](QWidget *parent) { partners::PickPartner(parent); };
    if (!DocumentLinePickers::lowStock())
        DocumentLinePickers::lowStock() = [](DocumentEntryForm &form) {
            LinePickers::openLowStock(&form, form.database(), LinePickers::targetOf(form));
        };
    if (!DocumentLinePickers::partnerGoods())
        DocumentLinePickers::partnerGoods() = [](DocumentEntryForm &form) {
            const LinePickerKind kind = form.type().partnerGoodsKind == QLatin1String("customer") ? LinePickerKind::Customer
                                                                                                  : LinePickerKind::Supplier;
            LinePickers::openPartnerGoods(kind, &form, form.database(), LinePickers::targetOf(form));
        };
}

void registerPurchaseForms()
{
    for (const char *code : {"cgsq", "cgdd", "cgzh"})
        registerTradeExtensions(QString::fromLatin1(code));
    registerDocumentForms<Tsp_cgsqgl_frm, Tsp_cgsqgladd_frm, Tsp_cgsqglupdate_frm, Tsp_cgsqglfind_frm, Tsp_cgsqglsz_frm>(QStringLiteral("cgsq"));
    registerDocumentForms<Tsp_cgddgl_frm, Tsp_cgddgladd_frm, Tsp_cgddglupdate_frm, Tsp_cgddglfind_frm, Tsp_cgddglsz_frm>(QStringLiteral("cgdd"));
    registerDocumentForms<Tsp_cgzhgl_frm, Tsp_cgzhgladd_frm, Tsp_cgzhglupdate_frm, Tsp_cgzhglfind_frm, Tsp_cgzhglsz_frm>(QStringLiteral("cgzh"));
    wireSharedPickers();
}

} // namespace kv::purchase
