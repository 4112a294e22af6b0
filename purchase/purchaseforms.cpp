#include "purchase/purchaseforms.h"

#include "stock/trade/tradedocs.h"

namespace kv::purchase {

void registerPurchaseForms()
{
    for (const char *code : {"cgsq", "cgdd", "cgzh"})
        registerTradeMember(QString::fromLatin1(code));
    registerDocumentForms<Tsp_cgsqgl_frm, Tsp_cgsqgladd_frm, Tsp_cgsqglupdate_frm, Tsp_cgsqglfind_frm, Tsp_cgsqglsz_frm>(QStringLiteral("cgsq"));
    registerDocumentForms<Tsp_cgddgl_frm, Tsp_cgddgladd_frm, Tsp_cgddglupdate_frm, Tsp_cgddglfind_frm, Tsp_cgddglsz_frm>(QStringLiteral("cgdd"));
    registerDocumentForms<Tsp_cgzhgl_frm, Tsp_cgzhgladd_frm, Tsp_cgzhglupdate_frm, Tsp_cgzhglfind_frm, Tsp_cgzhglsz_frm>(QStringLiteral("cgzh"));
    wireSharedPickers();
}

} // namespace kv::purchase
