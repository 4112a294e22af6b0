#pragma once
// Which spelling of a code stands for its group, the same on both engines.

#include "platform/db.h"

namespace kv {

// The first (min) or last (max) spelling of a code among the texts that SqlDialect::ciKey groups
// together, in byte order on both engines as the embedded engine compares them: a PostgreSQL
// database's default collation would pick another (an ICU zh-CN one puts "del1" before "DEL1").
// The result compares in the database's default collation again.
inline QString spellingInByteOrder(const SqlDialect &d, const QString &aggregate, const QString &expr)
{
    if (d.engine() == Engine::Postgres)
        return QStringLiteral("(%1(%2 COLLATE \"C\") COLLATE \"default\")").arg(aggregate, expr);
    return QStringLiteral("%1(%2)").arg(aggregate, expr);
}
inline QString firstSpelling(const SqlDialect &d, const QString &expr) { return spellingInByteOrder(d, QStringLiteral("min"), expr); }
inline QString lastSpelling(const SqlDialect &d, const QString &expr) { return spellingInByteOrder(d, QStringLiteral("max"), expr); }

} // namespace kv
