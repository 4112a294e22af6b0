#pragma once
// Master codes of staff ("RY"), partners ("DW") and goods ("SP"): prefix + a running number of at
// least six digits from a counter row of sp_lsh, drawn inside the caller's save transaction.

#include "platform/db.h"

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

} // namespace kv
