// A computer that fails in the middle of its work: a worker saving, auditing, reverse-auditing,
// voiding and importing staff is killed (SIGKILL) at a random moment, a hundred times or until the
// time is up. Afterwards no document is half-written, no audit half-posted (every stock row is the
// sum of the audited, unvoided lines) and the staff table holds whole workbooks only.
#include "package/export.h"
#include "reliafixture.h"
#include "testdb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <random>

using namespace kv;

class TestKilledProcesses : public QObject {
    Q_OBJECT
private slots:
    void killedAtRandom();
};

void TestKilledProcesses::killedAtRandom()
{
    KV_FRESH_ACCOUNT_SET(a);
    relia::seed(a.db());
    QTemporaryDir dir;
    const int bookRows = 40;
    pelmaro::ExportTable t;
    for (const char *h : {"人员编号", "人员姓名", "所在部门", "职位名称", "备注"})
        t.columns << pelmaro::ExportColumn{QString::fromUtf8(h), false, 90};
    for (int i = 0; i < bookRows; ++i)
        t.rows << QStringList{QString(), QStringLiteral("员工%1").arg(i), QStringLiteral("仓储部"), QStringLiteral("保管员"), QString()};
    const QString book = dir.filePath(QStringLiteral("staff.xls"));
    pelmaro::writeXls(book, t);
    const qint64 staffBefore = relia::count(a.db(), QStringLiteral("SELECT COUNT(*) FROM sp_ryb"));

    std::mt19937 rng(std::random_device{}());
    QElapsedTimer total;
    total.start();
    int kills = 0, runs = 0;
    while (kills < 100 && total.elapsed() < 30000) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral(KV_RELIABILITY_WORKER), {QStringLiteral("crash"), a.server().dataDir, a.name(), QString::number(runs), book});
        ++runs;
        QVERIFY(p.waitForStarted());
        // Ready once connected; from then on the kill lands somewhere in its saves, audits and imports.
        QElapsedTimer ready;
        ready.start();
        while (!p.canReadLine() && p.state() == QProcess::Running && ready.elapsed() < 20000)
            p.waitForReadyRead(50);
        QTest::qSleep(int(rng() % 300));
        if (p.state() != QProcess::Running) {
            QFAIL(qPrintable(QStringLiteral("worker ended by itself: %1").arg(QString::fromUtf8(p.readAllStandardError()))));
        }
        p.kill();  // SIGKILL: no clean-up in the worker
        QVERIFY(p.waitForFinished(10000));
        ++kills;
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(!err.contains("worker"), err.constData());  // no operation failed before the kill
    }
    // A surviving connection sees only whole transactions.
    auto db = a.openAnother();
    QVERIFY(db);
    const relia::Figures f = relia::check(*db);
    const qint64 staff = relia::count(*db, QStringLiteral("SELECT COUNT(*) FROM sp_ryb")) - staffBefore;
    qInfo("%s: %d processes killed in %.1f s; %s; %lld staff imported (%lld whole workbooks)", qPrintable(kvtest::engineName()), kills,
          total.elapsed() / 1000.0, qPrintable(f.text()), staff, staff / bookRows);
    QVERIFY2(f.clean(), qPrintable(f.problems.join(QStringLiteral("; "))));
    QCOMPARE(staff % bookRows, 0);  // no half-imported workbook
    QVERIFY(kills >= 20);
    QVERIFY(f.headers > 0);
}

QTEST_GUILESS_MAIN(TestKilledProcesses)
#include "test_killed_processes.moc"
