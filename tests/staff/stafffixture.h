/*
 * Fills a test account set by inserting rows straight into the department, staff and operator
 * tables, so no form or dialog code runs during setup. The larger helpers build on the small ones:
 * fivePeople inserts the departments first, then people whose codes point at them. All helpers
 * work on the database passed in and keep no state of their own. The two readers at the end of a
 * test let it compare stored values with what a form shows.
 */
#pragma once
// Small staff fixtures: departments, staff rows and operators on a fresh account set.

#include "platform/db.h"
#include "shell/session.h"

#include <QString>
#include <QStringList>

namespace stafftest {

inline void addDepartment(kv::Database &db, const QString &code, const QString &name)
{
    db.exec(QStringLiteral("insert into sp_bmb (bmbh, bmmc) values (?, ?)"), {code, name});
}

// The parameters run bmbh, rybm, ryty, ryzw, while the insert binds ryzw before ryty; keep both
// orders in mind when adding a column.
inline void addStaff(kv::Database &db, const QString &rybh, const QString &ryxm, const QString &bmbh = QString(),
                     const QString &rybm = QString(), const QString &ryty = QStringLiteral("N"), const QString &ryzw = QString(),
                     const QString &rybz = QString())
{
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz) values (?, ?, ?, ?, ?, ?, ?)"),
            {rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz});
}

inline void addOperator(kv::Database &db, const QString &czybh, const QString &czyxm)
{
    db.exec(QStringLiteral("insert into sp_czyb (czybh, czyxm, czymm, czyqx) values (?, ?, '', '')"), {czybh, czyxm});
}

inline QString scalarText(kv::Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toString();
}

// A table name cannot be a bound parameter, so it is joined into the SQL text.
inline int count(kv::Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

// 销售部 (0001) with 销售一组 (00010001) below it, and 仓库部 (0002).
inline void departments(kv::Database &db)
{
    // Stored codes start with the root's 0000 and add four digits per level: 0000 + 0001 + 0001
    // gives 000000010001.
    addDepartment(db, QStringLiteral("00000001"), QStringLiteral("销售部"));
    addDepartment(db, QStringLiteral("000000010001"), QStringLiteral("销售一组"));
    addDepartment(db, QStringLiteral("00000002"), QStringLiteral("仓库部"));
}

// Five people: in use and stopped, in a department, below it, elsewhere and without one.
inline void fivePeople(kv::Database &db)
{
    departments(db);
    addStaff(db, QStringLiteral("A1"), QStringLiteral("张三"), QStringLiteral("00000001"), QStringLiteral("销售部"), QStringLiteral("N"),
             QStringLiteral("经理"), QStringLiteral("老员工"));
    addStaff(db, QStringLiteral("B2"), QStringLiteral("李四"), QStringLiteral("000000010001"), QStringLiteral("销售一组"), QStringLiteral("Y"),
             QStringLiteral("业务员"));
    addStaff(db, QStringLiteral("C3"), QStringLiteral("王五"), QStringLiteral("00000002"), QStringLiteral("仓库部"), QStringLiteral("N"),
             QStringLiteral("保管员"));
    addStaff(db, QStringLiteral("D4"), QStringLiteral("赵六"), QString(), QString(), QStringLiteral("Y"));
    addStaff(db, QStringLiteral("E5"), QStringLiteral("张小三"), QStringLiteral("000000010001"), QStringLiteral("销售一组"), QStringLiteral("N"),
             QStringLiteral("业务员"), QStringLiteral("新人"));
}

} // namespace stafftest
