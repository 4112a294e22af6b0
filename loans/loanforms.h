#pragma once
// Requisitions, gifts, borrowing and lending (领用单 600, 领用归还单 603, 借入单 606, 借入归还单 609,
// 借出单 612, 借出归还单 615, 获赠单 618, 赠送单 621): members of the shared document design with
// a department (requisitions) or a partner (the others) and the trade line rules. None of them
// moves stock; a stock-in or stock-out copies their audited lines through their source pickers.
// The source pickers (Tsp_<doc>glselect_frm, Tsp_<doc>glselectfind_frm) and the detail and
// summary reports (Tsp_<doc>mx_frm, Tsp_<doc>hz_frm and their find forms) are the shared ones,
// registered and named by the descriptor.

#include "stock/docs/documentformnames.h"

namespace kv {

// The list, add, modify, query and settings forms of one type: Tsp_<doc>gl_frm, Tsp_<doc>gladd_frm,
// Tsp_<doc>glupdate_frm, Tsp_<doc>glfind_frm, Tsp_<doc>glsz_frm.
#define KV_LOAN_FORMS(doc)                                                            \
    KV_DOCUMENT_LIST(Tsp_##doc##gl_frm, #doc)                                         \
    KV_DOCUMENT_ENTRY(Tsp_##doc##gladd_frm, #doc, DocumentEntryForm::Mode::Add)       \
    KV_DOCUMENT_ENTRY(Tsp_##doc##glupdate_frm, #doc, DocumentEntryForm::Mode::Modify) \
    KV_DOCUMENT_QUERY(Tsp_##doc##glfind_frm, #doc)                                    \
    KV_DOCUMENT_SETTINGS(Tsp_##doc##glsz_frm, #doc)

KV_LOAN_FORMS(lyd)  // 领用单
KV_LOAN_FORMS(lyghd)  // 领用归还单
KV_LOAN_FORMS(jrd)  // 借入单
KV_LOAN_FORMS(jrghd)  // 借入归还单
KV_LOAN_FORMS(jcd)  // 借出单
KV_LOAN_FORMS(jcghd)  // 借出归还单
KV_LOAN_FORMS(hzd)  // 获赠单
KV_LOAN_FORMS(zsd)  // 赠送单

namespace loans {
// The eight types in the order of their menu numbers.
QStringList typeCodes();
// Their blocks, line rules and print memos, their lists and reports in the main menu and their
// named forms.
void registerLoanForms();
} // namespace loans

} // namespace kv
