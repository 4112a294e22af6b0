#pragma once
// What an account set stores, table by table, to compare a form's work against and to put back.
// Compared as a person reads the rows: in no order, without the numbers the engine draws (identity
// columns) and the salt of a password hash, with every time written since `since` as "now", and with
// the operation log's rows written after the first reading left out (a save may log itself).
#include "platform/db.h"
#include "platform/nextrow.h"
#include "schema/schema.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>

namespace kvtest {

struct StoredTable {
    QStringList columns;
    QList<QVariantList> rows;
};

class StoredRows {
public:
    QHash<QString, StoredTable> tables;

    static StoredTable readTable(kv::Database &db, const QString &table)
    {
        StoredTable t;
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM ") + table);
        const QSqlRecord r = q.record();
        for (int c = 0; c < r.count(); ++c)
            t.columns << r.fieldName(c).toLower();
        while (kv::nextRow(q)) {
            QVariantList row;
            for (int c = 0; c < r.count(); ++c)
                row << q.value(c);
            t.rows << row;
        }
        return t;
    }
    static StoredRows read(kv::Database &db, const QStringList &names)
    {
        StoredRows s;
        for (const QString &n : names)
            s.tables.insert(n, readTable(db, n));
        return s;
    }
    static QStringList allTables()
    {
        QStringList names;
        for (const kv::schema::Table &t : kv::schema::accountSetTables())
            names << t.name;
        return names;
    }
};

// Two states of tables compared as a person reads them: see the top of this file. A time column
// that holds "now" on either side is left out of both (a save stamps its time), the rest must match.
// `logFrom` is the first operation-log id that is left out.
class RowTexts {
public:
    RowTexts(const QDateTime &since, qint64 logFrom) : m_since(since), m_logFrom(logFrom) {}

    // What differs between `before` and `now`, table by table (a table missing from one side is taken
    // from the other); empty when nothing does.
    QStringList changes(const QHash<QString, StoredTable> &before, const QHash<QString, StoredTable> &now) const
    {
        QStringList out;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const StoredTable &a = before.contains(it.key()) ? before[it.key()] : it.value();
            const QSet<int> stamped = stampedColumns(it.key(), a) + stampedColumns(it.key(), it.value());
            const QStringList was = texts(it.key(), a, stamped), is = texts(it.key(), it.value(), stamped);
            if (was != is)
                out << it.key() + QStringLiteral(": ") + rowChanges(was, is).join(QStringLiteral("; "));
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The same rows, value for value (ids and times included).
    static bool sameRows(const QString &, const StoredTable &a, const StoredTable &b)
    {
        if (a.columns != b.columns || a.rows.size() != b.rows.size())
            return false;
        QStringList x, y;
        for (const QVariantList &r : a.rows)
            x << rawText(r);
        for (const QVariantList &r : b.rows)
            y << rawText(r);
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        return x == y;
    }

private:
    static QString typeOf(const QString &table, const QString &column)
    {
        const kv::schema::Table *def = kv::schema::table(table);
        const kv::schema::Column *col = def ? def->column(column) : nullptr;
        return col ? col->type : QString();
    }
    static QString rawText(const QVariantList &row)
    {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isNull() ? QStringLiteral("∅") : v.toString());
        return cells.join(QLatin1Char('|'));
    }
    QSet<int> stampedColumns(const QString &table, const StoredTable &t) const
    {
        QSet<int> out;
        for (int c = 0; c < t.columns.size(); ++c)
            if (typeOf(table, t.columns[c]) == QLatin1String("datetime"))
                for (const QVariantList &row : t.rows)
                    if (!row[c].isNull() && kv::dateTimeOf(row[c]) >= m_since) {
                        out.insert(c);
                        break;
                    }
        return out;
    }
    QStringList texts(const QString &table, const StoredTable &t, const QSet<int> &stamped) const
    {
        QStringList out;
        for (const QVariantList &row : t.rows) {
            QStringList cells;
            bool later = false;
            for (int c = 0; c < t.columns.size(); ++c) {
                const QString type = typeOf(table, t.columns[c]);
                const QVariant &v = row[c];
                if (type == QLatin1String("identity")) {
                    later = table == QLatin1String("sp_czrzb") && v.toLongLong() >= m_logFrom;
                    continue;
                }
                if (stamped.contains(c))
                    continue;
                if (v.isNull())
                    cells << QStringLiteral("∅");
                else if (type == QLatin1String("decimal") || type == QLatin1String("int"))
                    cells << QString::number(v.toDouble(), 'g', 15);
                else if (table == QLatin1String("sp_czyb") && t.columns[c] == QLatin1String("czymm") && !v.toString().isEmpty())
                    cells << QStringLiteral("(password hash)");  // salted anew on every save
                else
                    cells << v.toString();
            }
            if (!later)
                out << cells.join(QLatin1Char('|'));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The rows `now` has and `before` lacks (+), and those it lost (-), a few of each.
    static QStringList rowChanges(const QStringList &before, const QStringList &now)
    {
        QStringList out;
        const auto side = [&](const QStringList &a, const QStringList &b, const QString &mark) {
            QHash<QString, int> count;
            for (const QString &s : b)
                ++count[s];
            for (const QString &s : a)
                if (count.value(s) > 0)
                    --count[s];
                else if (out.size() < 6)
                    out << mark + s.left(200);
        };
        side(now, before, QStringLiteral("+ "));
        side(before, now, QStringLiteral("- "));
        return out;
    }

    QDateTime m_since;
    qint64 m_logFrom;
};

// Puts a table back as it was: every row, every column as read.
inline void putBack(kv::Database &db, const QString &table, const StoredTable &t)
{
    db.exec(QStringLiteral("DELETE FROM ") + table);
    if (t.rows.isEmpty())
        return;
    QStringList marks;
    for (int i = 0; i < t.columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, t.columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    for (const QVariantList &row : t.rows)
        db.exec(sql, row);
}

} // namespace kvtest
