// The analyses on two years of the generated account set (generator.h: goods with cartons, shipments
// and receipts among every document type, a quarter of their lines in cartons), each run through
// its analysis form into the grid, against the same statement written by hand with its rows read
// and kept through the plain database layer, in turn in the same run (the median of each side's
// rounds):
// - analysis-goods-summary: 商品销售汇总表 over the two years;
// - analysis-profit-ranking: 商品销售利润排行榜 over the two years;
// - analysis-customer-ranking: 客户销售额排行榜 over the last year;
// - analysis-prices: 采购价格分析表 over the two years;
// - analysis-year-table: 客户年份销售利润表 and 商品年份销售额表 of the last year.
//   korvane-bench-analysis [--small] [--engine sqlite|pg|all] [--plans]
// Prints "BENCH <scenario> <engine> <ours-ms> <sql-ms> <ratio>".
#include "analysis/forms.h"
#include "benchsupport.h"
#include "generator.h"

#include <QApplication>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

using namespace kv;
using namespace kv::analysis;
using namespace kvbench;

namespace {

// Set in main's callback before run starts, so measure can hand it to measureForm without each
// call carrying it.
bool gPlans = false;
// The generated data ends on this day. The 2025 literals below (lastYear, the customer ranking's
// filter, the month bounds and the year passed to the year tables) must move with it.
const QDate kLastDay(2025, 12, 31);

// The form's run against the floor; the year for the year tables.
bool measure(Database &db, const char *scenario, const QString &engine, AnalysisForm &form, const AnalysisSql &ours,
             const QString &hand, const QVariantList &handParams, int year = 0)
{
    // The lambdas hold references to form, ours and year. The callers pass ours as a temporary
    // that lives only until measure returns, so run must not be kept beyond this call.
    const FormRun run{ours.sql, ours.params, [&] { return form.runQuery(ours, &form, year); }, [&] { return form.grid->rowCount(); },
                      [&] { form.grid->setRows(RowSet()); }, true};
    return measureForm(db, scenario, engine, run, hand, handParams, gPlans);
}

// Quantity of a line converted by its unit row: sl 3 with sntwo 12 and snone 1 gives 36. Where the
// left join finds no unit row both factors are 1 and sl stands as it is. The text relies on the
// aliases b and d.
const QString kQ = QStringLiteral("b.sl*(CASE WHEN d.sntwo IS NULL THEN 1 ELSE d.sntwo END)/(CASE WHEN d.snone IS NULL THEN 1 ELSE d.snone END)");
// A missing cost counts as 0, so the line's profit is its whole amount; a NULL here would make the
// product NULL and sum would skip the line.
const QString kC = QStringLiteral("(CASE WHEN c.spcbj IS NULL THEN 0 ELSE c.spcbj END)");

// Generates the data once, then takes the forms in turn over the same rows. Results are gathered
// with &=, which does not short-circuit, so a failed scenario still lets the later ones run and
// print.
bool run(const QString &engine, Database &db, double scale)
{
    GenerateSize size = GenerateSize::scaled(scale);
    size.lastDay = kLastDay;
    QElapsedTimer filling;
    filling.start();
    const GenerateResult generated = generate(db, size);
    const qint64 shipments = db.scalar(QStringLiteral("SELECT count(*) FROM sp_xschjlb")).toLongLong();
    const qint64 receipts = db.scalar(QStringLiteral("SELECT count(*) FROM sp_cgzhjlb")).toLongLong();
    std::printf("# %s: %lld headers, %lld lines generated in %.1f s; %lld shipment and %lld receipt lines\n", qPrintable(engine),
                generated.headers, generated.lines, filling.elapsed() / 1000.0, shipments, receipts);
    // Both ends count, hence the minus one: 731 days ending 2025-12-31 start on 2024-01-01.
    const QDate first = kLastDay.addDays(-(size.days - 1));
    // Bound by position to the three placeholders of period2. The upper bound is the start of the
    // following day and is excluded, so documents at any time on the last day are included.
    const QVariantList twoYears{QStringLiteral("Y"), first.startOfDay(), kLastDay.addDays(1).startOfDay()};
    const QVariantList lastYear{QStringLiteral("Y"), QDate(2025, 1, 1).startOfDay(), QDate(2026, 1, 1).startOfDay()};
    bool ok = true;
    // The product's conditions take the last day itself, whereas the hand-written parameters carry
    // the day after it.
    auto filter = [&](const QDate &from, const QDate &to) {
        Conditions c(db.dialect());
        c.period(QStringLiteral("a.kdrq"), ReportPeriod::between(from, to));
        return c;
    };
    const Conditions all = filter(first, kLastDay);
    // Left joins keep lines whose goods or unit is not on file. The unit must match on goods and
    // unit name together; a second matching row would count the line twice.
    const QString salesJoin = QStringLiteral(" FROM sp_xschb a INNER JOIN sp_xschjlb b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON kv_fold(b.spbh) = kv_fold(c.spbh) "
                                             "LEFT JOIN sp_sp_dwb d ON kv_fold(b.spbh) = kv_fold(d.spbh) AND kv_fold(b.spdwmc) = kv_fold(d.dwmc)");
    // A NULL sfzf fails the comparison too, so such headers are left out.
    const QString period2 = QStringLiteral(" WHERE a.sfzf <> ? AND a.kdrq >= ? AND a.kdrq < ?");

    Tsp_spxshz_frm summary(db);
    // The cost is selected outside an aggregate, so spcbj has to be in GROUP BY. NULLIF makes the
    // average price NULL when the quantities sum to 0, instead of dividing by zero.
    ok &= measure(db, "analysis-goods-summary", engine, summary, analysisStatement(Statement::GoodsSalesSummary, all),
                  QStringLiteral("SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spflmc, c.spdwmc, c.spbz, sum(%1) AS sumsl, sum(b.je) AS sumwqsje, "
                                 "sum(b.je)/NULLIF(sum(%1), 0) AS avgdj, sum((%1)*%2) AS sumcbje, %2 AS avgcbj, sum(b.je-(%1)*%2) AS xsmlwqs")
                          .arg(kQ, kC)
                      + salesJoin + period2
                      + QStringLiteral(" GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, c.spcbj ORDER BY b.spbh COLLATE kv_name NULLS FIRST"),
                  twoYears);

    Tsp_spxslrphb_frm ranking(db);
    // Profit per line is amount less converted quantity times cost: 100 - 36 * 2 = 28. The goods
    // code breaks ties, which keeps the row order stable.
    ok &= measure(db, "analysis-profit-ranking", engine, ranking, analysisStatement(Statement::GoodsProfitRanking, all),
                  QStringLiteral("SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, sum(b.je) AS sumwqsje, "
                                 "sum((%1)*%2) AS sumcbje, sum(b.je-(%1)*%2) AS xsmlwqs")
                          .arg(kQ, kC)
                      + salesJoin + period2
                      + QStringLiteral(" GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz "
                                       "ORDER BY xsmlwqs DESC NULLS LAST, b.spbh COLLATE kv_name NULLS FIRST"),
                  twoYears);

    Tsp_khxsephb_frm customers(db);
    // Only amounts are summed, so neither the unit nor the goods table is joined.
    ok &= measure(db, "analysis-customer-ranking", engine, customers,
                  analysisStatement(Statement::CustomerAmountRanking, filter(QDate(2025, 1, 1), QDate(2025, 12, 31))),
                  QStringLiteral("SELECT a.wldwbh, e.wldwmc, e.dqmc, e.hymc, sum(b.je) AS sumwqsje FROM sp_xschb a INNER JOIN sp_xschjlb b "
                                 "ON a.djbh = b.djbh LEFT JOIN sp_wldwb e ON kv_fold(e.wldwbh) = kv_fold(a.wldwbh)")
                      + period2
                      + QStringLiteral(" GROUP BY a.wldwbh, e.wldwmc, e.dqmc, e.hymc ORDER BY sumwqsje DESC NULLS LAST, a.wldwbh COLLATE kv_name NULLS FIRST"),
                  lastYear);

    Tsp_cgjgfxb_frm prices(db);
    // The price query calls the unit table s. The copy matters because replace changes the string
    // in place.
    const QString qs = QString(kQ).replace(QStringLiteral("d."), QStringLiteral("s."));
    // The inner query gives each line its converted quantity and price; the window runs after
    // WHERE, so latest is the last receipt within the period. The average is weighted: 10 for 100
    // and 30 for 240 give 340 / 40 = 8.5, not 9. Several lines at the latest time yield their
    // highest price.
    ok &= measure(db, "analysis-prices", engine, prices, analysisStatement(Statement::PurchasePrices, all),
                  QStringLiteral("SELECT x.spbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflmc, x.spbz, sum(x.je)/NULLIF(sum(x.sl), 0) AS wavgdj, "
                                 "max(x.dj) AS wmaxdj, min(x.dj) AS wmindj, max(CASE WHEN x.kdrq = x.latest THEN x.dj END) AS zjdj, "
                                 "max(x.kdrq) AS zjkdrq FROM (SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, a.kdrq, b.je, "
                                 "(%1) AS sl, b.je/NULLIF(%1, 0) AS dj, max(a.kdrq) OVER (PARTITION BY b.spbh) AS latest "
                                 "FROM sp_cgzhb a INNER JOIN sp_cgzhjlb b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON kv_fold(b.spbh) = kv_fold(c.spbh) "
                                 "LEFT JOIN sp_sp_dwb s ON kv_fold(b.spbh) = kv_fold(s.spbh) AND kv_fold(b.spdwmc) = kv_fold(s.dwmc)")
                          .arg(qs)
                      + period2
                      + QStringLiteral(") x GROUP BY x.spbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflmc, x.spbz ORDER BY x.spbh COLLATE kv_name NULLS FIRST"),
                  twoYears);

    // The year tables: the year's lines once, each summed into its month.
    QString months;
    QVariantList monthParams;
    for (int m = 1; m <= 12; ++m) {
        // arg fills only the lowest marker, giving month01 to month12, and leaves %2 for each
        // table's own expression. With no ELSE, a month without lines is NULL, not 0.
        months += QStringLiteral(", sum(CASE WHEN a.kdrq >= ? AND a.kdrq < ? THEN %2 END) AS month%1").arg(m, 2, 10, QLatin1Char('0'));
        const QDate from(2025, m, 1);
        // Each month ends where the next begins; December's upper bound is 2026-01-01.
        monthParams << from.startOfDay() << from.addMonths(1).startOfDay();
    }
    // Left empty because the year is given to analysisStatement separately.
    Conditions none(db.dialect());
    Tsp_khnfxslrb_frm customerYear(db);
    const QString profit = QStringLiteral("b.je-(%1)*%2").arg(kQ, kC);
    // The month sums stand before WHERE in the text, so their 24 bounds must come ahead of
    // lastYear's three values.
    ok &= measure(db, "analysis-year-table", engine, customerYear, analysisStatement(Statement::CustomerSalesProfitYear, none, 2025),
                  QStringLiteral("SELECT a.wldwbh, e.wldwmc, e.dqmc, e.hymc, sum(%1) AS allyear").arg(profit) + QString(months).replace(QStringLiteral("%2"), profit)
                      + salesJoin + QStringLiteral(" LEFT JOIN sp_wldwb e ON kv_fold(e.wldwbh) = kv_fold(a.wldwbh)") + period2
                      + QStringLiteral(" GROUP BY a.wldwbh, e.wldwmc, e.dqmc, e.hymc ORDER BY a.wldwbh COLLATE kv_name NULLS FIRST"),
                  monthParams + lastYear, 2025);
    Tsp_spnfxseb_frm goodsYear(db);
    // Amounts need no unit conversion, so this table has its own joins without sp_sp_dwb.
    ok &= measure(db, "analysis-goods-year-table", engine, goodsYear, analysisStatement(Statement::GoodsSalesAmountYear, none, 2025),
                  QStringLiteral("SELECT b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, sum(b.je) AS allyear")
                      + QString(months).replace(QStringLiteral("%2"), QStringLiteral("b.je"))
                      + QStringLiteral(" FROM sp_xschb a INNER JOIN sp_xschjlb b ON a.djbh = b.djbh LEFT JOIN sp_spb c ON kv_fold(b.spbh) = kv_fold(c.spbh)")
                      + period2
                      + QStringLiteral(" GROUP BY b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz ORDER BY b.spbh COLLATE kv_name NULLS FIRST"),
                  monthParams + lastYear, 2025);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        gPlans = options.plans;
        // The scale goes only into the generated size; first is then worked out from that size's
        // days.
        return run(engine, db, options.small ? 0.02 : 1.0);
    });
}
