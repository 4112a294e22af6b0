#include "stock/views/stockviewqueries.h"

#include "masterdata/lists/multipick.h"
#include "shell/session.h"
#include "platform/spelling.h"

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

// The quantities a view compares or filters on (stock and limits) come as the quantity mask shows
// them, so that equal values compare equal. Each call rounds one expression and keeps the value of
// its mark (the same for all), to be bound where the expression stands in the statement.
struct Rounded {
    const SqlDialect &d;
    QVariantList params;
    QString operator()(const QString &expr)
    {
        params << SqlDialect::maskDecimals(SystemSettings.sn);
        return d.roundedToMask(expr);
    }
};

// Stock summed per goods, letter case aside (posting keeps one row per goods and warehouse in any
// case), then joined to its goods: the sum needs only the stock table, and the join meets one row
// per goods instead of one per stock row. a.k is the goods' key, a.spbh one of its stock codes.
// `firstRows` (ORDER BY and LIMIT) stops the sums at the first goods.
QString summedStock(Rounded &r, const QString &firstRows = QString())
{
    return QStringLiteral("(SELECT kv_fold(spbh) AS k, %3 AS spbh, %1 AS sumkcsl FROM sp_spkcb GROUP BY kv_fold(spbh)%2) a "
                          "LEFT JOIN sp_spb b ON kv_fold(b.spbh) = a.k").arg(r(QStringLiteral("sum(kcsl)")), firstRows, firstSpelling(r.d, QStringLiteral("spbh")));
}

// The goods' code as its master data writes it, or the stock's for a goods deleted since.
const QString kGoodsCode = QStringLiteral("coalesce(b.spbh, a.spbh)");

// The goods with their stock summed over the warehouses (the alarm lists' derived table p).
QString groupedStock(Rounded &r)
{
    const QString sums = summedStock(r);
    return QStringLiteral("(SELECT %1 AS spbh, a.k, a.sumkcsl, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, %2 AS spkcxx, "
                          "%3 AS spkcsx, b.spbz, b.spty FROM %4) p")
        .arg(kGoodsCode, r(QStringLiteral("b.spkcxx")), r(QStringLiteral("b.spkcsx")), sums);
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
    Rounded r{d, {}};
    SqlText t;
    // The goods conditions hold for all stock rows of a goods or for none, so testing them on the
    // sums selects the same rows as testing the stock rows before summing.
    if (limit <= 0 && d.engine() == Engine::Postgres) {
        // Every goods: the stock summed per code as stored (a goods' rows carry its master's code),
        // the sums of one goods' codes in other letter cases added up under the fold, then joined to
        // the goods. The fold runs once per code, not once per stock row: on PostgreSQL
        // it is a long SQL expression per call (SQLite's is the program's own function, cheap).
        // The server cannot estimate how many folded codes the second grouping leaves (it assumes
        // 200), so with more goods on file it looks each goods up through the code's index, one probe
        // per goods: slower than hashing the goods once. The join compares under "C" (the same
        // equality, byte for byte, as the database's deterministic default) so that no index serves it.
        t.sql = QStringLiteral("SELECT coalesce(b.spbh, a.spbh) AS spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflmc, %1 AS spkcxx, "
                               "%2 AS spkcsx, b.spbz, a.sumkcsl FROM (SELECT x.k, %6 AS spbh, %3 AS sumkcsl FROM "
                               "(SELECT spbh, kv_fold(spbh) AS k, sum(kcsl) AS kcsl FROM sp_spkcb GROUP BY spbh) x GROUP BY x.k) a "
                               "LEFT JOIN sp_spb b ON kv_fold(b.spbh) = a.k COLLATE \"C\"%4 ORDER BY %5")
                    .arg(r(QStringLiteral("b.spkcxx")), r(QStringLiteral("b.spkcsx")), r(QStringLiteral("sum(x.kcsl)")), w.where(),
                         SqlDialect::ciOrder(QStringLiteral("a.k")), firstSpelling(d, QStringLiteral("x.spbh")));
        t.params = r.params + w.params;
        return t;
    }
    // The first rows: the sums stop at the first goods, walking the stock key's index.
    // Without conditions the first goods are the first rows. SQLite would sum and sort the whole
    // stock table for the outer ORDER BY, so the first goods are taken before the goods are joined;
    // PostgreSQL plans the limit through the join itself (and would hash the whole goods table for
    // the inner limit).
    const bool firstCodes = d.engine() == Engine::Sqlite && w.parts.isEmpty() && limit > 0;
    const QString summed = summedStock(r, firstCodes ? QStringLiteral(" ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("kv_fold(spbh)")) + limitText(limit) : QString());
    t.sql = QStringLiteral("SELECT %1 AS spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflmc, %2 AS spkcxx, %3 AS spkcsx, b.spbz, a.sumkcsl "
                           "FROM %4%5 ORDER BY %7%6")
                .arg(kGoodsCode, r(QStringLiteral("b.spkcxx")), r(QStringLiteral("b.spkcsx")), summed, w.where(), limitText(limit), SqlDialect::ciOrder(QStringLiteral("a.k")));
    t.params = r.params + w.params;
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
    Rounded r{d, {}};
    SqlText t;
    t.sql = QStringLiteral("SELECT a.spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, c.ckmc, "
                           "%1 AS sumkcsl FROM sp_spkcb a LEFT JOIN sp_spb b ON kv_fold(b.spbh) = kv_fold(a.spbh) "
                           "LEFT JOIN sp_ckb c ON kv_fold(c.ckbh) = kv_fold(a.ckbh)%2 ORDER BY %3, %5%4")
                .arg(r(QStringLiteral("a.kcsl")), w.where(), SqlDialect::ciOrder(QStringLiteral("c.ckmc")), limitText(limit), SqlDialect::ciOrder(QStringLiteral("a.spbh")));
    t.params = r.params + w.params;
    return t;
}

SqlText lowStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c)
{
    Conditions first, second;
    goodsConditions(d, c, QStringLiteral("p.spbh"), QStringLiteral("p"), first, true);
    goodsConditions(d, c, QStringLiteral("g.spbh"), QStringLiteral("g"), second, true);
    Rounded r{d, {}};
    // The limit test comes before the first rows are taken, so no goods below its limit is missed.
    const QString stocked = QStringLiteral("SELECT p.spbh, p.sumkcsl, p.spmc, p.spgg, p.spdwmc, p.sptxm, p.spflbh, p.spflmc, p.spkcxx, "
                                           "p.spkcsx, p.spbz, p.spty FROM %1 WHERE p.sumkcsl < p.spkcxx%2")
                                .arg(groupedStock(r), first.andMore());
    const QVariantList stockedParams = r.params + first.params;
    r.params.clear();
    const QString never = QStringLiteral("SELECT g.spbh, 0 AS sumkcsl, g.spmc, g.spgg, g.spdwmc, g.sptxm, g.spflbh, g.spflmc, %1 AS spkcxx, "
                                         "%2 AS spkcsx, g.spbz, g.spty FROM sp_spb g WHERE %1 > 0 "
                                         "AND NOT EXISTS (SELECT 1 FROM sp_spkcb k WHERE kv_fold(k.spbh) = kv_fold(g.spbh))%3")
                              .arg(r(QStringLiteral("g.spkcxx")), r(QStringLiteral("g.spkcsx")), second.andMore());
    SqlText t;
    t.sql = QStringLiteral("SELECT * FROM (%1 UNION ALL %2) q ORDER BY %4%3").arg(stocked, never, limitText(limit), SqlDialect::ciOrder(QStringLiteral("q.spbh")));
    // g.spkcxx is rounded twice.
    t.params = stockedParams + r.params + r.params.mid(0, 1) + second.params;
    return t;
}

SqlText highStockQuery(const SqlDialect &d, int limit, const GoodsCriteria &c)
{
    Conditions w;
    goodsConditions(d, c, QStringLiteral("p.spbh"), QStringLiteral("p"), w, true);
    Rounded r{d, {}};
    SqlText t;
    t.sql = QStringLiteral("SELECT p.spbh, p.sumkcsl, p.spmc, p.spgg, p.spdwmc, p.sptxm, p.spflbh, p.spflmc, p.spkcxx, p.spkcsx, p.spbz, "
                           "p.spty FROM %1 WHERE p.sumkcsl > p.spkcsx AND p.spkcsx > 0%2 ORDER BY %4%3")
                .arg(groupedStock(r), w.andMore(), limitText(limit), SqlDialect::ciOrder(QStringLiteral("p.spbh")));
    t.params = r.params + w.params;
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

SqlText balanceStatement(const SqlDialect &d, const BalanceParts &parts, const Conditions &inPeriod, const Conditions &outPeriod, bool empty)
{
    auto where = [&](const Conditions &c) { return empty ? QStringLiteral(" WHERE 1 = 2") : c.where(); };
    const QString goodsJoin = QStringLiteral(" LEFT JOIN sp_spb c ON kv_fold(c.spbh) = kv_fold(%1.spbh)");
    const QString warehouseJoin = parts.warehouseName ? QStringLiteral(" LEFT JOIN sp_ckb b ON kv_fold(b.ckbh) = kv_fold(a.ckbh)") : QString();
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
                // No stock row or no movement shows as 0, not as an empty cell. A goods is one row whatever
                // the letter case of the codes its stock rows and lines carry (k: the code in lower case).
                "SELECT coalesce(e.spbh, a.spbh) AS spbh, COALESCE(b.sumqcsl, 0) AS sumqcsl, COALESCE(b.sumqcje, 0) AS sumqcje, "
                "COALESCE(c.sumrksl, 0) AS sumrksl, COALESCE(c.sumrkje, 0) AS sumrkje, COALESCE(d.sumcksl, 0) AS sumcksl, "
                "COALESCE(d.sumckje, 0) AS sumckje, COALESCE(b.sumkcsl, 0) AS sumkcsl, COALESCE(b.sumkcje, 0) AS sumkcje, "
                "e.spmc, e.sptxm, e.spgg, e.spdwmc, e.spflmc, e.spbz FROM ("
                "SELECT kv_fold(u.spbh) AS k, %6 AS spbh FROM (SELECT a.spbh%1 UNION SELECT b.spbh%2 UNION SELECT b.spbh%3) u "
                "GROUP BY kv_fold(u.spbh)) a "
                "LEFT JOIN (SELECT kv_fold(a.spbh) AS k, sum(a.qcsl) AS sumqcsl, sum(a.qcsl * c.spcbj) AS sumqcje, sum(a.kcsl) AS sumkcsl, "
                "sum(a.kcsl * c.spcbj) AS sumkcje%4 GROUP BY kv_fold(a.spbh)) b ON b.k = a.k "
                "LEFT JOIN (SELECT kv_fold(b.spbh) AS k, sum(b.je) AS sumrkje, sum(b.kcsl) AS sumrksl%2 GROUP BY kv_fold(b.spbh)) c ON c.k = a.k "
                "LEFT JOIN (SELECT kv_fold(b.spbh) AS k, sum(b.je) AS sumckje, sum(b.kcsl) AS sumcksl%3 GROUP BY kv_fold(b.spbh)) d ON d.k = a.k "
                "LEFT JOIN sp_spb e ON kv_fold(e.spbh) = a.k ORDER BY %5")
                .arg(stockKeysFrom + where(parts.stock), inFrom, outFrom, stockSumsFrom + where(parts.stock), SqlDialect::ciOrder(QStringLiteral("a.k")),
                     firstSpelling(d, QStringLiteral("u.spbh")));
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
    return balanceStatement(d, parts, in, out, false);
}

SqlText balanceEmptyQuery(const SqlDialect &d)
{
    return balanceStatement(d, {}, {}, {}, true);
}

} // namespace kv::stockviews
