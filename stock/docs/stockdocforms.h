#pragma once
// The stock-in and stock-out screens by their names: thin classes over the shared document forms,
// and their registration with the main menu (商品入库管理 633, 商品出库管理 638).

#include "stock/docs/documentformnames.h"

namespace kv {

KV_DOCUMENT_LIST(Tsp_sprkgl_frm, "sprk")
KV_DOCUMENT_LIST(Tsp_spckgl_frm, "spck")
KV_DOCUMENT_ENTRY(Tsp_sprkgladd_frm, "sprk", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_sprkglupdate_frm, "sprk", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_spckgladd_frm, "spck", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_spckglupdate_frm, "spck", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_QUERY(Tsp_sprkglfind_frm, "sprk")
KV_DOCUMENT_QUERY(Tsp_spckglfind_frm, "spck")

// Registers the two lists with the main menu and their named forms with the lists.
void registerStockDocumentForms();

} // namespace kv
