// The analysis statements on the fixture of analysisfixture.h, on both engines: each filter of the
// sales details and summaries, the gross profit at the current cost, the rankings' order, the
// purchase price analysis and price history, the twelve months and the year tables.
#include "analysisfixture.h"
#include "platform/spelling.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;
using namespace kv::analysis;
using afx::column;
using afx::rows;

class TestAnalysisQueries : public QObject {
    Q_OBJECT
private slots:
    void init() { afx::asAdministrator(); }

    // The goods detail and summary with one filter each, over March unless the case says otherwise.
    void salesFilters_data()
    {
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("keys");
        const int detail = int(Statement::GoodsSalesDetail), summary = int(Statement::GoodsSalesSummary);
        const int byCustomer = int(Statement::CustomerSalesDetail), customers = int(Statement::CustomerSalesSummary);
        // Voided X4 and X3 of 1 April are out; X2 at 23:59:59 of the last day is in.
        QTest::newRow("detail, March") << detail << "" << "" << QStringList{"X1", "X1", "X2", "X2", "X5", "X2"};
        QTest::newRow("customer detail, March") << byCustomer << "" << "" << QStringList{"X1", "X1", "X2", "X2", "X2", "X5"};
        QTest::newRow("goods code, case aside") << detail << "b.spbh" << "sp02" << QStringList{"X1", "X2"};
        QTest::newRow("detail: name on the line") << detail << "b.spmc" << "旧" << QStringList{"X1"};
        QTest::newRow("summary: current name") << summary << "c.spmc" << "螺丝" << QStringList{"SP01"};
        QTest::newRow("summary: old name unknown") << summary << "c.spmc" << "旧" << QStringList{};
        QTest::newRow("category prefix") << summary << "c.spflbh" << "01" << QStringList{"SP01", "SP02"};
        QTest::newRow("wildcard typed by the user") << summary << "c.sptxm" << "69_2" << QStringList{"SP02"};
        QTest::newRow("customer code") << detail << "a.wldwbh" << "dw02" << QStringList{"X2", "X2", "X2"};
        QTest::newRow("customer name on the shipment") << detail << "a.wldwmc" << "老甲" << QStringList{"X1", "X1"};
        QTest::newRow("customer summary: current name") << customers << "e.wldwmc" << "老甲" << QStringList{};
        QTest::newRow("region prefix drops a deleted customer") << customers << "e.dqbh" << "01" << QStringList{"DW01", "DW02"};
        QTest::newRow("industry prefix") << customers << "e.hybh" << "02" << QStringList{"DW02"};
        QTest::newRow("a quote matches a quote") << detail << "a.wldwmc" << "'" << QStringList{};
    }
    void salesFilters()
    {
        QFETCH(int, statement);
        QFETCH(QString, filter);
        QFETCH(QString, value);
        QFETCH(QStringList, keys);
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        Conditions c = afx::march(a.db());
        if (filter.endsWith(QLatin1String("spbh")) || filter == QLatin1String("a.wldwbh"))
            c.equals(filter, value);
        else if (filter.endsWith(QLatin1String("flbh")) || filter.endsWith(QLatin1String("dqbh")) || filter.endsWith(QLatin1String("hybh")))
            c.prefix(filter, value);
        else
            c.contains(filter, value);
        const Statement s = Statement(statement);
        const QString key = s == Statement::GoodsSalesSummary ? QStringLiteral("spbh")
                          : s == Statement::CustomerSalesSummary ? QStringLiteral("wldwbh")
                                                                 : QStringLiteral("djbh");
        QCOMPARE(column(rows(a.db(), analysisStatement(s, c)), key), keys);
    }

    // Collection term: only when ticked, and then shipments without a term drop out.
    void termAndDateBounds()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        Conditions term = afx::march(a.db());
        term.period(QStringLiteral("a.fkqx"), afx::period(QDate(2025, 4, 15), QDate(2025, 5, 1)));
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::GoodsSalesDetail, term)), QStringLiteral("djbh")), QStringList{"X5"});
        // From the 10th (X1 at 00:00 in) to the 31st; only the to-bound: February too.
        Conditions from10(a.db().dialect());
        from10.period(QStringLiteral("a.kdrq"), afx::period(QDate(2025, 3, 10), QDate(2025, 3, 10)));
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::GoodsSalesDetail, from10)), QStringLiteral("djbh")),
                 (QStringList{"X1", "X1"}));
        Conditions toOnly(a.db().dialect());
        toOnly.period(QStringLiteral("a.kdrq"), afx::period(QDate(), QDate(2025, 2, 28), false, true));
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::CustomerSalesDetail, toOnly)), QStringLiteral("djbh")),
                 (QStringList{"X6", "X6"}));
    }

    // Stock units, gross profit at the current cost, averages; a zero quantity leaves an empty average.
    void summaryMeasures()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        RowSet goods = rows(a.db(), analysisStatement(Statement::GoodsSalesSummary, afx::march(a.db())));
        QCOMPARE(column(goods, QStringLiteral("spbh")), (QStringList{"SP01", "SP02", "SP03", "SP04"}));
        QCOMPARE(column(goods, QStringLiteral("sumsl")), (QStringList{"10", "30", "6", "1"}));  // 2 箱 = 24, 盒 has no row
        QCOMPARE(column(goods, QStringLiteral("sumwqsje")), (QStringList{"30", "130", "60", "30"}));
        QCOMPARE(column(goods, QStringLiteral("sumcbje")), (QStringList{"10", "60", "0", "0"}));
        QCOMPARE(column(goods, QStringLiteral("xsmlwqs")), (QStringList{"20", "70", "60", "30"}));
        QCOMPARE(column(goods, QStringLiteral("avgcbj")), (QStringList{"1", "2", "0", "0"}));
        QCOMPARE(column(goods, QStringLiteral("avgdj")).value(1).left(6), QStringLiteral("4.3333"));
        QCOMPARE(column(goods, QStringLiteral("spmc")), (QStringList{"螺丝", "螺帽", "垫片", ""}));  // SP04 deleted
        // The cost price of today counts for past shipments.
        a.db().exec(QStringLiteral("UPDATE sp_spb SET spcbj = 2 WHERE spbh = 'SP01'"));
        goods = rows(a.db(), analysisStatement(Statement::GoodsSalesSummary, afx::march(a.db())));
        QCOMPARE(column(goods, QStringLiteral("xsmlwqs")).value(0), QStringLiteral("10"));

        const RowSet customers = rows(a.db(), analysisStatement(Statement::CustomerSalesSummary, afx::march(a.db())));
        QCOMPARE(column(customers, QStringLiteral("wldwbh")), (QStringList{"DW01", "DW02", "DW03"}));
        QCOMPARE(column(customers, QStringLiteral("wldwmc")), (QStringList{"甲公司", "乙公司", ""}));
        QCOMPARE(column(customers, QStringLiteral("sumsl")), (QStringList{"34", "12", "1"}));
        QCOMPARE(column(customers, QStringLiteral("sumcbje")), (QStringList{"68", "12", "0"}));

        // February: X6's line of quantity 0 has an empty average and the run succeeds.
        Conditions feb(a.db().dialect());
        feb.period(QStringLiteral("a.kdrq"), afx::period(QDate(2025, 2, 1), QDate(2025, 2, 28)));
        const RowSet detail = rows(a.db(), analysisStatement(Statement::GoodsSalesDetail, feb));
        QCOMPARE(column(detail, QStringLiteral("spbh")), (QStringList{"SP01", "SP03"}));
        QVERIFY(detail.value(0, QStringLiteral("avgdj")).isNull());
        QCOMPARE(column(detail, QStringLiteral("avgdj")).value(1), QStringLiteral("7"));
        const RowSet febGoods = rows(a.db(), analysisStatement(Statement::GoodsSalesSummary, feb));
        QVERIFY(febGoods.value(0, QStringLiteral("avgdj")).isNull());
    }

    // A line whose goods code and unit differ from the master data in letter case finds its goods,
    // unit row and customer all the same.
    void codesMatchWhateverTheCase()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        afx::document(a.db(), true, QStringLiteral("X9"), afx::at(2025, 5, 5), QStringLiteral("dw02"), QStringLiteral("乙公司"),
                      QStringLiteral("N"), QStringLiteral("N"), {{"sp02", "螺帽", "0102", "箱", 1, 40}});
        Conditions may(a.db().dialect());
        may.period(QStringLiteral("a.kdrq"), afx::period(QDate(2025, 5, 1), QDate(2025, 5, 31)));
        const RowSet r = rows(a.db(), analysisStatement(Statement::CustomerSalesSummary, may));
        QCOMPARE(column(r, QStringLiteral("wldwmc")), QStringList{"乙公司"});
        QCOMPARE(column(r, QStringLiteral("sumsl")), QStringList{"12"});
        QCOMPARE(column(r, QStringLiteral("sumcbje")), QStringList{"24"});
    }

    // Measure descending, ties by the key ascending.
    void rankings_data()
    {
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("goods by quantity") << int(Statement::GoodsQuantityRanking) << "sumsl" << QStringList{"SP02", "SP01", "SP03", "SP04"}
                                           << QStringList{"30", "10", "6", "1"};
        QTest::newRow("goods by amount, tie by code") << int(Statement::GoodsAmountRanking) << "sumwqsje"
                                                      << QStringList{"SP02", "SP03", "SP01", "SP04"} << QStringList{"130", "60", "30", "30"};
        QTest::newRow("goods by profit") << int(Statement::GoodsProfitRanking) << "xsmlwqs" << QStringList{"SP02", "SP03", "SP04", "SP01"}
                                         << QStringList{"70", "60", "30", "20"};
        QTest::newRow("customers by amount") << int(Statement::CustomerAmountRanking) << "sumwqsje" << QStringList{"DW01", "DW02", "DW03"}
                                             << QStringList{"130", "110", "10"};
        QTest::newRow("customers by profit") << int(Statement::CustomerProfitRanking) << "xsmlwqs" << QStringList{"DW02", "DW01", "DW03"}
                                             << QStringList{"98", "72", "10"};
    }
    void rankings()
    {
        QFETCH(int, statement);
        QFETCH(QString, measure);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        const Statement s = Statement(statement);
        const QString key = s >= Statement::CustomerAmountRanking ? QStringLiteral("wldwbh") : QStringLiteral("spbh");
        const RowSet r = rows(a.db(), analysisStatement(s, afx::march(a.db())));
        QCOMPARE(column(r, key), keys);
        QCOMPARE(column(r, measure), values);
    }

    // Equal measures tie, and the key decides: H1 sold 0.30 in one line, H2 0.10 + 0.20 (on binary
    // doubles 0.30000000000000004); C1 and C2 bought the same way. H1 and C1 come first, each ranking.
    void rankingTiesAreEqual_data()
    {
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("measure");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("goods by quantity") << int(Statement::GoodsQuantityRanking) << "sumsl" << QStringList{"H1", "H2"};
        QTest::newRow("goods by amount") << int(Statement::GoodsAmountRanking) << "sumwqsje" << QStringList{"H1", "H2"};
        QTest::newRow("goods by profit") << int(Statement::GoodsProfitRanking) << "xsmlwqs" << QStringList{"H1", "H2"};
        QTest::newRow("customers by amount") << int(Statement::CustomerAmountRanking) << "sumwqsje" << QStringList{"C1", "C2"};
        QTest::newRow("customers by profit") << int(Statement::CustomerProfitRanking) << "xsmlwqs" << QStringList{"C1", "C2"};
    }
    void rankingTiesAreEqual()
    {
        QFETCH(int, statement);
        QFETCH(QString, measure);
        QFETCH(QStringList, keys);
        KV_FRESH_ACCOUNT_SET(a);
        afx::document(a.db(), true, "T2", afx::at(2025, 3, 10), "C2", "乙", "Y", "N",
                      {{"H2", "乙货", "01", "个", 0.1, 0.1}, {"H2", "乙货", "01", "个", 0.2, 0.2}});
        afx::document(a.db(), true, "T1", afx::at(2025, 3, 11), "C1", "甲", "Y", "N", {{"H1", "甲货", "01", "个", 0.3, 0.3}});
        const Statement s = Statement(statement);
        const RowSet r = rows(a.db(), analysisStatement(s, afx::march(a.db())));
        QCOMPARE(column(r, s >= Statement::CustomerAmountRanking ? QStringLiteral("wldwbh") : QStringLiteral("spbh")), keys);
        QCOMPARE(column(r, measure), (QStringList{"0.3", "0.3"}));
    }

    void rankingFilters()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        Conditions category = afx::march(a.db());
        category.prefix(QStringLiteral("c.spflbh"), QStringLiteral("01"));  // 0102 is below 01
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::GoodsAmountRanking, category)), QStringLiteral("spbh")),
                 (QStringList{"SP02", "SP01"}));
        Conditions region = afx::march(a.db());
        region.prefix(QStringLiteral("e.dqbh"), QStringLiteral("0101"));
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::CustomerProfitRanking, region)), QStringLiteral("wldwbh")),
                 QStringList{"DW02"});
    }

    void purchasePrices()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        RowSet r = rows(a.db(), analysisStatement(Statement::PurchasePrices, afx::march(a.db())));
        QCOMPARE(column(r, QStringLiteral("spbh")), (QStringList{"SP01", "SP02"}));
        // SP01: 10 for 100 and 30 for 600 weigh to 17.5, not 15; both on the 20th, the higher price latest.
        QCOMPARE(column(r, QStringLiteral("wavgdj")), (QStringList{"17.5", "10.375"}));
        QCOMPARE(column(r, QStringLiteral("wmaxdj")), (QStringList{"20", "15"}));
        QCOMPARE(column(r, QStringLiteral("wmindj")), (QStringList{"10", "10"}));
        // SP02: 2 箱 for 240 is 10 a piece; 10 and 12 on the 20th; the voided R5 of the 25th counts nowhere.
        QCOMPARE(column(r, QStringLiteral("zjdj")), (QStringList{"20", "12"}));
        QCOMPARE(dateTimeOf(r.value(1, QStringLiteral("zjkdrq"))), afx::at(2025, 3, 20));
        QCOMPARE(column(r, QStringLiteral("spmc")), (QStringList{"螺丝", "螺帽"}));  // the goods as they are now

        // One supplier: its own latest date and price.
        Conditions supplier = afx::march(a.db());
        supplier.equals(QStringLiteral("a.wldwbh"), QStringLiteral("DW02"));
        r = rows(a.db(), analysisStatement(Statement::PurchasePrices, supplier));
        QCOMPARE(column(r, QStringLiteral("zjdj")), (QStringList{"10", "10"}));
        QCOMPARE(column(r, QStringLiteral("wmaxdj")), (QStringList{"10", "15"}));
        // Only the to-bound ticked: everything up to the 10th.
        Conditions upTo10(a.db().dialect());
        upTo10.period(QStringLiteral("a.kdrq"), afx::period(QDate(), QDate(2025, 3, 10), false, true));
        r = rows(a.db(), analysisStatement(Statement::PurchasePrices, upTo10));
        QCOMPARE(column(r, QStringLiteral("spbh")), QStringList{"SP02"});
        QCOMPARE(column(r, QStringLiteral("zjdj")), QStringList{"15"});
        QCOMPARE(dateTimeOf(r.value(0, QStringLiteral("zjkdrq"))), afx::at(2025, 3, 10));
        // The supplier's current name (d) and a line of quantity 0: an empty price, the run succeeds.
        a.db().exec(QStringLiteral("INSERT INTO sp_cgzhjlb (djbh, spbh, spmc, spdwmc, sl, je) VALUES ('R4', 'SP03', '垫片', '个', 0, 5)"));
        Conditions name = afx::march(a.db());
        name.contains(QStringLiteral("d.wldwmc"), QStringLiteral("乙"));
        r = rows(a.db(), analysisStatement(Statement::PurchasePrices, name));
        QCOMPARE(column(r, QStringLiteral("spbh")), (QStringList{"SP01", "SP02", "SP03"}));
        QVERIFY(r.value(2, QStringLiteral("wmaxdj")).isNull());
        QVERIFY(r.value(2, QStringLiteral("wavgdj")).isNull());
    }

    void priceHistory()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        RowSet r = rows(a.db(), analysisStatement(Statement::PriceHistory, afx::march(a.db())));
        // Goods, newest first, then supplier code.
        QCOMPARE(column(r, QStringLiteral("djbh")), (QStringList{"R3", "R2", "R3", "R2", "R4", "R1"}));
        QCOMPARE(column(r, QStringLiteral("sl")), (QStringList{"30", "10", "5", "10", "1", "24"}));
        QCOMPARE(column(r, QStringLiteral("avgwqsdj")), (QStringList{"20", "10", "12", "10", "15", "10"}));
        // The name stored on the line finds SP01; its current name does not.
        Conditions old = afx::march(a.db());
        old.contains(QStringLiteral("b.spmc"), QStringLiteral("旧"));
        QCOMPARE(rows(a.db(), analysisStatement(Statement::PriceHistory, old)).size(), 2);
    }

    // Goods and then suppliers in the name order, Chinese by pinyin (甲 before 乙) as every list
    // sorts them, not in the order of their folded codes' characters (乙 comes first there).
    void priceHistoryNameOrder()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        const QDateTime day(QDate(2025, 3, 10), QTime(9, 0));
        auto receipt = [&](const QString &djbh, const QString &wldwbh, const QStringList &goods) {
            db.exec(QStringLiteral("INSERT INTO sp_cgzhb (djbh, kdrq, czrq, jbrxm, wldwbh, wldwmc, sfsh, sfzf, ze) "
                                   "VALUES (?, ?, ?, '张三', ?, ?, 'Y', 'N', 0)"),
                    {djbh, day, day, wldwbh, wldwbh});
            for (const QString &g : goods)
                db.exec(QStringLiteral("INSERT INTO sp_cgzhjlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, sl, dj, je, bz) "
                                       "VALUES (?, ?, ?, '', '', '个', '', '', 1, 1, 1, '')"),
                        {djbh, g, g});
        };
        receipt(QStringLiteral("R1"), QStringLiteral("乙DW"), {QStringLiteral("乙SP"), QStringLiteral("甲SP")});
        receipt(QStringLiteral("R2"), QStringLiteral("甲DW"), {QStringLiteral("乙SP"), QStringLiteral("甲SP")});
        const RowSet r = rows(db, analysisStatement(Statement::PriceHistory, afx::march(db)));
        QCOMPARE(column(r, QStringLiteral("spbh")), (QStringList{"甲SP", "甲SP", "乙SP", "乙SP"}));
        QCOMPARE(column(r, QStringLiteral("wldwbh")), (QStringList{"甲DW", "乙DW", "甲DW", "乙DW"}));
    }

    void monthSplit()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        Conditions none(a.db().dialect());
        RowSet r = rows(a.db(), analysisStatement(Statement::SalesByMonth, none, 2025));
        QCOMPARE(r.size(), 12);
        QStringList labels;
        for (int m = 1; m <= 12; ++m)
            labels << QStringLiteral("%1月").arg(m, 2, 10, QLatin1Char('0'));
        QCOMPARE(column(r, QStringLiteral("yearmonth")), labels);
        // February ends with its 28th at 23:00, March with the 31st at 23:59:59; 1 January 2026 is not 2025.
        QCOMPARE(column(r, QStringLiteral("sumwqsje")),
                 (QStringList{"", "12", "250", "3", "", "", "", "", "", "", "", "8"}));
        r = rows(a.db(), analysisStatement(Statement::ProfitByMonth, none, 2025));
        QCOMPARE(column(r, QStringLiteral("xsmlwqs")).value(2), QStringLiteral("180"));  // 250 - 10 - 60
        r = rows(a.db(), analysisStatement(Statement::PurchasesByMonth, none, 2025));
        QCOMPARE(column(r, QStringLiteral("sumwqsje")).mid(2, 4), (QStringList{"1115", "", "", "4"}));
        // The forms' empty start: twelve labels, no values.
        Conditions never(a.db().dialect());
        never.never();
        r = rows(a.db(), analysisStatement(Statement::SalesByMonth, never, 2025));
        QCOMPARE(r.size(), 12);
        QCOMPARE(column(r, QStringLiteral("sumwqsje")), QStringList(12, QString()));
    }

    // Sums come as their masks show them: January's and February's profits cancel exactly (0.3 -
    // 3 x 0.1 and 0.7 - 7 x 0.1, a binary remainder below zero on doubles), so they are 0, never a
    // residue under it; March's profit is 100. Every statement that sums the profit or the cost says so.
    void sumsAreRoundedToTheirMasks()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        afx::cancellingProfits(db);
        Conditions none(db.dialect());
        QStringList months(12);
        months[0] = months[1] = QStringLiteral("0");
        months[2] = QStringLiteral("100");
        QCOMPARE(column(rows(db, analysisStatement(Statement::ProfitByMonth, none, 2025)), QStringLiteral("xsmlwqs")), months);
        for (Statement s : {Statement::GoodsSalesProfitYear, Statement::CustomerSalesProfitYear}) {
            const RowSet r = rows(db, analysisStatement(s, none, 2025));
            QCOMPARE(column(r, QStringLiteral("month01")), QStringList{"0"});
            QCOMPARE(column(r, QStringLiteral("month02")), QStringList{"0"});
            QCOMPARE(column(r, QStringLiteral("month03")), QStringList{"100"});
            QCOMPARE(column(r, QStringLiteral("allyear")), QStringList{"100"});
        }
        Conditions january(db.dialect());
        january.period(QStringLiteral("a.kdrq"), afx::period(QDate(2025, 1, 1), QDate(2025, 1, 31)));
        for (Statement s : {Statement::GoodsSalesSummary, Statement::CustomerSalesSummary, Statement::GoodsProfitRanking,
                            Statement::CustomerProfitRanking}) {
            const RowSet r = rows(db, analysisStatement(s, january));
            QCOMPARE(column(r, QStringLiteral("xsmlwqs")), QStringList{"0"});
            QCOMPARE(column(r, QStringLiteral("sumcbje")), QStringList{"1"});
        }
    }

    // One text for both engines but for the dialect's case-insensitive comparisons and its byte
    // order for a deleted code's spelling; every value bound.
    void sameStatementOnBothEngines()
    {
        for (int s = int(Statement::GoodsSalesDetail); s <= int(Statement::SupplierPurchaseYear); ++s) {
            auto build = [&](Engine e) {
                Conditions c{SqlDialect(e)};
                c.contains(QStringLiteral("a.wldwmc"), QStringLiteral("x' OR 1=1 --"));
                c.equals(QStringLiteral("a.wldwbh"), QStringLiteral("DW01"));
                return analysisStatement(Statement(s), c, 2025);
            };
            const AnalysisSql lite = build(Engine::Sqlite), pg = build(Engine::Postgres);
            const QString like = QStringLiteral("a.wldwmc");
            QString dialectOfPg = QString(lite.sql).replace(SqlDialect(Engine::Sqlite).ciLike(like), SqlDialect(Engine::Postgres).ciLike(like));
            for (const char *code : {"b.spbh", "a.wldwbh", "x.spbh"})
                dialectOfPg.replace(firstSpelling(SqlDialect(Engine::Sqlite), QString::fromLatin1(code)),
                                    firstSpelling(SqlDialect(Engine::Postgres), QString::fromLatin1(code)));
            QCOMPARE(dialectOfPg, pg.sql);
            QCOMPARE(lite.params, pg.params);
            QVERIFY(!lite.sql.contains(QStringLiteral("OR 1=1")));
            QCOMPARE(lite.sql.count(QLatin1Char('?')), lite.params.size());
        }
    }

    void yearBoundsOfTheCalendar()
    {
        const QList<MonthBounds> leap = yearBounds(2024);
        QCOMPARE(leap[0].from, QDate(2024, 1, 1));
        QCOMPARE(leap[0].to, QDate(2025, 1, 1));
        QCOMPARE(leap[2].to, QDate(2024, 3, 1));  // 29 February is in
        QCOMPARE(yearBounds(2025)[2].to, QDate(2025, 3, 1));
        QCOMPARE(yearBounds(2025)[12].from, QDate(2025, 12, 1));
        QCOMPARE(yearBounds(2025)[12].to, QDate(2026, 1, 1));
    }

    void yearTables()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        Conditions none(a.db().dialect());
        RowSet r = rows(a.db(), analysisStatement(Statement::GoodsSalesAmountYear, none, 2025));
        QCOMPARE(column(r, QStringLiteral("spbh")), (QStringList{"SP01", "SP02", "SP03", "SP04"}));
        // SP02 sold only in March: the year equals March, the other months are empty.
        QCOMPARE(column(r, QStringLiteral("allyear")), (QStringList{"38", "130", "75", "30"}));
        const int sp02 = 1;
        QCOMPARE(r.value(sp02, QStringLiteral("month03")).toDouble(), 130.0);
        for (int m = 1; m <= 12; ++m)
            if (m != 3)
                QVERIFY(r.value(sp02, QStringLiteral("month%1").arg(m, 2, 10, QLatin1Char('0'))).isNull());
        // SP03: 28 February, March, 31 December; 1 January 2026 is not counted.
        QCOMPARE(column(r, QStringLiteral("month02")).value(2), QStringLiteral("7"));
        QCOMPARE(column(r, QStringLiteral("month12")).value(2), QStringLiteral("8"));
        QCOMPARE(column(r, QStringLiteral("month04")).value(0), QStringLiteral("3"));

        r = rows(a.db(), analysisStatement(Statement::GoodsSalesQuantityYear, none, 2025));
        QCOMPARE(column(r, QStringLiteral("month03")).value(1), QStringLiteral("30"));
        r = rows(a.db(), analysisStatement(Statement::GoodsSalesProfitYear, none, 2025));
        QCOMPARE(column(r, QStringLiteral("allyear")), (QStringList{"27", "70", "75", "30"}));

        // The customer-name filter: the goods tables test the shipment's name, the customer tables the
        // partner's current one.
        Conditions oldName(a.db().dialect());
        oldName.contains(QStringLiteral("a.wldwmc"), QStringLiteral("老甲"));
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::GoodsSalesAmountYear, oldName, 2025)), QStringLiteral("spbh")),
                 (QStringList{"SP01", "SP02"}));
        Conditions current(a.db().dialect());
        current.contains(QStringLiteral("e.wldwmc"), QStringLiteral("老甲"));
        QCOMPARE(rows(a.db(), analysisStatement(Statement::CustomerSalesAmountYear, current, 2025)).size(), 0);

        r = rows(a.db(), analysisStatement(Statement::CustomerSalesProfitYear, none, 2025));
        QCOMPARE(column(r, QStringLiteral("wldwbh")), (QStringList{"DW01", "DW02", "DW03"}));
        QCOMPARE(column(r, QStringLiteral("hymc")), (QStringList{"零售", "批发", ""}));
        Conditions industry(a.db().dialect());
        industry.prefix(QStringLiteral("e.hybh"), QStringLiteral("0"));
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::CustomerSalesAmountYear, industry, 2025)), QStringLiteral("wldwbh")),
                 (QStringList{"DW01", "DW02"}));
        Conditions category(a.db().dialect());
        category.prefix(QStringLiteral("c.spflbh"), QStringLiteral("01"));
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::GoodsSalesQuantityYear, category, 2025)), QStringLiteral("spbh")),
                 (QStringList{"SP01", "SP02"}));

        // Purchases: by goods on the receipt's supplier name, by supplier on the partner's.
        r = rows(a.db(), analysisStatement(Statement::SupplierPurchaseYear, none, 2025));
        QCOMPARE(column(r, QStringLiteral("wldwbh")), (QStringList{"DW01", "DW02"}));
        QCOMPARE(column(r, QStringLiteral("allyear")), (QStringList{"904", "215"}));  // R1 240 + R3 660 + R6 4; R5 voided
        QCOMPARE(column(r, QStringLiteral("month06")), (QStringList{"4", ""}));
        Conditions supplierName(a.db().dialect());
        supplierName.contains(QStringLiteral("e.spmc"), QStringLiteral("螺帽"));
        QCOMPARE(column(rows(a.db(), analysisStatement(Statement::GoodsPurchaseYear, supplierName, 2025)), QStringLiteral("allyear")),
                 QStringList{"415"});
        QCOMPARE(rows(a.db(), analysisStatement(Statement::GoodsPurchaseYear, none, 2024)).size(), 0);
    }

    // A header without a partner code: one row with its whole year and no months, in the customer
    // and supplier tables alike (the months meet the year's rows on key equality).
    void yearTablesLeaveAnEmptyKeysMonthsEmpty_data()
    {
        QTest::addColumn<int>("statement");
        QTest::addColumn<bool>("sales");
        QTest::addColumn<QString>("allyear");
        QTest::newRow("客户年份销售额表") << int(Statement::CustomerSalesAmountYear) << true << "11";
        QTest::newRow("客户年份销售利润表") << int(Statement::CustomerSalesProfitYear) << true << "10";  // cost 1 of SP01
        QTest::newRow("供应商年份采购额表") << int(Statement::SupplierPurchaseYear) << false << "11";
    }
    void yearTablesLeaveAnEmptyKeysMonthsEmpty()
    {
        QFETCH(int, statement);
        QFETCH(bool, sales);
        QFETCH(QString, allyear);
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        afx::document(a.db(), sales, QStringLiteral("N1"), afx::at(2025, 3, 12), QStringLiteral("DW09"), QStringLiteral("无名"),
                      QStringLiteral("N"), QStringLiteral("N"), {{"SP01", "螺丝", "01", "个", 1, 11}});
        a.db().exec(QStringLiteral("UPDATE %1 SET wldwbh = NULL WHERE djbh = 'N1'").arg(sales ? QStringLiteral("sp_xschb") : QStringLiteral("sp_cgzhb")));
        Conditions none(a.db().dialect());
        const RowSet r = rows(a.db(), analysisStatement(Statement(statement), none, 2025));
        QVERIFY(r.size() > 1);
        QVERIFY(r.value(0, QStringLiteral("wldwbh")).isNull());
        QCOMPARE(column(r, QStringLiteral("allyear")).value(0), allyear);
        for (int m = 1; m <= 12; ++m)
            QVERIFY2(r.value(0, QStringLiteral("month%1").arg(m, 2, 10, QLatin1Char('0'))).isNull(), qPrintable(QString::number(m)));
        // The partners' rows keep their months.
        QVERIFY(!r.value(1, QStringLiteral("month03")).isNull());
    }
};

QTEST_MAIN(TestAnalysisQueries)
#include "test_analysis_queries.moc"
