#include "stock/pickers/linepickerqueries.h"

#include "shell/session.h"
#include "platform/spelling.h"

#include <QStringList>

namespace kv {

namespace {

QString contains(const QString &t) { return QStringLiteral("%") + t + QStringLiteral("%"); }
QString limitText(int limit) { return limit > 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString(); }

struct Where {
    QStringList parts;
    QVariantList params;
    void add(const QString &cond, const QVariant &v) { parts << cond; params << v; }
    void add(const QString &cond) { parts << cond; }
    QString where() const { return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND ")); }
    QString andMore() const { return parts.isEmpty() ? QString() : QStringLiteral(" AND ") + parts.join(QStringLiteral(" AND ")); }
};

// The goods columns of the low-stock list, in the order of its two branches.
const QString kLowStockColumns = QStringLiteral("spmc, spcbj, spjj, spsj, spgg, spdwmc, sptxm, spflbh, spflmc, spkcxx, spkcsx, spbz, spty");

// The low-stock list's goods columns of one alias; the lower limit, which the stock is compared
// with, as the quantity mask shows it (one mark).
QString lowStockColumns(const SqlDialect &d, const QString &alias)
{
    QStringList out;
    for (const QString &c : kLowStockColumns.split(QStringLiteral(", ")))
        out << (c == QLatin1String("spkcxx") ? d.roundedToMask(alias + QStringLiteral(".spkcxx")) + QStringLiteral(" AS spkcxx")
                                             : alias + QLatin1Char('.') + c);
    return out.join(QStringLiteral(", "));
}

// The dialog's goods conditions on one alias (empty alias: bare column names).
void goodsConditions(const SqlDialect &d, const StockPickerCriteria &c, const QString &codeColumn, const QString &alias, Where &w,
                     bool withWarehouse)
{
    auto col = [&](const char *name) { return alias.isEmpty() ? QString::fromLatin1(name) : alias + QLatin1Char('.') + QString::fromLatin1(name); };
    if (!c.spbh.isEmpty()) w.add(d.ciEquals(codeColumn), c.spbh);
    if (!c.spmc.isEmpty()) w.add(d.ciLike(col("spmc")), contains(c.spmc));
    if (!c.sptxm.isEmpty()) w.add(d.ciLike(col("sptxm")), contains(c.sptxm));
    if (!c.spgg.isEmpty()) w.add(d.ciLike(col("spgg")), contains(c.spgg));
    if (c.category) w.add(d.ciLike(col("spflbh")), c.categoryCode + QStringLiteral("%"));
    if (!c.spdwmc.isEmpty()) w.add(d.ciEquals(col("spdwmc")), c.spdwmc);
    if (withWarehouse && !c.ckmc.isEmpty()) w.add(d.ciEquals(QStringLiteral("c.ckmc")), c.ckmc);
    if (!c.spty.isEmpty()) w.add(d.ciEquals(col("spty")), c.spty);
    if (!c.spbz.isEmpty()) w.add(d.ciLike(col("spbz")), contains(c.spbz));
}

const QString kStockSelect = QStringLiteral(
    "SELECT a.spbh, a.kcsl AS sumkcsl, b.spmc, b.sptxm, b.spgg, b.spdwmc, b.spflbh, b.spflmc, b.spkcxx, b.spkcsx, "
    "b.spcbj, b.spjj, b.spsj, b.spbz, b.spty, c.ckmc FROM sp_spkcb a "
    "LEFT JOIN sp_spb b ON kv_fold(b.spbh) = kv_fold(a.spbh) LEFT JOIN sp_ckb c ON kv_fold(c.ckbh) = kv_fold(a.ckbh)");

} // namespace

const PartnerSide &PartnerSide::supplier()
{
    static const PartnerSide s{QStringLiteral("sp_sp_gysb"), QStringLiteral("gysbh"), QStringLiteral("gyslh")};
    return s;
}

const PartnerSide &PartnerSide::customer()
{
    static const PartnerSide s{QStringLiteral("sp_sp_khb"), QStringLiteral("khbh"), QStringLiteral("khlh")};
    return s;
}

PickerSql LinePickerQueries::partnerGoods(const SqlDialect &d, const PartnerSide &side, const QString &partnerCode,
                                          const PartnerGoodsFilter &f, int limit)
{
    Where w;
    // Only goods with a link row for the partner; one list row per link row.
    w.add(d.ciEquals(QStringLiteral("b.") + side.partnerColumn), partnerCode);
    if (f.status == 0) w.add(QStringLiteral("a.spty <> 'Y'"));
    if (f.status == 1) w.add(QStringLiteral("a.spty = 'Y'"));
    if (!f.categoryCode.isEmpty() && f.categoryCode != QLatin1String("0000"))
        w.add(d.ciLike(QStringLiteral("a.spflbh")), f.categoryCode + QStringLiteral("%"));
    if (!f.spbh.isEmpty()) w.add(d.ciEquals(QStringLiteral("a.spbh")), f.spbh);
    if (!f.spmc.isEmpty()) w.add(d.ciLike(QStringLiteral("a.spmc")), contains(f.spmc));
    if (!f.sptxm.isEmpty()) w.add(d.ciLike(QStringLiteral("a.sptxm")), contains(f.sptxm));
    if (!f.spgg.isEmpty()) w.add(d.ciLike(QStringLiteral("a.spgg")), contains(f.spgg));
    if (f.dialogCategory) w.add(d.ciLike(QStringLiteral("a.spflbh")), f.categoryPrefix + QStringLiteral("%"));
    if (!f.spbz.isEmpty()) w.add(d.ciLike(QStringLiteral("a.spbz")), contains(f.spbz));
    if (!f.partNumber.isEmpty()) w.add(d.ciLike(QStringLiteral("b.") + side.partColumn), contains(f.partNumber));
    PickerSql s;
    // The link row's id last: two links alike in goods and part number keep the order they were added.
    s.sql = QStringLiteral("SELECT a.*, b.jydw, b.spdj, b.%1, b.bz FROM sp_spb a JOIN %2 b ON kv_fold(b.spbh) = kv_fold(a.spbh)%3 "
                           "ORDER BY %6, %4, b.id%5")
                .arg(side.partColumn, side.linkTable, w.where(), SqlDialect::ciOrder(QStringLiteral("b.") + side.partColumn), limitText(limit), SqlDialect::ciOrder(QStringLiteral("a.spbh")));
    s.params = w.params;
    return s;
}

PickerSql LinePickerQueries::stockRows(const SqlDialect &d, const QString &warehouse, int limit)
{
    Where w;
    if (!warehouse.isEmpty())
        w.add(d.ciEquals(QStringLiteral("c.ckmc")), warehouse);
    PickerSql s;
    s.sql = kStockSelect + w.where() + QStringLiteral(" ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("c.ckmc")) + QStringLiteral(", ") + SqlDialect::ciOrder(QStringLiteral("a.spbh")) + limitText(limit);
    s.params = w.params;
    return s;
}

PickerSql LinePickerQueries::stockRowsFind(const SqlDialect &d, const StockPickerCriteria &c)
{
    Where w;
    goodsConditions(d, c, QStringLiteral("a.spbh"), QStringLiteral("b"), w, true);
    PickerSql s;
    s.sql = kStockSelect + w.where() + QStringLiteral(" ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("c.ckmc")) + QStringLiteral(", ") + SqlDialect::ciOrder(QStringLiteral("a.spbh"));
    s.params = w.params;
    return s;
}

PickerSql LinePickerQueries::lowStock(const SqlDialect &d, const LowStockCriteria &c, int limit)
{
    Where first, second;
    goodsConditions(d, c, QStringLiteral("p.spbh"), QStringLiteral("p"), first, false);
    goodsConditions(d, c, QStringLiteral("g.spbh"), QStringLiteral("g"), second, false);
    // Stock summed per goods over every warehouse (letter case aside, as posting keeps its rows), then
    // joined to the goods; the sum and the limit as the quantity mask shows them, so that a stock at
    // its limit is not below it. The lower limit is tested before the first rows are taken, so no
    // goods below its limit is left out of them.
    const QVariant decimals = SqlDialect::maskDecimals(SystemSettings.sn);
    const QString stocked = QStringLiteral(
        "SELECT p.* FROM (SELECT coalesce(b.spbh, s.spbh) AS spbh, s.sumkcsl, %1 FROM (SELECT kv_fold(spbh) AS k, %6 AS spbh, "
        "%2 AS sumkcsl FROM sp_spkcb GROUP BY kv_fold(spbh)) s LEFT JOIN sp_spb b ON kv_fold(b.spbh) = s.k) p "
        "WHERE p.sumkcsl < p.spkcxx%3 ORDER BY %5%4")
        .arg(lowStockColumns(d, QStringLiteral("b")), d.roundedToMask(QStringLiteral("sum(kcsl)")), first.andMore(), limitText(limit), SqlDialect::ciOrder(QStringLiteral("p.spbh")),
             firstSpelling(d, QStringLiteral("spbh")));
    const QString never = QStringLiteral(
        "SELECT g.spbh, 0 AS sumkcsl, %1 FROM sp_spb g WHERE %2 > 0 "
        "AND NOT EXISTS (SELECT 1 FROM sp_spkcb k WHERE kv_fold(k.spbh) = kv_fold(g.spbh))%3")
        .arg(lowStockColumns(d, QStringLiteral("g")), d.roundedToMask(QStringLiteral("g.spkcxx")), second.andMore());
    PickerSql s;
    s.sql = QStringLiteral("SELECT q.* FROM (SELECT * FROM (%1) f UNION ALL %2) q ORDER BY %3").arg(stocked, never, SqlDialect::ciOrder(QStringLiteral("q.spbh")));
    s.params = QVariantList{decimals, decimals} + first.params + QVariantList{decimals, decimals} + second.params;
    return s;
}

} // namespace kv
