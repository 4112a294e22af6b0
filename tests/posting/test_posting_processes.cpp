// Eight programs audit, void and reverse-audit stock-ins and stock-outs that share goods and
// warehouses, all at once. Afterwards every stock row holds exactly the net effect of the documents
// left audited and unvoided, and there is one row per goods and warehouse.
#include "postingfixture.h"
#include "testdb.h"

#include <QHash>
#include <QProcess>
#include <QtTest>

using namespace kv;
using namespace postingtest;

class TestPostingProcesses : public QObject {
    Q_OBJECT
private slots:
    void eightWorkers();
};

void TestPostingProcesses::eightWorkers()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    // PostgreSQL is the shared server of several computers; the embedded server gets a shorter run.
    const int documents = db.engine() == Engine::Postgres ? 1000 : 160;
    {
        Transaction tx(db);
        for (int n = 0; n < documents; ++n) {
            QList<LineSpec> lines;
            for (int l = 0; l < 4; ++l)
                lines.append({QStringLiteral("G%1").arg((n * 7 + l * 3) % 12), double((n + l) % 5 + 1) + 0.25});
            const bool in = n % 2 == 0;
            addDocument(db, DocumentTypes::get(in ? "sprk" : "spck"), QStringLiteral("D%1").arg(n, 5, 10, QLatin1Char('0')),
                        QStringLiteral("W%1").arg(n % 3), lines);
        }
        tx.commit();
    }
    QList<QProcess *> workers;
    for (int w = 0; w < 8; ++w) {
        auto *p = new QProcess(this);
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(QStringLiteral(KV_POSTING_WORKER), {a.server().dataDir, a.name(), QString::number(w), QString::number(documents)});
        workers << p;
    }
    for (QProcess *p : workers) {
        QVERIFY(p->waitForFinished(900000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);  // operations failed other than by state
    }

    // The net effect of the stored states.
    QHash<QString, double> expected;
    for (const char *type : {"sprk", "spck"}) {
        const DocumentType &t = DocumentTypes::get(type);
        const double sign = t.stockEffect == StockEffect::Add ? 1 : -1;
        QSqlQuery q = db.exec(QStringLiteral("SELECT l.spbh, h.ckbh, l.kcsl FROM %1 h JOIN %2 l ON l.djbh = h.djbh "
                                             "WHERE h.sfsh = 'Y' AND h.sfzf = 'N'").arg(t.headerTable(), t.lineTable()));
        while (q.next())
            expected[q.value(0).toString() + '/' + q.value(1).toString()] += sign * q.value(2).toDouble();
    }
    const int audited = db.scalar("SELECT COUNT(*) FROM sp_sprkb WHERE sfsh = 'Y'").toInt()
                      + db.scalar("SELECT COUNT(*) FROM sp_spckb WHERE sfsh = 'Y'").toInt();
    const int voided = db.scalar("SELECT COUNT(*) FROM sp_sprkb WHERE sfzf = 'Y'").toInt()
                     + db.scalar("SELECT COUNT(*) FROM sp_spckb WHERE sfzf = 'Y'").toInt();
    qInfo("%d documents: %d audited, %d of them voided", documents, audited, voided);
    QVERIFY(audited > 0 && voided > 0 && audited - voided > 0);
    QSqlQuery q = db.exec("SELECT spbh, ckbh, kcsl, qcsl FROM sp_spkcb");
    int rows = 0;
    QSet<QString> seen;
    while (q.next()) {
        ++rows;
        const QString key = q.value(0).toString() + '/' + q.value(1).toString();
        QVERIFY2(!seen.contains(key.toLower()), qPrintable(key));
        seen.insert(key.toLower());
        QVERIFY2(qAbs(q.value(2).toDouble() - expected.value(key)) < 1e-6,
                 qPrintable(QStringLiteral("%1: %2 instead of %3").arg(key).arg(q.value(2).toDouble()).arg(expected.value(key))));
        QCOMPARE(q.value(3).toDouble(), 0.0);
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(seen.contains(it.key().toLower()) || qAbs(it.value()) < 1e-6, qPrintable(it.key()));
    QVERIFY(rows <= 36);  // 12 goods x 3 warehouses
}

QTEST_GUILESS_MAIN(TestPostingProcesses)
#include "test_posting_processes.moc"
