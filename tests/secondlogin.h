#pragma once
// A second login role as the README makes it for the office's computers: it reads and changes
// every row of the account set but may create nothing in its schema. Its making needs CREATEROLE of
// the test server's login; the role goes again with the object (its grants first, so that a login
// without superuser may drop it).

#include "platform/db.h"
#include "testdb.h"

#include <QString>
#include <QUuid>

namespace kvtest {

class SecondLogin {
public:
    explicit SecondLogin(FreshAccountSet &set) : m_owner(set.db())
    {
        m_name = QStringLiteral("kvclerk") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_server = set.server();
        m_server.login = m_name;
        m_server.password = QStringLiteral("pw-clerk");
        const QString role = kv::quoteIdentifier(m_name);
        try {
            m_owner.exec(QStringLiteral("create role %1 login password 'pw-clerk'").arg(role));
        } catch (const kv::DbError &e) {
            m_error = QStringLiteral("making a second login role needs CREATEROLE: ") + e.message();
            return;
        }
        m_made = true;
        try {
            m_owner.exec(QStringLiteral("grant select, insert, update, delete, truncate on all tables in schema public to %1").arg(role));
            // Servers before 15 let everyone create in public: this role must not.
            if (m_owner.scalar(QStringLiteral("select has_schema_privilege(?, 'public', 'CREATE')"), {m_name}).toBool())
                m_owner.exec(QStringLiteral("revoke create on schema public from public"));
        } catch (const kv::DbError &e) {
            m_error = QStringLiteral("granting the second login its rows, and no CREATE on schema public, needs the owner's rights: ")
                + e.message();
            m_made = false;
        }
    }
    ~SecondLogin()
    {
        if (m_error.startsWith(QLatin1String("making")))
            return;
        const QString role = kv::quoteIdentifier(m_name);
        try {
            m_owner.exec(QStringLiteral("revoke all on all tables in schema public from %1").arg(role));
            m_owner.exec(QStringLiteral("drop role %1").arg(role));
        } catch (const kv::DbError &e) {
            qWarning("second login %s left behind: %s", qPrintable(m_name), qPrintable(e.message()));
        }
    }
    SecondLogin(const SecondLogin &) = delete;
    SecondLogin &operator=(const SecondLogin &) = delete;

    bool made() const { return m_made; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    // The set's server, logged in as this role.
    const kv::ServerAddress &server() const { return m_server; }

private:
    kv::Database &m_owner;
    QString m_name;
    kv::ServerAddress m_server;
    QString m_error;
    bool m_made = false;
};

} // namespace kvtest
