// Waiting for another operator's lock: an import's question holds none (while the staff, partner or
// goods import asks about a name on file, another connection saves a stock-in at once, its lock
// wait cut short so that a lock held by the import would fail it, and the import then stores its
// rows); a save that meets a lock held too long fails with its message instead of hanging,
// writes nothing, and goes through once the lock is gone; an audit meeting a stock row another
// operator holds or is creating waits once and names its goods on PostgreSQL; on the embedded server
// the program's own wait outlasts another program's lock of a few seconds, and the settings'
// LockTimeout lengthens it; and every connection is opened durable (the embedded server's commits
// reach the disk) with the lock wait of the settings.
#include "masterdata/goods/master/goodsimport.h"
#include "masterdata/partners/partnerimport.h"
#include "masterdata/staff/staffimport.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "reliafixture.h"
#include "stock/family/documentnumber.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <future>
#include <sqlite3.h>
#include <thread>

using namespace kv;

namespace {

// Another operator's connection to the set that waits `ms` for a lock (the setting), not the default.
bool openWaiting(Database &db, const kvtest::FreshAccountSet &a, int ms)
{
    ServerAddress server = a.server();
    server.lockTimeoutMs = ms;
    if (!db.open(server, a.name()))
        return false;
    if (db.engine() == Engine::Sqlite)
        db.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms));
    return true;
}

bool openWaitingBriefly(Database &db, const kvtest::FreshAccountSet &a) { return openWaiting(db, a, 300); }

// A wait long enough that a second one stands out of a busy machine's noise.
constexpr int kTimedWaitMs = 3500;

} // namespace

class TestLockWaits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()}; }
    void otherSavesWhileAsked_data();
    void otherSavesWhileAsked();
    void saveWaitingForALockFails();
    void auditWaitingForALockFailsOnce_data();
    void auditWaitingForALockFailsOnce();
    void embeddedSaveWaitsForAnotherProgram_data();
    void embeddedSaveWaitsForAnotherProgram();
    void connectionSettings();
};

void TestLockWaits::otherSavesWhileAsked_data()
{
    QTest::addColumn<QString>("member");
    QTest::newRow("staff") << "staff";
    QTest::newRow("partner") << "partner";
    QTest::newRow("goods") << "goods";
}

void TestLockWaits::otherSavesWhileAsked()
{
    QFETCH(QString, member);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    relia::seed(db);
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('个')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, ty) VALUES ('KH1', '老客户', 'N')"));
    auto other = a.openAnother();
    QVERIFY(other);
    other->exec(other->engine() == Engine::Postgres ? QStringLiteral("SET lock_timeout = '300ms'") : QStringLiteral("PRAGMA busy_timeout = 300"));

    // The first row's name is on file (the question), the second is new.
    QList<QStringList> rows{{QStringLiteral("编号"), QStringLiteral("名称")}};
    if (member == QLatin1String("staff"))
        rows << QStringList{QString(), QStringLiteral("张三"), QStringLiteral("仓储部")} << QStringList{QString(), QStringLiteral("李四")};
    else if (member == QLatin1String("partner"))
        rows << QStringList{QString(), QStringLiteral("老客户")} << QStringList{QString(), QStringLiteral("新客户")};
    else
        rows << QStringList{QString(), QStringLiteral("商品1"), QString(), QString(), QStringLiteral("个")}
             << QStringList{QString(), QStringLiteral("新商品"), QString(), QString(), QStringLiteral("个")};
    const WorkbookSheet sheet = WorkbookSheet::fromRows(rows);

    QStringList asked, savedMeanwhile;
    auto ask = [&](const QString &question) {
        asked << question;
        QString message;
        const QString djbh = relia::saveDocument(*other, DocumentTypes::get(QStringLiteral("sprk")), 0, {{1, QStringLiteral("4")}}, &message);
        savedMeanwhile << (djbh.isEmpty() ? QStringLiteral("refused: ") + message : djbh);
        return false;  // No: import it all the same
    };
    bool committed = false;
    QString message;
    if (member == QLatin1String("staff")) {
        staff::StaffImporter importer(db, {});
        importer.ask = ask;
        const auto out = importer.run(sheet);
        committed = out.committed;
        message = out.message;
    } else if (member == QLatin1String("partner")) {
        partners::PartnerImporter importer(db, {});
        importer.ask = ask;
        const auto out = importer.run(sheet);
        committed = out.committed;
        message = out.message;
    } else {
        goods::GoodsImporter importer(db, {});
        importer.ask = ask;
        const auto out = importer.run(sheet);
        committed = out.committed;
        message = out.message;
    }
    QCOMPARE(asked.size(), 1);
    QCOMPARE(savedMeanwhile.size(), 1);
    QVERIFY2(!savedMeanwhile[0].startsWith(QStringLiteral("refused")), qPrintable(savedMeanwhile[0]));
    QVERIFY2(committed, qPrintable(message));
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb WHERE djbh = ?"), {savedMeanwhile[0]}), qint64(1));
    const QString table = member == QLatin1String("staff") ? QStringLiteral("sp_ryb")
                        : member == QLatin1String("partner") ? QStringLiteral("sp_wldwb") : QStringLiteral("sp_spb");
    const qint64 before = member == QLatin1String("staff") ? 1 : member == QLatin1String("partner") ? 1 : relia::kGoods;
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM ") + table), before + 2);
}

void TestLockWaits::saveWaitingForALockFails()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    relia::seed(db);
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
    QString message;
    QVERIFY2(!relia::saveDocument(db, t, 0, {{1, QStringLiteral("1")}}, &message).isEmpty(), qPrintable(message));
    Database other;
    QVERIFY(openWaitingBriefly(other, a));
    {
        // This connection holds the stock-in counter (the embedded server: its write lock).
        Transaction hold(db);
        db.exec(QStringLiteral("UPDATE sp_lsh SET mc = mc WHERE dh = 'KJ'"));
        const QString number = relia::saveDocument(other, t, 1, {{2, QStringLiteral("2")}}, &message);
        QVERIFY(number.isEmpty());
        // The message of the step that waited (the transaction's start, or the number's draw) and why.
        QCOMPARE(message, (other.engine() == Engine::Sqlite ? QStringLiteral("保存数据时出现错误!") : QStringLiteral("生成单据编号时出现错误!"))
                              + QStringLiteral("\n数据正被其他用户使用,请稍后再试!"));
    }
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb")), qint64(1));
    const QString number = relia::saveDocument(other, t, 1, {{2, QStringLiteral("2")}}, &message);
    QVERIFY2(!number.isEmpty(), qPrintable(message));
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb")), qint64(2));
}

// 审核 meeting another operator's lock on a stock row waits the setting's time once: the wait given
// up is the audit's failure, and not a reason to post again goods by goods, which would wait as long
// again. On PostgreSQL the goods whose row is held is named (the first in posting order when several
// are), found without waiting, whether the other operator holds a row that is there or one it is
// creating (another audit that first brings the goods into the warehouse, not yet committed); the
// stock table locked whole (as an index is built) is no goods's fault, nor is the embedded server's
// lock of its whole file: the save's message stays. It is told once, nothing
// changes, and once the lock is gone (committed or rolled back) the audit goes through. Timed with
// a long wait, the failed audit ends after one wait, well before a second one would end.
void TestLockWaits::auditWaitingForALockFailsOnce_data()
{
    QTest::addColumn<QList<int>>("stocked");   // goods with a stock row before: a first document's, audited
    QTest::addColumn<QList<int>>("lines");     // the goods of the document audited, in line order
    QTest::addColumn<QList<int>>("held");      // the goods whose stock rows the other operator holds
    QTest::addColumn<QList<int>>("creating");  // the goods whose stock rows the other operator is creating
    QTest::addColumn<bool>("share");           // held by a locking read (PostgreSQL), else by an update
    QTest::addColumn<bool>("table");           // the other operator locks the stock table (PostgreSQL)
    QTest::addColumn<bool>("commits");         // the other operator commits, else rolls back
    QTest::addColumn<QString>("named");        // the goods named on PostgreSQL; none: the save's message
    QTest::addColumn<bool>("timed");           // the audit waits kTimedWaitMs and is timed, else waits 300 ms
    const QList<int> shuffled{5, 0, 11, 7, 3, 9, 1, 10, 2, 8, 4, 6};
    const QList<int> someStocked{0, 1, 2, 3, 4, 5, 6, 7, 8};
    const QList<int> laterStocked{5, 6, 7, 8, 9, 10, 11};
    // 35 goods, the first twenty with a stock row.
    QList<int> many, manyStocked;
    for (int g = 0; g < 35; ++g)
        many.append((g * 13) % 35);
    for (int g = 0; g < 20; ++g)
        manyStocked.append(g);
    const QList<int> none;
    QTest::newRow("the first line's goods")
        << QList<int>{1} << QList<int>{1, 2} << QList<int>{1} << none << false << false << false << "G01" << false;
    QTest::newRow("a middle line's goods, later goods without a row yet")
        << someStocked << shuffled << QList<int>{7} << none << false << false << true << "G07" << false;
    QTest::newRow("two goods held: the first in posting order")
        << someStocked << shuffled << QList<int>{8, 3} << none << false << false << false << "G03" << false;
    QTest::newRow("held by a locking read") << someStocked << shuffled << QList<int>{4} << none << true << false << true << "G04" << false;
    QTest::newRow("35 lines, a row being created") << manyStocked << many << none << QList<int>{27} << false << false << true << "G27" << false;
    QTest::newRow("35 lines, a row being created, rolled back")
        << manyStocked << many << none << QList<int>{23} << false << false << false << "G23" << false;
    QTest::newRow("a row being created before a held one")
        << laterStocked << shuffled << QList<int>{9} << QList<int>{2} << false << false << true << "G02" << false;
    QTest::newRow("a held row before one being created")
        << someStocked << shuffled << QList<int>{7} << QList<int>{10} << true << false << false << "G07" << false;
    QTest::newRow("two rows being created: the first in posting order")
        << someStocked << shuffled << none << QList<int>{11, 9} << false << false << true << "G09" << false;
    QTest::newRow("a row being created, timed")
        << someStocked << shuffled << none << QList<int>{10} << false << false << true << "G10" << true;
    QTest::newRow("a row being created before a row held by a locking read, timed")
        << laterStocked << shuffled << QList<int>{9} << QList<int>{2} << true << false << false << "G02" << true;
    QTest::newRow("the stock table locked: no goods named") << someStocked << shuffled << none << none << false << true << false << "" << false;
}

void TestLockWaits::auditWaitingForALockFailsOnce()
{
    QFETCH(QList<int>, stocked);
    QFETCH(QList<int>, lines);
    QFETCH(QList<int>, held);
    QFETCH(QList<int>, creating);
    QFETCH(bool, share);
    QFETCH(bool, table);
    QFETCH(bool, commits);
    QFETCH(QString, named);
    QFETCH(bool, timed);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    relia::seed(db);
    for (int g = relia::kGoods; g < 35; ++g)
        db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, spdwmc, spcbj, spjj, spsj, spty) VALUES (?, ?, '个', 1.5, 2, 3, 'N')"),
                {relia::goodsCode(g), QStringLiteral("商品%1").arg(g)});
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
    const auto document = [&](const QList<int> &goods, const QString &quantity) {
        QList<QPair<int, QString>> out;
        for (const int g : goods)
            out.append({g, quantity});
        QString message;
        const QString number = relia::saveDocument(db, t, 0, out, &message);
        if (number.isEmpty())
            qWarning("%s", qPrintable(message));
        return number;
    };
    const QString first = document(stocked, QStringLiteral("1"));
    QVERIFY(!first.isEmpty());
    QCOMPARE(posting::StatusOperations(db, t).apply(posting::Op::Audit, first), QString());
    const QString second = document(lines, QStringLiteral("2"));
    QVERIFY(!second.isEmpty());
    const QString warehouse = db.scalar(QStringLiteral("SELECT ckbh FROM sp_sprkb WHERE djbh = ?"), {second}).toString();
    Database clerk;
    const int wait = timed ? kTimedWaitMs : 300;
    QVERIFY(openWaiting(clerk, a, wait));
    // What is committed, read on `on`.
    const auto state = [&](Database &on) {
        QStringList out;
        for (const QVariantList &r : on.rows(QStringLiteral("SELECT spbh, kcsl FROM sp_spkcb ORDER BY spbh"), {}))
            out << r.value(0).toString() + QLatin1Char('=') + r.value(1).toString();
        return out.join(QLatin1Char(' ')) + QLatin1Char(' ')
            + on.scalar(QStringLiteral("SELECT sfsh FROM sp_sprkb WHERE djbh = ?"), {second}).toString();
    };
    const QString before = state(db);
    ScriptedDialogs dialogs;
    dialogs.answers = {true};
    {
        // This connection holds the goods' stock rows and creates others (the embedded server: its
        // write lock).
        Transaction hold(db);
        for (const int g : held)
            db.exec(share && db.engine() == Engine::Postgres ? QStringLiteral("SELECT kcsl FROM sp_spkcb WHERE spbh = ? FOR SHARE")
                                                             : QStringLiteral("UPDATE sp_spkcb SET kcsl = kcsl WHERE spbh = ?"),
                    {relia::goodsCode(g)});
        for (const int g : creating)
            db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, 0, 0)"), {relia::goodsCode(g), warehouse});
        if (table && db.engine() == Engine::Postgres)
            db.exec(QStringLiteral("LOCK TABLE sp_spkcb IN SHARE MODE"));
        // The statements that post to the stock rows while the lock is held: on PostgreSQL the one
        // set-based write that waited, none after it (the search for a row being created inserts
        // nothing that stays: see the rows below); the embedded server waits at the transaction's start.
        int stockWrites = 0;
        Database::setStatementWatcher([&](const QString &sql) {
            static const QRegularExpression write(
                QStringLiteral("^\\s*(insert\\s+into\\s+sp_spkcb\\b.*\\bdo\\s+update\\b|update\\s+sp_spkcb\\b)"),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
            stockWrites += write.match(sql).hasMatch() ? 1 : 0;
        });
        QElapsedTimer took;
        took.start();
        const bool audited = posting::StatusOperations(clerk, t).run(posting::Op::Audit, second);
        const qint64 tookMs = took.elapsed();
        Database::setStatementWatcher({});
        QVERIFY(!audited);
        QCOMPARE(stockWrites, clerk.engine() == Engine::Postgres ? 1 : 0);
        // One wait: the audit waited for the lock, and gave up long before a second wait would end.
        if (timed) {
            QVERIFY2(tookMs >= wait * 9 / 10, qPrintable(QStringLiteral("%1 ms").arg(tookMs)));
            QVERIFY2(tookMs < wait * 16 / 10, qPrintable(QStringLiteral("%1 ms").arg(tookMs)));
        }
        // Nothing of the audit is there, nor in the way of the next one.
        QVERIFY(!clerk.inTransaction());
        QCOMPARE(state(clerk), before);
        if (commits)
            hold.commit();
    }
    const QString failed = clerk.engine() == Engine::Postgres && !named.isEmpty()
                               ? QStringLiteral("保存商品编号%1时出现错误!").arg(named)
                               : QStringLiteral("保存数据时出现错误!");
    QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("审核过后,商品的库存数量将会相应的增加,单据将不能修改与删除,真的要审核吗?"),
                                           failed + QStringLiteral("\n数据正被其他用户使用,请稍后再试!")}));
    if (!commits)
        QCOMPARE(state(db), before);
    QCOMPARE(posting::StatusOperations(clerk, t).apply(posting::Op::Audit, second), QString());
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb WHERE sfsh = 'Y'")), qint64(2));
    // Each goods once in its warehouse, the row the other operator created (at 0) included.
    const QSet<int> goods = QSet<int>(stocked.begin(), stocked.end()) | QSet<int>(lines.begin(), lines.end());
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_spkcb")), qint64(goods.size()));
    for (const int g : lines)
        QCOMPARE(db.scalar(QStringLiteral("SELECT kcsl FROM sp_spkcb WHERE spbh = ?"), {relia::goodsCode(g)}).toDouble(),
                 (stocked.contains(g) ? 1.0 : 0.0) + 2.0);
}

// The embedded server's own wait (the program's busy handler, no PRAGMA of the test's) for the
// write lock of another program: a connection through SQLite itself, sharing nothing with the
// program's. The program's connection is opened from a settings file as korvane opens it: its
// LockTimeout lengthens the wait (20 s outlasts a lock of twelve), a shorter one or none leaves the
// embedded server's own 10 s (outlasting a lock of a few seconds). Held past the wait, the save fails
// with its message and why, and nothing is saved.
void TestLockWaits::embeddedSaveWaitsForAnotherProgram_data()
{
    QTest::addColumn<int>("lockTimeout");  // LockTimeout in the settings file; 0: not there
    QTest::addColumn<int>("heldMs");       // how long the other program holds its lock; -1: until the save gives up
    QTest::newRow("the shortest setting, released after three seconds") << 1 << 3000;
    QTest::newRow("no setting, released after six seconds") << 0 << 6000;
    QTest::newRow("no setting, held until the save gives up") << 0 << -1;
    QTest::newRow("20 s set, released after twelve seconds") << 20000 << 12000;
}

void TestLockWaits::embeddedSaveWaitsForAnotherProgram()
{
    QFETCH(int, lockTimeout);
    QFETCH(int, heldMs);
    if (kvtest::wantsPostgres())
        QSKIP("the busy wait is the embedded server's; saveWaitingForALockFails tests the server's lock wait");
    KV_FRESH_ACCOUNT_SET(a);
    relia::seed(a.db());
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
    QTemporaryDir dir;
    const QString settings = dir.path() + QStringLiteral("/Sarveloc.ini");
    {
        QSettings ini(settings, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Sarveloc"));
        ini.setValue(QStringLiteral("Data Source"), QStringLiteral("(local)"));
        if (lockTimeout > 0)
            ini.setValue(QStringLiteral("LockTimeout"), lockTimeout);
        ini.endGroup();
    }
    qputenv("KORVANE_SETTINGS", QFile::encodeName(settings));
    ServerAddress server = ServerAddress::fromSettings(SettingsFile::load(), QString());
    qunsetenv("KORVANE_SETTINGS");
    QCOMPARE(server.engine, Engine::Sqlite);
    server.dataDir = a.server().dataDir;
    Database program;
    QVERIFY(program.open(server, a.name()));
    const QByteArray file = QFile::encodeName(program.filePath());
    const QString documents = QStringLiteral("SELECT COUNT(*) FROM sp_sprkb");
    const qint64 before = relia::count(a.db(), documents);

    std::promise<bool> held;
    std::promise<void> release;
    std::thread other([&, done = release.get_future()]() mutable {
        sqlite3 *h = nullptr;
        const bool locked = sqlite3_open_v2(file.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                         && sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        held.set_value(locked);
        if (heldMs >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
        else
            done.wait();
        if (locked)
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(h);
    });
    const bool locked = held.get_future().get();
    QString message;
    const QString number = locked ? relia::saveDocument(program, t, 0, {{1, QStringLiteral("1")}}, &message) : QString();
    release.set_value();
    other.join();
    QVERIFY2(locked, "the other program did not get the write lock");
    if (heldMs >= 0) {
        QVERIFY2(!number.isEmpty(), qPrintable(message));
        QCOMPARE(relia::count(a.db(), documents), before + 1);
    } else {
        QCOMPARE(number, QString());
        QCOMPARE(message, QStringLiteral("保存数据时出现错误!\n数据正被其他用户使用,请稍后再试!"));
        QCOMPARE(relia::count(a.db(), documents), before);
    }
}

void TestLockWaits::connectionSettings()
{
    // The lock wait is a setting of its own, 5 seconds unless the settings file says otherwise.
    QTemporaryDir dir;
    qputenv("KORVANE_SETTINGS", (dir.path() + QStringLiteral("/s.ini")).toLocal8Bit());
    ConnectionSettings s;
    s.dataSource = QStringLiteral("db.example");
    QCOMPARE(s.lockTimeoutMs, 5000);
    s.lockTimeoutMs = 2500;
    QVERIFY(SettingsFile::save(s));
    QCOMPARE(ServerAddress::fromSettings(SettingsFile::load(), QString()).lockTimeoutMs, 2500);
    qunsetenv("KORVANE_SETTINGS");

    KV_FRESH_ACCOUNT_SET(a);
    ServerAddress server = a.server();
    server.lockTimeoutMs = 1234;
    Database db;
    QVERIFY(db.open(server, a.name()));
    if (db.engine() == Engine::Sqlite) {
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA synchronous")).toInt(), 2);  // FULL: no commit lost on power failure
    } else {
        QCOMPARE(db.scalar(QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("1234ms"));
    }
}

QTEST_GUILESS_MAIN(TestLockWaits)
#include "test_lock_waits.moc"
