/*
 * Chooses the engine from environment variables and gives each test a throwaway account set on it.
 * The FreshAccountSet constructor creates the database, opens it and fills in the schema; the
 * destructor closes it and removes it again. Setup failures do not throw DbError to the test but
 * end in ok() being false with the reason in error().
 */
#include "testdb.h"
#include "schema/archive.h"
#include "schema/schema.h"

#include <QUuid>

namespace kvtest {

bool wantsPostgres()
{
    return qEnvironmentVariable("KORVANE_TEST_ENGINE") == QLatin1String("pg");
}

bool postgresAvailable()
{
    return !qEnvironmentVariable("KORVANE_TEST_PG_HOST").isEmpty();
}

QString engineName()
{
    return wantsPostgres() ? QStringLiteral("pg") : QStringLiteral("sqlite");
}

kv::ServerAddress testServer()
{
    kv::ServerAddress a;
    if (wantsPostgres()) {
        a.engine = kv::Engine::Postgres;
        a.host = qEnvironmentVariable("KORVANE_TEST_PG_HOST");
        a.port = qEnvironmentVariableIntValue("KORVANE_TEST_PG_PORT");
        // The integer reader returns 0 for an unset or non-numeric variable, so both cases fall
        // back to 5432.
        if (a.port == 0) a.port = 5432;
        a.login = qEnvironmentVariable("KORVANE_TEST_PG_USER", QStringLiteral("sa"));
        a.password = qEnvironmentVariable("KORVANE_TEST_PG_PASSWORD");
    }
    return a;
}

FreshAccountSet::FreshAccountSet()
{
    m_server = testServer();
    // Id128 yields bare hex digits, so the name is valid unquoted in CREATE DATABASE, where a
    // bound parameter is not possible.
    m_name = QStringLiteral("kvt") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    if (m_server.engine == kv::Engine::Sqlite) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_server.dataDir = m_dir->path();
    } else {
        kv::Database master;
        if (!master.open(m_server, kv::Database::masterName(), &m_error))
            return;
        try {
            master.exec(QStringLiteral("CREATE DATABASE %1").arg(m_name));
        } catch (const kv::DbError &e) {
            m_error = e.message();
            return;
        }
    }
    if (!m_db.open(m_server, m_name, &m_error, true))
        return;
    try {
        kv::schema::createAccountSet(m_db);
    } catch (const kv::DbError &e) {
        m_error = e.message();
        return;
    }
    // Reached only when every step succeeded; each early return leaves the flag false.
    m_ok = true;
}

FreshAccountSet::~FreshAccountSet()
{
    // Closed first so that this connection does not block the drop. On SQLite the folder goes with
    // m_dir, which is declared first and so destroyed last.
    m_db.close();
    if (m_server.engine == kv::Engine::Postgres) {
        kv::Database master;
        QString error;
        if (!master.open(m_server, kv::Database::masterName(), &error))
            qWarning("database %s not dropped: %s", qPrintable(m_name), qPrintable(error));
        else
            try {
                kv::accountsets::dropDatabase(master, m_name);
            } catch (const kv::DbError &e) {
                qWarning("database %s not dropped: %s", qPrintable(m_name), qPrintable(e.message()));
            }
    }
}

std::unique_ptr<kv::Database> FreshAccountSet::openAnother()
{
    // On failure the caller gets a null pointer and the reason replaces the text in error(), while
    // ok() stays as it was.
    auto db = std::make_unique<kv::Database>();
    if (!db->open(m_server, m_name, &m_error))
        return nullptr;
    return db;
}

} // namespace kvtest
