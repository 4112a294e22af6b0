// A computer that fails in the middle of its work: a worker saving, auditing, reverse-auditing,
// voiding, taking stock and importing staff is killed (SIGKILL) at a moment chosen by a seed, a
// fixed number of times. Afterwards no document is half-written, no audit, stock-take audit or
// reversal half-done (every stock row is what the audited, unvoided documents say) and the staff
// table holds whole workbooks only. A second worker does nothing but stock-takes (saved, audited,
// reverse-audited and audited again, voided), so that its kills land inside the replacement of a
// warehouse's stock and its reversal.
// The seed is fixed; KORVANE_TEST_SEED runs another, and it is printed with every failure.
#include "package/export.h"
#include "reliafixture.h"
#include "stock/posting/stockposting.h"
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
    void killedAtRandom_data();
    void killedAtRandom();
};

void TestKilledProcesses::killedAtRandom_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("kills");
    QTest::newRow("saves, audits, stock-takes and imports") << "crash" << 24;
    QTest::newRow("stock-takes only") << "counts" << 16;
}

void TestKilledProcesses::killedAtRandom()
{
    QFETCH(QString, mode);
    QFETCH(int, kills);
    KV_FRESH_ACCOUNT_SET(a);
    relia::seed(a.db());
    relia::watchStockTakeLock(a.db());
    // Stock in every warehouse for the stock-takes to replace: audited stock-ins of every goods.
    CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    const DocumentType &in = DocumentTypes::get(QStringLiteral("sprk"));
    for (int w = 0; w < relia::kWarehouses; ++w) {
        QList<QPair<int, QString>> lines;
        for (int g = 0; g < relia::kGoods; ++g)
            lines.append({g, QString::number(10 + g + w) + QStringLiteral(".5")});
        QString message;
        const QString djbh = relia::saveDocument(a.db(), in, w, lines, &message);
        QVERIFY2(!djbh.isEmpty(), qPrintable(message));
        QCOMPARE(posting::StatusOperations(a.db(), in).apply(posting::Op::Audit, djbh), QString());
    }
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

    const quint32 seed = qEnvironmentVariableIsSet("KORVANE_TEST_SEED") ? qEnvironmentVariable("KORVANE_TEST_SEED").toUInt() : 20261214u;
    const QString tag = QStringLiteral("%1, %2, seed %3").arg(kvtest::engineName(), mode).arg(seed);
    std::mt19937 rng(seed);
    for (int run = 0; run < kills; ++run) {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(QStringLiteral(KV_RELIABILITY_WORKER),
                {mode, a.server().dataDir, a.name(), QString::number(run), book, QString::number(rng())});
        QVERIFY2(p.waitForStarted(), qPrintable(tag));
        // Ready once connected; from then on the kill lands somewhere in its saves, audits and
        // imports. The wait is only a guard against a worker that hangs.
        QElapsedTimer ready;
        ready.start();
        while (!p.canReadLine() && p.state() == QProcess::Running && ready.elapsed() < 120000)
            p.waitForReadyRead(50);
        QVERIFY2(p.canReadLine(), qPrintable(tag + QStringLiteral(": worker not ready: ") + QString::fromUtf8(p.readAllStandardError())));
        QTest::qSleep(int(rng() % 300));
        if (p.state() != QProcess::Running)
            QFAIL(qPrintable(tag + QStringLiteral(": worker ended by itself: %1").arg(QString::fromUtf8(p.readAllStandardError()))));
        p.kill();  // SIGKILL: no clean-up in the worker
        QVERIFY2(p.waitForFinished(60000), qPrintable(tag));
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(!err.contains("worker"), qPrintable(tag + QStringLiteral(": ") + QString::fromUtf8(err)));  // no operation failed before the kill
    }
    // A surviving connection sees only whole transactions.
    auto db = a.openAnother();
    QVERIFY(db);
    const relia::Figures f = relia::check(*db);
    const qint64 staff = relia::count(*db, QStringLiteral("SELECT COUNT(*) FROM sp_ryb")) - staffBefore;
    qInfo("%s: %d processes killed; %s; %lld staff imported (%lld whole workbooks)", qPrintable(tag), kills, qPrintable(f.text()), staff,
          staff / bookRows);
    QVERIFY2(f.clean(), qPrintable(tag + QStringLiteral(": ") + f.problems.join(QStringLiteral("; "))));
    QVERIFY2(staff % bookRows == 0, qPrintable(tag));  // no half-imported workbook
    if (mode == QLatin1String("counts"))
        QVERIFY2(f.stockTakes > 0, qPrintable(tag));  // the kills came among stock-takes
}

QTEST_GUILESS_MAIN(TestKilledProcesses)
#include "test_killed_processes.moc"
