/*
 * Registers five form classes under each of two document keys, sprk and spck.
 */
#include "stock/docs/stockdocforms.h"

namespace kv {

void registerStockDocumentForms()
{
    // The form classes are told apart only by position, so both calls keep one order.
    registerDocumentForms<Tsp_sprkgl_frm, Tsp_sprkgladd_frm, Tsp_sprkglupdate_frm, Tsp_sprkglfind_frm, Tsp_sprkglsz_frm>(QStringLiteral("sprk"));
    registerDocumentForms<Tsp_spckgl_frm, Tsp_spckgladd_frm, Tsp_spckglupdate_frm, Tsp_spckglfind_frm, Tsp_spckglsz_frm>(QStringLiteral("spck"));
}

} // namespace kv
