#include "stock/posting/stocktakereplace.h"

#include "shell/session.h"
#include "stock/family/entrysettings.h"
#include "stock/family/goodslineinsert.h"

namespace kv::posting {

namespace {

// Decimals of a number mask: "0.##" has 2, "0" none.
int decimalsOf(const QString &mask)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
}

// R(x) in SQL: rounded to the decimals of a mask, bound as the next value.
const QString kRound = QStringLiteral("round(%1, CAST(? AS INTEGER))");
QString rounded(const QString &expr) { return kRound.arg(expr); }

} // namespace

void lockWarehouse(Database &db, const QString &ckbh, bool exclusive)
{
    if (db.engine() != Engine::Postgres)
        return;
    // Through a statement the connection keeps prepared: one round trip in every audit.
    db.firstRow(QStringLiteral("SELECT 1 FROM sp_ckb WHERE lower(ckbh) = lower(?)") + (exclusive ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR SHARE")),
                {ckbh});
}

bool stockTakeLockHolds(Database &db, const QString &ckbh)
{
    // A stock-take save of this warehouse holds its row exclusively until it commits; once the row
    // is ours, such a stock-take is committed and visible, and none can be saved before we end.
    lockWarehouse(db, ckbh, false);
    return StockTakeLock::blocks(db, ckbh);
}

qint64 StockTakeReplace::refreshAndComplete(Database &db, const QString &djbh, const QString &ckbh, const QString &priceSource)
{
    const int sn = decimalsOf(SystemSettings.sn), dj = decimalsOf(SystemSettings.dj), ze = decimalsOf(SystemSettings.ze);
    // Book and opening quantities as the stock rows hold them now; only lines that differ are written.
    db.exec(QStringLiteral("UPDATE sp_sppdjlb AS l SET kcsl = b.nk, qcsl = b.nq, sysl = %1, kcje = %2, qcje = %3, syje = %4 "
                           "FROM (SELECT x.id, %5 AS nk, %6 AS nq FROM sp_sppdjlb x LEFT JOIN sp_spkcb s "
                           "ON lower(s.spbh) = lower(x.spbh) AND lower(s.ckbh) = lower(?) WHERE lower(x.djbh) = lower(?)) b "
                           "WHERE l.id = b.id AND (l.kcsl IS NULL OR l.qcsl IS NULL OR l.kcsl <> b.nk OR l.qcsl <> b.nq)")
                .arg(rounded(QStringLiteral("coalesce(l.pdsl, 0) - b.nk")), rounded(QStringLiteral("b.nk * coalesce(l.dj, 0)")),
                     rounded(QStringLiteral("b.nq * coalesce(l.dj, 0)")),
                     rounded(QStringLiteral("coalesce(l.pdje, 0) - ") + rounded(QStringLiteral("b.nk * coalesce(l.dj, 0)"))),
                     rounded(QStringLiteral("coalesce(s.kcsl, 0)")), rounded(QStringLiteral("coalesce(s.qcsl, 0)"))),
            {sn, ze, ze, ze, ze, sn, sn, ckbh, djbh});

    const qint64 lastCounted = db.scalar(QStringLiteral("SELECT max(id) FROM sp_sppdjlb WHERE lower(djbh) = lower(?)"), {djbh}).toLongLong();
    // Goods with stock here but no line: counted 0, at the price the entry settings name.
    const QString column = GoodsLineInsert::priceColumn(priceSource, QStringLiteral("spcbj"));
    const QString price = column.isEmpty() ? QStringLiteral("0") : QStringLiteral("coalesce(g.%1, 0)").arg(column);
    db.exec(QStringLiteral("INSERT INTO sp_sppdjlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, qcsl, kcsl, pdsl, sysl, bz, "
                           "dj, qcje, kcje, pdje, syje) "
                           "SELECT ?, k.spbh, k.spmc, k.sptxm, k.spgg, k.spdwmc, k.spflbh, k.spflmc, k.nq, k.nk, 0, 0 - k.nk, '', "
                           "k.p, %1, %2, 0, 0 - %2 FROM ("
                           "SELECT s.spbh, g.spmc, g.sptxm, g.spgg, g.spdwmc, g.spflbh, g.spflmc, %3 AS nk, %4 AS nq, %5 AS p "
                           "FROM sp_spkcb s LEFT JOIN sp_spb g ON lower(g.spbh) = lower(s.spbh) WHERE lower(s.ckbh) = lower(?) "
                           "AND NOT EXISTS (SELECT 1 FROM sp_sppdjlb x WHERE lower(x.djbh) = lower(?) AND lower(x.spbh) = lower(s.spbh))) k "
                           "ORDER BY lower(k.spbh)")
                .arg(rounded(QStringLiteral("k.nq * k.p")), rounded(QStringLiteral("k.nk * k.p")), rounded(QStringLiteral("coalesce(s.kcsl, 0)")),
                     rounded(QStringLiteral("coalesce(s.qcsl, 0)")), rounded(price)),
            {djbh, ze, ze, ze, sn, sn, dj, ckbh, djbh});
    return lastCounted;
}

void StockTakeReplace::replaceStock(Database &db, const QString &djbh, const QString &ckbh, qint64 lastCounted)
{
    const int sn = decimalsOf(SystemSettings.sn);
    db.exec(QStringLiteral("DELETE FROM sp_spkcb WHERE lower(ckbh) = lower(?)"), {ckbh});
    const QString counted = rounded(QStringLiteral("coalesce(pdsl, 0)"));
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, ?, %1, %1 FROM sp_sppdjlb "
                           "WHERE lower(djbh) = lower(?) AND id <= ?").arg(counted),
            {ckbh, sn, sn, djbh, lastCounted});
}

void StockTakeReplace::takeBack(Database &db, const QString &djbh, const QString &ckbh)
{
    const int sn = decimalsOf(SystemSettings.sn);
    // current - counted + book; a row the audit wrote and something since removed comes back.
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, ?, %1 - %2, %3 FROM sp_sppdjlb "
                           "WHERE lower(djbh) = lower(?) "
                           "ON CONFLICT (lower(spbh), lower(ckbh)) DO UPDATE SET kcsl = %4 + excluded.kcsl, qcsl = excluded.qcsl")
                .arg(rounded(QStringLiteral("coalesce(kcsl, 0)")), rounded(QStringLiteral("coalesce(pdsl, 0)")),
                     rounded(QStringLiteral("coalesce(qcsl, 0)")), rounded(QStringLiteral("sp_spkcb.kcsl"))),
            {ckbh, sn, sn, sn, djbh, sn});
}

void StockTakeReplace::post(Database &db, const DocumentType &type, Op op, const HeaderState &header)
{
    lockWarehouse(db, header.ckbh, true);
    if (op == Op::Audit) {
        const qint64 lastCounted = refreshAndComplete(db, header.djbh, header.ckbh, EntrySettings(db, type).priceSource());
        replaceStock(db, header.djbh, header.ckbh, lastCounted);
    } else {
        takeBack(db, header.djbh, header.ckbh);
    }
}

} // namespace kv::posting
