// Waiting for another operator's lock: an import's question holds none (while the staff, partner or
// goods import asks about a name on file, another connection saves a stock-in at once, its lock
// wait cut short so that a lock held by the import would fail it, and the import then stores its
// rows); a save that meets a lock held too long fails with its message instead of hanging,
// writes nothing, and goes through once the lock is gone; and every connection is opened durable
// (the embedded server's commits reach the disk) with the lock wait of the settings.
#include "masterdata/goods/master/goodsimport.h"
#include "masterdata/partners/partnerimport.h"
#include "masterdata/staff/staffimport.h"
#include "platform/settings.h"
#include "reliafixture.h"
#include "stock/family/documentnumber.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kv;

class TestLockWaits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()}; }
    void otherSavesWhileAsked_data();
    void otherSavesWhileAsked();
    void saveWaitingForALockFails();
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
    // Another operator's connection that waits 300 ms for a lock (the setting), not the default.
    ServerAddress server = a.server();
    server.lockTimeoutMs = 300;
    Database other;
    QVERIFY(other.open(server, a.name()));
    if (other.engine() == Engine::Sqlite)
        other.exec(QStringLiteral("PRAGMA busy_timeout = 300"));
    {
        // This connection holds the stock-in counter (the embedded server: its write lock).
        Transaction hold(db);
        db.exec(QStringLiteral("UPDATE sp_lsh SET mc = mc WHERE dh = 'KJ'"));
        const QString number = relia::saveDocument(other, t, 1, {{2, QStringLiteral("2")}}, &message);
        QVERIFY(number.isEmpty());
        // The message of the step that waited: the transaction's start, or the number's draw.
        QCOMPARE(message, other.engine() == Engine::Sqlite ? kSaveFailed : kNumberDrawFailed);
    }
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb")), qint64(1));
    const QString number = relia::saveDocument(other, t, 1, {{2, QStringLiteral("2")}}, &message);
    QVERIFY2(!number.isEmpty(), qPrintable(message));
    QCOMPARE(relia::count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb")), qint64(2));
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
