// The query form's statement: each criterion with bound values, the multi-value texts and their
// refusals, and the date range that takes in the whole to-day.
#include "docfixture.h"
#include "stock/docs/documentquery.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;

namespace {

// One header as plain literals. The fields follow the order of the insert in criteria(), which
// adds czrq itself after kdrq, so a new field must be added in both places.
struct H { const char *djbh, *kdrq, *bz, *wldwbh, *wldwmc, *jbrbh, *jbrxm, *sfsh, *sfzf, *ckmc, *rklb; };
// The last digit of the number names the header in the expected results. The rows hold the edges
// the criteria meet: a time one second before midnight and the midnight after it, a partner code
// in lower case, a remark with a percent sign, a warehouse with a quote, and a header with empty
// texts.
const H kHeaders[] = {
    {"KJ2503010001", "2025-03-01 00:00:00", "急件 A", "DW01", "甲公司", "RY01", "张三", "N", "N", "一号仓", "采购入库"},
    {"KJ2503010002", "2025-03-05 23:59:59", "普通", "DW02", "乙公司", "RY02", "李四", "Y", "N", "二号仓", "其他入库"},
    {"KJ2503010003", "2025-03-06 00:00:00", "100%", "dw01", "甲公司分部", "RY01", "张三", "Y", "Y", "A'仓", "采购入库"},
    {"KJ2503010004", "2025-04-01 08:00:00", "", "", "", "", "", "N", "N", "一号仓", ""},
};

// Reduces the result to the last digit of each number, in the order the statement returns them, so
// "4321" checks the selection and the newest-first order at once. It relies on djbh being the
// first column and on fewer than ten headers.
QStringList run(Database &db, const DocumentQueryText &q)
{
    QStringList out;
    QSqlQuery r = db.exec(q.sql, q.params);
    while (r.next())
        out << r.value(0).toString().right(1);
    return out;
}

} // namespace

class TestDocumentQuery : public QObject {
    Q_OBJECT
private slots:
    void init() { docfx::asAdministrator(); }

    void criteria_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");  // last digits of the numbers, newest first; "!" + message when refused
        QTest::newRow("nothing: every header") << "" << "" << "4321";
        QTest::newRow("number, any case") << "number" << "kj2503010002" << "2";
        QTest::newRow("number is exact") << "number" << "KJ250301" << "";
        QTest::newRow("remark anywhere") << "remark" << "件" << "1";
        QTest::newRow("remark with the user's wildcard") << "remark" << "0%" << "3";
        QTest::newRow("partner code exact, any case") << "partnerCode" << "DW01" << "31";
        QTest::newRow("partner name anywhere") << "partnerName" << "甲公" << "31";
        QTest::newRow("handler code") << "handlerCode" << "RY02" << "2";
        QTest::newRow("handler name exact") << "handlerName" << "张三" << "31";
        QTest::newRow("audited") << "audited" << "Y" << "32";
        QTest::newRow("voided") << "voided" << "N" << "421";
        // Slashes around and between the items mean any of them: headers 1 and 4 are in 一号仓 and
        // header 2 in 二号仓, which gives "421". Backslashes in the same places mean none of them. A
        // text with neither is compared as a whole.
        QTest::newRow("warehouse any of") << "warehouse" << "/一号仓/二号仓/" << "421";
        QTest::newRow("warehouse with empty items") << "warehouse" << "//二号仓///A'仓/" << "32";
        QTest::newRow("warehouse none of") << "warehouse" << "\\一号仓\\二号仓\\" << "3";
        // Exclusion compares as inclusion and equality do: letter case, width and trailing blanks aside.
        QTest::newRow("warehouse none of, trailing blank") << "warehouse" << "\\A'仓 \\" << "421";
        // The full-width ａ matches the stored A, and the ideographic space after 二号仓 is ignored.
        // Headers 3 and 2 are therefore excluded and "41" remains.
        QTest::newRow("warehouse none of, other case and width") << "warehouse" << "\\ａ'仓\\二号仓\u3000\\" << "41";
        QTest::newRow("warehouse any of, other case and width") << "warehouse" << "/ａ'仓 /" << "3";
        QTest::newRow("warehouse equal") << "warehouse" << "A'仓" << "3";
        // Nothing is found, since each header here has a warehouse; the type column has an empty
        // text in header 4, which is why the same kind of input finds it below.
        QTest::newRow("warehouse slashes only") << "warehouse" << "///" << "";
        QTest::newRow("warehouse missing closing slash") << "warehouse" << "/一号仓" << "!入库仓库不规范!";
        QTest::newRow("warehouse slash inside") << "warehouse" << "一号仓/二号仓" << "!入库仓库不规范!";
        QTest::newRow("warehouse backslash open") << "warehouse" << "\\一号仓" << "!入库仓库不规范!";
        QTest::newRow("type any of") << "type" << "/其他入库/" << "2";
        // Header 4 has an empty type, which is not the excluded one, so it stays in the result
        // beside header 2.
        QTest::newRow("type none of") << "type" << "\\采购入库\\" << "42";
        QTest::newRow("type malformed") << "type" << "采购入库/" << "!入库类别不规范!";
        // The slashes alone compare with empty text: the documents without a type.
        QTest::newRow("type slashes only") << "type" << "//" << "4";
        QTest::newRow("type many slashes") << "type" << "////" << "4";
        QTest::newRow("quote in a value stays a value") << "partnerCode" << "x' OR '1'='1" << "";
        // Header 2 at 23:59:59 on the 5th is inside and header 3 at 00:00:00 on the 6th is
        // outside, so the range ends just before the next midnight.
        QTest::newRow("one day, whatever the time") << "period" << "2025-03-05..2025-03-05" << "2";
        QTest::newRow("to-day only, whole day") << "period" << "..2025-03-06" << "321";
        QTest::newRow("from-day only") << "period" << "2025-03-06.." << "43";
    }

    void criteria()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, found);
        KV_FRESH_ACCOUNT_SET(a);
        for (const H &h : kHeaders)
            a.db().exec("INSERT INTO sp_sprkb (djbh, kdrq, czrq, bz, wldwbh, wldwmc, jbrbh, jbrxm, sfsh, sfzf, ckmc, rklb) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                        {h.djbh, QDateTime::fromString(h.kdrq, "yyyy-MM-dd HH:mm:ss"), QDateTime::currentDateTime(), h.bz, h.wldwbh,
                         h.wldwmc, h.jbrbh, h.jbrxm, h.sfsh, h.sfzf, h.ckmc, h.rklb});
        DocumentCriteria c;
        if (box == "number") c.number = text;
        else if (box == "remark") c.remark = text;
        else if (box == "partnerCode") c.partnerCode = text;
        else if (box == "partnerName") c.partnerName = text;
        else if (box == "handlerCode") c.handlerCode = text;
        else if (box == "handlerName") c.handlerName = text;
        else if (box == "audited") c.audited = text;
        else if (box == "voided") c.voided = text;
        else if (box == "warehouse") c.warehouse = text;
        else if (box == "type") c.type = text;
        else if (box == "period") {
            // A period is written "from..to" and either side may be blank. "..2025-03-06" splits
            // into an empty text and a day, so hasFrom is false. Both dots are needed, as d[1] is
            // read without a check.
            const QStringList d = text.split("..");
            c.period.hasFrom = !d[0].isEmpty();
            c.period.hasTo = !d[1].isEmpty();
            c.period.from = QDate::fromString(d[0], Qt::ISODate);
            c.period.to = QDate::fromString(d[1], Qt::ISODate);
        }
        const DocumentQueryText q = DocumentQuery::build(DocumentTypes::get("sprk"), a.db().dialect(), c);
        // A leading "!" marks an expected refusal; the statement is then not run.
        if (found.startsWith('!')) {
            QVERIFY(!q.ok);
            QCOMPARE(q.message, found.mid(1));
            return;
        }
        // The check below splits the typed text at both kinds of slash and looks for each piece in
        // the SQL. Pieces of one character, such as Y or N, are passed over, because such a letter
        // can occur in the statement's own words.
        QVERIFY(q.ok);
        // Every value is bound: none of the typed text reaches the statement.
        if (!text.isEmpty() && box != "period")
            for (const QString &part : text.split(QRegularExpression("[/\\\\]"), Qt::SkipEmptyParts))
                if (part.size() > 1)
                    QVERIFY2(!q.sql.contains(part), qPrintable(q.sql));
        QCOMPARE(run(a.db(), q).join(QString()), found);
    }

    // The same builder serves stock-out documents, with 出库 in its messages and cklb as the type
    // column. Building needs a dialect but no database, so none is opened.
    void stockOutWording()
    {
        DocumentCriteria c;
        c.warehouse = "/A";
        const SqlDialect d(Engine::Sqlite);
        QCOMPARE(DocumentQuery::build(DocumentTypes::get("spck"), d, c).message, QStringLiteral("出库仓库不规范!"));
        // The malformed warehouse has to go first, otherwise its own refusal would stand in the
        // way of the type's.
        c.warehouse.clear();
        c.type = "A/";
        QCOMPARE(DocumentQuery::build(DocumentTypes::get("spck"), d, c).message, QStringLiteral("出库类别不规范!"));
        c.type = "/A/B/";
        const DocumentQueryText q = DocumentQuery::build(DocumentTypes::get("spck"), d, c);
        QVERIFY(q.sql.startsWith("SELECT * FROM sp_spckb WHERE"));
        QVERIFY(q.sql.contains("cklb"));
        // The items are bound in the order typed and without their slashes: "/A/B/" gives A and B.
        QCOMPARE(q.params, (QVariantList{"A", "B"}));
    }

    // a() is the first moment of the from-day and b() the midnight after the to-day. February 2025
    // has 28 days, so a period to the 28th ends at 1 March 00:00.
    void reportPeriod()
    {
        ReportPeriod p;
        p.from = QDate(2025, 1, 31);
        p.to = QDate(2025, 2, 28);
        QCOMPARE(p.a(), QDateTime(QDate(2025, 1, 31), QTime(0, 0)));
        QCOMPARE(p.b(), QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    }
};

QTEST_MAIN(TestDocumentQuery)
#include "test_document_query.moc"
