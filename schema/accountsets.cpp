#include "accountsets.h"
#include "archive.h"
#include "schema.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace kv::accountsets {

namespace {

const QStringList &reservedNames()
{
    static const QStringList names{QStringLiteral("master"), QStringLiteral("model"), QStringLiteral("msdb"),
                                   QStringLiteral("tempdb"), QStringLiteral("postgres"), QStringLiteral("template0"),
                                   QStringLiteral("template1")};
    return names;
}

void requireName(const QString &sjkmc)
{
    if (!isValidDatabaseName(sjkmc))
        throw DbError(QStringLiteral("数据库名称只能是英文开头,英文或数字的组合!"));
}

QString embeddedFile(const ServerAddress &server, const QString &sjkmc)
{
    return server.dataDir + QLatin1Char('/') + sjkmc + QStringLiteral(".db");
}

// The file of an embedded database as it is spelled on disk (names compare without case).
QString embeddedFileOnDisk(const ServerAddress &server, const QString &sjkmc)
{
    const QString exact = embeddedFile(server, sjkmc);
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList files = QDir(server.dataDir).entryList({QStringLiteral("*.db")}, QDir::Files);
    for (const QString &f : files)
        if (f.compare(sjkmc + QStringLiteral(".db"), Qt::CaseInsensitive) == 0)
            return server.dataDir + QLatin1Char('/') + f;
    return {};
}

// Holds an embedded database for this program alone: every other connection keeps a lock on it while
// it is open (its WAL index), so an exclusive lock is granted only when nobody else has it open.
class ExclusiveProbe {
public:
    explicit ExclusiveProbe(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(m_h, 0);
        if (sqlite3_exec(m_h, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
            m_held = true;
    }
    ~ExclusiveProbe()
    {
        if (m_held)
            sqlite3_exec(m_h, "ROLLBACK", nullptr, nullptr, nullptr);
        if (m_h)
            sqlite3_close_v2(m_h);
    }
    bool held() const { return m_held; }

private:
    sqlite3 *m_h = nullptr;
    bool m_held = false;
};

} // namespace

QString templatePath()
{
    return programDir() + QStringLiteral("/data/Korvane.sys");
}

bool isValidDatabaseName(const QString &sjkmc)
{
    if (sjkmc.isEmpty() || sjkmc.size() > 50)
        return false;
    for (int i = 0; i < sjkmc.size(); ++i) {
        const QChar c = sjkmc[i];
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

bool isReservedDatabaseName(const QString &sjkmc)
{
    for (const QString &n : reservedNames())
        if (n.compare(sjkmc, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<AccountSet> list(Database &master)
{
    QList<AccountSet> out;
    schema::ensureMasterTable(master);
    QSqlQuery q = master.exec(QStringLiteral("select sjkmc, ztmc, bz from sp_qrn_ztxxb where yycx = ? and bbh = ? "
                                             "order by ") + SqlDialect::ciOrder(QStringLiteral("sjkmc")),
                              {schema::kApplicationId, schema::kApplicationVersion});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

bool nameTaken(Database &master, const QString &ztmc, const QString &exceptSjkmc)
{
    // Compared here, not by the server: the master database has none of the account sets' functions.
    const QList<QVariantList> rows = master.rows(QStringLiteral("select ztmc, sjkmc from sp_qrn_ztxxb where yycx = ? and bbh = ?"),
                                                 {schema::kApplicationId, schema::kApplicationVersion});
    for (const QVariantList &r : rows)
        if (sameText(r.value(0).toString(), ztmc) && (exceptSjkmc.isNull() || !sameText(r.value(1).toString(), exceptSjkmc)))
            return true;
    return false;
}

bool databaseExists(Database &master, const QString &sjkmc)
{
    if (isReservedDatabaseName(sjkmc))
        return true;
    if (master.engine() == Engine::Sqlite)
        return !embeddedFileOnDisk(master.server(), sjkmc).isEmpty();
    return master.scalar(QStringLiteral("select 1 from pg_database where lower(datname) = lower(?)"), {sjkmc}).isValid();
}

bool embeddedInUse(const ServerAddress &server, const QString &sjkmc)
{
    const QString file = embeddedFileOnDisk(server, sjkmc);
    if (file.isEmpty())
        return false;
    ExclusiveProbe probe(file);
    return !probe.held();
}

void endSessions(Database &master, const QString &sjkmc)
{
    requireName(sjkmc);
    if (master.engine() == Engine::Sqlite) {
        if (embeddedInUse(master.server(), sjkmc))
            throw InUse();
        return;
    }
    // Client sessions only: the server's own workers (autovacuum) may be signalled by a superuser
    // alone, and a drop or a restore makes them give way by themselves.
    master.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                               "where datname = ? and pid <> pg_backend_pid() and backend_type = 'client backend'"),
                {sjkmc.toLower()});
}

void createDatabase(Database &master, const QString &sjkmc)
{
    requireName(sjkmc);
    if (databaseExists(master, sjkmc))
        throw DbError(QStringLiteral("已经存在这个数据库名称,请输入另外一个!"));
    if (master.engine() == Engine::Postgres)
        master.exec(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(sjkmc.toLower())));
}

void dropDatabase(Database &master, const QString &sjkmc)
{
    requireName(sjkmc);
    if (isReservedDatabaseName(sjkmc))
        throw DbError(QStringLiteral("数据库 %1 不能删除!").arg(sjkmc));
    if (master.engine() == Engine::Sqlite) {
        const QString base = embeddedFileOnDisk(master.server(), sjkmc);
        if (base.isEmpty())
            return;
        {
            ExclusiveProbe probe(base);
            if (!probe.held() && QFileInfo::exists(base))
                throw InUse();
        }
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal"), QString()})
            QFile::remove(base + suffix);
        if (QFileInfo::exists(base))
            throw DbError(QStringLiteral("无法删除数据库 %1").arg(sjkmc));
        return;
    }
    const QString name = quoteIdentifier(sjkmc.toLower());
    try {
        if (testing::beforeDrop)
            testing::beforeDrop(sjkmc.toLower(), true);
        master.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    } catch (const DbError &) {
        // FORCE refuses a login without superuser while an autovacuum worker is on the database; a
        // plain drop makes the worker stop, and still fails while another session is there.
        if (testing::beforeDrop)
            testing::beforeDrop(sjkmc.toLower(), false);
        master.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    }
}

namespace {

QString currentLogin(Database &db)
{
    return db.scalar(QStringLiteral("select current_user")).toString();
}

// Whether the login may use the rights of the role that owns the object.
const QString kOwnsTable = QStringLiteral("select pg_has_role(relowner, 'USAGE') from pg_catalog.pg_class where oid = to_regclass(?)");

} // namespace

QString missingRightToBackup(Database &set)
{
    if (set.engine() != Engine::Postgres)
        return {};
    const QString table = QStringLiteral("select has_table_privilege(to_regclass(?), 'SELECT')");
    // pg_sequence_last_value reads the next number of each table; SELECT or USAGE allow it.
    const QString sequence = QStringLiteral("select s, has_sequence_privilege(s, 'SELECT, USAGE') from (select pg_get_serial_sequence(?, ?) as s) x");
    for (const schema::Table &t : schema::accountSetTables()) {
        const QVariant may = set.scalar(table, {quoteIdentifier(t.name)});
        if (may.isNull())
            continue;  // a missing table fails the backup itself
        if (!may.toBool())
            return QStringLiteral("登录名%1没有数据表%2的SELECT权限,所以没有备份任何数据,请数据库管理员授予权限!").arg(currentLogin(set), t.name);
        for (const schema::Column &c : t.columns) {
            if (c.type != QLatin1String("identity"))
                continue;
            const QVariantList row = set.firstRow(sequence, {t.name, c.name});
            if (row.size() == 2 && !row[0].isNull() && !row[1].toBool())
                return QStringLiteral("登录名%1没有序列%2的SELECT权限,所以没有备份任何数据,请数据库管理员授予权限!")
                    .arg(currentLogin(set), row[0].toString());
        }
    }
    return {};
}

QString missingRightToRestore(Database &set)
{
    if (set.engine() != Engine::Postgres)
        return {};
    const QString byOwner = QStringLiteral("请用账套的所有者登录后再恢复!");
    // The restore drops every table and makes it anew, with the program's functions.
    for (const schema::Table &t : schema::accountSetTables()) {
        const QVariant owns = set.scalar(kOwnsTable, {quoteIdentifier(t.name)});
        if (!owns.isNull() && !owns.toBool())
            return QStringLiteral("登录名%1不是数据表%2的所有者,不能重建它,所以没有恢复任何数据,").arg(currentLogin(set), t.name) + byOwner;
    }
    const QVariant function = set.scalar(QStringLiteral(
        "select p.proname from pg_catalog.pg_proc p where p.pronamespace = current_schema()::regnamespace"
        " and p.proname like 'kv\\_%' and not pg_has_role(p.proowner, 'USAGE') limit 1"));
    if (function.isValid())
        return QStringLiteral("登录名%1不是函数%2的所有者,不能重建它,所以没有恢复任何数据,").arg(currentLogin(set), function.toString()) + byOwner;
    if (!set.scalar(QStringLiteral("select has_schema_privilege(current_schema(), 'CREATE')")).toBool())
        return QStringLiteral("登录名%1没有模式%2的CREATE权限,所以没有恢复任何数据,").arg(currentLogin(set), set.scalar(QStringLiteral("select current_schema()")).toString())
            + byOwner;
    return {};
}

QString missingRightToRemove(Database &master, const QString &sjkmc)
{
    if (master.engine() != Engine::Postgres)
        return {};
    const QString byOwner = QStringLiteral("请用账套的所有者登录后再删除!");
    const QVariant owns = master.scalar(QStringLiteral("select pg_has_role(datdba, 'USAGE') from pg_catalog.pg_database where lower(datname) = lower(?)"),
                                        {sjkmc});
    if (!owns.isNull() && !owns.toBool())
        return QStringLiteral("登录名%1不是数据库%2的所有者,不能删除它,所以没有删除任何数据,").arg(currentLogin(master), sjkmc.toLower()) + byOwner;
    const QVariant may = master.scalar(QStringLiteral("select has_table_privilege(to_regclass(?), 'DELETE')"), {schema::kMasterTable});
    if (!may.isNull() && !may.toBool())
        return QStringLiteral("登录名%1没有数据表%2的DELETE权限,所以没有删除任何数据,").arg(currentLogin(master), schema::kMasterTable) + byOwner;
    return {};
}

QString missingRightToModify(Database &master)
{
    if (master.engine() != Engine::Postgres)
        return {};
    const QVariant may = master.scalar(QStringLiteral("select has_table_privilege(to_regclass(?), 'UPDATE')"), {schema::kMasterTable});
    if (!may.isNull() && !may.toBool())
        return QStringLiteral("登录名%1没有数据表%2的UPDATE权限,所以没有修改任何数据,请用账套的所有者登录后再修改!")
            .arg(currentLogin(master), schema::kMasterTable);
    return {};
}

static void checkLengths(const AccountSet &set)
{
    // The master table keeps 50 characters for the names and 250 for the remark.
    if (schema::textLength(set.ztmc) > 50)
        throw schema::TextTooLong(schema::kMasterTable, QStringLiteral("ztmc"), QStringLiteral("账套名称"), 50);
    if (set.sjkmc.size() > 50)
        throw schema::TextTooLong(schema::kMasterTable, QStringLiteral("sjkmc"), QStringLiteral("数据库名称"), 50);
    if (schema::textLength(set.bz) > 250)
        throw schema::TextTooLong(schema::kMasterTable, QStringLiteral("bz"), QStringLiteral("备注"), 250);
}

void addToList(Database &master, const AccountSet &set)
{
    schema::ensureMasterTable(master);
    checkLengths(set);
    master.exec(QStringLiteral("insert into sp_qrn_ztxxb (sjkmc, ztmc, yycx, bbh, bz) values (?, ?, ?, ?, ?)"),
                {set.sjkmc, set.ztmc, schema::kApplicationId, schema::kApplicationVersion, set.bz});
}

void create(Database &master, const AccountSet &set, const QString &templateFile)
{
    schema::ensureMasterTable(master);
    checkLengths(set);
    requireName(set.sjkmc);
    createDatabase(master, set.sjkmc);
    try {
        {
            Database db;
            QString error;
            if (!db.open(master.server(), set.sjkmc, &error, true))
                throw DbError(error);
            archive::restore(templateFile, db);
        }
        addToList(master, set);
    } catch (...) {
        // Nothing stays behind: no database without its row.
        try { dropDatabase(master, set.sjkmc); } catch (...) {}
        throw;
    }
}

void modify(Database &master, const AccountSet &set)
{
    checkLengths(set);
    if (const QString missing = missingRightToModify(master); !missing.isEmpty())
        throw MissingRight(missing);
    const int n = master.execAffected(QStringLiteral("update sp_qrn_ztxxb set ztmc = ?, bz = ?, yycx = ?, bbh = ? where sjkmc = ?"),
                                      {set.ztmc, set.bz, schema::kApplicationId, schema::kApplicationVersion, set.sjkmc});
    if (n != 1)
        throw DbError(QStringLiteral("账套 %1 不存在!").arg(set.sjkmc));
}

void remove(Database &master, const QString &sjkmc)
{
    requireName(sjkmc);
    if (const QString missing = missingRightToRemove(master, sjkmc); !missing.isEmpty())
        throw MissingRight(missing);
    endSessions(master, sjkmc);
    if (databaseExists(master, sjkmc) && !isReservedDatabaseName(sjkmc))
        dropDatabase(master, sjkmc);
    master.exec(QStringLiteral("delete from sp_qrn_ztxxb where sjkmc = ?"), {sjkmc});
}

void backup(const ServerAddress &server, const QString &sjkmc, const QString &path)
{
    requireName(sjkmc);
    Database db;
    QString error;
    if (!db.open(server, sjkmc, &error))
        throw DbError(error);
    if (const QString missing = missingRightToBackup(db); !missing.isEmpty())
        throw MissingRight(missing);
    archive::backup(db, path);
}

void restore(const ServerAddress &server, const QString &sjkmc, const QString &path)
{
    requireName(sjkmc);
    // The file is verified whole before anyone's session is ended or anything is changed.
    archive::VerifiedArchive verified(path);
    Database db;
    QString error;
    if (server.engine == Engine::Sqlite) {
        if (embeddedInUse(server, sjkmc))
            throw InUse();
    }
    // The sessions ended below may take a moment to let go of their locks.
    ServerAddress own = server;
    own.lockTimeoutMs = qMax(server.lockTimeoutMs, 60000);
    if (!db.open(own, sjkmc, &error))
        throw DbError(error);
    if (const QString missing = missingRightToRestore(db); !missing.isEmpty())
        throw MissingRight(missing);
    if (server.engine == Engine::Postgres)
        db.exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                               "where datname = current_database() and pid <> pg_backend_pid() and backend_type = 'client backend'"));
    verified.restoreInto(db);
}

} // namespace kv::accountsets
