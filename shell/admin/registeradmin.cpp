/*
 * Fills the form registry with the administration windows, pairing each menu number with a factory
 * that builds the form under the parent it is given. The factories are only stored here, so
 * SessionDb() is evaluated when a form is created, not at registration.
 */
#include "registeradmin.h"

#include "shell/admin/czrz_frm.h"
#include "shell/admin/gsxxsz_frm.h"
#include "shell/admin/mmxg_frm.h"
#include "shell/admin/qxsz_frm.h"
#include "shell/admin/sjqk_frm.h"
#include "shell/admin/xtcssz_frm.h"
#include "shell/formregistry.h"
#include "shell/session.h"

namespace kv {

void registerAdminForms()
{
    using namespace kv::admin;
    // add() replaces an entry whose number is already present, so calling this function twice
    // leaves no duplicates.
    FormRegistry &r = FormRegistry::instance();
    r.add(800, QStringLiteral("Tsp_sjqk_frm"), OpenKind::MdiChild, [](QWidget *p) { return new Tsp_sjqk_frm(SessionDb(), p); });
    r.add(801, QStringLiteral("Tsp_gsxxsz_frm"), OpenKind::MdiChild, [](QWidget *p) { return new Tsp_gsxxsz_frm(SessionDb(), p); });
    r.add(802, QStringLiteral("Tsp_xtcssz_frm"), OpenKind::Modal, [](QWidget *p) { return new Tsp_xtcssz_frm(SessionDb(), p); });
    r.add(803, QStringLiteral("Tsp_qxsz_frm"), OpenKind::MdiChild, [](QWidget *p) { return new Tsp_qxsz_frm(SessionDb(), p); });
    r.add(807, QStringLiteral("Tsp_czrz_frm"), OpenKind::MdiChild, [](QWidget *p) { return new Tsp_czrz_frm(SessionDb(), p); });
    r.add(901, QStringLiteral("Tsp_mmxg_frm"), OpenKind::Modal, [](QWidget *p) { return new Tsp_mmxg_frm(SessionDb(), p); });
}

} // namespace kv
