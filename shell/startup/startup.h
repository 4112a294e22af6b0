#pragma once
// The start-up's rules without a window: the connection settings turned into a server address, the
// lookup of the saved account set in the master table and the choice of the first pre-login form.

#include "platform/db.h"
#include "platform/settings.h"

#include <QString>

namespace kv::startup {

enum class PreLoginForm { ServerSettings, AccountSetChoice, Login };

// The stored "Password" in plain text; throws pelmaro::ConversionError when it is not in the
// scrambled form.
QString plainPassword(const ConnectionSettings &s);
QString plainPassword(const QString &stored, const QByteArray &xorKey);
QString scrambled(const QString &plain, const QByteArray &xorKey);

// Opens db on the server the settings name; false with a readable error (an unscrambled
// password included), never throws.
bool openServerDatabase(Database &db, const ConnectionSettings &s, const QString &plainPw,
                        const QString &database, QString *error);

// The database name (sjkmc) of the account set named ztmc for this application and version;
// empty when the master table is missing or holds no such row. Throws DbError.
QString lookupAccountSet(Database &master, const QString &ztmc);
// Number of account sets of this application and version; -1 when the master table is missing.
int accountSetCount(Database &master);

struct Route {
    PreLoginForm form = PreLoginForm::ServerSettings;
    QString database;  // the account set's database, when one was found
    QString reason;    // why the server settings open (for the log, never shown)
};

// Steps of the start-up from reading the settings to the choice of the first form. The master
// connection stays open for the account-set choice; on Login the session connection is open on the
// account set. masterName is the server's master database ("master" outside tests).
Route routeStartup(bool settingsExist, const ConnectionSettings &s, Database &master, Database &session,
                   const QString &masterName = Database::masterName());

// On the embedded server with no account set yet, the first one is made from the template and
// remembered in the settings, so a new installation reaches the login without any set-up.
bool ensureEmbeddedAccountSet(ConnectionSettings &s, QString *error);

// The first start: a new installation starts on the embedded server. When the settings name no server
// yet (no file, or a file written by hand with only Login=clerk, say), "Data Source" becomes (local),
// the settings are written (the values already there kept) and the choice is skipped, so the start
// goes on to the login; the server's first account set is made when it has none. Settings that name a
// server are left as they are, but an embedded server without an account set still gets its first.
// False when the embedded server or its first account set cannot be made (the server settings then
// open, as for any failed start).
bool prepareFirstStart(QString *error = nullptr);

// What the server settings form holds when OK is pressed.
struct ServerInput {
    QString server;
    QString password;           // as typed, or the stored scrambled form when lastSettings
    bool portTicked = false;
    QString port;
    bool lastSettings = false;  // 上次设置: the fields hold the stored settings
};
struct ServerOutcome {
    bool ok = false;
    QString message;
    enum Field { None, Server, Port, Password } focus = None;
};
inline const QString kDefaultPort = QStringLiteral("5432");
// The server settings' OK without the form: checks the fields, connects to the master database,
// checks that account sets exist and stores the settings. On success the start-up connection is
// open on the master database and CurrentServer holds the server and the scrambled password.
ServerOutcome applyServerSettings(const ServerInput &in, Database &master,
                                  const QString &masterName = Database::masterName());

// The account-set choice's OK without the form: opens the session connection on sjkmc.
bool connectAccountSet(Database &session, const QString &sjkmc, QString *error);
// Remembers the chosen account set and whether the choice shows at the next start.
bool rememberAccountSet(const QString &ztmc, bool skipChoiceNextTime);

// Whether the settings file holds the value at all (an absent value reads as empty).
bool settingsValueExists(const QString &name);

} // namespace kv::startup
