// Document numbers with the server clock injected, and under concurrent savers (threads, each with
// its own connection, and two processes).
#include "stock/family/documentnumber.h"
#include "testdb.h"

#include <QProcess>
#include <QSet>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cstring>

using namespace kv;

namespace {

// A minimal save of a new header: number drawn and header written in one transaction.
QString saveHeader(Database &db, const DocumentType &t, const QDate &serverDay)
{
    Transaction tx(db);
    DocumentNumber numbers(db, [serverDay](Database &) { return QDateTime(serverDay, QTime(10, 30)); });
    const QString number = numbers.issue(t);
    const QDateTime now(serverDay, QTime(10, 30));
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf) VALUES (?, ?, ?, 'N', 'N')").arg(t.headerTable()),
            {number, QDateTime(serverDay, QTime()), now});
    tx.commit();
    return number;
}

struct Counter { bool exists = false; QString lsh, mc, zhdh; };
Counter counter(Database &db, const QString &dh)
{
    Counter c;
    QSqlQuery q = db.exec(QStringLiteral("SELECT lsh, mc, zhdh FROM sp_lsh WHERE dh = ?"), {dh});
    if (q.next()) {
        c.exists = true;
        c.lsh = q.value(0).toString();
        c.mc = q.value(1).toString();
        c.zhdh = q.value(2).toString();
    }
    return c;
}

const QDate kServerDay(2025, 3, 10);

int runChild(int argc, char **argv)
{
    // --child-save <dataDir> <database> <count>
    QCoreApplication app(argc, argv);
    if (argc < 5) return 100;
    ServerAddress server = kvtest::testServer();
    if (server.engine == Engine::Sqlite)
        server.dataDir = QString::fromLocal8Bit(argv[2]);
    Database db;
    if (!db.open(server, QString::fromLocal8Bit(argv[3])))
        return 101;
    const int count = QByteArray(argv[4]).toInt();
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        try {
            saveHeader(db, DocumentTypes::get("sprk"), kServerDay);
        } catch (const DbError &) {
            ++failures;
        }
    }
    return failures;
}

} // namespace

class TestDocumentNumber : public QObject {
    Q_OBJECT
private slots:
    void cases_data();
    void cases();
    void sharedCounterCaption();
    void rollbackLeavesCounter_data();
    void rollbackLeavesCounter();
    void refusedOutsideTransaction();
    void badCounterText();
    void threadsSaveAtOnce();
    void twoProcessesSaveAtOnce();
};

void TestDocumentNumber::cases_data()
{
    // Each draw is "code@yyyy-MM-dd"; the counter row may start as "lsh|zhdh"; headers may already
    // hold numbers of the type named first.
    QTest::addColumn<QString>("counterRow");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("draws");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("finalLsh");

    QTest::newRow("first number and new row") << "" << QStringList{} << QStringList{"sprk@2025-01-15"}
                                              << QStringList{"KJ2501150001"} << "1";
    QTest::newRow("month restart") << "4|KJ2501310004" << QStringList{}
                                   << QStringList{"sprk@2025-01-31", "sprk@2025-02-01"}
                                   << QStringList{"KJ2501310005", "KJ2502010001"} << "1";
    QTest::newRow("new day continues") << "6|KJ2501150006" << QStringList{}
                                       << QStringList{"sprk@2025-01-15", "sprk@2025-01-16"}
                                       << QStringList{"KJ2501150007", "KJ2501160008"} << "8";
    QTest::newRow("same month next year restarts") << "41|KJ2401150041" << QStringList{}
                                                   << QStringList{"sprk@2025-01-15"} << QStringList{"KJ2501150001"} << "1";
    QTest::newRow("clash redraws") << "" << QStringList{"KJ2501150001", "KJ2501150002"}
                                   << QStringList{"sprk@2025-01-15"} << QStringList{"KJ2501150003"} << "3";
    QTest::newRow("13 characters past 9999") << "9999|KJ2501159999" << QStringList{}
                                             << QStringList{"sprk@2025-01-20", "sprk@2025-01-20"}
                                             << QStringList{"KJ25012010000", "KJ25012010001"} << "10001";
    QTest::newRow("stock-in and borrowing-in share KJ") << "" << QStringList{}
                                                        << QStringList{"sprk@2025-01-15", "sprk@2025-01-15", "sprk@2025-01-15", "jrd@2025-01-15", "sprk@2025-01-15"}
                                                        << QStringList{"KJ2501150001", "KJ2501150002", "KJ2501150003", "KJ2501150004", "KJ2501150005"} << "5";
    QTest::newRow("stock-out has its own row") << "" << QStringList{} << QStringList{"spck@2025-01-15", "spck@2025-01-15"}
                                               << QStringList{"KC2501150001", "KC2501150002"} << "2";
}

void TestDocumentNumber::cases()
{
    QFETCH(QString, counterRow);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, draws);
    QFETCH(QStringList, numbers);
    QFETCH(QString, finalLsh);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &first = DocumentTypes::get(draws.first().section('@', 0, 0));
    if (!counterRow.isEmpty())
        db.exec("INSERT INTO sp_lsh (dh, lsh, mc, zhdh) VALUES (?, ?, ?, ?)",
                {first.prefix, counterRow.section('|', 0, 0), first.counterCaption, counterRow.section('|', 1, 1)});
    for (const QString &n : existing)
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf) VALUES (?, ?, ?, 'N', 'N')").arg(first.headerTable()),
                {n, QDateTime(QDate(2025, 1, 1), QTime()), QDateTime(QDate(2025, 1, 1), QTime())});
    QStringList got;
    for (const QString &d : draws)
        got << saveHeader(db, DocumentTypes::get(d.section('@', 0, 0)), QDate::fromString(d.section('@', 1, 1), Qt::ISODate));
    QCOMPARE(got, numbers);
    const Counter c = counter(db, first.prefix);
    QVERIFY(c.exists);
    QCOMPARE(c.lsh, finalLsh);
    QCOMPARE(c.zhdh, numbers.last());
    QCOMPARE(c.mc, first.counterCaption);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_lsh").toInt(), 1);
}

void TestDocumentNumber::sharedCounterCaption()
{
    // Whichever type saves first names the shared row.
    KV_FRESH_ACCOUNT_SET(a);
    QCOMPARE(saveHeader(a.db(), DocumentTypes::get("jrd"), QDate(2025, 1, 15)), QStringLiteral("KJ2501150001"));
    QCOMPARE(saveHeader(a.db(), DocumentTypes::get("sprk"), QDate(2025, 1, 15)), QStringLiteral("KJ2501150002"));
    QCOMPARE(counter(a.db(), "KJ").mc, QStringLiteral("借入单"));
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_jrdb").toInt(), 1);
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_sprkb").toInt(), 1);
}

void TestDocumentNumber::rollbackLeavesCounter_data()
{
    QTest::addColumn<bool>("rowExists");
    QTest::newRow("existing row") << true;
    QTest::newRow("missing row") << false;
}

void TestDocumentNumber::rollbackLeavesCounter()
{
    QFETCH(bool, rowExists);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    if (rowExists)
        QCOMPARE(saveHeader(db, DocumentTypes::get("sprk"), QDate(2025, 1, 15)), QStringLiteral("KJ2501150001"));
    const Counter before = counter(db, "KJ");
    {
        Transaction tx(db);
        DocumentNumber n(db, [](Database &) { return QDateTime(QDate(2025, 1, 15), QTime(9, 0)); });
        QCOMPARE(n.issue(DocumentTypes::get("sprk")), rowExists ? QStringLiteral("KJ2501150002") : QStringLiteral("KJ2501150001"));
        // A later step of the save fails: nothing is committed.
    }
    const Counter after = counter(db, "KJ");
    QCOMPARE(after.exists, before.exists);
    QCOMPARE(after.lsh, before.lsh);
    QCOMPARE(after.zhdh, before.zhdh);
    // The next save draws the same number again.
    QCOMPARE(saveHeader(db, DocumentTypes::get("sprk"), QDate(2025, 1, 15)),
             rowExists ? QStringLiteral("KJ2501150002") : QStringLiteral("KJ2501150001"));
}

void TestDocumentNumber::refusedOutsideTransaction()
{
    KV_FRESH_ACCOUNT_SET(a);
    DocumentNumber n(a.db());
    QVERIFY_THROWS_EXCEPTION(DbError, n.issue(DocumentTypes::get("sprk")));
    QVERIFY(!counter(a.db(), "KJ").exists);
}

void TestDocumentNumber::badCounterText()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    db.exec("INSERT INTO sp_lsh (dh, lsh, mc, zhdh) VALUES ('KC', 'x1', '商品出库', 'KC2501150001')");
    QString message;
    try {
        saveHeader(db, DocumentTypes::get("spck"), QDate(2025, 1, 16));
    } catch (const DbError &e) {
        message = e.message();
    }
    QCOMPARE(message, kNumberDrawFailed + QStringLiteral("\n计数 x1 不是整数"));
    QCOMPARE(counter(db, "KC").lsh, QStringLiteral("x1"));
    // A new month restarts without reading the counter.
    QCOMPARE(saveHeader(db, DocumentTypes::get("spck"), QDate(2025, 2, 1)), QStringLiteral("KC2502010001"));
}

void TestDocumentNumber::threadsSaveAtOnce()
{
    KV_FRESH_ACCOUNT_SET(a);
    const int threads = 8, each = 200;
    std::atomic<int> failures{0};
    QList<QStringList> issued(threads);
    QList<QThread *> workers;
    for (int i = 0; i < threads; ++i) {
        workers << QThread::create([&, i] {
            Database db;
            if (!db.open(a.server(), a.name())) {
                failures += each;
                return;
            }
            for (int k = 0; k < each; ++k) {
                try {
                    issued[i] << saveHeader(db, DocumentTypes::get("sprk"), kServerDay);
                } catch (const DbError &) {
                    ++failures;
                }
            }
        });
    }
    for (QThread *t : workers) t->start();
    for (QThread *t : workers) { QVERIFY(t->wait(600000)); delete t; }
    QCOMPARE(failures.load(), 0);
    QSet<QString> all;
    for (const QStringList &l : issued)
        for (const QString &n : l) all.insert(n);
    QCOMPARE(all.size(), threads * each);
    QCOMPARE(a.db().scalar("SELECT COUNT(DISTINCT djbh) FROM sp_sprkb").toInt(), threads * each);
    QCOMPARE(counter(a.db(), "KJ").lsh, QString::number(threads * each));
}

void TestDocumentNumber::twoProcessesSaveAtOnce()
{
    KV_FRESH_ACCOUNT_SET(a);
    const int each = 200;
    QList<QProcess *> children;
    for (int i = 0; i < 2; ++i) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--child-save", a.server().dataDir, a.name(), QString::number(each)});
        children << p;
    }
    for (QProcess *p : children) {
        QVERIFY(p->waitForFinished(600000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);  // failed saves
    }
    QCOMPARE(a.db().scalar("SELECT COUNT(DISTINCT djbh) FROM sp_sprkb").toInt(), 2 * each);
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_sprkb").toInt(), 2 * each);
    QCOMPARE(counter(a.db(), "KJ").lsh, QString::number(2 * each));
}

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child-save") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDocumentNumber t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_document_number.moc"
