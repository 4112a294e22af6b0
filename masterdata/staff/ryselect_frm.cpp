/*
 * Builds the staff picker from a StaffPane and the shared MasterPicker, copies the chosen row into
 * the global PickedPerson, and gives calling forms their entry points through the masterlist
 * templates.
 */
#include "ryselect_frm.h"
#include "ry_frm.h"
#include "staffpick.h"

#include "platform/screenfit.h"

namespace kv::staff {

Tsp_ryselect_frm::Tsp_ryselect_frm(Database &db, QWidget *parent)
    : MasterPicker(new StaffPane(db), staffActions(), parent), pane(static_cast<StaffPane *>(masterPane()))
{
    fitToScreen(this, QSize(860, 520));
}

int &Tsp_ryselect_frm::pickStatus() { return PickedPerson.PickStatus; }

void Tsp_ryselect_frm::take(const QVariantMap &row)
{
    // A column missing from the row yields an empty string, so the previous person's value is
    // overwritten rather than left standing.
    PickedPerson.rybh = row.value(QStringLiteral("rybh")).toString();
    PickedPerson.ryxm = row.value(QStringLiteral("ryxm")).toString();
    PickedPerson.rybm = row.value(QStringLiteral("rybm")).toString();
    PickedPerson.ryzw = row.value(QStringLiteral("ryzw")).toString();
}

// ---- the callers' side ----

Tsp_ryselect_frm *staffPicker(QWidget *caller, Database *db) { return masterlist::callerPicker<Tsp_ryselect_frm>(caller, db); }
bool PickPerson(QWidget *caller, Database *db) { return masterlist::pickThrough<Tsp_ryselect_frm>(caller, db); }
void FreeStaffPicker(QWidget *caller) { masterlist::freeCallerPicker<Tsp_ryselect_frm>(caller); }

} // namespace kv::staff
