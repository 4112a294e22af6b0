#pragma once
// Account sets for comparing the engines' rows: one on the test run's PostgreSQL server whose
// database's default collation is ICU zh-CN (lower case before upper case there, so min() of "DEL1"
// and "del1" is "del1"), and one on an embedded server of its own. Each is dropped with its object.

#include "schema/accountsets.h"
#include "schema/schema.h"

#include <QTemporaryDir>
#include <memory>

namespace kvtest {

class IcuAccountSet {
public:
    // server: the run's PostgreSQL server; name: a database name nobody uses.
    IcuAccountSet(const kv::ServerAddress &server, const QString &name) : m_name(name.toLower())
    {
        if (!m_master.open(server, kv::Database::masterName(), &m_error))
            return;
        try {
            m_master.exec(QStringLiteral("CREATE DATABASE %1 LOCALE_PROVIDER icu ICU_LOCALE 'zh-CN' LOCALE 'C.UTF-8' TEMPLATE template0")
                              .arg(kv::quoteIdentifier(m_name)));
            m_created = true;
            if (!m_db.open(server, m_name, &m_error))
                return;
            kv::schema::createAccountSet(m_db);
            m_ok = true;
        } catch (const kv::DbError &e) {
            m_error = e.message();
        }
    }
    ~IcuAccountSet()
    {
        m_db.close();
        if (m_created)
            try {
                kv::accountsets::dropDatabase(m_master, m_name);
            } catch (const kv::DbError &e) {
                qWarning("database %s left behind: %s", qPrintable(m_name), qPrintable(e.message()));
            }
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    kv::Database &db() { return m_db; }

private:
    QString m_name;
    kv::Database m_master, m_db;
    QString m_error;
    bool m_created = false, m_ok = false;
};

class EmbeddedAccountSet {
public:
    EmbeddedAccountSet()
    {
        if (!m_db.open(kv::ServerAddress::embedded(m_dir.path()), QStringLiteral("kvembedded"), &m_error, true))
            return;
        try {
            kv::schema::createAccountSet(m_db);
            m_ok = true;
        } catch (const kv::DbError &e) {
            m_error = e.message();
        }
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    kv::Database &db() { return m_db; }

private:
    QTemporaryDir m_dir;
    kv::Database m_db;
    QString m_error;
    bool m_ok = false;
};

} // namespace kvtest
