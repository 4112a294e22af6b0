/*
 * Builds the staff list form and puts it and its actions within the shell's reach. staffActions()
 * holds the import, add, modify, delete and query actions once; the list form uses them, and
 * registerStaffForms() copies all but the import into StaffForms for the shell's own picker.
 */
#include "ry_frm.h"
#include "registerstaff.h"
#include "rydr_frm.h"
#include "staffedit_frm.h"

#include "platform/dbfailure.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridkit.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "shell/staffforms.h"

#include <QToolButton>

namespace kv::staff {

const masterlist::ListActions &staffActions()
{
    using namespace masterlist;
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const ListActions a{
        dialogForm([](QWidget *parent, GridDataset &rows) { Tsp_rydr_frm(rows, parent).exec(); }),
        dialogForm([](QWidget *parent, GridDataset &rows) { Tsp_ryadd_frm(rows, parent).exec(); }),
        modifyForm([](QWidget *parent, GridDataset &rows) { Tsp_ryupdate_frm(rows, parent).exec(); }),
        // Deleted at once; operators of that number stay.
        deleteForm(QStringLiteral("rybh"), nullptr,
                   [](Database &db, const QString &rybh) {
                       // A database error becomes the text handed back; an empty string means the
                       // delete raised none.
                       try {
                           StaffRules(db).remove(rybh);
                       } catch (const DbError &e) {
                           return dbFailureText(masterlist::kDeleteError, e);
                       }
                       return QString();
                   }),
        dialogForm([](QWidget *parent, GridDataset &rows) { Tsp_ryfind_frm(rows, parent).exec(); }),
    };
    return a;
}

Tsp_ry_frm::Tsp_ry_frm(Database &db, QWidget *parent)
    : MasterListForm(new StaffPane(db), staffActions(), parent), pane(static_cast<StaffPane *>(masterPane()))
{
    m_print = kit()->addPrint(printButton, QStringLiteral("ryxx"), QStringLiteral("人员"));
    printAction = m_print->printAction();
    designAction = m_print->designAction();
    // Printing hangs on right 5 of the staff list, the print design on right 6.
    gating().add(staffList().right(5), {printAction}).add(staffList().right(6), {designAction});
}

void registerStaffForms()
{
    // SessionDb() is called when the form is opened, not at registration.
    FormRegistry::instance().add(301, QStringLiteral("Tsp_ry_frm"), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Tsp_ry_frm(SessionDb(), parent); });
    // The shell's own staff picker (operators, the operation log's ▼) keeps staff through these.
    const masterlist::ListActions &a = staffActions();
    StaffForms::add() = a.add;
    StaffForms::modify() = a.modify;
    StaffForms::remove() = a.remove;
    StaffForms::query() = a.query;
}

} // namespace kv::staff
