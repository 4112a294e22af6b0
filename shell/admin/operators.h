#pragma once
// Operators and roles: the rules of the rights editor, without a window. Every method answers a
// refusal as the message text to show (empty when accepted); database failures throw DbError.

#include "platform/db.h"
#include "shell/admin/checktree.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::admin {

inline const QString kAdminRole = QStringLiteral("管理员");

struct OperatorRow { QString czybh; QString czyxm; };
struct StaffRow { QString rybh; QString ryxm; QString rybm; QString ryzw; QString ryty; };

class OperatorAdmin {
public:
    explicit OperatorAdmin(Database &db) : m_db(db) {}

    // Every operator but "00000", by name then number.
    QList<OperatorRow> operators();
    // Every role but the built-in 管理员, by name.
    QStringList roles();
    // The rights catalogue as tree rows (key = right code), in catalogue order.
    QList<CheckTreeModel::Row> catalogue();

    QString operatorRights(const QString &czybh);  // empty when the row is missing
    QString roleRights(const QString &jsmc);

    // A staff member chosen in the operator-creation picker.
    QString checkStaffForOperator(const StaffRow &staff);
    static QString checkPasswordPair(const QString &password, const QString &confirm);
    // Makes the staff member an operator with an empty rights string and a hashed password.
    QString createOperator(const StaffRow &staff, const QString &password);
    QString checkModifyOperator(const QString &czybh) const;
    QString saveOperatorRights(const QString &czybh, const QString &rights);
    QString deleteOperator(const QString &czybh);

    // The reserved name 管理员 is always refused: a row of that name could never be edited or deleted.
    QString checkNewRole(const QString &jsmc);
    QString addRole(const QString &jsmc);
    QString checkModifyRole(const QString &jsmc) const;
    QString saveRoleRights(const QString &jsmc, const QString &rights);
    QString deleteRole(const QString &jsmc);
    // Up to five role names matching the pattern (the add dialog's suggestion list).
    QStringList roleSuggestions(const QString &text);

private:
    Database &m_db;
};

} // namespace kv::admin
