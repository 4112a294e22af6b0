#include "sales/salesforms.h"

#include "stock/trade/tradedocs.h"

namespace kv::sales {

void registerSalesForms()
{
    registerTradeMember(QStringLiteral("xsdd"));
    // The shipment prints the company's telephone and fax before the document.
    registerTradeMember(QStringLiteral("xsch"), {DocumentMemo{QStringLiteral("Memo38"), DocumentMemo::CompanyPhone, {}, {}},
                                                DocumentMemo{QStringLiteral("Memo29"), DocumentMemo::CompanyFax, {}, {}}});
    registerDocumentForms<Tsp_xsddgl_frm, Tsp_xsddgladd_frm, Tsp_xsddglupdate_frm, Tsp_xsddglfind_frm, Tsp_xsddglsz_frm>(QStringLiteral("xsdd"));
    registerDocumentForms<Tsp_xschgl_frm, Tsp_xschgladd_frm, Tsp_xschglupdate_frm, Tsp_xschglfind_frm, Tsp_xschglsz_frm>(QStringLiteral("xsch"));
    wireSharedPickers();
}

} // namespace kv::sales
