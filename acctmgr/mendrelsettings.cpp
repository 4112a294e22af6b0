/*
 * Layers the manager's own ini file over the connection settings read through SettingsFile.
 * Loading starts from those settings, drops the fields the manager must not carry, then lets the
 * ini override server, port and login; saving writes only server and port.
 */
#include "mendrelsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace kv::acctmgr {

namespace {
const QString kGroup = QStringLiteral("Mendrel");
const QString kDataSource = QStringLiteral("Data Source");
const QString kPort = QStringLiteral("Dkh");
const QString kLogin = QStringLiteral("Login");
} // namespace

QString MendrelSettings::path()
{
    const QString env = qEnvironmentVariable("KORVANE_MENDREL_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QFileInfo(SettingsFile::path()).absolutePath() + QStringLiteral("/Mendrel.ini");
}

ConnectionSettings MendrelSettings::load()
{
    ConnectionSettings s = SettingsFile::load();  // read only
    // What belongs to the program alone stays out of the manager's hands.
    s.password.clear();
    s.initialCatalog.clear();
    s.showing.clear();
    if (!QFileInfo::exists(path()))
        return s;
    QSettings ini(path(), QSettings::IniFormat);
    ini.beginGroup(kGroup);
    // Server and port are taken as a pair: an ini that names a server but no port gets the default
    // port, not the one that belongs to the program's server.
    if (ini.contains(kDataSource)) {
        s.dataSource = ini.value(kDataSource).toString();
        s.port = ini.value(kPort, ConnectionSettings().port).toString();
    }
    if (ini.contains(kLogin) && !ini.value(kLogin).toString().trimmed().isEmpty())
        s.login = ini.value(kLogin).toString().trimmed();
    ini.endGroup();
    return s;
}

bool MendrelSettings::save(const ConnectionSettings &s)
{
    const QString p = path();
    QDir().mkpath(QFileInfo(p).absolutePath());
    // setPermissions needs an existing file, so an empty one is made first and the owner-only mode
    // is applied before any value is written.
    if (!QFileInfo::exists(p)) {
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
    }
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
    QSettings ini(p, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    ini.setValue(kDataSource, s.dataSource);
    ini.setValue(kPort, s.port);
    ini.endGroup();
    // Writes now rather than in the destructor, so that status() reports this write.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

} // namespace kv::acctmgr
