// The purchasing and sales report statements on small fixtures: each filter alone (the term range
// and the request's department prefix included), the defaults, sums in stock units, an empty
// average for a zero quantity, a header without lines first, and the daily and monthly periods.
#include "../stockreports/reportfixture.h"
#include "stock/reports/tradereports.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;

namespace {

// Without a time this is midnight, the first moment of the day, which the period tests use as a
// boundary.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return QDateTime(QDate(y, m, d), QTime(h, min, s)); }

// One header row for insert(). The defaults give an unaudited document that is not voided; fkqx
// and bmbh are written only for the document types that have such a column.
struct Doc {
    QString djbh;
    QDateTime kdrq;
    QString sfsh = QStringLiteral("N"), sfzf = QStringLiteral("N");
    QString wldwbh, wldwmc, jbrbh, jbrxm;
    QVariant fkqx;  // types with a term
    QString bmbh;   // the request
};

// One goods line. The amount je is given on its own and not worked out from the quantity, so a
// test can choose both freely.
struct Ln {
    QString spbh, spmc, spdwmc;
    double sl = 1, je = 1;
    QString bz;
};

// Stores a document of any type: the header first, then its lines under the same djbh. The column
// list, the placeholders and the values grow side by side and must stay in the same order, because
// the values are bound by position. An empty list of lines leaves a header alone.
void insert(Database &db, const QString &code, const Doc &h, const QList<Ln> &lines)
{
    const DocumentType &t = DocumentTypes::get(code);
    QString cols = QStringLiteral("djbh, kdrq, czrq, sfsh, sfzf, wldwbh, wldwmc, jbrbh, jbrxm");
    QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?");
    QVariantList v{h.djbh, h.kdrq, h.kdrq, h.sfsh, h.sfzf, h.wldwbh, h.wldwmc, h.jbrbh, h.jbrxm};
    // Whether the type has a term or a department is read from its labels, so the same Doc can be
    // stored for each type and a field the type lacks is passed over.
    if (!t.termLabel.isEmpty()) {
        cols += QStringLiteral(", fkqx");
        marks += QStringLiteral(", ?");
        // An unset term becomes a null of type QDateTime, so the column gets NULL and not an
        // invalid value.
        v << (h.fkqx.isValid() ? h.fkqx : QVariant(QMetaType::fromType<QDateTime>()));
    }
    if (!t.departmentLabel.isEmpty()) {
        cols += QStringLiteral(", bmbh, bmmc");
        marks += QStringLiteral(", ?, ?");
        // The department's code serves as its name too; the filter tests look only at the code.
        v << h.bmbh << h.bmbh;
    }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.headerTable(), cols, marks), v);
    // The price is written as 0 on each line. An average price that comes out right in a summary
    // therefore has to come from amounts and quantities, not from the lines' dj.
    for (const Ln &l : lines)
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, sl, dj, je, bz) VALUES (?, ?, ?, ?, ?, 0, ?, ?)").arg(t.lineTable()),
                {h.djbh, l.spbh, l.spmc, l.spdwmc, l.sl, l.je, l.bz});
}

// Builds a Doc from literals. Codes are plain ASCII and go through fromLatin1; the names hold
// Chinese text and need fromUtf8, since Latin-1 would turn each byte into a character of its own.
Doc doc(const char *djbh, const QDateTime &kdrq, const char *sfsh, const char *sfzf, const char *partner, const char *partnerName,
        const char *person, const char *personName, const QVariant &fkqx = {}, const char *bmbh = "")
{
    Doc d;
    d.djbh = QString::fromLatin1(djbh);
    d.kdrq = kdrq;
    d.sfsh = QString::fromLatin1(sfsh);
    d.sfzf = QString::fromLatin1(sfzf);
    d.wldwbh = QString::fromLatin1(partner);
    d.wldwmc = QString::fromUtf8(partnerName);
    d.jbrbh = QString::fromLatin1(person);
    d.jbrxm = QString::fromUtf8(personName);
    d.fkqx = fkqx;
    d.bmbh = QString::fromLatin1(bmbh);
    return d;
}

// Fills the members of Ln by position, so the order here must follow the order of their
// declaration.
Ln ln(const char *spbh, const char *spmc, const char *unit, double sl, double je, const char *bz = "")
{
    return Ln{QString::fromLatin1(spbh), QString::fromUtf8(spmc), QString::fromUtf8(unit), sl, je, QString::fromUtf8(bz)};
}

// Three documents of one type: audited in February, unaudited in February without a term, voided in
// January; the request's departments 01, 0101 and 02.
void filterFixture(Database &db, const QString &code)
{
    rfx::seed(db);
    // The digits go together: D1 holds SP01, D2 SP02 and D3 SP03. filtersAlone() relies on this to
    // work out the expected goods from the document numbers.
    insert(db, code, doc("D1", at(2024, 2, 5, 9), "Y", "N", "W01", "东方公司", "R01", "张三", at(2024, 3, 10), "01"),
           {ln("SP01", "螺丝", "个", 2, 4, "加急")});
    // One minute before midnight on the last day of February, so a to-date of 02-29 finds it only
    // if the whole day counts. Its term stays NULL and its department 0101 lies under 01.
    insert(db, code, doc("D2", at(2024, 2, 29, 23, 59), "N", "N", "W02", "西方商行", "R02", "李四", QVariant(), "0101"),
           {ln("SP02", "螺帽", "箱", 1, 24)});
    // The term is midnight of 02-01, exactly on the upper bound used by the "term to" row.
    insert(db, code, doc("D3", at(2024, 1, 15), "N", "Y", "W01", "东方公司", "R01", "张三", at(2024, 2, 1), "02"),
           {ln("SP03", "垫片", "个", 3, 3)});
}

// An invalid QDate leaves that side open: range(QDate(2024, 3, 1), QDate()) has a from-date and no
// to-date.
ReportPeriod range(const QDate &from, const QDate &to)
{
    ReportPeriod p;
    p.from = from;
    p.to = to;
    p.hasFrom = from.isValid();
    p.hasTo = to.isValid();
    return p;
}

// The detail has a row for each line, so a document with several lines repeats its number.
// Removing duplicates keeps the first of each and leaves the order alone, which the comparisons
// depend on.
QStringList numbers(const RowSet &rs)
{
    QStringList out = rfx::column(rs, QStringLiteral("djbh"));
    out.removeDuplicates();
    return out;
}

} // namespace

// QtTest can hold a TradeCriteria in a data column only when the type is known to the meta-type
// system. The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(kv::TradeCriteria)

class TestTradeReports : public QObject {
    Q_OBJECT
private slots:
    void init() { rfx::asAdministrator(); }

    // Expected menu number, caption, first token and layout key for each report. The daily and
    // monthly kinds appear only for xsdd and xsch; the other types have a detail and a summary.
    void specs_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("firstToken");
        QTest::addColumn<QString>("layout");
        // The kinds travel as int, which needs no meta-type declaration, and specs() casts them
        // back to ReportKind.
        const int D = int(ReportKind::Daily), M = int(ReportKind::Monthly), X = int(ReportKind::Detail), S = int(ReportKind::Summary);
        QTest::newRow("request detail") << "cgsq" << X << 401 << "采购申请明细表" << "04a1f2k1z" << "cgsqmx";
        QTest::newRow("request summary") << "cgsq" << S << 402 << "采购申请汇总表" << "04a1f3k1z" << "cgsqhz";
        QTest::newRow("order detail") << "cgdd" << X << 404 << "采购订单明细表" << "04a2f2k1z" << "cgddmx";
        QTest::newRow("order summary") << "cgdd" << S << 405 << "采购订单汇总表" << "04a2f3k1z" << "cgddhz";
        QTest::newRow("receipt detail") << "cgzh" << X << 407 << "采购进货明细表" << "04a3f2k1z" << "cgzhmx";
        QTest::newRow("receipt summary") << "cgzh" << S << 408 << "采购进货汇总表" << "04a3f3k1z" << "cgzhhz";
        QTest::newRow("sales order daily") << "xsdd" << D << 501 << "销售订单日报表" << "05a1f2k1z" << "xsddrbb";
        QTest::newRow("sales order monthly") << "xsdd" << M << 502 << "销售订单月报表" << "05a1f3k1z" << "xsddybb";
        QTest::newRow("sales order detail") << "xsdd" << X << 503 << "销售订单明细表" << "05a1f4k1z" << "xsddmx";
        QTest::newRow("sales order summary") << "xsdd" << S << 504 << "销售订单汇总表" << "05a1f5k1z" << "xsddhz";
        QTest::newRow("shipment daily") << "xsch" << D << 506 << "销售出货日报表" << "05a2f2k1z" << "xschrbb";
        QTest::newRow("shipment monthly") << "xsch" << M << 507 << "销售出货月报表" << "05a2f3k1z" << "xschybb";
        QTest::newRow("shipment detail") << "xsch" << X << 508 << "销售出货明细表" << "05a2f4k1z" << "xschmx";
        QTest::newRow("shipment summary") << "xsch" << S << 509 << "销售出货汇总表" << "05a2f5k1z" << "xschhz";
        QTest::newRow("purchase return detail") << "cgth" << X << 410 << "采购退货明细表" << "04a4f2k1z" << "cgthmx";
        QTest::newRow("purchase return summary") << "cgth" << S << 411 << "采购退货汇总表" << "04a4f3k1z" << "cgthhz";
        QTest::newRow("purchase exchange detail") << "cghh" << X << 413 << "采购换货明细表" << "04a5f2k1z" << "cghhmx";
        QTest::newRow("purchase exchange summary") << "cghh" << S << 414 << "采购换货汇总表" << "04a5f3k1z" << "cghhhz";
        QTest::newRow("sales return detail") << "xsth" << X << 511 << "销售退货明细表" << "05a3f2k1z" << "xsthmx";
        QTest::newRow("sales return summary") << "xsth" << S << 512 << "销售退货汇总表" << "05a3f3k1z" << "xsthhz";
        QTest::newRow("sales exchange detail") << "xshh" << X << 514 << "销售换货明细表" << "05a4f2k1z" << "xshhmx";
        QTest::newRow("sales exchange summary") << "xshh" << S << 515 << "销售换货汇总表" << "05a4f3k1z" << "xshhhz";
    }
    void specs()
    {
        QFETCH(QString, code);
        QFETCH(int, kind);
        const ReportSpec s = reportSpec(DocumentTypes::get(code), ReportKind(kind));
        QTEST(s.menuNumber, "menu");
        QTEST(s.caption, "caption");
        // Only the first token is compared. value(0) gives an empty string for an empty list, so a
        // report without tokens fails the comparison and does not read out of range.
        QTEST(s.tokens.value(0), "firstToken");
        QTEST(s.layoutKey, "layout");
    }

    // Each row sets one criterion and leaves the rest open, so a wrong result points at that
    // filter. All rows run on the three documents of filterFixture().
    void filtersAlone_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<TradeCriteria>("criteria");
        QTest::addColumn<QStringList>("expected");
        // A new TradeCriteria leaves voided documents out. Clearing that setting lets D3 through;
        // otherwise it would be missing from each expected list.
        auto none = [] {
            TradeCriteria c;
            c.voided.clear();
            return c;
        };
        for (const char *code : {"cgdd", "xsch", "cgsq"}) {
            const QString tag = QString::fromLatin1(code) + QLatin1Char(' ');
            // The code in front keeps the row names apart, since the same filters are listed for
            // three types. The criteria are copied into the table, so c can be reset and used
            // again for the next row.
            auto row = [&](const char *name, const TradeCriteria &c, const QStringList &expected) {
                QTest::newRow(qPrintable(tag + QString::fromLatin1(name))) << QString::fromLatin1(code) << c << expected;
            };
            row("nothing", none(), {"D1", "D2", "D3"});
            TradeCriteria c = none();
            c.spbh = QStringLiteral("SP02");
            row("goods code", c, {"D2"});
            c = none();
            c.remark = QStringLiteral("加急");
            row("remark", c, {"D1"});
            c = none();
            c.partnerCode = QStringLiteral("W01");
            row("partner code", c, {"D1", "D3"});
            c = none();
            c.partnerName = QStringLiteral("西方");
            row("partner name part", c, {"D2"});
            c = none();
            c.handlerName = QStringLiteral("张三");
            row("staff name", c, {"D1", "D3"});
            c = none();
            c.audited = QStringLiteral("Y");
            row("audited", c, {"D1"});
            c = none();
            c.voided = QStringLiteral("Y");
            row("voided only", c, {"D3"});
            c = none();
            // D2 is dated 02-29 23:59 and must be found, D3 is dated 01-15 and must not.
            c.period = range(QDate(2024, 2, 1), QDate(2024, 2, 29));
            row("document dates, the to-date whole", c, {"D1", "D2"});
            if (QByteArray(code) != "cgsq") {
                c = none();
                // D1 is due on 03-10 and stays, D3 was due on 02-01 and goes, and D2 has no term
                // to compare.
                c.term = range(QDate(2024, 3, 1), QDate());
                row("term from, no term drops out", c, {"D1"});
                c = none();
                // D3's term equals the bound and is kept. D2 without a term is not counted as
                // early.
                c.term = range(QDate(), QDate(2024, 2, 1));
                row("term to, its day included", c, {"D3"});
            } else {
                c = none();
                // The prefix 01 matches both 01 and 0101 but not 02.
                c.departmentCode = QStringLiteral("01");
                row("department with its sub-departments", c, {"D1", "D2"});
                c = none();
                c.departmentCode = QStringLiteral("02");
                row("other department", c, {"D3"});
                // The request has no term: a term range is not applied.
                c = none();
                // A from-date in 2030 lies after each term in the fixture, so the list would be
                // empty if the range reached the statement.
                c.term = range(QDate(2030, 1, 1), QDate());
                row("term ignored", c, {"D1", "D2", "D3"});
            }
        }
    }
    void filtersAlone()
    {
        QFETCH(QString, code);
        QFETCH(TradeCriteria, criteria);
        QFETCH(QStringList, expected);
        KV_FRESH_ACCOUNT_SET(a);
        filterFixture(a.db(), code);
        const DocumentType &t = DocumentTypes::get(code);
        const ReportSql detail = TradeReportQueries::detail(t, a.db().dialect(), criteria);
        QVERIFY(detail.ok);
        // The order is checked as well: D3 is the oldest document and is still expected last, so
        // rows cannot come sorted by date.
        QCOMPARE(numbers(rfx::rows(a.db(), detail)), expected);
        // The summary selects the same documents: its goods are theirs (its 备注 is the goods' own).
        if (!criteria.remark.isEmpty())
            return;
        const ReportSql summary = TradeReportQueries::summary(t, a.db().dialect(), criteria);
        QVERIFY(summary.ok);
        const QStringList goods = rfx::column(rfx::rows(a.db(), summary), QStringLiteral("spbh"));
        QStringList expectedGoods;
        // The last digit of the number gives the goods: D2 becomes SP02. Both lists ascend, so
        // they can be compared as they are.
        for (const QString &n : expected)
            expectedGoods << QStringLiteral("SP0") + n.right(1);
        QCOMPARE(goods, expectedGoods);
    }

    // Rows arrive as D1, D2, D3: the first shows its term of 03-10, the second must stay null and
    // not turn into some date. The column's title is then checked on xsdd, where it reads 收款期限.
    void detailShowsTerm()
    {
        KV_FRESH_ACCOUNT_SET(a);
        filterFixture(a.db(), QStringLiteral("cgdd"));
        TradeCriteria c;
        c.voided.clear();
        const RowSet rs = rfx::rows(a.db(), TradeReportQueries::detail(DocumentTypes::get(QStringLiteral("cgdd")), a.db().dialect(), c));
        QCOMPARE(dateTimeOf(rs.value(0, QStringLiteral("fkqx"))).date(), QDate(2024, 3, 10));
        QVERIFY(rs.value(1, QStringLiteral("fkqx")).isNull());
        const QList<GridColumn> cols = TradeReportQueries::detailColumns(DocumentTypes::get(QStringLiteral("xsdd")));
        const auto term = std::find_if(cols.begin(), cols.end(), [](const GridColumn &g) { return g.field == QLatin1String("fkqx"); });
        // Must come before the title check, which dereferences the iterator.
        QVERIFY(term != cols.end());
        QCOMPARE(term->title, QStringLiteral("收款期限"));
    }

    // The report grids' columns in the Parts' order and widths, the number, code and date columns
    // as wide as the lists' so whole values show: the term or department right after the partner's name; the types without either; stock-in with its warehouse, type and stock
    // columns; the per-goods grid of every summary.
    void gridColumns_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("summary");
        // Name and width are joined in one string, so a single list comparison catches a missing,
        // extra, moved or resized column.
        QTest::addColumn<QStringList>("columns");  // field:width
        // The pieces shared by the detail grids. Each row joins them and puts what is special to
        // its type in between, such as fkqx:85 between partner and contact.
        const QStringList head{"djbh:110", "kdrq:85"};
        const QStringList goods{"spbh:80", "spmc:100", "spgg:60", "spflmc:60", "spdwmc:60", "sl:60", "dj:60", "je:70"};
        const QStringList partner{"sptxm:100", "wldwbh:80", "wldwmc:100"};
        const QStringList contact{"dz:120", "dh:100", "cz:100", "lxr_xm:60", "lxr_bm:60", "lxr_lxdh:100", "jbrxm:60", "sfsh:40", "sfzf:40", "bz:150"};
        QTest::newRow("purchase order") << "cgdd" << false << head + goods + partner + QStringList{"fkqx:85"} + contact;
        QTest::newRow("purchase request") << "cgsq" << false << head + goods + partner + QStringList{"bmmc:60"} + contact;
        QTest::newRow("shipment") << "xsch" << false << head + goods + partner + QStringList{"fkqx:85"} + contact;
        QTest::newRow("purchase return") << "cgth" << false << head + goods + partner + contact;
        QTest::newRow("sales exchange") << "xshh" << false << head + goods + partner + contact;
        QTest::newRow("stock-in") << "sprk" << false
                                  << head + QStringList{"ckmc:80", "rklb:80"} + goods + QStringList{"kcdw:60", "kcsl:60"} + partner + contact;
        // The code does not matter in this row: perGoodsColumns() takes no document type, so one
        // list stands for each summary.
        QTest::newRow("summary") << "cgth" << true
                                 << QStringList{"spbh:80", "spmc:100", "spgg:60", "spflmc:60", "spdwmc:60", "sumsl:60", "avgwqsdj:60",
                                                "sumwqsje:70", "sptxm:100", "spbz:150"};
    }
    void gridColumns()
    {
        QFETCH(QString, code);
        QFETCH(bool, summary);
        const QList<GridColumn> cols = summary ? DocumentReportForm::perGoodsColumns() : DocumentReportForm::detailColumns(DocumentTypes::get(code));
        QStringList shown;
        for (const GridColumn &c : cols)
            shown << c.field + QLatin1Char(':') + QString::number(c.width);
        QTEST(shown, "columns");
    }

    // Leaves the audited and voided criteria as a new TradeCriteria has them and sets only the
    // period to the current month. A3 drops out as voided and A4 as last month's, while A2 stays
    // although it is unaudited.
    void defaultsLeaveVoidedOutAndUnauditedIn()
    {
        KV_FRESH_ACCOUNT_SET(a);
        rfx::seed(a.db());
        const QDate today = QDate::currentDate();
        // The first of the month exists in every month and addMonths(-1) from it always lands in
        // the month before, so the test gives the same result on whatever day it runs.
        const QDateTime inMonth(QDate(today.year(), today.month(), 1), QTime(10, 0));
        insert(a.db(), QStringLiteral("xsdd"), doc("A1", inMonth, "Y", "N", "W01", "东方", "R01", "张三"), {ln("SP01", "螺丝", "个", 1, 1)});
        insert(a.db(), QStringLiteral("xsdd"), doc("A2", inMonth, "N", "N", "W01", "东方", "R01", "张三"), {ln("SP01", "螺丝", "个", 1, 1)});
        insert(a.db(), QStringLiteral("xsdd"), doc("A3", inMonth, "Y", "Y", "W01", "东方", "R01", "张三"), {ln("SP01", "螺丝", "个", 1, 1)});
        insert(a.db(), QStringLiteral("xsdd"), doc("A4", inMonth.addMonths(-1), "Y", "N", "W01", "东方", "R01", "张三"),
               {ln("SP01", "螺丝", "个", 1, 1)});
        // What the find form starts with.
        TradeCriteria c;
        c.period = range(QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), today.daysInMonth()));
        const DocumentType &t = DocumentTypes::get(QStringLiteral("xsdd"));
        QCOMPARE(numbers(rfx::rows(a.db(), TradeReportQueries::detail(t, a.db().dialect(), c))), QStringList({"A1", "A2"}));
        const RowSet s = rfx::rows(a.db(), TradeReportQueries::summary(t, a.db().dialect(), c));
        // A1 and A2 carry the same goods in the same unit, so the summary joins them into one row
        // of 1 + 1 = 2.
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.value(0, QStringLiteral("sumsl")).toDouble(), 2.0);
    }

    // Every type whose lines keep no stock quantity converts in the statement, unit names matched
    // without regard to case: SP02 2 boxes of 12 and 5 pieces; SP01 2 "box" for the catalogue's
    // "BOX" (1:12); SP03 sums to zero; B3 has no lines.
    void summaryInStockUnitsWithEmptyAverageAndNullGoodsFirst_data()
    {
        QTest::addColumn<QString>("code");
        for (const char *code : {"cgzh", "cgth", "cghh", "xsth", "xshh"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void summaryInStockUnitsWithEmptyAverageAndNullGoodsFirst()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        rfx::seed(a.db());
        // Upper case here against "box" on the line below. Only a match that ignores case finds
        // the factor and turns 2 into 24.
        a.db().exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP01', 'BOX', 1, 12)"));
        const QDateTime d = at(2024, 2, 10);
        // In stock units SP02 is 2 x 12 + 5 = 29 for an amount of 48 + 10 = 58, an average of 2.
        // SP01 is 2 x 12 = 24 for an amount of 20.
        insert(a.db(), code, doc("B1", d, "N", "N", "W01", "东方", "R01", "张三"),
               {ln("SP02", "螺帽", "箱", 2, 48), ln("SP02", "螺帽", "个", 5, 10), ln("SP03", "垫片", "个", 3, 6), ln("SP01", "螺丝", "box", 2, 20)});
        // Cancels the SP03 line of B1 in both quantity and amount, leaving a row with zero
        // quantity and not a missing row.
        insert(a.db(), code, doc("B2", d, "N", "N", "W01", "东方", "R01", "张三"), {ln("SP03", "垫片", "个", -3, -6)});
        insert(a.db(), code, doc("B3", d, "N", "N", "W01", "东方", "R01", "张三"), {});
        TradeCriteria c;
        c.period = range(QDate(2024, 2, 1), QDate(2024, 2, 29));
        const ReportSql q = TradeReportQueries::summary(DocumentTypes::get(code), a.db().dialect(), c);
        const RowSet rs = rfx::rows(a.db(), q);
        // The empty first entry is B3, the header without lines. Its goods code reads as "" in a
        // string list, so the next check makes sure that the value itself is null.
        QCOMPARE(rfx::column(rs, QStringLiteral("spbh")), QStringList({"", "SP01", "SP02", "SP03"}));
        QVERIFY(rs.value(0, QStringLiteral("spbh")).isNull());
        QCOMPARE(rs.value(1, QStringLiteral("sumsl")).toDouble(), 24.0);
        QCOMPARE(rs.value(1, QStringLiteral("spdwmc")).toString(), QStringLiteral("个"));
        // 20 / 24 has no exact binary form, hence the tolerance; the other figures are whole
        // numbers and are compared directly.
        QVERIFY(qAbs(rs.value(1, QStringLiteral("avgwqsdj")).toDouble() - 20.0 / 24) < 1e-9);
        QCOMPARE(rs.value(2, QStringLiteral("sumsl")).toDouble(), 29.0);
        QCOMPARE(rs.value(2, QStringLiteral("sumwqsje")).toDouble(), 58.0);
        QCOMPARE(rs.value(2, QStringLiteral("avgwqsdj")).toDouble(), 2.0);
        QCOMPARE(rs.value(3, QStringLiteral("sumsl")).toDouble(), 0.0);
        // There is no average for a quantity of zero: the cell must be null, neither 0 nor a
        // division error.
        QVERIFY(rs.value(3, QStringLiteral("avgwqsdj")).isNull());
        // The goods' master data is found for a line whose code was typed in another case, and the
        // goods stays one row, under its master data's code.
        a.db().exec(QStringLiteral("UPDATE %1 SET spbh = 'sp03' WHERE djbh = 'B2'").arg(DocumentTypes::get(code).lineTable()));
        // The same statement runs again; only the stored lines have changed, with 'sp03' in B2 and
        // 'SP03' in B1.
        const RowSet again = rfx::rows(a.db(), q);
        QCOMPARE(rfx::column(again, QStringLiteral("spbh")), QStringList({"", "SP01", "SP02", "SP03"}));
        QCOMPARE(again.value(3, QStringLiteral("spmc")).toString(), QStringLiteral("垫片"));
        // Zero shows that the two spellings were added up in one row. Kept apart they would give 3
        // and -3.
        QCOMPARE(again.value(3, QStringLiteral("sumsl")).toDouble(), 0.0);
    }

    // The quantities are different powers of ten, so the digits of a sum tell which documents were
    // counted: 100001 is E1 and E6, without the voided E5.
    void dailyAndMonthly_data()
    {
        QTest::addColumn<bool>("monthly");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<double>("quantity");
        // E1 02-29 23:59 (1), E2 03-01 00:00 (10), E3 02-01 00:00 (100), E4 01-31 23:59:59 (1000),
        // E5 voided on 02-29 (10000), E6 unaudited on 02-29 08:00 (100000).
        QTest::newRow("day: its last minute in, the next midnight out") << false << QDate(2024, 2, 29) << 100001.0;
        QTest::newRow("next day") << false << QDate(2024, 3, 1) << 10.0;
        // A day in the middle of the month stands for the whole month. E1, E3 and E6 give 1 + 100
        // + 100000; E2 at midnight of 03-01 already belongs to March.
        QTest::newRow("February 2024 is 1-29") << true << QDate(2024, 2, 17) << 100101.0;
        QTest::newRow("January ends at its last second") << true << QDate(2024, 1, 2) << 1000.0;
        QTest::newRow("a day without documents") << false << QDate(2024, 2, 28) << 0.0;
    }
    void dailyAndMonthly()
    {
        QFETCH(bool, monthly);
        QFETCH(QDate, day);
        QFETCH(double, quantity);
        for (const char *code : {"xsdd", "xsch"}) {
            // Declared inside the loop, so each document type starts with an account set of its
            // own.
            KV_FRESH_ACCOUNT_SET(a);
            rfx::seed(a.db());
            const QString c = QString::fromLatin1(code);
            // The six documents differ only in number, time, flags and quantity, all with the same
            // goods and unit, so whatever falls in the period ends up in one row.
            auto put = [&](const char *n, const QDateTime &when, const char *sfsh, const char *sfzf, double sl) {
                insert(a.db(), c, doc(n, when, sfsh, sfzf, "W01", "东方", "R01", "张三"), {ln("SP01", "螺丝", "个", sl, sl)});
            };
            put("E1", at(2024, 2, 29, 23, 59), "Y", "N", 1);
            put("E2", at(2024, 3, 1), "Y", "N", 10);
            put("E3", at(2024, 2, 1), "Y", "N", 100);
            put("E4", at(2024, 1, 31, 23, 59, 59), "Y", "N", 1000);
            put("E5", at(2024, 2, 29, 12), "Y", "Y", 10000);
            put("E6", at(2024, 2, 29, 8), "N", "N", 100000);
            const DocumentType &t = DocumentTypes::get(c);
            const ReportSql q = monthly ? ReportQueries::monthly(t, a.db().dialect(), day, QString(), QString())
                                        : ReportQueries::daily(t, a.db().dialect(), day, QString(), QString());
            QVERIFY(q.ok);
            const RowSet rs = rfx::rows(a.db(), q);
            // A period without documents gives no row at all, not a row with a zero sum, so the
            // two cases are checked differently.
            if (quantity == 0) {
                QCOMPARE(rs.size(), 0);
            } else {
                QCOMPARE(rs.size(), 1);
                QCOMPARE(rs.value(0, QStringLiteral("sumsl")).toDouble(), quantity);
            }
        }
    }
};

QTEST_MAIN(TestTradeReports)
#include "test_trade_reports.moc"
