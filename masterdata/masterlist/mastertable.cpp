/*
 * Turns the table description in a MasterTable into SQL text and runs it: column and table names
 * are joined into the statement, while values travel as bound parameters in the order of their
 * marks. The list queries all pass through select, which adds the where clause and an order that
 * ends in the code. Writing and reading back a row rely on the sequence of fields, which pairs
 * each mark or result column with its name. The update writes only what changedColumns reports,
 * and the length check keeps the schema's limits in the object after its first call.
 */
#include "masterdata/masterlist/mastertable.h"

#include "masterdata/lists/codetree.h"
#include "schema/schema.h"
#include "platform/nextrow.h"

namespace kv::masterlist {

// "rybm, ryxm": each a name or code, in the name order, then the code, so that rows the terms
// leave equal keep one order on both engines and an edited row keeps its place; no terms: the code's
// order.
static QString orderTerms(const QString &orderBy, const QString &codeColumn)
{
    QStringList terms;
    bool coded = false;
    // With the key rybh, "rybm, ryxm" gives three terms, "rybh" alone gives one, and an empty text
    // leaves just the code. Trimming matters for the comparison too, since " rybh" after a comma
    // must still count as the code.
    for (const QString &t : orderBy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        terms << SqlDialect::ciOrder(t.trimmed());
        coded = coded || t.trimmed() == codeColumn;
    }
    if (!coded)
        terms << SqlDialect::ciOrder(codeColumn);
    return terms.join(QStringLiteral(", "));
}

SqlText MasterTable::select(const QStringList &conds, const QVariantList &params, const QString &tail) const
{
    // Each condition brings its own mark, so params must hold the values in the order of conds.
    QString sql = QStringLiteral("select ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table;
    if (!conds.isEmpty())
        sql += QStringLiteral(" where ") + conds.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by ") + orderTerms(orderBy, codeColumn);
    // The tail follows the order by, so that a limit cuts the sorted rows and not an arbitrary
    // set.
    return {sql + tail, params};
}

SqlText MasterTable::openingQuery() const
{
    return select({stopColumn + QStringLiteral(" <> ?")}, {kStopped}, QStringLiteral(" limit 100"));
}

SqlText MasterTable::allQuery() const
{
    return select({}, {});
}

SqlText MasterTable::filterQuery(const QString &nodeCode, Status status) const
{
    QStringList conds;
    QVariantList params;
    // A node's code is the prefix of the codes below it: "01" becomes "01%" and meets 01 itself as
    // well as 0102. An empty code is treated like the root.
    if (!nodeCode.isEmpty() && nodeCode != kRootCode) {
        conds << treeColumn + QStringLiteral(" like ?");
        params << nodeCode + QLatin1Char('%');
    }
    // Status::All matches neither branch and so adds no condition.
    if (status == Status::InUse) {
        conds << stopColumn + QStringLiteral(" <> ?");
        params << kStopped;
    } else if (status == Status::Stopped) {
        conds << stopColumn + QStringLiteral(" = ?");
        params << kStopped;
    }
    return select(conds, params);
}

bool MasterTable::codeExists(Database &db, const QString &code) const
{
    return db.keyExists(table, codeColumn, code);
}

QList<QPair<QString, QString>> MasterTable::suggestions(Database &db, const QString &name) const
{
    QList<QPair<QString, QString>> out;
    // The limit applies after sorting, so the five kept are the first by name and then by code. An
    // empty name makes the pattern "%%", which meets every name that is not NULL.
    QSqlQuery q = db.exec(QStringLiteral("select ") + nameColumn + QStringLiteral(", ") + codeColumn + QStringLiteral(" from ") + table
                              + QStringLiteral(" where ") + db.dialect().ciLike(nameColumn) + QStringLiteral(" order by ")
                              + SqlDialect::ciOrder(nameColumn) + QStringLiteral(", ") + SqlDialect::ciOrder(codeColumn) + QStringLiteral(" limit 5"),
                          {QLatin1Char('%') + name + QLatin1Char('%')});
    while (nextRow(q))
        out << qMakePair(q.value(0).toString(), q.value(1).toString());
    return out;
}

QString MasterTable::insertSql(int rows) const
{
    QStringList marks;
    for (int i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    const QString one = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList all;
    // With two fields, rows = 2 gives "(?, ?), (?, ?)", to be bound with the values of one row
    // after the other. At least one row is needed, or nothing would follow the word values.
    for (int i = 0; i < rows; ++i)
        all << one;
    return QStringLiteral("insert into ") + table + QStringLiteral(" (") + fields.join(QStringLiteral(", ")) + QStringLiteral(") values ")
         + all.join(QStringLiteral(", "));
}

QVariantList MasterTable::values(const QVariantMap &row) const
{
    QVariantList out;
    out.reserve(fields.size());
    // A field the row lacks yields an invalid QVariant instead of being skipped, so the later
    // values stay under their own marks.
    for (const QString &f : fields)
        out << row.value(f);
    return out;
}

void MasterTable::insert(Database &db, const QVariantMap &row) const
{
    db.exec(insertSql(), values(row));
}

int MasterTable::update(Database &db, const QVariantMap &row, const QVariantMap &before, const QString &key) const
{
    // updateChanged takes the old row first and the new one second, the reverse of this method;
    // swapped, the old values would be written.
    return updateChanged(db, table, codeColumn, fields, before, row, key);
}

QVariantMap MasterTable::storedRow(Database &db, const QString &key) const
{
    QSqlQuery q = db.exec(QStringLiteral("select ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" from ") + table
                              + QStringLiteral(" where ") + db.dialect().ciEquals(codeColumn),
                          {key});
    QVariantMap row;
    // The result columns are read by position, which works because the select lists fields in the
    // same sequence.
    if (nextRow(q))
        for (int i = 0; i < fields.size(); ++i)
            row.insert(fields.at(i), q.value(i));
    return row;
}

QStringList changedColumns(const QStringList &fields, const QVariantMap &before, const QVariantMap &after)
{
    QStringList out;
    // A field absent from `after` counts as unchanged, so a partial row touches only the columns
    // it carries.
    for (const QString &f : fields)
        if (after.contains(f) && after.value(f).toString() != before.value(f).toString())
            out << f;
    return out;
}

int updateChanged(Database &db, const QString &table, const QString &keyColumn, const QStringList &fields,
                  const QVariantMap &before, const QVariantMap &after, const QString &key)
{
    QStringList sets;
    QVariantList params;
    for (const QString &f : changedColumns(fields, before, after)) {
        sets << f + QStringLiteral(" = ?");
        params << after.value(f);
    }
    // A set clause cannot be empty; assigning the key to itself keeps the statement valid and
    // changes no value.
    if (sets.isEmpty())
        sets << keyColumn + QStringLiteral(" = ") + keyColumn;
    // The key goes last because its mark stands in the where clause, after those of the set
    // clause.
    params << key;
    return db.execAffected(QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QStringLiteral(", "))
                               + QStringLiteral(" where ") + db.dialect().ciEquals(keyColumn),
                           params);
}

QPair<QString, QString> MasterTable::tooLong(const QVariantMap &row) const
{
    // The limits are taken from table and fields once, so neither may change after the first call.
    // A table the schema does not know leaves the list empty, and then every row passes.
    if (!m_textLimitsKnown) {
        if (const schema::Table *t = schema::table(table))
            for (const QString &f : fields)
                if (const schema::Column *c = t->column(f); c && c->type == QLatin1String("text") && c->length > 0)
                    m_textLimits << TextLimit{f, c->name, t->name, c->caption, c->length};
        m_textLimitsKnown = true;
    }
    for (const TextLimit &l : m_textLimits) {
        const auto it = row.constFind(l.field);
        // A text exactly as long as its column passes, and a NULL is not measured.
        if (it != row.cend() && !it->isNull() && schema::textLength(it->toString()) > l.length)
            return {schema::TextTooLong(l.table, l.column, l.caption, l.length).message(), l.column};
    }
    return {};
}

QList<GridColumn> gridColumns(const QList<QPair<QString, int>> &fields, const std::function<QString(const QString &)> &title,
                              bool counted)
{
    QList<GridColumn> out;
    for (const auto &f : fields) {
        GridColumn c;
        c.field = f.first;
        c.title = title(f.first);
        c.width = f.second;
        out << c;
    }
    // The label takes the first column's own footer and the count the next one below it. The test
    // for an empty list guards out[0].
    if (counted && !out.isEmpty()) {
        out[0].footer = FooterKind::Text;
        out[0].footerText = QStringLiteral("记录数");
        out[0].moreFooters << GridFooter{FooterKind::Count, QString()};
    }
    return out;
}

} // namespace kv::masterlist
