/*
 * Moves the start-up code into a temporary folder through environment variables and empties the
 * process-wide session records, so that what one test left behind does not reach the next. The
 * helpers work on that ground: they fill the account-set list in the master database, turn a
 * test's server into connection settings, and read or remove single values of the ini file. The
 * ini helpers ask kv::SettingsFile for the path, so call them while a StartupEnv is alive.
 */
#include "fixture.h"

#include "package/pelmaro.h"
#include "schema/schema.h"
#include "shell/startup/prelogin.h"
#include "shell/session.h"

#include <QCoreApplication>
#include <QSettings>

namespace kvtest {

StartupEnv::StartupEnv()
{
    qputenv("KORVANE_HOME", (m_dir.path() + QStringLiteral("/home")).toUtf8());
    qputenv("KORVANE_SETTINGS", settingsPath().toUtf8());
    kv::CurrentServer = {};
    kv::CurrentUser = {};
    kv::CurrentCompany = {};
    kv::SystemSettings = {};
}

// KORVANE_DB_DIR is set by useServerOf, not by the constructor, and masterDatabaseName() returns a
// reference that tests assign to; both are put back here.
StartupEnv::~StartupEnv()
{
    qunsetenv("KORVANE_SETTINGS");
    qunsetenv("KORVANE_HOME");
    qunsetenv("KORVANE_DB_DIR");
    kv::startup::masterDatabaseName() = kv::Database::masterName();
}

// Handling one event may post another, hence three rounds. Deferred deletes are sent explicitly
// because processEvents() alone does not run them outside an event loop.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void grab(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KORVANE_GRAB_DIR");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QLatin1Char('_') + engineName() + QStringLiteral(".png"));
}

QString StartupEnv::settingsPath() const
{
    return m_dir.path() + QStringLiteral("/Sarveloc.ini");
}

QString masterNameFor(const FreshAccountSet &a)
{
    return a.server().engine == kv::Engine::Sqlite ? kv::Database::masterName() : a.name();
}

void useServerOf(const FreshAccountSet &a)
{
    if (a.server().engine == kv::Engine::Sqlite)
        qputenv("KORVANE_DB_DIR", a.server().dataDir.toUtf8());
}

QString plainServerPassword()
{
    return testServer().password;
}

kv::ConnectionSettings settingsFor(const FreshAccountSet &a)
{
    kv::ConnectionSettings s;
    if (a.server().engine == kv::Engine::Sqlite) {
        s.dataSource = QStringLiteral("(local)");
        s.password = pelmaro::encrypt(QString());
    } else {
        s.dataSource = a.server().host;
        s.port = QString::number(a.server().port);
        s.login = a.server().login;
        s.password = pelmaro::encrypt(a.server().password);
    }
    return s;
}

void listAccountSet(const FreshAccountSet &a, const QString &sjkmc, const QString &ztmc, const QString &version)
{
    kv::Database master;
    QString error;
    if (!master.open(a.server(), masterNameFor(a), &error))
        qFatal("cannot open the master database: %s", qPrintable(error));
    // The insert below needs the table, which a fresh master database does not have yet.
    kv::schema::ensureMasterTable(master);
    master.exec(QStringLiteral("insert into sp_qrn_ztxxb (sjkmc, ztmc, yycx, bbh, bz) values (?, ?, ?, ?, ?)"),
                {sjkmc, ztmc, kv::schema::kApplicationId, version, QStringLiteral("测试")});
}

void removeSetting(const QString &name)
{
    QSettings ini(kv::SettingsFile::path(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Sarveloc"));
    ini.remove(name);
    ini.endGroup();
    ini.sync();
}

QString readSetting(const QString &name)
{
    QSettings ini(kv::SettingsFile::path(), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Sarveloc"));
    return ini.value(name, QStringLiteral("<none>")).toString();
}

void RecordingWindow::applyMenuRights()
{
    calls << QStringLiteral("rights");
    userWhenGated = kv::CurrentUser.czybh;
}

// The handler captures this, so the destructor has to clear it. A second counter would take the
// handler away from the first.
EndCounter::EndCounter()
{
    kv::startup::programEndHandler() = [this] { ++count; };
}

EndCounter::~EndCounter()
{
    kv::startup::programEndHandler() = nullptr;
}

} // namespace kvtest
