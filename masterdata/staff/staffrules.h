#pragma once
// Staff rules without a window: the list's statements, the add, modify and delete saves, the name
// suggestions, and the dataset that the staff forms write into (the list's or a picker's).

#include "masterdata/masterlist/masterlist.h"
#include "shell/rights.h"
#include "platform/grid/griddataset.h"
#include "platform/db.h"
#include "platform/grid/listgrid.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace kv::staff {

// sp_ryb's columns in the list's order, with their labels.
const QStringList &staffFields();
QString staffLabel(const QString &field);

using kv::SqlText;
using masterlist::Status;  // 正常, 停用, 全部

// sp_ryb as the shared list design reads it, and the staff list as a master list (人员信息, the
// department tree, rights 03a2f1z to 03a2f7z).
const masterlist::MasterTable &staffTable();
const masterlist::MasterListSpec &staffList();

// The first 100 staff in use, as the list and the picker open.
SqlText openingQuery();
// Everybody (全部).
SqlText allQuery();
// The department node (kRootCode for the root) and everything below it, with the status choice.
SqlText filterQuery(const QString &departmentCode, Status status);

// The six criteria of 查询人员信息; empty ones take no part.
struct FindCriteria {
    QString rybh;            // equal
    QString ryxm;            // anywhere in the name
    QString department;      // the department edit; when not empty, departmentCode and below
    QString departmentCode;
    QString ryzw;            // anywhere in the post
    QString ryty;            // equal, as typed
    QString rybz;            // anywhere in the remark
};
SqlText findQuery(const SqlDialect &d, const FindCriteria &c);

// What the add and modify dialogs hold.
struct StaffEntry {
    QString rybh, ryxm;
    QString bmbh;            // the department code the dialog keeps
    QString rybm;            // the department edit
    QString ryzw;
    bool stopped = false;    // modify only
    QString rybz;
};

// The control a refusal sends the focus to.
enum class Field { None, Number, Name, Department, Post, Stopped, Remark };

struct SaveResult {
    bool ok = false;
    QString message;         // shown when not ok
    Field focus = Field::None;
    QVariantMap row;         // the row as stored (ok)
};

inline const QString &kAdminNumberMessage = kAdministratorNumberRefused;
inline const QString kStaffSaveError = QStringLiteral("保存数据时出现错误!");

class StaffRules {
public:
    explicit StaffRules(Database &db) : m_db(db) {}

    // A new staff member: number typed or drawn (autoNumber), then one transaction.
    SaveResult add(const StaffEntry &e, bool autoNumber);
    // A change of the current row `current`; a changed name renames the operator of the same
    // number, in the same transaction as the staff row.
    SaveResult modify(const QVariantMap &current, const StaffEntry &e);
    // Deletes the row at once; operators of that number stay. Throws DbError.
    void remove(const QString &rybh);
    // Up to five staff whose names are like the text ("%"/"_" typed stay wildcards): name, number.
    QList<QPair<QString, QString>> suggestions(const QString &name);

    bool numberExists(const QString &rybh);
    bool departmentExists(const QString &bmbh);

private:
    // The checks both saves share (name, department, lengths); ok when all pass.
    SaveResult checkEntry(const StaffEntry &e, bool withNumber);
    Database &m_db;
};

QVariantMap rowOf(const StaffEntry &e);
StaffEntry entryOf(const QVariantMap &row);

// The rows a staff form shows and writes into: the staff list's grid or a picker's.
class StaffDataset : public GridDataset {
public:
    StaffDataset(ListGrid *grid, Database &db) : GridDataset(grid, db, staffFields()) {}
};

} // namespace kv::staff
