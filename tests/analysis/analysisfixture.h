#pragma once
// A small trade in March 2025 (and around the year's edges) for the analysis tests.
//
// Goods: SP01 螺丝 cost 1 (its lines carry the old name 旧螺丝), SP02 螺帽 cost 2 with the unit 箱 =
// 12 个, SP03 垫片 without a cost price (sold in 盒, a unit without a row), SP04 only on lines (deleted).
// Customers: DW01 甲公司 (region 01, industry 01; its first shipment saved the name 老甲), DW02 乙公司
// (region 0101, industry 02), DW03 only on a shipment (deleted).
//
// Shipments                                                       lines (unit, quantity, amount)
//   X1 2025-03-10 00:00 DW01 audited                                SP01 个 10 30; SP02 箱 2 100
//   X2 2025-03-31 23:59:59 DW02                                     SP02 个 6 30; SP03 盒 5 50; SP04 个 1 30
//   X3 2025-04-01 00:00 DW01                                        SP01 个 1 3
//   X4 2025-03-15 DW01 voided                                       SP01 个 100 999
//   X5 2025-03-20 DW03, collection term 2025-05-01                  SP03 盒 1 10
//   X6 2025-02-28 23:00 DW01                                        SP03 盒 1 7; SP01 个 0 5
//   X7 2025-12-31 12:00 DW02                                        SP03 盒 1 8
//   X8 2026-01-01 00:00 DW02                                        SP03 盒 1 9
// Receipts
//   R1 2025-03-05 DW01                                              SP02 箱 2 240
//   R2 2025-03-20 DW02                                              SP02 个 10 100; SP01 个 10 100
//   R3 2025-03-20 DW01                                              SP02 个 5 60; SP01 个 30 600
//   R4 2025-03-10 DW02                                              SP02 个 1 15
//   R5 2025-03-25 DW01 voided                                       SP02 个 1 100
//   R6 2025-06-11 DW01                                              SP01 个 1 4

#include "analysis/analysisquery.h"
#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"

#include <QDateTime>
#include <QStringList>

namespace afx {

inline QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

inline void asAdministrator()
{
    kv::CurrentUser = kv::Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    kv::CurrentCompany = kv::Tsp_gsxx{QStringLiteral("科文商贸有限公司"), QString(), QString(), QString()};
    kv::SystemSettings = kv::Tsp_sz();
    kv::CallerCode = kv::Tsp_spbs();
}

struct Line {
    const char *spbh, *spmc, *spflbh, *unit;
    double sl, je;
};

inline void document(kv::Database &db, bool sales, const QString &djbh, const QDateTime &kdrq, const QString &wldwbh,
                     const QString &wldwmc, const QString &sfsh, const QString &sfzf, const QList<Line> &lines,
                     const QVariant &fkqx = QVariant(QMetaType::fromType<QDateTime>()))
{
    const QString h = sales ? QStringLiteral("sp_xschb") : QStringLiteral("sp_cgzhb");
    const QString l = sales ? QStringLiteral("sp_xschjlb") : QStringLiteral("sp_cgzhjlb");
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, jbrxm, wldwbh, wldwmc, sfsh, sfzf, fkqx, ze) VALUES (?, ?, ?, '张三', ?, ?, ?, ?, ?, 0)")
                .arg(h),
            {djbh, kdrq, kdrq, wldwbh, wldwmc, sfsh, sfzf, fkqx});
    for (const Line &x : lines)
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, sl, dj, je, bz) "
                               "VALUES (?, ?, ?, '', '', ?, ?, '', ?, 0, ?, '')").arg(l),
                {djbh, QString::fromLatin1(x.spbh), QString::fromUtf8(x.spmc), QString::fromUtf8(x.unit), QString::fromLatin1(x.spflbh), x.sl, x.je});
}

inline void seed(kv::Database &db)
{
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spbz, spty) VALUES "
                           "('SP01', '螺丝', '6901', 'M3', '个', '01', '五金', 1, '常用', 'N'),"
                           "('SP02', '螺帽', '6902', 'M4', '个', '0102', '螺帽类', 2, '', 'N'),"
                           "('SP03', '垫片', '7903', 'D8', '个', '02', '杂项', NULL, '', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP02', '箱', 1, 12)"));
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, dqbh, dqmc, hybh, hymc) VALUES "
                           "('DW01', '甲公司', '01', '华东', '01', '零售'), ('DW02', '乙公司', '0101', '上海', '02', '批发')"));
    const QString n = QStringLiteral("N"), y = QStringLiteral("Y");
    const QString jia = QStringLiteral("甲公司"), yi = QStringLiteral("乙公司");
    document(db, true, "X1", at(2025, 3, 10), "DW01", QStringLiteral("老甲"), y, n,
             {{"SP01", "旧螺丝", "01", "个", 10, 30}, {"SP02", "螺帽", "0102", "箱", 2, 100}});
    document(db, true, "X2", at(2025, 3, 31, 23, 59, 59), "DW02", yi, n, n,
             {{"SP02", "螺帽", "0102", "个", 6, 30}, {"SP03", "垫片", "02", "盒", 5, 50}, {"SP04", "垫圈", "03", "个", 1, 30}});
    document(db, true, "X3", at(2025, 4, 1), "DW01", jia, n, n, {{"SP01", "旧螺丝", "01", "个", 1, 3}});
    document(db, true, "X4", at(2025, 3, 15), "DW01", jia, y, y, {{"SP01", "旧螺丝", "01", "个", 100, 999}});
    document(db, true, "X5", at(2025, 3, 20), "DW03", QStringLiteral("丙公司"), n, n, {{"SP03", "垫片", "02", "盒", 1, 10}},
             at(2025, 5, 1));
    document(db, true, "X6", at(2025, 2, 28, 23), "DW01", jia, n, n, {{"SP03", "垫片", "02", "盒", 1, 7}, {"SP01", "旧螺丝", "01", "个", 0, 5}});
    document(db, true, "X7", at(2025, 12, 31, 12), "DW02", yi, n, n, {{"SP03", "垫片", "02", "盒", 1, 8}});
    document(db, true, "X8", at(2026, 1, 1), "DW02", yi, n, n, {{"SP03", "垫片", "02", "盒", 1, 9}});
    document(db, false, "R1", at(2025, 3, 5), "DW01", jia, n, n, {{"SP02", "螺帽", "0102", "箱", 2, 240}});
    document(db, false, "R2", at(2025, 3, 20), "DW02", yi, n, n, {{"SP02", "螺帽", "0102", "个", 10, 100}, {"SP01", "旧螺丝", "01", "个", 10, 100}});
    document(db, false, "R3", at(2025, 3, 20), "DW01", jia, y, n, {{"SP02", "螺帽", "0102", "个", 5, 60}, {"SP01", "旧螺丝", "01", "个", 30, 600}});
    document(db, false, "R4", at(2025, 3, 10), "DW02", yi, n, n, {{"SP02", "螺帽", "0102", "个", 1, 15}});
    document(db, false, "R5", at(2025, 3, 25), "DW01", jia, y, y, {{"SP02", "螺帽", "0102", "个", 1, 100}});
    document(db, false, "R6", at(2025, 6, 11), "DW01", jia, n, n, {{"SP01", "旧螺丝", "01", "个", 1, 4}});
}

inline kv::ReportPeriod period(const QDate &from, const QDate &to, bool hasFrom = true, bool hasTo = true)
{
    kv::ReportPeriod p;
    p.from = from;
    p.to = to;
    p.hasFrom = hasFrom;
    p.hasTo = hasTo;
    return p;
}

// Profits that cancel exactly, a binary remainder below zero on doubles: goods Z1 costs 0.1 and
// DW01 buys 3 for 0.3 and 7 for 0.7 in January 2025, 3 for 0.3 in February (each month's profit 0),
// and 1 for 100.1 in March (profit 100).
inline void cancellingProfits(kv::Database &db)
{
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spbz, spty) "
                           "VALUES ('Z1', '零件', '', '', '个', '01', '五金', 0.1, '', 'N')"));
    const QString n = QStringLiteral("N"), jia = QStringLiteral("甲公司");
    document(db, true, "J1", at(2025, 1, 10), "DW01", jia, n, n, {{"Z1", "零件", "01", "个", 3, 0.3}});
    document(db, true, "J2", at(2025, 1, 20), "DW01", jia, n, n, {{"Z1", "零件", "01", "个", 7, 0.7}});
    document(db, true, "F1", at(2025, 2, 10), "DW01", jia, n, n, {{"Z1", "零件", "01", "个", 3, 0.3}});
    document(db, true, "M1", at(2025, 3, 5), "DW01", jia, n, n, {{"Z1", "零件", "01", "个", 1, 100.1}});
}

// March 2025 on the document date.
inline kv::analysis::Conditions march(kv::Database &db)
{
    kv::analysis::Conditions c(db.dialect());
    c.period(QStringLiteral("a.kdrq"), period(QDate(2025, 3, 1), QDate(2025, 3, 31)));
    return c;
}

inline kv::RowSet rows(kv::Database &db, const kv::analysis::AnalysisSql &q)
{
    QSqlQuery r = db.exec(q.sql, q.params);
    return kv::RowSet::fromQuery(r);
}

// One field of every row, in order ("" for NULL); numbers as the shortest text.
inline QStringList column(const kv::RowSet &rs, const QString &field)
{
    QStringList out;
    for (int i = 0; i < rs.size(); ++i) {
        const QVariant v = rs.value(i, field);
        bool ok = false;
        const double d = v.toDouble(&ok);
        out << (v.isNull() ? QString() : ok && v.typeId() != QMetaType::QString ? QString::number(d, 'g', 10) : v.toString());
    }
    return out;
}

} // namespace afx
