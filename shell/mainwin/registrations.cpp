/*
 * Registers form 906 as modal, under the same number and class name as its menu row.
 */
#include "shell/mainwin/gyxt_frm.h"
#include "shell/mainwin/main_frm.h"
#include "shell/formregistry.h"

namespace kv {

void registerMainWindowForms()
{
    FormRegistry::instance().add(906, QStringLiteral("Tsp_gyxt_frm"), OpenKind::Modal,
                                 [](QWidget *parent) { return new Tsp_gyxt_frm(parent); });
}

} // namespace kv
