#pragma once
// Master codes of staff ("RY"), partners ("DW") and goods ("SP"): prefix + a running number of at
// least six digits from a counter row of sp_lsh, drawn inside the caller's save transaction.

#include "platform/db.h"

#include <QSet>
#include <QString>

namespace kv {

enum class MasterCode { Staff, Partner, Goods };

struct MasterCodeSpec {
    QString prefix;        // "RY"
    QString counterKey;    // "RYBH"
    QString caption;       // "人员编号", the mc of a new counter row
    QString table, column; // where codes in use are looked up
    QString failureMessage;
};

const MasterCodeSpec &masterCodeSpec(MasterCode m);

// The draw failed (counter row unreadable or not written, lsh not a whole number); message() is the
// member's draw failure message for the operator.
class MasterCodeError : public DbError {
public:
    using DbError::DbError;
};

// Draws the next free code. db must be inside the caller's transaction: the counter row stays
// locked until it commits, and a rollback leaves the counter as it was. Throws MasterCodeError for a
// failed draw and DbError when the look-up of codes in use fails; either way the caller rolls back.
QString NextMasterCode(Database &db, MasterCode member);

// The codes of one import run. The first is drawn by NextMasterCode, which creates the counter row
// when it is missing, checks it and holds it locked until the import ends; the rest continue from
// it, skipping codes in use, and finish() writes the counter row once, ending on the last code
// issued exactly as a draw per row would. (Rewriting one counter row per imported row makes
// PostgreSQL walk a growing chain of row versions inside the one transaction.)
class MasterCodeRun {
public:
    MasterCodeRun(Database &db, MasterCode member);
    // inUse: the codes on file and of the run, lower-cased.
    QString next(const QSet<QString> &inUse);
    // For a run that stores each row before drawing the next code: the codes on file are looked up
    // a window of candidates at a time instead of being read in full (a large goods table).
    QString next();
    // Writes the counter row when codes were issued after the first draw; throws MasterCodeError.
    void finish();

private:
    Database &m_db;
    MasterCode m_member;
    const MasterCodeSpec &m_spec;
    qlonglong m_last = -1;
    QString m_code;  // the last code issued after the first draw
    qlonglong m_windowTo = -1;   // candidates up to this number have been looked up
    QSet<QString> m_windowUsed;  // those of them on file, lower-cased
    template <typename InUse> QString nextWith(InUse inUse);
    QString codeOf(qlonglong n) const;
};

} // namespace kv
