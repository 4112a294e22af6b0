#include "dbfailure.h"
#include "dialogs.h"

#include <QRegularExpression>
#include <QSqlError>

namespace kv {

namespace {

// A locking read (SELECT ... FOR UPDATE) needs the right to change the table, so it counts as a change.
bool isRead(const QString &sql)
{
    static const QRegularExpression read(QStringLiteral("^\\s*\\(?\\s*(select|with|values)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression locking(QStringLiteral("\\bfor\\s+(?:no\\s+key\\s+)?(?:update|share)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return read.match(sql).hasMatch() && !locking.match(sql).hasMatch();
}

const QRegularExpression &tableReference()
{
    static const QRegularExpression table(QStringLiteral("\\b(?:from|into|update|join)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return table;
}

// The first table the statement names; the statements are the program's own, so their table
// names are plain identifiers.
QString tableOfStatement(const QString &sql)
{
    const QRegularExpressionMatch m = tableReference().match(sql);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// The one of the statement's tables that the server's text names, in whatever language the server
// speaks ("permission denied for table sp_spb", "对表 sp_spb 权限不够", "Relation »sp_spb« existiert
// nicht"): a whole name, so that sp_sp is not found in sp_spb. Only the first line counts: the lines
// after it may quote the statement ("LINE 1: select ... from sp_spb join ..."). The longest such
// name when several are.
QString tableNamedBy(const QString &text, const QString &sql)
{
    const QString lower = text.section(QLatin1Char('\n'), 0, 0).toLower();
    QString named;
    for (QRegularExpressionMatchIterator it = tableReference().globalMatch(sql); it.hasNext();) {
        const QString table = it.next().captured(1).toLower();
        if (table.size() <= named.size())
            continue;
        const QRegularExpression whole(QStringLiteral("(?<![A-Za-z0-9_])") + QRegularExpression::escape(table)
                                       + QStringLiteral("(?![A-Za-z0-9_])"));
        if (whole.match(lower).hasMatch())
            named = table;
    }
    return named;
}

QString firstCapture(const QString &text, const QRegularExpression &re)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString unquoted(QString name)
{
    name.remove(QLatin1Char('"'));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1) : name;
}

QString missingTableText(const QString &table)
{
    return QStringLiteral("数据库中没有数据表%1,账套不完整,请数据库管理员修复!").arg(table);
}

const QString kBusyText = QStringLiteral("数据正被其他用户使用,请稍后再试!");
const QString kConnectionText = QStringLiteral("与数据库服务器的连接已经中断!");

// A failure that names no cause the user can act on: what was read or changed, and the code for the
// administrator.
QString generalText(const QString &sql, const QString &code)
{
    const QString table = tableOfStatement(sql);
    const QString what = table.isEmpty() ? QStringLiteral("访问数据库")
                                         : (isRead(sql) ? QStringLiteral("读取数据表") : QStringLiteral("修改数据表")) + table;
    return code.isEmpty() ? QStringLiteral("%1时数据库服务器报告了错误!").arg(what)
                          : QStringLiteral("%1时数据库服务器报告了错误(错误代码%2)!").arg(what, code);
}

QString postgresText(const QSqlError &error, const QString &sql, const QString &login)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    if (code == QLatin1String("42501")) {
        // A table the statement does not name (a sequence, one a view reads): the English text's.
        static const QRegularExpression denied(QStringLiteral("permission denied for (?:table|relation|view|materialized view|sequence) (\\S+)"));
        QString table = tableNamedBy(text, sql);
        if (table.isEmpty())
            table = unquoted(firstCapture(text, denied));
        if (!table.isEmpty())
            return noTableRightText(login, table, isRead(sql));
        return QStringLiteral("登录名%1没有执行这个操作的权限,请数据库管理员授予权限!").arg(login.isEmpty() ? QStringLiteral("sa") : login);
    }
    if (code == QLatin1String("42P01")) {
        static const QRegularExpression missing(QStringLiteral("relation \"?([^\" ]+)\"? does not exist"));
        QString table = tableNamedBy(text, sql);
        if (table.isEmpty())
            table = unquoted(firstCapture(text, missing));
        if (!table.isEmpty())
            return missingTableText(table);
        return generalText(sql, code);
    }
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("40001"))
        return kBusyText;
    if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P"))
        || (code.isEmpty() && error.type() == QSqlError::ConnectionError))
        return kConnectionText;
    if (code.startsWith(QLatin1String("53")))
        return QStringLiteral("数据库服务器的磁盘空间或内存不足!");
    if (code == QLatin1String("22012"))
        return QStringLiteral("计算时出现除数为零,数据库服务器没有执行这个操作!");
    if (code == QLatin1String("23505"))
        return QStringLiteral("数据表%1中已经有相同的数据!").arg(tableOfStatement(sql));
    return generalText(sql, code);
}

QString sqliteText(const QSqlError &error, const QString &sql)
{
    const QString text = error.databaseText();
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    static const QRegularExpression missing(QStringLiteral("no such table: (?:\\w+\\.)?(\\w+)"));
    const QString table = firstCapture(text, missing);
    if (!table.isEmpty())
        return missingTableText(table);
    if (!ok)
        return generalText(sql, QString());
    switch (code) {
    case 5:   // SQLITE_BUSY
    case 6:   // SQLITE_LOCKED
        return kBusyText;
    case 8:   // SQLITE_READONLY
        return QStringLiteral("数据库文件是只读的,不能修改数据!");
    case 13:  // SQLITE_FULL
        return QStringLiteral("磁盘空间不足!");
    case 10:  // SQLITE_IOERR
    case 11:  // SQLITE_CORRUPT
    case 26:  // SQLITE_NOTADB
        return QStringLiteral("数据库文件已经损坏或无法读取!");
    case 14:  // SQLITE_CANTOPEN
        return QStringLiteral("无法打开数据库文件!");
    case 19:  // SQLITE_CONSTRAINT
        if (text.contains(QLatin1String("UNIQUE")))
            return QStringLiteral("数据表%1中已经有相同的数据!").arg(tableOfStatement(sql));
        break;
    default:
        break;
    }
    return generalText(sql, QString::number(code));
}

} // namespace

QString noTableRightText(const QString &login, const QString &table, bool read)
{
    return QStringLiteral("登录名%1没有%2数据表%3的权限,请数据库管理员授予权限!")
        .arg(login.isEmpty() ? QStringLiteral("sa") : login, read ? QStringLiteral("读取") : QStringLiteral("修改"), table);
}

DbError serverFailure(const QSqlError &error, const QString &sql, Engine engine, const QString &login)
{
    const QString message = engine == Engine::Postgres ? postgresText(error, sql, login) : sqliteText(error, sql);
    return DbError(message, error.text());
}

QString dbFailureText(const QString &failed, const DbError &error)
{
    const QString cause = error.message();
    if (cause.isEmpty() || cause == failed)
        return failed;
    if (failed.isEmpty())
        return cause;
    return failed + QLatin1Char('\n') + cause;
}

void showDbFailure(const QString &failed, const DbError &error, QWidget *parent)
{
    showInfo(dbFailureText(failed, error), parent);
}

} // namespace kv
