#pragma once
// The jobs on account sets: the list of the master database, creating, modifying, deleting, backing
// up and restoring sets, ending the other sessions on a set, and the rights each job needs of the
// login on a shared server.

#include "platform/db.h"

#include <QList>
#include <QString>
#include <functional>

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

// The login lacks a right the action needs (PostgreSQL), or another session on the set is one it
// may not end; the message names it. Thrown before any other session is ended or anything is
// changed.
class MissingRight : public DbError {
public:
    explicit MissingRight(const QString &message) : DbError(message) {}
};

// The first right the role an action runs as lacks for it, in the user's words, naming that role;
// empty when it has them all (always on the embedded server, which has no logins). The jobs on a set
// run as the set's owner where the login is that role or a member of it, the jobs on the list as the
// list's owner likewise, else as the session's own role (the login, or the role the server's setting
// has its sessions act as). Backing up reads every table and the numbering of each (its sequence).
// Restoring makes the tables anew as the database's owner, so that the set stays its owner's whoever
// restores it: the login must be that owner or a member of its role, and the owner must own the
// tables and may create in the schema. Deleting drops the database (its owner) and its row of the
// list; modifying updates that row; creating makes a database (CREATEDB of the role itself) and adds
// its row. Every refusal names a login that acts as another role with that role ("登录名boss以sa的身份
// 修改,但sa…"); a right the list's owner lacks is told to be granted, one another role lacks leaves the
// job to the owner.
QString missingRightToBackup(Database &set);
QString missingRightToRestore(Database &set);
QString missingRightToRemove(Database &master, const QString &sjkmc);
QString missingRightToModify(Database &master);
QString missingRightToCreate(Database &master);

// The account-set list (schema::ensureMasterTable) is made on PostgreSQL as a role that may create
// databases, since account sets are created as the list's owner: the login, or a role it is a member
// of that may (acting as that role). A login that may not and belongs to no role that may is refused
// with OwnerFirst before anything is made.
class OwnerFirst : public DbError {
public:
    explicit OwnerFirst(const QString &login);
};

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
// Tests only: called in createDatabase once the name was found free, before the database is made;
// a test makes it there as another program creating the same name at that moment would.
inline std::function<void(const QString &sjkmc)> beforeCreate;
} // namespace testing
// Case-insensitive, as database names are on the server; reserved names always exist.
bool databaseExists(Database &master, const QString &sjkmc);
// Embedded server: another program holds the database file open.
bool embeddedInUse(const ServerAddress &server, const QString &sjkmc);
// The job that ends the other sessions on a set, for its messages.
enum class Job { Restore, Remove };
// PostgreSQL: ends every other session on the database, whatever its role; one that the login may
// not end (a superuser's, or any other role's without pg_signal_backend) is named by MissingRight
// before any is ended. Embedded: throws InUse when another program holds it open.
void endSessions(Database &db, const QString &sjkmc, Job job);
// The shipped template beside the program.
QString templatePath();

} // namespace kv::accountsets
