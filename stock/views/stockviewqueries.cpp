#include "stock/views/stockviewqueries.h"

#include "masterdata/lists/multipick.h"

namespace kv::stockviews {

namespace {

// Conditions joined by AND, with their values in order.
struct Conditions {
    QStringList parts;
    QVariantList params;
    void add(const QString &sql, const QVariantList &values = {})
    {
        parts << sql;
        params << values;
    }
    QString where() const { return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")); }
    QString andMore() const { return parts.isEmpty() ? QString() : QStringLiteral(" AND ") + parts.join(QStringLiteral(" AND ")); }
};

QString like(const QString &v) { return QLatin1Char('%') + v + QLatin1Char('%'); }

// The goods fields on the goods columns of alias `g` (`code` for the goods code column).
void goodsConditions(const SqlDialect &d, const GoodsCriteria &c, const QString &code, const QString &g, Conditions &out,
                     bool withStopped = false)
{
    auto col = [&](const char *name) { return g.isEmpty() ? QString::fromLatin1(name) : g + QLatin1Char('.') + QString::fromLatin1(name); };
    if (!c.spbh.isEmpty()) out.add(d.ciEquals(code), {c.spbh});
    if (!c.spmc.isEmpty()) out.add(d.ciLike(col("spmc")), {like(c.spmc)});
    if (!c.sptxm.isEmpty()) out.add(d.ciLike(col("sptxm")), {like(c.sptxm)});
    if (!c.spgg.isEmpty()) out.add(d.ciLike(col("spgg")), {like(c.spgg)});
    if (!c.categoryCode.isEmpty()) out.add(d.ciLike(col("spflbh")), {c.categoryCode + QLatin1Char('%')});
    if (!c.spdwmc.isEmpty()) out.add(d.ciEquals(col("spdwmc")), {c.spdwmc});
    if (withStopped && !c.spty.isEmpty()) out.add(d.ciEquals(col("spty")), {c.spty});
    if (!c.spbz.isEmpty()) out.add(d.ciLike(col("spbz")), {like(c.spbz)});
}

QString limitText(int limit) { return limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString(); }

const QString kWholeColumns = QStringLiteral("a.spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflmc, b.spkcxx, b.spkcsx, b.spbz");
const QString kGroupedColumns = QStringLiteral("b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, b.spty");

// Stock summed per goods code first, then joined to its goods: the sum needs only the stock table,
// and the join meets one row per goods instead of one per stock row.
// `firstRows` (ORDER BY and LIMIT) stops the sums at the first goods codes.
QString summedStock(const QString &firstRows = QString())
{
    return QStringLiteral("(SELECT spbh, sum(kcsl) AS sumkcsl FROM sp_spkcb GROUP BY spbh%1) a "
                          "LEFT JOIN sp_spb b ON lower(b.spbh) = lower(a.spbh)").arg(firstRows);
}

// The goods with their stock summed over the warehouses (the alarm lists' derived table p).
QString groupedStock()
{
    return QStringLiteral("(SELECT a.spbh, a.sumkcsl, %1 FROM %2) p").arg(kGroupedColumns, summedStock());
}

} // namespace

void checkMultiValueText(const QString &text, const QString &message)
{
    const QChar slash(QLatin1Char('/')), back(QLatin1Char('\\'));
    if (text.contains(slash)) {
        if (!text.startsWith(slash) || !text.endsWith(slash))
            throw FilterRefused(message);
    } else if (text.contains(back)) {
        if (!text.startsWith(back) || !text.endsWith(back))
            throw FilterRefused(message);
    }
}

QString multiValueCondition(const SqlDialect &d, const QString &column, const QString &text, QVariantList &params)
{
    if (text.isEmpty())
        return QString();
    const QChar slash(QLatin1Char('/')), back(QLatin1Char('\\'));
    const QChar delimiter = text.contains(slash) ? slash : back;
    if (text.startsWith(delimiter) && text.mid(1).split(delimiter, Qt::SkipEmptyParts).isEmpty()) {
        // "/" or "//": no name between the delimiters, compared as an empty name.
        params << QString();
        return d.ciEquals(column);
    }
    return MultiValueFilterCondition(d, column, text, params);
}

SqlText wholeStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c)
{
    Conditions w;
    goodsConditions(d, c, QStringLiteral("a.spbh"), QStringLiteral("b"), w);
    SqlText t;
    // The goods conditions hold for all stock rows of a goods code or for none, so testing them on
    // the sums selects the same rows as testing the stock rows before summing.
    // Without conditions the first goods codes are the first rows. SQLite would sum and sort the whole
    // stock table for the outer ORDER BY, so its sums stop at the first codes, walking the code index;
    // PostgreSQL already walks that index through the join (and would hash the whole goods table for
    // the inner limit).
    const bool firstCodes = d.engine() == Engine::Sqlite && w.parts.isEmpty() && limit > 0;
    const QString summed = summedStock(firstCodes ? QStringLiteral(" ORDER BY spbh") + limitText(limit) : QString());
    t.sql = QStringLiteral("SELECT %1, a.sumkcsl FROM %2%3 ORDER BY a.spbh%4")
                .arg(kWholeColumns, summed, w.where(), limitText(limit));
    t.params = w.params;
    return t;
}

SqlText warehouseStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c)
{
    checkMultiValueText(c.warehouse, QStringLiteral("仓库名称不规范!"));
    Conditions w;
    GoodsCriteria goods = c;
    goods.spbz.clear();  // 备注 comes after the warehouse, as the form lists them
    goodsConditions(d, goods, QStringLiteral("a.spbh"), QStringLiteral("b"), w);
    QVariantList p;
    const QString wh = multiValueCondition(d, QStringLiteral("c.ckmc"), c.warehouse, p);
    if (!wh.isEmpty())
        w.add(QLatin1Char('(') + wh + QLatin1Char(')'), p);
    if (!c.spbz.isEmpty())
        w.add(d.ciLike(QStringLiteral("b.spbz")), {like(c.spbz)});
    SqlText t;
    t.sql = QStringLiteral("SELECT a.spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, c.ckmc, "
                           "a.kcsl AS sumkcsl FROM sp_spkcb a LEFT JOIN sp_spb b ON lower(b.spbh) = lower(a.spbh) "
                           "LEFT JOIN sp_ckb c ON lower(c.ckbh) = lower(a.ckbh)%1 ORDER BY c.ckmc%2, a.spbh%3")
                .arg(w.where(), d.nullsFirst(), limitText(limit));
    t.params = w.params;
    return t;
}

SqlText lowStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c)
{
    Conditions first, second;
    goodsConditions(d, c, QStringLiteral("p.spbh"), QStringLiteral("p"), first, true);
    goodsConditions(d, c, QStringLiteral("g.spbh"), QStringLiteral("g"), second, true);
    // The limit test comes before the first rows are taken, so no goods below its limit is missed.
    const QString stocked = QStringLiteral("SELECT p.spbh, p.sumkcsl, p.spmc, p.spgg, p.spdwmc, p.sptxm, p.spflbh, p.spflmc, p.spkcxx, "
                                           "p.spkcsx, p.spbz, p.spty FROM %1 WHERE p.sumkcsl < p.spkcxx%2")
                                .arg(groupedStock(), first.andMore());
    const QString never = QStringLiteral("SELECT g.spbh, 0 AS sumkcsl, g.spmc, g.spgg, g.spdwmc, g.sptxm, g.spflbh, g.spflmc, g.spkcxx, "
                                         "g.spkcsx, g.spbz, g.spty FROM sp_spb g WHERE g.spkcxx > 0 "
                                         "AND NOT EXISTS (SELECT 1 FROM sp_spkcb k WHERE lower(k.spbh) = lower(g.spbh))%1")
                              .arg(second.andMore());
    SqlText t;
    t.sql = QStringLiteral("SELECT * FROM (%1 UNION ALL %2) q ORDER BY q.spbh%3").arg(stocked, never, limitText(limit));
    t.params = first.params + second.params;
    return t;
}

SqlText highStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c)
{
    Conditions w;
    goodsConditions(d, c, QStringLiteral("p.spbh"), QStringLiteral("p"), w, true);
    SqlText t;
    t.sql = QStringLiteral("SELECT p.spbh, p.sumkcsl, p.spmc, p.spgg, p.spdwmc, p.sptxm, p.spflbh, p.spflmc, p.spkcxx, p.spkcsx, p.spbz, "
                           "p.spty FROM %1 WHERE p.sumkcsl > p.spkcsx AND p.spkcsx > 0%2 ORDER BY p.spbh%3")
                .arg(groupedStock(), w.andMore(), limitText(limit));
    t.params = w.params;
    return t;
}

namespace {

// The balance sheet's three condition texts; an empty Conditions stands for "no rows" in the
// empty start. The goods and warehouse tables are joined only where a condition reads them (the
// stock sums always read the goods' cost): each join is one index look-up per stock row or line.
struct BalanceParts {
    Conditions stock, in, out;
    bool goodsFields = false;   // a condition on the goods table c
    bool warehouseName = false; // a condition on the stock rows' warehouse name b.ckmc
};

SqlText balanceStatement(const BalanceParts &parts, const Conditions &inPeriod, const Conditions &outPeriod, bool empty)
{
    auto where = [&](const Conditions &c) { return empty ? QStringLiteral(" WHERE 1 = 2") : c.where(); };
    const QString goodsJoin = QStringLiteral(" LEFT JOIN sp_spb c ON lower(c.spbh) = lower(%1.spbh)");
    const QString warehouseJoin = parts.warehouseName ? QStringLiteral(" LEFT JOIN sp_ckb b ON lower(b.ckbh) = lower(a.ckbh)") : QString();
    const QString stockKeysFrom = QStringLiteral(" FROM sp_spkcb a") + warehouseJoin
                                  + (parts.goodsFields ? goodsJoin.arg(QLatin1Char('a')) : QString());
    const QString stockSumsFrom = QStringLiteral(" FROM sp_spkcb a") + warehouseJoin + goodsJoin.arg(QLatin1Char('a'));
    auto docFrom = [&](const char *header, const char *lines) {
        return QStringLiteral(" FROM %1 a INNER JOIN %2 b ON b.djbh = a.djbh").arg(QString::fromLatin1(header), QString::fromLatin1(lines))
               + (parts.goodsFields ? goodsJoin.arg(QLatin1Char('b')) : QString());
    };
    const QString inFrom = docFrom("sp_sprkb", "sp_sprkjlb") + where(inPeriod);
    const QString outFrom = docFrom("sp_spckb", "sp_spckjlb") + where(outPeriod);
    SqlText t;
    t.sql = QStringLiteral(
                // No stock row or no movement shows as 0, not as an empty cell.
                "SELECT a.spbh, COALESCE(b.sumqcsl, 0) AS sumqcsl, COALESCE(b.sumqcje, 0) AS sumqcje, "
                "COALESCE(c.sumrksl, 0) AS sumrksl, COALESCE(c.sumrkje, 0) AS sumrkje, COALESCE(d.sumcksl, 0) AS sumcksl, "
                "COALESCE(d.sumckje, 0) AS sumckje, COALESCE(b.sumkcsl, 0) AS sumkcsl, COALESCE(b.sumkcje, 0) AS sumkcje, "
                "e.spmc, e.sptxm, e.spgg, e.spdwmc, e.spflmc, e.spbz FROM ("
                "SELECT a.spbh%1 UNION SELECT b.spbh%2 UNION SELECT b.spbh%3) a "
                "LEFT JOIN (SELECT a.spbh, sum(a.qcsl) AS sumqcsl, sum(a.qcsl * c.spcbj) AS sumqcje, sum(a.kcsl) AS sumkcsl, "
                "sum(a.kcsl * c.spcbj) AS sumkcje%4 GROUP BY a.spbh) b ON b.spbh = a.spbh "
                "LEFT JOIN (SELECT b.spbh, sum(b.je) AS sumrkje, sum(b.kcsl) AS sumrksl%2 GROUP BY b.spbh) c ON c.spbh = a.spbh "
                "LEFT JOIN (SELECT b.spbh, sum(b.je) AS sumckje, sum(b.kcsl) AS sumcksl%3 GROUP BY b.spbh) d ON d.spbh = a.spbh "
                "LEFT JOIN sp_spb e ON lower(e.spbh) = lower(a.spbh) ORDER BY a.spbh")
                .arg(stockKeysFrom + where(parts.stock), inFrom, outFrom, stockSumsFrom + where(parts.stock));
    // Values in the order of their places: goods codes (stock, in, out), then the sums (stock, in, out).
    if (!empty)
        t.params = parts.stock.params + inPeriod.params + outPeriod.params + parts.stock.params + inPeriod.params + outPeriod.params;
    return t;
}

} // namespace

SqlText balanceQuery(const SqlDialect &d, const BalanceCriteria &c)
{
    checkMultiValueText(c.stockInTypes, QStringLiteral("入库类别不规范!"));
    checkMultiValueText(c.stockOutTypes, QStringLiteral("出库类别不规范!"));
    checkMultiValueText(c.warehouses, QStringLiteral("仓库名称不规范!"));
    BalanceParts parts;
    const GoodsCriteria &g = c.goods;
    parts.goodsFields = !(g.spmc.isEmpty() && g.sptxm.isEmpty() && g.spgg.isEmpty() && g.categoryCode.isEmpty() && g.spdwmc.isEmpty()
                          && g.spbz.isEmpty());
    parts.warehouseName = !c.warehouses.isEmpty();
    // 商品编号 on the stock row's or the line's code; the other goods fields on the goods table c.
    goodsConditions(d, g, QStringLiteral("a.spbh"), QStringLiteral("c"), parts.stock);
    goodsConditions(d, g, QStringLiteral("b.spbh"), QStringLiteral("c"), parts.in);
    goodsConditions(d, g, QStringLiteral("b.spbh"), QStringLiteral("c"), parts.out);
    if (!c.sfsh.isEmpty()) {
        parts.in.add(d.ciEquals(QStringLiteral("a.sfsh")), {c.sfsh});
        parts.out.add(d.ciEquals(QStringLiteral("a.sfsh")), {c.sfsh});
    }
    auto multi = [&](Conditions &into, const QString &column, const QString &text) {
        QVariantList p;
        const QString cond = multiValueCondition(d, column, text, p);
        if (!cond.isEmpty())
            into.add(QLatin1Char('(') + cond + QLatin1Char(')'), p);
    };
    multi(parts.in, QStringLiteral("a.rklb"), c.stockInTypes);
    multi(parts.out, QStringLiteral("a.cklb"), c.stockOutTypes);
    // The stock rows by the warehouse's name now, the documents by the name stored in their header.
    multi(parts.stock, QStringLiteral("b.ckmc"), c.warehouses);
    multi(parts.in, QStringLiteral("a.ckmc"), c.warehouses);
    multi(parts.out, QStringLiteral("a.ckmc"), c.warehouses);

    Conditions in = parts.in, out = parts.out;
    const QDateTime from = c.from.startOfDay();
    const QDateTime to = c.to.addDays(1).startOfDay();  // the to-day counts whole
    if (c.fromOn) {
        in.add(QStringLiteral("a.kdrq >= ?"), {from});
        out.add(QStringLiteral("a.kdrq >= ?"), {from});
    }
    if (c.toOn) {
        in.add(QStringLiteral("a.kdrq < ?"), {to});
        out.add(QStringLiteral("a.kdrq < ?"), {to});
    }
    return balanceStatement(parts, in, out, false);
}

SqlText balanceEmptyQuery(const SqlDialect &)
{
    return balanceStatement({}, {}, {}, true);
}

} // namespace kv::stockviews
