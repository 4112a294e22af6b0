#pragma once
// A second login role as the README makes it for the office's computers: it reads the account-set
// list and reads and changes every row of an account set (and the numbering, for a backup) but may
// create nothing in its schema and owns nothing. Its making needs CREATEROLE of the test server's
// login: without it the test fails saying so. The role goes again with the object (its grants
// first, so that a login without superuser may drop it).

#include "platform/db.h"
#include "testdb.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>

namespace kvtest {

class SecondLogin {
public:
    // Made through `owner`, a connection of the test run's login to any database of the server.
    explicit SecondLogin(kv::Database &owner) : m_owner(owner)
    {
        m_name = QStringLiteral("kvclerk") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        m_server = owner.server();
        m_server.login = m_name;
        m_server.password = QStringLiteral("pw-clerk");
        const QString login = owner.server().login;
        try {
            if (!owner.scalar(QStringLiteral("select rolsuper or rolcreaterole from pg_roles where rolname = current_user")).toBool()) {
                m_error = QStringLiteral("the test login %1 lacks CREATEROLE, which making the second login role %2 needs")
                              .arg(login, m_name);
                return;
            }
            owner.exec(QStringLiteral("create role %1 login password 'pw-clerk'").arg(kv::quoteIdentifier(m_name)));
        } catch (const kv::DbError &e) {
            m_error = QStringLiteral("the test login %1 could not make the second login role %2 (CREATEROLE): %3")
                          .arg(login, m_name, e.message());
            return;
        }
        m_created = m_made = true;
    }
    // With the README's grants on the set's tables and sequences.
    explicit SecondLogin(FreshAccountSet &set) : SecondLogin(set.db())
    {
        if (m_made)
            m_made = grantRows(set.db());
    }
    ~SecondLogin()
    {
        if (!m_created)
            return;
        const QString role = kv::quoteIdentifier(m_name);
        // Grants go with their database: revoked where it is still there.
        for (const auto &[server, database] : m_grants) {
            kv::Database db;
            if (!db.open(server, database))
                continue;
            try {
                db.exec(QStringLiteral("revoke all on all tables in schema public from %1").arg(role));
                db.exec(QStringLiteral("revoke all on all sequences in schema public from %1").arg(role));
            } catch (const kv::DbError &e) {
                qWarning("grants of %s in %s left: %s", qPrintable(m_name), qPrintable(database), qPrintable(e.message()));
            }
        }
        try {
            m_owner.exec(QStringLiteral("drop role if exists %1").arg(role));
        } catch (const kv::DbError &e) {
            qWarning("second login %s left behind: %s", qPrintable(m_name), qPrintable(e.message()));
        }
    }
    SecondLogin(const SecondLogin &) = delete;
    SecondLogin &operator=(const SecondLogin &) = delete;

    // The README's grants in an account set, through its owner's connection there: every row, and
    // the numbering (sequences) unless told not.
    bool grantRows(kv::Database &setOwner, bool sequences = true)
    {
        const QString role = kv::quoteIdentifier(m_name);
        m_grants.append({setOwner.server(), setOwner.databaseName()});
        try {
            setOwner.exec(QStringLiteral("grant select, insert, update, delete, truncate on all tables in schema public to %1").arg(role));
            if (sequences)
                setOwner.exec(QStringLiteral("grant select on all sequences in schema public to %1").arg(role));
            // Servers before 15 let everyone create in public: this role must not.
            if (setOwner.scalar(QStringLiteral("select has_schema_privilege(?, 'public', 'CREATE')"), {m_name}).toBool())
                setOwner.exec(QStringLiteral("revoke create on schema public from public"));
        } catch (const kv::DbError &e) {
            m_error = QStringLiteral("granting the second login its rows, and no CREATE on schema public, needs the owner's rights: ")
                + e.message();
            return false;
        }
        return true;
    }
    // The README's grant on the account-set list, through a connection to the master database.
    bool grantList(kv::Database &master)
    {
        m_grants.append({master.server(), master.databaseName()});
        try {
            master.exec(QStringLiteral("grant select on sp_qrn_ztxxb to %1").arg(kv::quoteIdentifier(m_name)));
        } catch (const kv::DbError &e) {
            m_error = QStringLiteral("granting the second login the account-set list failed: ") + e.message();
            return false;
        }
        return true;
    }

    bool made() const { return m_made; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    // The owner's server, logged in as this role.
    const kv::ServerAddress &server() const { return m_server; }

private:
    kv::Database &m_owner;
    QString m_name;
    kv::ServerAddress m_server;
    QString m_error;
    bool m_created = false;
    bool m_made = false;
    QList<QPair<kv::ServerAddress, QString>> m_grants;
};

} // namespace kvtest
