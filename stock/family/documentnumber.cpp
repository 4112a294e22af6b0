#include "stock/family/documentnumber.h"

#include "platform/dbfailure.h"
#include "shell/helpers.h"

namespace kv {

DocumentNumber::DocumentNumber(Database &db, Clock clock)
    : m_db(db), m_clock(std::move(clock))
{
}

QString DocumentNumber::format(const QString &prefix, const QDate &date, qint64 counter)
{
    return prefix + date.toString(QStringLiteral("yyMMdd")) + QStringLiteral("%1").arg(counter, 4, 10, QLatin1Char('0'));
}

QString DocumentNumber::draw(const QString &prefix, const QString &counterCaption)
{
    if (!m_db.inTransaction())
        throw DbError(QStringLiteral("单据编号只能在保存的事务中生成"));
    // The counter row locked, with the server's time read in the same statement. A missing row is
    // created first; a concurrent creator makes that a no-op (unique dh), and the lock then waits
    // for that creator's commit.
    const QString locking = QStringLiteral("SELECT lsh, zhdh, ") + m_db.dialect().serverNowExpr()
        + QStringLiteral(" FROM sp_lsh WHERE dh = ?") + m_db.dialect().forUpdate();
    QVariantList row = m_db.firstRow(locking, {prefix});
    if (row.isEmpty()) {
        m_db.exec(QStringLiteral("INSERT INTO sp_lsh (dh, lsh, mc) VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
                  {prefix, QStringLiteral("0"), counterCaption});
        row = m_db.firstRow(locking, {prefix});
    }
    if (row.isEmpty())
        throw DbError(QStringLiteral("计数行 %1 不存在").arg(prefix));
    const QString lsh = row.at(0).toString();
    const QString zhdh = row.at(1).toString();

    m_drawnAt = m_clock ? m_clock(m_db) : dateTimeOf(row.at(2));
    const QDate today = m_drawnAt.date();
    const QString d = today.toString(QStringLiteral("yyMMdd"));
    qint64 counter = 1;
    if (zhdh.size() >= 6 && zhdh.mid(2, 4) == d.left(4)) {
        bool ok = false;
        counter = lsh.trimmed().toLongLong(&ok);
        if (!ok)
            throw DbError(QStringLiteral("计数 %1 不是整数").arg(lsh));
        counter += 1;
    }
    const QString number = format(prefix, today, counter);
    m_db.exec(QStringLiteral("UPDATE sp_lsh SET zhdh = ?, lsh = ? WHERE dh = ?"),
              {number, QString::number(counter), prefix});
    return number;
}

bool DocumentNumber::headerHolds(const DocumentType &type, const QString &number)
{
    // The table name comes from the compiled-in registry, never from input. Numbers are keys without
    // case, and only the case-free comparison can use the unique index on them.
    return m_db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(type.headerTable(), m_db.dialect().ciEquals(QStringLiteral("djbh"))),
                       {number}).isValid();
}

QString DocumentNumber::issue(const DocumentType &type)
{
    QString number;
    try {
        number = draw(type.prefix, type.counterCaption);
    } catch (const DbError &e) {
        throw DbError(dbFailureText(kNumberDrawFailed, e), e.detail());
    }
    try {
        while (headerHolds(type, number))
            number = draw(type.prefix, type.counterCaption);
    } catch (const DbError &e) {
        throw DbError(dbFailureText(kSaveFailed, e), e.detail());
    }
    return number;
}

} // namespace kv
