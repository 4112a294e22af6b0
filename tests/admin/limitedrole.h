#pragma once
// A second login role set up as the README's "second login role": it may read and change every row
// of the account set (and truncate its tables) but owns nothing. Dropped again when it goes.

#include "platform/db.h"
#include "testdb.h"

#include <QString>
#include <memory>

namespace admintest {

class LimitedRole {
public:
    // The set's own connection (the test server's superuser login) makes and drops the role.
    LimitedRole(kvtest::FreshAccountSet &set, const QString &name) : m_owner(set.db()), m_name(name)
    {
        const QString role = kv::quoteIdentifier(m_name);
        m_owner.exec(QStringLiteral("create role %1 login password 'pw-clerk'").arg(role));
        m_owner.exec(QStringLiteral("grant select, insert, update, delete, truncate on all tables in schema public to %1").arg(role));
        kv::ServerAddress clerk = set.server();
        clerk.login = m_name;
        clerk.password = QStringLiteral("pw-clerk");
        m_open = m_db.open(clerk, set.name(), &m_error);
    }
    ~LimitedRole()
    {
        m_db.close();
        try {
            m_owner.exec(QStringLiteral("drop owned by %1").arg(kv::quoteIdentifier(m_name)));
            m_owner.exec(QStringLiteral("drop role %1").arg(kv::quoteIdentifier(m_name)));
        } catch (const kv::DbError &) {
        }
    }
    bool open() const { return m_open; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    kv::Database &db() { return m_db; }

private:
    kv::Database &m_owner;
    QString m_name;
    kv::Database m_db;
    QString m_error;
    bool m_open = false;
};

} // namespace admintest
