#include "archive.h"
#include "schema.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>

namespace kv::archive {

using schema::Table;
using schema::Column;
using schema::accountSetTables;
using schema::createStatements;

static QStringList existingColumns(Database &db, const Table &t)
{
    QStringList cols;
    const QSqlRecord rec = db.handle().record(t.name);
    for (const Column &c : t.columns)
        for (int i = 0; i < rec.count(); ++i)
            if (rec.fieldName(i).compare(c.name, Qt::CaseInsensitive) == 0)
                cols << c.name;
    return cols;
}

// Copies one table's rows; both sides already hold the table.
static void copyTable(Database &from, Database &to, const Table &t)
{
    if (!from.tableExists(t.name))
        return;
    const QStringList cols = existingColumns(from, t);
    if (cols.isEmpty())
        return;
    QSqlQuery src = from.exec(QStringLiteral("select %1 from %2").arg(cols.join(QStringLiteral(", ")), t.name));
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery ins(to.handle());
    if (!ins.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                         .arg(t.name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
        throw DbError(ins.lastError().text());
    while (src.next()) {
        for (int i = 0; i < cols.size(); ++i)
            ins.bindValue(i, to.dialect().toDb(src.value(i)));
        if (!ins.exec())
            throw DbError(ins.lastError().text());
    }
    if (to.engine() == Engine::Postgres) {
        for (const Column &c : t.columns)
            if (c.type == QLatin1String("identity"))
                to.exec(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), "
                                       "coalesce(max(%2), 0) + 1, false) from %1").arg(t.name, c.name));
    }
}

static void recreateTables(Database &db)
{
    for (const Table &t : accountSetTables()) {
        if (db.tableExists(t.name))
            db.exec(QStringLiteral("DROP TABLE %1").arg(t.name));
        for (const QString &sql : createStatements(t, db.engine()))
            db.exec(sql);
    }
}

bool isArchive(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.read(16).startsWith("SQLite format 3"))
        return false;
    f.close();
    Database a;
    if (!a.openFile(path, true))
        return false;
    try {
        return a.tableExists(QStringLiteral("sp_xtbb"))
            && a.scalar(QStringLiteral("select xtmc from sp_xtbb")).toString() == schema::kApplicationId;
    } catch (const DbError &) {
        return false;
    }
}

void backup(Database &db, const QString &path)
{
    const QString tmp = path + QStringLiteral(".part");
    QFile::remove(tmp);
    {
        Database out;
        QString error;
        if (!out.openFile(tmp, false, &error))
            throw DbError(error);
        out.exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        Transaction tx(out);
        recreateTables(out);
        for (const Table &t : accountSetTables())
            copyTable(db, out, t);
        tx.commit();
    }
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        throw DbError(QStringLiteral("无法写入文件 %1").arg(path));
    }
}

void restore(const QString &path, Database &db)
{
    if (!isArchive(path))
        throw DbError(QStringLiteral("不是有效的账套文件!"));
    Database in;
    QString error;
    if (!in.openFile(path, true, &error))
        throw DbError(error);
    Transaction tx(db);
    recreateTables(db);
    for (const Table &t : accountSetTables())
        copyTable(in, db, t);
    tx.commit();
}

} // namespace kv::archive

namespace kv::accountsets {

QString templatePath()
{
    return programDir() + QStringLiteral("/data/Korvane.sys");
}

QList<AccountSet> list(Database &master)
{
    QList<AccountSet> out;
    schema::ensureMasterTable(master);
    QSqlQuery q = master.exec(QStringLiteral("select sjkmc, ztmc, bz from sp_qrn_ztxxb where yycx = ? and bbh = ? "
                                             "order by sjkmc"),
                              {schema::kApplicationId, schema::kApplicationVersion});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

bool databaseExists(Database &master, const QString &sjkmc)
{
    if (master.engine() == Engine::Sqlite)
        return QFileInfo::exists(master.server().dataDir + QLatin1Char('/') + sjkmc + QStringLiteral(".db"));
    return master.scalar(QStringLiteral("select 1 from pg_database where datname = lower(?)"), {sjkmc}).isValid();
}

void createDatabase(Database &master, const QString &sjkmc)
{
    if (!isSafeIdentifier(sjkmc))
        throw DbError(QStringLiteral("数据库名称不合法: %1").arg(sjkmc));
    if (databaseExists(master, sjkmc))
        throw DbError(QStringLiteral("数据库 %1 已经存在!").arg(sjkmc));
    if (master.engine() == Engine::Postgres)
        master.exec(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(sjkmc.toLower())));
}

void dropDatabase(Database &master, const QString &sjkmc)
{
    if (!isSafeIdentifier(sjkmc))
        throw DbError(QStringLiteral("数据库名称不合法: %1").arg(sjkmc));
    if (master.engine() == Engine::Sqlite) {
        const QString base = master.server().dataDir + QLatin1Char('/') + sjkmc + QStringLiteral(".db");
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(base + suffix);
        if (QFileInfo::exists(base))
            throw DbError(QStringLiteral("无法删除数据库 %1").arg(sjkmc));
        return;
    }
    master.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoteIdentifier(sjkmc.toLower())));
}

void create(Database &master, const AccountSet &set, const QString &templateFile)
{
    schema::ensureMasterTable(master);
    if (set.sjkmc.size() > 50 || set.ztmc.size() > 50 || set.bz.size() > 250)
        throw DbError(QStringLiteral("账套名称或备注太长!"));
    createDatabase(master, set.sjkmc);
    try {
        Database db;
        QString error;
        if (!db.open(master.server(), set.sjkmc, &error, true))
            throw DbError(error);
        archive::restore(templateFile, db);
        db.close();
        master.exec(QStringLiteral("insert into sp_qrn_ztxxb (sjkmc, ztmc, yycx, bbh, bz) values (?, ?, ?, ?, ?)"),
                    {set.sjkmc, set.ztmc, schema::kApplicationId, schema::kApplicationVersion, set.bz});
    } catch (...) {
        try { dropDatabase(master, set.sjkmc); } catch (...) {}
        throw;
    }
}

} // namespace kv::accountsets
