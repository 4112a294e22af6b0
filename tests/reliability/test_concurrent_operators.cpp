// Eight operators at once, each running a fixed number of operations chosen by a seed: stock-ins
// and stock-outs saved on the same twelve goods and three warehouses, modified and deleted, and
// audited, reverse-audited and voided (their own documents and the others'), so modify saves and
// deletes race audits of the same documents. Afterwards every stock row is the sum of the audited,
// unvoided lines, every number is unique, no stock row is doubled and no document is half-written.
// KORVANE_TEST_SEED repeats a run; the seed is printed with every failure.
#include "reliafixture.h"
#include "testdb.h"

#include <QProcess>
#include <QtTest>
#include <random>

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
    const quint32 seed = qEnvironmentVariableIsSet("KORVANE_TEST_SEED") ? qEnvironmentVariable("KORVANE_TEST_SEED").toUInt()
                                                                         : std::random_device{}();
    const int operations = 120;  // per operator
    const QString tag = QStringLiteral("%1, seed %2").arg(kvtest::engineName()).arg(seed);
    QList<QProcess *> workers;
    for (int w = 0; w < 8; ++w) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(KV_RELIABILITY_WORKER), {QStringLiteral("mix"), a.server().dataDir, a.name(), QString::number(w),
                                                          QString::number(operations), QString::number(seed)});
        workers << p;
    }
    int failedWorkers = 0;
    for (QProcess *p : workers) {
        // Only a guard against a hang: the operators' work has no time limit.
        QVERIFY2(p->waitForFinished(600 * 1000), qPrintable(tag));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        failedWorkers += p->exitCode() != 0 ? 1 : 0;
    }
    const relia::Figures f = relia::check(a.db());
    qInfo("%s: %s", qPrintable(tag), qPrintable(f.text()));
    QVERIFY2(f.clean(), qPrintable(tag + QStringLiteral(": ") + f.problems.join(QStringLiteral("; "))));
    QVERIFY2(failedWorkers == 0, qPrintable(tag));  // every operation failed only by the document's state
    // The run did race: documents were saved, posted and taken back.
    QVERIFY2(f.headers > 8, qPrintable(tag));
    QVERIFY2(f.audited > 0, qPrintable(tag));
}

QTEST_GUILESS_MAIN(TestConcurrentOperators)
#include "test_concurrent_operators.moc"
