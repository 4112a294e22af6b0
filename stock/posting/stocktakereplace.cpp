#include "stock/posting/stocktakereplace.h"

#include "platform/dbfailure.h"
#include "shell/session.h"
#include "stock/family/entrysettings.h"
#include "stock/family/goodslineinsert.h"

namespace kv::posting {

void lockWarehouse(Database &db, const QString &ckbh, bool exclusive)
{
    if (db.engine() != Engine::Postgres)
        return;
    // Through a statement the connection keeps prepared: one round trip in every audit.
    db.firstRow(QStringLiteral("SELECT 1 FROM sp_ckb WHERE kv_fold(ckbh) = kv_fold(?)") + (exclusive ? QStringLiteral(" FOR UPDATE") : QStringLiteral(" FOR SHARE")),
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
    const auto rounded = [&db](const QString &expr) { return db.dialect().roundedToMask(expr); };
    const int sn = SqlDialect::maskDecimals(SystemSettings.sn), dj = SqlDialect::maskDecimals(SystemSettings.dj), ze = SqlDialect::maskDecimals(SystemSettings.ze);
    // Book and opening quantities as the stock rows hold them now, and from them the difference
    // and the four amounts, each through its mask as the entry form works them out. A line is
    // written when any of them differs from what it stores: a book that moved, or figures that do
    // not agree with its own quantities and price.
    const QString figures = QStringLiteral("SELECT b.id, b.nk, b.nq, %1 AS ns, %2 AS nqj, %3 AS nkj, %4 AS npj, %5 AS nsj FROM ("
                                           "SELECT x.id, %6 AS nk, %7 AS nq, %8 AS np, %9 AS p FROM sp_sppdjlb x LEFT JOIN sp_spkcb s "
                                           "ON kv_fold(s.spbh) = kv_fold(x.spbh) AND kv_fold(s.ckbh) = kv_fold(?) WHERE kv_fold(x.djbh) = kv_fold(?)) b")
                                .arg(rounded(QStringLiteral("b.np - b.nk")), rounded(QStringLiteral("b.nq * b.p")), rounded(QStringLiteral("b.nk * b.p")),
                                     rounded(QStringLiteral("b.np * b.p")),
                                     rounded(rounded(QStringLiteral("b.np * b.p")) + QStringLiteral(" - ") + rounded(QStringLiteral("b.nk * b.p"))),
                                     rounded(QStringLiteral("coalesce(s.kcsl, 0)")), rounded(QStringLiteral("coalesce(s.qcsl, 0)")),
                                     rounded(QStringLiteral("coalesce(x.pdsl, 0)")), rounded(QStringLiteral("coalesce(x.dj, 0)")));
    QStringList differs;
    for (const char *pair : {"kcsl nk", "qcsl nq", "sysl ns", "qcje nqj", "kcje nkj", "pdje npj", "syje nsj"}) {
        const QStringList w = QString::fromLatin1(pair).split(QLatin1Char(' '));
        differs << QStringLiteral("l.%1 IS NULL OR l.%1 <> c.%2").arg(w[0], w[1]);
    }
    db.exec(QStringLiteral("UPDATE sp_sppdjlb AS l SET kcsl = c.nk, qcsl = c.nq, sysl = c.ns, qcje = c.nqj, kcje = c.nkj, pdje = c.npj, syje = c.nsj "
                           "FROM (%1) c WHERE l.id = c.id AND (%2)")
                .arg(figures, differs.join(QStringLiteral(" OR "))),
            {sn, ze, ze, ze, ze, ze, ze, sn, sn, sn, dj, ckbh, djbh});

    // The lines the document held before this audit: the count the stock is replaced by.
    const qint64 lastCounted = db.scalar(QStringLiteral("SELECT coalesce(max(id), 0) FROM sp_sppdjlb WHERE kv_fold(djbh) = kv_fold(?)"), {djbh}).toLongLong();
    // Goods with stock here but no line: counted 0, at the price the entry settings name.
    const QString column = GoodsLineInsert::priceColumn(priceSource, QStringLiteral("spcbj"));
    const QString price = column.isEmpty() ? QStringLiteral("0") : QStringLiteral("coalesce(g.%1, 0)").arg(column);
    db.exec(QStringLiteral("INSERT INTO sp_sppdjlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, qcsl, kcsl, pdsl, sysl, bz, "
                           "dj, qcje, kcje, pdje, syje) "
                           "SELECT ?, k.spbh, k.spmc, k.sptxm, k.spgg, k.spdwmc, k.spflbh, k.spflmc, k.nq, k.nk, 0, 0 - k.nk, '', "
                           "k.p, %1, %2, 0, 0 - %2 FROM ("
                           "SELECT s.spbh, g.spmc, g.sptxm, g.spgg, g.spdwmc, g.spflbh, g.spflmc, %3 AS nk, %4 AS nq, %5 AS p "
                           "FROM sp_spkcb s LEFT JOIN sp_spb g ON kv_fold(g.spbh) = kv_fold(s.spbh) WHERE kv_fold(s.ckbh) = kv_fold(?) "
                           "AND NOT EXISTS (SELECT 1 FROM sp_sppdjlb x WHERE kv_fold(x.djbh) = kv_fold(?) AND kv_fold(x.spbh) = kv_fold(s.spbh))) k "
                           "ORDER BY %6")
                .arg(rounded(QStringLiteral("k.nq * k.p")), rounded(QStringLiteral("k.nk * k.p")), rounded(QStringLiteral("coalesce(s.kcsl, 0)")),
                     rounded(QStringLiteral("coalesce(s.qcsl, 0)")), rounded(price), SqlDialect::ciOrder(QStringLiteral("k.spbh"))),
            {djbh, ze, ze, ze, sn, sn, dj, ckbh, djbh});
    return lastCounted;
}

namespace {

// A set-based write of the count's stock rows, or (goods by goods) the same limited to each line in
// turn, in id order: a line whose row cannot be written is named. `sql` ends with the lines'
// condition, to which " AND id = ?" is added for one line.
void writeRows(Database &db, const QString &djbh, const QString &sql, const QString &tail, const QVariantList &params,
               const QVariantList &tailParams, bool goodsByGoods)
{
    if (!goodsByGoods) {
        try {
            db.exec(sql + tail, params + tailParams);
        } catch (const DbError &e) {
            setBasedWriteFailed(e);
        }
        return;
    }
    const QList<QVariantList> lines = db.rows(QStringLiteral("SELECT id, spbh FROM sp_sppdjlb WHERE kv_fold(djbh) = kv_fold(?) ORDER BY id"), {djbh});
    for (const QVariantList &line : lines) {
        try {
            db.exec(sql + QStringLiteral(" AND id = ?") + tail, params + QVariantList{line.value(0)} + tailParams);
        } catch (const DbError &e) {
            throw PostingFailure(dbFailureText(lineFailedText(line.value(1).toString()), e));
        }
    }
}

} // namespace

void StockTakeReplace::replaceStock(Database &db, const QString &djbh, const QString &ckbh, qint64 lastCounted, bool goodsByGoods)
{
    const int sn = SqlDialect::maskDecimals(SystemSettings.sn);
    db.exec(QStringLiteral("DELETE FROM sp_spkcb WHERE kv_fold(ckbh) = kv_fold(?)"), {ckbh});
    // One row for every line of the count, a goods counted 0 included (it stays in the warehouse and
    // in its next count); the lines the audit itself added for goods left out of the count get none.
    const QString counted = db.dialect().roundedToMask(QStringLiteral("coalesce(pdsl, 0)"));
    writeRows(db, djbh,
              QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, ?, %1, %1 FROM sp_sppdjlb "
                             "WHERE kv_fold(djbh) = kv_fold(?) AND id <= ?").arg(counted),
              QString(), {ckbh, sn, sn, djbh, lastCounted}, {}, goodsByGoods);
}

void StockTakeReplace::takeBack(Database &db, const QString &djbh, const QString &ckbh, bool goodsByGoods)
{
    const auto rounded = [&db](const QString &expr) { return db.dialect().roundedToMask(expr); };
    const int sn = SqlDialect::maskDecimals(SystemSettings.sn);
    // R(R(current) - R(counted) + R(book)): each operand as the mask shows it, and the result too, so
    // that with nothing posted since the audit the row holds the book quantity exactly; a row the
    // audit wrote and something since removed comes back.
    writeRows(db, djbh,
              QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, ?, %1, %2 FROM sp_sppdjlb WHERE kv_fold(djbh) = kv_fold(?)")
                  .arg(rounded(rounded(QStringLiteral("coalesce(kcsl, 0)")) + QStringLiteral(" - ") + rounded(QStringLiteral("coalesce(pdsl, 0)"))),
                       rounded(QStringLiteral("coalesce(qcsl, 0)"))),
              QStringLiteral(" ON CONFLICT (kv_fold(spbh), kv_fold(ckbh)) DO UPDATE SET kcsl = %1, qcsl = excluded.qcsl")
                  .arg(rounded(rounded(QStringLiteral("sp_spkcb.kcsl")) + QStringLiteral(" + excluded.kcsl"))),
              {ckbh, sn, sn, sn, sn, djbh}, {sn, sn}, goodsByGoods);
}

void StockTakeReplace::post(Database &db, const DocumentType &type, Op op, const HeaderState &header)
{
    write(db, type, op, header, false);
}

void StockTakeReplace::postGoodsByGoods(Database &db, const DocumentType &type, Op op, const HeaderState &header)
{
    write(db, type, op, header, true);
}

void StockTakeReplace::write(Database &db, const DocumentType &type, Op op, const HeaderState &header, bool goodsByGoods)
{
    lockWarehouse(db, header.ckbh, true);
    if (op == Op::Audit) {
        const qint64 lastCounted = refreshAndComplete(db, header.djbh, header.ckbh, EntrySettings(db, type).priceSource());
        replaceStock(db, header.djbh, header.ckbh, lastCounted, goodsByGoods);
    } else {
        takeBack(db, header.djbh, header.ckbh, goodsByGoods);
    }
}

} // namespace kv::posting
