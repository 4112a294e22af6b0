// Codes typed in another letter case or with trailing blanks on the real entry forms are stored as
// their master rows write them; then, with a line stored by an older version in another spelling
// beside them, every analysis, ranking, year table and per-goods report shows one row per goods
// and partner, under the master's code, with the totals worked out by hand below. Both engines.
//
// Goods G1 螺钉 (stock unit 个, 1 箱 = 12 个, cost 0.5), G2 垫圈 (个, cost 1); partners DW01 甲公司
// (contact 王五), DW02 乙公司; staff RY01 张三.
//
// Sales shipments (March 2025)                         lines (typed code, typed unit, quantity, price)
//   A 03-10 form: handler "ry01 ", partner "dw01 "      "g1 " "箱 " 3 x 20 = 60 (36 个); "g2" "个" 5 x 4 = 20
//   B 03-12 form: partner "Dw01"                        "G1 " "箱" 3 x 20 = 60 (36 个)
//   L 03-15 stored earlier: partner 'dw01 '             'g1 ' '个' 6, amount 6
// Purchase receipts
//   P 03-05 form: partner "dw02 "                       "g1" "箱 " 2 x 60 = 120 (24 个)
//   Q 03-20 stored earlier: partner 'DW02 '             'g1' '个' 12, amount 60
//
// By hand: G1 sold 36 + 36 + 6 = 78 个 for 126, cost 78 x 0.5 = 39, profit 87; G2 5 个 for 20, cost 5,
// profit 15; DW01 83 个, 146, cost 44, profit 102. G1 bought 24 + 12 = 36 个 for 180 (5 each), all from DW02.
//
// Groups that hold only lines spelt otherwise, so that the code shown can come from the master only:
// the day 03-15 (L alone), the day 03-20 of the receipts (Q alone), and the year 2024 with its own
// customer DW03 丙公司 and documents stored earlier:
//   S 2024-06-01: partner 'dw03 '                      'g2 ' '个' 2, amount 8
//   T 2024-06-02: partner 'dw02'                       'g2 ' '个' 4, amount 8 (2 each)
#include "analysisfixture.h"
#include "platform/dialogs.h"
#include "purchase/purchaseforms.h"
#include "sales/salesforms.h"
#include "stock/reports/reportqueries.h"
#include "testdb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QtTest>

using namespace kv;
using namespace kv::analysis;
using afx::column;
using afx::rows;

namespace {

void seed(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('个'), ('箱')"));
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY01', '张三', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, dz, dh, cz, ty, dqbh, dqmc, hybh, hymc) VALUES "
                           "('DW01', '甲公司', '北京路1号', '010', '011', 'N', '01', '华东', '01', '零售'),"
                           "('DW02', '乙公司', '', '', '', 'N', '02', '华南', '02', '批发'),"
                           "('DW03', '丙公司', '', '', '', 'N', '03', '华北', '01', '零售')"));
    db.exec(QStringLiteral("INSERT INTO sp_wldw_lxrb (wldwbh, xm, bm, lxdh) VALUES ('DW01', '王五', '采购部', '139')"));
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spjj, spsj, spbz, spty) VALUES "
                           "('G1', '螺钉', '6901', 'M3', '个', '01', '五金', 0.5, 5, 20, '', 'N'),"
                           "('G2', '垫圈', '6902', 'M4', '个', '01', '五金', 1, 2, 4, '', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('G1', '箱', 1, 12)"));
}

struct Typed {
    const char *code, *unit;
    double sl, dj;
};

QLineEdit *edit(DocumentEntryForm &f, const char *name) { return qobject_cast<QLineEdit *>(f.control(name)); }

bool setCell(DocumentEntryForm &f, int row, const QString &field, const QString &value)
{
    return f.lineModel()->setData(f.lineModel()->index(row, f.lineModel()->columnOf(field)), value, Qt::EditRole);
}

// One document entered on its add form as a clerk types it; its number.
QString enter(DocumentEntryForm &form, const QDate &date, const QString &handler, const QString &partner, bool contact,
              const QList<Typed> &lines)
{
    ScriptedDialogs dialogs;
    form.show();
    qobject_cast<QDateEdit *>(form.control("DateTimePicker1"))->setDate(date);
    edit(form, "Edit1")->setText(handler);
    edit(form, "Edit3")->setText(partner);
    form.partnerCodeExit();
    if (contact) {
        auto *contacts = qobject_cast<QComboBox *>(form.control("ComboBox51"));
        if (contacts->count() != 1)
            return QStringLiteral("contacts: %1").arg(contacts->count());
        contacts->setCurrentIndex(0);
    }
    for (const Typed &t : lines) {
        edit(form, "Edit5")->setText(QString::fromUtf8(t.code));
        form.addLine();
        const int row = form.lines().size() - 1;
        if (!setCell(form, row, QStringLiteral("spdwmc"), QString::fromUtf8(t.unit)) || !setCell(form, row, QStringLiteral("sl"), QString::number(t.sl))
            || !setCell(form, row, QStringLiteral("dj"), QString::number(t.dj)))
            return QStringLiteral("line refused: ") + dialogs.lastText();
    }
    if (!form.save())
        return QStringLiteral("not saved: ") + dialogs.lastText();
    return form.documentNumber();
}

QStringList storedLines(Database &db, const QString &table, const QString &djbh)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, spdwmc, spmc FROM %1 WHERE djbh = ? ORDER BY id").arg(table), {djbh});
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() + QLatin1Char('/') + q.value(2).toString();
    return out;
}

QString storedHeader(Database &db, const QString &table, const QString &djbh)
{
    const QVariantList r = db.firstRow(QStringLiteral("SELECT jbrbh, jbrxm, wldwbh, wldwmc, lxr_xm FROM %1 WHERE djbh = ?").arg(table), {djbh});
    QStringList parts;
    for (const QVariant &v : r)
        parts << v.toString();
    return parts.join(QLatin1Char('/'));
}

} // namespace

class TestMasterCodes : public QObject {
    Q_OBJECT
private slots:
    void init() { afx::asAdministrator(); }

    void typedCodesStoredAsTheMastersAndReportedOnce()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        QString shipmentA, shipmentB, receipt;
        {
            Tsp_xschgl_frm list(db);
            Tsp_xschgladd_frm form(db, &list);
            shipmentA = enter(form, QDate(2025, 3, 10), QStringLiteral("ry01 "), QStringLiteral("dw01 "), true,
                              {{"g1 ", "箱 ", 3, 20}, {"g2", "个", 5, 4}});
        }
        {
            Tsp_xschgl_frm list(db);
            Tsp_xschgladd_frm form(db, &list);
            shipmentB = enter(form, QDate(2025, 3, 12), QString(), QStringLiteral("Dw01"), false, {{"G1 ", "箱", 3, 20}});
        }
        {
            Tsp_cgzhgl_frm list(db);
            Tsp_cgzhgladd_frm form(db, &list);
            receipt = enter(form, QDate(2025, 3, 5), QString(), QStringLiteral("dw02 "), false, {{"g1", "箱 ", 2, 60}});
        }
        QVERIFY2(shipmentA.startsWith(QLatin1String("XC")), qPrintable(shipmentA));
        QVERIFY2(shipmentB.startsWith(QLatin1String("XC")), qPrintable(shipmentB));
        QVERIFY2(!receipt.contains(QLatin1Char(':')), qPrintable(receipt));

        // Stored as the master rows write them, the partner's contact accepted.
        QCOMPARE(storedHeader(db, QStringLiteral("sp_xschb"), shipmentA), QStringLiteral("RY01/张三/DW01/甲公司/王五"));
        QCOMPARE(storedLines(db, QStringLiteral("sp_xschjlb"), shipmentA), (QStringList{"G1/箱/螺钉", "G2/个/垫圈"}));
        QCOMPARE(storedHeader(db, QStringLiteral("sp_xschb"), shipmentB), QStringLiteral("//DW01/甲公司/"));
        QCOMPARE(storedLines(db, QStringLiteral("sp_xschjlb"), shipmentB), QStringList{"G1/箱/螺钉"});
        QCOMPARE(storedHeader(db, QStringLiteral("sp_cgzhb"), receipt), QStringLiteral("//DW02/乙公司/"));
        QCOMPARE(storedLines(db, QStringLiteral("sp_cgzhjlb"), receipt), QStringList{"G1/箱/螺钉"});

        // Lines an older version stored as typed.
        const QString n = QStringLiteral("N");
        afx::document(db, true, QStringLiteral("L"), afx::at(2025, 3, 15), QStringLiteral("dw01 "), QStringLiteral("甲公司"), n, n,
                      {{"g1 ", "螺钉", "01", "个", 6, 6}});
        afx::document(db, false, QStringLiteral("Q"), afx::at(2025, 3, 20), QStringLiteral("DW02 "), QStringLiteral("乙公司"), n, n,
                      {{"g1", "螺钉", "01", "个", 12, 60}});
        afx::document(db, true, QStringLiteral("S"), afx::at(2024, 6, 1), QStringLiteral("dw03 "), QStringLiteral("丙公司"), n, n,
                      {{"g2 ", "垫圈", "01", "个", 2, 8}});
        afx::document(db, false, QStringLiteral("T"), afx::at(2024, 6, 2), QStringLiteral("dw02"), QStringLiteral("乙公司"), n, n,
                      {{"g2 ", "垫圈", "01", "个", 4, 8}});

        // March for the period analyses, the year 2025 for the month and year tables.
        const Conditions march = afx::march(db);
        const Conditions none(db.dialect());
        auto run = [&](Statement s) { return rows(db, analysisStatement(s, march)); };
        auto year = [&](Statement s) { return rows(db, analysisStatement(s, none, 2025)); };

        // Details: one line a row, as the line holds it, a goods' lines together.
        QCOMPARE(column(run(Statement::GoodsSalesDetail), QStringLiteral("spbh")), (QStringList{"G1", "G1", "g1 ", "G2"}));
        QCOMPARE(column(run(Statement::GoodsSalesDetail), QStringLiteral("sumsl")), (QStringList{"36", "36", "6", "5"}));
        QCOMPARE(column(run(Statement::CustomerSalesDetail), QStringLiteral("sumwqsje")), (QStringList{"60", "60", "6", "20"}));

        // Summaries and rankings: one row per goods and per customer, under the master's code.
        RowSet r = run(Statement::GoodsSalesSummary);
        QCOMPARE(column(r, QStringLiteral("spbh")), (QStringList{"G1", "G2"}));
        QCOMPARE(column(r, QStringLiteral("spmc")), (QStringList{"螺钉", "垫圈"}));
        QCOMPARE(column(r, QStringLiteral("sumsl")), (QStringList{"78", "5"}));
        QCOMPARE(column(r, QStringLiteral("sumwqsje")), (QStringList{"126", "20"}));
        QCOMPARE(column(r, QStringLiteral("sumcbje")), (QStringList{"39", "5"}));
        QCOMPARE(column(r, QStringLiteral("xsmlwqs")), (QStringList{"87", "15"}));
        r = run(Statement::CustomerSalesSummary);
        QCOMPARE(column(r, QStringLiteral("wldwbh")), QStringList{"DW01"});
        QCOMPARE(column(r, QStringLiteral("wldwmc")), QStringList{"甲公司"});
        QCOMPARE(column(r, QStringLiteral("dqmc")), QStringList{"华东"});
        QCOMPARE(column(r, QStringLiteral("sumsl")), QStringList{"83"});
        QCOMPARE(column(r, QStringLiteral("xsmlwqs")), QStringList{"102"});

        const struct {
            Statement s;
            const char *key, *measure;
            QStringList keys, values;
        } rankings[] = {
            {Statement::GoodsQuantityRanking, "spbh", "sumsl", {"G1", "G2"}, {"78", "5"}},
            {Statement::GoodsAmountRanking, "spbh", "sumwqsje", {"G1", "G2"}, {"126", "20"}},
            {Statement::GoodsProfitRanking, "spbh", "xsmlwqs", {"G1", "G2"}, {"87", "15"}},
            {Statement::CustomerAmountRanking, "wldwbh", "sumwqsje", {"DW01"}, {"146"}},
            {Statement::CustomerProfitRanking, "wldwbh", "xsmlwqs", {"DW01"}, {"102"}},
        };
        for (const auto &k : rankings) {
            r = run(k.s);
            QCOMPARE(column(r, QString::fromLatin1(k.key)), k.keys);
            QCOMPARE(column(r, QString::fromLatin1(k.measure)), k.values);
        }
        QCOMPARE(column(run(Statement::GoodsAmountRanking), QStringLiteral("spmc")), (QStringList{"螺钉", "垫圈"}));
        QCOMPARE(column(run(Statement::CustomerProfitRanking), QStringLiteral("wldwmc")), QStringList{"甲公司"});

        // Purchases: the price analysis and history over G1's two receipts.
        r = run(Statement::PurchasePrices);
        QCOMPARE(column(r, QStringLiteral("spbh")), QStringList{"G1"});
        QCOMPARE(column(r, QStringLiteral("wavgdj")), QStringList{"5"});
        QCOMPARE(column(r, QStringLiteral("zjkdrq")).size(), 1);
        QCOMPARE(column(run(Statement::PriceHistory), QStringLiteral("sl")), (QStringList{"12", "24"}));

        // The year tables and the months: one row per key, March holding the whole year.
        const struct {
            Statement s;
            const char *key;
            QStringList keys, allyear;
        } tables[] = {
            {Statement::GoodsSalesQuantityYear, "spbh", {"G1", "G2"}, {"78", "5"}},
            {Statement::GoodsSalesAmountYear, "spbh", {"G1", "G2"}, {"126", "20"}},
            {Statement::GoodsSalesProfitYear, "spbh", {"G1", "G2"}, {"87", "15"}},
            {Statement::CustomerSalesAmountYear, "wldwbh", {"DW01"}, {"146"}},
            {Statement::CustomerSalesProfitYear, "wldwbh", {"DW01"}, {"102"}},
            {Statement::GoodsPurchaseYear, "spbh", {"G1"}, {"180"}},
            {Statement::SupplierPurchaseYear, "wldwbh", {"DW02"}, {"180"}},
        };
        for (const auto &y : tables) {
            r = year(y.s);
            QCOMPARE(column(r, QString::fromLatin1(y.key)), y.keys);
            QCOMPARE(column(r, QStringLiteral("allyear")), y.allyear);
            QCOMPARE(column(r, QStringLiteral("month03")), y.allyear);
            QCOMPARE(column(r, QStringLiteral("month04")), QStringList(y.keys.size(), QString()));
        }
        QCOMPARE(column(year(Statement::CustomerSalesAmountYear), QStringLiteral("wldwmc")), QStringList{"甲公司"});
        QCOMPARE(column(year(Statement::SalesByMonth), QStringLiteral("sumwqsje")).value(2), QStringLiteral("146"));
        QCOMPARE(column(year(Statement::ProfitByMonth), QStringLiteral("xsmlwqs")).value(2), QStringLiteral("102"));
        QCOMPARE(column(year(Statement::PurchasesByMonth), QStringLiteral("sumwqsje")).value(2), QStringLiteral("180"));

        // Groups whose every line is spelt otherwise: the code is the master's, never the lines'.
        auto between = [&](const QDate &from, const QDate &to) {
            Conditions c(db.dialect());
            c.period(QStringLiteral("a.kdrq"), afx::period(from, to));
            return c;
        };
        const Conditions day15 = between(QDate(2025, 3, 15), QDate(2025, 3, 15));
        const Conditions day20 = between(QDate(2025, 3, 20), QDate(2025, 3, 20));
        const Conditions y2024 = between(QDate(2024, 1, 1), QDate(2024, 12, 31));
        const struct {
            const char *what;
            const Conditions &filter;
            int year;  // for the year tables
            Statement s;
            const char *key;
            QString shown;
        } spelt[] = {
            {"03-15 goods summary", day15, 0, Statement::GoodsSalesSummary, "spbh", "G1"},
            {"03-15 customer summary", day15, 0, Statement::CustomerSalesSummary, "wldwbh", "DW01"},
            {"03-15 goods ranking", day15, 0, Statement::GoodsAmountRanking, "spbh", "G1"},
            {"03-15 customer ranking", day15, 0, Statement::CustomerProfitRanking, "wldwbh", "DW01"},
            {"03-20 purchase prices", day20, 0, Statement::PurchasePrices, "spbh", "G1"},
            {"2024 goods summary", y2024, 0, Statement::GoodsSalesSummary, "spbh", "G2"},
            {"2024 customer summary", y2024, 0, Statement::CustomerSalesSummary, "wldwbh", "DW03"},
            {"2024 goods ranking", y2024, 0, Statement::GoodsQuantityRanking, "spbh", "G2"},
            {"2024 customer ranking", y2024, 0, Statement::CustomerAmountRanking, "wldwbh", "DW03"},
            {"2024 purchase prices", y2024, 0, Statement::PurchasePrices, "spbh", "G2"},
            {"2024 goods year", none, 2024, Statement::GoodsSalesAmountYear, "spbh", "G2"},
            {"2024 customer year", none, 2024, Statement::CustomerSalesProfitYear, "wldwbh", "DW03"},
            {"2024 goods purchase year", none, 2024, Statement::GoodsPurchaseYear, "spbh", "G2"},
            {"2024 supplier year", none, 2024, Statement::SupplierPurchaseYear, "wldwbh", "DW02"},
        };
        for (const auto &g : spelt) {
            r = rows(db, analysisStatement(g.s, g.filter, g.year));
            QVERIFY2(column(r, QString::fromLatin1(g.key)) == QStringList{g.shown},
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(g.what), column(r, QString::fromLatin1(g.key)).join(QLatin1Char('|')))));
        }
        r = rows(db, analysisStatement(Statement::CustomerSalesSummary, y2024));
        QCOMPARE(column(r, QStringLiteral("wldwmc")), QStringList{"丙公司"});
        QCOMPARE(column(r, QStringLiteral("sumwqsje")), QStringList{"8"});
        QCOMPARE(column(rows(db, analysisStatement(Statement::PurchasePrices, y2024)), QStringLiteral("wavgdj")), QStringList{"2"});
        QCOMPARE(column(rows(db, analysisStatement(Statement::PurchasePrices, day20)), QStringLiteral("wavgdj")), QStringList{"5"});

        // The per-goods reports of both documents: daily, monthly and summary.
        ReportCriteria all;
        all.period = ReportPeriod::between(QDate(2025, 3, 1), QDate(2025, 3, 31));
        const DocumentType &sales = DocumentTypes::get(QStringLiteral("xsch"));
        const DocumentType &purchases = DocumentTypes::get(QStringLiteral("cgzh"));
        auto report = [&](const ReportSql &q) {
            QSqlQuery rq = db.exec(q.sql, q.params);
            return RowSet::fromQuery(rq);
        };
        const struct {
            const char *name;
            ReportSql q;
            QStringList keys, quantities, amounts;
        } reports[] = {
            {"shipment summary", ReportQueries::summary(sales, db.dialect(), all), {"G1", "G2"}, {"78", "5"}, {"126", "20"}},
            {"shipment month", ReportQueries::monthly(sales, db.dialect(), QDate(2025, 3, 31), QString(), QString()), {"G1", "G2"}, {"78", "5"}, {"126", "20"}},
            {"shipment day", ReportQueries::daily(sales, db.dialect(), QDate(2025, 3, 15), QString(), QString()), {"G1"}, {"6"}, {"6"}},
            {"receipt summary", ReportQueries::summary(purchases, db.dialect(), all), {"G1"}, {"36"}, {"180"}},
            {"receipt day", ReportQueries::daily(purchases, db.dialect(), QDate(2025, 3, 20), QString(), QString()), {"G1"}, {"12"}, {"60"}},
        };
        for (const auto &rep : reports) {
            QVERIFY2(rep.q.ok, rep.name);
            r = report(rep.q);
            QCOMPARE(column(r, QStringLiteral("spbh")), rep.keys);
            QCOMPARE(column(r, QStringLiteral("spmc")).value(0), QStringLiteral("螺钉"));
            QCOMPARE(column(r, QStringLiteral("sumsl")), rep.quantities);
            QCOMPARE(column(r, QStringLiteral("sumwqsje")), rep.amounts);
        }
        // A filter on the customer typed in another case finds all of its documents.
        ReportCriteria customer = all;
        customer.partnerCode = QStringLiteral("dW01 ");
        QCOMPARE(column(report(ReportQueries::summary(sales, db.dialect(), customer)), QStringLiteral("sumsl")), (QStringList{"78", "5"}));
    }
};

QTEST_MAIN(TestMasterCodes)
#include "test_master_codes.moc"
