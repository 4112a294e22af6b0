/*
 * Builds the rows a partner test starts from by sending plain SQL through the database it is
 * given, then reads results back as counts or text. Nothing is kept between calls, so what one
 * helper writes is there for the next and for the forms under test. The inserts go around the
 * dialogs and their checks. The failure trigger is put on before a save that has to fail and taken
 * off before the retry, in SQLite's syntax or else in PostgreSQL's.
 */
#pragma once
// Small partner fixtures: the three trees, settlement methods, partners with contacts, goods links,
// and a trigger that makes the next partner insert fail.

#include "platform/db.h"

#include <QString>
#include <QStringList>

namespace partnertest {

inline void addPartner(kv::Database &db, const QString &code, const QString &name, const QVariantMap &more = {})
{
    // Values are bound by position, so this order must match the insert's columns from flbh to bz:
    // 2 leading values, these 16 and ty make the 19 placeholders. A key in `more` that is neither
    // listed here nor ty is silently ignored.
    static const QStringList fields{QStringLiteral("flbh"), QStringLiteral("flmc"), QStringLiteral("dz"),   QStringLiteral("dh"),
                                    QStringLiteral("cz"),   QStringLiteral("yb"),   QStringLiteral("qygm"), QStringLiteral("qyxz"),
                                    QStringLiteral("dqbh"), QStringLiteral("dqmc"), QStringLiteral("hybh"), QStringLiteral("hymc"),
                                    QStringLiteral("jzfs"), QStringLiteral("jyzt"), QStringLiteral("jycp"), QStringLiteral("bz")};
    QVariantList params{code, name};
    for (const QString &f : fields)
        params << more.value(f, QString()).toString();
    params << more.value(QStringLiteral("ty"), QStringLiteral("N")).toString();
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, flbh, flmc, dz, dh, cz, yb, qygm, qyxz, dqbh, dqmc, hybh, hymc, "
                           "jzfs, jyzt, jycp, bz, ty) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            params);
}

inline qint64 addContact(kv::Database &db, const QString &code, const QString &xm, const QString &lxdh = QString())
{
    QSqlQuery q = db.exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm, lxdh, bm, zw, xb, bz) values (?, ?, ?, '', '', '', '') "
                                         "returning id"),
                          {code, xm, lxdh});
    // The id comes from the insert's own returning clause; 0 means no row came back.
    return q.next() ? q.value(0).toLongLong() : 0;
}

inline int count(kv::Database &db, const QString &table)
{
    // A table name cannot be a bound parameter, so it is joined into the SQL; pass fixed names.
    return db.scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

inline int contactsOf(kv::Database &db, const QString &code)
{
    return db.scalar(QStringLiteral("select count(*) from sp_wldw_lxrb where wldwbh = ?"), {code}).toInt();
}

inline QString text(kv::Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toString();
}

// 华东客户 00000001 with 上海客户 000000010001 below it, 供应商 00000002; region 华东 00000001 with 上海 000000010001;
// industry 电子 00000001, 机械 00000002; settlement methods 现金 and 月结.
inline void trees(kv::Database &db)
{
    // A child's code begins with its parent's: 000000010001 is 00000001 followed by 0001.
    db.exec(QStringLiteral("insert into sp_wldwflb (flbh, flmc) values ('00000001', '华东客户'), ('000000010001', '上海客户'), ('00000002', '供应商')"));
    db.exec(QStringLiteral("insert into sp_dqb (dqbh, dqmc) values ('00000001', '华东'), ('000000010001', '上海')"));
    db.exec(QStringLiteral("insert into sp_hyb (hybh, hymc) values ('00000001', '电子'), ('00000002', '机械')"));
    db.exec(QStringLiteral("insert into sp_jzfsb (jzfs) values ('现金'), ('月结')"));
}

inline void counter(kv::Database &db, int lsh)
{
    db.exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values ('WLDWBH', ?, '往来单位编号', '')"), {QString::number(lsh)});
}

// Every insert into sp_wldwb fails until dropFailure.
inline void failPartnerInserts(kv::Database &db)
{
    if (db.engine() == kv::Engine::Sqlite) {
        db.exec(QStringLiteral("CREATE TRIGGER kv_fail BEFORE INSERT ON sp_wldwb BEGIN SELECT RAISE(ABORT, 'forced'); END"));
    } else {
        // PostgreSQL triggers call a function, so that comes first. OR REPLACE is needed because
        // dropFailure leaves the function behind.
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_fail() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'forced'; END $$ "
                               "LANGUAGE plpgsql"));
        db.exec(QStringLiteral("CREATE TRIGGER kv_fail BEFORE INSERT ON sp_wldwb FOR EACH ROW EXECUTE FUNCTION kv_fail()"));
    }
}

inline void dropFailure(kv::Database &db)
{
    db.exec(db.engine() == kv::Engine::Sqlite ? QStringLiteral("DROP TRIGGER kv_fail") : QStringLiteral("DROP TRIGGER kv_fail ON sp_wldwb"));
}

} // namespace partnertest
