/*
 * Builds the callbacks a master list runs for its dialogs and for deletion. Each returned closure
 * keeps its own copy of the actions it was given and receives the parent widget and the dataset
 * when run.
 */
#include "masterdata/masterlist/listactions.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"

namespace kv::masterlist {

RowsForm dialogForm(RowsForm show)
{
    // The list's guard around its dialogs: a form that cannot be made does not open.
    return [show](QWidget *parent, GridDataset &rows) { guarded(parent, [&] { show(parent, rows); }); };
}

RowsForm modifyForm(RowsForm show)
{
    return [show](QWidget *parent, GridDataset &rows) {
        if (rows.isEmpty()) {
            showInfo(kNoRowToModify, parent);
            return;
        }
        guarded(parent, [&] { show(parent, rows); });
    };
}

RowsForm deleteForm(const QString &codeColumn, std::function<QString(Database &, const QString &)> refuse,
                    std::function<QString(Database &, const QString &)> remove)
{
    return [codeColumn, refuse, remove](QWidget *parent, GridDataset &rows) {
        if (rows.isEmpty()) {
            showInfo(kNoRowToDelete, parent);
            return;
        }
        const QString code = rows.current().value(codeColumn).toString();
        // refuse may be left empty; a message from it ends the deletion before the operator is
        // asked.
        if (refuse) {
            if (const QString message = refuse(rows.db(), code); !message.isEmpty()) {
                showInfo(message, parent);
                return;
            }
        }
        if (!askYesNo(kAskDelete, parent))
            return;
        // An empty message means success. Only then does the row leave the dataset, so a refused
        // removal keeps it listed.
        if (const QString message = remove(rows.db(), code); !message.isEmpty()) {
            showInfo(message, parent);
            return;
        }
        rows.removeCurrent();
    };
}

} // namespace kv::masterlist
