// A goods and a customer deleted, then entered again in another letter case: their lines and
// documents spell them "DEL1" and "del1", "KH9" and "kh9", and no master row gives the code. Every
// report that makes one row of them shows the first spelling in byte order, "DEL1" and "KH9", as the
// embedded engine does, also on a PostgreSQL database whose default collation is ICU zh-CN (which
// orders "del1" first); and posting names the goods it could not write by the same spelling there.
// On PostgreSQL each case's rows, on the run's server and on an ICU one, are compared with the
// rows an embedded account set gives from the same documents.
//
// March 2025, lower case first (no master row, so no cost: the profit is the amount):
//   shipments  X1 03-10 'kh9' 'del1' 1 for 10;  X2 03-11 'KH9' 'DEL1' 2 for 20
//   receipts   R1 03-05 'kh9' 'del1' 1 for 10;  R2 03-06 'KH9' 'DEL1' 2 for 20
//   stock-in   RK1 03-05 'del1' 1 for 10;       RK2 03-05 'DEL1' 2 for 20 (and the same stock-outs)
#include "analysisfixture.h"
#include "icuset.h"
#include "stock/family/documenttype.h"
#include "stock/posting/stockposting.h"
#include "stock/reports/reportqueries.h"
#include "testdb.h"

#include <QtTest>
#include <functional>
#include <memory>

using namespace kv;
using namespace kv::analysis;

namespace {

void seed(Database &db)
{
    const QString n = QStringLiteral("N");
    afx::document(db, true, QStringLiteral("X1"), afx::at(2025, 3, 10), QStringLiteral("kh9"), QStringLiteral("客户九"), n, n,
                  {{"del1", "旧商品", "01", "个", 1, 10}});
    afx::document(db, true, QStringLiteral("X2"), afx::at(2025, 3, 11), QStringLiteral("KH9"), QStringLiteral("客户九"), n, n,
                  {{"DEL1", "旧商品", "01", "个", 2, 20}});
    afx::document(db, false, QStringLiteral("R1"), afx::at(2025, 3, 5), QStringLiteral("kh9"), QStringLiteral("客户九"), n, n,
                  {{"del1", "旧商品", "01", "个", 1, 10}});
    afx::document(db, false, QStringLiteral("R2"), afx::at(2025, 3, 6), QStringLiteral("KH9"), QStringLiteral("客户九"), n, n,
                  {{"DEL1", "旧商品", "01", "个", 2, 20}});
    for (const char *type : {"sprk", "spck"}) {
        const QString t = QString::fromLatin1(type);
        const QString kind = t == QLatin1String("sprk") ? QStringLiteral("rklb") : QStringLiteral("cklb");
        const struct { const char *djbh, *spbh; int day; double sl, je; } docs[] = {{"1", "del1", 5, 1, 10}, {"2", "DEL1", 5, 2, 20}};
        for (const auto &d : docs) {
            const QString djbh = t + QString::fromLatin1(d.djbh);
            const QDateTime kdrq = afx::at(2025, 3, d.day);
            db.exec(QStringLiteral("INSERT INTO sp_%1b (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, %2, ze) VALUES (?, ?, ?, 'N', 'N', 'CK01', '一号仓', '', 0)")
                        .arg(t, kind),
                    {djbh, kdrq, kdrq});
            db.exec(QStringLiteral("INSERT INTO sp_%1jlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, sl, dj, je, bz, kcdw, kcsl) "
                                   "VALUES (?, ?, '旧商品', '', '', '个', '01', '', ?, 10, ?, '', '个', ?)").arg(t),
                    {djbh, QString::fromLatin1(d.spbh), d.sl, d.je, d.sl});
        }
    }
}

// The rows of a statement as "key measure" texts.
QStringList keyed(Database &db, const QString &sql, const QVariantList &params, const QString &key, const QString &measure)
{
    QSqlQuery q = db.exec(sql, params);
    const RowSet rows = RowSet::fromQuery(q);
    const QStringList keys = afx::column(rows, key), measures = afx::column(rows, measure);
    QStringList out;
    for (int i = 0; i < keys.size(); ++i)
        out << keys[i] + QLatin1Char(' ') + measures.value(i);
    return out;
}

// Posting a stock-in with a line of each spelling where no stock row can be written: the message.
QString failedPosting(Database &db)
{
    const QDateTime day = afx::at(2025, 3, 7);
    db.exec(QStringLiteral("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, ze) VALUES ('P1', ?, ?, 'N', 'N', 'CK01', '一号仓', 0)"),
            {day, day});
    db.exec(QStringLiteral("INSERT INTO sp_sprkjlb (djbh, spbh, sl, dj, je, kcdw, kcsl) VALUES ('P1', 'del1', 1, 1, 1, '个', 1), "
                           "('P1', 'DEL1', 2, 1, 2, '个', 2)"));
    if (db.engine() == Engine::Sqlite) {
        db.exec(QStringLiteral("CREATE TRIGGER kv_fail BEFORE INSERT ON sp_spkcb BEGIN SELECT RAISE(ABORT, 'forced'); END"));
    } else {
        db.exec(QStringLiteral("CREATE FUNCTION kv_fail_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'forced'; END $$"));
        db.exec(QStringLiteral("CREATE TRIGGER kv_fail BEFORE INSERT ON sp_spkcb FOR EACH ROW EXECUTE FUNCTION kv_fail_row()"));
    }
    // The message's first line names the goods; the cause below it is each engine's own.
    return posting::StatusOperations(db, DocumentTypes::get(QStringLiteral("sprk"))).apply(posting::Op::Audit, QStringLiteral("P1"))
        .section(QLatin1Char('\n'), 0, 0);
}

struct Case {
    const char *name;
    QStringList embedded;  // what the embedded engine shows
    std::function<QStringList(Database &)> rows;
};

QList<Case> cases()
{
    auto analysis = [](Statement s, const char *key, const char *measure, int year = 0) {
        return [=](Database &db) {
            const Conditions none(db.dialect());
            const AnalysisSql q = analysisStatement(s, year ? none : afx::march(db), year);
            return keyed(db, q.sql, q.params, QString::fromLatin1(key), QString::fromLatin1(measure));
        };
    };
    auto report = [](const char *type, std::function<ReportSql(const DocumentType &, const SqlDialect &)> make) {
        return [=](Database &db) {
            const ReportSql q = make(DocumentTypes::get(QString::fromLatin1(type)), db.dialect());
            return keyed(db, q.sql, q.params, QStringLiteral("spbh"), QStringLiteral("sumsl"));
        };
    };
    auto summary = [](const DocumentType &t, const SqlDialect &d) {
        ReportCriteria all;
        all.period = ReportPeriod::between(QDate(2025, 3, 1), QDate(2025, 3, 31));
        return ReportQueries::summary(t, d, all);
    };
    auto monthly = [](const DocumentType &t, const SqlDialect &d) { return ReportQueries::monthly(t, d, QDate(2025, 3, 31), QString(), QString()); };
    auto daily = [](const DocumentType &t, const SqlDialect &d) { return ReportQueries::daily(t, d, QDate(2025, 3, 5), QString(), QString()); };
    return {
        {"商品入库汇总表", {"DEL1 3"}, report("sprk", summary)},
        {"商品出库汇总表", {"DEL1 3"}, report("spck", summary)},
        {"商品入库月报表", {"DEL1 3"}, report("sprk", monthly)},
        {"商品出库月报表", {"DEL1 3"}, report("spck", monthly)},
        {"商品入库日报表", {"DEL1 3"}, report("sprk", daily)},
        {"商品出库日报表", {"DEL1 3"}, report("spck", daily)},
        {"商品销售汇总表", {"DEL1 3"}, analysis(Statement::GoodsSalesSummary, "spbh", "sumsl")},
        {"客户销售汇总表", {"KH9 30"}, analysis(Statement::CustomerSalesSummary, "wldwbh", "sumwqsje")},
        {"商品销售量排行榜", {"DEL1 3"}, analysis(Statement::GoodsQuantityRanking, "spbh", "sumsl")},
        {"商品销售额排行榜", {"DEL1 30"}, analysis(Statement::GoodsAmountRanking, "spbh", "sumwqsje")},
        {"商品销售利润排行榜", {"DEL1 30"}, analysis(Statement::GoodsProfitRanking, "spbh", "xsmlwqs")},
        {"客户销售额排行榜", {"KH9 30"}, analysis(Statement::CustomerAmountRanking, "wldwbh", "sumwqsje")},
        {"客户销售利润排行榜", {"KH9 30"}, analysis(Statement::CustomerProfitRanking, "wldwbh", "xsmlwqs")},
        {"采购价格分析表", {"DEL1 10"}, analysis(Statement::PurchasePrices, "spbh", "wavgdj")},
        {"商品年份销售量表", {"DEL1 3"}, analysis(Statement::GoodsSalesQuantityYear, "spbh", "allyear", 2025)},
        {"商品年份销售额表", {"DEL1 30"}, analysis(Statement::GoodsSalesAmountYear, "spbh", "allyear", 2025)},
        {"商品年份销售利润表", {"DEL1 30"}, analysis(Statement::GoodsSalesProfitYear, "spbh", "allyear", 2025)},
        {"客户年份销售额表", {"KH9 30"}, analysis(Statement::CustomerSalesAmountYear, "wldwbh", "allyear", 2025)},
        {"客户年份销售利润表", {"KH9 30"}, analysis(Statement::CustomerSalesProfitYear, "wldwbh", "allyear", 2025)},
        {"商品年份采购额表", {"DEL1 30"}, analysis(Statement::GoodsPurchaseYear, "spbh", "allyear", 2025)},
        {"供应商年份采购额表", {"KH9 30"}, analysis(Statement::SupplierPurchaseYear, "wldwbh", "allyear", 2025)},
        {"审核入库单", {"保存商品编号del1时出现错误!"}, [](Database &db) { return QStringList{failedPosting(db)}; }},
    };
}

} // namespace

class TestCodeSpellings : public QObject {
    Q_OBJECT
    // The same documents in an embedded set, in one of the run's engine and, on PostgreSQL, in one
    // whose default collation is ICU. Posting, the last case, fails and leaves them as they were.
    std::unique_ptr<kvtest::EmbeddedAccountSet> m_embedded;
    std::unique_ptr<kvtest::FreshAccountSet> m_run;
    std::unique_ptr<kvtest::IcuAccountSet> m_icu;

private slots:
    void initTestCase()
    {
        afx::asAdministrator();
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_embedded = std::make_unique<kvtest::EmbeddedAccountSet>();
        QVERIFY2(m_embedded->ok(), qPrintable(m_embedded->error()));
        seed(m_embedded->db());
        m_run = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_run->ok(), qPrintable(m_run->error()));
        seed(m_run->db());
        if (m_run->server().engine != Engine::Postgres)
            return;
        m_icu = std::make_unique<kvtest::IcuAccountSet>(m_run->server(), m_run->name() + QStringLiteral("icu"));
        QVERIFY2(m_icu->ok(), qPrintable(m_icu->error()));
        // The database's own order puts the lower case first.
        QCOMPARE(m_icu->db().scalar(QStringLiteral("select min(x) from (values ('DEL1'), ('del1')) v(x)")).toString(), QStringLiteral("del1"));
        seed(m_icu->db());
    }
    void cleanupTestCase()
    {
        m_icu.reset();
        m_run.reset();
        m_embedded.reset();
    }

    void firstSpellingInByteOrder_data()
    {
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i;
    }
    void firstSpellingInByteOrder()
    {
        QFETCH(int, index);
        const Case c = cases().at(index);
        const QStringList expected = c.rows(m_embedded->db());
        QCOMPARE(expected, c.embedded);
        QCOMPARE(c.rows(m_run->db()), expected);
        if (m_icu)
            QCOMPARE(c.rows(m_icu->db()), expected);
    }
};

QTEST_MAIN(TestCodeSpellings)
#include "test_code_spellings.moc"
