/*
 * Carries an audit, reverse audit or void through to the stored header row. run goes through
 * refusal, precheck and the question, and the first of them to say no ends the operation before
 * write is called. write then runs effect and writeHeader in one transaction, stock first, and
 * commits only when neither has thrown. A DbError from either becomes the text that run shows.
 * forType finds the service by type code in a registry that registerFor fills.
 */
#include "stock/docs/documentstatus.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/family/documentnumber.h"

namespace kv {

// The first test that fails gives the message, so their order counts: ReverseAudit on a row with
// sfsh "N" and sfzf "Y" answers that it is not audited, not that it is void.
QString DocumentStatusService::refusal(StatusOp op, const StatusRow &row)
{
    // The state tests compare with exactly "Y" or "N"; any other content passes.
    switch (op) {
    case StatusOp::Audit:
        if (!row.exists) return QStringLiteral("没有要审核的数据!");
        if (row.sfsh == QLatin1String("Y")) return QStringLiteral("此单据已经审核!");
        break;
    case StatusOp::ReverseAudit:
        if (!row.exists) return QStringLiteral("没有要反审的数据!");
        if (row.sfsh == QLatin1String("N")) return QStringLiteral("此单据还没有审核,不能进行反审操作!");
        if (row.sfzf == QLatin1String("Y")) return QStringLiteral("此单据已经作废,不能进行反审操作!");
        break;
    case StatusOp::Void:
        if (!row.exists) return QStringLiteral("没有要作废的数据!");
        if (row.sfsh == QLatin1String("N")) return QStringLiteral("此单据还没有审核,不能作废,如不需要请直接删除!");
        if (row.sfzf == QLatin1String("Y")) return QStringLiteral("此单据已经作废!");
        break;
    }
    return QString();
}

QString DocumentStatusService::question(const DocumentType &type, StatusOp op) const
{
    // The stock clause names the direction of the type's stock effect.
    QString more, less;
    // For a type that subtracts, audit announces 减少 while reverse audit and void announce 增加. With
    // another stock effect both clauses stay empty and the question reads on without them.
    if (type.stockEffect == StockEffect::Add || type.stockEffect == StockEffect::Subtract) {
        const bool adds = type.stockEffect == StockEffect::Add;
        more = QStringLiteral("商品的库存数量将会相应的") + (adds ? QStringLiteral("增加") : QStringLiteral("减少")) + QStringLiteral(",");
        less = QStringLiteral("商品的库存数量将会相应的") + (adds ? QStringLiteral("减少") : QStringLiteral("增加")) + QStringLiteral(",");
    }
    switch (op) {
    case StatusOp::Audit: return QStringLiteral("审核过后,") + more + QStringLiteral("单据将不能修改与删除,真的要审核吗?");
    case StatusOp::ReverseAudit: return QStringLiteral("反审过后,") + less + QStringLiteral("单据将可以修改与删除,真的要反审吗?");
    case StatusOp::Void: return QStringLiteral("作废过后,") + less + QStringLiteral("单据将不能反审,真的要作废吗?");
    }
    return QString();
}

void DocumentStatusService::writeHeader(Database &db, const DocumentType &type, StatusOp op, const QString &djbh)
{
    const QString table = type.headerTable();
    // The server's time, read by the statement itself rather than by a round trip of its own.
    const QString now = db.dialect().serverNowExpr();
    int n = 0;
    switch (op) {
    case StatusOp::Audit:
        // The WHERE tests the stored row again: if another computer has audited the document since
        // the list was read, no row matches and n is 0.
        n = db.execAffected(QStringLiteral("UPDATE %1 SET sfsh = 'Y', shrbh = ?, shrxm = ?, shrq = %2 WHERE djbh = ? AND sfsh <> 'Y'").arg(table, now),
                            {CurrentUser.czybh, CurrentUser.czyxm, djbh});
        break;
    case StatusOp::ReverseAudit:
        n = db.execAffected(QStringLiteral("UPDATE %1 SET sfsh = 'N', shrbh = '', shrxm = '', shrq = NULL "
                                          "WHERE djbh = ? AND sfsh <> 'N' AND sfzf <> 'Y'").arg(table),
                            {djbh});
        break;
    case StatusOp::Void:
        // sfsh is left as it was, so a void document still reads as audited; this is why
        // ReverseAudit has to test sfzf too.
        n = db.execAffected(QStringLiteral("UPDATE %1 SET sfzf = 'Y', zfrbh = ?, zfrxm = ?, zfrq = %2 "
                                          "WHERE djbh = ? AND sfsh <> 'N' AND sfzf <> 'Y'").arg(table, now),
                            {CurrentUser.czybh, CurrentUser.czyxm, djbh});
        break;
    }
    // Thrown before write reaches its commit, so the posting made by effect is not committed
    // without its header change.
    if (n != 1)
        throw DbError(kSaveFailed);
}

bool DocumentStatusService::run(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row, QWidget *parent)
{
    const QString refused = refusal(op, row);
    if (!refused.isEmpty()) {
        showInfo(refused, parent);
        return false;
    }
    const QString locked = precheck(db, type, op, row);
    if (!locked.isEmpty()) {
        showInfo(locked, parent);
        return false;
    }
    if (!askYesNo(question(type, op), parent))
        return false;
    if (const QString failed = write(db, type, op, row); !failed.isEmpty()) {
        showInfo(failed, parent);
        return false;
    }
    return true;
}

QString DocumentStatusService::write(Database &db, const DocumentType &type, StatusOp op, const StatusRow &row)
{
    try {
        Transaction tx(db);
        try {
            // The posting's own message goes to the user as it stands, while a failed header write
            // or commit gets kSaveFailed through the outer catch.
            effect(db, type, op, row);
        } catch (const DbError &e) {
            return e.message();
        }
        writeHeader(db, type, op, row.djbh);
        tx.commit();
    } catch (const DbError &e) {
        return dbFailureText(kSaveFailed, e);
    }
    return QString();
}

QHash<QString, DocumentStatusServices::Factory> &DocumentStatusServices::registry()
{
    // Built at the first call, so a registration made during static initialisation already finds
    // it.
    static QHash<QString, Factory> r;
    return r;
}

void DocumentStatusServices::registerFor(const QString &code, Factory f)
{
    registry().insert(code, std::move(f));
}

std::unique_ptr<DocumentStatusService> DocumentStatusServices::forType(const DocumentType &type)
{
    if (registry().contains(type.code))
        return registry().value(type.code)();
    if (type.stockEffect == StockEffect::None)
        return std::make_unique<DocumentStatusService>();
    // The caller must test for null before calling run.
    return nullptr;
}

} // namespace kv
