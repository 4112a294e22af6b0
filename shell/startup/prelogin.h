#pragma once
// The three pre-login forms and what ties them together: their instance variables, the start-up
// connection to the master database, the end of the program and the start-up sequence itself.

#include "platform/db.h"
#include "startup.h"

#include <QDialog>
#include <QPointer>
#include <functional>

namespace kv {

class Tsp_server_frm;
class Tsp_zt_select_frm;
class Tsp_userenter_frm;

// One instance each at most; a form clears its variable when it is freed.
extern QPointer<Tsp_server_frm> sp_server_frm;
extern QPointer<Tsp_zt_select_frm> sp_zt_select_frm;
extern QPointer<Tsp_userenter_frm> sp_userenter_frm;

} // namespace kv

namespace kv::startup {

// The start-up connection on the server's master database, used until the login succeeds.
Database &StartupDb();
// The name of the master database the forms open (tests point it at a database of their own).
QString &masterDatabaseName();

// Ends the program: a pre-login form closed other than through its OK, or three failed logins.
// Tests replace the handler to see it happen.
std::function<void()> &programEndHandler();
void endProgram();

// Opens one of the forms (creating it when its instance variable is empty) and shows it.
Tsp_server_frm *showServerSettings(bool openedFromLogin = false);
Tsp_zt_select_frm *showAccountSetChoice();
Tsp_userenter_frm *showLogin();
void showPreLoginForm(PreLoginForm form);

// Reads the settings, routes and shows the first form; returns the route taken.
Route start();
// Frees the forms still alive when the program ends.
void freePreLoginForms();
// Closes the program's connections when it ends, while it can still tell what their close kept (the
// file replaced under the session and its log, kept as at 连接).
void closeConnections();

// Base of the pre-login forms: Esc closes the form through its close query like any other close.
class PreLoginDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;
    void reject() override { close(); }
};

} // namespace kv::startup
