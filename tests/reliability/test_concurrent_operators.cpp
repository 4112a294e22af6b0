// Eight operators at once for a bounded time: each saves stock-ins and stock-outs on the same twelve
// goods and three warehouses, and audits, reverse-audits and voids documents picked at random
// (their own and the others'). Afterwards every stock row is the sum of the audited, unvoided
// lines, every number is unique, no stock row is doubled and no document is half-written.
#include "reliafixture.h"
#include "testdb.h"

#include <QProcess>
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
    const int seconds = 20;
    QList<QProcess *> workers;
    for (int w = 0; w < 8; ++w) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(KV_RELIABILITY_WORKER), {QStringLiteral("mix"), a.server().dataDir, a.name(), QString::number(w), QString::number(seconds)});
        workers << p;
    }
    int failedWorkers = 0;
    for (QProcess *p : workers) {
        QVERIFY(p->waitForFinished((seconds + 120) * 1000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        failedWorkers += p->exitCode() != 0 ? 1 : 0;
    }
    const relia::Figures f = relia::check(a.db());
    qInfo("%s: %s", qPrintable(kvtest::engineName()), qPrintable(f.text()));
    QVERIFY2(f.clean(), qPrintable(f.problems.join(QStringLiteral("; "))));
    QCOMPARE(failedWorkers, 0);  // every operation failed only by the document's state
    // The run did race: documents were saved, posted and taken back.
    QVERIFY(f.headers > 8);
    QVERIFY(f.audited > 0);
    QVERIFY(f.voided > 0);
}

QTEST_GUILESS_MAIN(TestConcurrentOperators)
#include "test_concurrent_operators.moc"
