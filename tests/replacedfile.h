#pragma once
// An embedded server's file replaced after a program that held it with saves in its log was killed:
// the log and the note of whose log it is (<file>-logid) stay at the path, and another file is moved
// there. The tests of whoever opens the path next (korvane's start and account-set choice, mendrel's
// jobs) make it with these.

#include "platform/db.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

namespace kvtest {

// What the killed program saved: a table of its own, in its log only.
inline const QString kKilledProgramsTable = QStringLiteral("kvtest_killed_saves");

inline QString embeddedFileOf(const kv::ServerAddress &server, const QString &database)
{
    return server.dataDir + QLatin1Char('/') + database + QStringLiteral(".db");
}

// Opens the database as the programs do, saves in its log and leaves the log and its note as a
// program killed then leaves them. Made without a second program: both outlive the connection's close
// under second names (hard links to the same files) and take their own names back after it. Every
// other connection on the file must be closed first. Returns the log's bytes; empty when it failed.
inline QByteArray leaveTheLogOfAKilledProgram(const kv::ServerAddress &server, const QString &database)
{
    const QString file = embeddedFileOf(server, database);
    const QStringList left{file + QStringLiteral("-wal"), file + QStringLiteral("-logid")};
    const auto path = [](const QString &p) { return QFile::encodeName(p); };
    {
        kv::Database db;
        if (!db.open(server, database))
            return {};
        db.exec(QStringLiteral("create table %1 (x text)").arg(kKilledProgramsTable));
        db.exec(QStringLiteral("insert into %1 values (?)").arg(kKilledProgramsTable), {QStringLiteral("存了")});
        for (const QString &p : left)
            if (::link(path(p).constData(), path(p + QStringLiteral(".held")).constData()) != 0)
                return {};
    }
    for (const QString &p : left)
        if (std::rename(path(p + QStringLiteral(".held")).constData(), path(p).constData()) != 0)
            return {};
    QFile log(left.first());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// `mv from file`: another file takes the path.
inline bool moveOver(const QString &from, const QString &file)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(file).constData()) == 0;
}

// Whether the file at `path`, opened as SQLite opens it (with the log beside it under its name),
// holds what the killed program saved.
inline bool holdsTheKilledSaves(const QString &path)
{
    kv::Database db;
    if (!db.openFile(path, false) || !db.tableExists(kKilledProgramsTable))
        return false;
    return db.scalar(QStringLiteral("select x from %1").arg(kKilledProgramsTable)).toString() == QStringLiteral("存了");
}

// Where the log of the file before was kept beside `file`: "<name>-被替换前-<time>.db-wal".
inline QStringList keptLogs(const QString &file)
{
    const QFileInfo info(file);
    return info.absoluteDir().entryList({info.completeBaseName() + QStringLiteral("-被替换前-*.db-wal")}, QDir::Files);
}

} // namespace kvtest
