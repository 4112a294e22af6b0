#pragma once
// Acting as another role on a PostgreSQL connection, for what must belong to that role.

#include "platform/db.h"

namespace kv {

// Runs what follows on the connection as another role (SET ROLE), which the login is a member of, or
// as the login itself, so that what it makes belongs to that role and what it may do is that role's;
// when the object goes, the connection runs as the role it ran as before (another ActingAs's, else
// the session's own: the login, or the role the server's setting has its sessions act as). Nothing
// on the embedded engine, for an empty role, or for the role the statements already run as.
class ActingAs {
public:
    ActingAs(Database &db, const QString &role);
    ~ActingAs();
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

private:
    Database &m_db;
    QString m_before;
    bool m_acting = false;
};

// The list of account sets in the master database.
inline const QString kAccountList = QStringLiteral("sp_qrn_ztxxb");

// The role the account-set list belongs to, which what is made for it or beside it is made as: its
// owner when the login is a member of that role (else none); before the list is there, the login
// itself when it may create databases, else a role of the login's own that may, one that may also
// create in the schema first (none: no such role). Empty on the embedded engine.
QString accountListRole(Database &master);

} // namespace kv
