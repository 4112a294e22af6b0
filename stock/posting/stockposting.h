#pragma once
// 审核, 反审 and 作废 of every document type (DocumentStatus), with the stock effect of the type:
// stock-in adds its lines' kcsl to sp_spkcb, stock-out subtracts them, the stock-take brings its own
// strategy, all other types only change the header's state.
//
// The state is decided by the stored header inside the operation's transaction (its row is locked on
// PostgreSQL and re-checked by the conditional UPDATE), the lines are read from the line table inside
// it, and each stock row changes by one upsert, so two computers never post one document twice nor
// lose each other's quantities.

#include "platform/db.h"
#include "stock/family/documenttype.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace kv::posting {

enum class Op { Audit, ReverseAudit, Void };

// A stored header's state.
struct HeaderState {
    bool exists = false;
    QString djbh, sfsh, sfzf, ckbh;
};

// Reads the header by its number; `lock` holds the row until the transaction ends (PostgreSQL).
HeaderState readHeader(Database &db, const DocumentType &type, const QString &djbh, bool lock = false);

// The refusal of a state, in the order of the checks; "" when the operation may go on. The tests
// compare with exactly "Y" or "N": any other content passes.
QString refusal(Op op, const HeaderState &h);
// The question asked before the operation; the stock clause follows the type's stock effect.
QString question(const DocumentType &type, Op op);

inline const QString kStockTakeLockText =
    QStringLiteral("此仓库的盘点资料有些没有审核,请先到商品盘点管理界面审核这些资料,不要的请删除!");
// "保存商品编号" + spbh + "时出现错误!"
QString lineFailedText(const QString &spbh);

// An unaudited stock-take of the warehouse blocks every posting into it.
struct StockTakeLock {
    static bool blocks(Database &db, const QString &ckbh);
};

// Thrown by a strategy inside the transaction; the text is shown as it stands.
class PostingFailure : public std::runtime_error {
public:
    explicit PostingFailure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }
private:
    QString m_text;
};

// Thrown by a strategy whose set-based write of the stock rows failed: the operation is rolled back
// and done again goods by goods.
class StockRowsFailed : public std::exception {};
// Thrown by a strategy whose set-based write waited for another session's lock in vain. Done again,
// that would wait as long once more: the operation is rolled back and fails with this cause, naming
// the goods whose row is held when the strategy can find it without waiting (heldGoods).
class StockRowsBusy : public DbError {
public:
    explicit StockRowsBusy(const DbError &e) : DbError(e) {}
};
// The set-based write failed with `e`: StockRowsBusy when it waited for a lock in vain, else
// StockRowsFailed.
[[noreturn]] void setBasedWriteFailed(const DbError &e);

// What a status operation does to the stock, inside its transaction and before the header changes.
class StockEffectStrategy {
public:
    virtual ~StockEffectStrategy() = default;
    // Refused while an unaudited stock-take of the header's warehouse exists.
    virtual bool honoursStockTakeLock() const { return true; }
    // Throws PostingFailure (the message to show), StockRowsFailed or DbError; the transaction is
    // then rolled back.
    virtual void post(Database &db, const DocumentType &type, Op op, const HeaderState &header) = 0;
    // The same with the stock rows written one goods at a time in posting order: a row that cannot
    // be written throws PostingFailure("保存商品编号" + its goods + "时出现错误!").
    virtual void postGoodsByGoods(Database &db, const DocumentType &type, Op op, const HeaderState &header) { post(db, type, op, header); }
    // After StockRowsBusy, the transaction rolled back: the goods (as the lines spell it) whose stock
    // row another session holds or is creating, the first in posting order, found without waiting for
    // it; "" when none is found.
    virtual QString heldGoods(Database &, const DocumentType &, const HeaderState &) { return QString(); }
};

// Stock-in and stock-out: the lines' kcsl, signed by the type and the operation, added to the
// (spbh, header ckbh) row of sp_spkcb as R(row) ± the sum of R(line) over the document's lines of
// that goods, by one set-based upsert; the row is created with qcsl 0 when missing.
class LinePosting : public StockEffectStrategy {
public:
    void post(Database &db, const DocumentType &type, Op op, const HeaderState &header) override;
    void postGoodsByGoods(Database &db, const DocumentType &type, Op op, const HeaderState &header) override;
    QString heldGoods(Database &db, const DocumentType &type, const HeaderState &header) override;
    // +1 when the operation adds the lines to the stock, -1 when it takes them off.
    static int sign(const DocumentType &type, Op op);

private:
    static void write(Database &db, const DocumentType &type, Op op, const HeaderState &header, bool goodsByGoods);
};

// The strategy of a type: LinePosting for Add and Subtract, nothing for None, the registered one for
// Replace (the stock-take registers its own; until then its operations are refused).
StockEffectStrategy *strategyFor(const DocumentType &type);
void setReplaceStrategy(std::shared_ptr<StockEffectStrategy> s);
bool hasReplaceStrategy();

// One status operation of one type on the session's connection.
class StatusOperations {
public:
    StatusOperations(Database &db, const DocumentType &type) : m_db(db), m_type(type) {}

    // The whole operation as the list runs it: checks, lock, question (kv::askYesNo), posting and
    // header in one transaction, messages through kv::showInfo. An empty djbh means the list has no
    // rows. True when the stored document changed.
    bool run(Op op, const QString &djbh, QWidget *parent = nullptr);

    // The part after Yes, without asking: "" on success, else the message to show (nothing changed);
    // kDocumentGone when the document is no longer stored.
    QString apply(Op op, const QString &djbh);

    // Whether run or apply found the document named no longer stored.
    bool foundGone() const { return m_gone; }
    // Runs in run, when the document named is found no longer stored, before kDocumentGone is told
    // and outside any transaction: the list drops its row.
    std::function<void(const QString &djbh)> gone;

private:
    int stampHeader(Op op, const QString &djbh);
    // The refusal of the stored state of `djbh`; a number no longer stored is a document gone.
    QString refusalOf(Op op, const QString &djbh, const HeaderState &h);
    Database &m_db;
    const DocumentType &m_type;
    bool m_gone = false;
};

} // namespace kv::posting
