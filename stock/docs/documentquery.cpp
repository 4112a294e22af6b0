/*
 * Turns the criteria of a document query into SQL text with its values bound separately.
 * Conditions are built as fragments beginning with " AND ", and a fragment's values join the
 * parameter list in the same order, because the question marks are matched by position. The first
 * " AND " becomes " WHERE " at the end. A malformed multi-value text or a refusal ends the build
 * early with a message and no statement, so callers test `ok` before using `sql`.
 */
#include "stock/docs/documentquery.h"

namespace kv {

// With both bounds set from 1 March to 31 March, the values are 1 March 00:00 and 1 April 00:00,
// so any time on 31 March still matches. With neither set, the result is empty and `params` is
// untouched.
QString ReportPeriod::clause(const QString &column, QVariantList &params) const
{
    QString s;
    if (hasFrom) {
        s += QStringLiteral(" AND %1 >= ?").arg(column);
        params << a();
    }
    if (hasTo) {
        s += QStringLiteral(" AND %1 < ?").arg(column);
        params << b();
    }
    return s;
}

MultiValueClause MultiValueClause::build(const SqlDialect &d, const QString &column, const QString &text, QVariantList &params)
{
    MultiValueClause c;
    if (text.isEmpty())
        return c;
    // The slash is tested first and wins: "/A\B/" is an inclusion with the single item "A\B".
    const bool include = text.contains(QLatin1Char('/'));
    const bool exclude = !include && text.contains(QLatin1Char('\\'));
    if (!include && !exclude) {
        c.sql = QStringLiteral(" AND ") + d.ciEquals(column);
        params << text;
        return c;
    }
    const QChar sep = include ? QLatin1Char('/') : QLatin1Char('\\');
    // "A/B" and "/A" fail here, before anything is added to `params`. A lone "/" passes, as it
    // both starts and ends the text, and reaches the branch for empty items.
    if (!text.startsWith(sep) || !text.endsWith(sep)) {
        c.ok = false;
        return c;
    }
    // Items between separators; empty ones (two in a row) are skipped.
    const QStringList items = text.split(sep, Qt::SkipEmptyParts);
    if (items.isEmpty()) {
        // Only separators: what is left of the text is empty, and the column is compared with it,
        // as empty text (a null would match nothing).
        c.sql = QStringLiteral(" AND ") + d.ciEquals(column);
        params << QStringLiteral("");
        return c;
    }
    QStringList parts;
    for (const QString &item : items) {
        // Excluded: equal to none of the items, by the same comparison as the inclusion (a null
        // value matches neither, as under the original server).
        parts << (include ? QStringLiteral("(%1)") : QStringLiteral("(NOT %1)")).arg(d.ciEquals(column));
        params << item;
    }
    // The outer parentheses matter for the inclusion: AND binds tighter than OR, so without them
    // the second item of "/A/B/" would match rows regardless of the other conditions.
    c.sql = QStringLiteral(" AND (") + parts.join(include ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + QLatin1Char(')');
    return c;
}

DocumentQueryText DocumentQuery::build(const DocumentType &type, const SqlDialect &d, const DocumentCriteria &c)
{
    DocumentQueryText q;
    QString where;
    // An empty box means no condition, so it adds neither text nor value.
    auto equals = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        where += QStringLiteral(" AND ") + d.ciEquals(QString::fromLatin1(column));
        q.params << value;
    };
    auto like = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        // The user's own % and _ stay wildcards.
        where += QStringLiteral(" AND ") + d.ciLike(QString::fromLatin1(column));
        q.params << QStringLiteral("%") + value + QStringLiteral("%");
    };
    equals("djbh", c.number);
    like("bz", c.remark);
    if (!type.partnerNoun.isEmpty()) {
        equals("wldwbh", c.partnerCode);
        like("wldwmc", c.partnerName);
    }
    equals("jbrbh", c.handlerCode);
    equals("jbrxm", c.handlerName);
    equals("sfsh", c.audited);
    equals("sfzf", c.voided);
    if (!type.warehouseLabel.isEmpty()) {
        const MultiValueClause m = MultiValueClause::build(d, QStringLiteral("ckmc"), c.warehouse, q.params);
        if (!m.ok) {
            q.ok = false;
            q.message = type.warehouseLabel + QStringLiteral("不规范!");
            return q;
        }
        where += m.sql;
    }
    if (!type.typeColumn.isEmpty()) {
        const MultiValueClause m = MultiValueClause::build(d, type.typeColumn, c.type, q.params);
        if (!m.ok) {
            q.ok = false;
            q.message = type.typeLabel + QStringLiteral("不规范!");
            return q;
        }
        where += m.sql;
    }
    // Tested after the warehouse and type texts, so their messages come before the member's own.
    if (!c.refusal.isEmpty()) {
        q.ok = false;
        q.message = c.refusal;
        return q;
    }
    where += c.period.clause(QStringLiteral("kdrq"), q.params);
    where += c.extraSql;
    // These follow the period's values because `extraSql` follows the period's text.
    q.params << c.extraParams;
    // Cuts the five characters of " AND ", so " AND kdrq >= ?" becomes " WHERE kdrq >= ?". An
    // `extraSql` that comes first must therefore begin with exactly that text.
    if (!where.isEmpty())
        where = QStringLiteral(" WHERE ") + where.mid(5);
    q.sql = QStringLiteral("SELECT * FROM ") + type.headerTable() + where + orderByNumber();
    return q;
}

QString DocumentQuery::newestSql(const DocumentType &type)
{
    // The limit applies after the sort, so these are the 100 highest numbers, whatever their
    // dates.
    return QStringLiteral("SELECT * FROM ") + type.headerTable() + orderByNumber() + QStringLiteral(" LIMIT 100");
}

QString DocumentQuery::allSql(const DocumentType &type)
{
    return QStringLiteral("SELECT * FROM ") + type.headerTable() + orderByNumber();
}

QString DocumentQuery::linesSql(const DocumentType &type)
{
    // Sorted by id, the same order in which storedLineIds reads a document's lines.
    return QStringLiteral("SELECT * FROM ") + type.lineTable() + QStringLiteral(" WHERE djbh = ? ORDER BY id");
}

QString DocumentQuery::headerSql(const DocumentType &type)
{
    return QStringLiteral("SELECT * FROM ") + type.headerTable() + QStringLiteral(" WHERE djbh = ?");
}

} // namespace kv
