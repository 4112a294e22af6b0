#include "masterdata/masterlist/listactions.h"

#include "platform/dialogs.h"

namespace kv::masterlist {

RowsForm dialogForm(RowsForm show)
{
    return [show](QWidget *parent, GridDataset &rows) {
        try {
            show(parent, rows);
        } catch (...) {
        }
    };
}

RowsForm modifyForm(RowsForm show)
{
    return [show](QWidget *parent, GridDataset &rows) {
        if (rows.isEmpty()) {
            showInfo(kNoRowToModify, parent);
            return;
        }
        try {
            show(parent, rows);
        } catch (...) {
        }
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
        if (refuse) {
            if (const QString message = refuse(rows.db(), code); !message.isEmpty()) {
                showInfo(message, parent);
                return;
            }
        }
        if (!askYesNo(kAskDelete, parent))
            return;
        if (const QString message = remove(rows.db(), code); !message.isEmpty()) {
            showInfo(message, parent);
            return;
        }
        rows.removeCurrent();
    };
}

} // namespace kv::masterlist
