/*
 * Runs a document type's list queries and its deletion against the database. The deletion puts
 * table names from the DocumentType into the SQL text and binds the document id as a parameter;
 * database errors there come back as a message, while the reading methods let them through to the
 * caller.
 */
#include "stock/docs/documentlist.h"

#include "stock/docs/documentquery.h"
#include "platform/dbfailure.h"
#include "platform/nextrow.h"

namespace kv {

QVariantMap rowMap(const RowSet &rows, int row)
{
    QVariantMap m;
    if (row < 0 || row >= rows.size())
        return m;
    // Keys are lower-cased, so a column returned as DJBH is found under djbh; callers must look up
    // in lower case.
    for (int i = 0; i < rows.fields.size(); ++i)
        m.insert(rows.fields.at(i).toLower(), rows.rows.at(row).value(i));
    return m;
}

QList<QVariantMap> rowMaps(const RowSet &rows)
{
    QList<QVariantMap> out;
    out.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        out << rowMap(rows, i);
    return out;
}

RowSet DocumentListService::rows(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = m_db.exec(sql, params);
    return RowSet::fromQuery(q);
}

RowSet DocumentListService::newest() { return rows(DocumentQuery::newestSql(m_type)); }
RowSet DocumentListService::all() { return rows(DocumentQuery::allSql(m_type)); }
RowSet DocumentListService::lines(const QString &djbh) { return rows(DocumentQuery::linesSql(m_type), {djbh}); }
RowSet DocumentListService::header(const QString &djbh) { return rows(DocumentQuery::headerSql(m_type), {djbh}); }

DocumentListService::Result DocumentListService::remove(const QString &djbh, const QString &listSfsh)
{
    Result r;
    if (listSfsh == QLatin1String("Y")) {
        r.message = kAuditedNoDelete;
        return r;
    }
    try {
        Transaction tx(m_db);
        // The conditions sit in the DELETE itself, so the stored row decides at that moment; n is
        // 1 only when the header was there and neither flag was Y.
        const int n = m_db.execAffected(QStringLiteral("DELETE FROM %1 WHERE djbh = ? AND sfsh <> 'Y' AND sfzf <> 'Y'").arg(m_type.headerTable()),
                                        {djbh});
        if (n != 1) {
            // Audited since the list read it, or gone: say which, and change nothing.
            QSqlQuery q = m_db.exec(QStringLiteral("SELECT sfsh FROM %1 WHERE djbh = ?").arg(m_type.headerTable()), {djbh});
            r.message = nextRow(q) ? kAuditedNoDelete : kDeleteFailed;
            r.changed = true;
            return r;
        }
        // The lines go second, once the header's conditions have held; a failure here throws
        // before the commit.
        m_db.exec(QStringLiteral("DELETE FROM %1 WHERE djbh = ?").arg(m_type.lineTable()), {djbh});
        tx.commit();
        r.ok = true;
    } catch (const DbError &e) {
        r.message = dbFailureText(kDeleteFailed, e);
    }
    return r;
}

} // namespace kv
