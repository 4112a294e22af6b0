// The document reports on a year of documents, each run through its report form into the grid,
// against the same statement written by hand with its rows read and kept through the plain
// database layer, in turn in the same run (the median of each side's rounds):
// - stock-in (report-*): the monthly report and the detail and summary reports over the whole year;
// - purchase order and shipment (trade-*): the summaries over the year (the shipment's also
//   with a ticked term range), the shipment's monthly report and the purchase order's detail. Their
//   lines are in the entered unit, a quarter of them in cartons converted through the goods' units.
//   korvane-bench-stockreports [--small] [--engine sqlite|pg|all] [--plans]
// Prints "BENCH <scenario> <engine> <ours-ms> <sql-ms> <ratio>".
#include "benchsupport.h"
#include "platform/grid/listgrid.h"
#include "stock/reports/reportforms.h"
#include "stock/reports/tradereports.h"

#include <QApplication>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

using namespace kv;
using namespace kvbench;

namespace {

struct Size {
    int lines;     // lines over the year 2024
    int perDoc;    // lines per document
    int goods;
};

QString goodsCode(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

void fill(Database &db, const Size &s)
{
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK1', '一号仓'), ('CK2', '二号仓'), ('CK3', '三号仓')"));
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES ('采购入库'), ('其他入库')"));
    Inserter goods(db, QStringLiteral("sp_spb"), {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                                  QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("spcbj"),
                                                  QStringLiteral("spjj"), QStringLiteral("spsj"), QStringLiteral("spbz"), QStringLiteral("spty")});
    for (int i = 0; i < s.goods; ++i)
        goods.add({goodsCode(i), QStringLiteral("商品%1").arg(i), QStringLiteral("69%1").arg(i), QString(), QStringLiteral("个"), QStringLiteral("01"),
                   QStringLiteral("五金"), 1, 2, 3, QString(), QStringLiteral("N")});
    goods.flush();
    const int docs = s.lines / s.perDoc;
    const QDateTime year(QDate(2024, 1, 1), QTime(0, 0));
    const qint64 span = year.secsTo(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    const QStringList warehouses{QStringLiteral("一号仓"), QStringLiteral("二号仓"), QStringLiteral("三号仓")};
    const QStringList kinds{QStringLiteral("采购入库"), QStringLiteral("其他入库")};
    Inserter headers(db, QStringLiteral("sp_sprkb"), {QStringLiteral("djbh"), QStringLiteral("kdrq"), QStringLiteral("czrq"), QStringLiteral("sfsh"),
                                                      QStringLiteral("sfzf"), QStringLiteral("ckbh"), QStringLiteral("ckmc"), QStringLiteral("rklb"),
                                                      QStringLiteral("jbrbh"), QStringLiteral("jbrxm"), QStringLiteral("wldwbh"), QStringLiteral("wldwmc"),
                                                      QStringLiteral("ze")});
    for (int d = 0; d < docs; ++d) {
        const QDateTime kdrq = year.addSecs(span * d / docs);
        headers.add({QStringLiteral("KJ%1").arg(d, 8, 10, QLatin1Char('0')), kdrq, kdrq, QString(d % 3 ? "Y" : "N"), QString(d % 50 == 0 ? "Y" : "N"),
                     QStringLiteral("CK1"), warehouses[d % 3], kinds[d % 2], QStringLiteral("RY01"), QStringLiteral("张三"), QStringLiteral("DW01"),
                     QStringLiteral("甲公司"), 0});
    }
    headers.flush();
    Inserter lines(db, QStringLiteral("sp_sprkjlb"), {QStringLiteral("djbh"), QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"),
                                                      QStringLiteral("spgg"), QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"),
                                                      QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je"), QStringLiteral("bz"),
                                                      QStringLiteral("kcdw"), QStringLiteral("kcsl")});
    for (int i = 0; i < s.lines; ++i) {
        const int g = (i * 7919) % s.goods;
        const double q = 1 + i % 9;
        lines.add({QStringLiteral("KJ%1").arg(i / s.perDoc, 8, 10, QLatin1Char('0')), goodsCode(g), QStringLiteral("商品%1").arg(g), QString(),
                   QString(), QStringLiteral("个"), QStringLiteral("01"), QStringLiteral("五金"), q, 2, q * 2, QString(), QStringLiteral("个"), q});
    }
    lines.flush();
    t.commit();
    statisticsAsInUse(db);
}

// The purchase order and the shipment get the stock-in documents' year again: the same headers with
// a term (the document's own date) and the same lines, every fourth in cartons of twelve.
void fillTrade(Database &db)
{
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) SELECT spbh, '箱', 1, 12 FROM sp_spb"));
    for (const char *code : {"cgdd", "xsch"}) {
        const DocumentType &type = DocumentTypes::get(QString::fromLatin1(code));
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, jbrbh, jbrxm, wldwbh, wldwmc, ze, fkqx) "
                               "SELECT djbh, kdrq, czrq, sfsh, sfzf, jbrbh, jbrxm, wldwbh, wldwmc, ze, kdrq FROM sp_sprkb")
                    .arg(type.headerTable()));
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, sl, dj, je, bz) "
                               "SELECT djbh, spbh, spmc, sptxm, spgg, CASE WHEN id % 4 = 0 THEN '箱' ELSE spdwmc END, spflbh, spflmc, "
                               "sl, dj, je, bz FROM sp_sprkjlb ORDER BY id")
                    .arg(type.lineTable()));
    }
    t.commit();
    statisticsAsInUse(db);
}

bool gPlans = false;

// The report form's run against the floor; a statement the criteria refused fails the scenario.
bool measure(Database &db, const char *scenario, const QString &engine, DocumentReportForm &form, const ReportSql &ours,
             const QString &hand, const QVariantList &handParams)
{
    if (!ours.ok) {
        std::printf("# %s %s: %s\n", scenario, qPrintable(engine), qPrintable(ours.message));
        return false;
    }
    const FormRun run{ours.sql, ours.params, [&] { return form.runQuery(ours, &form); }, [&] { return form.grid->rowCount(); },
                      [&] { form.grid->setRows(RowSet()); }};
    return measureForm(db, scenario, engine, run, hand, handParams, gPlans);
}

// The per-goods statement of a type whose lines are converted through the goods' units, by hand.
QString handTradePerGoods(const DocumentType &t, const QString &where)
{
    const QString q = QStringLiteral("b.sl*(CASE WHEN d.sntwo IS NULL THEN 1 ELSE d.sntwo END)/(CASE WHEN d.snone IS NULL THEN 1 ELSE d.snone END)");
    return QStringLiteral("SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, COALESCE(sum(b.je), 0) AS sumwqsje, "
                          "COALESCE(sum(%1), 0) AS sumsl, sum(b.je) / NULLIF(sum(%1), 0) AS avgwqsdj FROM %2 a LEFT JOIN %3 b ON a.djbh = b.djbh "
                          "LEFT JOIN sp_spb c ON b.spbh = c.spbh LEFT JOIN sp_sp_dwb d ON b.spbh = d.spbh AND b.spdwmc = d.dwmc WHERE %4 "
                          "GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz ORDER BY b.spbh COLLATE kv_name NULLS FIRST")
        .arg(q, t.headerTable(), t.lineTable(), where);
}

// The purchase order and shipment reports over the year 2024 (already in the stock-in tables).
bool runTrade(Database &db, const QString &engine)
{
    QElapsedTimer filling;
    filling.start();
    fillTrade(db);
    std::printf("# %s: purchase order and shipment lines filled in %.1f s\n", qPrintable(engine), filling.elapsed() / 1000.0);
    const DocumentType &cgdd = DocumentTypes::get(QStringLiteral("cgdd"));
    const DocumentType &xsch = DocumentTypes::get(QStringLiteral("xsch"));
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0)), to(QDate(2025, 1, 1), QTime(0, 0));
    const QDateTime june(QDate(2024, 6, 1), QTime(0, 0)), july(QDate(2024, 7, 1), QTime(0, 0));
    const QString year = QStringLiteral("kv_fold(a.sfzf) = kv_fold(?) AND a.kdrq >= ? AND a.kdrq < ?");
    const QVariantList yearParams{QStringLiteral("N"), from, to};
    TradeCriteria c;  // the find form's defaults over the year
    c.period = ReportPeriod::between(QDate(2024, 1, 1), QDate(2024, 12, 31));
    bool ok = true;

    TradeReportForm orders(cgdd.code, ReportKind::Summary, db);
    ok &= measure(db, "trade-cgdd-summary-year", engine, orders, TradeReportQueries::summary(cgdd, db.dialect(), c),
                  handTradePerGoods(cgdd, year), yearParams);

    TradeReportForm shipments(xsch.code, ReportKind::Summary, db);
    ok &= measure(db, "trade-xsch-summary-year", engine, shipments, TradeReportQueries::summary(xsch, db.dialect(), c),
                  handTradePerGoods(xsch, year), yearParams);
    // The same with the term range ticked: the first half of the year.
    TradeCriteria term = c;
    term.term = ReportPeriod::between(QDate(2024, 1, 1), QDate(2024, 6, 30));
    ok &= measure(db, "trade-xsch-summary-term", engine, shipments, TradeReportQueries::summary(xsch, db.dialect(), term),
                  handTradePerGoods(xsch, year + QStringLiteral(" AND a.fkqx >= ? AND a.fkqx < ?")), yearParams + QVariantList{from, july});

    TradeReportForm monthly(xsch.code, ReportKind::Monthly, db);
    ok &= measure(db, "trade-xsch-monthly", engine, monthly,
                  ReportQueries::monthly(xsch, db.dialect(), QDate(2024, 6, 15), QString(), QString()),
                  handTradePerGoods(xsch, QStringLiteral("a.sfzf <> ? AND a.kdrq >= ? AND a.kdrq < ?")), {QStringLiteral("Y"), june, july});

    TradeReportForm detail(cgdd.code, ReportKind::Detail, db);
    const QString handDetail = QStringLiteral(
        "SELECT a.djbh, a.kdrq, a.jbrxm, a.wldwbh, a.wldwmc, a.dz, a.dh, a.cz, a.lxr_xm, a.lxr_bm, a.lxr_lxdh, a.fkqx, a.sfsh, a.sfzf, "
        "b.spbh, b.spmc, b.sptxm, b.spgg, b.spdwmc, b.spflmc, b.sl, b.dj, b.je, b.bz FROM sp_cgddb a LEFT JOIN sp_cgddjlb b "
        "ON a.djbh = b.djbh WHERE %1 ORDER BY a.djbh, b.id").arg(year);
    ok &= measure(db, "trade-cgdd-detail-year", engine, detail, TradeReportQueries::detail(cgdd, db.dialect(), c), handDetail,
                  yearParams);
    return ok;
}

bool run(const QString &engine, Database &db, const Size &size)
{
    QElapsedTimer filling;
    filling.start();
    fill(db, size);
    std::printf("# %s: %d lines filled in %.1f s\n", qPrintable(engine), size.lines, filling.elapsed() / 1000.0);
    bool ok = true;
    const QDateTime june(QDate(2024, 6, 1), QTime(0, 0)), july(QDate(2024, 7, 1), QTime(0, 0));
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0)), to(QDate(2025, 1, 1), QTime(0, 0));

    // Monthly: June 2024, every warehouse and type.
    Tsp_sprkybb_frm monthly(db);
    const QString handMonthly = QStringLiteral(
        "SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, COALESCE(sum(b.je), 0) AS sumwqsje, COALESCE(sum(b.kcsl), 0) AS sumsl, "
        "sum(b.je) / NULLIF(sum(b.kcsl), 0) AS avgwqsdj FROM sp_sprkb a LEFT JOIN sp_sprkjlb b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON b.spbh = c.spbh "
        "WHERE a.sfzf <> ? AND a.kdrq >= ? AND a.kdrq < ? GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz "
        "ORDER BY b.spbh COLLATE kv_name NULLS FIRST");
    ok &= measure(db, "report-monthly", engine, monthly,
                  ReportQueries::monthly(monthly.type(), db.dialect(), QDate(2024, 6, 15), QString(), QString()), handMonthly,
                  {QStringLiteral("Y"), june, july});

    // Detail over the year with the find form's defaults: unvoided documents, every line.
    Tsp_sprkmx_frm detail(db);
    ReportCriteria c;
    c.period = ReportPeriod::between(QDate(2024, 1, 1), QDate(2024, 12, 31));
    const QString handDetail = QStringLiteral(
        "SELECT a.djbh, a.kdrq, a.jbrxm, a.wldwbh, a.wldwmc, a.dz, a.dh, a.cz, a.lxr_xm, a.lxr_bm, a.lxr_lxdh, a.sfsh, a.sfzf, a.ckmc, a.rklb, "
        "b.spbh, b.spmc, b.sptxm, b.spgg, b.spdwmc, b.spflmc, b.sl, b.dj, b.je, b.bz, b.kcsl, b.kcdw FROM sp_sprkb a LEFT JOIN sp_sprkjlb b "
        "ON a.djbh = b.djbh WHERE kv_fold(a.sfzf) = kv_fold(?) AND a.kdrq >= ? AND a.kdrq < ? ORDER BY a.djbh, b.id");
    ok &= measure(db, "report-detail-year", engine, detail, ReportQueries::detail(detail.type(), db.dialect(), c), handDetail,
                  {QStringLiteral("N"), from, to});

    // Summary over the year.
    Tsp_sprkhz_frm summary(db);
    const QString handSummary = QStringLiteral(
        "SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, COALESCE(sum(b.je), 0) AS sumwqsje, COALESCE(sum(b.kcsl), 0) AS sumsl, "
        "sum(b.je) / NULLIF(sum(b.kcsl), 0) AS avgwqsdj FROM sp_sprkb a LEFT JOIN sp_sprkjlb b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON b.spbh = c.spbh "
        "WHERE kv_fold(a.sfzf) = kv_fold(?) AND a.kdrq >= ? AND a.kdrq < ? GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz "
        "ORDER BY b.spbh COLLATE kv_name NULLS FIRST");
    ok &= measure(db, "report-summary-year", engine, summary, ReportQueries::summary(summary.type(), db.dialect(), c),
                  handSummary, {QStringLiteral("N"), from, to});

    ok &= runTrade(db, engine);

    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        gPlans = options.plans;
        return run(engine, db, options.small ? Size{20000, 10, 500} : Size{2000000, 10, 5000});
    });
}
