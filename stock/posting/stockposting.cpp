#include "stock/posting/stockposting.h"

#include "platform/dialogs.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/family/documentnumber.h"

#include <QSqlError>
#include <algorithm>

namespace kv::posting {

namespace {

std::shared_ptr<StockEffectStrategy> &replaceStrategy()
{
    static std::shared_ptr<StockEffectStrategy> s;
    return s;
}

int maskDecimals(const QString &mask)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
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
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, type.headerTable(), db.dialect().ciEquals(QStringLiteral("djbh")))
                              + (lock ? db.dialect().forUpdate() : QString()),
                          {djbh});
    if (q.next()) {
        h.exists = true;
        h.djbh = q.value(0).toString();
        h.sfsh = q.value(1).toString();
        h.sfzf = q.value(2).toString();
        if (postsStock(type))
            h.ckbh = q.value(3).toString();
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
    struct Line { qint64 id; QString spbh; QVariant kcsl; QString key; };
    QList<Line> lines;
    {
        // The lines as stored now, never a list's copy.
        QSqlQuery q = db.exec(QStringLiteral("SELECT id, spbh, kcsl FROM %1 WHERE djbh = ? ORDER BY id").arg(type.lineTable()), {header.djbh});
        while (q.next()) {
            const QString spbh = q.value(1).toString();
            lines.append({q.value(0).toLongLong(), spbh, q.value(2), spbh.toLower()});
        }
    }
    // Every posting takes its stock rows in one order (goods code), so that two documents sharing
    // goods wait for each other instead of deadlocking.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.key < b.key; });

    const int sgn = sign(type, op);
    const QString mask = SystemSettings.sn;
    const int decimals = maskDecimals(mask);
    const QString decimal = db.dialect().decimalType();
    // R(row) + R(line): the row's quantity is rounded by the server under the row lock the upsert
    // holds, the line's here; the sum is stored as it is.
    QSqlQuery up(db.handle());
    up.setForwardOnly(true);
    const QString sql = QStringLiteral(
        "INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, CAST(? AS %1), 0) "
        "ON CONFLICT (lower(spbh), lower(ckbh)) DO UPDATE SET spbh = excluded.spbh, ckbh = excluded.ckbh, "
        "kcsl = round(sp_spkcb.kcsl, CAST(? AS INTEGER)) + excluded.kcsl").arg(decimal);
    if (!lines.isEmpty() && !up.prepare(sql))
        throw PostingFailure(lineFailedText(lines.first().spbh));
    for (const Line &l : lines) {
        bool ok = false;
        const double q = l.kcsl.isNull() ? 0 : l.kcsl.toDouble(&ok);
        if (!ok)
            throw PostingFailure(lineFailedText(l.spbh));  // empty or not a number
        up.bindValue(0, l.spbh);
        up.bindValue(1, header.ckbh);
        up.bindValue(2, FormatWithMask(sgn * q, mask));
        up.bindValue(3, decimals);
        if (!up.exec())
            throw PostingFailure(lineFailedText(l.spbh));
    }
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

QString StatusOperations::apply(Op op, const QString &djbh)
{
    try {
        Transaction tx(m_db);
        // The stored state decides; another computer may have changed it since the list was read.
        const HeaderState h = readHeader(m_db, m_type, djbh, true);
        const QString refused = refusal(op, h);
        if (!refused.isEmpty())
            return refused;
        StockEffectStrategy *strategy = strategyFor(m_type);
        if (m_type.stockEffect != StockEffect::None && !strategy)
            return kSaveFailed;
        if (strategy) {
            if (strategy->honoursStockTakeLock() && StockTakeLock::blocks(m_db, h.ckbh))
                return kStockTakeLockText;
            try {
                strategy->post(m_db, m_type, op, h);
            } catch (const PostingFailure &f) {
                return f.text();
            }
        }
        const QString table = m_type.headerTable();
        const QString where = m_db.dialect().ciEquals(QStringLiteral("djbh"));
        const QDateTime now = ServerNow(m_db);
        int n = 0;
        switch (op) {
        case Op::Audit:
            n = m_db.execAffected(QStringLiteral("UPDATE %1 SET sfsh = 'Y', shrbh = ?, shrxm = ?, shrq = ? "
                                                 "WHERE %2 AND coalesce(sfsh, '') <> 'Y'").arg(table, where),
                                  {CurrentUser.czybh, CurrentUser.czyxm, now, h.djbh});
            break;
        case Op::ReverseAudit:
            n = m_db.execAffected(QStringLiteral("UPDATE %1 SET sfsh = 'N', shrbh = '', shrxm = '', shrq = NULL "
                                                 "WHERE %2 AND coalesce(sfsh, '') <> 'N' AND coalesce(sfzf, '') <> 'Y'").arg(table, where),
                                  {h.djbh});
            break;
        case Op::Void:
            n = m_db.execAffected(QStringLiteral("UPDATE %1 SET sfzf = 'Y', zfrbh = ?, zfrxm = ?, zfrq = ? "
                                                 "WHERE %2 AND coalesce(sfsh, '') <> 'N' AND coalesce(sfzf, '') <> 'Y'").arg(table, where),
                                  {CurrentUser.czybh, CurrentUser.czyxm, now, h.djbh});
            break;
        }
        if (n != 1)
            return kSaveFailed;
        tx.commit();
        return QString();
    } catch (const DbError &) {
        return kSaveFailed;
    }
}

bool StatusOperations::run(Op op, const QString &djbh, QWidget *parent)
{
    try {
        const HeaderState h = djbh.isEmpty() ? HeaderState{} : readHeader(m_db, m_type, djbh);
        const QString refused = refusal(op, h);
        if (!refused.isEmpty()) {
            showInfo(refused, parent);
            return false;
        }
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
    } catch (const DbError &) {
        showInfo(kSaveFailed, parent);
        return false;
    }
    if (!askYesNo(question(m_type, op), parent))
        return false;
    const QString failed = apply(op, djbh);
    if (!failed.isEmpty()) {
        showInfo(failed, parent);
        return false;
    }
    return true;
}

} // namespace kv::posting
