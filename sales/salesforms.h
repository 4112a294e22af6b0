#pragma once
// The sales order and shipment screens by their names (销售订单管理 500, 销售出货管理 505): thin
// classes over the shared document forms, with the purchasing documents' trade differences.

#include "stock/docs/documentformnames.h"

namespace kv {

KV_DOCUMENT_LIST(Tsp_xsddgl_frm, "xsdd")
KV_DOCUMENT_LIST(Tsp_xschgl_frm, "xsch")
KV_DOCUMENT_ENTRY(Tsp_xsddgladd_frm, "xsdd", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_xsddglupdate_frm, "xsdd", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_xschgladd_frm, "xsch", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_xschglupdate_frm, "xsch", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_QUERY(Tsp_xsddglfind_frm, "xsdd")
KV_DOCUMENT_QUERY(Tsp_xschglfind_frm, "xsch")
KV_DOCUMENT_SETTINGS(Tsp_xsddglsz_frm, "xsdd")
KV_DOCUMENT_SETTINGS(Tsp_xschglsz_frm, "xsch")

namespace sales {
// The trade differences of the types, their lists and reports in the main menu and their named forms.
void registerSalesForms();
} // namespace sales

} // namespace kv
