// korvane-generate never deletes an account set nobody asked it to: over an existing one (its file,
// whatever the letter case, or its database on PostgreSQL) it refuses and leaves it untouched unless
// --replace is given; the server's own databases are never its target.
#include "testdb.h"
#include "schema/archive.h"
#include "schema/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QUuid>
#include <QtTest>

#ifndef KV_BENCH_DIR
#error "KV_BENCH_DIR names the folder of the benchmark programs"
#endif

using namespace kv;

namespace {

// code stays -1 unless the program ended normally, so a failed start, a timeout or a crash matches
// neither the 0 nor the 2 the tests compare with.
struct Run {
    int code = -1;
    QString out, err;
};

// Runs the program to its end and collects both output streams. The environment is a parameter so
// that one test can give the program another login without changing its own.
Run generate(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KV_BENCH_DIR "/korvane-generate"), args);
    Run r;
    // Ten minutes at most. waitForFinished() also returns false when the program could not be
    // started, so a wrong KV_BENCH_DIR gives the same message.
    if (!p.waitForFinished(600000)) {
        p.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        p.waitForFinished();
        r.err = QStringLiteral("did not end by itself");
        return r;
    }
    // exitCode() means something only after a normal exit; a crash is reported as -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Fingerprint of the file's bytes. An unreadable file gives an empty array, which never equals the
// 32 bytes of a real SHA-256.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestGenerateReplace : public QObject {
    Q_OBJECT
    bool pg() const { return kvtest::wantsPostgres(); }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips every test of the class.
        if (pg() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
    }

    // An existing account set: refused without --replace (typed in any letter case) and left as it
    // was; replaced by a generated one with --replace.
    // A listed set (the first start's 默认账套, or one 创建账套 made) keeps the name it is listed under,
    // which korvane's settings remember, and stays listed once.
    void existingAccountSet_data()
    {
        QTest::addColumn<bool>("otherCase");
        QTest::addColumn<bool>("listed");
        QTest::newRow("same name") << false << false;
        QTest::newRow("name in other letter case") << true << false;
        QTest::newRow("listed set, same name") << false << true;
        QTest::newRow("listed set, name in other letter case") << true << true;
    }
    void existingAccountSet()
    {
        QFETCH(bool, otherCase);
        QFETCH(bool, listed);
        // "gen" and ten lower-case hex digits: unique on a shared server, and toUpper() always
        // gives a different spelling.
        const QString name = QStringLiteral("gen") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        const QString typed = otherCase ? name.toUpper() : name;
        const QString listedName = QStringLiteral("默认账套") + name.right(6);
        QTemporaryDir dir;
        QStringList common{QStringLiteral("--scale"), QStringLiteral("0.001"), QStringLiteral("--name"), typed};
        ServerAddress server = kvtest::testServer();
        if (!pg())
            server.dataDir = dir.path();
        // Declared before the cleanup guard, so it is still alive when the guard uses it.
        Database master;
        QString file;
        QByteArray before;
        // The working account set: one table of its own with one row.
        auto marker = [&](Database &db) { return db.tableExists(QStringLiteral("sp_marker")) ? db.scalar(QStringLiteral("select v from sp_marker")).toString() : QString(); };
        if (pg()) {
            QVERIFY(master.open(server, Database::masterName()));
            accountsets::createDatabase(master, name);
            Database db;
            QVERIFY(db.open(server, name));
            db.exec(QStringLiteral("create table sp_marker (v varchar(20))"));
            db.exec(QStringLiteral("insert into sp_marker (v) values ('在用的账套')"));
            common << QStringLiteral("--engine") << QStringLiteral("pg");
        } else {
            file = dir.path() + QLatin1Char('/') + name + QStringLiteral(".db");
            Database db;
            QVERIFY(db.openFile(file, false));
            db.exec(QStringLiteral("create table sp_marker (v text)"));
            db.exec(QStringLiteral("insert into sp_marker (v) values ('在用的账套')"));
            // Closed before digest() reads the file, so that the fingerprint is of a finished
            // database.
            db.close();
            // In the unlisted SQLite cases the list stays unopened, so the folder holds only the
            // set's own file and a master.db left by the refused run would be noticed.
            if (listed)
                QVERIFY(master.open(server, Database::masterName()));
            common << QStringLiteral("--dir") << dir.path();
        }
        if (listed)
            accountsets::addToList(master, {name, listedName, QStringLiteral("用户的账套")});
        // Taken after the last write of the test, just before the program runs.
        if (!pg())
            before = digest(file);
        // A failed QVERIFY or QCOMPARE returns from the function at once, so the databases are
        // removed by a guard. On SQLite the temporary folder takes its files along. The Database
        // opened after the replacement is declared below the guard and is therefore destroyed
        // before it runs.
        auto cleanup = qScopeGuard([&] {
            if (pg()) {
                // The set may exist under either spelling. Each removal has its own try, so that a
                // failure of the first does not stop the second and no exception leaves the guard.
                try { accountsets::remove(master, typed); } catch (...) {}
                try { accountsets::remove(master, name); } catch (...) {}
            }
        });

        const Run refused = generate(common);
        QCOMPARE(refused.code, 2);
        QVERIFY2(refused.err.contains(QStringLiteral("--replace")) && refused.err.contains(QStringLiteral("exists already")), qPrintable(refused.err));
        // GENERATE is in the output of the successful run below; its absence here shows that
        // generating did not begin.
        QVERIFY2(!refused.out.contains(QStringLiteral("GENERATE")), qPrintable(refused.out));
        {
            Database db;
            if (pg())
                QVERIFY(db.open(server, name));
            else
                QVERIFY(db.openFile(file, true));
            QCOMPARE(marker(db), QStringLiteral("在用的账套"));
            // sp_spb is a table every generated set has, so this shows that no generated table was
            // added beside the marker.
            QVERIFY(!db.tableExists(QStringLiteral("sp_spb")));
        }
        if (!pg()) {
            QCOMPARE(digest(file), before);
            QStringList files = QDir(dir.path()).entryList(QDir::Files);
            // Matched by prefix because SQLite may keep side files such as master.db-wal while the
            // list is open.
            if (listed)  // the server's list, which the test wrote
                files.removeIf([](const QString &f) { return f.startsWith(QStringLiteral("master.db")); });
            // Exactly the original file: neither a second one in the typed letter case nor a
            // leftover of the refused run.
            QCOMPARE(files, QStringList{name + QStringLiteral(".db")});
        }

        // The same arguments as in the refused run; only --replace is added.
        const Run replaced = generate(common << QStringLiteral("--replace"));
        QVERIFY2(replaced.code == 0, qPrintable(replaced.out + replaced.err));
        QVERIFY(replaced.out.contains(QStringLiteral("GENERATE")));
        Database db;
        // On SQLite the new file has the letter case as typed: gen12ab typed as GEN12AB becomes
        // GEN12AB.db. On PostgreSQL the database is opened under its original name in each case.
        if (pg())
            QVERIFY(db.open(server, name));
        else
            QVERIFY(db.openFile(dir.path() + QLatin1Char('/') + (otherCase ? typed : name) + QStringLiteral(".db"), true));
        // marker() gives an empty string when its table is absent, so the old contents are gone,
        // not merged with the new.
        QCOMPARE(marker(db), QString());
        QVERIFY(db.scalar(QStringLiteral("select count(*) from sp_spb")).toInt() > 0);
        // One account-set file beside the server's list (master.db).
        if (!pg())
            QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.db")}, QDir::Files).size(), 2);
        // Still closed only in the unlisted SQLite cases. It is opened after the files were
        // counted, so the master.db counted there came from the program.
        if (!master.isOpen())
            QVERIFY(master.open(server, Database::masterName()));
        QStringList rows;
        for (const accountsets::AccountSet &s : accountsets::list(master))
            if (sameText(s.sjkmc, name))
                rows << s.ztmc;
        // Collecting each matching row, not just the first, makes a set listed twice fail. A set
        // that was not listed before appears under the name as typed.
        QCOMPARE(rows, QStringList{listed ? listedName : typed});
    }

    // A generated set is in the server's list of account sets, as one that 创建账套 made, so that
    // korvane and mendrel open it; on PostgreSQL the run logs in as the README's role (CREATEDB, no
    // superuser): the test run's own login when it is such a role, else one made for the run. The
    // server has nothing to warn about.
    void generatedSetIsListed()
    {
        const QString name = QStringLiteral("gen") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        QTemporaryDir dir;
        QStringList args{QStringLiteral("--scale"), QStringLiteral("0.001"), QStringLiteral("--name"), name};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        ServerAddress server = kvtest::testServer();
        Database master;
        const QString role = name + QStringLiteral("_sa");
        bool roleMade = false;
        // The order matters: PostgreSQL does not drop a role that still owns a database or holds
        // grants. So the set goes first, then "drop owned" takes back the grant on the list table,
        // then the role goes.
        auto cleanup = qScopeGuard([&] {
            if (!pg())
                return;
            try { accountsets::remove(master, name); } catch (...) {}
            if (roleMade)
                for (const QString &sql : {QStringLiteral("drop owned by %1"), QStringLiteral("drop role %1")})
                    try { master.exec(sql.arg(quoteIdentifier(role))); } catch (...) {}
        });
        if (pg()) {
            QVERIFY(master.open(server, Database::masterName()));
            // The grant below needs the list table to exist.
            schema::ensureMasterTable(master);
            if (master.scalar(QStringLiteral("select rolsuper from pg_roles where rolname = current_user")).toBool()) {
                try {
                    master.exec(QStringLiteral("create role %1 login createdb password 'pw-gen'").arg(quoteIdentifier(role)));
                    // Set before the grant, so that the role is dropped even if the grant fails.
                    roleMade = true;
                    master.exec(QStringLiteral("grant select, insert, delete on sp_qrn_ztxxb to %1").arg(quoteIdentifier(role)));
                } catch (const DbError &e) {
                    QFAIL(qPrintable(QStringLiteral("the superuser %1 could not make the role %2: %3").arg(server.login, role, e.message())));
                }
                // Changes only the environment handed to the program; master stays logged in as
                // the superuser, who cleans up afterwards.
                env.insert(QStringLiteral("KORVANE_TEST_PG_USER"), role);
                env.insert(QStringLiteral("KORVANE_TEST_PG_PASSWORD"), QStringLiteral("pw-gen"));
            }
            args << QStringLiteral("--engine") << QStringLiteral("pg");
        } else {
            server.dataDir = dir.path();
            args << QStringLiteral("--dir") << dir.path();
        }
        const Run r = generate(args, env);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("WARNING")) && !r.err.contains(QStringLiteral("NOTICE")), qPrintable(r.err));
        // Opened only after the run, so the row looked for below can only come from the program.
        if (!pg())
            QVERIFY(master.open(server, Database::masterName()));
        QStringList listed;
        for (const accountsets::AccountSet &s : accountsets::list(master))
            listed << s.sjkmc + QLatin1Char('/') + s.ztmc;
        // Database name and listed name are joined to check that both stand in one row; with only
        // --name given, they are the same.
        QVERIFY2(listed.contains(name + QLatin1Char('/') + name), qPrintable(listed.join(QLatin1Char(','))));
    }

    // The server's own databases are refused whatever the options.
    void serverNamesRefused()
    {
        QTemporaryDir dir;
        for (const QString &name : {QStringLiteral("master"), QStringLiteral("postgres"), QStringLiteral("template1")}) {
            // --replace is given so that a refusal cannot come from the missing option.
            QStringList args{QStringLiteral("--scale"), QStringLiteral("0.001"), QStringLiteral("--name"), name, QStringLiteral("--replace")};
            args << (pg() ? QStringList{QStringLiteral("--engine"), QStringLiteral("pg")} : QStringList{QStringLiteral("--dir"), dir.path()});
            const Run r = generate(args);
            QCOMPARE(r.code, 2);
            // Exit code 2 is also that of an existing set, so the message tells the two refusals
            // apart.
            QVERIFY2(r.err.contains(QStringLiteral("belongs to the server")), qPrintable(r.err));
        }
        // On SQLite the refused runs leave no file at all, not even the server's list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestGenerateReplace)
#include "test_generate_replace.moc"
