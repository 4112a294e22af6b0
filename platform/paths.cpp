/*
 * Builds the paths the program reads and writes: dataHome gives the root, userFile adds a relative
 * name and makes its folders, and shippedFile prefers an existing copy there to the program
 * folder's.
 */
#include "paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kv {

QString dataHome()
{
    const QString env = qEnvironmentVariable("KORVANE_HOME");
    QString dir = env.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane")
        : env;
    QDir().mkpath(dir);
    return QDir(dir).absolutePath();
}

QString programDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString userFile(const QString &relative)
{
    const QString path = dataHome() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString shippedFile(const QString &relative)
{
    const QString own = dataHome() + QLatin1Char('/') + relative;
    if (QFileInfo::exists(own))
        return own;
    // Returned without a check, so the caller must handle a file missing from both folders.
    return programDir() + QLatin1Char('/') + relative;
}

} // namespace kv
