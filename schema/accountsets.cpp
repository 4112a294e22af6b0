#include "accountsets.h"
#include "archive.h"
#include "schema.h"
#include "platform/actingas.h"
#include "platform/dbfailure.h"
#include "platform/paths.h"
#include "platform/sqlitelog.h"
#include "platform/textfold.h"
#include "platform/nextrow.h"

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
    explicit ExclusiveProbe(const QString &file) : m_file(file)
    {
        // Its close checkpoints the log into the file: never another file's log (sqlitelog.h).
        const sqlitelog::Opening opening(file);
        if (!opening.error().isEmpty()
            || sqlite3_open_v2(QFile::encodeName(file).constData(), &m_h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return;
        sqlite3_busy_timeout(m_h, 0);
        if (sqlite3_exec(m_h, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
            m_held = true;
    }
    ~ExclusiveProbe()
    {
        if (m_held)
            sqlite3_exec(m_h, "ROLLBACK", nullptr, nullptr, nullptr);
        if (m_h) {
            sqlite3_close_v2(m_h);
            sqlitelog::closed(m_file);
        }
    }
    bool held() const { return m_held; }

private:
    QString m_file;
    sqlite3 *m_h = nullptr;
    bool m_held = false;
};

} // namespace

OwnerFirst::OwnerFirst(const QString &login)
    : DbError(QStringLiteral("服务器上还没有账套列表%1,登录名%2不能创建数据库,也不属于能创建数据库的角色,所以没有建立它,"
                             "请账套的所有者(能创建数据库的登录名)先登录一次!")
                  .arg(schema::kMasterTable, login))
{
}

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
    ActingAs acting(master, accountListRole(master));
    QSqlQuery q = master.exec(QStringLiteral("select sjkmc, ztmc, bz from sp_qrn_ztxxb where yycx = ? and bbh = ? "
                                             "order by ") + SqlDialect::ciOrder(QStringLiteral("sjkmc")),
                              {schema::kApplicationId, schema::kApplicationVersion});
    while (nextRow(q))
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

bool nameTaken(Database &master, const QString &ztmc, const QString &exceptSjkmc)
{
    // Compared here, not by the server: the master database has none of the account sets' functions.
    ActingAs acting(master, accountListRole(master));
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

namespace {

// Whom a refusal of `job` names: the login, and the role the statements run as now where that is
// another (the role a job acts as, else the session's own, the role the server's setting has its
// sessions act as). That role's rights are the ones asked for.
QString runningAs(Database &db, const QString &job)
{
    const QVariantList users = db.firstRow(QStringLiteral("select session_user, current_user"), {});
    return refusedAs(users.value(0).toString(), users.value(1).toString(), job);
}

// Who runs a job on the list now, for its refusal: the login, the role the job runs as (the list's
// owner where the login is a member of it, else the session's own), and whether that role owns the
// list. Where it does, the job already runs as the owner: a right it lacks is mended by a grant.
struct ListRunner {
    QString login;
    QString role;
    bool owner = false;
};

ListRunner listRunner(Database &master)
{
    const QVariantList row = master.firstRow(QStringLiteral(
        "select session_user, current_user, coalesce((select pg_get_userbyid(c.relowner) = current_user "
        "from pg_catalog.pg_class c where c.oid = to_regclass(?)), false)"), {schema::kMasterTable});
    return {row.value(0).toString(), row.value(1).toString(), row.value(2).toBool()};
}

// The head of a refusal, naming the role that lacks the right: the login itself, or the login and
// the role it acted as (a member of that role, or by the server's setting), e.g. "登录名boss以sa的身份修改,但sa".
QString lacking(const ListRunner &r, const QString &job)
{
    return refusedAs(r.login, r.role, job);
}

// A right on the list that the role a job runs as lacks: a role that is not the list's owner leaves
// the job to the owner; the owner itself needs the right granted.
QString listRightRefusal(Database &master, const QString &job, const QString &right)
{
    const ListRunner r = listRunner(master);
    return lacking(r, job) + QStringLiteral("没有数据表%1的%2权限,所以没有%3任何数据,").arg(schema::kMasterTable, right, job)
        + (r.owner ? QStringLiteral("请数据库管理员授予权限!") : QStringLiteral("请用账套的所有者登录后再%1!").arg(job));
}

// The owner of the set's database (on its own connection), and whether the login may act as it.
struct SetOwner {
    QString name;
    bool loginMay = false;
};

SetOwner ownerOf(Database &set)
{
    const QVariantList row = set.firstRow(QStringLiteral("select pg_get_userbyid(datdba), pg_has_role(session_user, datdba, 'MEMBER') "
                                                         "from pg_catalog.pg_database where datname = current_database()"),
                                          {});
    return {row.value(0).toString(), row.value(1).toBool()};
}

// The jobs on a set act as its owner where the login is that role or a member of it, as the server
// lets it (SET ROLE): the set's rights are the owner's, whatever role the session runs as by the
// server's setting. Else they run as the session's own role. Empty on the embedded engine.
QString setRole(Database &set)
{
    if (set.engine() != Engine::Postgres)
        return {};
    const SetOwner owner = ownerOf(set);
    return owner.loginMay ? owner.name : QString();
}

// The same, asked on the master database for the set's database there.
QString setRoleOnMaster(Database &master, const QString &sjkmc)
{
    if (master.engine() != Engine::Postgres)
        return {};
    return master.scalar(QStringLiteral("select pg_get_userbyid(datdba) from pg_catalog.pg_database where lower(datname) = lower(?) "
                                        "and pg_has_role(session_user, datdba, 'MEMBER')"),
                         {sjkmc}).toString();
}

// Every table of an account set is made anew as the owner of its database.
void restoreAsOwner(Database &set, archive::VerifiedArchive &archive)
{
    const QString owner = set.engine() == Engine::Postgres ? ownerOf(set).name : QString();
    ActingAs acting(set, owner);
    if (set.engine() == Engine::Postgres) {
        // A name collation another role made as itself (a member before members made it as the
        // owner) goes with the tables where the owner owns the schema, which lets it drop the
        // collation: the restore makes it anew as the owner. Where it may not, it stays as it was.
        const QVariant other = set.scalar(QStringLiteral(
            "select c.oid::regcollation::text from pg_catalog.pg_collation c join pg_catalog.pg_namespace n on n.oid = c.collnamespace "
            "where n.oid = current_schema()::regnamespace and c.collname = ? and c.collowner <> (select oid from pg_catalog.pg_roles "
            "where rolname = current_user) and pg_has_role(current_user, n.nspowner, 'USAGE')"), {kNameCollation});
        if (other.isValid()) {
            try {
                set.exec(QStringLiteral("DROP COLLATION %1").arg(other.toString()));
            } catch (const DbError &) {
            }
        }
    }
    archive.restoreInto(set);
}

// Opens a connection of its own on the account set. The driver's text of a refused connection is
// the server's, not the user's: the set gone, the login not let in and the server gone are told as such.
void openSet(Database &db, const ServerAddress &server, const QString &sjkmc)
{
    QString error;
    if (db.open(server, sjkmc, &error))
        return;
    if (db.openFailure() == OpenFailure::NameOrder)
        throw DbError(error);
    Database master;
    if (!master.open(server, Database::masterName()))
        throw connectionLost(error);
    if (!databaseExists(master, sjkmc))
        throw DbError(QStringLiteral("数据库 %1 不存在!").arg(sjkmc), error);
    if (server.engine == Engine::Postgres
        && !master.scalar(QStringLiteral("select has_database_privilege(session_user, oid, 'CONNECT') from pg_catalog.pg_database "
                                         "where lower(datname) = lower(?)"),
                          {sjkmc}).toBool())
        throw DbError(QStringLiteral("登录名%1没有连接数据库%2的权限,请数据库管理员授予权限!").arg(server.login, sjkmc), error);
    throw DbError(QStringLiteral("无法打开数据库%1!").arg(sjkmc), error);
}

} // namespace

void endSessions(Database &db, const QString &sjkmc, Job job)
{
    requireName(sjkmc);
    if (db.engine() == Engine::Sqlite) {
        if (embeddedInUse(db.server(), sjkmc))
            throw InUse();
        return;
    }
    // Sessions of every role: pg_stat_activity names the role of each to anyone. The server's own
    // workers (autovacuum) have none, and give way to the drop or the restore by themselves.
    const QString others = QStringLiteral(
        "from pg_catalog.pg_stat_activity s join pg_catalog.pg_roles r on r.oid = s.usesysid "
        "where s.datname = ? and s.pid <> pg_backend_pid()");
    const QString superuser = QStringLiteral("(select rolsuper from pg_catalog.pg_roles where rolname = current_user)");
    // A superuser's session may be ended by a superuser alone; another role's by a member of that
    // role or of pg_signal_backend. Such a session is named before any is ended.
    const QVariantList refused = db.firstRow(
        QStringLiteral("select s.pid, s.usename, r.rolsuper, current_user, s.datname ") + others
            + QStringLiteral(" and ((r.rolsuper and not %1) or not (pg_has_role(s.usesysid, 'USAGE') "
                             "or pg_has_role('pg_signal_backend', 'USAGE'))) order by s.pid").arg(superuser),
        {sjkmc.toLower()});
    if (!refused.isEmpty()) {
        const QString what = job == Job::Restore ? QStringLiteral("恢复") : QStringLiteral("删除");
        const QString pid = refused[0].toString(), role = refused[1].toString(), database = refused[4].toString();
        if (refused[2].toBool())
            throw MissingRight(QStringLiteral("数据库%1上有超级用户%2的会话(进程号%3),%4不能结束它,所以没有%5任何数据,"
                                              "请先让这个会话退出后再%5!")
                                   .arg(database, role, pid, runningAs(db, what), what));
        throw MissingRight(QStringLiteral("数据库%1上有登录名%2的会话(进程号%3),%4不能结束它,所以没有%5任何数据,"
                                          "请数据库管理员授予%6 pg_signal_backend权限!")
                               .arg(database, role, pid, runningAs(db, what), what, refused[3].toString()));
    }
    db.exec(QStringLiteral("select pg_terminate_backend(s.pid) ") + others
                + QStringLiteral(" and (not r.rolsuper or %1)").arg(superuser),
            {sjkmc.toLower()});
}

void createDatabase(Database &master, const QString &sjkmc)
{
    requireName(sjkmc);
    const QString taken = QStringLiteral("已经存在这个数据库名称,请输入另外一个!");
    if (databaseExists(master, sjkmc))
        throw DbError(taken);
    if (testing::beforeCreate)
        testing::beforeCreate(sjkmc);
    if (master.engine() == Engine::Postgres) {
        try {
            master.exec(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(sjkmc.toLower())));
        } catch (const DbError &e) {
            if (databaseExists(master, sjkmc))  // made by another program meanwhile
                throw DbError(taken, e.detail());
            throw;
        }
        return;
    }
    // Made here, and only when no file is there yet: a file another program made meanwhile is never
    // taken for this call's own, nor removed by its cleanup.
    QFile file(embeddedFile(master.server(), sjkmc));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw DbError(file.exists() ? taken : QStringLiteral("无法创建数据库 %1").arg(sjkmc), file.errorString());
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
        for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal"), QStringLiteral("-logid"), QString()})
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

QString missingRightToBackup(Database &set)
{
    if (set.engine() != Engine::Postgres)
        return {};
    ActingAs acting(set, setRole(set));
    const QString who = runningAs(set, QStringLiteral("备份"));
    const QString table = QStringLiteral("select has_table_privilege(to_regclass(?), 'SELECT')");
    // pg_sequence_last_value reads the next number of each table; SELECT or USAGE allow it.
    const QString sequence = QStringLiteral("select s, has_sequence_privilege(s, 'SELECT, USAGE') from (select pg_get_serial_sequence(?, ?) as s) x");
    for (const schema::Table &t : schema::accountSetTables()) {
        const QVariant may = set.scalar(table, {quoteIdentifier(t.name)});
        if (may.isNull())
            continue;  // a missing table fails the backup itself
        if (!may.toBool())
            return QStringLiteral("%1没有数据表%2的SELECT权限,所以没有备份任何数据,请数据库管理员授予权限!").arg(who, t.name);
        for (const schema::Column &c : t.columns) {
            if (c.type != QLatin1String("identity"))
                continue;
            const QVariantList row = set.firstRow(sequence, {t.name, c.name});
            if (row.size() == 2 && !row[0].isNull() && !row[1].toBool())
                return QStringLiteral("%1没有序列%2的SELECT权限,所以没有备份任何数据,请数据库管理员授予权限!")
                    .arg(who, row[0].toString());
        }
    }
    return {};
}

QString missingRightToRestore(Database &set)
{
    if (set.engine() != Engine::Postgres)
        return {};
    const QString job = QStringLiteral("恢复");
    const SetOwner owner = ownerOf(set);
    if (!owner.loginMay)
        return QStringLiteral("%1不是数据库%2的所有者,不能重建它的数据表,所以没有恢复任何数据,请用账套的所有者登录后再恢复!")
            .arg(runningAs(set, job), set.scalar(QStringLiteral("select current_database()")).toString());
    // The restore runs as the owner (a member of its role acts as it): the rights below are its.
    const QString who = refusedAs(set.scalar(QStringLiteral("select session_user")).toString(), owner.name, job);
    const QString handOver = QStringLiteral("%1属于%2,%3不能重建它,所以没有恢复任何数据,请数据库管理员把它的所有者改为%4!");
    // The restore drops every table and makes it anew, with the program's functions.
    for (const schema::Table &t : schema::accountSetTables()) {
        const QVariantList row = set.firstRow(QStringLiteral("select pg_has_role(?, relowner, 'USAGE'), pg_get_userbyid(relowner) "
                                                             "from pg_catalog.pg_class where oid = to_regclass(?)"),
                                              {owner.name, quoteIdentifier(t.name)});
        if (!row.isEmpty() && !row[0].toBool())
            return handOver.arg(QStringLiteral("数据表") + t.name, row[1].toString(), who, owner.name);
    }
    const QVariantList function = set.firstRow(QStringLiteral(
        "select p.proname, pg_get_userbyid(p.proowner) from pg_catalog.pg_proc p where p.pronamespace = current_schema()::regnamespace"
        " and p.proname like 'kv\\_%' and not pg_has_role(?, p.proowner, 'USAGE') order by p.proname"), {owner.name});
    if (!function.isEmpty())
        return handOver.arg(QStringLiteral("函数") + function[0].toString(), function[1].toString(), who, owner.name);
    // The schema's owner grants CREATE in it; pg_database_owner stands for the database's owner.
    const QVariantList schemaRow = set.firstRow(QStringLiteral(
        "select has_schema_privilege(?, n.oid, 'CREATE'), n.nspname, case when pg_get_userbyid(n.nspowner) = 'pg_database_owner' "
        "then pg_get_userbyid(d.datdba) else pg_get_userbyid(n.nspowner) end from pg_catalog.pg_namespace n, pg_catalog.pg_database d "
        "where n.oid = current_schema()::regnamespace and d.datname = current_database()"), {owner.name});
    if (!schemaRow.isEmpty() && !schemaRow[0].toBool())
        return QStringLiteral("%1没有模式%2的CREATE权限,所以没有恢复任何数据,请模式%2的所有者%3授予%4这个权限!")
            .arg(who, schemaRow[1].toString(), schemaRow[2].toString(), owner.name);
    return {};
}

QString missingRightToRemove(Database &master, const QString &sjkmc)
{
    if (master.engine() != Engine::Postgres)
        return {};
    const QString byOwner = QStringLiteral("请用账套的所有者登录后再删除!");
    // Asked as the delete runs: the database dropped as its owner, the row deleted as the list's.
    {
        ActingAs acting(master, setRoleOnMaster(master, sjkmc));
        const QVariant owns = master.scalar(
            QStringLiteral("select pg_has_role(datdba, 'USAGE') from pg_catalog.pg_database where lower(datname) = lower(?)"), {sjkmc});
        if (!owns.isNull() && !owns.toBool())
            return QStringLiteral("%1不是数据库%2的所有者,不能删除它,所以没有删除任何数据,").arg(runningAs(master, QStringLiteral("删除")), sjkmc.toLower())
                + byOwner;
    }
    ActingAs acting(master, accountListRole(master));
    const QVariant may = master.scalar(QStringLiteral("select has_table_privilege(to_regclass(?), 'DELETE')"), {schema::kMasterTable});
    if (!may.isNull() && !may.toBool())
        return listRightRefusal(master, QStringLiteral("删除"), QStringLiteral("DELETE"));
    return {};
}

QString missingRightToModify(Database &master)
{
    if (master.engine() != Engine::Postgres)
        return {};
    ActingAs acting(master, accountListRole(master));
    const QVariant may = master.scalar(QStringLiteral("select has_table_privilege(to_regclass(?), 'UPDATE')"), {schema::kMasterTable});
    if (!may.isNull() && !may.toBool())
        return listRightRefusal(master, QStringLiteral("修改"), QStringLiteral("UPDATE"));
    return {};
}

QString missingRightToCreate(Database &master)
{
    if (master.engine() != Engine::Postgres)
        return {};
    ActingAs acting(master, accountListRole(master));
    const QString job = QStringLiteral("创建账套");
    // CREATE DATABASE asks the role itself: the right is not inherited from the roles it belongs to.
    if (!master.scalar(QStringLiteral("select rolcreatedb or rolsuper from pg_catalog.pg_roles where rolname = current_user")).toBool())
        return lacking(listRunner(master), job) + QStringLiteral("没有创建数据库的CREATEDB权限,所以没有创建账套,请数据库管理员授予权限!");
    // The set's row goes into the list last: asked first, so that no database is made for nothing.
    const QVariant may = master.scalar(QStringLiteral("select has_table_privilege(to_regclass(?), 'INSERT')"), {schema::kMasterTable});
    if (may.isNull() || may.toBool())
        return {};
    const ListRunner r = listRunner(master);
    return lacking(r, job) + QStringLiteral("没有数据表%1的INSERT权限,所以没有创建账套,").arg(schema::kMasterTable)
        + (r.owner ? QStringLiteral("请数据库管理员授予权限!") : QStringLiteral("请用账套的所有者登录后再创建账套!"));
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
    // As the list's owner: a set belongs to it whichever member of its role made it.
    ActingAs creator(master, accountListRole(master));
    if (const QString missing = missingRightToCreate(master); !missing.isEmpty())
        throw MissingRight(missing);
    createDatabase(master, set.sjkmc);
    try {
        {
            archive::VerifiedArchive verified(templateFile);
            Database db;
            QString error;
            if (!db.open(master.server(), set.sjkmc, &error, true))
                throw DbError(error);
            restoreAsOwner(db, verified);
        }
        addToList(master, set);
    } catch (...) {
        // Nothing stays behind: no database without its row. Whatever failed is passed on; a drop
        // that fails too is swallowed so that the first failure is the one told.
        try { dropDatabase(master, set.sjkmc); } catch (...) {}
        throw;
    }
}

void modify(Database &master, const AccountSet &set)
{
    checkLengths(set);
    // As the list's owner, as it was made: the rights asked are that role's.
    ActingAs acting(master, accountListRole(master));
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
    {
        ActingAs owner(master, setRoleOnMaster(master, sjkmc));
        endSessions(master, sjkmc, Job::Remove);
        if (databaseExists(master, sjkmc) && !isReservedDatabaseName(sjkmc))
            dropDatabase(master, sjkmc);
    }
    ActingAs list(master, accountListRole(master));
    master.exec(QStringLiteral("delete from sp_qrn_ztxxb where sjkmc = ?"), {sjkmc});
}

void backup(const ServerAddress &server, const QString &sjkmc, const QString &path)
{
    requireName(sjkmc);
    Database db;
    openSet(db, server, sjkmc);
    ActingAs acting(db, setRole(db));
    if (const QString missing = missingRightToBackup(db); !missing.isEmpty())
        throw MissingRight(missing);
    archive::backup(db, path);
}

void restore(const ServerAddress &server, const QString &sjkmc, const QString &path)
{
    requireName(sjkmc);
    // The file is verified whole before anyone's session is ended or anything is changed.
    archive::VerifiedArchive verified(path);
    if (server.engine == Engine::Sqlite && embeddedInUse(server, sjkmc))
        throw InUse();
    // The sessions ended below may take a moment to let go of their locks.
    ServerAddress own = server;
    own.lockTimeoutMs = qMax(server.lockTimeoutMs, 60000);
    Database db;
    openSet(db, own, sjkmc);
    if (const QString missing = missingRightToRestore(db); !missing.isEmpty())
        throw MissingRight(missing);
    // The other sessions are ended as the owner too, whose right that is.
    ActingAs acting(db, setRole(db));
    if (server.engine == Engine::Postgres)
        endSessions(db, sjkmc, Job::Restore);
    restoreAsOwner(db, verified);
}

} // namespace kv::accountsets
