#include "generator.h"
#include "stock/family/documentnumber.h"
#include "stock/family/documenttype.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;

namespace {

const QDate kLastDay(2025, 12, 31);

// One small generated account set for every case (its generation is the slow part).
struct Generated {
    kvtest::FreshAccountSet set;
    kvbench::GenerateResult result;
    Generated()
    {
        kvbench::GenerateSize size = kvbench::GenerateSize::scaled(0.01);
        size.lastDay = kLastDay;
        result = kvbench::generate(set.db(), size);
    }
};

} // namespace

class TestGenerator : public QObject {
    Q_OBJECT
    std::unique_ptr<Generated> g;
    Database &db() { return g->set.db(); }
    qint64 count(const QString &sql, const QVariantList &params = {}) { return db().scalar(sql, params).toLongLong(); }

private slots:
    void initTestCase()
    {
        g = std::make_unique<Generated>();
        QVERIFY2(g->set.ok(), qPrintable(g->set.error()));
    }
    void cleanupTestCase() { g.reset(); }

    // Every type of the family has documents, each with lines, numbered once, dated in the two years.
    void everyTypeFilled()
    {
        for (const DocumentType &t : DocumentTypes::all()) {
            const QString h = t.headerTable(), l = t.lineTable();
            QVERIFY2(g->result.types.contains(t.code), qPrintable(t.code));
            QVERIFY2(count(QStringLiteral("SELECT count(*) FROM %1").arg(h)) > 0, qPrintable(t.code));
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 a WHERE NOT EXISTS (SELECT 1 FROM %2 b WHERE b.djbh = a.djbh)").arg(h, l)), 0);
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 b WHERE NOT EXISTS (SELECT 1 FROM %2 a WHERE a.djbh = b.djbh)").arg(l, h)), 0);
            QCOMPARE(count(QStringLiteral("SELECT count(*) - count(DISTINCT lower(djbh)) FROM %1").arg(h)), 0);
            QCOMPARE(count(QStringLiteral("SELECT count(*) FROM %1 WHERE kdrq < ? OR kdrq >= ? OR djbh NOT LIKE ?").arg(h),
                           {kLastDay.addDays(-729).startOfDay(), kLastDay.addDays(1).startOfDay(), t.prefix + QStringLiteral("%")}),
                     0);
        }
        // The transfer moves between two warehouses, the requisitions name a department.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM sp_spdbb WHERE ckckbh IS NULL OR rkckbh IS NULL OR ckckbh = rkckbh")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM sp_lydb a WHERE NOT EXISTS (SELECT 1 FROM sp_bmb b WHERE b.bmbh = a.bmbh)")), 0);
        // A stock-take at each year's end, audited in most warehouses; none left open to lock one.
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM sp_sppdb WHERE sfsh = 'Y' AND sfzf = 'N' AND kdrq >= ?"),
                      {QDate(2025, 12, 31).startOfDay()}) > 0);
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM sp_sppdb WHERE sfsh = 'Y' AND sfzf = 'N' AND kdrq < ?"), {QDate(2025, 1, 1).startOfDay()}) > 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM sp_sppdb WHERE sfsh = 'N' AND sfzf = 'N'")), 0);
    }

    // The stock equals what the audited documents say, and a stock-out never took more than was there.
    void stockMatchesDocuments()
    {
        QCOMPARE(kvbench::stockMismatches(db()), 0);
        QVERIFY(g->result.stockRows > 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM sp_spkcb WHERE kcsl < 0")), 0);
        // Some counts found a difference, so the check sees stock-takes that changed the stock.
        QVERIFY(count(QStringLiteral("SELECT count(*) FROM sp_sppdjlb WHERE pdsl <> kcsl")) > 0);
    }

    // The check sees each way the stock can part from the documents.
    void checkSeesFaults_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("stock row changed") << "UPDATE sp_spkcb SET kcsl = kcsl + 1 WHERE spbh = (SELECT min(spbh) FROM sp_spkcb)";
        QTest::newRow("stock row lost") << "DELETE FROM sp_spkcb WHERE kcsl > 0";
        QTest::newRow("stock-in voided without taking back")
            << "UPDATE sp_sprkb SET sfzf = 'Y' WHERE sfsh = 'Y' AND sfzf = 'N' AND djbh IN (SELECT djbh FROM sp_sprkjlb WHERE kcsl > 0)";
        QTest::newRow("stock-out audited without posting") << "UPDATE sp_spckb SET sfsh = 'Y' WHERE sfsh = 'N' AND sfzf = 'N'";
        QTest::newRow("count changed after its audit")
            << "UPDATE sp_sppdjlb SET pdsl = pdsl + 1 WHERE djbh IN (SELECT djbh FROM sp_sppdb WHERE sfsh = 'Y' AND sfzf = 'N')";
        QTest::newRow("audited stock-take voided without taking back")
            << "UPDATE sp_sppdb SET sfzf = 'Y' WHERE sfsh = 'Y' AND sfzf = 'N' AND djbh IN (SELECT djbh FROM sp_sppdjlb WHERE pdsl <> kcsl)";
    }

    void checkSeesFaults()
    {
        QFETCH(QString, sql);
        Transaction tx(db());  // rolled back: the next case starts from the generated set
        QVERIFY(db().execAffected(sql) > 0);
        QVERIFY(kvbench::stockMismatches(db()) > 0);
    }

    // The counters hold each prefix's last number: the next save of a type goes on from its month's
    // last counter, also where two types share one prefix.
    void nextNumberFollows_data()
    {
        QTest::addColumn<QString>("code");
        for (const char *c : {"sprk", "jrd", "spck", "xsch", "spdb", "sppd"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    void nextNumberFollows()
    {
        QFETCH(QString, code);
        const DocumentType &t = DocumentTypes::get(code);
        qint64 last = 0;
        for (const DocumentType *shared : DocumentTypes::byPrefix(t.prefix))
            last = qMax(last, count(QStringLiteral("SELECT count(*) FROM %1 WHERE djbh LIKE ?").arg(shared->headerTable()),
                                    {t.prefix + QStringLiteral("2512%")}));
        QVERIFY(last > 0);
        Transaction tx(db());
        const QString next = DocumentNumber(db(), [](Database &) { return QDateTime(kLastDay, QTime(23, 0)); }).issue(t);
        QCOMPARE(next, DocumentNumber::format(t.prefix, kLastDay, last + 1));
    }
};

QTEST_MAIN(TestGenerator)
#include "test_generator.moc"
