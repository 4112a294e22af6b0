#include "analysis/analysisquery.h"

#include "shell/session.h"

#include <QRegularExpression>

namespace kv::analysis {

namespace {

const QString kVoided = QStringLiteral("Y");

// ---- the tables of a statement ----

// The documents (alias a), their lines (b) and the tables a statement may join, each under the
// alias its columns and filters use. A table is joined only when the statement names its alias.
struct Side {
    QString headers, lines;
    QList<QPair<QString, QString>> joins;  // alias, join text with "@" for the alias
};

// Codes and units match letter case aside, as everywhere (and so on the tables' kv_fold() indexes).
const QString kGoodsJoin = QStringLiteral(" LEFT JOIN sp_spb @ ON kv_fold(b.spbh) = kv_fold(@.spbh)");
const QString kUnitsJoin = QStringLiteral(" LEFT JOIN sp_sp_dwb @ ON kv_fold(b.spbh) = kv_fold(@.spbh) AND kv_fold(b.spdwmc) = kv_fold(@.dwmc)");
const QString kPartnerJoin = QStringLiteral(" LEFT JOIN sp_wldwb @ ON kv_fold(@.wldwbh) = kv_fold(a.wldwbh)");

Side salesSide()
{
    return {QStringLiteral("sp_xschb"), QStringLiteral("sp_xschjlb"),
            {{QStringLiteral("c"), kGoodsJoin}, {QStringLiteral("d"), kUnitsJoin}, {QStringLiteral("e"), kPartnerJoin}}};
}

// The purchase price analysis: goods c, supplier d, units s.
Side priceSide()
{
    return {QStringLiteral("sp_cgzhb"), QStringLiteral("sp_cgzhjlb"),
            {{QStringLiteral("c"), kGoodsJoin}, {QStringLiteral("d"), kPartnerJoin}, {QStringLiteral("s"), kUnitsJoin}}};
}

// The price history: goods c, units d.
Side historySide()
{
    return {QStringLiteral("sp_cgzhb"), QStringLiteral("sp_cgzhjlb"), {{QStringLiteral("c"), kGoodsJoin}, {QStringLiteral("d"), kUnitsJoin}}};
}

// The purchase year tables: goods e, supplier g (by goods) or c (by supplier).
Side purchaseYearSide(bool bySupplier)
{
    return {QStringLiteral("sp_cgzhb"), QStringLiteral("sp_cgzhjlb"),
            {{QStringLiteral("e"), kGoodsJoin}, {bySupplier ? QStringLiteral("c") : QStringLiteral("g"), kPartnerJoin}}};
}

Side purchaseSide() { return {QStringLiteral("sp_cgzhb"), QStringLiteral("sp_cgzhjlb"), {}}; }

bool namesAlias(const QString &text, const QString &alias)
{
    return text.contains(QRegularExpression(QStringLiteral("\\b%1\\.").arg(alias)));
}

// " FROM headers a INNER JOIN lines b ON ..." with the joins that `uses` names.
QString from(const Side &side, const QString &uses)
{
    QString s = QStringLiteral(" FROM %1 a INNER JOIN %2 b ON a.djbh = b.djbh").arg(side.headers, side.lines);
    for (const auto &[alias, join] : side.joins)
        if (namesAlias(uses, alias))
            s += QString(join).replace(QLatin1Char('@'), alias);
    return s;
}

// ---- measures ----

QString q(const QString &units = QStringLiteral("d")) { return terms::stockQuantity(units); }
QString cost() { return QStringLiteral("(") + q() + QStringLiteral(")*") + terms::unitCost(); }
QString profit() { return QStringLiteral("b.je-") + cost(); }

// A sum as its mask shows it (quantity or amount mask), for a sum that is ordered by or divided by:
// two equal amounts rank as equals, and a quantity of lines of both signs that sums to zero is zero.
// Its mark's value goes to `params`.
enum class Mask { Quantity, Amount };
QString maskedSum(const Conditions &f, const QString &expr, Mask mask, QVariantList &params)
{
    params << SqlDialect::maskDecimals(mask == Mask::Quantity ? SystemSettings.sn : SystemSettings.ze);
    return f.dialect().roundedToMask(QStringLiteral("sum(%1)").arg(expr));
}

const QString kGoodsKeys = QStringLiteral("b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz");
const QString kCustomerKeys = QStringLiteral("a.wldwbh, e.wldwmc, e.dqmc, e.hymc");

// A statement over one side: select list, the fixed opening and the filter, grouping and order.
AnalysisSql grouped(const Side &side, const QString &select, const QVariantList &selectParams, const Conditions &filter,
                    const QString &groupBy, const QString &orderBy)
{
    AnalysisSql out;
    const QString tail = (groupBy.isEmpty() ? QString() : QStringLiteral(" GROUP BY ") + groupBy)
                       + (orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy);
    out.sql = QStringLiteral("SELECT ") + select + from(side, select + filter.sql() + tail)
            + QStringLiteral(" WHERE a.sfzf <> ?") + filter.sql() + tail;
    out.params = selectParams;
    out.params << kVoided;
    out.params += filter.params();
    return out;
}

AnalysisSql salesDetail(const Conditions &f, bool byCustomer)
{
    const QString select =
        QStringLiteral("a.djbh, a.kdrq, a.jbrxm, a.wldwbh, a.wldwmc, a.dz, a.dh, a.cz, a.lxr_xm, a.lxr_bm, a.lxr_lxdh, a.sfsh, a.sfzf, a.fkqx, "
                       "b.spbh, b.spmc, b.sptxm, b.spgg, b.spflmc, b.bz, c.spdwmc, (%1) AS sumsl, b.je AS sumwqsje, "
                       "b.je/NULLIF(%1, 0) AS avgdj, %2 AS sumcbje, %3 AS avgcbj, %4 AS xsmlwqs")
            .arg(q(), cost(), terms::unitCost(), profit());
    return grouped(salesSide(), select, {}, f, QString(),
                   byCustomer ? QStringLiteral("a.wldwbh NULLS FIRST, b.spbh NULLS FIRST, a.kdrq")
                              : QStringLiteral("b.spbh NULLS FIRST, a.wldwbh NULLS FIRST, a.kdrq"));
}

AnalysisSql goodsSalesSummary(const Conditions &f)
{
    // The average divides the amount by the quantity as their masks show them.
    QVariantList p;
    const QString quantity = maskedSum(f, q(), Mask::Quantity, p), amount = maskedSum(f, QStringLiteral("b.je"), Mask::Amount, p);
    p << p.at(1) << p.at(0);
    const QString select =
        QStringLiteral("b.spbh, c.spmc, c.sptxm, c.spgg, c.spflmc, c.spdwmc, c.spbz, %1 AS sumsl, %2 AS sumwqsje, "
                       "%2/NULLIF(%1, 0) AS avgdj, sum(%3) AS sumcbje, %4 AS avgcbj, sum(%5) AS xsmlwqs")
            .arg(quantity, amount, cost(), terms::unitCost(), profit());
    return grouped(salesSide(), select, p, f, kGoodsKeys + QStringLiteral(", c.spcbj"), QStringLiteral("b.spbh NULLS FIRST"));
}

AnalysisSql customerSalesSummary(const Conditions &f)
{
    const QString select = kCustomerKeys
                         + QStringLiteral(", sum(%1) AS sumsl, sum(b.je) AS sumwqsje, sum(%2) AS sumcbje, sum(%3) AS xsmlwqs")
                               .arg(q(), cost(), profit());
    return grouped(salesSide(), select, {}, f, kCustomerKeys, QStringLiteral("a.wldwbh NULLS FIRST"));
}

// Best first; ties by the key ascending; a group without a measure last, as the original server
// sorted it. The measures are rounded to their masks, so that equal ones tie.
AnalysisSql ranking(const Conditions &f, bool byCustomer, const QString &measures, const QVariantList &measureParams, const QString &rankedBy)
{
    const QString keys = byCustomer ? kCustomerKeys : kGoodsKeys;
    return grouped(salesSide(), keys + QStringLiteral(", ") + measures, measureParams, f, keys,
                   rankedBy + QStringLiteral(" DESC NULLS LAST, ") + (byCustomer ? QStringLiteral("a.wldwbh") : QStringLiteral("b.spbh"))
                       + QStringLiteral(" NULLS FIRST"));
}

AnalysisSql rankingOf(Statement s, const Conditions &f)
{
    QVariantList p;
    if (s == Statement::GoodsQuantityRanking)
        return ranking(f, false, maskedSum(f, q(), Mask::Quantity, p) + QStringLiteral(" AS sumsl"), p, QStringLiteral("sumsl"));
    const QString amount = maskedSum(f, QStringLiteral("b.je"), Mask::Amount, p) + QStringLiteral(" AS sumwqsje");
    switch (s) {
    case Statement::GoodsAmountRanking: return ranking(f, false, amount, p, QStringLiteral("sumwqsje"));
    case Statement::CustomerAmountRanking: return ranking(f, true, amount, p, QStringLiteral("sumwqsje"));
    default: break;
    }
    const QString profits = amount + QStringLiteral(", %1 AS sumcbje").arg(maskedSum(f, cost(), Mask::Amount, p))
                          + QStringLiteral(", %1 AS xsmlwqs").arg(maskedSum(f, profit(), Mask::Amount, p));
    return ranking(f, s == Statement::CustomerProfitRanking, profits, p, QStringLiteral("xsmlwqs"));
}

// Highest, lowest and quantity-weighted price per stock unit of each goods, its latest receipt
// date and the highest price paid on that date, all over the same counted lines: one pass over
// the lines, the latest date taken by a window over each goods' lines.
AnalysisSql purchasePrices(const Conditions &f)
{
    const QString line =
        QStringLiteral("b.spbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, a.kdrq, b.je, (%1) AS sl, b.je/NULLIF(%1, 0) AS dj, "
                       "max(a.kdrq) OVER (PARTITION BY b.spbh) AS latest")
            .arg(q(QStringLiteral("s")));
    const AnalysisSql lines = grouped(priceSide(), line, {}, f, QString(), QString());
    AnalysisSql out;
    // The weighted average divides the amount by the quantity as their masks show them.
    const QString amount = maskedSum(f, QStringLiteral("x.je"), Mask::Amount, out.params);
    const QString quantity = maskedSum(f, QStringLiteral("x.sl"), Mask::Quantity, out.params);
    out.sql = QStringLiteral("SELECT x.spbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflmc, x.spbz, %1/NULLIF(%2, 0) AS wavgdj, "
                             "max(x.dj) AS wmaxdj, min(x.dj) AS wmindj, max(CASE WHEN x.kdrq = x.latest THEN x.dj END) AS zjdj, "
                             "max(x.kdrq) AS zjkdrq FROM (").arg(amount, quantity)
            + lines.sql
            + QStringLiteral(") x GROUP BY x.spbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflmc, x.spbz ORDER BY x.spbh NULLS FIRST");
    out.params += lines.params;
    return out;
}

AnalysisSql priceHistory(const Conditions &f)
{
    const QString select = QStringLiteral("a.djbh, a.kdrq, a.wldwbh, a.wldwmc, b.spbh, b.spmc, b.sptxm, b.spgg, b.spflmc, b.bz, c.spdwmc, "
                                          "b.je AS sumwqsje, (%1) AS sl, b.je/NULLIF(%1, 0) AS avgwqsdj")
                               .arg(q());
    return grouped(historySide(), select, {}, f, QString(),
                   QStringLiteral("b.spbh NULLS FIRST, a.kdrq DESC, a.wldwbh NULLS FIRST"));
}

// ---- the year ----

struct YearShape {
    Side side;
    QString keys;     // grouping and leading columns
    QString measure;  // per line
};

YearShape yearShape(Statement s)
{
    switch (s) {
    case Statement::GoodsSalesQuantityYear: return {salesSide(), kGoodsKeys, q()};
    case Statement::GoodsSalesAmountYear: return {salesSide(), kGoodsKeys, QStringLiteral("b.je")};
    case Statement::GoodsSalesProfitYear: return {salesSide(), kGoodsKeys, profit()};
    case Statement::CustomerSalesAmountYear: return {salesSide(), kCustomerKeys, QStringLiteral("b.je")};
    case Statement::CustomerSalesProfitYear: return {salesSide(), kCustomerKeys, profit()};
    case Statement::GoodsPurchaseYear:
        return {purchaseYearSide(false), QStringLiteral("b.spbh, e.spmc, e.sptxm, e.spgg, e.spdwmc, e.spflmc, e.spbz"), QStringLiteral("b.je")};
    default: return {purchaseYearSide(true), QStringLiteral("a.wldwbh, c.wldwmc, c.dqmc, c.hymc"), QStringLiteral("b.je")};
    }
}

// Each key once with the whole year and the twelve months, a month without counted lines empty:
// one pass over the year's lines, each line summed into its month. The months meet the year's rows
// on key equality, so the row of an empty key (NULL) has its whole year and no months.
AnalysisSql yearTable(Statement s, const Conditions &filter, int year)
{
    const YearShape shape = yearShape(s);
    const QList<MonthBounds> bounds = yearBounds(year);
    const QString key = shape.keys.section(QLatin1Char(','), 0, 0);
    QString select = shape.keys + QStringLiteral(", sum(%1) AS allyear").arg(shape.measure);
    QVariantList monthParams;
    for (int m = 1; m <= 12; ++m) {
        select += QStringLiteral(", sum(CASE WHEN %1 IS NOT NULL AND a.kdrq >= ? AND a.kdrq < ? THEN %2 END) AS month%3")
                      .arg(key, shape.measure)
                      .arg(m, 2, 10, QLatin1Char('0'));
        monthParams << bounds[m].from.startOfDay() << bounds[m].to.startOfDay();
    }
    AnalysisSql out;
    const QString tail = QStringLiteral(" GROUP BY ") + shape.keys + QStringLiteral(" ORDER BY ") + key + QStringLiteral(" NULLS FIRST");
    out.sql = QStringLiteral("SELECT ") + select + from(shape.side, select + filter.sql() + tail)
            + QStringLiteral(" WHERE a.sfzf <> ? AND a.kdrq >= ? AND a.kdrq < ?") + filter.sql() + tail;
    out.params = monthParams;
    out.params << kVoided << bounds[0].from.startOfDay() << bounds[0].to.startOfDay();
    out.params += filter.params();
    return out;
}

struct MonthShape {
    Side side;
    QString measure;  // the aggregate
};

MonthShape monthShape(Statement s)
{
    switch (s) {
    case Statement::SalesByMonth: return {salesSide(), QStringLiteral("sum(b.je)")};
    case Statement::ProfitByMonth: return {salesSide(), QStringLiteral("sum(%1)").arg(profit())};
    default: return {purchaseSide(), QStringLiteral("sum(b.je)")};
    }
}

// Twelve rows, one per month in month order, each with its measure (empty without documents).
AnalysisSql monthSplit(Statement s, const Conditions &filter, int year)
{
    const MonthShape shape = monthShape(s);
    const QList<MonthBounds> bounds = yearBounds(year);
    const QString field = measureField(s);
    AnalysisSql out;
    QStringList selects;
    for (int m = 1; m <= 12; ++m) {
        const QString select = QStringLiteral("'%1月' AS yearmonth, %2 AS %3").arg(m, 2, 10, QLatin1Char('0')).arg(shape.measure, field);
        selects << QStringLiteral("SELECT ") + select + from(shape.side, select + filter.sql())
                       + QStringLiteral(" WHERE a.sfzf <> ? AND a.kdrq >= ? AND a.kdrq < ?") + filter.sql();
        out.params << kVoided << bounds[m].from.startOfDay() << bounds[m].to.startOfDay();
        out.params += filter.params();
    }
    out.sql = selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY yearmonth");
    return out;
}

} // namespace

// ---- terms ----

QString terms::stockQuantity(const QString &u)
{
    return QStringLiteral("b.sl*(CASE WHEN %1.sntwo IS NULL THEN 1 ELSE %1.sntwo END)/(CASE WHEN %1.snone IS NULL THEN 1 ELSE %1.snone END)")
        .arg(u);
}

QString terms::unitCost()
{
    return QStringLiteral("(CASE WHEN c.spcbj IS NULL THEN 0 ELSE c.spcbj END)");
}

// ---- conditions ----

void Conditions::equals(const QString &column, const QString &value)
{
    if (value.isEmpty())
        return;
    m_sql += QStringLiteral(" AND ") + m_d.ciEquals(column);
    m_params << value;
}

void Conditions::contains(const QString &column, const QString &text)
{
    if (text.isEmpty())
        return;
    m_sql += QStringLiteral(" AND ") + m_d.ciLike(column);
    m_params << QStringLiteral("%") + text + QStringLiteral("%");
}

void Conditions::prefix(const QString &column, const QString &code)
{
    if (code.isEmpty())
        return;
    m_sql += QStringLiteral(" AND ") + m_d.ciLike(column);
    m_params << code + QStringLiteral("%");
}

void Conditions::period(const QString &column, const ReportPeriod &p)
{
    m_sql += p.clause(column, m_params);
}

void Conditions::never()
{
    m_sql += QStringLiteral(" AND 1 = 2");
}

// ---- statements ----

bool isMonthSplit(Statement s)
{
    return s == Statement::SalesByMonth || s == Statement::ProfitByMonth || s == Statement::PurchasesByMonth;
}

bool isYearTable(Statement s)
{
    return s >= Statement::GoodsSalesQuantityYear;
}

QString measureField(Statement s)
{
    switch (s) {
    case Statement::GoodsSalesQuantityYear: return QStringLiteral("sumsl");
    case Statement::ProfitByMonth:
    case Statement::GoodsSalesProfitYear:
    case Statement::CustomerSalesProfitYear: return QStringLiteral("xsmlwqs");
    default: return QStringLiteral("sumwqsje");
    }
}

QList<MonthBounds> yearBounds(int year)
{
    QList<MonthBounds> out{{QDate(year, 1, 1), QDate(year + 1, 1, 1)}};
    for (int m = 1; m <= 12; ++m) {
        const QDate first(year, m, 1);
        out << MonthBounds{first, first.addDays(first.daysInMonth())};
    }
    return out;
}

AnalysisSql analysisStatement(Statement s, const Conditions &filter, int year)
{
    switch (s) {
    case Statement::GoodsSalesDetail: return salesDetail(filter, false);
    case Statement::CustomerSalesDetail: return salesDetail(filter, true);
    case Statement::GoodsSalesSummary: return goodsSalesSummary(filter);
    case Statement::CustomerSalesSummary: return customerSalesSummary(filter);
    case Statement::GoodsQuantityRanking:
    case Statement::GoodsAmountRanking:
    case Statement::GoodsProfitRanking:
    case Statement::CustomerAmountRanking:
    case Statement::CustomerProfitRanking: return rankingOf(s, filter);
    case Statement::PurchasePrices: return purchasePrices(filter);
    case Statement::PriceHistory: return priceHistory(filter);
    default: break;
    }
    if (isMonthSplit(s))
        return monthSplit(s, filter, year);
    return yearTable(s, filter, year);
}

} // namespace kv::analysis
