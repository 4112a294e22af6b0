#include "stock/posting/stockposting.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/family/documentnumber.h"
#include "stock/posting/stocktakereplace.h"
#include "platform/spelling.h"

#include <QSqlError>

namespace kv::posting {

namespace {

std::shared_ptr<StockEffectStrategy> &replaceStrategy()
{
    static std::shared_ptr<StockEffectStrategy> s;
    return s;
}

bool postsStock(const DocumentType &type)
{
    return type.stockEffect != StockEffect::None;
}

} // namespace

HeaderState readHeader(Database &db, const DocumentType &type, const QString &djbh, bool lock)
{
    HeaderState h;
    // Only the stock documents carry the warehouse the posting needs.
    const QString columns = postsStock(type) ? QStringLiteral("djbh, sfsh, sfzf, ckbh") : QStringLiteral("djbh, sfsh, sfzf");
    const QVariantList r =
        db.firstRow(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, type.headerTable(), db.dialect().ciEquals(QStringLiteral("djbh")))
                        + (lock ? db.dialect().forUpdate() : QString()),
                    {djbh});
    if (!r.isEmpty()) {
        h.exists = true;
        h.djbh = r.at(0).toString();
        h.sfsh = r.at(1).toString();
        h.sfzf = r.at(2).toString();
        if (postsStock(type))
            h.ckbh = r.at(3).toString();
    }
    return h;
}

QString refusal(Op op, const HeaderState &h)
{
    switch (op) {
    case Op::Audit:
        if (!h.exists) return QStringLiteral("没有要审核的数据!");
        if (h.sfsh == QLatin1String("Y")) return QStringLiteral("此单据已经审核!");
        break;
    case Op::ReverseAudit:
        if (!h.exists) return QStringLiteral("没有要反审的数据!");
        if (h.sfsh == QLatin1String("N")) return QStringLiteral("此单据还没有审核,不能进行反审操作!");
        if (h.sfzf == QLatin1String("Y")) return QStringLiteral("此单据已经作废,不能进行反审操作!");
        break;
    case Op::Void:
        if (!h.exists) return QStringLiteral("没有要作废的数据!");
        if (h.sfsh == QLatin1String("N")) return QStringLiteral("此单据还没有审核,不能作废,如不需要请直接删除!");
        if (h.sfzf == QLatin1String("Y")) return QStringLiteral("此单据已经作废!");
        break;
    }
    return QString();
}

QString question(const DocumentType &type, Op op)
{
    QString clause;
    if (type.stockEffect == StockEffect::Add || type.stockEffect == StockEffect::Subtract) {
        // Audit moves the stock the type's way; reverse audit and void move it back.
        const bool up = (type.stockEffect == StockEffect::Add) == (op == Op::Audit);
        clause = QStringLiteral("商品的库存数量将会相应的") + (up ? QStringLiteral("增加") : QStringLiteral("减少")) + QStringLiteral(",");
    } else if (type.stockEffect == StockEffect::Replace) {
        clause = QStringLiteral("商品的库存数量将会相应的变化,");
    }
    switch (op) {
    case Op::Audit: return QStringLiteral("审核过后,") + clause + QStringLiteral("单据将不能修改与删除,真的要审核吗?");
    case Op::ReverseAudit: return QStringLiteral("反审过后,") + clause + QStringLiteral("单据将可以修改与删除,真的要反审吗?");
    case Op::Void: return QStringLiteral("作废过后,") + clause + QStringLiteral("单据将不能反审,真的要作废吗?");
    }
    return QString();
}

QString lineFailedText(const QString &spbh)
{
    return QStringLiteral("保存商品编号") + spbh + QStringLiteral("时出现错误!");
}

void setBasedWriteFailed(const DbError &e)
{
    if (waitedForLock(e))
        throw StockRowsBusy(e);
    throw StockRowsFailed();
}

bool StockTakeLock::blocks(Database &db, const QString &ckbh)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM sp_sppdb WHERE sfsh <> 'Y' AND %1 LIMIT 1").arg(db.dialect().ciEquals(QStringLiteral("ckbh"))),
                     {ckbh})
        .isValid();
}

int LinePosting::sign(const DocumentType &type, Op op)
{
    const int audit = type.stockEffect == StockEffect::Subtract ? -1 : 1;
    return op == Op::Audit ? audit : -audit;
}

void LinePosting::post(Database &db, const DocumentType &type, Op op, const HeaderState &header)
{
    write(db, type, op, header, false);
}

void LinePosting::postGoodsByGoods(Database &db, const DocumentType &type, Op op, const HeaderState &header)
{
    write(db, type, op, header, true);
}

void LinePosting::write(Database &db, const DocumentType &type, Op op, const HeaderState &header, bool goodsByGoods)
{
    const QString lines = type.lineTable();
    // The lines as stored now, never a list's copy. A line without a goods code or a quantity (or, on
    // SQLite, with a text that is no number) stops the posting before anything is written. Otherwise
    // the number of goods, or -2 when one goods is written in two letter cases.
    const QString bad = QStringLiteral("spbh IS NULL OR kcsl IS NULL OR kcsl + 0 <> kcsl");
    const int goods = db.scalar(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM %1 WHERE djbh = ? AND (%2)) THEN -1 "
                                               "WHEN count(DISTINCT spbh) <> count(DISTINCT kv_fold(spbh)) THEN -2 "
                                               "ELSE count(DISTINCT kv_fold(spbh)) END FROM %1 WHERE djbh = ?").arg(lines, bad),
                                {header.djbh, header.djbh})
                          .toInt();
    if (goods == -1) {
        // The first in posting order is named.
        const QVariant spbh = db.scalar(QStringLiteral("SELECT coalesce(spbh, '') FROM %1 WHERE djbh = ? AND (%2) ORDER BY kv_fold(spbh), id LIMIT 1")
                                            .arg(lines, bad),
                                        {header.djbh});
        throw PostingFailure(lineFailedText(spbh.toString()));
    }

    // One statement for the whole document: the lines summed per goods (R(line) each), then each
    // stock row once as R(R(row) + that sum), the row created with qcsl 0 when missing: the sum is
    // rounded again, so that the stored quantity is exactly the decimal the mask shows. The rows are
    // taken in goods-code order, so that two documents sharing goods wait for each other instead of
    // deadlocking. Only kcsl is set: assigning the codes would rewrite three index entries per row,
    // so a row whose codes differ from the document's in letter case (rare) is left to a second
    // statement, which then writes the document's codes too. Goods by goods, the same statements
    // are limited to one goods at a time, so that a failing write names its goods.
    const SqlDialect &d = db.dialect();
    const int decimals = SqlDialect::maskDecimals(SystemSettings.sn);
    const QString minus = sign(type, op) < 0 ? QStringLiteral("-") : QString();
    const QString oneGoods = goodsByGoods ? QStringLiteral(" AND kv_fold(spbh) = kv_fold(?)") : QString();
    const QString sums = QStringLiteral("SELECT %4 AS spbh, %1 AS q FROM %2 WHERE djbh = ?%3 GROUP BY kv_fold(spbh)")
                             .arg(d.roundedToMask(QStringLiteral("sum(%1)").arg(d.roundedToMask(minus + QStringLiteral("coalesce(kcsl, 0)")))),
                                  lines, oneGoods, lastSpelling(d, QStringLiteral("spbh")));
    const QString posted = d.roundedToMask(d.roundedToMask(QStringLiteral("sp_spkcb.kcsl")) + QStringLiteral(" + %1"));
    const bool oneCodePerGoods = goods >= 0;
    const QString upsert =
        QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT s.spbh, CAST(? AS TEXT), s.q, 0 FROM (%1) s ORDER BY kv_fold(s.spbh) "
                       "ON CONFLICT (kv_fold(spbh), kv_fold(ckbh)) DO UPDATE SET kcsl = %2%3")
            .arg(sums, posted.arg(QStringLiteral("excluded.kcsl")),
                 oneCodePerGoods ? QStringLiteral(" WHERE sp_spkcb.spbh = excluded.spbh AND sp_spkcb.ckbh = excluded.ckbh") : QString());
    // The rows the upsert skipped: their quantity, and the codes as the document has them.
    const QString recoded = QStringLiteral("UPDATE sp_spkcb SET spbh = s.spbh, ckbh = ?, kcsl = %1 "
                                           "FROM (%2) s WHERE kv_fold(sp_spkcb.spbh) = kv_fold(s.spbh) AND kv_fold(sp_spkcb.ckbh) = kv_fold(?) "
                                           "AND (sp_spkcb.spbh <> s.spbh OR sp_spkcb.ckbh <> ?)").arg(posted.arg(QStringLiteral("s.q")), sums);
    // One goods in two letter cases: every row got its quantity from the upsert; the codes become
    // those of the goods' last line.
    const QString lastCodes = QStringLiteral("UPDATE sp_spkcb SET spbh = c.spbh, ckbh = ? FROM "
                                             "(SELECT l.spbh FROM (SELECT max(id) AS lastid FROM %1 WHERE djbh = ?%2 GROUP BY kv_fold(spbh)) g "
                                             "JOIN %1 l ON l.id = g.lastid) c "
                                             "WHERE kv_fold(sp_spkcb.spbh) = kv_fold(c.spbh) AND kv_fold(sp_spkcb.ckbh) = kv_fold(?) "
                                             "AND (sp_spkcb.spbh <> c.spbh OR sp_spkcb.ckbh <> ?)").arg(lines, oneGoods);

    // spbh: the one goods, or none for the whole document.
    const auto writeRows = [&](const QVariantList &spbh, int count) {
        const QVariantList sumsParams = QVariantList{decimals, decimals, header.djbh} + spbh;
        const int written = db.execAffected(upsert, QVariantList{header.ckbh} + sumsParams + QVariantList{decimals, decimals});
        if (!oneCodePerGoods)
            db.execAffected(lastCodes, QVariantList{header.ckbh, header.djbh} + spbh + QVariantList{header.ckbh, header.ckbh});
        else if (written != count)
            db.execAffected(recoded, QVariantList{header.ckbh, decimals, decimals} + sumsParams + QVariantList{header.ckbh, header.ckbh});
    };
    if (!goodsByGoods) {
        try {
            writeRows({}, goods);
        } catch (const DbError &e) {
            setBasedWriteFailed(e);
        }
        return;
    }
    // A goods spelt in several letter cases is named by the same spelling on every server.
    const QList<QVariantList> codes = db.rows(QStringLiteral("SELECT %2 FROM %1 WHERE djbh = ? GROUP BY kv_fold(spbh) ORDER BY kv_fold(spbh)")
                                                  .arg(lines, lastSpelling(d, QStringLiteral("spbh"))),
                                              {header.djbh});
    for (const QVariantList &code : codes) {
        try {
            writeRows({code.value(0)}, 1);
        } catch (const DbError &e) {
            throw PostingFailure(dbFailureText(lineFailedText(code.value(0).toString()), e));
        }
    }
}

QString LinePosting::heldGoods(Database &db, const DocumentType &type, const HeaderState &header)
{
    // The embedded engine locks the whole file: there is no row to name.
    if (db.engine() != Engine::Postgres)
        return QString();
    Transaction probe(db);
    // Held rows are skipped, never waited for; a lock met on the way gives up at once rather than
    // making the operator wait as long again.
    db.exec(QStringLiteral("SELECT set_config('lock_timeout', ?, true)"), {QStringLiteral("1ms")});
    // In posting order, the document's goods whose stock row is not among the free ones, locked as
    // the upsert locks them: whether this session sees a row of the goods (another session holds it)
    // or none (another session may be creating it).
    const QString lines = type.lineTable();
    const QList<QVariantList> goods = db.rows(
        QStringLiteral("SELECT g.spbh, EXISTS (SELECT 1 FROM sp_spkcb k WHERE kv_fold(k.spbh) = g.f AND kv_fold(k.ckbh) = kv_fold(?)) "
                       "FROM (SELECT kv_fold(spbh) AS f, %2 AS spbh FROM %1 WHERE djbh = ? GROUP BY kv_fold(spbh)) g "
                       "WHERE g.f NOT IN (SELECT kv_fold(f.spbh) FROM sp_spkcb f WHERE kv_fold(f.ckbh) = kv_fold(?) "
                       "AND kv_fold(f.spbh) IN (SELECT kv_fold(spbh) FROM %1 WHERE djbh = ?) FOR NO KEY UPDATE SKIP LOCKED) "
                       "ORDER BY g.f")
            .arg(lines, lastSpelling(db.dialect(), QStringLiteral("spbh"))),
        {header.ckbh, header.djbh, header.ckbh, header.djbh});
    bool tableLocked = false;
    for (const QVariantList &g : goods) {
        const QString spbh = g.value(0).toString();
        if (g.value(1).toBool())
            return spbh;
        // A row another session has inserted and not committed is seen by no one else; only an insert
        // in its place waits for it. Tried as the upsert would, rolled back with the probe. First the
        // table's lock as an insert takes it, so that a wait below is for a row, never for the table.
        if (!tableLocked) {
            db.exec(QStringLiteral("LOCK TABLE sp_spkcb IN ROW EXCLUSIVE MODE"));
            tableLocked = true;
        }
        try {
            db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, 0, 0) "
                                   "ON CONFLICT (kv_fold(spbh), kv_fold(ckbh)) DO NOTHING"),
                    {spbh, header.ckbh});
        } catch (const DbError &e) {
            if (waitedForLock(e))
                return spbh;
            throw;
        }
    }
    return QString();
}

StockEffectStrategy *strategyFor(const DocumentType &type)
{
    static LinePosting lines;
    switch (type.stockEffect) {
    case StockEffect::Add:
    case StockEffect::Subtract:
        return &lines;
    case StockEffect::Replace:
        return replaceStrategy().get();
    case StockEffect::None:
        break;
    }
    return nullptr;
}

void setReplaceStrategy(std::shared_ptr<StockEffectStrategy> s)
{
    replaceStrategy() = std::move(s);
}

bool hasReplaceStrategy()
{
    return replaceStrategy() != nullptr;
}

// The guarded header write of an operation: 1 when the stored state allowed it, else 0.
int StatusOperations::stampHeader(Op op, const QString &djbh)
{
    const QString table = m_type.headerTable();
    const QString where = m_db.dialect().ciEquals(QStringLiteral("djbh"));
    // The server's time, read by the statement itself rather than by a round trip of its own.
    const QString now = m_db.dialect().serverNowExpr();
    switch (op) {
    case Op::Audit:
        return m_db.execAffected(QStringLiteral("UPDATE %1 SET sfsh = 'Y', shrbh = ?, shrxm = ?, shrq = %3 "
                                                "WHERE %2 AND coalesce(sfsh, '') <> 'Y'").arg(table, where, now),
                                 {CurrentUser.czybh, CurrentUser.czyxm, djbh});
    case Op::ReverseAudit:
        return m_db.execAffected(QStringLiteral("UPDATE %1 SET sfsh = 'N', shrbh = '', shrxm = '', shrq = NULL "
                                                "WHERE %2 AND coalesce(sfsh, '') <> 'N' AND coalesce(sfzf, '') <> 'Y'").arg(table, where),
                                 {djbh});
    case Op::Void:
        return m_db.execAffected(QStringLiteral("UPDATE %1 SET sfzf = 'Y', zfrbh = ?, zfrxm = ?, zfrq = %3 "
                                                "WHERE %2 AND coalesce(sfsh, '') <> 'N' AND coalesce(sfzf, '') <> 'Y'").arg(table, where, now),
                                 {CurrentUser.czybh, CurrentUser.czyxm, djbh});
    }
    return 0;
}

QString StatusOperations::apply(Op op, const QString &djbh)
{
    try {
        StockEffectStrategy *strategy = strategyFor(m_type);
        if (!strategy && m_type.stockEffect == StockEffect::None) {
            // Nothing to post: the guarded write, one statement and so a transaction of its own,
            // decides alone (its guard is the refusal's rule); only when it finds nothing to change is
            // the stored state read to say why.
            if (stampHeader(op, djbh) == 1)
                return QString();
            const QString refused = refusalOf(op, djbh, readHeader(m_db, m_type, djbh));
            return refused.isEmpty() ? kSaveFailed : refused;
        }
        // The stock rows are written set-based; when that fails, everything is rolled back and done
        // again goods by goods, which names the goods whose row cannot be written (or succeeds after
        // all).
        for (const bool goodsByGoods : {false, true}) {
            HeaderState h;
            try {
                Transaction tx(m_db);
                // The stored state decides; another computer may have changed it since the list was read.
                h = readHeader(m_db, m_type, djbh, true);
                const QString refused = refusalOf(op, djbh, h);
                if (!refused.isEmpty())
                    return refused;
                if (!strategy)
                    return kSaveFailed;
                if (strategy->honoursStockTakeLock() && stockTakeLockHolds(m_db, h.ckbh))
                    return kStockTakeLockText;
                try {
                    goodsByGoods ? strategy->postGoodsByGoods(m_db, m_type, op, h) : strategy->post(m_db, m_type, op, h);
                } catch (const PostingFailure &f) {
                    return f.text();
                } catch (const StockRowsFailed &) {
                    continue;
                }
                if (stampHeader(op, h.djbh) != 1)
                    return kSaveFailed;
                tx.commit();
                return QString();
            } catch (const StockRowsBusy &busy) {
                // Rolled back by now. The wait given up is the failure told, whatever the search for
                // the held row meets.
                QString held;
                try {
                    held = strategy->heldGoods(m_db, m_type, h);
                } catch (const DbError &) {
                }
                return dbFailureText(held.isEmpty() ? kSaveFailed : lineFailedText(held), busy);
            }
        }
    } catch (const DbError &e) {
        return dbFailureText(kSaveFailed, e);
    }
    return kSaveFailed;
}

QString StatusOperations::refusalOf(Op op, const QString &djbh, const HeaderState &h)
{
    if (!djbh.isEmpty() && !h.exists) {
        m_gone = true;
        return kDocumentGone;
    }
    return refusal(op, h);
}

bool StatusOperations::run(Op op, const QString &djbh, QWidget *parent)
{
    const auto refuse = [&](const QString &text) {
        if (m_gone && gone)
            gone(djbh);
        showInfo(text, parent);
        return false;
    };
    try {
        const HeaderState h = djbh.isEmpty() ? HeaderState{} : readHeader(m_db, m_type, djbh);
        const QString refused = refusalOf(op, djbh, h);
        if (!refused.isEmpty())
            return refuse(refused);
        StockEffectStrategy *strategy = strategyFor(m_type);
        if (m_type.stockEffect != StockEffect::None && !strategy) {
            showInfo(kSaveFailed, parent);
            return false;
        }
        // Before the question, so nobody confirms what cannot run; checked again inside the posting.
        if (strategy && strategy->honoursStockTakeLock() && StockTakeLock::blocks(m_db, h.ckbh)) {
            showInfo(kStockTakeLockText, parent);
            return false;
        }
    } catch (const DbError &e) {
        showDbFailure(kSaveFailed, e, parent);
        return false;
    }
    if (!askYesNo(question(m_type, op), parent))
        return false;
    if (const QString failed = apply(op, djbh); !failed.isEmpty())
        return refuse(failed);
    return true;
}

} // namespace kv::posting
