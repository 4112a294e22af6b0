/*
 * Registers four sales document types by code, first their trade entries and then their five forms
 * each, and finishes with the shared pickers.
 */
#include "sales/salesforms.h"

#include "stock/trade/tradedocs.h"

namespace kv::sales {

void registerSalesForms()
{
    // xsch is left out here because it is registered below with two memos of its own.
    for (const char *code : {"xsdd", "xsth", "xshh"})
        registerTradeMember(QString::fromLatin1(code));
    // The shipment prints the company's telephone and fax before the document.
    registerTradeMember(QStringLiteral("xsch"), {DocumentMemo{QStringLiteral("Memo38"), DocumentMemo::CompanyPhone, {}, {}},
                                                DocumentMemo{QStringLiteral("Memo29"), DocumentMemo::CompanyFax, {}, {}}});
    // The classes go in the order list, add, modify, query, settings, and the code must match the
    // one each class is declared with in the header.
    registerDocumentForms<Tsp_xsddgl_frm, Tsp_xsddgladd_frm, Tsp_xsddglupdate_frm, Tsp_xsddglfind_frm, Tsp_xsddglsz_frm>(QStringLiteral("xsdd"));
    registerDocumentForms<Tsp_xschgl_frm, Tsp_xschgladd_frm, Tsp_xschglupdate_frm, Tsp_xschglfind_frm, Tsp_xschglsz_frm>(QStringLiteral("xsch"));
    registerDocumentForms<Tsp_xsthgl_frm, Tsp_xsthgladd_frm, Tsp_xsthglupdate_frm, Tsp_xsthglfind_frm, Tsp_xsthglsz_frm>(QStringLiteral("xsth"));
    registerDocumentForms<Tsp_xshhgl_frm, Tsp_xshhgladd_frm, Tsp_xshhglupdate_frm, Tsp_xshhglfind_frm, Tsp_xshhglsz_frm>(QStringLiteral("xshh"));
    wireSharedPickers();
}

} // namespace kv::sales
