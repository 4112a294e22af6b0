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
    // The set's own connection (the test run's login) makes and drops the role: that login needs
    // CREATEROLE. Without it, or on any other refusal, open() is false and error() says why; nothing
    // is thrown, so the test fails with the reason and the account set is still dropped.
    LimitedRole(kvtest::FreshAccountSet &set, const QString &name) : m_owner(set.db()), m_name(name)
    {
        const QString role = kv::quoteIdentifier(m_name);
        try {
            const QVariant may = m_owner.scalar(QStringLiteral("select rolsuper or rolcreaterole from pg_roles where rolname = current_user"));
            if (!may.toBool()) {
                m_error = QStringLiteral("the test login %1 lacks CREATEROLE, which this test needs to make the second login role %2")
                              .arg(set.server().login, m_name);
                return;
            }
            m_owner.exec(QStringLiteral("create role %1 login password 'pw-clerk'").arg(role));
            m_made = true;
            // A login with CREATEROLE but no superuser may drop only what it is a member of.
            m_owner.exec(QStringLiteral("grant %1 to current_user").arg(role));
            m_owner.exec(QStringLiteral("grant select, insert, update, delete, truncate on all tables in schema public to %1").arg(role));
        } catch (const kv::DbError &e) {
            m_error = QStringLiteral("the test login %1 could not make the second login role %2: %3").arg(set.server().login, m_name, e.message());
            return;
        }
        kv::ServerAddress clerk = set.server();
        clerk.login = m_name;
        clerk.password = QStringLiteral("pw-clerk");
        m_open = m_db.open(clerk, set.name(), &m_error);
    }
    ~LimitedRole()
    {
        m_db.close();
        if (!m_made)
            return;
        for (const QString &sql : {QStringLiteral("drop owned by %1"), QStringLiteral("drop role %1")}) {
            try {
                m_owner.exec(sql.arg(kv::quoteIdentifier(m_name)));
            } catch (const kv::DbError &) {
            }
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
    bool m_made = false;
};

} // namespace admintest
