/*
 * Gives a test a server to work on and takes its account sets off again when the test ends.
 * KV_TEST_SERVER skips the test or builds a TestServer in it, whose constructor picks the address,
 * opens the master database and prepares its table. Names handed out by newName or passed to
 * create go into one list, and the destructor walks that list over the same master connection, so
 * a set missing from the list stays on the server.
 */
#pragma once
// A server for one test: a fresh embedded folder, or the test run's PostgreSQL server; the account
// sets a test makes on it are removed again.

#include "schema/archive.h"
#include "schema/schema.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

namespace kvtest {

class TestServer {
public:
    explicit TestServer(kv::Engine engine = wantsPostgres() ? kv::Engine::Postgres : kv::Engine::Sqlite)
    {
        if (engine == kv::Engine::Postgres) {
            if (!postgresAvailable()) {
                m_error = QStringLiteral("no PostgreSQL server configured");
                return;
            }
            server.engine = kv::Engine::Postgres;
            server.host = qEnvironmentVariable("KORVANE_TEST_PG_HOST");
            server.port = qEnvironmentVariableIntValue("KORVANE_TEST_PG_PORT");
            // qEnvironmentVariableIntValue gives 0 for a variable that is unset or not a number,
            // so both cases end at 5432.
            if (server.port == 0)
                server.port = 5432;
            server.login = qEnvironmentVariable("KORVANE_TEST_PG_USER", QStringLiteral("sa"));
            server.password = qEnvironmentVariable("KORVANE_TEST_PG_PASSWORD");
        } else {
            server = kv::ServerAddress::embedded(m_dir.path() + QStringLiteral("/server"));
        }
        m_ok = master.open(server, kv::Database::masterName(), &m_error);
        if (m_ok)
            kv::schema::ensureMasterTable(master);
    }
    ~TestServer()
    {
        // Each name has its own try, so one set that cannot be removed does not keep the others on
        // the server.
        for (const QString &n : m_names) {
            try {
                master.exec(QStringLiteral("delete from sp_qrn_ztxxb where lower(sjkmc) = lower(?)"), {n});
                if (server.engine == kv::Engine::Postgres || kv::accountsets::databaseExists(master, n))
                    kv::accountsets::dropDatabase(master, n);
            } catch (const kv::DbError &e) {
                // Left on the server: say which and why.
                qWarning("account set %s not removed: %s", qPrintable(n), qPrintable(e.message()));
            }
        }
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    // A database name nobody uses yet, cleaned up afterwards.
    QString newName(const QString &prefix = QStringLiteral("zt"))
    {
        const QString n = prefix + QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_names << n;
        return n;
    }
    void forget(const QString &n) { m_names.removeAll(n); }
    // Creates an account set from the shipped template.
    void create(const QString &sjkmc, const QString &ztmc, const QString &bz = QString())
    {
        // Recorded before the creation, so a set that fails halfway is still cleaned up; a name
        // from newName is on the list already.
        if (!m_names.contains(sjkmc))
            m_names << sjkmc;
        kv::accountsets::create(master, {sjkmc, ztmc, bz}, templateFile());
    }
    static QString templateFile() { return QCoreApplication::applicationDirPath() + QStringLiteral("/data/Korvane.sys"); }
    QString tempPath(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    kv::ServerAddress server;
    kv::Database master;

private:
    QTemporaryDir m_dir;
    QStringList m_names;
    QString m_error;
    bool m_ok = false;
};

} // namespace kvtest

// A macro because QSKIP and QVERIFY2 return from the function they stand in, which must be the
// test itself. Without further arguments the engine follows wantsPostgres().
#define KV_TEST_SERVER(var, ...)                                                           \
    if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())                           \
        QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");                   \
    kvtest::TestServer var{__VA_ARGS__};                                                   \
    QVERIFY2(var.ok(), qPrintable(var.error()))
