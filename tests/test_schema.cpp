/*
 * Checks that a new account set agrees with the schema description in tables, columns, delivered
 * rows and keys, that an archive brings rows and ids back, and that the account-set list is
 * created once when several connections ask for it together. Most slots start from
 * KV_FRESH_ACCOUNT_SET, which gives them a database of their own; accountSetFromTemplate() instead
 * builds one from the shipped template and removes it itself. A failed QVERIFY or QCOMPARE returns
 * from the slot, so later steps rely on the earlier ones having held. Expected totals such as 74
 * and 777 are written out here and must change together with the schema and its delivered rows.
 */
#include "schema/archive.h"
#include "schema/schema.h"
#include "testdb.h"

#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <latch>
#include <thread>
#include <vector>

using namespace kv;

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void everyTableAndColumnExists()
    {
        KV_FRESH_ACCOUNT_SET(a);
        QCOMPARE(schema::accountSetTables().size(), 74);
        // The loop only compares the description with the database, so a column missing from both
        // would go unnoticed without this total.
        int columns = 0;
        for (const schema::Table &t : schema::accountSetTables()) {
            QVERIFY2(a.db().tableExists(t.name), qPrintable(t.name));
            const QSqlRecord rec = a.db().handle().record(t.name);
            // Equal counts, followed by a lookup of each described name, leave no room for an
            // undescribed column as long as the names are distinct.
            QCOMPARE(rec.count(), t.columns.size());
            for (const schema::Column &c : t.columns)
                QVERIFY2(rec.indexOf(c.name) >= 0, qPrintable(t.name + QLatin1Char('.') + c.name));
            columns += t.columns.size();
        }
        QCOMPARE(columns, 1014 - 5);  // the master table's five live in the master database
    }

    void deliveredRows()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        QSqlQuery v = db.exec(QStringLiteral("select xtmc, xtbb from sp_xtbb"));
        QVERIFY(v.next());
        QCOMPARE(v.value(0).toString(), QStringLiteral("Korvane"));
        QCOMPARE(v.value(1).toString(), QStringLiteral("V1.05.12"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sp_xtqxb")).toInt(), 777);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sp_sjqkb")).toInt(), 45);
        // Read "order by px": 10 after 9, not after 1.
        QSqlQuery q = db.exec(QStringLiteral("select px from sp_xtqxb order by px"));
        // Starting at 0 and demanding strict growth refuses duplicates as well as text order: with
        // 1, 10, 2 the check fails at 2, because 2 > 10 is false. An empty result would pass the
        // loop, but the count of 777 above rules that out.
        int last = 0;
        while (q.next()) {
            QVERIFY(q.value(0).toInt() > last);
            last = q.value(0).toInt();
        }
        QCOMPARE(db.scalar(QStringLiteral("select qxmc from sp_xtqxb where qxbh = '06b3f1k5z'")).toString().isEmpty(), false);
        QCOMPARE(db.scalar(QStringLiteral("select bm from sp_sjqkb where qkmc = ?"), {QStringLiteral("商品入库")}).toString(),
                 QStringLiteral("sp_sprkb/sp_sprkjlb/"));
    }

    void keys_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("refused");
        // The two numbers differ only in case, so a refusal shows that the key ignores case.
        QTest::newRow("document number") << "insert into sp_spckb (djbh, kdrq, czrq) values ('KC1', '2026-01-01 00:00:00', '2026-01-01 00:00:00')"
                                         << "insert into sp_spckb (djbh, kdrq, czrq) values ('kc1', '2026-01-01 00:00:00', '2026-01-01 00:00:00')" << true;
        QTest::newRow("stock row") << "insert into sp_spkcb (spbh, ckbh) values ('A', '01')"
                                   << "insert into sp_spkcb (spbh, ckbh) values ('a', '01')" << true;
        // The spbh repeats but the ckbh differs, so the pair is new and must be accepted.
        QTest::newRow("stock other warehouse") << "insert into sp_spkcb (spbh, ckbh) values ('A', '01')"
                                               << "insert into sp_spkcb (spbh, ckbh) values ('A', '02')" << false;
        QTest::newRow("counter") << "insert into sp_lsh (dh, lsh) values ('KJ', '1')"
                                 << "insert into sp_lsh (dh, lsh) values ('KJ', '2')" << true;
        QTest::newRow("entry setting") << "insert into sp_kdszb (gjz) values ('sprkgl_ckbh')"
                                       << "insert into sp_kdszb (gjz) values ('sprkgl_ckbh')" << true;
        QTest::newRow("lines share a number") << "insert into sp_sprkjlb (djbh, spbh) values ('KJ1', 'A')"
                                              << "insert into sp_sprkjlb (djbh, spbh) values ('KJ1', 'A')" << false;
    }
    void keys()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, refused);
        KV_FRESH_ACCOUNT_SET(a);
        // Kept outside the try, so that a failure of the first insert is not mistaken for the
        // expected refusal of the second.
        a.db().exec(first);
        bool threw = false;
        try { a.db().exec(second); } catch (const DbError &) { threw = true; }
        QCOMPARE(threw, refused);
    }

    void identityAfterRestore()
    {
        // Rows keep their ids through an archive, and new rows continue after them.
        KV_FRESH_ACCOUNT_SET(a);
        a.db().exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm) values ('DW1', '王五'), ('DW1', '赵六')"));
        QTemporaryDir dir;
        const QString bak = dir.path() + QStringLiteral("/x.BAK");
        archive::backup(a.db(), bak);
        QVERIFY(archive::isArchive(bak));
        // Emptying the table first means the rows read below can only have come from the archive.
        a.db().exec(QStringLiteral("delete from sp_wldw_lxrb"));
        archive::restore(bak, a.db());
        QCOMPARE(a.db().scalar(QStringLiteral("select xm from sp_wldw_lxrb where id = 2")).toString(), QStringLiteral("赵六"));
        a.db().exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm) values ('DW1', '钱七')"));
        // The restored rows hold ids 1 and 2, so the next insert must get 3.
        QCOMPARE(a.db().scalar(QStringLiteral("select max(id) from sp_wldw_lxrb")).toInt(), 3);
        // A restore that added to the existing rows instead of replacing them would give 1554
        // here.
        QCOMPARE(a.db().scalar(QStringLiteral("select count(*) from sp_xtqxb")).toInt(), 777);
    }

    void notAnArchive()
    {
        QTemporaryDir dir;
        const QString junk = dir.path() + QStringLiteral("/junk.BAK");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a database");
        // Closing flushes the buffered bytes, so isArchive() sees the text and not an empty file.
        f.close();
        QVERIFY(!archive::isArchive(junk));
        QVERIFY(!archive::isArchive(dir.path() + QStringLiteral("/missing.BAK")));
        KV_FRESH_ACCOUNT_SET(a);
        // This row is the witness: it must still be there after the refused restore.
        a.db().exec(QStringLiteral("insert into sp_dwb (dwmc) values ('箱')"));
        QVERIFY_THROWS_EXCEPTION(DbError, archive::restore(junk, a.db()));
        QCOMPARE(a.db().scalar(QStringLiteral("select count(*) from sp_dwb")).toInt(), 1);  // nothing lost
    }

    void accountSetFromTemplate()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured");
        // The shipped template, written by the build beside the programs.
        const QString tpl = QCoreApplication::applicationDirPath() + QStringLiteral("/data/Korvane.sys");
        QVERIFY2(archive::isArchive(tpl), qPrintable(tpl));
        QTemporaryDir dir;
        ServerAddress server = kvtest::testServer();
        // Set before the first open, so the master database and the new set land in the same
        // temporary folder.
        if (server.engine == Engine::Sqlite)
            server.dataDir = dir.path();
        Database master;
        QString error;
        QVERIFY2(master.open(server, Database::masterName(), &error), qPrintable(error));
        // The process id keeps runs that share one server from choosing the same database name.
        const QString name = QStringLiteral("kvtpl") + QString::number(QCoreApplication::applicationPid());
        accountsets::AccountSet set{name, QStringLiteral("测试账套"), QStringLiteral("备注")};
        accountsets::create(master, set, tpl);
        bool listed = false;
        for (const auto &s : accountsets::list(master))
            listed |= s.sjkmc == name && s.ztmc == set.ztmc;
        QVERIFY(listed);
        {
            // The inner scope ends this connection before the drop below; PostgreSQL refuses a
            // plain DROP DATABASE while other sessions are connected.
            Database db;
            QVERIFY2(db.open(server, name, &error), qPrintable(error));
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from sp_xtqxb")).toInt(), 777);
        }
        // A second set of the same database name is refused and the first stays.
        QVERIFY_THROWS_EXCEPTION(DbError, accountsets::create(master, set, tpl));
        QVERIFY(accountsets::databaseExists(master, name));
        // On a server the list outlives this test, so its row has to be taken out as well as the
        // database.
        master.exec(QStringLiteral("delete from sp_qrn_ztxxb where sjkmc = ?"), {name});
        accountsets::dropDatabase(master, name);
        QVERIFY(!accountsets::databaseExists(master, name));
    }

    // Programs logging in for the first time at the same moment where the account-set list is not
    // there yet, each on a connection of its own: the list is made once, by whoever comes first, and
    // the others find it and read it; none is told a failure.
    void firstLoginsAtOnce()
    {
        KV_FRESH_ACCOUNT_SET(a);
        // The embedded server's own master file, not there before the first round; on a server a fresh
        // database stands for the maintenance database, so that the shared one stays untouched.
        const bool embedded = a.db().engine() == Engine::Sqlite;
        const QString database = embedded ? Database::masterName() : a.name();
        constexpr int kPrograms = 3;
        for (int round = 0; round < 6; ++round) {
            std::latch ready(kPrograms);
            // Each thread writes only its own element, and the elements are read after the joins,
            // so no lock is needed. Failures are recorded as text because a QVERIFY inside the
            // lambda would return from the lambda only.
            std::array<QString, kPrograms> told;
            std::array<int, kPrograms> made{};
            std::vector<std::thread> programs;
            for (int i = 0; i < kPrograms; ++i) {
                // The index is copied because the loop goes on changing it; the rest is captured
                // by reference and outlives the threads, which are joined within the round.
                programs.emplace_back([&, i] {
                    // Created inside the thread because a Qt SQL connection may only be used by
                    // the thread that made it.
                    Database db;
                    QString error;
                    const bool opened = db.open(a.server(), database, &error);
                    // Every thread must arrive here, even one whose open failed, or the others
                    // would wait forever; that is why opened is tested only afterwards.
                    ready.arrive_and_wait();
                    if (!opened) {
                        told[i] = error;
                        return;
                    }
                    try {
                        made[i] = schema::ensureMasterTable(db) ? 1 : 0;
                        accountsets::list(db);
                    } catch (const DbError &e) {
                        told[i] = e.message();
                    }
                });
            }
            // All threads are joined before the first check: a QVERIFY2 returning past a joinable
            // std::thread would end the program through std::terminate.
            for (std::thread &t : programs)
                t.join();
            for (const QString &t : told)
                QVERIFY2(t.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(t)));
            QCOMPARE(made[0] + made[1] + made[2], 1);
            // Made whole, its unique index too, and gone again for the next round.
            Database check;
            QVERIFY(check.open(a.server(), database));
            check.exec(QStringLiteral("insert into sp_qrn_ztxxb (sjkmc, ztmc) values ('Kvset', '一')"));
            QVERIFY_THROWS_EXCEPTION(DbError, check.exec(QStringLiteral("insert into sp_qrn_ztxxb (sjkmc, ztmc) values ('kvSET', '二')")));
            // Without the drop the next round would find the table already made, and the sum of
            // made would be 0 instead of 1.
            check.exec(QStringLiteral("drop table sp_qrn_ztxxb"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
