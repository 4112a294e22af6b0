#include "analysis/analysisquery.h"

#include "shell/session.h"
#include "platform/spelling.h"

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

// Codes and units meet their master rows as every look-up compares them (letter case and trailing
// blanks aside).
QString goodsJoin(const SqlDialect &d)
{
    return QStringLiteral(" LEFT JOIN sp_spb @ ON ") + d.ciSame(QStringLiteral("b.spbh"), QStringLiteral("@.spbh"));
}
QString unitsJoin(const SqlDialect &d)
{
    return QStringLiteral(" LEFT JOIN sp_sp_dwb @ ON ") + d.ciSame(QStringLiteral("b.spbh"), QStringLiteral("@.spbh")) + QStringLiteral(" AND ")
         + d.ciSame(QStringLiteral("b.spdwmc"), QStringLiteral("@.dwmc"));
}
QString partnerJoin(const SqlDialect &d)
{
    return QStringLiteral(" LEFT JOIN sp_wldwb @ ON ") + d.ciSame(QStringLiteral("a.wldwbh"), QStringLiteral("@.wldwbh"));
}

Side salesSide(const SqlDialect &d)
{
    return {QStringLiteral("sp_xschb"), QStringLiteral("sp_xschjlb"),
            {{QStringLiteral("c"), goodsJoin(d)}, {QStringLiteral("d"), unitsJoin(d)}, {QStringLiteral("e"), partnerJoin(d)}}};
}

// The purchase price analysis: goods c, supplier d, units s.
Side priceSide(const SqlDialect &d)
{
    return {QStringLiteral("sp_cgzhb"), QStringLiteral("sp_cgzhjlb"),
            {{QStringLiteral("c"), goodsJoin(d)}, {QStringLiteral("d"), partnerJoin(d)}, {QStringLiteral("s"), unitsJoin(d)}}};
}

// The price history: goods c, units d.
Side historySide(const SqlDialect &d)
{
    return {QStringLiteral("sp_cgzhb"), QStringLiteral("sp_cgzhjlb"), {{QStringLiteral("c"), goodsJoin(d)}, {QStringLiteral("d"), unitsJoin(d)}}};
}

// The purchase year tables: goods e, supplier g (by goods) or c (by supplier).
Side purchaseYearSide(const SqlDialect &d, bool bySupplier)
{
    return {QStringLiteral("sp_cgzhb"), QStringLiteral("sp_cgzhjlb"),
            {{QStringLiteral("e"), goodsJoin(d)}, {bySupplier ? QStringLiteral("c") : QStringLiteral("g"), partnerJoin(d)}}};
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

// ---- keys ----

// A goods or a customer is one row whatever the letter case or trailing blanks of the codes its
// lines and documents carry, under its master row's own code (for one deleted since, the documents'
// first spelling in byte order).
struct Keys {
    QString select;   // the leading columns
    QString groupBy;  // the grouping list
    QString order;    // the key the rows are ordered by
    QString column;   // the documents' own column of the key (NULL when they hold none)
};

Keys goodsKeys(const SqlDialect &d, const QString &g = QStringLiteral("c"))
{
    const QString k = d.ciKey(QStringLiteral("b.spbh"));
    const QString master = QStringLiteral("%1.spmc, %1.sptxm, %1.spgg, %1.spdwmc, %1.spflmc, %1.spbz").arg(g);
    return {QStringLiteral("coalesce(%1.spbh, %2) AS spbh, ").arg(g, firstSpelling(d, QStringLiteral("b.spbh"))) + master,
            k + QStringLiteral(", %1.spbh, ").arg(g) + master, k, QStringLiteral("b.spbh")};
}

Keys customerKeys(const SqlDialect &d, const QString &p = QStringLiteral("e"))
{
    const QString k = d.ciKey(QStringLiteral("a.wldwbh"));
    const QString master = QStringLiteral("%1.wldwmc, %1.dqmc, %1.hymc").arg(p);
    return {QStringLiteral("coalesce(%1.wldwbh, %2) AS wldwbh, ").arg(p, firstSpelling(d, QStringLiteral("a.wldwbh"))) + master,
            k + QStringLiteral(", %1.wldwbh, ").arg(p) + master, k, QStringLiteral("a.wldwbh")};
}

// ---- measures ----

QString q(const QString &units = QStringLiteral("d")) { return terms::stockQuantity(units); }
QString cost() { return QStringLiteral("(") + q() + QStringLiteral(")*") + terms::unitCost(); }
QString profit() { return QStringLiteral("b.je-") + cost(); }

// An aggregate as its mask shows it (quantity or amount mask): two equal amounts rank as equals, a
// quantity of lines of both signs that sums to zero is zero, and profits that cancel are 0, never a
// binary remainder below it. Its mark's value goes to `params`, after the aggregate's own.
enum class Mask { Quantity, Amount };
QString masked(const SqlDialect &d, const QString &aggregate, Mask mask, QVariantList &params)
{
    params << SqlDialect::maskDecimals(mask == Mask::Quantity ? SystemSettings.sn : SystemSettings.ze);
    return d.roundedToMask(aggregate);
}
QString maskedSum(const Conditions &f, const QString &expr, Mask mask, QVariantList &params)
{
    return masked(f.dialect(), QStringLiteral("sum(%1)").arg(expr), mask, params);
}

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
    const SqlDialect &d = f.dialect();
    const QString select =
        QStringLiteral("a.djbh, a.kdrq, a.jbrxm, a.wldwbh, a.wldwmc, a.dz, a.dh, a.cz, a.lxr_xm, a.lxr_bm, a.lxr_lxdh, a.sfsh, a.sfzf, a.fkqx, "
                       "b.spbh, b.spmc, b.sptxm, b.spgg, b.spflmc, b.bz, c.spdwmc, (%1) AS sumsl, b.je AS sumwqsje, "
                       "b.je/NULLIF(%1, 0) AS avgdj, %2 AS sumcbje, %3 AS avgcbj, %4 AS xsmlwqs")
            .arg(q(), cost(), terms::unitCost(), profit());
    // One goods' (one customer's) lines together whatever the letter case of their codes.
    const QString goods = SqlDialect::ciOrder(d.ciKey(QStringLiteral("b.spbh")));
    const QString customer = SqlDialect::ciOrder(d.ciKey(QStringLiteral("a.wldwbh")));
    return grouped(salesSide(d), select, {}, f, QString(),
                   (byCustomer ? customer + QStringLiteral(", ") + goods : goods + QStringLiteral(", ") + customer) + QStringLiteral(", a.kdrq"));
}

AnalysisSql goodsSalesSummary(const Conditions &f)
{
    const Keys k = goodsKeys(f.dialect());
    // The average divides the amount by the quantity as their masks show them.
    QVariantList p;
    const QString quantity = maskedSum(f, q(), Mask::Quantity, p), amount = maskedSum(f, QStringLiteral("b.je"), Mask::Amount, p);
    p << p.at(1) << p.at(0);  // the average repeats both
    const QString costs = maskedSum(f, cost(), Mask::Amount, p);
    const QString profits = maskedSum(f, profit(), Mask::Amount, p);
    const QString select = k.select
                         + QStringLiteral(", %1 AS sumsl, %2 AS sumwqsje, %2/NULLIF(%1, 0) AS avgdj, %3 AS sumcbje, %4 AS avgcbj, %5 AS xsmlwqs")
                               .arg(quantity, amount, costs, terms::unitCost(), profits);
    return grouped(salesSide(f.dialect()), select, p, f, k.groupBy + QStringLiteral(", c.spcbj"), SqlDialect::ciOrder(k.order));
}

AnalysisSql customerSalesSummary(const Conditions &f)
{
    const Keys k = customerKeys(f.dialect());
    QVariantList p;
    const QString select = k.select
                         + QStringLiteral(", %1 AS sumsl, %2 AS sumwqsje, %3 AS sumcbje, %4 AS xsmlwqs")
                               .arg(maskedSum(f, q(), Mask::Quantity, p), maskedSum(f, QStringLiteral("b.je"), Mask::Amount, p),
                                    maskedSum(f, cost(), Mask::Amount, p), maskedSum(f, profit(), Mask::Amount, p));
    return grouped(salesSide(f.dialect()), select, p, f, k.groupBy, SqlDialect::ciOrder(k.order));
}

// Best first; ties by the key ascending; a group without a measure last, as the original server
// sorted it. The measures are rounded to their masks, so that equal ones tie.
AnalysisSql ranking(const Conditions &f, bool byCustomer, const QString &measures, const QVariantList &measureParams, const QString &rankedBy)
{
    const Keys k = byCustomer ? customerKeys(f.dialect()) : goodsKeys(f.dialect());
    return grouped(salesSide(f.dialect()), k.select + QStringLiteral(", ") + measures, measureParams, f, k.groupBy,
                   rankedBy + QStringLiteral(" DESC NULLS LAST, ") + SqlDialect::ciOrder(k.order));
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
    const SqlDialect &d = f.dialect();
    const QString key = d.ciKey(QStringLiteral("b.spbh"));
    const QString line =
        QStringLiteral("%2 AS k, b.spbh, c.spbh AS cspbh, c.spmc, c.sptxm, c.spgg, c.spdwmc, c.spflmc, c.spbz, a.kdrq, b.je, (%1) AS sl, "
                       "b.je/NULLIF(%1, 0) AS dj, max(a.kdrq) OVER (PARTITION BY %2) AS latest")
            .arg(q(QStringLiteral("s")), key);
    const AnalysisSql lines = grouped(priceSide(d), line, {}, f, QString(), QString());
    AnalysisSql out;
    // The weighted average divides the amount by the quantity as their masks show them.
    const QString amount = maskedSum(f, QStringLiteral("x.je"), Mask::Amount, out.params);
    const QString quantity = maskedSum(f, QStringLiteral("x.sl"), Mask::Quantity, out.params);
    out.sql = QStringLiteral("SELECT coalesce(x.cspbh, %3) AS spbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflmc, x.spbz, "
                             "%1/NULLIF(%2, 0) AS wavgdj, max(x.dj) AS wmaxdj, min(x.dj) AS wmindj, "
                             "max(CASE WHEN x.kdrq = x.latest THEN x.dj END) AS zjdj, max(x.kdrq) AS zjkdrq FROM (")
                  .arg(amount, quantity, firstSpelling(d, QStringLiteral("x.spbh")))
            + lines.sql
            + QStringLiteral(") x GROUP BY x.k, x.cspbh, x.spmc, x.sptxm, x.spgg, x.spdwmc, x.spflmc, x.spbz ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("x.k"));
    out.params += lines.params;
    return out;
}

AnalysisSql priceHistory(const Conditions &f)
{
    const SqlDialect &d = f.dialect();
    const QString select = QStringLiteral("a.djbh, a.kdrq, a.wldwbh, a.wldwmc, b.spbh, b.spmc, b.sptxm, b.spgg, b.spflmc, b.bz, c.spdwmc, "
                                          "b.je AS sumwqsje, (%1) AS sl, b.je/NULLIF(%1, 0) AS avgwqsdj")
                               .arg(q());
    // Goods and suppliers in the name order, one goods' (one supplier's) lines together whatever the
    // letter case of their codes; then the receipt and its line, so that equal keys keep one order.
    return grouped(historySide(d), select, {}, f, QString(),
                   SqlDialect::ciOrder(d.ciKey(QStringLiteral("b.spbh"))) + QStringLiteral(", a.kdrq DESC, ")
                       + SqlDialect::ciOrder(d.ciKey(QStringLiteral("a.wldwbh"))) + QStringLiteral(", a.djbh, b.id"));
}

// ---- the year ----

struct YearShape {
    Side side;
    Keys keys;
    QString measure;  // per line
    Mask mask;
};

YearShape yearShape(Statement s, const SqlDialect &d)
{
    switch (s) {
    case Statement::GoodsSalesQuantityYear: return {salesSide(d), goodsKeys(d), q(), Mask::Quantity};
    case Statement::GoodsSalesAmountYear: return {salesSide(d), goodsKeys(d), QStringLiteral("b.je"), Mask::Amount};
    case Statement::GoodsSalesProfitYear: return {salesSide(d), goodsKeys(d), profit(), Mask::Amount};
    case Statement::CustomerSalesAmountYear: return {salesSide(d), customerKeys(d), QStringLiteral("b.je"), Mask::Amount};
    case Statement::CustomerSalesProfitYear: return {salesSide(d), customerKeys(d), profit(), Mask::Amount};
    case Statement::GoodsPurchaseYear: return {purchaseYearSide(d, false), goodsKeys(d, QStringLiteral("e")), QStringLiteral("b.je"), Mask::Amount};
    default: return {purchaseYearSide(d, true), customerKeys(d, QStringLiteral("c")), QStringLiteral("b.je"), Mask::Amount};
    }
}

// Each key once with the whole year and the twelve months, a month without counted lines empty:
// one pass over the year's lines, each line summed into its month. The months count only lines
// that hold a key, so the row of an empty key (NULL) has its whole year and no months.
AnalysisSql yearTable(Statement s, const Conditions &filter, int year)
{
    const SqlDialect &d = filter.dialect();
    const YearShape shape = yearShape(s, d);
    const QList<MonthBounds> bounds = yearBounds(year);
    QVariantList selectParams;
    QString select = shape.keys.select + QStringLiteral(", %1 AS allyear").arg(masked(d, QStringLiteral("sum(%1)").arg(shape.measure), shape.mask, selectParams));
    for (int m = 1; m <= 12; ++m) {
        selectParams << bounds[m].from.startOfDay() << bounds[m].to.startOfDay();
        const QString month = QStringLiteral("sum(CASE WHEN %1 IS NOT NULL AND a.kdrq >= ? AND a.kdrq < ? THEN %2 END)").arg(shape.keys.column, shape.measure);
        select += QStringLiteral(", %1 AS month%2").arg(masked(d, month, shape.mask, selectParams)).arg(m, 2, 10, QLatin1Char('0'));
    }
    AnalysisSql out;
    const QString tail = QStringLiteral(" GROUP BY ") + shape.keys.groupBy + QStringLiteral(" ORDER BY ") + SqlDialect::ciOrder(shape.keys.order);
    out.sql = QStringLiteral("SELECT ") + select + from(shape.side, select + filter.sql() + tail)
            + QStringLiteral(" WHERE a.sfzf <> ? AND a.kdrq >= ? AND a.kdrq < ?") + filter.sql() + tail;
    out.params = selectParams;
    out.params << kVoided << bounds[0].from.startOfDay() << bounds[0].to.startOfDay();
    out.params += filter.params();
    return out;
}

// The aggregate of a month-split statement, over the month's lines.
QString monthMeasure(Statement s)
{
    return s == Statement::ProfitByMonth ? QStringLiteral("sum(%1)").arg(profit()) : QStringLiteral("sum(b.je)");
}

// Twelve rows, one per month in month order, each with its measure (empty without documents).
AnalysisSql monthSplit(Statement s, const Conditions &filter, int year)
{
    const Side side = s == Statement::PurchasesByMonth ? purchaseSide() : salesSide(filter.dialect());
    const QList<MonthBounds> bounds = yearBounds(year);
    const QString field = measureField(s);
    AnalysisSql out;
    QStringList selects;
    for (int m = 1; m <= 12; ++m) {
        const QString measure = masked(filter.dialect(), monthMeasure(s), Mask::Amount, out.params);
        const QString select = QStringLiteral("'%1月' AS yearmonth, %2 AS %3").arg(m, 2, 10, QLatin1Char('0')).arg(measure, field);
        selects << QStringLiteral("SELECT ") + select + from(side, select + filter.sql())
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
