/*
 * Turns the search form's criteria into one statement and its bound values: each filled criterion
 * appends its condition and its value together, so placeholders and parameters keep the same
 * order, and an empty one adds neither.
 */
#include "oplog.h"

#include <QStringList>

namespace kv::admin {

LogQuery logQuery(const LogCriteria &c, const SqlDialect &d)
{
    QStringList conds;
    QVariantList params;
    auto exact = [&](const QString &column, const QString &v) {
        if (v.isEmpty()) return;
        conds.append(d.ciEquals(column));
        params.append(v);
    };
    // The wildcards go into the bound value, not the SQL text.
    auto part = [&](const QString &column, const QString &v) {
        if (v.isEmpty()) return;
        conds.append(d.ciLike(column));
        params.append(QLatin1Char('%') + v + QLatin1Char('%'));
    };
    exact(QStringLiteral("czybh"), c.czybh);
    exact(QStringLiteral("czyxm"), c.czyxm);
    part(QStringLiteral("nrms"), c.nrms);
    part(QStringLiteral("jsjmc"), c.jsjmc);
    part(QStringLiteral("ipdz"), c.ipdz);
    // Half-open period: from the start of the first day up to the start of the day after the last.
    if (c.fromOn) {
        conds.append(QStringLiteral("czrq >= ?"));
        params.append(QVariant(c.from.startOfDay()));
    }
    if (c.toOn) {
        conds.append(QStringLiteral("czrq < ?"));
        // With a last day of the 5th the bound value is midnight starting the 6th, so an entry at
        // 23:59:59 on the 5th still matches.
        params.append(QVariant(c.to.addDays(1).startOfDay()));
    }
    QString sql = QStringLiteral("select * from sp_czrzb ");
    if (!conds.isEmpty())
        sql += QStringLiteral("where ") + conds.join(QStringLiteral(" and ")) + QLatin1Char(' ');
    sql += QStringLiteral("order by id desc");
    return {sql, params};
}

} // namespace kv::admin
