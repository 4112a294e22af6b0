#pragma once
// One connection per program over Qt SQL: SQLite files for the embedded server, PostgreSQL for a
// shared server. Values always travel as bound parameters; errors are thrown as DbError.

#include "sqlitelog.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>

namespace kv {

struct ConnectionSettings;

enum class Engine { Sqlite, Postgres };

// message() is always the system's own words (see dbfailure.h); detail() keeps the server's or the
// driver's text of a failure Database met, for a log.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &detail = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_detail(detail) {}
    QString message() const { return m_message; }
    QString detail() const { return m_detail; }
private:
    QString m_message;
    QString m_detail;
};

// Where the server is and how to log in to it.
struct ServerAddress {
    Engine engine = Engine::Sqlite;
    QString host;          // PostgreSQL host
    int port = 5432;
    QString login;         // PostgreSQL role
    QString password;      // plain text; never stored
    QString dataDir;       // embedded server: folder of master.db and the account-set files
    // A statement waiting this long for another session's lock fails instead of hanging (the
    // embedded server waits at least its own ten seconds).
    int lockTimeoutMs = 5000;

    // The embedded server's folder: KORVANE_DB_DIR, else "server" below the data home.
    static QString defaultDataDir();
    static ServerAddress fromSettings(const ConnectionSettings &s, const QString &plainPassword);
    static ServerAddress embedded(const QString &dir = QString());
};

// What differs between the two engines, in one place.
class SqlDialect {
public:
    explicit SqlDialect(Engine e) : m_engine(e) {}
    Engine engine() const { return m_engine; }
    QString serverNowSql() const;
    // The same time as an expression, for a statement that reads or writes it in passing.
    QString serverNowExpr() const;
    // Comparisons of codes and names as the original server's collation made them: letter case,
    // width and trailing blanks aside ("dw1 " is DW1; see textfold.h). Every unique index of a
    // text key is on the same fold, so it serves these and enforces that very equality.
    QString ciEquals(const QString &column) const;  // one bound value
    // The same comparison between two columns (a join); the index on the fold of `indexed` serves it.
    QString ciSame(const QString &outer, const QString &indexed) const;
    // The key a text groups and orders under: texts that ciEquals finds equal have one key, so a
    // report makes one row of them.
    QString ciKey(const QString &expr) const;
    QString ciLike(const QString &column) const;    // one bound value, the user's % and _ stay wildcards
    // An ORDER BY term of a name or code: the name collation (textfold.h), NULLs first ascending as
    // the original server sorted them, last descending. The same text on both engines.
    static QString ciOrder(const QString &expr, bool descending = false);
    // sql as this connection runs it: ciOrder's collation names the session's own copy of it when
    // the login could not find or make it in the database (Database::open), else sql unchanged.
    QString withNameCollation(const QString &sql) const;
    // Appended to a SELECT of a counter or stock row to hold it until the transaction ends.
    QString forUpdate() const;
    QString nullsFirst() const { return QStringLiteral(" NULLS FIRST"); }
    // `expr` rounded to the decimals of a number mask exactly as kv::roundWithMask rounds (SQLite:
    // that very function, registered with every connection as round(x, n); PostgreSQL: the exact
    // round of its decimals). Every value written to stock, and every sum that is compared, ordered by or divided
    // by, goes through it, so that equal amounts compare equal. The decimals are bound as the next
    // value after `expr`'s own: maskDecimals(mask).
    QString roundedToMask(const QString &expr) const;
    static int maskDecimals(const QString &mask);
    // Column types of the schema.
    QString identityType() const;
    QString textType(int length) const;
    QString decimalType() const;
    QString dateTimeType() const;
    QString integerType() const { return QStringLiteral("INTEGER"); }
    // Turns a value into the form the engine stores (dates as text on SQLite).
    QVariant toDb(const QVariant &v) const;
private:
    friend class Database;
    Engine m_engine;
    bool m_sessionCollation = false;
};

// The comparison ciEquals makes, for texts already read (kv::sameFolded).
bool sameText(const QString &a, const QString &b);

// A date-time read from either engine.
QDateTime dateTimeOf(const QVariant &v);
QString dateTimeText(const QDateTime &dt);  // "yyyy-MM-dd HH:mm:ss"

// An identifier that came from input (a database name): letters, digits and "_" only, starting with
// a letter, at most 50 characters.
bool isSafeIdentifier(const QString &name);
QString quoteIdentifier(const QString &name);

// Why the last Database::open failed: the server was not reached or refused the login, or the
// login got in but the database cannot give it the name order (the error says why).
enum class OpenFailure { None, Connect, NameOrder };

class Database {
public:
    Database();
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens the named database: an account set, or "master" (the embedded master.db, or the
    // PostgreSQL maintenance database). Returns false with a readable error.
    // create: an embedded account-set file that does not exist yet is made (else refused).
    bool open(const ServerAddress &server, const QString &database, QString *error = nullptr,
              bool create = false);
    // Opens an SQLite file directly (archives, templates); a missing file is made unless readOnly.
    bool openFile(const QString &path, bool readOnly, QString *error = nullptr);
    void close();
    bool isOpen() const;

    OpenFailure openFailure() const { return m_openFailure; }
    // The embedded server: what the last open() or close() set aside, in the user's words (the log
    // the file replaced under this connection or at its path left, and a copy of that file), to be
    // told; empty when nothing was.
    QString setAsideNotice() const;
    // The embedded server: the identity (sqlitelog::fileIdentity) of the file the last open() that
    // succeeded opened, kept after close() and failed opens: a reconnect tells by it whether it
    // reached the same file or another one put in its place.
    QString openedFileIdentity() const { return m_fileId; }

    Engine engine() const { return m_dialect.engine(); }
    const SqlDialect &dialect() const { return m_dialect; }
    const ServerAddress &server() const { return m_server; }
    QString databaseName() const { return m_database; }
    QSqlDatabase handle() const;
    // SQLite only: the file of the open database.
    QString filePath() const;

    // Runs one statement with positional "?" values; throws DbError. Writes with values (insert,
    // update, delete without RETURNING) reuse the connection's prepared statement for the same text.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {});
    // First column of the first row, or an invalid QVariant; statements with values are prepared
    // once per connection.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    // Every row of a read with values, through a statement kept prepared and finished before
    // returning (one round trip on a server, and no read snapshot left open).
    QList<QVariantList> rows(const QString &sql, const QVariantList &params, int limit = -1);
    // The first of those rows, or an empty list when there is none.
    QVariantList firstRow(const QString &sql, const QVariantList &params);
    // Rows affected by a write.
    int execAffected(const QString &sql, const QVariantList &params = {});
    // Whether a row of `table` has `column` equal to value, letter case aside (keys compare so
    // everywhere). table and column come from compiled-in names, never from input.
    bool keyExists(const QString &table, const QString &column, const QVariant &value);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    QDateTime serverNow();
    bool tableExists(const QString &table);
    // Quick check that the server still answers ("select 1 as a"), and on the embedded server that the
    // file opened is still the one at its path.
    bool ping();

    static QString masterName() { return QStringLiteral("master"); }

    // Tests: called with the text of every statement a connection is about to run (nullptr: none).
    static void setStatementWatcher(std::function<void(const QString &sql)> watcher);

private:
    QString m_connectionName;
    QString m_database;
    ServerAddress m_server;
    SqlDialect m_dialect{Engine::Sqlite};
    bool m_inTransaction = false;
    OpenFailure m_openFailure = OpenFailure::None;
    QString m_logId;     // the embedded file's log this connection opened with
    sqlitelog::SetAside m_setAside;
    QString m_fileId;

    // Throws DbError unless `sql` may run: the connection open (the lost connection when the server
    // dropped it), and for a write outside a transaction the embedded server's file still there.
    void checkConnection(const QString &sql) const;
    // PostgreSQL: makes the name collation available to this session (see open()); throws DbError.
    void provideNameCollation();
    // Prepared statements by text, most recently used last. A prepare costs PostgreSQL two more
    // round trips (PREPARE, DEALLOCATE) than running an already prepared statement.
    QSqlQuery &prepared(const QString &sql);
    void bindAndRun(QSqlQuery &q, const QVariantList &params);
    void dropStatements();
    QHash<QString, QSqlQuery> m_statements;
    QStringList m_statementOrder;
};

// Rolls back unless committed: every multi-row save goes through one.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    // A destructor must not throw: a rollback that fails (the connection lost) leaves the server to
    // end the transaction, and the failure that brought us here is the one the user is told.
    ~Transaction() { if (!m_done) { try { m_db.rollback(); } catch (...) {} } }
    void commit() { m_db.commit(); m_done = true; }
private:
    Database &m_db;
    bool m_done = false;
};

} // namespace kv
