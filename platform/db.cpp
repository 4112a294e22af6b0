#include "db.h"
#include "actingas.h"
#include "dbfailure.h"
#include "numbers.h"
#include "paths.h"
#include "settings.h"
#include "sqlitelog.h"
#include "textfold.h"
#include "nextrow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <sqlite3.h>
#include <thread>
#include <utility>

namespace kv {

bool nextRow(QSqlQuery &q)
{
    if (q.next())
        return true;
    const QSqlError error = q.lastError();
    if (!error.isValid())
        return false;
    throw statementFailure(error, q.lastQuery(), q.driver());
}

// ---- ServerAddress ----

QString ServerAddress::defaultDataDir()
{
    const QString env = qEnvironmentVariable("KORVANE_DB_DIR");
    const QString dir = env.isEmpty() ? dataHome() + QStringLiteral("/server") : env;
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

ServerAddress ServerAddress::embedded(const QString &dir)
{
    ServerAddress a;
    a.engine = Engine::Sqlite;
    a.dataDir = dir.isEmpty() ? defaultDataDir() : dir;
    return a;
}

ServerAddress ServerAddress::fromSettings(const ConnectionSettings &s, const QString &plainPassword)
{
    if (s.isEmbedded()) {
        ServerAddress a = embedded();
        a.lockTimeoutMs = s.lockTimeoutMs;
        return a;
    }
    ServerAddress a;
    a.engine = Engine::Postgres;
    a.host = s.dataSource.trimmed();
    bool ok = false;
    const int port = s.port.trimmed().toInt(&ok);
    a.port = ok && port > 0 ? port : 5432;
    a.login = s.login.isEmpty() ? QStringLiteral("sa") : s.login;
    a.password = plainPassword;
    a.lockTimeoutMs = s.lockTimeoutMs;
    return a;
}

// ---- SqlDialect ----

QString SqlDialect::serverNowSql() const
{
    return QStringLiteral("select ") + serverNowExpr() + QStringLiteral(" as thetime");
}

QString SqlDialect::serverNowExpr() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("datetime('now','localtime')") : QStringLiteral("localtimestamp(0)");
}

QString SqlDialect::ciEquals(const QString &column) const
{
    return QStringLiteral("%1(%2) = %1(?)").arg(kFoldFunction, column);
}

QString SqlDialect::ciSame(const QString &outer, const QString &indexed) const
{
    return QStringLiteral("%1(%2) = %1(%3)").arg(kFoldFunction, indexed, outer);
}

QString SqlDialect::ciKey(const QString &expr) const
{
    return QStringLiteral("%1(%2)").arg(kFoldFunction, expr);
}

QString SqlDialect::ciOrder(const QString &expr, bool descending)
{
    return expr + QStringLiteral(" COLLATE ") + kNameCollation + (descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" NULLS FIRST"));
}

QString SqlDialect::withNameCollation(const QString &sql) const
{
    if (!m_sessionCollation)
        return sql;
    // ciOrder's own words: no value ever stands in the text (values are bound), so nothing else matches.
    static const QRegularExpression named(QStringLiteral("\\bCOLLATE\\s+") + kNameCollation + QStringLiteral("\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QString session = QStringLiteral("COLLATE pg_temp.") + kNameCollation;
    if (!sql.contains(kNameCollation, Qt::CaseInsensitive))
        return sql;
    return QString(sql).replace(named, session);
}

bool sameText(const QString &a, const QString &b)
{
    return sameFolded(a, b);
}

QString SqlDialect::ciLike(const QString &column) const
{
    // Both sides folded as equality folds them (trailing blanks kept: a pattern compares them). No
    // escape character on either engine: a backslash the user types is an ordinary character, as
    // it was under the original server.
    const QString like = QStringLiteral("%1(%2) LIKE %1(?)").arg(kCaseFoldFunction, column);
    return m_engine == Engine::Sqlite ? like : like + QStringLiteral(" ESCAPE ''");
}

int SqlDialect::maskDecimals(const QString &mask)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
}

QString SqlDialect::roundedToMask(const QString &expr) const
{
    // One text for both engines: SQLite's round(x, n) is the program's (registered at connect).
    return QStringLiteral("round(CAST(%1 AS NUMERIC), CAST(? AS INTEGER))").arg(expr);
}

namespace {

// round(x, decimals): kv::roundWithMask in SQL, so that the embedded engine rounds exactly as the
// program does (its built-in round() nudges the value first); NULL stays NULL.
void maskRoundSql(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    static const QStringList masks = [] {
        QStringList m{QStringLiteral("0")};
        for (int i = 1; i <= 15; ++i)
            m << QStringLiteral("0.") + QString(i, QLatin1Char('#'));
        return m;
    }();
    const int decimals = std::clamp(sqlite3_value_int(argv[1]), 0, 15);
    sqlite3_result_double(context, roundWithMask(sqlite3_value_double(argv[0]), masks.at(decimals)));
}

// How long a connection waits at least for another program's write lock before its statement fails
// (a longer lock timeout in the settings extends it).
constexpr int kSqliteBusyMs = 10000;

// SQLite's own busy wait backs off to 100 ms naps, so a program that has waited long keeps losing
// the lock to ones that have just started waiting, and several programs saving at once can starve
// one of them past its limit. Short naps with a little jitter give each waiter a fair chance.
int fairBusyWait(void *limitMs, int attempt)
{
    thread_local std::chrono::steady_clock::time_point start;
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0)
        start = now;
    if (now - start >= std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(limitMs)))
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(500 + QRandomGenerator::global()->bounded(1500)));
    return 1;
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3 *const *>(h.constData()) : nullptr;
}

// The program's own SQL functions on an SQLite connection, and its busy wait.
bool registerSqliteFunctions(const QSqlDatabase &db, QString *error, int busyMs = kSqliteBusyMs)
{
    sqlite3 *handle = sqliteHandle(db);
    if (handle && sqlite3_busy_handler(handle, fairBusyWait, reinterpret_cast<void *>(std::intptr_t(std::max(busyMs, kSqliteBusyMs)))) == SQLITE_OK
        && sqlite3_create_function_v2(handle, "round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, maskRoundSql, nullptr,
                                             nullptr, nullptr) == SQLITE_OK
        && registerSqliteFolds(handle))
        return true;
    if (error) *error = QStringLiteral("无法注册数据库函数!");
    return false;
}

} // namespace

QString SqlDialect::forUpdate() const
{
    // SQLite transactions are opened with BEGIN IMMEDIATE, which already holds the write lock.
    return m_engine == Engine::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

QString SqlDialect::identityType() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                                      : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}

QString SqlDialect::textType(int length) const
{
    if (length <= 0)
        return QStringLiteral("TEXT");
    return m_engine == Engine::Sqlite ? QStringLiteral("TEXT") : QStringLiteral("VARCHAR(%1)").arg(length);
}

QString SqlDialect::decimalType() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("REAL") : QStringLiteral("NUMERIC");
}

QString SqlDialect::dateTimeType() const
{
    return m_engine == Engine::Sqlite ? QStringLiteral("TEXT") : QStringLiteral("TIMESTAMP(0)");
}

QVariant SqlDialect::toDb(const QVariant &v) const
{
    if (v.isNull())
        return v;
    if (v.typeId() != QMetaType::QDateTime && v.typeId() != QMetaType::QDate)
        return v;
    const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
    if (m_engine != Engine::Sqlite)
        return dt;
    // The embedded engine compares the texts, which sort as times only with four-digit years: a
    // time past 9999 (the day after 9999-12-31, a period's end) comes after every other there, as
    // on PostgreSQL.
    return dt.date().year() > 9999 ? QStringLiteral("9999-12-31 24:00:00") : dateTimeText(dt);
}

QString dateTimeText(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime dateTimeOf(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString();
    QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid())
        dt = QDate::fromString(s, QStringLiteral("yyyy-MM-dd")).startOfDay();
    return dt;
}

bool isSafeIdentifier(const QString &name)
{
    static const QRegularExpression rx(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,49}$"));
    return rx.match(name).hasMatch();
}

QString quoteIdentifier(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// ---- Database ----

static QString newConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kv_%1").arg(++counter);
}

namespace {

// The prepared statements of the static connections destroyed after main returns: never destroyed,
// and held here so that the process ends with them still reachable.
struct StatementsAtExit {
    QHash<QString, QSqlQuery> statements;
    StatementsAtExit *next;
};
StatementsAtExit *statementsAtExit = nullptr;

} // namespace

Database::Database() : m_connectionName(newConnectionName()) {}

Database::~Database()
{
    // A static connection (the session's) is destroyed after main returns, when Qt SQL's own
    // registry may already be gone; the process end closes it then.
    if (QCoreApplication::instance())
        close();
    else  // its prepared statements must not reach a driver that is already gone either
        statementsAtExit = new StatementsAtExit{std::move(m_statements), statementsAtExit};
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && handle().isOpen();
}

QString Database::filePath() const
{
    return m_server.engine == Engine::Sqlite ? handle().databaseName() : QString();
}

bool Database::open(const ServerAddress &server, const QString &database, QString *error, bool create)
{
    close();
    m_server = server;
    m_dialect = SqlDialect(server.engine);
    m_database = database;
    m_inTransaction = false;
    m_openFailure = OpenFailure::Connect;
    const bool isMaster = database == masterName();
    if (!isMaster && !isSafeIdentifier(database)) {
        if (error) *error = QStringLiteral("数据库名称不合法: %1").arg(database);
        return false;
    }
    // Held until the file is open: no log of another file is laid over it (sqlitelog.h).
    std::unique_ptr<sqlitelog::Opening> opening;
    if (server.engine == Engine::Sqlite) {
        QDir().mkpath(server.dataDir);
        const QString file = server.dataDir + QLatin1Char('/') + database + QStringLiteral(".db");
        if (!isMaster && !create && !QFileInfo::exists(file)) {
            if (error) *error = QStringLiteral("数据库 %1 不存在!").arg(database);
            return false;
        }
        opening = std::make_unique<sqlitelog::Opening>(file);
        if (!opening->error().isEmpty()) {
            if (error) *error = opening->error();
            return false;
        }
    }
    // The connection's handle lives in this block only: close() cannot remove a connection that a
    // handle still holds (Qt warns that it "is still in use").
    {
        QSqlDatabase db;
        if (server.engine == Engine::Sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
            db.setDatabaseName(server.dataDir + QLatin1Char('/') + database + QStringLiteral(".db"));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
            db.setHostName(server.host);
            db.setPort(server.port);
            db.setUserName(server.login);
            db.setPassword(server.password);
            db.setDatabaseName(isMaster ? QStringLiteral("postgres") : database.toLower());
            db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        }
        if (!db.open()) {
            const QString text = db.lastError().text();
            if (error) *error = text.isEmpty() ? QStringLiteral("无法连接数据库服务器!") : text;
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connectionName);
            return false;
        }
        db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        // nextRow() names this login when a read refused partway says whose right is missing, and
        // finds the embedded server's file gone when it was removed or replaced meanwhile.
        markConnection(db.driver(), server.login, server.engine == Engine::Sqlite ? db.databaseName() : QString());
        if (server.engine == Engine::Sqlite && !registerSqliteFunctions(db, error, server.lockTimeoutMs)) {
            db = QSqlDatabase();
            close();
            return false;
        }
    }
    try {
        if (server.engine == Engine::Sqlite) {
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // Every commit reaches the disk before it is reported: a saved document survives a
            // power failure.
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
        } else {
            exec(QStringLiteral("SET client_min_messages TO WARNING"));
            exec(QStringLiteral("select set_config('lock_timeout', ?, false)"), {QStringLiteral("%1ms").arg(qMax(1, server.lockTimeoutMs))});
            provideNameCollation();
        }
    } catch (const DbError &e) {
        if (error) *error = e.message();
        close();
        return false;
    }
    m_fileId.clear();
    if (opening) {
        m_fileId = sqlitelog::fileIdentity(filePath());
        m_logId = opening->opened();
        if (m_setAside.isEmpty() && !opening->setAside().isEmpty())
            m_setAside = opening->setAside();
    }
    m_openFailure = OpenFailure::None;
    return true;
}

void Database::provideNameCollation()
{
    // Whether the collation is there; the database's owner, whether the login is that role or a
    // member of it, whether the collation there is the login's own, the login, and the role the
    // session runs as (the login, or the one the server's setting has it act as).
    const QVariantList state = firstRow(QStringLiteral(
        "select to_regcollation(?) is not null, pg_get_userbyid(d.datdba), pg_has_role(r.oid, d.datdba, 'MEMBER'), "
        "coalesce((select c.collowner = r.oid from pg_catalog.pg_collation c where c.oid = to_regcollation(?)), false), r.rolname, "
        "current_user from pg_catalog.pg_database d, pg_catalog.pg_roles r where d.datname = current_database() and r.rolname = session_user"),
        {kNameCollation, kNameCollation});
    // Whom it belongs to. In an account set the database's owner when the login is that role or a
    // member of it, else the role the session runs as. In the master database, whose owner is the
    // server's superuser, the role of the account-set list, as the list is; no such role (a login
    // that neither belongs to the list's owner nor may make the list) makes nothing there.
    const bool master = m_database == masterName();
    const QString maker = master ? accountListRole(*this) : (state.value(2).toBool() ? state.value(1).toString() : QString());
    const QString login = state.value(4).toString();
    const QString session = state.value(5).toString();
    if (state.value(0).toBool()) {
        // Made by a member of that role as itself (an earlier version did): the role takes it over,
        // so that it stays the role's whoever restores or changes the set, and the member owns
        // nothing there. A refusal leaves it as it was and orders no differently.
        if (!maker.isEmpty() && maker != login && state.value(3).toBool()) {
            try {
                exec(QStringLiteral("ALTER COLLATION %1 OWNER TO %2").arg(kNameCollation, quoteIdentifier(maker)));
            } catch (const DbError &) {
            }
        }
        return;
    }
    // A database made before the collation (an older account set or dump, the maintenance database).
    // A login that may create objects in the schema makes it there once for everyone, as the role it
    // belongs to; a session that made it at the same time is no fault.
    if ((!master || !maker.isEmpty())
        && scalar(QStringLiteral("select coalesce(has_schema_privilege(?, current_schema(), 'CREATE'), false)"),
                  {maker.isEmpty() ? session : maker}).toBool()) {
        try {
            ActingAs acting(*this, maker);
            exec(postgresCollationStatement());
            return;
        } catch (const DbError &) {
            if (scalar(QStringLiteral("select to_regcollation(?) is not null"), {kNameCollation}).toBool())
                return;
        }
    }
    // Any other login (the office's computers' role) orders by a copy of its own for the session:
    // the same ICU rules, so the same order, and nothing is left in the database.
    try {
        exec(postgresCollationStatement(QStringLiteral("pg_temp")));
        m_dialect.m_sessionCollation = true;
        return;
    } catch (const DbError &) {
    }
    m_openFailure = OpenFailure::NameOrder;
    if (!scalar(QStringLiteral("select exists (select 1 from pg_catalog.pg_collation where collprovider = 'i')")).toBool())
        throw DbError(QStringLiteral("数据库服务器不支持ICU排序规则,无法按名称排序,请使用带ICU支持的PostgreSQL服务器!"));
    throw DbError(QStringLiteral("%1在数据库%2中既没有模式public的CREATE权限,也没有TEMPORARY权限,无法建立名称排序规则%3,"
                                 "请数据库管理员授予其中一项权限!")
                      .arg(refusedAs(login, session, kStatementJob), handle().databaseName(), kNameCollation));
}

QString accountListRole(Database &master)
{
    if (master.engine() != Engine::Postgres)
        return {};
    const QVariantList list = master.firstRow(QStringLiteral(
        "select to_regclass(?) is not null, (select pg_get_userbyid(c.relowner) from pg_catalog.pg_class c "
        "where c.oid = to_regclass(?) and pg_has_role(session_user, c.relowner, 'MEMBER'))"),
        {kAccountList, kAccountList});
    if (list.value(0).toBool())
        return list.value(1).toString();
    return master.scalar(QStringLiteral(
        "select r.rolname from pg_catalog.pg_roles r where (r.rolcreatedb or r.rolsuper) and pg_has_role(session_user, r.oid, 'MEMBER') "
        "order by r.rolname = session_user desc, coalesce(has_schema_privilege(r.oid, current_schema(), 'CREATE'), false) desc, "
        "r.rolname limit 1")).toString();
}

ActingAs::ActingAs(Database &db, const QString &role) : m_db(db)
{
    // Compared with the role the statements run as now, not with the login: a login whose sessions
    // act as another role by the server's setting must be set back to itself to act as itself.
    if (db.engine() != Engine::Postgres || role.isEmpty() || role == db.scalar(QStringLiteral("select current_user")).toString())
        return;
    m_before = actingRole(db.handle().driver());
    db.exec(QStringLiteral("SET ROLE %1").arg(quoteIdentifier(role)));
    markActingRole(db.handle().driver(), role);
    m_acting = true;
}

ActingAs::~ActingAs()
{
    if (!m_acting)
        return;
    // Back to the role acted as before, or the session's own. A connection the server has dropped
    // meanwhile has no role left to set.
    try {
        m_db.exec(m_before.isEmpty() ? QStringLiteral("RESET ROLE") : QStringLiteral("SET ROLE %1").arg(quoteIdentifier(m_before)));
    } catch (const DbError &) {
    }
    markActingRole(m_db.handle().driver(), m_before);
}

bool Database::openFile(const QString &path, bool readOnly, QString *error)
{
    close();
    m_server = ServerAddress::embedded(QFileInfo(path).absolutePath());
    m_dialect = SqlDialect(Engine::Sqlite);
    m_database = QFileInfo(path).completeBaseName();
    m_inTransaction = false;
    if (readOnly && !QFileInfo(path).isFile()) {
        if (error) *error = QStringLiteral("文件 %1 不存在!").arg(path);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(path);
    if (readOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        if (error) *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
        return false;
    }
    db.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!registerSqliteFunctions(db, error)) {
        db = QSqlDatabase();
        close();
        return false;
    }
    return true;
}

QString Database::setAsideNotice() const
{
    if (m_setAside.isEmpty())
        return QString();
    return sqlitelog::notice(m_setAside, isOpen() ? sqlitelog::connectedToTheNewFile() : QString());
}

void Database::close()
{
    m_setAside = {};
    dropStatements();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    // Set only on an embedded connection that open() completed.
    const QString logId = std::exchange(m_logId, QString());
    const QString file = logId.isEmpty() ? QString() : filePath();
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        // Another file took the path: this connection's log and file are kept before it lets go of them.
        if (!file.isEmpty() && db.isOpen() && connectionGone(db.driver()) && QFileInfo::exists(file)) {
            const sqlitelog::SetAside kept = sqlitelog::keepReplaced(sqliteHandle(db), file, logId);
            if (!kept.isEmpty())
                m_setAside = kept;
        }
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    m_inTransaction = false;
    if (!file.isEmpty())
        sqlitelog::closed(file);
}

namespace {
// Only writes are kept prepared for exec(): a caller may still be reading an earlier select's rows
// when the same text runs again, and an unfinished select would hold an SQLite read snapshot.
bool isWrite(const QString &sql)
{
    const QString head = sql.trimmed().left(6).toLower();
    return head == QLatin1String("insert") || head == QLatin1String("update") || head == QLatin1String("delete");
}
bool isCachedWrite(const QString &sql)
{
    return isWrite(sql) && !sql.contains(QLatin1String("returning"), Qt::CaseInsensitive);
}
// The embedded engine writes on into a file removed or replaced since it was opened, where the
// write is lost: a write of its own, and every commit, first asks whether the file is still there.
void requireFileThere(const Database &db)
{
    if (db.engine() == Engine::Sqlite && connectionGone(db.handle().driver()))
        throw connectionLost(QStringLiteral("the database file %1 was removed or replaced").arg(db.filePath()));
}
constexpr int kMaxStatements = 64;
std::function<void(const QString &)> &statementWatcher()
{
    static std::function<void(const QString &)> w;
    return w;
}
} // namespace

void Database::setStatementWatcher(std::function<void(const QString &)> watcher)
{
    statementWatcher() = std::move(watcher);
}

void Database::dropStatements()
{
    for (auto &q : m_statements)
        q.finish();
    m_statements.clear();
    m_statementOrder.clear();
}

QSqlQuery &Database::prepared(const QString &sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        if (m_statementOrder.constLast() != sql) {
            m_statementOrder.removeOne(sql);
            m_statementOrder.append(sql);
        }
        return *it;
    }
    if (m_statements.size() >= kMaxStatements)
        m_statements.remove(m_statementOrder.takeFirst());
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (!q.prepare(m_dialect.withNameCollation(sql)))
        throw statementFailure(q.lastError(), sql, q.driver());
    m_statementOrder.append(sql);
    return *m_statements.insert(sql, std::move(q));
}

void Database::bindAndRun(QSqlQuery &q, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect.toDb(params[i]));
    if (!q.exec())
        throw statementFailure(q.lastError(), q.lastQuery(), q.driver());
}

void Database::checkConnection(const QString &sql) const
{
    // Every statement passes here once, before it runs.
    if (statementWatcher())
        statementWatcher()(sql);
    if (!isOpen()) {
        // Opened and not closed since: the server dropped the connection.
        if (QSqlDatabase::contains(m_connectionName))
            throw connectionLost(handle().lastError().text());
        throw DbError(QStringLiteral("数据库连接没有打开!"));
    }
    if (!m_inTransaction && isWrite(sql))
        requireFileThere(*this);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &params)
{
    checkConnection(sql);
    if (!params.isEmpty() && isCachedWrite(sql)) {
        QSqlQuery &q = prepared(sql);
        bindAndRun(q, params);
        // The caller's handle shares the prepared statement (for its affected rows), which stays here.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        return q;
        QT_WARNING_POP
    }
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        if (!q.exec(m_dialect.withNameCollation(sql)))
            throw statementFailure(q.lastError(), sql, q.driver());
        return q;
    }
    if (!q.prepare(m_dialect.withNameCollation(sql)))
        throw statementFailure(q.lastError(), sql, q.driver());
    bindAndRun(q, params);
    return q;
}

QVariant Database::scalar(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty() || isCachedWrite(sql)) {
        QSqlQuery q = exec(sql, params);
        return nextRow(q) ? q.value(0) : QVariant();
    }
    checkConnection(sql);
    QSqlQuery &q = prepared(sql);
    bindAndRun(q, params);
    QVariant v;
    try {
        v = nextRow(q) ? q.value(0) : QVariant();
    } catch (const DbError &) {
        q.finish();
        throw;
    }
    q.finish();  // no read snapshot or open portal stays behind
    return v;
}

QList<QVariantList> Database::rows(const QString &sql, const QVariantList &params, int limit)
{
    checkConnection(sql);
    QSqlQuery &q = prepared(sql);
    bindAndRun(q, params);
    QList<QVariantList> out;
    const int columns = q.record().count();
    try {
        while ((limit < 0 || out.size() < limit) && nextRow(q)) {
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << q.value(c);
            out << row;
        }
    } catch (const DbError &) {
        q.finish();
        throw;
    }
    q.finish();
    return out;
}

QVariantList Database::firstRow(const QString &sql, const QVariantList &params)
{
    const QList<QVariantList> one = rows(sql, params, 1);
    return one.isEmpty() ? QVariantList() : one.first();
}

bool Database::keyExists(const QString &table, const QString &column, const QVariant &value)
{
    return scalar(QStringLiteral("select 1 from ") + table + QStringLiteral(" where ") + m_dialect.ciEquals(column)
                      + QStringLiteral(" limit 1"),
                  {value})
        .isValid();
}

int Database::execAffected(const QString &sql, const QVariantList &params)
{
    QSqlQuery q = exec(sql, params);
    return q.numRowsAffected();
}

void Database::begin()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("事务已经开始!"));
    // SQLite takes the write lock at once so that counter draws of two programs never interleave.
    exec(m_dialect.engine() == Engine::Sqlite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void Database::commit()
{
    requireFileThere(*this);  // the caller's Transaction rolls back
    exec(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Database::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    exec(QStringLiteral("ROLLBACK"));
}

QDateTime Database::serverNow()
{
    return dateTimeOf(scalar(m_dialect.serverNowSql()));
}

bool Database::tableExists(const QString &table)
{
    const QString sql = engine() == Engine::Sqlite
        ? QStringLiteral("select 1 from sqlite_master where type = 'table' and lower(name) = lower(?)")
        // The catalogue, not information_schema: that view hides the tables this login may not
        // read, and a table that exists must never be taken for missing.
        : QStringLiteral("select 1 from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                         "where n.nspname = current_schema() and c.relkind in ('r', 'p', 'v', 'm', 'f') "
                         "and lower(c.relname) = lower(?)");
    return scalar(sql, {table}).isValid();
}

bool Database::ping()
{
    // The embedded engine answers from the file it holds open even after another took its place.
    if (engine() == Engine::Sqlite && isOpen() && connectionGone(handle().driver()))
        return false;
    try {
        return scalar(QStringLiteral("select 1 as a")).toInt() == 1;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace kv
