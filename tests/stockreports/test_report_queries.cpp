// The report statements on real data: daily and monthly periods (voided out, unaudited in, the
// day's last minute in, the next midnight out, month ends), an empty average for a zero quantity,
// each of the seventeen detail and summary filters alone, the detail's order, the summary's sums in
// stock units, the stock-out twin, a type whose lines carry no stock quantity, and a caller's own
// conditions with their bound values.
#include "reportfixture.h"
#include "stock/docs/documentlines.h"
#include "stock/family/goodslineinsert.h"
#include "stock/posting/stockposting.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;
using rfx::Header;
using rfx::Line;
using kv::posting::StatusOperations;
using kv::posting::Op;

namespace {

// The time parts default to zero, so a bare date means that day's first moment. That is the exact
// edge the period tests need, both as a lower bound and as the next midnight.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

const DocumentType &sprk() { return DocumentTypes::get(QStringLiteral("sprk")); }
const DocumentType &spck() { return DocumentTypes::get(QStringLiteral("spck")); }

// Builds a line typed in the stock unit: one number fills both sl and kcsl, so no unit conversion
// is involved. The price follows from the amount, so line("SP01", 5, 10) gets dj 2, and a zero
// quantity gets dj 0 instead of a division by zero. Lines in another unit have to be filled field
// by field.
Line line(const char *spbh, double kcsl, double je, const char *unit = "个")
{
    Line l;
    l.spbh = QString::fromLatin1(spbh);
    l.spdwmc = QString::fromUtf8(unit);
    l.kcsl = kcsl;
    l.sl = kcsl;
    l.je = je;
    l.dj = kcsl != 0 ? je / kcsl : 0;
    return l;
}

// Unless told otherwise the document is neither audited nor voided. Every field not set here keeps
// the default of Header, including the warehouse name, which the warehouse tests expect to be 一号仓.
Header header(const char *djbh, const QDateTime &kdrq, const char *sfsh = "N", const char *sfzf = "N")
{
    Header h;
    h.djbh = QString::fromLatin1(djbh);
    h.kdrq = kdrq;
    h.sfsh = QString::fromLatin1(sfsh);
    h.sfzf = QString::fromLatin1(sfzf);
    return h;
}

// The period fixture: stock-ins around the end of February 2024.
void periodFixture(Database &db)
{
    rfx::seed(db);
    // Together with R7 this makes the 29 February total: 5 + 1 = 6 in quantity and 10 + 4 = 14 in
    // amount.
    rfx::document(db, "sprk", header("R1", at(2024, 2, 29, 23, 59), "N"), {line("SP01", 5, 10)});
    rfx::document(db, "sprk", header("R2", at(2024, 3, 1), "Y"), {line("SP01", 7, 14)});
    // The figures are large so that a voided document slipping into a sum is obvious: 29 February
    // would read 106 and 114 instead of 6 and 14.
    rfx::document(db, "sprk", header("R3", at(2024, 2, 29, 8), "Y", "Y"), {line("SP01", 100, 100)});
    // Midnight on the first of the month tests that the lower bound of a monthly period is
    // inclusive.
    rfx::document(db, "sprk", header("R4", at(2024, 2, 1), "Y"), {line("SP02", 24, 48)});
    // One second before February starts, so this belongs to January alone. Were it counted in
    // February, SP02 would show 25 and 49 instead of 24 and 48.
    rfx::document(db, "sprk", header("R5", at(2024, 1, 31, 23, 59, 59), "Y"), {line("SP02", 1, 1)});
    // An amount without a quantity: the goods must still be listed, although no average price can
    // be worked out for them.
    rfx::document(db, "sprk", header("R6", at(2024, 2, 10, 12), "Y"), {line("SP03", 0, 5)});
    rfx::document(db, "sprk", header("R7", at(2024, 2, 29), "Y"), {line("SP01", 1, 4)});
}

// The filter fixture: three stock-ins that each filter tells apart, and one without lines.
void filterFixture(Database &db)
{
    rfx::seed(db);
    Header h1 = header("KJ001", at(2024, 3, 5, 10), "Y");
    h1.jbrbh = "RY01", h1.jbrxm = "张三", h1.wldwbh = "DW01", h1.wldwmc = "甲公司";
    // The braces fill Line by position, so the order matters. After the category code come typed
    // quantity, price, amount and stock quantity, then the remark: here 2 at 3 makes 6, with 2 in
    // stock units.
    Line l1{"SP01", "螺丝", "6901", "M3", "个", "01", 2, 3, 6, 2, "红色"};
    rfx::document(db, "sprk", h1, {l1});
    Header h2 = header("KJ002", at(2024, 3, 20), "N");
    h2.ckmc = "二号仓", h2.kind = "其他入库", h2.jbrbh = "RY02", h2.jbrxm = "李四", h2.wldwbh = "DW02", h2.wldwmc = "乙公司";
    // This line differs from its goods record on purpose. Its name 螺母 is not the current one, 螺帽,
    // and its unit is 箱 while the goods are stocked in 个, so the detail and the summary give
    // different answers to the same filter. Category 0102 lies below 01.
    Line l2{"SP02", "螺母", "6902", "M4", "箱", "0102", 2, 24, 48, 24, ""};
    rfx::document(db, "sprk", h2, {l2});
    Header h3 = header("KJ003", at(2024, 4, 2, 15, 30), "Y", "Y");
    // Handler 张三丰 shares the code RY01 with 张三 of KJ001 and starts with the same characters, so a
    // handler name filter that matched parts of a name would wrongly find both documents.
    h3.kind = "其他入库", h3.jbrbh = "RY01", h3.jbrxm = "张三丰", h3.wldwbh = "DW03", h3.wldwmc = "丙公司";
    Line l3{"SP03", "垫片", "7903", "D8", "个", "02", 3, 1, 3, 3, ""};
    rfx::document(db, "sprk", h3, {l3});
    // With no lines to join, this header shows up only where the statement keeps headers without
    // lines. It also keeps the default warehouse and is neither audited nor voided.
    rfx::document(db, "sprk", header("KJ004", at(2024, 5, 1)), {});
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot ending in _data is not a
// test itself: it supplies the rows for the slot of the same name, which then runs once for each
// row.
class TestReportQueries : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test and again before each data row, so no case depends on
    // what an earlier one left behind.
    void init() { rfx::asAdministrator(); }

    void specs_data();
    void specs();
    void monthPeriod_data();
    void monthPeriod();
    void daily_data();
    void daily();
    void monthly_data();
    void monthly();
    void zeroQuantityLeavesAverageEmpty();
    void malformedMultiValueRunsNothing_data();
    void malformedMultiValueRunsNothing();
    void multiValueWarehouses_data();
    void multiValueWarehouses();
    void filtersAlone_data();
    void filtersAlone();
    void defaultsLeaveVoidedOut();
    void detailOrderedByNumberAndLine();
    void detailListsHeaderWithoutLinesOnce();
    void detailOfDocumentWithoutLines_data();
    void detailOfDocumentWithoutLines();
    void summarySumsStockUnits();
    void unitInAnotherCaseCountsAsPosted();
    void stockOutTwin();
    void typeWithoutStockQuantityConverts();
    void extraConditionsBoundAfterTheShared();
};

void TestReportQueries::specs_data()
{
    QTest::addColumn<QString>("code");
    // The kind travels as an int, so the enum itself need not be known to Qt's type system.
    // specs() casts it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("formClass");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("firstToken");
    QTest::addColumn<QString>("templateName");
    // The four stock-in kinds take consecutive menu numbers, 634 to 637, and consecutive token
    // groups, f2 to f5. The stock-out rows follow the same steps from 639, so its summary is 639 +
    // 3 = 642.
    QTest::newRow("stock-in daily") << "sprk" << int(ReportKind::Daily) << "Tsp_sprkrbb_frm" << "商品入库日报表" << 634 << "06b3f2k1z" << "sprkrbb";
    QTest::newRow("stock-in monthly") << "sprk" << int(ReportKind::Monthly) << "Tsp_sprkybb_frm" << "商品入库月报表" << 635 << "06b3f3k1z" << "sprkybb";
    QTest::newRow("stock-in detail") << "sprk" << int(ReportKind::Detail) << "Tsp_sprkmx_frm" << "商品入库明细表" << 636 << "06b3f4k1z" << "sprkmx";
    QTest::newRow("stock-in summary") << "sprk" << int(ReportKind::Summary) << "Tsp_sprkhz_frm" << "商品入库汇总表" << 637 << "06b3f5k1z" << "sprkhz";
    QTest::newRow("stock-out daily") << "spck" << int(ReportKind::Daily) << "Tsp_spckrbb_frm" << "商品出库日报表" << 639 << "06b4f2k1z" << "spckrbb";
    QTest::newRow("stock-out summary") << "spck" << int(ReportKind::Summary) << "Tsp_spckhz_frm" << "商品出库汇总表" << 642 << "06b4f5k1z" << "spckhz";
    // Without daily and monthly reports the detail is f2 and follows the list in the menu.
    QTest::newRow("purchase order detail") << "cgdd" << int(ReportKind::Detail) << "Tsp_cgddmx_frm" << "采购订单明细表" << 404 << "04a2f2k1z" << "cgddmx";
    QTest::newRow("purchase order summary") << "cgdd" << int(ReportKind::Summary) << "Tsp_cgddhz_frm" << "采购订单汇总表" << 405 << "04a2f3k1z" << "cgddhz";
}

void TestReportQueries::specs()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    const DocumentType &t = DocumentTypes::get(code);
    const ReportSpec s = reportSpec(t, static_cast<ReportKind>(kind));
    QTEST(s.formClass, "formClass");
    QTEST(s.caption, "caption");
    QTEST(s.menuNumber, "menu");
    // value(0) gives an empty string for an empty list, so a spec without tokens fails this
    // comparison instead of reading out of range.
    QTEST(s.tokens.value(0), "firstToken");
    QTEST(s.templateName, "templateName");
    QCOMPARE(s.tokens.size(), 4);
    // The tokens are ordered: the first ends in k1z, as the data rows show, and the fourth in k4z.
    QVERIFY(s.tokens.value(3).endsWith(QLatin1String("k4z")));
    // Every token is one the rights catalogue knows for the type.
    for (const QString &tok : s.tokens)
        QVERIFY2(t.reportTokens().contains(tok), qPrintable(tok));
    // The spec holds the bare template name, while the type's list holds it with the prefix sp_,
    // so sprkrbb is looked up as sp_sprkrbb.
    QVERIFY(t.reportTemplates().contains(QStringLiteral("sp_") + s.templateName));
}

void TestReportQueries::monthPeriod_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    // The end is the first midnight after the month and is itself excluded. No last day has to be
    // worked out, so leap years and months of different length need no special case.
    QTest::newRow("leap February") << QDate(2024, 2, 15) << at(2024, 2, 1) << at(2024, 3, 1);
    QTest::newRow("leap day itself") << QDate(2024, 2, 29) << at(2024, 2, 1) << at(2024, 3, 1);
    QTest::newRow("common February") << QDate(2023, 2, 10) << at(2023, 2, 1) << at(2023, 3, 1);
    // The end rolls over into the next year.
    QTest::newRow("December") << QDate(2025, 12, 31) << at(2025, 12, 1) << at(2026, 1, 1);
    QTest::newRow("thirty days") << QDate(2024, 4, 1) << at(2024, 4, 1) << at(2024, 5, 1);
}

void TestReportQueries::monthPeriod()
{
    QFETCH(QDate, day);
    const ReportPeriod p = ReportQueries::monthPeriod(day);
    QTEST(p.a(), "a");
    QTEST(p.b(), "b");
}

// Rows as "spbh sumsl sumwqsje" texts.
static QStringList perGoods(const RowSet &rs)
{
    // The texts keep the row order, so comparing them also checks the order by goods code. Whole
    // numbers print without decimals, 6.0 as 6. An empty figure would print as 0, so a test that
    // cares about empty values must check isNull itself.
    QStringList out;
    for (int i = 0; i < rs.size(); ++i)
        out << QStringLiteral("%1 %2 %3").arg(rs.value(i, "spbh").toString()).arg(rs.value(i, "sumsl").toDouble()).arg(rs.value(i, "sumwqsje").toDouble());
    return out;
}

void TestReportQueries::daily_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("expected");
    // R1 (unaudited, 23:59) and R7 (00:00) count; R3 is voided; R2 at the next midnight belongs to 1 March.
    QTest::newRow("29 February") << QDate(2024, 2, 29) << QStringList{"SP01 6 14"};
    QTest::newRow("1 March") << QDate(2024, 3, 1) << QStringList{"SP01 7 14"};
    // A period without documents gives no rows at all, not a row of zeros.
    QTest::newRow("a day without documents") << QDate(2024, 2, 28) << QStringList{};
}

void TestReportQueries::daily()
{
    // The test body runs once per data row and the fixture inserts the same document numbers each
    // time, so every row opens its own account set.
    KV_FRESH_ACCOUNT_SET(a);
    periodFixture(a.db());
    QFETCH(QDate, day);
    // The two empty texts are the warehouse and the type. Empty means no condition on that column,
    // which is not the same as "//", the list holding one empty name.
    const ReportSql q = ReportQueries::daily(sprk(), a.db().dialect(), day, QString(), QString());
    QVERIFY(q.ok);
    QTEST(perGoods(rfx::rows(a.db(), q)), "expected");
}

void TestReportQueries::monthly_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QStringList>("expected");
    // SP01 is R1 plus R7, SP02 is R4 and SP03 is R6 with its zero quantity. R2, R3 and R5 stay
    // out.
    QTest::newRow("February 2024") << QDate(2024, 2, 20) << QStringList{"SP01 6 14", "SP02 24 48", "SP03 0 5"};
    // Any day selects its whole month: asking with the 31st finds R2 of the 1st.
    QTest::newRow("March 2024") << QDate(2024, 3, 31) << QStringList{"SP01 7 14"};
    QTest::newRow("January 2024") << QDate(2024, 1, 1) << QStringList{"SP02 1 1"};
}

void TestReportQueries::monthly()
{
    KV_FRESH_ACCOUNT_SET(a);
    periodFixture(a.db());
    QFETCH(QDate, day);
    const ReportSql q = ReportQueries::monthly(sprk(), a.db().dialect(), day, QString(), QString());
    QVERIFY(q.ok);
    QTEST(perGoods(rfx::rows(a.db(), q)), "expected");
}

void TestReportQueries::zeroQuantityLeavesAverageEmpty()
{
    KV_FRESH_ACCOUNT_SET(a);
    periodFixture(a.db());
    ReportCriteria c;
    // The default voided filter is emptied, so that the goods code is the only condition on the
    // summary.
    c.voided.clear();
    c.spbh = QStringLiteral("SP03");
    for (const ReportSql &q : {ReportQueries::monthly(sprk(), a.db().dialect(), QDate(2024, 2, 1), QString(), QString()),
                               ReportQueries::summary(sprk(), a.db().dialect(), c)}) {
        RowSet rs;
        // Dividing by zero is an error on some database engines. Catching it here reports the
        // database's own message as the failure of this test.
        try {
            rs = rfx::rows(a.db(), q);
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.message()));
        }
        const int r = rfx::rowOf(rs, "spbh", "SP03");
        // Checked first, because a missing row would otherwise be read at a negative index below.
        QVERIFY(r >= 0);
        QVERIFY(rs.value(r, "avgwqsdj").isNull());
        QCOMPARE(rs.value(r, "sumwqsje").toDouble(), 5.0);
    }
    // Others keep their average: 48 / 24.
    const RowSet feb = rfx::rows(a.db(), ReportQueries::monthly(sprk(), a.db().dialect(), QDate(2024, 2, 1), QString(), QString()));
    QCOMPARE(feb.value(rfx::rowOf(feb, "spbh", "SP02"), "avgwqsdj").toDouble(), 2.0);
}

void TestReportQueries::malformedMultiValueRunsNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("warehouse");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("message");
    QTest::newRow("stock-in warehouse A/B") << "sprk" << "A/B" << "" << "入库仓库不规范!";
    QTest::newRow("stock-in warehouse /A/B") << "sprk" << "/A/B" << "" << "入库仓库不规范!";
    // The doubled backslash is C++ escaping: the text tested is a single backslash followed by A.
    // A list has to open and close with the same mark, and this one is never closed.
    QTest::newRow("stock-in type \\A") << "sprk" << "" << "\\A" << "入库类别不规范!";
    // Both values are malformed here. The warehouse is checked first, so its message is the one
    // returned.
    QTest::newRow("warehouse refused before type") << "sprk" << "A/" << "/B" << "入库仓库不规范!";
    QTest::newRow("stock-out warehouse") << "spck" << "A/B" << "" << "出库仓库不规范!";
    QTest::newRow("stock-out type") << "spck" << "" << "/A" << "出库类别不规范!";
}

void TestReportQueries::malformedMultiValueRunsNothing()
{
    QFETCH(QString, code);
    QFETCH(QString, warehouse);
    QFETCH(QString, type);
    const DocumentType &t = DocumentTypes::get(code);
    // Only a dialect is needed, no database: these statements are refused while they are being
    // built.
    const SqlDialect d(Engine::Sqlite);
    ReportCriteria c;
    c.warehouse = warehouse;
    c.type = type;
    // The same pair goes in two ways, as arguments for the daily and monthly reports and through
    // the criteria for detail and summary. All four have to refuse it with the same message.
    for (const ReportSql &q : {ReportQueries::daily(t, d, QDate(2024, 1, 1), warehouse, type),
                               ReportQueries::monthly(t, d, QDate(2024, 1, 1), warehouse, type), ReportQueries::detail(t, d, c),
                               ReportQueries::summary(t, d, c)}) {
        QVERIFY(!q.ok);
        // The text is left empty, so a caller that overlooks ok has no half-built statement to
        // run.
        QVERIFY(q.sql.isEmpty());
        QTEST(q.message, "message");
    }
}

void TestReportQueries::multiValueWarehouses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    // Three forms are told apart by their marks: names between slashes match any of them, names
    // between backslashes match everything else, and a text without marks must equal the name.
    QTest::newRow("any of") << "/一号仓/二号仓/" << QStringList{"SP01 6 14", "SP02 24 48"};
    QTest::newRow("none of") << "\\一号仓\\" << QStringList{"SP02 24 48"};
    QTest::newRow("equal") << "二号仓" << QStringList{"SP02 24 48"};
    // This is well formed, so ok stays true, but it asks for a warehouse with an empty name and no
    // document here has one.
    QTest::newRow("slashes only: the empty name") << "//" << QStringList{};
}

void TestReportQueries::multiValueWarehouses()
{
    KV_FRESH_ACCOUNT_SET(a);
    rfx::seed(a.db());
    // The warehouse is left at the Header default, which the data rows rely on being 一号仓.
    Header h1 = header("W1", at(2024, 2, 3));
    rfx::document(a.db(), "sprk", h1, {line("SP01", 6, 14)});
    Header h2 = header("W2", at(2024, 2, 4));
    h2.ckmc = "二号仓";
    rfx::document(a.db(), "sprk", h2, {line("SP02", 24, 48)});
    QFETCH(QString, text);
    const ReportSql q = ReportQueries::monthly(sprk(), a.db().dialect(), QDate(2024, 2, 1), text, QString());
    QVERIFY(q.ok);
    QTEST(perGoods(rfx::rows(a.db(), q)), "expected");
}

void TestReportQueries::filtersAlone_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("detail");   // djbh of the detail's rows
    QTest::addColumn<QStringList>("summary");  // spbh of the summary's rows ("" for the lineless header)
    using L = QStringList;
    QTest::newRow("1 goods code") << "spbh" << "SP01" << L{"KJ001"} << L{"SP01"};
    // The detail tests the line's copy, the summary the goods' current master data.
    QTest::newRow("2 name, line copy") << "spmc" << "母" << L{"KJ002"} << L{};
    QTest::newRow("2 name, current") << "spmc" << "帽" << L{} << L{"SP02"};
    // Part of the barcode is enough: 790 finds 7903 but not 6901 or 6902.
    QTest::newRow("3 barcode") << "sptxm" << "790" << L{"KJ003"} << L{"SP03"};
    QTest::newRow("4 specification") << "spgg" << "m4" << L{"KJ002"} << L{"SP02"};
    // The code also covers the categories below it: 01 takes in 0102, so SP02 is found as well.
    QTest::newRow("5 category and below") << "category" << "01" << L{"KJ001", "KJ002"} << L{"SP01", "SP02"};
    QTest::newRow("6 unit of the line") << "unit" << "箱" << L{"KJ002"} << L{};
    // The detail leaves out KJ002, whose line is in 箱. The summary keeps SP02, because it tests
    // the unit the goods are stocked in, and that is 个 for all three.
    QTest::newRow("6 stock unit of the goods") << "unit" << "个" << L{"KJ001", "KJ003"} << L{"SP01", "SP02", "SP03"};
    QTest::newRow("7 line remark") << "remark" << "红" << L{"KJ001"} << L{};
    QTest::newRow("7 goods remark") << "remark" << "常用" << L{} << L{"SP01"};
    QTest::newRow("8 number, any case") << "number" << "kj002" << L{"KJ002"} << L{"SP02"};
    QTest::newRow("9 partner code") << "partnerCode" << "DW03" << L{"KJ003"} << L{"SP03"};
    QTest::newRow("10 partner name, any part") << "partnerName" << "乙" << L{"KJ002"} << L{"SP02"};
    QTest::newRow("11 handler code") << "handlerCode" << "ry02" << L{"KJ002"} << L{"SP02"};
    // The whole name has to match, so 张三丰 of KJ003 is not found.
    QTest::newRow("12 handler name, whole") << "handlerName" << "张三" << L{"KJ001"} << L{"SP01"};
    QTest::newRow("13 audited") << "audited" << "Y" << L{"KJ001", "KJ003"} << L{"SP01", "SP03"};
    QTest::newRow("13 audited, either case") << "audited" << "y" << L{"KJ001", "KJ003"} << L{"SP01", "SP03"};
    // The value is compared as it stands and not cut to its first letter, so a word matches
    // nothing.
    QTest::newRow("13 audited, a word") << "audited" << "Yes" << L{} << L{};
    QTest::newRow("14 voided") << "voided" << "Y" << L{"KJ003"} << L{"SP03"};
    QTest::newRow("14 voided, either case") << "voided" << "y" << L{"KJ003"} << L{"SP03"};
    // KJ004 has no goods, so the summary groups it under an empty code, which sorts before SP01.
    QTest::newRow("15 warehouses any of") << "warehouse" << "/一号仓/" << L{"KJ001", "KJ003", "KJ004"} << L{"", "SP01", "SP03"};
    QTest::newRow("15 warehouses none of") << "warehouse" << "\\一号仓\\" << L{"KJ002"} << L{"SP02"};
    QTest::newRow("16 type") << "type" << "其他入库" << L{"KJ002", "KJ003"} << L{"SP02", "SP03"};
    // With both bounds on the same day the period still covers that day, and KJ002 at its midnight
    // is inside.
    QTest::newRow("17 one day") << "period" << "2024-03-20..2024-03-20" << L{"KJ002"} << L{"SP02"};
    QTest::newRow("17 from only") << "period" << "2024-04-01.." << L{"KJ003", "KJ004"} << L{"", "SP03"};
    QTest::newRow("17 to only, that day whole") << "period" << "..2024-03-20" << L{"KJ001", "KJ002"} << L{"SP01", "SP02"};
    QTest::newRow("no filter at all") << "" << "" << L{"KJ001", "KJ002", "KJ003", "KJ004"} << L{"", "SP01", "SP02", "SP03"};
}

void TestReportQueries::filtersAlone()
{
    KV_FRESH_ACCOUNT_SET(a);
    filterFixture(a.db());
    QFETCH(QString, filter);
    QFETCH(QString, value);
    ReportCriteria c;
    c.voided.clear();  // alone: the 作废 default emptied too
    if (filter == "spbh") c.spbh = value;
    else if (filter == "spmc") c.spmc = value;
    else if (filter == "sptxm") c.sptxm = value;
    else if (filter == "spgg") c.spgg = value;
    else if (filter == "category") c.categoryCode = value;
    else if (filter == "unit") c.unit = value;
    else if (filter == "remark") c.remark = value;
    else if (filter == "number") c.number = value;
    else if (filter == "partnerCode") c.partnerCode = value;
    else if (filter == "partnerName") c.partnerName = value;
    else if (filter == "handlerCode") c.handlerCode = value;
    else if (filter == "handlerName") c.handlerName = value;
    else if (filter == "audited") c.audited = value;
    else if (filter == "voided") c.voided = value;
    else if (filter == "warehouse") c.warehouse = value;
    else if (filter == "type") c.type = value;
    else if (filter == "period") {
        // Splitting at the dots gives two parts even when one side is missing: "2024-04-01.."
        // becomes the date and an empty text. Both indexes below therefore exist for each period
        // row.
        const QStringList ends = value.split("..");
        c.period.hasFrom = !ends[0].isEmpty();
        c.period.hasTo = !ends[1].isEmpty();
        // An empty text gives an invalid date. It has no effect, since the matching flag is
        // already false.
        c.period.from = QDate::fromString(ends[0], Qt::ISODate);
        c.period.to = QDate::fromString(ends[1], Qt::ISODate);
    } else
        QVERIFY(filter.isEmpty());
    // Both statements are built from the same criteria, so a difference between the expected lists
    // comes from how each report reads the filter.
    const ReportSql d = ReportQueries::detail(sprk(), a.db().dialect(), c);
    const ReportSql s = ReportQueries::summary(sprk(), a.db().dialect(), c);
    QVERIFY(d.ok && s.ok);
    // Checked in both directions: a named filter must produce a WHERE, and no filter must leave it
    // out altogether.
    QCOMPARE(filter.isEmpty(), !d.sql.contains(" WHERE "));
    QTEST(rfx::column(rfx::rows(a.db(), d), "djbh"), "detail");
    QTEST(rfx::column(rfx::rows(a.db(), s), "spbh"), "summary");
}

void TestReportQueries::defaultsLeaveVoidedOut()
{
    KV_FRESH_ACCOUNT_SET(a);
    filterFixture(a.db());
    ReportCriteria c;  // 作废 "N", 审核 empty
    // KJ003 drops out because it is voided, although it is audited. KJ002 and KJ004 stay although
    // they are not audited, because an empty audit filter sets no condition.
    QCOMPARE(rfx::column(rfx::rows(a.db(), ReportQueries::detail(sprk(), a.db().dialect(), c)), "djbh"),
             (QStringList{"KJ001", "KJ002", "KJ004"}));
}

void TestReportQueries::detailOrderedByNumberAndLine()
{
    KV_FRESH_ACCOUNT_SET(a);
    rfx::seed(a.db());
    // Entered out of number order, and lines out of goods order.
    rfx::document(a.db(), "sprk", header("KJ010", at(2024, 3, 1)), {line("SP03", 1, 1), line("SP01", 2, 2), line("SP02", 3, 3)});
    rfx::document(a.db(), "sprk", header("KJ009", at(2024, 3, 2)), {line("SP02", 4, 4)});
    const RowSet rs = rfx::rows(a.db(), ReportQueries::detail(sprk(), a.db().dialect(), ReportCriteria()));
    // KJ009 comes first although it was entered later and carries the later date, so the number
    // alone decides the order of the documents.
    QCOMPARE(rfx::column(rs, "djbh"), (QStringList{"KJ009", "KJ010", "KJ010", "KJ010"}));
    // Within KJ010 the goods stay in the order their lines were entered, SP03, SP01, SP02, and are
    // not sorted by code.
    QCOMPARE(rfx::column(rs, "spbh"), (QStringList{"SP02", "SP03", "SP01", "SP02"}));
    // The detail's columns: the header's with its type column, then the line's.
    for (const char *f : {"djbh", "kdrq", "jbrxm", "wldwbh", "lxr_lxdh", "sfsh", "sfzf", "ckmc", "rklb", "spbh", "sptxm", "sl", "dj", "je", "bz", "kcsl", "kcdw"})
        QVERIFY2(rs.fieldIndex(QString::fromLatin1(f)) >= 0, f);
}

void TestReportQueries::detailListsHeaderWithoutLinesOnce()
{
    KV_FRESH_ACCOUNT_SET(a);
    filterFixture(a.db());
    ReportCriteria c;
    c.number = QStringLiteral("KJ004");
    const RowSet rs = rfx::rows(a.db(), ReportQueries::detail(sprk(), a.db().dialect(), c));
    QCOMPARE(rs.size(), 1);
    QVERIFY(rs.value(0, "spbh").isNull());
    // Zero in quantity, price and amount, not empty.
    for (const char *f : {"sl", "dj", "je", "kcsl"}) {
        QVERIFY2(!rs.value(0, f).isNull(), f);
        QCOMPARE(rs.value(0, f).toDouble(), 0.0);
    }
}

// Every type's detail: a document without lines is one row with its header, empty goods columns
// and 0 in every figure of the line; a goods filter removes it.
void TestReportQueries::detailOfDocumentWithoutLines_data()
{
    QTest::addColumn<QString>("code");
    for (const DocumentType &t : DocumentTypes::all())
        QTest::newRow(qPrintable(t.code)) << t.code;
}

void TestReportQueries::detailOfDocumentWithoutLines()
{
    QFETCH(QString, code);
    const DocumentType &t = DocumentTypes::get(code);
    KV_FRESH_ACCOUNT_SET(a);
    // The same insert runs for every type, so it names only columns that every header table has. A
    // column missing from one of them would fail that type's row.
    a.db().exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, ze) VALUES ('D001', ?, ?, 'N', 'N', 0)").arg(t.headerTable()),
                {at(2024, 3, 1), at(2024, 3, 1)});
    ReportCriteria c;
    const RowSet rs = rfx::rows(a.db(), ReportQueries::detail(t, a.db().dialect(), c));
    QCOMPARE(rs.size(), 1);
    QCOMPARE(rs.value(0, "djbh").toString(), QStringLiteral("D001"));
    int figures = 0;
    for (const QString &f : ReportQueries::detailLineFields(t)) {
        // Fields are sorted into texts and figures by name alone: kcdw, bz and whatever begins
        // with sp are texts, the rest are figures. A new text column with another kind of name
        // would be expected to hold 0 and must be added here.
        const bool figure = f != QLatin1String("kcdw") && !f.startsWith(QLatin1String("sp")) && f != QLatin1String("bz");
        if (!figure) {
            // Accepts both NULL and an empty text, since toString gives an empty string for
            // either.
            QVERIFY2(rs.value(0, f).toString().isEmpty(), qPrintable(f));
            continue;
        }
        ++figures;
        QVERIFY2(!rs.value(0, f).isNull(), qPrintable(f));
        QCOMPARE(rs.value(0, f).toDouble(), 0.0);
    }
    // Without this floor the test would still pass if the field list came back empty or held texts
    // only.
    QVERIFY(figures >= 3);
    c.spbh = QStringLiteral("SP01");
    QCOMPARE(rfx::rows(a.db(), ReportQueries::detail(t, a.db().dialect(), c)).size(), 0);
}

void TestReportQueries::summarySumsStockUnits()
{
    KV_FRESH_ACCOUNT_SET(a);
    rfx::seed(a.db());
    // 2 箱 of SP02 are 24 stock units; 3 个 more make 27.
    Line boxes{"SP02", "螺母", "", "", "箱", "0102", 2, 24, 48, 24, ""};
    // The second line uses another unit and another price, so adding the typed quantities would
    // give 2 + 3 = 5 instead of 27.
    Line pieces{"SP02", "螺母", "", "", "个", "0102", 3, 2, 6, 3, ""};
    rfx::document(a.db(), "sprk", header("KJ001", at(2024, 3, 1)), {boxes, pieces});
    ReportCriteria c;
    const RowSet rs = rfx::rows(a.db(), ReportQueries::summary(sprk(), a.db().dialect(), c));
    // Lines of the same goods in different units fall into one group.
    QCOMPARE(rs.size(), 1);
    QCOMPARE(rs.value(0, "sumsl").toDouble(), 27.0);
    QCOMPARE(rs.value(0, "sumwqsje").toDouble(), 54.0);
    // The average is the total amount over the total stock units, 54 / 27 = 2. It is not the mean
    // of the two line prices, 24 and 2, which would be 13.
    QCOMPARE(rs.value(0, "avgwqsdj").toDouble(), 2.0);
    QCOMPARE(rs.value(0, "spdwmc").toString(), QStringLiteral("个"));  // the goods' stock unit
    QCOMPARE(rs.value(0, "spmc").toString(), QStringLiteral("螺帽"));  // its current name
}

// Lines typed in "box" for the catalogue's "BOX" (1:12): the stock-in's line rules and its audit
// move 24 stock units; its summary and detail and a purchase order's summary (which converts through
// the unit table) show those 24, not the 2 typed.
void TestReportQueries::unitInAnotherCaseCountsAsPosted()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    rfx::seed(db);
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('BOX')"));
    db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP01', 'BOX', 1, 12)"));
    GoodsRow goods;
    {
        // The inner block ends the query before the statements that follow, so no read is left
        // open while they write.
        QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spjj, spsj FROM sp_spb WHERE spbh = 'SP01'"));
        QVERIFY(q.next());
        for (const char *f : {"spbh", "spmc", "sptxm", "spgg", "spdwmc", "spflbh", "spflmc", "spcbj", "spjj", "spsj"})
            goods.values.insert(QString::fromLatin1(f), q.value(QString::fromLatin1(f)));
    }
    // The line as the stock-in's entry form posts it.
    DocumentLines lines(db, sprk());
    lines.appendLine(GoodsLineInsert::lineFields(sprk(), EntryKind::AddButton, goods, QStringLiteral("2"), QString()));
    lines.edit(0, QStringLiteral("spdwmc"), QStringLiteral("box"));
    lines.edit(0, QStringLiteral("sl"), QStringLiteral("2"));
    // Read back after the unit and the quantity have both been edited: 2 boxes of 12 make 24. The
    // fixture document below stores this computed value, so the audit works on what the entry
    // rules produced.
    const double kcsl = lines.value(0, QStringLiteral("kcsl")).toDouble();
    QCOMPARE(kcsl, 24.0);
    rfx::Header h = header("KJ001", at(2024, 3, 1));
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK09', '九号仓')"));
    h.ckmc = QStringLiteral("九号仓");
    rfx::document(db, QStringLiteral("sprk"), h, {Line{"SP01", "螺丝", "", "", "box", "01", 2, 2, 4, kcsl, ""}});
    // There is no WHERE because KJ001 is the only stock-in here. It has to run before the audit,
    // as the stock is read back under the code CK09.
    db.exec(QStringLiteral("UPDATE sp_sprkb SET ckbh = 'CK09'"));
    // An empty text means the audit went through. Comparing with it shows the refusal message if
    // there is one.
    QCOMPARE(StatusOperations(db, sprk()).apply(Op::Audit, QStringLiteral("KJ001")), QString());
    const double posted = db.scalar(QStringLiteral("SELECT kcsl FROM sp_spkcb WHERE spbh = 'SP01' AND ckbh = 'CK09'")).toDouble();
    QCOMPARE(posted, 24.0);

    ReportCriteria c;
    const RowSet summary = rfx::rows(db, ReportQueries::summary(sprk(), db.dialect(), c));
    QCOMPARE(summary.value(0, "sumsl").toDouble(), posted);
    // The average is compared at nearly full precision, so a value rounded to 0.17 would fail.
    QCOMPARE(summary.value(0, "avgwqsdj").toDouble(), 4.0 / 24);
    const RowSet detail = rfx::rows(db, ReportQueries::detail(sprk(), db.dialect(), c));
    QCOMPARE(detail.value(0, "kcsl").toDouble(), posted);

    const DocumentType &order = DocumentTypes::get(QStringLiteral("cgdd"));
    db.exec(QStringLiteral("INSERT INTO sp_cgddb (djbh, kdrq, czrq, sfsh, sfzf, ze) VALUES ('CD001', ?, ?, 'N', 'N', 4)"),
            {at(2024, 3, 1), at(2024, 3, 1)});
    // This line has no stock quantity, and its goods code and its unit are both in lower case. The
    // single row with 24 units and the name 螺丝 shows that both are matched to the catalogue
    // regardless of case.
    db.exec(QStringLiteral("INSERT INTO sp_cgddjlb (djbh, spbh, spmc, spdwmc, sl, dj, je) VALUES ('CD001', 'sp01', '螺丝', 'box', 2, 2, 4)"));
    const RowSet orders = rfx::rows(db, ReportQueries::summary(order, db.dialect(), c));
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders.value(0, "sumsl").toDouble(), posted);
    QCOMPARE(orders.value(0, "spmc").toString(), QStringLiteral("螺丝"));
}

void TestReportQueries::stockOutTwin()
{
    KV_FRESH_ACCOUNT_SET(a);
    rfx::seed(a.db());
    // A stock-in of the same goods on the same day: if it leaked into the stock-out report, the
    // daily row would read 7 and 16 instead of 2 and 6.
    Header in = header("KJ001", at(2024, 3, 1, 9));
    rfx::document(a.db(), "sprk", in, {line("SP01", 5, 10)});
    Header out = header("KC001", at(2024, 3, 1, 10));
    out.kind = QStringLiteral("销售出库");
    rfx::document(a.db(), "spck", out, {line("SP01", 2, 6)});
    const RowSet o = rfx::rows(a.db(), ReportQueries::daily(spck(), a.db().dialect(), QDate(2024, 3, 1), QString(), QStringLiteral("销售出库")));
    QCOMPARE(perGoods(o), QStringList{"SP01 2 6"});
    ReportCriteria c;
    // The list form with a single name has to select the same document as the plain text passed to
    // the daily report above.
    c.type = QStringLiteral("/销售出库/");
    const RowSet d = rfx::rows(a.db(), ReportQueries::detail(spck(), a.db().dialect(), c));
    QCOMPARE(rfx::column(d, "djbh"), QStringList{"KC001"});
    // The type column of a stock-out is cklb, where the stock-in's detail has rklb.
    QCOMPARE(rfx::column(d, "cklb"), QStringList{"销售出库"});
}

void TestReportQueries::typeWithoutStockQuantityConverts()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    rfx::seed(db);
    // A sales order's lines carry no stock quantity: 2 箱 of SP02 are converted to 24.
    db.exec("INSERT INTO sp_xsddb (djbh, kdrq, czrq, sfsh, sfzf, ze) VALUES ('XD001', ?, ?, 'N', 'N', 54)", {at(2024, 3, 1, 9), at(2024, 3, 1, 9)});
    db.exec("INSERT INTO sp_xsddjlb (djbh, spbh, spdwmc, sl, dj, je) VALUES ('XD001', 'SP02', '箱', 2, 24, 48), ('XD001', 'SP02', '个', 3, 2, 6)");
    const DocumentType &xsdd = DocumentTypes::get(QStringLiteral("xsdd"));
    const RowSet day = rfx::rows(db, ReportQueries::daily(xsdd, db.dialect(), QDate(2024, 3, 1), QString(), QString()));
    // 2 boxes of 12 plus 3 pieces make 27, and 48 + 6 make 54.
    QCOMPARE(perGoods(day), QStringList{"SP02 27 54"});
    QCOMPARE(day.value(0, "avgwqsdj").toDouble(), 2.0);
    ReportCriteria c;
    c.partnerName = QStringLiteral("x");  // the partner block of the sales types is there
    // No partner matches, so no row comes back. The point is that the statement runs, which it
    // could not if this type's header lacked the partner columns.
    QVERIFY(rfx::rows(db, ReportQueries::detail(xsdd, db.dialect(), c)).size() == 0);
    const RowSet detail = rfx::rows(db, ReportQueries::detail(xsdd, db.dialect(), ReportCriteria()));
    QCOMPARE(detail.size(), 2);
    // The detail does not invent a stock quantity for such a type: the column is left out, so its
    // index is -1.
    QCOMPARE(detail.fieldIndex("kcsl"), -1);
    QCOMPARE(perGoods(rfx::rows(db, ReportQueries::summary(xsdd, db.dialect(), ReportCriteria()))), QStringList{"SP02 27 54"});
}

void TestReportQueries::extraConditionsBoundAfterTheShared()
{
    KV_FRESH_ACCOUNT_SET(a);
    filterFixture(a.db());
    const SqlDialect &d = a.db().dialect();
    // Alone, a caller's condition makes the WHERE; a quote in its value is only a value.
    ReportCriteria none;
    none.voided.clear();
    ReportConditions partner;
    // The condition text and its value are handed over together, so marks and values stay in step.
    // The lower-case dw01 has to find DW01.
    partner.add(d.ciEquals(QStringLiteral("a.wldwbh")), {QStringLiteral("dw01")});
    ReportSql q = ReportQueries::detail(sprk(), d, none, partner);
    // The value must not appear in the statement text, since it is passed as a bound parameter.
    QVERIFY(q.sql.contains(" WHERE ") && !q.sql.contains("dw01"));
    QCOMPARE(rfx::column(rfx::rows(a.db(), q), "djbh"), QStringList{"KJ001"});
    ReportConditions quoted;
    quoted.add(d.ciEquals(QStringLiteral("a.wldwmc")), {QStringLiteral("甲'公司")});
    // Put straight into the text, the quote would end the literal and break the statement. Bound,
    // it is just a name nobody has, so the result is empty and no error occurs.
    QCOMPARE(rfx::rows(a.db(), ReportQueries::summary(sprk(), d, none, quoted)).size(), 0);
    // After the shared filters (作废 "N" in either case, March), their values after the shared ones; a period on
    // another column takes its ticked bounds only.
    ReportCriteria march;
    march.period.from = QDate(2024, 3, 1);
    march.period.to = QDate(2024, 3, 31);
    march.period.hasFrom = march.period.hasTo = true;
    ReportConditions late;
    ReportPeriod after;
    after.from = QDate(2024, 3, 6);
    after.hasFrom = true;
    after.to = QDate(2000, 1, 1);  // not ticked: no bound
    late.addPeriod(QStringLiteral("a.czrq"), after);
    q = ReportQueries::summary(sprk(), d, march, late);
    // Nine is those four, two for the voided filter in its two cases, two for the March bounds and
    // one for the lower bound on a.czrq. Had the unticked end been bound as well, there would be
    // ten.
    QCOMPARE(q.params.size(), 9);  // the four marks of the rounded sums in the select list come first
    QCOMPARE(q.params.last(), QVariant(QDateTime(QDate(2024, 3, 6), QTime(0, 0))));
    // Values are matched to marks by position, so the caller's condition must stand after the
    // shared ones in the text just as its value does in the list. It also has to be part of the
    // WHERE, before the grouping.
    QVERIFY(q.sql.indexOf("a.czrq") > q.sql.indexOf("a.kdrq") && q.sql.indexOf("a.czrq") < q.sql.indexOf(" GROUP BY "));
    // KJ002 alone is left: KJ001 lies before 6 March, KJ003 is voided and KJ004 is dated in May.
    QCOMPARE(rfx::column(rfx::rows(a.db(), q), "spbh"), QStringList{"SP02"});
    // Without conditions the statement is the shared one.
    QCOMPARE(ReportQueries::detail(sprk(), d, march, ReportConditions()).sql, ReportQueries::detail(sprk(), d, march).sql);
}

// Supplies the main function that runs the class. The moc output is included after it because a
// class with Q_OBJECT declared in a .cpp file needs its generated code in the same file.
QTEST_MAIN(TestReportQueries)
#include "test_report_queries.moc"
