#pragma once
// Acting as another role on a PostgreSQL connection, for what must belong to that role.

#include "platform/db.h"

namespace kv {

// Runs what follows on the connection as another role (SET ROLE), which the login is a member of, so
// that what it makes belongs to that role; the connection is the login again when the object goes.
// Nothing on the embedded engine, for an empty role or for the login itself.
class ActingAs {
public:
    ActingAs(Database &db, const QString &role);
    ~ActingAs();
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

private:
    Database &m_db;
    bool m_acting = false;
};

} // namespace kv
