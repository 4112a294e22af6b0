/*
 * Registers five purchasing document types in two passes, first each code as a trade member, then
 * its five form classes under the same code, and ends with one call for the pickers.
 */
#include "purchase/purchaseforms.h"

#include "stock/trade/tradedocs.h"

namespace kv::purchase {

void registerPurchaseForms()
{
    for (const char *code : {"cgsq", "cgdd", "cgzh", "cgth", "cghh"})
        registerTradeMember(QString::fromLatin1(code));
    // The class order is list, add, modify, query, settings, and the code must match the one the
    // header gives these classes.
    registerDocumentForms<Tsp_cgsqgl_frm, Tsp_cgsqgladd_frm, Tsp_cgsqglupdate_frm, Tsp_cgsqglfind_frm, Tsp_cgsqglsz_frm>(QStringLiteral("cgsq"));
    registerDocumentForms<Tsp_cgddgl_frm, Tsp_cgddgladd_frm, Tsp_cgddglupdate_frm, Tsp_cgddglfind_frm, Tsp_cgddglsz_frm>(QStringLiteral("cgdd"));
    registerDocumentForms<Tsp_cgzhgl_frm, Tsp_cgzhgladd_frm, Tsp_cgzhglupdate_frm, Tsp_cgzhglfind_frm, Tsp_cgzhglsz_frm>(QStringLiteral("cgzh"));
    registerDocumentForms<Tsp_cgthgl_frm, Tsp_cgthgladd_frm, Tsp_cgthglupdate_frm, Tsp_cgthglfind_frm, Tsp_cgthglsz_frm>(QStringLiteral("cgth"));
    registerDocumentForms<Tsp_cghhgl_frm, Tsp_cghhgladd_frm, Tsp_cghhglupdate_frm, Tsp_cghhglfind_frm, Tsp_cghhglsz_frm>(QStringLiteral("cghh"));
    wireSharedPickers();
}

} // namespace kv::purchase
