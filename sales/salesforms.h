#pragma once
// The sales order, shipment, return and exchange screens by their names (销售订单管理 500, 销售出货管理
// 505, 销售退货管理 510, 销售换货管理 513): thin classes over the shared document forms, with the
// purchasing documents' trade differences.

#include "stock/docs/documentformnames.h"

namespace kv {

KV_DOCUMENT_LIST(Tsp_xsddgl_frm, "xsdd")
KV_DOCUMENT_LIST(Tsp_xschgl_frm, "xsch")
KV_DOCUMENT_LIST(Tsp_xsthgl_frm, "xsth")
KV_DOCUMENT_LIST(Tsp_xshhgl_frm, "xshh")
KV_DOCUMENT_ENTRY(Tsp_xsddgladd_frm, "xsdd", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_xsddglupdate_frm, "xsdd", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_xschgladd_frm, "xsch", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_xschglupdate_frm, "xsch", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_xsthgladd_frm, "xsth", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_xsthglupdate_frm, "xsth", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_xshhgladd_frm, "xshh", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_xshhglupdate_frm, "xshh", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_QUERY(Tsp_xsddglfind_frm, "xsdd")
KV_DOCUMENT_QUERY(Tsp_xschglfind_frm, "xsch")
KV_DOCUMENT_QUERY(Tsp_xsthglfind_frm, "xsth")
KV_DOCUMENT_QUERY(Tsp_xshhglfind_frm, "xshh")
KV_DOCUMENT_SETTINGS(Tsp_xsddglsz_frm, "xsdd")
KV_DOCUMENT_SETTINGS(Tsp_xschglsz_frm, "xsch")
KV_DOCUMENT_SETTINGS(Tsp_xsthglsz_frm, "xsth")
KV_DOCUMENT_SETTINGS(Tsp_xshhglsz_frm, "xshh")

namespace sales {
// The trade differences of the types, their lists and reports in the main menu and their named forms.
void registerSalesForms();
} // namespace sales

} // namespace kv
