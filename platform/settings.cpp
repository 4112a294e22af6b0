/*
 * Reads and writes the connection settings as one ini group, at a path that load, exists and save
 * each work out afresh, so nothing is cached between calls. Loading reports no error: a missing
 * file or key yields the struct's defaults. Saving does report failure, and restricts the file to
 * its owner both before and after the values are written.
 */
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace kv {

bool ConnectionSettings::isEmbedded() const
{
    // Blank text counts as empty and case is ignored, so " (LOCAL) " means the embedded server
    // too.
    const QString s = dataSource.trimmed();
    return s.isEmpty() || s.compare(QStringLiteral("(local)"), Qt::CaseInsensitive) == 0;
}

QString SettingsFile::path()
{
    const QString env = qEnvironmentVariable("KORVANE_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/korvane/Sarveloc.ini");
}

bool SettingsFile::exists()
{
    return QFileInfo::exists(path());
}

ConnectionSettings SettingsFile::load()
{
    QSettings ini(path(), QSettings::IniFormat);
    ConnectionSettings s;
    ini.beginGroup(QStringLiteral("Sarveloc"));
    s.dataSource = ini.value(QStringLiteral("Data Source")).toString();
    s.initialCatalog = ini.value(QStringLiteral("Initial Catalog")).toString();
    s.password = ini.value(QStringLiteral("Password")).toString();
    // The member's own default is the fallback, so a file without this key keeps 5432.
    s.port = ini.value(QStringLiteral("Dkh"), s.port).toString();
    s.showing = ini.value(QStringLiteral("Showing")).toString();
    s.login = ini.value(QStringLiteral("Login"), s.login).toString();
    s.adminInitialPassword = ini.value(QStringLiteral("AdminInitialPassword")).toString();
    s.xorKey = QByteArray::fromHex(ini.value(QStringLiteral("XorKey")).toString().toLatin1());
    bool ok = false;
    const int lockTimeout = ini.value(QStringLiteral("LockTimeout")).toInt(&ok);
    // Text that is no number, zero and negative values leave the default of 5000 ms.
    if (ok && lockTimeout > 0)
        s.lockTimeoutMs = lockTimeout;
    ini.endGroup();
    return s;
}

bool SettingsFile::save(const ConnectionSettings &s)
{
    const QString p = path();
    QDir().mkpath(QFileInfo(p).absolutePath());
    // Create the file owner-only before anything is written into it.
    if (!QFileInfo::exists(p)) {
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.close();
    }
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSettings ini(p, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Sarveloc"));
        ini.setValue(QStringLiteral("Data Source"), s.dataSource);
        ini.setValue(QStringLiteral("Initial Catalog"), s.initialCatalog);
        ini.setValue(QStringLiteral("Password"), s.password);
        ini.setValue(QStringLiteral("Dkh"), s.port);
        ini.setValue(QStringLiteral("Showing"), s.showing);
        ini.setValue(QStringLiteral("Login"), s.login);
        ini.setValue(QStringLiteral("AdminInitialPassword"), s.adminInitialPassword);
        ini.setValue(QStringLiteral("LockTimeout"), s.lockTimeoutMs);
        if (!s.xorKey.isEmpty())
            ini.setValue(QStringLiteral("XorKey"), QString::fromLatin1(s.xorKey.toHex()));
        ini.endGroup();
        // Forces the write now, because status() can only tell of a failed write once it has been
        // tried; left to the destructor, the error would be lost.
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    // QSettings may have put a new file in place of the old one, so the permissions are set again
    // once the inner scope has ended.
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace kv
