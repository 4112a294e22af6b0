/*
 * Holds the single live instance of the three pre-login forms and the connection they share, and
 * starts and ends the program around them. start() hands the stored settings and both connections
 * to routeStartup and shows the form its route names; from then on the forms open one another
 * through the show functions here. Each of those builds a form only when its pointer is empty,
 * otherwise it brings the live one to the front.
 */
#include "prelogin.h"

#include "server_frm.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "userenter_frm.h"
#include "zt_select_frm.h"

#include <QCoreApplication>

namespace kv {

QPointer<Tsp_server_frm> sp_server_frm;
QPointer<Tsp_zt_select_frm> sp_zt_select_frm;
QPointer<Tsp_userenter_frm> sp_userenter_frm;

} // namespace kv

namespace kv::startup {

Database &StartupDb()
{
    static Database db;
    return db;
}

QString &masterDatabaseName()
{
    static QString name = Database::masterName();
    return name;
}

std::function<void()> &programEndHandler()
{
    // exit() only asks the event loop to return, so code after endProgram() still runs.
    static std::function<void()> handler = [] { QCoreApplication::exit(0); };
    return handler;
}

void endProgram()
{
    if (programEndHandler())
        programEndHandler()();
}

Tsp_server_frm *showServerSettings(bool openedFromLogin)
{
    if (!sp_server_frm)
        sp_server_frm = new Tsp_server_frm;
    // Set on every call, so a form already open follows its latest caller when it closes.
    sp_server_frm->setOpenedFromLogin(openedFromLogin);
    sp_server_frm->show();
    sp_server_frm->raise();
    sp_server_frm->activateWindow();
    return sp_server_frm;
}

Tsp_zt_select_frm *showAccountSetChoice()
{
    if (!sp_zt_select_frm)
        sp_zt_select_frm = new Tsp_zt_select_frm;
    sp_zt_select_frm->show();
    sp_zt_select_frm->raise();
    sp_zt_select_frm->activateWindow();
    return sp_zt_select_frm;
}

Tsp_userenter_frm *showLogin()
{
    if (!sp_userenter_frm)
        sp_userenter_frm = new Tsp_userenter_frm;
    sp_userenter_frm->show();
    sp_userenter_frm->raise();
    sp_userenter_frm->activateWindow();
    return sp_userenter_frm;
}

void showPreLoginForm(PreLoginForm form)
{
    switch (form) {
    case PreLoginForm::ServerSettings: showServerSettings(); break;
    case PreLoginForm::AccountSetChoice: showAccountSetChoice(); break;
    case PreLoginForm::Login: showLogin(); break;
    }
}

Route start()
{
    const bool exists = SettingsFile::exists();
    const ConnectionSettings s = SettingsFile::load();
    // A Login route leaves both connections open: the master's in StartupDb, the account set's in
    // SessionDb.
    const Route r = routeStartup(exists, s, StartupDb(), SessionDb(), masterDatabaseName());
    showPreLoginForm(r.form);
    // The list's or the set's file was replaced: where the log of the file before it was kept.
    for (Database *db : {&StartupDb(), &SessionDb()})
        if (const QString kept = db->setAsideNotice(); !kept.isEmpty())
            showInfo(kept);
    return r;
}

void closeConnections()
{
    for (Database *db : {&StartupDb(), &SessionDb()}) {
        // Closed before asking, because the close itself may set a log aside.
        db->close();
        if (const QString kept = db->setAsideNotice(); !kept.isEmpty())
            showInfo(kept);
    }
}

void freePreLoginForms()
{
    // Deleting skips closeEvent, so endProgram() is not run again; an empty pointer deletes
    // nothing.
    delete sp_server_frm.data();
    delete sp_zt_select_frm.data();
    delete sp_userenter_frm.data();
}

} // namespace kv::startup
