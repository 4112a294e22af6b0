// The account-set manager's rules and operations on the run's engine: names, create, modify, delete,
// backup and restore with their file names, refused archives and sessions on a database in use.

#include "fixture.h"
#include "holder.h"
#include "rules.h"
#include "secondlogin.h"
#include "shell/admin/clearing.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace kv;
using namespace kv::acctmgr;
using kv::accountsets::AccountSet;

namespace {

// Rows per table and the marker rows of sp_dwb: what a restore must leave alone or bring back.
QStringList fingerprint(const ServerAddress &server, const QString &sjkmc)
{
    // Opens and closes its own connection on each call, so that no session of the test is left on
    // the set when a restore or delete follows. A failed open returns the reason as the only
    // entry, which then shows in the failed comparison.
    Database db;
    QString error;
    if (!db.open(server, sjkmc, &error))
        return {QStringLiteral("cannot open: ") + error};
    // A set with two units gives a line sp_dwb=2 among the table counts, followed by the two unit
    // names. Counts alone would miss a unit that was replaced by another.
    QStringList out;
    for (const schema::Table &t : schema::accountSetTables())
        out << t.name + QLatin1Char('=') + db.scalar(QStringLiteral("select count(*) from %1").arg(t.name)).toString();
    QSqlQuery q = db.exec(QStringLiteral("select dwmc from sp_dwb order by dwmc"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// What the server holds of an account set, unread by any connection: the embedded database's files
// as bytes, or every row of every table on PostgreSQL.
QByteArray storedState(const ServerAddress &server, const QString &sjkmc)
{
    // Used where a refused or failed operation must not have changed the set at all, which is
    // stricter than the fingerprint's counts and unit names.
    QByteArray out;
    if (server.engine == Engine::Sqlite) {
        // In SQLite's write-ahead mode committed changes may still be in the -wal file, so the
        // main file alone would not show them. A file that cannot be read adds "-", which keeps an
        // absent log apart from an empty one.
        for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
            QFile f(server.dataDir + QLatin1Char('/') + sjkmc + QStringLiteral(".db") + suffix);
            out += f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("-");
        }
        return out;
    }
    Database db;
    if (!db.open(server, sjkmc))
        return "cannot open";
    for (const schema::Table &t : schema::accountSetTables()) {
        QStringList rows;
        QSqlQuery q = db.exec(QStringLiteral("select * from %1").arg(t.name));
        while (q.next()) {
            QStringList values;
            // The marker keeps a null apart from an empty text, which toString() alone would turn
            // into the same thing.
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            rows << values.join(QLatin1Char('|'));
        }
        rows.sort();
        // The table name goes in front of its rows, so equal rows under another table would not
        // compare as equal.
        out += t.name.toUtf8() + '\n' + rows.join(QLatin1Char('\n')).toUtf8() + '\n';
    }
    return out;
}

// Adds a visible marker row through a connection of its own, which is closed again on return.
// Tests add one before a backup to see it come back, and another afterwards to see a restore take
// it away.
void addUnit(const ServerAddress &server, const QString &sjkmc, const QString &unit)
{
    Database db;
    QString error;
    QVERIFY2(db.open(server, sjkmc, &error), qPrintable(error));
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {unit});
}

// Asks the manager's own listing, not the table, and needs both names to match exactly. After a
// rename the old account-set name therefore no longer counts as listed.
bool listed(Database &master, const QString &sjkmc, const QString &ztmc)
{
    for (const AccountSet &s : accountsets::list(master))
        if (s.sjkmc == sjkmc && s.ztmc == ztmc)
            return true;
    return false;
}

// A file that cannot be opened reads as empty, so the result alone does not tell an absent file
// from an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. The file is closed when the function returns, so the bytes are on
// hand for whatever opens the path next.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Three kinds of result are tested. The check functions return a Refusal with a message and the
// field to focus, runBackup and runRestore return an Outcome whose message puts the cause on a
// second line, and the accountsets and archive calls throw.
class TestAcctmgrRules : public QObject {
    Q_OBJECT
private slots:
    void databaseNames_data()
    {
        QTest::addColumn<QString>("sjkmc");
        QTest::addColumn<QString>("message");
        // An empty message stands for a name that is accepted.
        const QString ok;
        QTest::newRow("A1") << "A1" << ok;
        QTest::newRow("zt2024") << "zt2024" << ok;
        QTest::newRow("one letter") << "x" << ok;
        // Fifty letters pass and fifty-one, further down, are refused, so the two rows pin both
        // sides of the limit.
        QTest::newRow("fifty letters") << QString(50, QLatin1Char('k')) << ok;
        QTest::newRow("empty") << "" << text::kDatabaseEmpty;
        // The refused rows from here on outline the rule: a Latin letter first, then Latin letters
        // and digits only. An underscore is refused even in the middle.
        QTest::newRow("1A") << "1A" << text::kDatabaseRule;
        QTest::newRow("_abc") << "_abc" << text::kDatabaseRule;
        QTest::newRow("a-b") << "a-b" << text::kDatabaseRule;
        QTest::newRow("a b") << "a b" << text::kDatabaseRule;
        QTest::newRow("underscore inside") << "ab_c" << text::kDatabaseRule;
        QTest::newRow("chinese") << "账套1" << text::kDatabaseRule;
        QTest::newRow("chinese inside") << "zt账" << text::kDatabaseRule;
        QTest::newRow("quote") << "a\"b" << text::kDatabaseRule;
        QTest::newRow("fifty-one letters") << QString(51, QLatin1Char('k')) << schema::tooLongMessage(QStringLiteral("数据库名称"), 50);
        // System databases of the servers are refused as taken on either engine, even though the
        // embedded one has none of them. The upper-case MODEL shows that case does not matter.
        QTest::newRow("master") << "master" << text::kDatabaseTaken;
        QTest::newRow("MODEL") << "MODEL" << text::kDatabaseTaken;
        QTest::newRow("msdb") << "msdb" << text::kDatabaseTaken;
        QTest::newRow("tempdb") << "tempdb" << text::kDatabaseTaken;
        QTest::newRow("postgres") << "postgres" << text::kDatabaseTaken;
    }
    void databaseNames()
    {
        QFETCH(QString, sjkmc);
        QFETCH(QString, message);
        KV_TEST_SERVER(s);
        // The PostgreSQL test server may be anybody's: a well-formed name it holds already (the README's
        // zt2024, say) passes the rule and is then taken there.
        if (message.isEmpty() && s.server.engine == Engine::Postgres
            && s.master.scalar(QStringLiteral("select 1 from pg_database where lower(datname) = lower(?)"), {sjkmc}).isValid())
            message = text::kDatabaseTaken;
        // The account-set name carries a fresh UUID, so it cannot be the reason for a refusal and
        // the result speaks for the database name alone.
        const Refusal r = checkCreate(s.master, {sjkmc, QStringLiteral("名称") + QUuid::createUuid().toString(), QString()});
        QCOMPARE(r.message, message);
        if (r.refused())
            QCOMPARE(r.field, Field::Database);
    }

    // Creates one set and then checks proposals that clash with it or break a limit. Each proposal
    // has one fault, and its other names are new, so the message shows which check answered.
    void accountSetNames()
    {
        KV_TEST_SERVER(s);
        const QString a = s.newName();
        const QString ztmc = QStringLiteral("总账") + a;
        s.create(a, ztmc);
        QVERIFY(listed(s.master, a, ztmc));
        // The name again, with another database name: refused, focus on the name.
        Refusal r = checkCreate(s.master, {s.newName(), ztmc, QString()});
        QCOMPARE(r.message, text::kNameTaken);
        QCOMPARE(r.field, Field::Name);
        // Names compare without case, as the server's collation made them.
        r = checkCreate(s.master, {s.newName(), ztmc.toUpper(), QString()});
        // Chinese characters have no upper case, so it is the Latin letters from the generated
        // database name that differ here.
        QCOMPARE(r.message, text::kNameTaken);
        // The database name again, in another case.
        r = checkCreate(s.master, {a.toUpper(), QStringLiteral("另一个") + a, QString()});
        QCOMPARE(r.message, text::kDatabaseTaken);
        QCOMPARE(r.field, Field::Database);
        // A database that belongs to no account set is refused as well.
        const QString loose = s.newName(QStringLiteral("loose"));
        // On PostgreSQL the database has to be created by a statement; on the embedded engine
        // opening with the last argument true makes the file. Neither way writes a row into the
        // list of account sets.
        if (s.server.engine == Engine::Postgres) {
            accountsets::createDatabase(s.master, loose);
        } else {
            Database db;
            QVERIFY(db.open(s.server, loose, nullptr, true));
        }
        r = checkCreate(s.master, {loose, QStringLiteral("无主") + loose, QString()});
        QCOMPARE(r.message, text::kDatabaseTaken);
        // Blank names and over-long texts.
        QCOMPARE(checkCreate(s.master, {s.newName(), QString(), QString()}).message, text::kNameEmpty);
        // A name of spaces only counts as empty, so the check does not go by length alone.
        QCOMPARE(checkCreate(s.master, {s.newName(), QStringLiteral("   "), QString()}).message, text::kNameEmpty);
        r = checkCreate(s.master, {s.newName(), QString(51, QChar(0x8D26)), QString()});
        QCOMPARE(r.message, schema::tooLongMessage(QStringLiteral("账套名称"), 50));
        // The name is new and short enough, so the check gets as far as the memo. With 251
        // characters it is one over the limit; the last check of this test passes with exactly
        // 250.
        r = checkCreate(s.master, {s.newName(), QStringLiteral("长备注") + a, QString(251, QLatin1Char('x'))});
        QCOMPARE(r.message, schema::tooLongMessage(QStringLiteral("备注"), 250));
        QCOMPARE(r.field, Field::Memo);
        QVERIFY(!checkCreate(s.master, {s.newName(), QStringLiteral("新的") + a, QString(250, QLatin1Char('x'))}).refused());
    }

    // The new name is checked against the other sets, then stored in the list. The unit row gives
    // the database some content, so that the later comparison has something to lose.
    void modifyNames()
    {
        KV_TEST_SERVER(s);
        const QString a = s.newName(), b = s.newName();
        s.create(a, QStringLiteral("甲") + a);
        s.create(b, QStringLiteral("乙") + b);
        addUnit(s.server, b, QStringLiteral("箱"));
        const QStringList before = fingerprint(s.server, b);
        Refusal r = checkModify(s.master, {b, QStringLiteral("甲") + a, QString()});
        QCOMPARE(r.message, text::kNameTaken);
        QCOMPARE(r.field, Field::Name);
        // Here the set keeps its own name and changes only the memo. Its own row must not count as
        // a clash, or no memo could be edited without renaming the set.
        QVERIFY(!checkModify(s.master, {b, QStringLiteral("乙") + b, QStringLiteral("备注")}).refused());
        QCOMPARE(checkModify(s.master, {b, QString(), QString()}).message, text::kNameEmpty);
        accountsets::modify(s.master, {b, QStringLiteral("丙") + b, QStringLiteral("新备注")});
        QVERIFY(listed(s.master, b, QStringLiteral("丙") + b));
        QCOMPARE(fingerprint(s.server, b), before);  // the database is not touched
        // A row that is gone meanwhile is not silently "saved".
        QVERIFY_THROWS_EXCEPTION(DbError, accountsets::modify(s.master, {s.newName(), QStringLiteral("丁"), QString()}));
    }

    void createLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("row cannot be written") << "row";
        QTest::newRow("template is no archive") << "template";
        QTest::newRow("name too long") << "long";
    }
    // Each fault makes the create throw for another reason: a key already held in the list, a
    // template that cannot be used, or a name over the limit. Afterwards neither a database nor a
    // list row may remain.
    void createLeavesNothingBehind()
    {
        QFETCH(QString, fault);
        KV_TEST_SERVER(s);
        const QString n = s.newName();
        QString tpl = kvtest::TestServer::templateFile();
        QString ztmc = QStringLiteral("失败") + n;
        if (fault == QLatin1String("row")) {
            // A row of another application holds the key already; the row of the new set fails.
            s.master.exec(QStringLiteral("insert into sp_qrn_ztxxb (sjkmc, ztmc, yycx, bbh) values (?, ?, ?, ?)"),
                          {n, QStringLiteral("别的"), QStringLiteral("Other"), QStringLiteral("V1")});
        } else if (fault == QLatin1String("template")) {
            tpl = s.tempPath(QStringLiteral("bad.sys"));
            // 4096 equal bytes have no SQLite header, so the file cannot be taken for a database.
            writeFile(tpl, QByteArray(4096, 'x'));
        } else {
            ztmc = QString(51, QChar(0x8D26));
        }
        QVERIFY_THROWS_EXCEPTION(DbError, accountsets::create(s.master, {n, ztmc, QString()}, tpl));
        QVERIFY(!accountsets::databaseExists(s.master, n));
        // In the "row" case a stray row with this database name is still in the table. It has
        // another account-set name, so this check looks for the row of the failed create only.
        QVERIFY(!listed(s.master, n, ztmc));
        if (fault == QLatin1String("row")) {
            // Once the stray row is gone, the same names work.
            s.master.exec(QStringLiteral("delete from sp_qrn_ztxxb where sjkmc = ?"), {n});
            // This would fail with a name already taken if the first attempt had left its database
            // behind.
            s.create(n, ztmc);
            QVERIFY(listed(s.master, n, ztmc));
        }
    }

    // Another program makes the same database name between this create's look and its making (two
    // 创建账套 at once): this create fails as for any name taken, and removes nothing of the other's.
    void createNeverRemovesAnotherCallsDatabase()
    {
        KV_TEST_SERVER(s);
        const QString n = s.newName();
        // The hook is global and its lambda refers to this test's server. The destructor clears it
        // on each way out, including an early return from a failed check, so that no later test
        // calls it after the server is gone.
        struct Reset {
            ~Reset() { accountsets::testing::beforeCreate = nullptr; }
        } reset;
        accountsets::testing::beforeCreate = [&](const QString &sjkmc) {
            accountsets::testing::beforeCreate = nullptr;
            Database other;
            // PostgreSQL needs the database made before it can be opened, and the name is put in
            // lower case as for the sets elsewhere in these tests. On the embedded engine the open
            // below makes it.
            if (s.server.engine == Engine::Postgres)
                s.master.exec(QStringLiteral("CREATE DATABASE %1").arg(quoteIdentifier(sjkmc.toLower())));
            if (!other.open(s.server, sjkmc, nullptr, true))
                throw DbError(QStringLiteral("the other program's database"));
            // The marker table tells whose database this is. Its column type comes from the
            // dialect because the same lines run on both engines.
            other.exec(QStringLiteral("create table sp_marker (v %1)").arg(other.dialect().textType(20)));
            other.exec(QStringLiteral("insert into sp_marker (v) values (?)"), {QStringLiteral("别人的账套")});
        };
        try {
            accountsets::create(s.master, {n, QStringLiteral("同时") + n, QString()}, kvtest::TestServer::templateFile());
            // Reached only if the create did not throw. QFAIL returns from the test, so the checks
            // below are not run on a database that was taken over.
            QFAIL("the create took the other program's database for its own");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("已经存在这个数据库名称,请输入另外一个!"));
        }
        QVERIFY(!listed(s.master, n, QStringLiteral("同时") + n));
        // The name existing is not enough, since the create could have removed the database and
        // made its own. The marker text read below shows that it is still the other program's.
        QVERIFY(accountsets::databaseExists(s.master, n));
        Database other;
        QVERIFY(other.open(s.server, n));
        QCOMPARE(other.scalar(QStringLiteral("select v from sp_marker")).toString(), QStringLiteral("别人的账套"));
        // sp_spb is one of the account-set tables, so its absence shows that no template content
        // was put into the other database.
        QVERIFY(!other.tableExists(QStringLiteral("sp_spb")));
    }

    void removeSet()
    {
        KV_TEST_SERVER(s);
        const QString a = s.newName(), b = s.newName();
        s.create(a, QStringLiteral("删") + a);
        s.create(b, QStringLiteral("外") + b);
        accountsets::remove(s.master, a);
        QVERIFY(!accountsets::databaseExists(s.master, a));
        QVERIFY(!listed(s.master, a, QStringLiteral("删") + a));
        // A database dropped outside the manager: only the row goes.
        accountsets::dropDatabase(s.master, b);
        // dropDatabase takes away the database only and leaves the list row, which is the state a
        // set is in after being dropped by other means. remove() must cope with that instead of
        // failing on the absent database.
        QVERIFY(listed(s.master, b, QStringLiteral("外") + b));
        accountsets::remove(s.master, b);
        QVERIFY(!listed(s.master, b, QStringLiteral("外") + b));
    }

    void databaseInUse()
    {
        KV_TEST_SERVER(s);
        const QString a = s.newName();
        s.create(a, QStringLiteral("用") + a);
        addUnit(s.server, a, QStringLiteral("箱"));
        const QString bak = s.tempPath(QStringLiteral("inuse.BAK"));
        // The backup holds only the first unit. Units added later make it visible whether a
        // restore took place.
        QVERIFY(runBackup(s.server, a, bak).ok);
        if (s.server.engine == Engine::Sqlite) {
            // Another program has it open: restore and delete are refused, nothing changes.
            addUnit(s.server, a, QStringLiteral("桶"));
            const QStringList before = fingerprint(s.server, a);
            // Stands for the other program. When this test binary is started as the holder, main
            // hands the run to runHolder instead of running the tests.
            kvtest::Holder other(s.server.dataDir, a);
            QVERIFY(other.ready());
            QVERIFY(accountsets::embeddedInUse(s.server, a));
            const Outcome o = runRestore(s.server, a, bak);
            QVERIFY(!o.ok);
            // The first line gives the result and the second the cause, so a user can tell a set
            // in use from a bad archive.
            QCOMPARE(o.message.split(QLatin1Char('\n')), (QStringList{text::kRestoreFailed, accountsets::kInUseText}));
            QVERIFY_THROWS_EXCEPTION(accountsets::InUse, accountsets::remove(s.master, a));
            QVERIFY(accountsets::databaseExists(s.master, a));
            QVERIFY(listed(s.master, a, QStringLiteral("用") + a));
            // The holder has to let go before the comparison and the second attempt. The same
            // restore and delete then succeed, which shows that only the open database stood in
            // the way.
            other.stop();
            QCOMPARE(fingerprint(s.server, a), before);
            QVERIFY(!accountsets::embeddedInUse(s.server, a));
            QVERIFY(runRestore(s.server, a, bak).ok);
            accountsets::remove(s.master, a);
            QVERIFY(!accountsets::databaseExists(s.master, a));
        } else {
            // The other sessions are ended first.
            Database other;
            QVERIFY(other.open(s.server, a));
            // Proves the session was alive beforehand, so that the failing ping after the restore
            // can be put down to the restore.
            QVERIFY(other.ping());
            QVERIFY(runRestore(s.server, a, bak).ok);
            QVERIFY(!other.ping());
            // A second connection is needed because the restore has ended the first. It shows that
            // the delete ends sessions as well.
            Database again;
            QVERIFY(again.open(s.server, a));
            accountsets::remove(s.master, a);
            QVERIFY(!again.ping());
            QVERIFY(!accountsets::databaseExists(s.master, a));
        }
    }

    // The owner's restore ends every other session on the set, whatever its role: the office's
    // role (README's grants) with one idle session and one inside a transaction, which holds a lock
    // the restore needs. Both are ended and the restore is done; it does not wait out its lock wait.
    void ownersRestoreEndsEveryRolesSessions()
    {
        KV_TEST_SERVER(s);
        if (s.server.engine != Engine::Postgres)
            QSKIP("the embedded server's sets are one program's at a time; databaseInUse tests its refusal");
        const QString a = s.newName();
        s.create(a, QStringLiteral("会话") + a);
        addUnit(s.server, a, QStringLiteral("箱"));
        const QString bak = s.tempPath(QStringLiteral("sessions.BAK"));
        QVERIFY(runBackup(s.server, a, bak).ok);
        const QStringList saved = fingerprint(s.server, a);
        // Added after the backup, so the final comparison with the saved state fails if the
        // restore did nothing.
        addUnit(s.server, a, QStringLiteral("桶"));
        kvtest::SecondLogin clerk(s.master);
        QVERIFY2(clerk.made(), qPrintable(clerk.error()));
        {
            // The rights are granted from inside the set on the owner's connection. The block
            // closes that connection, which leaves the clerk's sessions as the ones the test holds
            // on the set.
            Database owner;
            QVERIFY(owner.open(s.server, a));
            QVERIFY2(clerk.grantRows(owner), qPrintable(clerk.error()));
        }
        Database idle, busy;
        QVERIFY(idle.open(clerk.server(), a));
        QVERIFY(busy.open(clerk.server(), a));
        // An open document form's transaction: it has read the units and holds their table.
        busy.exec(QStringLiteral("begin"));
        // Two units are expected, one from before the backup and one from after. On PostgreSQL the
        // read also takes a lock on the table that lasts until the transaction ends, and no commit
        // follows.
        QCOMPARE(busy.scalar(QStringLiteral("select count(*) from sp_dwb")).toInt(), 2);
        auto sessions = [&] {
            // Counts server sessions by database and role. The name is put in lower case because
            // the comparison with datname is exact.
            return s.master.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname = ? and usename = ?"),
                                   {a.toLower(), clerk.name()}).toInt();
        };
        // Makes sure both sessions are really there before the restore, otherwise the failing
        // pings below would prove nothing.
        QCOMPARE(sessions(), 2);
        const Outcome o = runRestore(s.server, a, bak);
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("恢复账套成功!"));
        QVERIFY2(!idle.ping(), "the idle session of the other role was left");
        QVERIFY2(!busy.ping(), "the session inside a transaction was left");
        QCOMPARE(fingerprint(s.server, a), saved);
    }

    // 数据清空设置 as the README says of the office's role and of a member of the owner's role:
    // the first clears the items without numbering of their own and is refused the others before
    // anything is cleared; the second clears everything, as the owner does.
    void clearingAsTheReadmesRoles()
    {
        KV_TEST_SERVER(s);
        if (s.server.engine != Engine::Postgres)
            QSKIP("the embedded server has no logins");
        // Listed in the order of the tree, because the comparison below is between whole lists and
        // not between sets of names.
        const QStringList officeClears{QStringLiteral("部门信息"), QStringLiteral("人员信息"), QStringLiteral("仓库信息"),
                                       QStringLiteral("入库类别"), QStringLiteral("出库类别"), QStringLiteral("结帐方式"),
                                       QStringLiteral("地区信息"), QStringLiteral("行业信息"), QStringLiteral("往来单位分类"),
                                       QStringLiteral("商品分类信息"), QStringLiteral("商品单位信息"), QStringLiteral("商品库存信息"),
                                       QStringLiteral("公司信息设置"), QStringLiteral("权限设置")};
        const QString a = s.newName();
        s.create(a, QStringLiteral("清空") + a);
        addUnit(s.server, a, QStringLiteral("箱"));
        kvtest::SecondLogin office(s.master), member(s.master);
        QVERIFY2(office.made(), qPrintable(office.error()));
        QVERIFY2(member.made(), qPrintable(member.error()));
        {
            Database owner;
            QVERIFY(owner.open(s.server, a));
            QVERIFY2(office.grantRows(owner), qPrintable(office.error()));
        }
        // Membership gives this login the rights of the owner's role, while the office login gets
        // only the grants made inside the set.
        s.master.exec(QStringLiteral("grant %1 to %2").arg(quoteIdentifier(s.server.login), quoteIdentifier(member.name())));
        // The set goes before its roles: the office's grants are in it.
        struct DropFirst {
            kvtest::TestServer &s;
            QString sjkmc;
            // Locals are destroyed in reverse order: the connections and clearing objects declared
            // further down go first, then this drops the set, then the two logins go. The catch
            // keeps an error from leaving the destructor, which would end the program.
            ~DropFirst() { try { accountsets::dropDatabase(s.master, sjkmc); } catch (const DbError &) {} }
        } dropFirst{s, a};
        Database asOffice, asMember;
        QVERIFY(asOffice.open(office.server(), a));
        QVERIFY(asMember.open(member.server(), a));
        admin::DataClearing byOffice(asOffice), byMember(asMember);
        admin::CheckTreeModel tree;
        // One tree serves both logins; it is built from the office's catalogue and its selections
        // are planned for each of them.
        tree.build(byOffice.catalogue());
        QStringList cleared, refused;
        for (int i = 0; i < tree.size(); ++i) {
            // An empty key marks a group heading. The rights item is let through by its text, so
            // it is tested whether or not it has a key.
            if (tree.node(i).key.isEmpty() && tree.node(i).text != admin::kRightsItem)
                continue;  // a group without tables of its own
            // With everything else switched off, each plan stands for a single item, so a refusal
            // can be put down to that item.
            tree.setAll(admin::Off);
            tree.setState(i, admin::On);
            // checkRights returns an empty text when nothing is lacking. That sorts the item into
            // the cleared or the refused list for the office, while the member must get the empty
            // text for each item.
            const admin::DataClearing::Plan plan = byOffice.plan(tree);
            QVERIFY(plan.valid);
            (byOffice.checkRights(plan).isEmpty() ? cleared : refused) << tree.node(i).text;
            QCOMPARE(byMember.checkRights(plan), QString());
        }
        QCOMPARE(cleared, officeClears);
        QVERIFY(refused.contains(QStringLiteral("往来单位信息")) && refused.contains(QStringLiteral("商品信息"))
                && refused.contains(QStringLiteral("采购申请")) && refused.contains(QStringLiteral("操作日志")));
        // What the office may clear it clears; the member clears everything.
        tree.setAll(admin::Off);
        for (int i = 0; i < tree.size(); ++i)
            if (officeClears.contains(tree.node(i).text))
                tree.setState(i, admin::On);
        // Clears for real what was only checked before. The unit added at the start gives sp_dwb a
        // row to lose.
        byOffice.run(byOffice.plan(tree));
        QCOMPARE(asOffice.scalar(QStringLiteral("select count(*) from sp_dwb")).toInt(), 0);
        // The office has just emptied the table, so a new row is needed to show that the member's
        // run clears it too.
        addUnit(s.server, a, QStringLiteral("桶"));
        tree.setAll(admin::On);
        const admin::DataClearing::Plan everything = byMember.plan(tree);
        QCOMPARE(byMember.checkRights(everything), QString());
        byMember.run(everything);
        QCOMPARE(asMember.scalar(QStringLiteral("select count(*) from sp_dwb")).toInt(), 0);
        // The owner keeps every right on its set.
        Database owner;
        // Checked last, after both logins have cleared data. An empty answer means that no right
        // is lacking.
        QVERIFY(owner.open(s.server, a));
        QCOMPARE(accountsets::missingRightToBackup(owner), QString());
        QCOMPARE(accountsets::missingRightToRestore(owner), QString());
    }

    // The proposal is the account-set name followed by the date as eight digits. Months and days
    // are padded: 2 January 2027 gives 20270102.
    void backupNames()
    {
        QCOMPARE(proposedBackupName(QStringLiteral("总账"), QDate(2026, 12, 13)), QStringLiteral("总账20261213"));
        QCOMPARE(proposedBackupName(QStringLiteral("A"), QDate(2027, 1, 2)), QStringLiteral("A20270102"));
    }

    // Only a real .bak extension, in any case, is left as chosen. Otherwise .BAK is added to the
    // whole name, so xbak becomes xbak.BAK and x.txt becomes x.txt.BAK instead of losing its own
    // extension.
    void completeBackupPath_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("path");
        QTest::newRow("x") << "/d/x" << "/d/x.BAK";
        QTest::newRow("xbak") << "/d/xbak" << "/d/xbak.BAK";
        QTest::newRow("xBAK") << "/d/xBAK" << "/d/xBAK.BAK";
        QTest::newRow("x.Bak") << "/d/x.Bak" << "/d/x.Bak";
        QTest::newRow("x.bak") << "/d/x.bak" << "/d/x.bak";
        QTest::newRow("x.BAK") << "/d/x.BAK" << "/d/x.BAK";
        QTest::newRow("总账20261213") << "/d/总账20261213" << "/d/总账20261213.BAK";
        QTest::newRow("x.txt") << "/d/x.txt" << "/d/x.txt.BAK";
        QTest::newRow("BAK alone") << "BAK" << "BAK.BAK";
    }
    void completeBackupPath()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, path);
        QCOMPARE(acctmgr::completeBackupPath(chosen), path);
    }

    void resolveRestorePath()
    {
        QTemporaryDir dir;
        const QString old = dir.path() + QStringLiteral("/old");
        // Neither "old" nor "old.BAK" exists yet, and an empty path is the answer for nothing
        // found. Once old.BAK is written, the same input resolves to it.
        QCOMPARE(acctmgr::resolveRestorePath(old), QString());
        writeFile(old + QStringLiteral(".BAK"), "x");
        QCOMPARE(acctmgr::resolveRestorePath(old), old + QStringLiteral(".BAK"));
        // A .bak path is taken as chosen, even when it does not exist (the restore then fails).
        QCOMPARE(acctmgr::resolveRestorePath(dir.path() + QStringLiteral("/none.bak")), dir.path() + QStringLiteral("/none.bak"));
        // The name ends in "bak" without a dot, so it is not taken as chosen. It would need a file
        // oldbak.BAK, and there is none, even though old.BAK exists.
        QCOMPARE(acctmgr::resolveRestorePath(dir.path() + QStringLiteral("/oldbak")), QString());
    }

    void backupAndRestore()
    {
        KV_TEST_SERVER(s);
        const QString a = s.newName();
        s.create(a, QStringLiteral("备") + a);
        addUnit(s.server, a, QStringLiteral("箱"));
        const QStringList saved = fingerprint(s.server, a);
        const QString bak = s.tempPath(QStringLiteral("总账20261213.BAK"));
        const Outcome b = runBackup(s.server, a, bak);
        QCOMPARE(b.message, text::kBackupDone);
        QVERIFY(archive::isArchive(bak));
        // The archive has to be complete in its one file. With a write-ahead log beside it,
        // copying the .BAK alone could lose rows.
        QVERIFY(!QFileInfo::exists(bak + QStringLiteral("-wal")));
        addUnit(s.server, a, QStringLiteral("桶"));
        // Confirms that the fingerprint notices the extra unit, without which the equality after
        // the restore would mean little.
        QVERIFY(fingerprint(s.server, a) != saved);
        const Outcome r = runRestore(s.server, a, bak);
        QCOMPARE(r.message, text::kRestoreDone);
        QCOMPARE(fingerprint(s.server, a), saved);
        // A .bak path that does not exist fails as a restore, and says so.
        QCOMPARE(runRestore(s.server, a, s.tempPath(QStringLiteral("none.bak"))).message.split(QLatin1Char('\n')),
                 (QStringList{text::kRestoreFailed, QStringLiteral("文件 %1 不存在!").arg(s.tempPath(QStringLiteral("none.bak")))}));
        // The failed attempt must leave the restored content alone, so it is compared with the
        // same saved state once more.
        QCOMPARE(fingerprint(s.server, a), saved);
        // The set keeps working after a restore: a new row is written and read back.
        addUnit(s.server, a, QStringLiteral("盒"));
        QVERIFY(fingerprint(s.server, a).contains(QStringLiteral("盒")));
    }

    void refusedArchives_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("cut to a few bytes") << "head";
        QTest::newRow("random bytes") << "random";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("sqlite of another application") << "foreign";
        QTest::newRow("stamp of another version") << "version";
        QTest::newRow("stamp of another application") << "application";
        QTest::newRow("rows missing from a table") << "rows";
        QTest::newRow("table missing") << "table";
        // Objects this version never writes, whatever their names.
        QTest::newRow("trigger named kv_archive") << "trigger";
        QTest::newRow("view named kv_archive") << "view";
        QTest::newRow("sqlite_ trigger written into the schema") << "sqlite_trigger";
        QTest::newRow("extra index") << "index";
        // Damage inside the data: one bit of a stored text, and a manifest without digests.
        QTest::newRow("one bit of a value flipped") << "bitflip";
        QTest::newRow("manifest of row counts only") << "counts";
    }
    // Makes a good archive, derives a bad one from it in the way the row names, and expects the
    // same refusal for each kind. The set must stay as it was, whether the restore goes through
    // runRestore or straight through the archive call.
    void refusedArchives()
    {
        QFETCH(QString, kind);
        KV_TEST_SERVER(s);
        const QString a = s.newName();
        s.create(a, QStringLiteral("拒") + a);
        addUnit(s.server, a, QStringLiteral("箱"));
        addUnit(s.server, a, QStringLiteral("桶"));
        const QString good = s.tempPath(QStringLiteral("good.BAK"));
        QVERIFY(runBackup(s.server, a, good).ok);
        // This unit is in the set but not in the archive. A restore that went through, even in
        // part, would lose it.
        addUnit(s.server, a, QStringLiteral("盒"));
        const QStringList before = fingerprint(s.server, a);

        const QString bad = s.tempPath(QStringLiteral("bad.BAK"));
        const QByteArray bytes = readAll(good);
        // Half of the file is then still over 4096 bytes, so the truncated kind keeps the complete
        // 100-byte SQLite header and has to be refused for what comes after it.
        QVERIFY(bytes.size() > 8192);
        if (kind == QLatin1String("truncated")) {
            writeFile(bad, bytes.left(bytes.size() / 2));
        } else if (kind == QLatin1String("head")) {
            // Ten bytes end inside the 16-byte signature that opens an SQLite file.
            writeFile(bad, bytes.left(10));
        } else if (kind == QLatin1String("random")) {
            QByteArray junk(bytes.size(), '\0');
            // The fixed seed gives the same bytes on each run, so a failure can be repeated.
            QRandomGenerator gen(42);
            for (char &c : junk)
                c = char(gen.bounded(256));
            writeFile(bad, junk);
        } else if (kind == QLatin1String("empty")) {
            writeFile(bad, QByteArray());
        } else if (kind == QLatin1String("foreign")) {
            // A sound SQLite file that holds none of the account-set tables. Being readable as a
            // database is not enough to be accepted.
            Database other;
            QVERIFY(other.openFile(bad, false));
            other.exec(QStringLiteral("create table notes (id integer primary key, body text)"));
            other.exec(QStringLiteral("insert into notes (body) values (?)"), {QStringLiteral("hello")});
        } else {
            writeFile(bad, bytes);
            // The other kinds start from an exact copy of the good archive and alter one thing
            // through this connection. It closes at the end of the block, before the file is
            // checked.
            Database edit;
            QVERIFY(edit.openFile(bad, false));
            if (kind == QLatin1String("version"))
                edit.exec(QStringLiteral("update sp_xtbb set xtbb = ?"), {QStringLiteral("V1.05.11")});
            else if (kind == QLatin1String("application"))
                edit.exec(QStringLiteral("update sp_xtbb set xtmc = ?"), {QStringLiteral("Other")});
            else if (kind == QLatin1String("rows"))
                edit.exec(QStringLiteral("delete from sp_dwb where dwmc = ?"), {QStringLiteral("桶")});
            else if (kind == QLatin1String("trigger"))
                edit.exec(QStringLiteral("create trigger kv_archive after update on sp_czyb begin "
                                         "update sp_czyb set czymm = 'attacker'; end"));
            else if (kind == QLatin1String("view")) {
                // The manifest rows move to another table and stay readable under the old name
                // through the view. Queries on kv_archive would still give the right rows, so only
                // a look at the kind of object tells the difference.
                edit.exec(QStringLiteral("alter table kv_archive rename to kv_rows"));
                edit.exec(QStringLiteral("create view kv_archive as select * from kv_rows"));
            } else if (kind == QLatin1String("sqlite_trigger")) {
                // SQLite reserves names that begin with sqlite_ and refuses them in CREATE
                // TRIGGER. Writing the row straight into sqlite_master needs this switch.
                edit.exec(QStringLiteral("PRAGMA writable_schema=ON"));
                edit.exec(QStringLiteral("insert into sqlite_master (type, name, tbl_name, rootpage, sql) values "
                                         "('trigger', 'sqlite_keep', 'sp_ckb', 0, 'CREATE TRIGGER sqlite_keep AFTER INSERT ON "
                                         "sp_ckb BEGIN DELETE FROM sp_spkcb; END')"));
                edit.exec(QStringLiteral("PRAGMA writable_schema=OFF"));
            } else if (kind == QLatin1String("index"))
                edit.exec(QStringLiteral("create index ix_extra on sp_spb (spmc)"));
            else if (kind == QLatin1String("counts")) {
                // The replacement keeps the table names and row counts, which are still right, and
                // drops the other columns. An archive must therefore be refused even though all
                // its counts agree.
                edit.exec(QStringLiteral("create table kv_counts as select tbl, nrows from kv_archive"));
                edit.exec(QStringLiteral("drop table kv_archive"));
                edit.exec(QStringLiteral("alter table kv_counts rename to kv_archive"));
            } else if (kind == QLatin1String("bitflip")) {
                // The connection has to let go of the file before its bytes are changed directly.
                edit.close();
                QByteArray flipped = readAll(bad);
                const int at = flipped.indexOf(QStringLiteral("桶").toUtf8());
                // Also catches the -1 of a text that was not found. Beyond byte 100 the change
                // lies outside the SQLite file header.
                QVERIFY(at > 100);
                // The character is stored as E6 A1 B6. Flipping the lowest bit of the third byte
                // gives E6 A1 B7, which is still valid UTF-8 of the same length, so neither the
                // file structure nor the row count changes.
                flipped[at + 2] = char(flipped[at + 2] ^ 0x01);  // 桶 becomes another character
                writeFile(bad, flipped);
            } else
                edit.exec(QStringLiteral("drop table sp_spb"));
        }
        QVERIFY(!archive::isArchive(bad));
        // Taken right before the attempt, so that the comparison afterwards covers nothing but the
        // refused restore.
        const QByteArray stored = storedState(s.server, a);
        const Outcome o = runRestore(s.server, a, bad);
        QVERIFY(!o.ok);
        QCOMPARE(o.message.split(QLatin1Char('\n')), (QStringList{text::kRestoreFailed, text::kInvalidFile}));
        QVERIFY(storedState(s.server, a) == stored);  // byte for byte
        QCOMPARE(fingerprint(s.server, a), before);
        // The lambda opens its own connection and closes it again when the exception passes
        // through, so the fingerprint below finds no session of this check on the set.
        QVERIFY_THROWS_EXCEPTION(archive::InvalidArchive, [&] {
            Database db;
            QVERIFY(db.open(s.server, a));
            archive::restore(bad, db);
        }());
        QCOMPARE(fingerprint(s.server, a), before);
    }

    // A backup or restore that fails on the way says the result and, below it, why: the backup's
    // file cannot be written, the login may not connect to the set. Nothing changes: the set stays as
    // it was, and no backup file, whole or half-written, is left.
    void failuresSayTheirCause_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("fault");
        QTest::newRow("backup into a folder that is not there") << "backup" << "no folder";
        QTest::newRow("backup onto the name of a folder") << "backup" << "folder";
        QTest::newRow("backup of a set the login may not connect to") << "backup" << "no connect";
        QTest::newRow("restore into a set the login may not connect to") << "restore" << "no connect";
    }
    void failuresSayTheirCause()
    {
        QFETCH(QString, job);
        QFETCH(QString, fault);
        KV_TEST_SERVER(s);
        const bool noConnect = fault == QLatin1String("no connect");
        if (noConnect && s.server.engine != Engine::Postgres)
            QSKIP("the embedded server has no logins");
        const QString a = s.newName();
        s.create(a, QStringLiteral("因") + a);
        addUnit(s.server, a, QStringLiteral("箱"));
        const QString good = s.tempPath(QStringLiteral("good.BAK"));
        // Made while nothing is wrong yet. The restore case uses this archive, so the refused
        // connection is the only thing that can fail there.
        QVERIFY(runBackup(s.server, a, good).ok);
        addUnit(s.server, a, QStringLiteral("桶"));  // what a restore would take away
        const QByteArray stored = storedState(s.server, a);

        QString path = s.tempPath(QStringLiteral("out.BAK"));
        QString cause;
        // The first arg() fills in the database, and a later one the remaining two places. For a
        // set abc the revoke ends in ON DATABASE abc FROM PUBLIC and the quoted login, and the
        // matching grant has TO instead of FROM.
        const QString grants = QStringLiteral("ON DATABASE %1 %2 PUBLIC, %3").arg(a.toLower());
        if (fault == QLatin1String("no folder")) {
            path = s.tempPath(QStringLiteral("gone/out.BAK"));
            cause = QStringLiteral("无法写入文件 %1,文件夹 %2 不存在!").arg(path, s.tempPath(QStringLiteral("gone")));
        } else if (fault == QLatin1String("folder")) {
            // A folder now has the very name the backup is to be written to, so the file cannot
            // take its place.
            QVERIFY(QDir().mkdir(path));
            cause = QStringLiteral("无法写入文件 %1!").arg(path);
        } else {
            // PostgreSQL gives PUBLIC the right to connect by default, so revoking it from the
            // login alone would not keep the login out.
            s.master.exec(QStringLiteral("REVOKE CONNECT ") + grants.arg(QStringLiteral("FROM"), quoteIdentifier(s.server.login)));
            cause = QStringLiteral("登录名%1没有连接数据库%2的权限,请数据库管理员授予权限!").arg(s.server.login, a);
        }
        const bool backup = job == QLatin1String("backup");
        const Outcome o = backup ? runBackup(s.server, a, path) : runRestore(s.server, a, good);
        // Given back before the first check. A failing check returns from the test, and the state
        // comparison below has to connect to the set again.
        if (noConnect)
            s.master.exec(QStringLiteral("GRANT CONNECT ") + grants.arg(QStringLiteral("TO"), quoteIdentifier(s.server.login)));
        QVERIFY(!o.ok);
        QCOMPARE(o.message.split(QLatin1Char('\n')), (QStringList{backup ? text::kBackupFailed : text::kRestoreFailed, cause}));
        QVERIFY(storedState(s.server, a) == stored);
        // In this case the path itself must still exist as the folder made above, so its being
        // empty is checked instead of its absence.
        if (fault == QLatin1String("folder"))
            QCOMPARE(QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        else
            QVERIFY(!QFileInfo::exists(path));
        // A backup into an absent folder reports it and must not create it.
        QVERIFY(!QFileInfo::exists(s.tempPath(QStringLiteral("gone"))));
        // Hidden files are listed too, so a half-written file left under another name would show
        // up beside good.BAK.
        QCOMPARE(QDir(s.tempPath(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("good.BAK")});
    }

    void backupKeepsOldFileUntilDone()
    {
        KV_TEST_SERVER(s);
        const QString a = s.newName();
        s.create(a, QStringLiteral("旧") + a);
        const QString bak = s.tempPath(QStringLiteral("keep.BAK"));
        // The content need not be an archive; it only has to be recognisable after the failed
        // backup.
        writeFile(bak, "the old backup");
        // A backup that fails (its database is gone) leaves the old file as it was and no other file.
        const QString gone = s.newName();
        // The name is new and no set was created under it, so the backup fails for lack of a
        // database while the target file is writable.
        const Outcome failed = runBackup(s.server, gone, bak);
        QCOMPARE(failed.message.split(QLatin1Char('\n')), (QStringList{text::kBackupFailed, QStringLiteral("数据库 %1 不存在!").arg(gone)}));
        QCOMPARE(readAll(bak), QByteArray("the old backup"));
        // The filter picks out names containing "keep", so a leftover named after the target would
        // be found while unrelated files in the folder are ignored.
        QCOMPARE(QDir(QFileInfo(bak).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("keep")),
                 QStringList{QStringLiteral("keep.BAK")});
        // A backup that succeeds replaces it.
        QCOMPARE(runBackup(s.server, a, bak).message, text::kBackupDone);
        QVERIFY(archive::isArchive(bak));
        QCOMPARE(QDir(QFileInfo(bak).absolutePath()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("keep")),
                 QStringList{QStringLiteral("keep.BAK")});
    }
};

int main(int argc, char **argv)
{
    int code = 0;
    // Must come before the application object and the tests. A process started only to hold a
    // database open does its work here and ends with the code that runHolder has set.
    if (kvtest::runHolder(argc, argv, &code))
        return code;
    // The application object must exist before the tests run and outlive them. A hand-written main
    // takes the place of Qt's test macro because of the holder branch above.
    QApplication app(argc, argv);
    TestAcctmgrRules t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_acctmgr_rules.moc"
