#pragma once
// A failed database call in the system's words. The server's and the driver's own texts are English
// (or in the server's language) and never reach the user: Database turns each failure it meets into
// a DbError whose message says in Chinese what failed and why, and the screens put their own
// message ("加载部门信息时出现错误!") in front of it.

#include "db.h"

class QSqlError;
class QWidget;

namespace kv {

// The failure the server or driver reported for `sql`, run as `login` (PostgreSQL; empty for the
// embedded server). message() is Chinese; detail() keeps the driver's text.
DbError serverFailure(const QSqlError &error, const QString &sql, Engine engine, const QString &login);

// A login that may not use a table: the account-set manager's login says it of the list of account
// sets, every screen of the table it reads or changes.
QString noTableRightText(const QString &login, const QString &table, bool read = true);

// The screen's own message and the failure's cause below it, as one text for a message box. The
// cause is left out when it says no more than the screen's message.
QString dbFailureText(const QString &failed, const DbError &error);
void showDbFailure(const QString &failed, const DbError &error, QWidget *parent = nullptr);

inline const QString kOpenFailed = QStringLiteral("打开窗口时出现错误!");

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
