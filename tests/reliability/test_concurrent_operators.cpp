// Eight operators at once, each running a fixed number of operations chosen by a seed: stock-ins,
// stock-outs and stock-takes saved on the same twelve goods and three warehouses, modified and
// deleted, and audited, reverse-audited and voided (their own documents and the others'), so modify
// saves (which also move documents to another warehouse) and deletes race audits of the same
// documents and stock-takes replace the stock that stock-ins and stock-outs move. Afterwards every
// stock row is what the audited, unvoided documents say, every number is unique, no stock row is
// doubled, no document is half-written, and no stock-in or stock-out changed state in a warehouse
// while a stock-take of it was pending.
// The seed is fixed; KORVANE_TEST_SEED runs another, and it is printed with every failure.
#include "reliafixture.h"
#include "testdb.h"

#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace kv;

class TestConcurrentOperators : public QObject {
    Q_OBJECT
private slots:
    void eightOperators();
};

void TestConcurrentOperators::eightOperators()
{
    KV_FRESH_ACCOUNT_SET(a);
    relia::seed(a.db());
    relia::watchStockTakeLock(a.db());
    const quint32 seed = qEnvironmentVariableIsSet("KORVANE_TEST_SEED") ? qEnvironmentVariable("KORVANE_TEST_SEED").toUInt() : 20261214u;
    const int operations = 120;  // per operator
    const QString tag = QStringLiteral("%1, seed %2").arg(kvtest::engineName()).arg(seed);
    QList<QProcess *> workers;
    for (int w = 0; w < 8; ++w) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(KV_RELIABILITY_WORKER), {QStringLiteral("mix"), a.server().dataDir, a.name(), QString::number(w),
                                                          QString::number(operations), QString::number(seed)});
        workers << p;
    }
    int failedWorkers = 0;
    qint64 stockTakesAudited = 0, stockTakesTakenBack = 0, stateChanges = 0;
    static const QRegularExpression figures(QStringLiteral("stock-takes saved \\d+, audited (\\d+), taken back (\\d+)"));
    static const QRegularExpression changes(QStringLiteral("audited (\\d+), reverse-audited (\\d+), voided (\\d+)"));
    for (QProcess *p : workers) {
        // Only a guard against a hang: the operators' work has no time limit.
        QVERIFY2(p->waitForFinished(600 * 1000), qPrintable(tag));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        failedWorkers += p->exitCode() != 0 ? 1 : 0;
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        qInfo("%s", qPrintable(out.section(QLatin1Char('\n'), -1)));
        const QRegularExpressionMatch m = figures.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(tag + QStringLiteral(": ") + out));
        stockTakesAudited += m.captured(1).toLongLong();
        stockTakesTakenBack += m.captured(2).toLongLong();
        const QRegularExpressionMatch c = changes.match(out);
        QVERIFY2(c.hasMatch(), qPrintable(tag + QStringLiteral(": ") + out));
        stateChanges += c.captured(1).toLongLong() + c.captured(2).toLongLong() + c.captured(3).toLongLong();
    }
    // The witness the workers consult saw each audit, reverse audit and void they made, and nothing else.
    QCOMPARE(a.db().scalar(QStringLiteral("SELECT COUNT(*) FROM relia_state_change")).toLongLong(), stateChanges);
    const relia::Figures f = relia::check(a.db());
    qInfo("%s: %s", qPrintable(tag), qPrintable(f.text()));
    QVERIFY2(f.clean(), qPrintable(tag + QStringLiteral(": ") + f.problems.join(QStringLiteral("; "))));
    QVERIFY2(failedWorkers == 0, qPrintable(tag));  // every operation failed only by the document's state
    // The run did race: documents were saved, posted and taken back.
    QVERIFY2(f.headers > 8, qPrintable(tag));
    QVERIFY2(f.audited > 0, qPrintable(tag));
    QVERIFY2(stockTakesAudited > 0 && stockTakesTakenBack > 0, qPrintable(tag));
    // Modify saves moved documents between warehouses, each with its warehouse code and name together.
    const qint64 moved = relia::movedDocuments(a.db());
    qInfo("%s: %lld documents moved to another warehouse", qPrintable(tag), moved);
    QVERIFY2(moved > 0, qPrintable(tag));
    QCOMPARE(relia::warehouseMismatches(a.db()), 0);
}

QTEST_GUILESS_MAIN(TestConcurrentOperators)
#include "test_concurrent_operators.moc"
