#pragma once
// A failed database call in the system's words. The server's and the driver's own texts are English
// (or in the server's language) and never reach the user: Database turns each failure it meets into
// a DbError whose message says in Chinese what failed and why, and the screens put their own
// message ("加载部门信息时出现错误!") in front of it.

#include "db.h"

class QDialog;
class QSqlDriver;
class QSqlError;
class QWidget;

namespace kv {

// The failure the server or driver reported for `sql`, run as `login` acting as itself (PostgreSQL;
// empty for the embedded server). message() is Chinese; detail() keeps the
// driver's text. `gone`: the connection was found gone after the failure, which then is told as the
// lost connection whatever the driver said.
DbError serverFailure(const QSqlError &error, const QString &sql, Engine engine, const QString &login, bool gone = false);

// The same for a statement run on `driver`'s connection: the engine and login are the connection's
// (markConnection), and the connection is asked whether it is still there. A PostgreSQL driver often
// gives no SQLSTATE for a statement that met a dead connection, and the embedded engine reads and
// writes on as long as it holds the file open, even one removed meanwhile.
DbError statementFailure(const QSqlError &error, const QString &sql, const QSqlDriver *driver);
// Notes on a newly opened connection what statementFailure needs: the login, on PostgreSQL the role
// the session runs as (asked of the server: the login, or the role the server's setting makes it act
// as), and for an embedded account set or master file the file as it was opened.
void markConnection(QSqlDriver *driver, const QString &login, const QString &watchedFile = QString());
// Notes the role the connection's statements now run as (SET ROLE), or with an empty role the
// session's own again (RESET ROLE): a refusal is the role's, and is asked of the server and told for it.
void markActingRole(QSqlDriver *driver, const QString &role);
// The role markActingRole noted last; empty while the session runs as its own.
QString actingRole(const QSqlDriver *driver);
// The role the connection's statements run as, which a refusal is told for: the one the program set
// (ActingAs), else the session's own as noted when it opened, else the login.
QString statementRole(const QSqlDriver *driver);
// The login the connection was opened with, which a refusal names beside the role it acted as.
QString statementLogin(const QSqlDriver *driver);
// Whether the connection below `driver` is gone: PostgreSQL's connection broken, the connection
// closed, or the embedded server's watched file removed or replaced since it was opened.
bool connectionGone(const QSqlDriver *driver);
// The failure a lost connection is told as; `detail` says what was found.
DbError connectionLost(const QString &detail);

// Whether the failure is a wait for another session's lock given up (or a deadlock found).
bool waitedForLock(const DbError &error);

// Whom a refusal names, in one wording wherever it is told: the login that acts as itself
// ("登录名clerk"), or the login with the role it acted as for `job`, whose right it then is
// ("登录名bob以clerk的身份修改,但clerk"). An empty role is the login's own.
QString refusedAs(const QString &login, const QString &role, const QString &job);
// The job a refusal of a single statement names, which does not know what the screen was doing.
inline const QString kStatementJob = QStringLiteral("访问数据库");

// A login that may not use a table, as `role` (the login's own, or one it acted as): the
// account-set manager's login says it of the list of account sets, every screen of the table it
// reads or changes.
QString noTableRightText(const QString &login, const QString &role, const QString &table, bool read = true);

// The screen's own message and the failure's cause below it, as one text for a message box. The
// cause is left out when it says no more than the screen's message.
QString dbFailureText(const QString &failed, const DbError &error);
void showDbFailure(const QString &failed, const DbError &error, QWidget *parent = nullptr);

inline const QString kOpenFailed = QStringLiteral("打开窗口时出现错误!");

// A dialog whose opening could not read what it shows: `told` (the screen's message and the cause)
// is shown over it, and it closes without taking input in between. The close waits for the event
// loop, since a dialog closed while exec() is still showing it would leave exec() waiting.
void closeFailedOpening(QDialog *dialog, const QString &told);

// The guard the forms keep around opening a picker, a dialog or a form and taking its choice. A failed
// read or write of the database is told (`failed`, then its cause) and ends the step; anything else
// thrown on the way (the toolkit's own failures; the forms throw nothing else that reaches here) ends it
// without a message, as the guard asks. True when `step` ran through.
template <class Step> bool guarded(QWidget *parent, Step &&step, const QString &failed = kOpenFailed)
{
    try {
        step();
        return true;
    } catch (const DbError &e) {
        showDbFailure(failed, e, parent);
    } catch (...) {
        // Anything else ends the step without a message, as the guard asks (see above).
    }
    return false;
}

} // namespace kv
