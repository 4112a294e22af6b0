#pragma once
// The purchase request, order, receipt, return and exchange screens by their names (采购申请管理 400,
// 采购订单管理 403, 采购进货管理 406, 采购退货管理 409, 采购换货管理 412): thin classes over the
// shared document forms.

#include "stock/docs/documentformnames.h"

namespace kv {

KV_DOCUMENT_LIST(Tsp_cgsqgl_frm, "cgsq")
KV_DOCUMENT_LIST(Tsp_cgddgl_frm, "cgdd")
KV_DOCUMENT_LIST(Tsp_cgzhgl_frm, "cgzh")
KV_DOCUMENT_LIST(Tsp_cgthgl_frm, "cgth")
KV_DOCUMENT_LIST(Tsp_cghhgl_frm, "cghh")
KV_DOCUMENT_ENTRY(Tsp_cgsqgladd_frm, "cgsq", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_cgsqglupdate_frm, "cgsq", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_cgddgladd_frm, "cgdd", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_cgddglupdate_frm, "cgdd", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_cgzhgladd_frm, "cgzh", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_cgzhglupdate_frm, "cgzh", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_cgthgladd_frm, "cgth", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_cgthglupdate_frm, "cgth", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_cghhgladd_frm, "cghh", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_cghhglupdate_frm, "cghh", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_QUERY(Tsp_cgsqglfind_frm, "cgsq")
KV_DOCUMENT_QUERY(Tsp_cgddglfind_frm, "cgdd")
KV_DOCUMENT_QUERY(Tsp_cgzhglfind_frm, "cgzh")
KV_DOCUMENT_QUERY(Tsp_cgthglfind_frm, "cgth")
KV_DOCUMENT_QUERY(Tsp_cghhglfind_frm, "cghh")
KV_DOCUMENT_SETTINGS(Tsp_cgsqglsz_frm, "cgsq")
KV_DOCUMENT_SETTINGS(Tsp_cgddglsz_frm, "cgdd")
KV_DOCUMENT_SETTINGS(Tsp_cgzhglsz_frm, "cgzh")
KV_DOCUMENT_SETTINGS(Tsp_cgthglsz_frm, "cgth")
KV_DOCUMENT_SETTINGS(Tsp_cghhglsz_frm, "cghh")

namespace purchase {
// The trade differences of the types, their lists and reports in the main menu and their named forms.
void registerPurchaseForms();
} // namespace purchase

} // namespace kv
