#pragma once
// Test databases on the engine the test run names: KORVANE_TEST_ENGINE=sqlite (default) or pg, the
// PostgreSQL server given by KORVANE_TEST_PG_HOST, _PORT, _USER and _PASSWORD.

#include "platform/db.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kvtest {

bool wantsPostgres();
bool postgresAvailable();
// The server of the run: a fresh embedded folder, or the test PostgreSQL server.
kv::ServerAddress testServer();
QString engineName();

// A fresh account set created from the schema, dropped when the object goes.
class FreshAccountSet {
public:
    FreshAccountSet();
    ~FreshAccountSet();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    kv::Database &db() { return m_db; }
    QString name() const { return m_name; }
    const kv::ServerAddress &server() const { return m_server; }
    // A second connection to the same database (another operator's computer).
    std::unique_ptr<kv::Database> openAnother();
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    kv::ServerAddress m_server;
    kv::Database m_db;
    QString m_name;
    QString m_error;
    bool m_ok = false;
};

} // namespace kvtest

// Skips the test when the run wants PostgreSQL and none is configured; fails when setup failed.
#define KV_FRESH_ACCOUNT_SET(var)                                                   \
    if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())                    \
        QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");            \
    kvtest::FreshAccountSet var;                                                    \
    QVERIFY2(var.ok(), qPrintable(var.error()))
