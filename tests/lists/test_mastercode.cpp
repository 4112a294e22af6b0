// Master codes drawn from sp_lsh inside the caller's transaction.
#include "masterdata/lists/mastercode.h"
#include "testdb.h"

#include <QSet>
#include <QtTest>
#include <thread>

using namespace kv;

// Exercises NextMasterCode against a real account set, comparing both the returned code and the
// row left in sp_lsh. Most cases go through saveStaff, which draws and inserts in one transaction,
// then read the counter back with counterRow. The suite shares one account set; init empties the
// counter and master tables, so a test starts with no counters and no codes in use. The
// concurrency case adds a connection per thread and shares just the database and an error list.
class TestMasterCode : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;
    Database &db() { return m_set->db(); }

    // A missing row gives an empty list, so a test can tell it from a row with empty columns;
    // value(0) on that list yields an empty string instead of failing.
    QStringList counterRow(const QString &dh)
    {
        QSqlQuery q = db().exec(QStringLiteral("select lsh, mc, zhdh from sp_lsh where dh = ?"), {dh});
        if (!q.next())
            return {};
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }
    // A staff save: draw, insert the row, commit (or roll back when asked).
    QString saveStaff(Database &d, bool commit = true)
    {
        // Returning without commit() lets the transaction end undone, which takes back the counter
        // change together with the inserted row. The rollback tests depend on this.
        Transaction t(d);
        const QString code = NextMasterCode(d, MasterCode::Staff);
        d.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm) values (?, ?)"), {code, QStringLiteral("张三")});
        if (commit)
            t.commit();
        return code;
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
    }
    void init()
    {
        // Clearing before a test rather than after it keeps rows left by a failed test out of the
        // next one.
        for (const char *t : {"sp_lsh", "sp_ryb", "sp_wldwb", "sp_spb"})
            db().exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }

    void firstCodeCreatesCounterRow()
    {
        QCOMPARE(saveStaff(db()), QStringLiteral("RY000001"));
        QCOMPARE(counterRow(QStringLiteral("RYBH")),
                 (QStringList{QStringLiteral("1"), QStringLiteral("人员编号"), QStringLiteral("RY000001")}));
    }

    void codeInUseIsSkipped()
    {
        // The counter stands at 4, so RY000005 would come next, but the second insert occupies it.
        // The draw moves on to RY000006 and the counter must store 6, not 5.
        db().exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values ('RYBH', '4', '人员编号', 'RY000004')"));
        db().exec(QStringLiteral("insert into sp_ryb (rybh, ryxm) values ('RY000005', '手工')"));
        QCOMPARE(saveStaff(db()), QStringLiteral("RY000006"));
        QCOMPARE(counterRow(QStringLiteral("RYBH")).value(0), QStringLiteral("6"));
        QCOMPARE(counterRow(QStringLiteral("RYBH")).value(2), QStringLiteral("RY000006"));
    }

    void codeInUseDiffersOnlyInCase()
    {
        db().exec(QStringLiteral("insert into sp_ryb (rybh, ryxm) values ('ry000001', '手工')"));
        QCOMPARE(saveStaff(db()), QStringLiteral("RY000002"));
    }

    void rolledBackSaveKeepsCounter()
    {
        QCOMPARE(saveStaff(db()), QStringLiteral("RY000001"));
        // The code is returned although its save is undone; the counter falls back to 1 and the
        // third save receives RY000002 again.
        QCOMPARE(saveStaff(db(), false), QStringLiteral("RY000002"));
        QCOMPARE(counterRow(QStringLiteral("RYBH")).value(0), QStringLiteral("1"));
        QCOMPARE(counterRow(QStringLiteral("RYBH")).value(2), QStringLiteral("RY000001"));
        QCOMPARE(saveStaff(db()), QStringLiteral("RY000002"));
    }

    void rolledBackFirstDrawLeavesNoRow()
    {
        saveStaff(db(), false);
        QVERIFY(counterRow(QStringLiteral("RYBH")).isEmpty());
    }

    void sevenDigitsAfterSix()
    {
        // Six digits are a minimum width: 999999 + 1 gives 1000000, written in full with no wrap
        // or cut.
        db().exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values ('RYBH', '999999', '人员编号', 'RY999999')"));
        QCOMPARE(saveStaff(db()), QStringLiteral("RY1000000"));
        QCOMPARE(counterRow(QStringLiteral("RYBH")).value(0), QStringLiteral("1000000"));
    }

    void unreadableCounterRefusesTheDraw_data()
    {
        QTest::addColumn<int>("member");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("staff") << int(MasterCode::Staff) << "RYBH" << "生成人员编号时出现错误!";
        QTest::newRow("partner") << int(MasterCode::Partner) << "WLDWBH" << "生成往来单位编号时出现错误!";
        QTest::newRow("goods") << int(MasterCode::Goods) << "SPBH" << "生成商品编号时出现错误!";
    }
    void unreadableCounterRefusesTheDraw()
    {
        QFETCH(int, member);
        QFETCH(QString, key);
        QFETCH(QString, message);
        db().exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values (?, 'abc', 'x', '')"), {key});
        Transaction t(db());
        try {
            NextMasterCode(db(), MasterCode(member));
            QFAIL("a counter of 'abc' must refuse the draw");
        } catch (const MasterCodeError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    void drawOutsideATransactionIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(MasterCodeError, NextMasterCode(db(), MasterCode::Goods));
        QVERIFY(counterRow(QStringLiteral("SPBH")).isEmpty());
    }

    void countersAreIndependent()
    {
        Transaction t(db());
        // Nothing is inserted under DW000001, so the second draw can differ only because it sees
        // the counter change of its own uncommitted transaction.
        QCOMPARE(NextMasterCode(db(), MasterCode::Partner), QStringLiteral("DW000001"));
        QCOMPARE(NextMasterCode(db(), MasterCode::Partner), QStringLiteral("DW000002"));
        QCOMPARE(NextMasterCode(db(), MasterCode::Goods), QStringLiteral("SP000001"));
        t.commit();
        QCOMPARE(counterRow(QStringLiteral("WLDWBH")),
                 (QStringList{QStringLiteral("2"), QStringLiteral("往来单位编号"), QStringLiteral("DW000002")}));
        QCOMPARE(counterRow(QStringLiteral("SPBH")).value(1), QStringLiteral("商品编号"));
        QVERIFY(counterRow(QStringLiteral("RYBH")).isEmpty());
    }

    // Eight stations saving at once, starting from an empty counter table.
    void concurrentDrawsNeverShareACode()
    {
        constexpr int kStations = 8, kEach = 200;
        std::vector<std::thread> threads;
        // Sized before the threads start; a thread writes its own slot, so no lock is needed.
        std::vector<QString> errors(kStations);
        for (int s = 0; s < kStations; ++s) {
            threads.emplace_back([&, s] {
                // A Qt SQL connection may be used only in the thread that opened it, hence one per
                // thread.
                Database d;
                QString err;
                if (!d.open(m_set->server(), m_set->name(), &err)) {
                    errors[s] = err;
                    return;
                }
                try {
                    for (int i = 0; i < kEach; ++i)
                        saveStaff(d);
                } catch (const DbError &e) {
                    errors[s] = e.message();
                }
                d.close();
            });
        }
        for (auto &t : threads)
            t.join();
        // Checked after the joins: a failing QVERIFY2 returns at once, and destroying a joinable
        // std::thread ends the program.
        for (const QString &e : errors)
            QVERIFY2(e.isEmpty(), qPrintable(e));
        QSqlQuery q = db().exec(QStringLiteral("select rybh from sp_ryb"));
        QSet<QString> codes;
        int rows = 0;
        while (q.next()) {
            codes.insert(q.value(0).toString());
            ++rows;
        }
        // 8 * 200 = 1600 rows with as many distinct codes excludes duplicates; RY001600 and a
        // counter of 1600 show that no number was skipped.
        QCOMPARE(rows, kStations * kEach);
        QCOMPARE(codes.size(), kStations * kEach);
        QVERIFY(codes.contains(QStringLiteral("RY001600")));
        QCOMPARE(counterRow(QStringLiteral("RYBH")).value(0), QString::number(kStations * kEach));
    }
};

QTEST_GUILESS_MAIN(TestMasterCode)
#include "test_mastercode.moc"
