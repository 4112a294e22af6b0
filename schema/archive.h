#pragma once
// The portable archive of an account set: an SQLite file holding the schema, every row, the version
// stamp and a manifest of each table's row count and digest. The template data/Korvane.sys and every backup (.BAK) are such
// archives, so a backup taken on the embedded server restores on PostgreSQL and back.

#include "platform/db.h"

#include <QString>
#include <functional>
#include <memory>

namespace kv::archive {

inline const QString kInvalidArchiveText = QStringLiteral("不是有效的账套文件!");

enum class Status {
    Valid,
    Missing,     // no such file
    NotArchive,  // not an SQLite file, or its schema is not exactly what this version writes
    Damaged,     // truncated, or its rows or structure do not match its manifest
};
// Verifies the whole file: header, schema, stamp, every table's digest and the file's structure.
Status check(const QString &path);
// True when the file is a whole archive of this application and version.
bool isArchive(const QString &path);

// The archive is not an account set of this version, or is not whole.
class InvalidArchive : public DbError {
public:
    explicit InvalidArchive(Status s) : DbError(kInvalidArchiveText), status(s) {}
    Status status;
};

// Writes every schema table of db into an archive at path. The rows are read as one snapshot; the
// file at path is replaced only once the new archive is complete and on disk. Throws DbError.
void backup(Database &db, const QString &path);
// An archive opened and verified whole (InvalidArchive, or DbError for a missing file), held open
// on one read snapshot until it has been restored: nothing is changed before it is known sound.
class VerifiedArchive {
public:
    explicit VerifiedArchive(const QString &path);
    ~VerifiedArchive();
    VerifiedArchive(const VerifiedArchive &) = delete;
    VerifiedArchive &operator=(const VerifiedArchive &) = delete;
    // Replaces every schema table of db by the archive's content in one transaction, so a failure
    // leaves db as it was.
    void restoreInto(Database &db);
private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
// VerifiedArchive(path).restoreInto(db).
void restore(const QString &path, Database &db);

} // namespace kv::archive

namespace kv::accountsets {

inline const QString kInUseText = QStringLiteral("这个账套正在被其他程序使用,请先退出使用它的程序!");

struct AccountSet {
    QString sjkmc;   // database name
    QString ztmc;    // account-set name
    QString bz;      // remark
};

// Another program holds the embedded database open.
class InUse : public DbError {
public:
    InUse() : DbError(kInUseText) {}
};

// The login lacks a right the action needs (PostgreSQL); the message names it. Thrown before any
// other session is ended or anything is changed.
class MissingRight : public DbError {
public:
    explicit MissingRight(const QString &message) : DbError(message) {}
};

// The first right the login lacks for an action, in the user's words; empty when it has them all
// (always on the embedded server, which has no logins). Backing up reads every table and the
// numbering of each (its sequence); restoring makes the tables anew, which their owner alone may;
// deleting drops the database (its owner) and its row of the list; modifying updates that row.
QString missingRightToBackup(Database &set);
QString missingRightToRestore(Database &set);
QString missingRightToRemove(Database &master, const QString &sjkmc);
QString missingRightToModify(Database &master);

// An English letter followed by English letters or digits, at most 50 characters.
bool isValidDatabaseName(const QString &sjkmc);
// Names the server keeps for itself (master, model, msdb, tempdb, postgres, template0, template1).
bool isReservedDatabaseName(const QString &sjkmc);

// The account sets of this application and version in the master database, ordered by sjkmc.
QList<AccountSet> list(Database &master);
// An account set of this application and version already carries the name ztmc (case-insensitive),
// other than the one of database exceptSjkmc.
bool nameTaken(Database &master, const QString &ztmc, const QString &exceptSjkmc = QString());
// Creates the database sjkmc from the template archive and adds its master row; on any failure the
// new database is dropped again. Throws DbError (TextTooLong for over-long texts, before anything).
void create(Database &master, const AccountSet &set, const QString &templatePath);
// Adds the master row of the account set of an existing database (what create() does last), so that
// the programs list it. Throws DbError (TextTooLong for over-long texts).
void addToList(Database &master, const AccountSet &set);
// Changes the name and remark of the account set of set.sjkmc; its database is not touched.
// MissingRight when the login may not.
void modify(Database &master, const AccountSet &set);
// Ends the other sessions on the database (PostgreSQL), drops it when it exists and deletes its row.
// On the embedded server a database that another program holds open is refused with InUse; a
// login without the rights is refused with MissingRight before any session is ended.
void remove(Database &master, const QString &sjkmc);
// Backs the account set up into path / restores it from path, on connections of their own; a login
// without the rights is refused with MissingRight before anything is read, ended or changed.
void backup(const ServerAddress &server, const QString &sjkmc, const QString &path);
void restore(const ServerAddress &server, const QString &sjkmc, const QString &path);

// Creates (PostgreSQL) or makes the file of (embedded) an empty database sjkmc.
void createDatabase(Database &master, const QString &sjkmc);
void dropDatabase(Database &master, const QString &sjkmc);
namespace testing {
// Tests only: called before each statement of dropDatabase on PostgreSQL, the forced drop first and
// the plain drop after a refused one, with the database's name. A test stands in for a server's own
// worker there: a session the login may not end that goes when the plain drop asks it to.
inline std::function<void(const QString &database, bool forced)> beforeDrop;
} // namespace testing
// Case-insensitive, as database names are on the server; reserved names always exist.
bool databaseExists(Database &master, const QString &sjkmc);
// Embedded server: another program holds the database file open.
bool embeddedInUse(const ServerAddress &server, const QString &sjkmc);
// PostgreSQL: ends every other session on the database; embedded: throws InUse when another
// program holds it open.
void endSessions(Database &master, const QString &sjkmc);
// The shipped template beside the program.
QString templatePath();

} // namespace kv::accountsets
