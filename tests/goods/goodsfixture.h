/*
 * Fills an open account set with fixed rows by plain SQL and gives the goods tests short ways to
 * count rows, add goods and force a write to fail. seed() comes first, since the goods of
 * insertGoods() use a unit it adds. failWrites() and allowWrites() are a pair: the second drops
 * the trigger the first made for the same table and event.
 */
#pragma once
// A small account set for the goods tests: units, partners, categories and warehouses.

#include "platform/db.h"
#include "shell/session.h"

#include <QString>
#include <QVariant>

namespace goodstest {

inline void seed(kv::Database &db)
{
    for (const char *u : {"个", "箱", "kg", "盒"})
        db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QString::fromUtf8(u)});
    // The stop flag occurs as N, Y and lower-case y, and one name has an apostrophe, so letter
    // case and quoting are both covered.
    const struct { const char *code, *name, *ty; } partners[] = {
        {"DW1", "甲公司", "N"}, {"DW2", "乙公司", "N"}, {"DW3", "停用公司", "Y"}, {"DW4", "小写停用", "y"}, {"DW5", "O'Neil", "N"}};
    for (const auto &p : partners)
        db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values (?, ?, ?)"),
                {QString::fromUtf8(p.code), QString::fromUtf8(p.name), QString::fromUtf8(p.ty)});
    db.exec(QStringLiteral("insert into sp_flb (flbh, flmc) values (?, ?)"), {QStringLiteral("00000001"), QStringLiteral("五金")});
    // A child's code is its parent's with four more digits: 00000001 and 0001.
    db.exec(QStringLiteral("insert into sp_flb (flbh, flmc) values (?, ?)"), {QStringLiteral("000000010001"), QStringLiteral("螺丝")});
    db.exec(QStringLiteral("insert into sp_flb (flbh, flmc) values (?, ?)"), {QStringLiteral("00000002"), QStringLiteral("电器")});
    for (const char *c : {"CK01", "CK02", "CK03"})
        db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values (?, ?)"),
                {QString::fromUtf8(c), QStringLiteral("仓库") + QString::fromUtf8(c)});
    // The settings are global to the process; the reset keeps one test's values from reaching the
    // next.
    kv::SystemSettings = kv::Tsp_sz{};
}

// table and where go into the SQL as they are; values belong in p, one for each question mark.
inline int count(kv::Database &db, const QString &table, const QString &where = QString(), const QVariantList &p = {})
{
    return db.scalar(QStringLiteral("select count(*) from ") + table + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where), p)
        .toInt();
}

inline void insertGoods(kv::Database &db, const QString &code, const QString &name, const QString &category = QString(),
                        const QString &stopped = QStringLiteral("N"), const QString &barcode = QString())
{
    // The category name stays empty even when a category code is given.
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, sptxm, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, spty) "
                           "values (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?)"),
            {code, name, barcode, QStringLiteral("个"), category, QString(), stopped});
}

// A trigger that makes every insert or update of a table fail, on either engine.
inline void failWrites(kv::Database &db, const QString &table, const QString &event)
{
    if (db.engine() == kv::Engine::Sqlite) {
        db.exec(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'forced'); END").arg(table, event));
    } else {
        // One function serves all the triggers, hence OR REPLACE when a second table is blocked.
        // Quotes are doubled because the body is itself a quoted string.
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION fail_write() RETURNS trigger LANGUAGE plpgsql AS "
                               "'BEGIN RAISE EXCEPTION ''forced''; END'"));
        db.exec(QStringLiteral("CREATE TRIGGER fail_%1_%2 BEFORE %2 ON %1 FOR EACH ROW EXECUTE FUNCTION fail_write()").arg(table, event));
    }
}

// PostgreSQL needs the table to find a trigger, SQLite does not. fail_write() stays behind for
// later use.
inline void allowWrites(kv::Database &db, const QString &table, const QString &event)
{
    if (db.engine() == kv::Engine::Sqlite)
        db.exec(QStringLiteral("DROP TRIGGER fail_%1_%2").arg(table, event));
    else
        db.exec(QStringLiteral("DROP TRIGGER fail_%1_%2 ON %1").arg(table, event));
}

} // namespace goodstest
