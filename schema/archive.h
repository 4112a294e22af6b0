#pragma once
// The portable archive of an account set: an SQLite file holding the schema and every row. The
// template data/Korvane.sys and every backup (.BAK) are such archives, so a backup taken on the
// embedded server restores on PostgreSQL and back.

#include "platform/db.h"

#include <QString>

namespace kv::archive {

// True when the file is an archive of this application (it holds the version stamp row).
bool isArchive(const QString &path);
// Writes every schema table of db into a new archive at path (replacing it only when complete).
void backup(Database &db, const QString &path);
// Replaces every schema table of db by the archive's content, in one transaction.
void restore(const QString &path, Database &db);

} // namespace kv::archive

namespace kv::accountsets {

struct AccountSet {
    QString sjkmc;   // database name
    QString ztmc;    // account-set name
    QString bz;      // remark
};

// The account sets of this application and version in the master database, ordered by sjkmc.
QList<AccountSet> list(Database &master);
// Creates the database sjkmc from the template archive and adds its master row. Throws DbError.
void create(Database &master, const AccountSet &set, const QString &templatePath);
// Creates (PostgreSQL) or makes the file of (embedded) an empty database sjkmc.
void createDatabase(Database &master, const QString &sjkmc);
void dropDatabase(Database &master, const QString &sjkmc);
bool databaseExists(Database &master, const QString &sjkmc);
// The shipped template beside the program.
QString templatePath();

} // namespace kv::accountsets
