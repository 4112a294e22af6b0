#include "dbfailure.h"
#include "dialogs.h"
#include "sqlitelog.h"

#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace kv {

namespace {

// Which of the given rights on a table the login lacks, asked of the server; nothing when it
// cannot be asked.
using MissingRights = std::function<std::optional<QStringList>(const QString &table, const QStringList &rights)>;

// A locking read (SELECT ... FOR UPDATE) needs the right to change the table, so it counts as a change.
bool isRead(const QString &sql)
{
    static const QRegularExpression read(QStringLiteral("^\\s*\\(?\\s*(select|with|values)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression locking(QStringLiteral("\\bfor\\s+(?:no\\s+key\\s+)?(?:update|share)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return read.match(sql).hasMatch() && !locking.match(sql).hasMatch();
}

// A name after FROM, INTO, UPDATE or JOIN; not a function read as rows (generate_series(1, 5)) nor
// the words that follow UPDATE in a locking read or an upsert. INSERT INTO t (columns) is a table.
const QRegularExpression &tableReference()
{
    static const QRegularExpression table(
        QStringLiteral("\\b(?|(?:from|join)\\s+([A-Za-z_][A-Za-z0-9_]*)(?![A-Za-z0-9_]|\\s*\\()"
                       "|(?:into|update)\\s+(?!(?:set|of|nowait|skip)\\b)([A-Za-z_][A-Za-z0-9_]*)(?![A-Za-z0-9_]))"),
        QRegularExpression::CaseInsensitiveOption);
    return table;
}

// The table a write changes, named at its head; empty for a read.
QString writtenTable(const QString &sql)
{
    static const QRegularExpression target(
        QStringLiteral("^\\s*(?:insert\\s+into|update|delete\\s+from)\\s+([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = target.match(sql);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

// The rights besides reading that a write, or a locking read, needs on the table it changes or locks.
QStringList changeRights(const QString &sql)
{
    static const QRegularExpression upsert(QStringLiteral("\\bon\\s+conflict\\b.*\\bdo\\s+update\\b"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression verb(QStringLiteral("^\\s*(insert|update|delete)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (isRead(sql))
        return {};
    const QString head = verb.match(sql).captured(1).toUpper();
    if (head.isEmpty())
        return {QStringLiteral("UPDATE")};  // a locking read
    if (head == QLatin1String("INSERT") && upsert.match(sql).hasMatch())
        return {head, QStringLiteral("UPDATE")};
    return {head};
}

// Whether the right refused on `table` is the right to read it. The server names the table, not the
// right, so its place in the statement decides: a table a plain read reads, or one a write only reads
// from (INSERT ... SELECT, UPDATE ... FROM), needs the right to read; the table a write changes and
// those a locking read locks need the right to change. A table the statement does not name (one a
// view or a trigger uses) is judged by the statement as a whole.
bool refusedRead(const QString &sql, const QString &table, bool named)
{
    if (isRead(sql))
        return true;
    const QString written = writtenTable(sql);
    return named && !written.isEmpty() && table != written;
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

// What a refusal's first line names, in the server's languages (its English, zh_CN and de texts).
QString refusedObject(const QString &line, bool sequence)
{
    static const QRegularExpression sequences(QStringLiteral(
        "permission denied for sequence \"?([^\\s\",]+)|对于序列 \"?([^\\s\",]+)|keine Berechtigung für Sequenz »?([^\\s«,]+)"));
    static const QRegularExpression tables(QStringLiteral(
        "permission denied for (?:table|relation|view|materialized view) \"?([^\\s\",]+)|对(?:表|视图|物化视图) \"?([^\\s\",]+)"
        "|keine Berechtigung für (?:Tabelle|Relation|Sicht|materialisierte Sicht) »?([^\\s«,]+)"));
    const QRegularExpressionMatch m = (sequence ? sequences : tables).match(line);
    if (!m.hasMatch())
        return QString();
    for (int i = 1; i <= m.lastCapturedIndex(); ++i)
        if (!m.captured(i).isEmpty())
            return unquoted(m.captured(i)).toLower();
    return QString();
}

// The statement ran as `role`, the login's own or one it acted as: the refusal is the role's.
QString refusalText(const QString &text, const QString &sql, const QString &login, const QString &role, const MissingRights &missing)
{
    const QString line = text.section(QLatin1Char('\n'), 0, 0);
    const QString who = refusedAs(login, role, kStatementJob);
    // A sequence that numbers a table's rows: the statement names the table, the server the sequence.
    const QString sequence = refusedObject(line, true);
    if (!sequence.isEmpty())
        return QStringLiteral("%1没有使用序列%2的权限,请数据库管理员授予权限!").arg(who, sequence);
    QString table = tableNamedBy(text, sql);
    const bool named = !table.isEmpty();
    if (!named)
        table = refusedObject(line, false);
    if (table.isEmpty())
        return QStringLiteral("%1没有执行这个操作的权限,请数据库管理员授予权限!").arg(who);
    bool read = refusedRead(sql, table, named);
    // A statement that reads the table it changes or locks (UPDATE ... WHERE, DELETE ... WHERE,
    // INSERT ... RETURNING or ON CONFLICT, SELECT ... FOR UPDATE) needs both rights, and the server's
    // text does not say which one it found missing: the server is asked which the login lacks.
    const QStringList change = named && !read && missing ? changeRights(sql) : QStringList();
    if (!change.isEmpty()) {
        if (const std::optional<QStringList> lacked = missing(table, QStringList{QStringLiteral("SELECT")} + change)) {
            const bool changeLacked = std::any_of(change.begin(), change.end(), [&](const QString &r) { return lacked->contains(r); });
            read = !changeLacked && lacked->contains(QStringLiteral("SELECT"));
        }
    }
    return noTableRightText(login, role, table, read);
}

QString postgresText(const QSqlError &error, const QString &sql, const QString &login, const QString &role, bool gone,
                     const MissingRights &missing)
{
    const QString code = error.nativeErrorCode();
    const QString text = error.databaseText();
    if (gone || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P"))
        || (code.isEmpty() && error.type() == QSqlError::ConnectionError))
        return kConnectionText;
    if (code == QLatin1String("42501"))
        return refusalText(text, sql, login, role, missing);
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
    if (code.startsWith(QLatin1String("53")))
        return QStringLiteral("数据库服务器的磁盘空间或内存不足!");
    if (code == QLatin1String("22012"))
        return QStringLiteral("计算时出现除数为零,数据库服务器没有执行这个操作!");
    if (code == QLatin1String("23505"))
        return QStringLiteral("数据表%1中已经有相同的数据!").arg(tableOfStatement(sql));
    return generalText(sql, code);
}

QString sqliteText(const QSqlError &error, const QString &sql, bool gone)
{
    if (gone)
        return kConnectionText;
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

QString refusedAs(const QString &login, const QString &role, const QString &job)
{
    const QString who = login.isEmpty() ? (role.isEmpty() ? QStringLiteral("sa") : role) : login;
    if (role.isEmpty() || role == who)
        return QStringLiteral("登录名") + who;
    return QStringLiteral("登录名%1以%2的身份%3,但%2").arg(who, role, job);
}

QString noTableRightText(const QString &login, const QString &role, const QString &table, bool read)
{
    return QStringLiteral("%1没有%2数据表%3的权限,请数据库管理员授予权限!")
        .arg(refusedAs(login, role, kStatementJob), read ? QStringLiteral("读取") : QStringLiteral("修改"), table);
}

namespace {

DbError failure(const QSqlError &error, const QString &sql, Engine engine, const QString &login, const QString &role, bool gone,
                const MissingRights &missing)
{
    const QString message =
        engine == Engine::Postgres ? postgresText(error, sql, login, role, gone, missing) : sqliteText(error, sql, gone);
    return DbError(message, error.text());
}

} // namespace

DbError serverFailure(const QSqlError &error, const QString &sql, Engine engine, const QString &login, bool gone)
{
    return failure(error, sql, engine, login, login, gone, {});
}

namespace {

constexpr const char *kLoginProperty = "kvLogin";
constexpr const char *kSessionRoleProperty = "kvSessionRole";
constexpr const char *kRoleProperty = "kvRole";
constexpr const char *kFileProperty = "kvFile";

template <class Handle> Handle *handleOf(const QSqlDriver *driver, const char *type, const char *alias = nullptr)
{
    const QVariant v = driver->handle();
    if (!v.isValid() || (qstrcmp(v.typeName(), type) != 0 && (!alias || qstrcmp(v.typeName(), alias) != 0)))
        return nullptr;
    return *static_cast<Handle *const *>(v.data());
}

// The role a new PostgreSQL session runs as: the login, or the role the server's setting has it act
// as (ALTER ROLE ... SET role); empty when it cannot be read.
QString sessionRole(PGconn *conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return QString();
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn, "select current_user"), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
        return QString();
    return QString::fromUtf8(PQgetvalue(result.get(), 0, 0));
}

} // namespace

void markConnection(QSqlDriver *driver, const QString &login, const QString &watchedFile)
{
    driver->setProperty(kLoginProperty, login);
    // Read once, on the connection just opened: after a refusal its transaction answers nothing.
    if (driver->dbmsType() == QSqlDriver::PostgreSQL)
        driver->setProperty(kSessionRoleProperty, sessionRole(handleOf<PGconn>(driver, "PGconn*", "pg_conn*")));
    if (!watchedFile.isEmpty())
        driver->setProperty(kFileProperty, QStringList{watchedFile, sqlitelog::fileIdentity(watchedFile)});
}

void markActingRole(QSqlDriver *driver, const QString &role)
{
    driver->setProperty(kRoleProperty, role);
}

QString actingRole(const QSqlDriver *driver)
{
    return driver ? driver->property(kRoleProperty).toString() : QString();
}

QString statementRole(const QSqlDriver *driver)
{
    // The role the program set (ActingAs), else the role the session started as, the login's or the
    // one the server's setting made it act as (RESET ROLE returns to that one).
    QString who;
    for (const char *property : {kRoleProperty, kSessionRoleProperty, kLoginProperty})
        if (who.isEmpty() && driver)
            who = driver->property(property).toString();
    return who;
}

QString statementLogin(const QSqlDriver *driver)
{
    return driver ? driver->property(kLoginProperty).toString() : QString();
}

bool connectionGone(const QSqlDriver *driver)
{
    if (!driver)
        return true;
    if (driver->dbmsType() == QSqlDriver::PostgreSQL) {
        // libpq marks the connection bad as soon as a statement finds the server gone.
        const PGconn *conn = handleOf<PGconn>(driver, "PGconn*", "pg_conn*");
        return !conn || PQstatus(conn) == CONNECTION_BAD;
    }
    // The embedded engine goes on with the file it holds open, removed or replaced or not: what is
    // written there no one will read.
    const QStringList watched = driver->property(kFileProperty).toStringList();
    if (watched.size() != 2)
        return false;
    if (!handleOf<sqlite3>(driver, "sqlite3*"))
        return true;
    return sqlitelog::fileIdentity(watched.at(0)) != watched.at(1);
}

bool waitedForLock(const DbError &error)
{
    return error.message() == kBusyText;
}

DbError connectionLost(const QString &detail)
{
    return DbError(kConnectionText, detail);
}

namespace {

// Which of `rights` on `table` the role `who` (the login of `conn`, or a role it runs as) lacks, as
// the server says; nothing when it cannot be asked. Asked on a connection of its own with the same
// login: the refused statement's transaction is aborted and answers nothing until its caller rolls it
// back, and a statement of ours on that connection must not get in the caller's way.
std::optional<QStringList> lackedRights(const PGconn *conn, const QString &who, const QString &table, const QStringList &rights)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return std::nullopt;
    const char *const keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", nullptr};
    const char *const values[] = {PQhost(conn), PQport(conn), PQdb(conn), PQuser(conn), PQpass(conn), "5", nullptr};
    const std::unique_ptr<PGconn, decltype(&PQfinish)> asked(PQconnectdbParams(keys, values, 0), &PQfinish);
    if (PQstatus(asked.get()) != CONNECTION_OK)
        return std::nullopt;
    const QByteArray name = table.toUtf8();
    const QByteArray role = who.toUtf8();
    QStringList lacked;
    for (const QString &right : rights) {
        const QByteArray r = right.toLatin1();
        const char *const params[] = {role.constData(), name.constData(), r.constData()};
        const std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexecParams(asked.get(), "select has_table_privilege($1::name, $2::text, $3::text)", 3, nullptr, params, nullptr, nullptr, 0),
            &PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
            return std::nullopt;
        if (qstrcmp(PQgetvalue(result.get(), 0, 0), "t") != 0)
            lacked << right;
    }
    return lacked;
}

} // namespace

DbError statementFailure(const QSqlError &error, const QString &sql, const QSqlDriver *driver)
{
    const bool postgres = driver && driver->dbmsType() == QSqlDriver::PostgreSQL;
    const QString who = statementRole(driver);
    MissingRights missing;
    if (postgres)
        missing = [driver, who](const QString &table, const QStringList &rights) {
            return lackedRights(handleOf<PGconn>(driver, "PGconn*", "pg_conn*"), who, table, rights);
        };
    return failure(error, sql, postgres ? Engine::Postgres : Engine::Sqlite, statementLogin(driver), who, connectionGone(driver), missing);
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

void closeFailedOpening(QDialog *dialog, const QString &told)
{
    showInfo(told, dialog);
    dialog->setEnabled(false);
    // Closed, a dialog kept for another showing takes input again then.
    QMetaObject::invokeMethod(dialog, [dialog] {
        dialog->done(QDialog::Rejected);
        dialog->setEnabled(true);
    }, Qt::QueuedConnection);
}

} // namespace kv
