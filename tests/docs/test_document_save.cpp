// DocumentSave and DocumentModifySave: the check order and messages, what a save writes, failures
// that leave nothing behind, and a modify save decided by the stored row.
#include "docfixture.h"
#include <QSqlRecord>
#include "schema/schema.h"
#include "stock/docs/documentsave.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;

namespace {

// The fixed time of most saves below. Its day, 250310, goes into the document number, and the full
// value into czrq.
const QDateTime kNow(QDate(2025, 3, 10), QTime(14, 25, 7));
// Replaces the server's time for the service. The database argument is ignored, so numbers and
// stamps can be compared exactly.
DocumentSaveService::Clock serverClock() { return [](Database &) { return kNow; }; }

using docfx::goods;

// Appends a line as the form's add button does and then types the quantity into it. The quantity
// goes through edit() so that the amounts depending on it are worked out as they would be for the
// operator. The new line is the last one, hence size() - 1.
void addLine(Database &db, DocumentLines &lines, const QString &spbh, const QString &sl)
{
    lines.appendLine(GoodsLineInsert::lineFields(lines.type(), EntryKind::AddButton, goods(db, spbh), QStringLiteral("2"), QString()));
    lines.edit(lines.size() - 1, QStringLiteral("sl"), sl);
}

// A header that passes the checks against the seeded tables. The handler code is in lower case and
// the partner name is outdated, so a test can tell what was typed from what was looked up.
// typeItems and contactItems are the drop-down entries; the typed text has to match one of them,
// and a contact carries its id in the brackets.
DocumentHeaderInput validHeader(const DocumentType &t)
{
    DocumentHeaderInput in;
    in.date = QDate(2025, 2, 1);
    in.handlerCode = QStringLiteral("ry01");
    in.warehouse = QStringLiteral("一号仓");
    in.typeText = t.code == QLatin1String("sprk") ? QStringLiteral("采购入库") : QStringLiteral("销售出库");
    in.typeItems = {in.typeText};
    in.partnerCode = QStringLiteral("DW01");
    in.partnerName = QStringLiteral("旧名称");
    in.contactText = QStringLiteral("王五【1】");
    in.contactItems = {in.contactText};
    in.contactDepartment = QStringLiteral("采购部");
    in.remark = QStringLiteral("备注");
    return in;
}

using docfx::storedLines;

} // namespace

class TestDocumentSave : public QObject {
    Q_OBJECT
private slots:
    void init() { docfx::asAdministrator(); }

    // change is a small command that checks() applies to a valid header or to its lines. An empty
    // message means the check must pass; otherwise field names the input the error belongs to.
    void checks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("valid") << "sprk" << "" << "" << "";
        QTest::newRow("handler required") << "sprk" << "require jbr" << "经办人编号不能为空!" << "jbr";
        QTest::newRow("type required") << "sprk" << "require rklb" << "入库类别不能为空!" << "rklb";
        QTest::newRow("stock-out type required") << "spck" << "require cklb" << "出库类别不能为空!" << "cklb";
        QTest::newRow("partner required") << "sprk" << "require wldw" << "往来单位编号不能为空!" << "wldw";
        QTest::newRow("contact required") << "sprk" << "require lxr" << "联系人不能为空!" << "lxr";
        // All four inputs are empty and required here, and the handler is the one reported.
        QTest::newRow("required in order") << "sprk" << "require all" << "经办人编号不能为空!" << "jbr";
        // The handler is made invalid as well in this row, so the expected message shows that the
        // lines are looked at before the handler code.
        QTest::newRow("zero quantity before the handler") << "sprk" << "zero line" << "商品编号SP02的数量要大于0!" << "line";
        QTest::newRow("unknown handler") << "sprk" << "handler RY99" << "人员信息中没有这个人员编号!" << "jbr";
        QTest::newRow("stopped handler") << "sprk" << "handler RY02" << "这个人员信息已经被停用,不能再用!" << "jbr";
        // The trailing blank belongs to the command: what follows it, here nothing, becomes the
        // warehouse name.
        QTest::newRow("no warehouse") << "sprk" << "warehouse " << "入库仓库不能为空!" << "ckmc";
        QTest::newRow("no stock-out warehouse") << "spck" << "warehouse " << "出库仓库不能为空!" << "ckmc";
        QTest::newRow("unknown warehouse") << "sprk" << "warehouse 九号仓" << "入库仓库不存在!" << "ckmc";
        QTest::newRow("warehouse before type") << "sprk" << "warehouse+type" << "入库仓库不存在!" << "ckmc";
        QTest::newRow("type not in the list") << "sprk" << "type 赠品入库" << "没有这个入库类别,请从下拉框中选择!" << "rklb";
        QTest::newRow("stock-out type not in the list") << "spck" << "type 赠品" << "没有这个出库类别,请从下拉框中选择!" << "cklb";
        QTest::newRow("unknown partner") << "sprk" << "partner DW99" << "往来单位信息中没有这个往来单位编号!" << "wldw";
        QTest::newRow("stopped partner") << "sprk" << "partner DW02" << "这个往来单位编号已经被停用,不能再用!" << "wldw";
        QTest::newRow("contact not an item") << "sprk" << "contact typed" << "没有这个联系人,请从下拉框中选择!" << "lxr";
        QTest::newRow("contact of another partner") << "sprk" << "contact other" << "没有这个联系人,请从下拉框中选择!" << "lxr";
        QTest::newRow("contact id not a number") << "sprk" << "contact malformed" << "分解联系人编号时出现错误!" << "lxr";
        QTest::newRow("contact in another letter case") << "sprk" << "contact case" << "" << "";
        QTest::newRow("contact id spliced") << "sprk" << "contact injection" << "分解联系人编号时出现错误!" << "lxr";
        QTest::newRow("remark too long") << "sprk" << "long remark" << schema::tooLongMessage(QStringLiteral("备注"), 250) << "bz";
        QTest::newRow("line remark too long") << "sprk" << "long line remark" << schema::tooLongMessage(QStringLiteral("备注"), 250) << "line";
        // 250 characters beyond the BMP are 500 UTF-16 units, within the column's 250.
        QTest::newRow("line remark of 250 emoji") << "sprk" << "emoji line remark" << "" << "";
        QTest::newRow("line remark of 251 emoji") << "sprk" << "emoji line remark+" << schema::tooLongMessage(QStringLiteral("备注"), 250) << "line";
    }

    void checks()
    {
        QFETCH(QString, code);
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(QString, field);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        DocumentLines lines(a.db(), t);
        addLine(a.db(), lines, "SP01", "2");
        addLine(a.db(), lines, "SP02", "1");
        DocumentHeaderInput in = validHeader(t);
        // All four inputs are emptied and then just the named ones are made required. With
        // "require wldw" the handler and the type are empty too, yet the partner is reported, so
        // an empty input is an error only where it is required.
        if (change.startsWith("require ")) {
            const QString w = change.mid(8);
            in.handlerCode.clear(); in.typeText.clear(); in.partnerCode.clear(); in.contactText.clear();
            in.required = w == "all" ? QSet<QString>{"jbr", t.typeColumn, "wldw", "lxr"} : QSet<QString>{w};
        } else if (change == "zero line") {
            lines.edit(1, "sl", "0");
            in.handlerCode = "RY99";
        } else if (change.startsWith("handler ")) {
            in.handlerCode = change.mid(8);
        } else if (change.startsWith("warehouse ")) {
            in.warehouse = change.mid(10);
        } else if (change == "warehouse+type") {
            in.warehouse = "九号仓";
            in.typeText = "赠品";
        } else if (change.startsWith("type ")) {
            in.typeText = change.mid(5);
        } else if (change.startsWith("partner ")) {
            in.partnerCode = change.mid(8);
        } else if (change == "contact typed") {
            in.contactText = "王五";
        } else if (change == "contact other") {
            // The text and its list item are changed together, so the contact passes as an item of
            // the list. It is refused because id 2 is not a contact of partner DW01.
            in.contactText = in.contactItems.first() = "赵六【2】";
        } else if (change == "contact malformed") {
            // The entry is in the list again, but the text in the brackets is not a number, so
            // taking the id out of it fails with a message of its own.
            in.contactText = in.contactItems.first() = "王五【一】";
        } else if (change == "contact case") {
            // The list item and the typed text differ in letter case alone. They must match, and
            // the name kept is the item's Wang, not the typed WANG.
            in.contactItems.first() = "Wang【1】";
            in.contactText = "WANG【1】";
        } else if (change == "contact injection") {
            // The bracket text has to be a number as a whole; starting with a digit is not enough.
            in.contactText = in.contactItems.first() = "王五【1 or 1=1】";
        } else if (change == "long remark") {
            in.remark = QString(251, QChar(u'字'));
        } else if (change == "long line remark") {
            lines.edit(1, "bz", QString(251, QChar(u'字')));
        } else if (change.startsWith("emoji line remark")) {
            lines.edit(1, "bz", QStringLiteral("😀").repeated(change.endsWith(QLatin1Char('+')) ? 251 : 250));
        }
        DocumentSaveService s(a.db(), t, serverClock());
        CheckedHeader checked;
        // check() fills checked as it goes, also when it stops with an error, and the assertions
        // further down read it in both cases.
        const SaveCheck c = s.check(in, lines, &checked);
        QCOMPARE(c.message, message);
        QCOMPARE(c.field, field);
        QCOMPARE(c.ok, message.isEmpty());
        // These values come from the tables, not from the form: "ry01" leads to the name 张三, 一号仓
        // to the code CK01, and the outdated partner name is replaced by 甲公司.
        if (c.ok) {
            QCOMPARE(checked.handlerName, QStringLiteral("张三"));
            QCOMPARE(checked.warehouseCode, QStringLiteral("CK01"));
            QCOMPARE(checked.partnerName, QStringLiteral("甲公司"));
            QCOMPARE(checked.contactId, QStringLiteral("1"));
            // The contact as its list item writes it, whatever case was typed.
            QCOMPARE(checked.contactName, change == "contact case" ? QStringLiteral("Wang") : QStringLiteral("王五"));
        }
        // The steps that ran before a stop hand over their names: the form shows them all the same.
        if (field == "ckmc") {
            // A stop at the warehouse means that the handler was looked up already and the partner
            // not yet. A change in the order of the checks would show here.
            QVERIFY(checked.handlerLooked);
            QCOMPARE(checked.handlerName, QStringLiteral("张三"));
            QVERIFY(!checked.partnerLooked);
        }
        // The "require" row is left out because it empties the handler and partner codes, so there
        // is nothing to look up.
        if (field == "lxr" && !change.startsWith("require")) {
            QVERIFY(checked.handlerLooked && checked.partnerLooked);
            QCOMPARE(checked.partnerName, QStringLiteral("甲公司"));
        }
        // The line index counts from zero, so 1 is the second line, SP02, the one whose quantity
        // was set to 0.
        if (change == "zero line")
            QCOMPARE(c.line, 1);
    }

    void saveWrites()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        CurrentUser = Tsp_user{"RY01", "张三", QString()};
        const DocumentType &t = DocumentTypes::get("sprk");
        DocumentLines lines(a.db(), t);
        addLine(a.db(), lines, "SP01", "3");
        // Changing the unit to a box changes the stock quantity, not the price: 3 boxes of 12 give
        // kcsl 36, while the amount stays 3 * 2.5 = 7.5.
        lines.edit(0, "spdwmc", "箱");
        // The quantity is rounded to two decimals when entered, so 1.236 is kept as 1.24 and its
        // amount is 1.24 * 2 = 2.48.
        addLine(a.db(), lines, "SP02", "1.236");
        DocumentSaveService s(a.db(), t, serverClock());
        const DocumentHeaderInput in = validHeader(t);
        CheckedHeader checked;
        // The check has to run before the save: saveNew() takes the looked-up names and codes from
        // checked.
        QVERIFY(s.check(in, lines, &checked).ok);
        const auto r = s.saveNew(in, checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The number is the type's prefix, the day of the clock and a four-digit counter. The day
        // is that of the save, 10 March, and not the document date of 1 February.
        QCOMPARE(r.number, QStringLiteral("KJ2503100001"));
        // The values are read by position below, so the order of this column list matters.
        QSqlQuery h = a.db().exec("SELECT kdrq, czrq, jbrxm, wldwmc, dz, lxr_bh, lxr_xm, lxr_bm, czybh, czyxm, sfsh, sfzf, ze, ckbh, ckmc, rklb, shrbh "
                                  "FROM sp_sprkb WHERE djbh = ?", {r.number});
        QVERIFY(h.next());
        // kdrq is the date entered in the form, at midnight; czrq is the moment of the save.
        QCOMPARE(dateTimeOf(h.value(0)), QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
        QCOMPARE(dateTimeOf(h.value(1)), kNow);
        QCOMPARE(h.value(2).toString(), QStringLiteral("张三"));
        QCOMPARE(h.value(3).toString(), QStringLiteral("甲公司"));  // refreshed from the partner table
        QCOMPARE(h.value(4).toString(), QStringLiteral("北京路1号"));
        QCOMPARE(h.value(5).toString(), QStringLiteral("1"));
        QCOMPARE(h.value(6).toString(), QStringLiteral("王五"));
        QCOMPARE(h.value(7).toString(), QStringLiteral("采购部"));
        QCOMPARE(h.value(8).toString(), QStringLiteral("RY01"));
        QCOMPARE(h.value(10).toString(), QStringLiteral("N"));
        QCOMPARE(h.value(11).toString(), QStringLiteral("N"));
        QCOMPARE(h.value(12).toDouble(), 7.5 + 2.48);
        QCOMPARE(h.value(13).toString(), QStringLiteral("CK01"));
        QCOMPARE(h.value(15).toString(), QStringLiteral("采购入库"));
        // A new document has no auditor. Whether the column holds NULL or an empty text is left
        // open here.
        QVERIFY(h.value(16).isNull() || h.value(16).toString().isEmpty());
        const auto stored = storedLines(a.db(), t, r.number);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].value("kcsl").toDouble(), 36.0);
        QCOMPARE(stored[0].value("spdwmc").toString(), QStringLiteral("箱"));
        QCOMPARE(stored[1].value("sl").toDouble(), 1.24);
        // The counter row of the prefix holds the last number given out, stored without leading
        // zeros.
        QCOMPARE(a.db().scalar("SELECT lsh FROM sp_lsh WHERE dh = 'KJ'").toString(), QStringLiteral("1"));
    }

    // Codes and names typed in another letter case or with trailing blanks are found and stored as
    // their rows write them: handler, warehouse, type, partner (whose contact is accepted) and the
    // line's unit, on the stock-in and the stock-out alike.
    void typedCodesStoredAsTheirRows_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("stock-in") << "sprk";
        QTest::newRow("stock-out") << "spck";
    }
    void typedCodesStoredAsTheirRows()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        DocumentLines lines(a.db(), t);
        addLine(a.db(), lines, "SP01", "3");
        // The trailing blank must not get in the way of the lookup: the unit is kept as 箱 and its
        // factor of 12 still applies, so 3 becomes 36.
        lines.edit(0, "spdwmc", QStringLiteral("箱 "));
        QCOMPARE(lines.value(0, "spdwmc").toString(), QStringLiteral("箱"));
        QCOMPARE(lines.value(0, "kcsl").toDouble(), 36.0);
        DocumentHeaderInput in = validHeader(t);
        in.handlerCode = QStringLiteral("rY01 ");
        in.warehouse = QStringLiteral("二号仓 ");
        // Kept before the blanks are added, as the stored type has to equal the list's own
        // spelling.
        const QString type = in.typeText;
        in.typeText = type + QStringLiteral("  ");
        in.partnerCode = QStringLiteral("dw01 ");
        DocumentSaveService s(a.db(), t, serverClock());
        CheckedHeader checked;
        const SaveCheck c = s.check(in, lines, &checked);
        QVERIFY2(c.ok, qPrintable(c.message));
        const auto r = s.saveNew(in, checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        // The type column differs between the two documents, rklb for stock-in and cklb for
        // stock-out, so its name is taken from the type.
        const QVariantList h = a.db().firstRow(QStringLiteral("SELECT jbrbh, jbrxm, ckbh, ckmc, %1, wldwbh, wldwmc, lxr_xm FROM %2 WHERE djbh = ?")
                                                   .arg(t.typeColumn, t.headerTable()),
                                               {r.number});
        // The contact is accepted although the partner code was typed as "dw01 ", so its owner is
        // compared with the partner found and not with the typed text.
        QCOMPARE(h, (QVariantList{"RY01", "张三", "CK02", "二号仓", type, "DW01", "甲公司", "王五"}));
        QCOMPARE(storedLines(a.db(), t, r.number).value(0).value("spdwmc").toString(), QStringLiteral("箱"));
    }

    // Without a test clock the number's day and the header's stamp are the server's, read once; a
    // number some header already holds (in another letter case too) is passed over.
    void newSaveSkipsHeldNumbers()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("sprk");
        // Read before the save, with a second reading after it. The header's stamp must lie
        // between the two, which works without knowing the exact time.
        const QDateTime before = a.db().serverNow();
        const QString day = before.date().toString(QStringLiteral("yyMMdd"));
        // The two held numbers are 0001 with a lower-case prefix and 0002. No counter row was
        // written for them, so the save meets both and ends at 0003.
        for (const QString &held : {QStringLiteral("kj") + day + QStringLiteral("0001"), QStringLiteral("KJ") + day + QStringLiteral("0002")})
            a.db().exec(QStringLiteral("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf) VALUES (?, ?, ?, 'N', 'N')"), {held, before, before});
        DocumentLines lines(a.db(), t);
        addLine(a.db(), lines, "SP01", "3");
        // No clock is passed, so the service asks the server for the time.
        DocumentSaveService s(a.db(), t);
        CheckedHeader checked;
        QVERIFY(s.check(validHeader(t), lines, &checked).ok);
        const auto r = s.saveNew(validHeader(t), checked, lines);
        const QDateTime after = a.db().serverNow();
        // If midnight passes during the save, the expected number could carry the wrong day, so
        // the comparison is given up instead of failing by chance.
        if (after.date() != before.date())
            QSKIP("the server's day changed during the save");
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.number, QStringLiteral("KJ") + day + QStringLiteral("0003"));
        const QDateTime stamp = dateTimeOf(a.db().scalar(QStringLiteral("SELECT czrq FROM sp_sprkb WHERE djbh = ?"), {r.number}));
        QVERIFY2(stamp >= before && stamp <= after, qPrintable(stamp.toString(Qt::ISODate)));
        QCOMPARE(storedLines(a.db(), t, r.number).size(), 1);
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkb"), 3);
        // The line went in before the clashes were found: it follows the number to the end, and
        // the total is its amount.
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkjlb"), 1);
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT ze FROM sp_sprkb WHERE djbh = ?"), {r.number}).toDouble(),
                 lines.value(0, "je").toDouble());
        // The counter moves past the held numbers as well: it ends at 3 after a single save.
        QCOMPARE(a.db().scalar("SELECT lsh FROM sp_lsh WHERE dh = 'KJ'").toString(), QStringLiteral("3"));
    }

    // A line posted between the checks and the save is saved as posted, not as the checks read it.
    void linePostedAfterTheChecksSavedAsPosted()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("sprk");
        DocumentLines lines(a.db(), t);
        addLine(a.db(), lines, "SP01", "3");
        addLine(a.db(), lines, "SP02", "4");
        DocumentSaveService s(a.db(), t, serverClock());
        CheckedHeader checked;
        QVERIFY(s.check(validHeader(t), lines, &checked).ok);
        // The check saw a quantity of 4. saveNew() must read the lines again and store 5, and the
        // amount and the header's total must follow it.
        lines.edit(1, "sl", "5");
        const auto r = s.saveNew(validHeader(t), checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        const auto stored = storedLines(a.db(), t, r.number);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].value("sl").toDouble(), 3.0);
        QCOMPARE(stored[1].value("sl").toDouble(), 5.0);
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT ze FROM sp_sprkb WHERE djbh = ?"), {r.number}).toDouble(),
                 stored[0].value("je").toDouble() + stored[1].value("je").toDouble());
        // The amount has to belong to the posted quantity; one computed from the earlier quantity
        // would be 4 times the price.
        QCOMPARE(stored[1].value("je").toDouble(), 5 * stored[1].value("dj").toDouble());
    }

    // The header's total is the stored lines' amounts summed and rounded with the total's mask, as
    // each engine sums them: a server sums the decimals it stores exactly (0.003 + 0.022 is the half
    // 0.025, where the binary sum lies just below it) and writes the mask's decimals; the embedded
    // engine sums its doubles. Also for no lines, and for amounts too long for the program to sum
    // exactly. The expected totals are worked out by hand.
    void totalIsTheStoredLinesSum_data()
    {
        QTest::addColumn<QStringList>("prices");     // a line of quantity 1 each, entered with three decimals
        QTest::addColumn<QString>("serverTotal");    // as a server stores it
        QTest::addColumn<double>("embeddedTotal");   // as the embedded engine stores it
        QTest::newRow("a half the binary sum misses") << QStringList{"0.003", "0.022"} << "0.03" << 0.02;
        QTest::newRow("another such half") << QStringList{"0.005", "0.03"} << "0.04" << 0.03;
        QTest::newRow("whole and half units") << QStringList{"2", "3.5"} << "5.50" << 5.5;
        QTest::newRow("no lines") << QStringList{} << "0" << 0.0;
        // The exact sum ends in .005, which rounds up to .01. A double of this size cannot hold
        // the small part at all, so the embedded total is just 1e35.
        QTest::newRow("beyond what is summed here") << QStringList{"1e35", "0.005"} << "100000000000000000000000000000000000.01" << 1e35;
    }
    void totalIsTheStoredLinesSum()
    {
        QFETCH(QStringList, prices);
        QFETCH(QString, serverTotal);
        QFETCH(double, embeddedTotal);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("sprk");
        // Three decimals are allowed for the price and the amount during entry, so that 0.003
        // stays 0.003. With two decimals the small parts would be gone before there was anything
        // to sum.
        SystemSettings.dj = QStringLiteral("0.###");
        SystemSettings.ze = QStringLiteral("0.###");
        DocumentLines lines(a.db(), t);
        for (int i = 0; i < prices.size(); ++i) {
            // The quantity is 1 in each line, so the amount equals the price and the totals can be
            // checked by hand.
            addLine(a.db(), lines, i % 2 ? "SP02" : "SP01", "1");
            lines.edit(i, "dj", prices.at(i));
        }
        SystemSettings.ze = QStringLiteral("0.##");  // the total's mask changed after the lines were entered
        DocumentSaveService s(a.db(), t, serverClock());
        CheckedHeader checked;
        const SaveCheck c = s.check(validHeader(t), lines, &checked);
        QVERIFY2(c.ok, qPrintable(c.message));
        const auto r = s.saveNew(validHeader(t), checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        // A document without lines is accepted too, and its header is then the sole row written.
        QCOMPARE(storedLines(a.db(), t, r.number).size(), prices.size());
        // Compared as text, since a double could not show 1e35 plus a cent, nor the difference
        // between "0" and "0.00". The LEFT JOIN keeps the header when there are no lines, and
        // coalesce turns the missing sum into a plain 0.
        if (a.db().engine() == Engine::Postgres) {
            // The server's own sum of the lines it stored agrees as well.
            const QVariantList stored = a.db().firstRow(QStringLiteral("SELECT CAST(ze AS TEXT), CAST(coalesce(round(sum(l.je), 2), 0) AS TEXT) "
                                                                       "FROM sp_sprkb h LEFT JOIN sp_sprkjlb l ON l.djbh = h.djbh "
                                                                       "WHERE h.djbh = ? GROUP BY h.ze"),
                                                        {r.number});
            QCOMPARE(stored.value(0).toString(), serverTotal);
            QCOMPARE(stored.value(1).toString(), serverTotal);
        } else {
            QCOMPARE(a.db().scalar(QStringLiteral("SELECT ze FROM sp_sprkb WHERE djbh = ?"), {r.number}).toDouble(), embeddedTotal);
        }
    }

    // Lines go in several to a statement; every size around a full statement keeps each line, in
    // the order of the form.
    void linesStoredInOrder_data()
    {
        QTest::addColumn<int>("count");
        // The sizes lie on both sides of 32 and 64 and just past 128. The ends of a batch are
        // where a line could be lost, repeated or moved.
        for (int n : {1, 2, 31, 32, 33, 63, 64, 65, 71, 129})
            QTest::newRow(qPrintable(QStringLiteral("%1 lines").arg(n))) << n;
    }

    void linesStoredInOrder()
    {
        QFETCH(int, count);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("spck");
        DocumentLines lines(a.db(), t);
        // The quantity is the line's position plus one, so a missing or exchanged line shows up at
        // once. Every third line, starting with the first, is SP02; the others are SP01.
        for (int i = 0; i < count; ++i)
            addLine(a.db(), lines, i % 3 == 0 ? "SP02" : "SP01", QString::number(i + 1));
        DocumentSaveService s(a.db(), t, serverClock());
        CheckedHeader checked;
        QVERIFY(s.check(validHeader(t), lines, &checked).ok);
        const auto r = s.saveNew(validHeader(t), checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        const auto stored = storedLines(a.db(), t, r.number);
        QCOMPARE(stored.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(stored[i].value("sl").toDouble(), double(i + 1));
            QCOMPARE(stored[i].value("spbh").toString(), QString::fromLatin1(i % 3 == 0 ? "SP02" : "SP01"));
        }
    }

    // badAt counts from zero, so 32 is the thirty-third line and 128 the last of 129. A bad line
    // late in a long document fails after earlier lines have already been sent, and those have to
    // disappear as well.
    void failedLineLeavesNothing_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("badAt");
        QTest::newRow("first line") << 3 << 0;
        QTest::newRow("middle line") << 3 << 1;
        QTest::newRow("last line") << 3 << 2;
        QTest::newRow("first of a second statement") << 71 << 32;
        QTest::newRow("last of a long document") << 71 << 70;
        QTest::newRow("first after a full statement") << 129 << 64;
        QTest::newRow("last of the longest") << 129 << 128;
    }

    void failedLineLeavesNothing()
    {
        QFETCH(int, count);
        QFETCH(int, badAt);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("spck");
        DocumentSaveService s(a.db(), t, serverClock());
        DocumentHeaderInput in = validHeader(t);
        CheckedHeader checked;
        // One good document first, so the counter row exists.
        DocumentLines first(a.db(), t);
        // After this save the database holds one header, one line and a counter for KC. The
        // failing save below must leave exactly these.
        addLine(a.db(), first, "SP01", "1");
        QVERIFY(s.check(in, first, &checked).ok);
        QVERIFY(s.saveNew(in, checked, first).ok);
        const QString lsh = a.db().scalar("SELECT lsh FROM sp_lsh WHERE dh = 'KC'").toString();
        const QString zhdh = a.db().scalar("SELECT zhdh FROM sp_lsh WHERE dh = 'KC'").toString();
        // Set up after the good save. From here on the line table refuses the goods code BAD, so
        // the error comes from the insert and not from check(), which still passes.
        docfx::refuseGoods(a.db(), t.lineTable());

        DocumentLines lines(a.db(), t);
        QStringList codes;
        for (int i = 0; i < count; ++i)
            codes << (i % 2 ? "SP02" : "SP01");
        codes[badAt] = "BAD";
        for (const QString &c : codes)
            addLine(a.db(), lines, c, "2");
        QVERIFY(s.check(in, lines, &checked).ok);
        const auto r = s.saveNew(in, checked, lines);
        QVERIFY(!r.ok);
        // Several lines can share one statement, yet the message has to name the goods code that
        // was refused. The first line of the text holds that; the reason follows after the line
        // break.
        QCOMPARE(r.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存商品编号BAD时出现错误!"));
        QVERIFY2(!r.message.section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(r.message));  // and why, below it
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_spckb"), 1);
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_spckjlb"), 1);
        // The number taken for the failed document is given back: both counter columns are as they
        // were, so the next save leaves no gap.
        QCOMPARE(a.db().scalar("SELECT lsh FROM sp_lsh WHERE dh = 'KC'").toString(), lsh);
        QCOMPARE(a.db().scalar("SELECT zhdh FROM sp_lsh WHERE dh = 'KC'").toString(), zhdh);
        // The failed save must also end its transaction, otherwise later statements on this
        // connection would still run inside it.
        QVERIFY(!a.db().inTransaction());
        // The form's lines are untouched for the next try.
        QCOMPARE(lines.size(), count);
        QCOMPARE(lines.value(badAt, "spbh").toString(), QStringLiteral("BAD"));
        // The lines must not keep the number of a document that was never stored.
        QCOMPARE(lines.documentNumber(), QString());
    }

    void modifyWritesNetChanges()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("sprk");
        DocumentSaveService s(a.db(), t, serverClock());
        DocumentHeaderInput in = validHeader(t);
        CheckedHeader checked;
        DocumentLines fresh(a.db(), t);
        for (const char *c : {"SP01", "SP02", "SP01"})
            addLine(a.db(), fresh, c, "1");
        QVERIFY(s.check(in, fresh, &checked).ok);
        const QString djbh = s.saveNew(in, checked, fresh).number;
        // The rows as the form loads them. The other operator's change below comes later, so the
        // form works with an outdated remark for the second line.
        const auto before = storedLines(a.db(), t, djbh);

        // Another operator touches the line this form leaves alone; an untouched line is not rewritten.
        auto other = a.openAnother();
        other->exec("UPDATE sp_sprkjlb SET bz = '别人改的' WHERE id = ?", {before[1].value("id")});

        DocumentLines lines(a.db(), t);
        lines.setDocumentNumber(djbh);
        lines.load(before);
        lines.edit(0, "sl", "5");
        // After the removal two lines are left, so the appended line takes index 2 again. It is a
        // new line with a new id, not the removed one changed.
        lines.remove(2);
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::ModifyButton, goods(a.db(), "SP02"), "2", djbh));
        lines.edit(2, "sl", "4");
        in.remark = "改过";
        CurrentUser = Tsp_user{"RY01", "张三", QString()};
        const QDateTime later(QDate(2025, 3, 11), QTime(9, 0));
        // The clock is given at construction, so a later time needs a second service.
        DocumentSaveService s2(a.db(), t, [later](Database &) { return later; });
        QVERIFY(s2.check(in, lines, &checked).ok);
        // The first header is the one the form loaded, the second the one it now shows. They
        // differ in the remark alone.
        const auto r = s2.saveModify(djbh, validHeader(t), in, checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.number, djbh);
        const auto after = storedLines(a.db(), t, djbh);
        QCOMPARE(after.size(), 3);
        // The ids stay the same, so changed lines are updated in place and not deleted and
        // inserted again.
        QCOMPARE(after[0].value("id"), before[0].value("id"));
        QCOMPARE(after[0].value("sl").toDouble(), 5.0);
        QCOMPARE(after[1].value("id"), before[1].value("id"));
        QCOMPARE(after[1].value("bz").toString(), QStringLiteral("别人改的"));
        QCOMPARE(after[2].value("spbh").toString(), QStringLiteral("SP02"));
        QCOMPARE(after[2].value("sl").toDouble(), 4.0);
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkjlb WHERE id = ?", {before[2].value("id")}), 0);
        QSqlQuery h = a.db().exec("SELECT czrq, czybh, bz, ze, kdrq, djbh FROM sp_sprkb");
        QVERIFY(h.next());
        QCOMPARE(dateTimeOf(h.value(0)), later);
        QCOMPARE(h.value(1).toString(), QStringLiteral("RY01"));
        QCOMPARE(h.value(2).toString(), QStringLiteral("改过"));
        // 5 * 2.5 + 1 * 2 + 4 * 2 = 22.5: the changed line, the untouched one and the new one. The
        // removed SP01 line no longer counts.
        QCOMPARE(h.value(3).toDouble(), 5 * 2.5 + 2.0 * 1 + 4 * 2.0);
        QCOMPARE(dateTimeOf(h.value(4)), QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
        QVERIFY(!h.next());
        // A modify save keeps the document's number and takes none from the counter.
        QCOMPARE(a.db().scalar("SELECT lsh FROM sp_lsh WHERE dh = 'KJ'").toString(), QStringLiteral("1"));
    }

    // Two operators change one line: this form its quantity, the other its remark; both survive.
    void modifyKeepsAnotherOperatorsColumnsOfTheSameLine()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("sprk");
        DocumentSaveService s(a.db(), t, serverClock());
        DocumentHeaderInput in = validHeader(t);
        CheckedHeader checked;
        DocumentLines fresh(a.db(), t);
        addLine(a.db(), fresh, "SP01", "1");
        QVERIFY(s.check(in, fresh, &checked).ok);
        const QString djbh = s.saveNew(in, checked, fresh).number;
        const auto before = storedLines(a.db(), t, djbh);

        DocumentLines lines(a.db(), t);
        lines.setDocumentNumber(djbh);
        lines.load(before);
        lines.edit(0, "sl", "6");
        // The form has already loaded the line with the old remark. Writing back the full row
        // would undo this update, so the save may write just the columns changed in the form.
        auto other = a.openAnother();
        other->exec("UPDATE sp_sprkjlb SET bz = '别人改的' WHERE id = ?", {before[0].value("id")});

        QVERIFY(s.check(in, lines, &checked).ok);
        const auto r = s.saveModify(djbh, validHeader(t), in, checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        const auto after = storedLines(a.db(), t, djbh);
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].value("sl").toDouble(), 6.0);
        // The amount depends on the quantity and is written with it: 6 * 2.5 = 15.
        QCOMPARE(after[0].value("je").toDouble(), 6 * 2.5);
        QCOMPARE(after[0].value("bz").toString(), QStringLiteral("别人改的"));
    }

    void modifyRefusedOnceAudited_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::newRow("audited") << "UPDATE sp_sprkb SET sfsh = 'Y', shrbh = 'X'" << "保存数据时出现错误!";
        QTest::newRow("voided") << "UPDATE sp_sprkb SET sfsh = 'Y', sfzf = 'Y'" << "保存数据时出现错误!";
        // A deleted document is said to be gone, as the reload after a save says it.
        QTest::newRow("deleted") << "DELETE FROM sp_sprkb" << "此单据已经不存在!";
        // The header is unaudited and still there, but the line the form changed is gone. Its
        // update finds no row, and the whole save has to fail rather than skip it.
        QTest::newRow("changed line deleted") << "DELETE FROM sp_sprkjlb WHERE spbh = 'SP01'" << "保存商品入库记录时出现错误!";
    }

    void modifyRefusedOnceAudited()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("sprk");
        DocumentSaveService s(a.db(), t, serverClock());
        DocumentHeaderInput in = validHeader(t);
        CheckedHeader checked;
        DocumentLines fresh(a.db(), t);
        addLine(a.db(), fresh, "SP01", "1");
        addLine(a.db(), fresh, "SP02", "1");
        QVERIFY(s.check(in, fresh, &checked).ok);
        const QString djbh = s.saveNew(in, checked, fresh).number;
        const auto before = storedLines(a.db(), t, djbh);

        DocumentLines lines(a.db(), t);
        lines.setDocumentNumber(djbh);
        lines.load(before);
        // One edit of each kind: a changed line, a removed line and an added one. Each would leave
        // its own trace in the table if part of the save stayed behind. The added line takes index
        // 1, the place of the removed one.
        lines.edit(0, "sl", "7");
        lines.remove(1);
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::ModifyButton, goods(a.db(), "SP02"), "2", djbh));
        lines.edit(1, "sl", "3");

        auto other = a.openAnother();
        other->exec(meanwhile);
        // Taken after the other connection's statement, so the comparison below covers what the
        // refused save does and not what the other operator did.
        QSqlQuery snap = a.db().exec("SELECT id, spbh, sl FROM sp_sprkjlb ORDER BY id");
        QStringList rowsBefore;
        while (snap.next())
            rowsBefore << snap.value(0).toString() + snap.value(1).toString() + snap.value(2).toString();
        const QString headerBefore = a.db().scalar("SELECT sfsh || czrq FROM sp_sprkb").toString();

        const auto r = s.saveModify(djbh, validHeader(t), in, checked, lines);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        // gone is expected just for the row that deletes the header. The prefix does not match the
        // line table, whose name goes on with "jl" where this one has "b".
        QCOMPARE(r.gone, meanwhile.startsWith(QLatin1String("DELETE FROM sp_sprkb")));
        QSqlQuery again = a.db().exec("SELECT id, spbh, sl FROM sp_sprkjlb ORDER BY id");
        QStringList rowsAfter;
        while (again.next())
            rowsAfter << again.value(0).toString() + again.value(1).toString() + again.value(2).toString();
        // The number of rows, their ids and their quantities must all be equal, so neither the
        // update nor the delete nor the insert took effect.
        QCOMPARE(rowsAfter, rowsBefore);
        // czrq is part of the comparison because a modify save stamps it; a header touched before
        // the refusal would show here. When the header was deleted, both readings find no row.
        QCOMPARE(a.db().scalar("SELECT sfsh || czrq FROM sp_sprkb").toString(), headerBefore);
        // The pending edits are still there.
        QVERIFY(lines.hasChanges());
        QCOMPARE(lines.value(0, "sl").toDouble(), 7.0);
        // The removal and the addition are still recorded as pending, so the operator can save
        // again without repeating them.
        QCOMPARE(lines.removedIds().size(), 1);
        QCOMPARE(lines.addedRows(), QList<int>{1});
    }

    void pendingEditsSurviveForNextTry()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get("sprk");
        DocumentSaveService s(a.db(), t, serverClock());
        DocumentHeaderInput in = validHeader(t);
        CheckedHeader checked;
        DocumentLines fresh(a.db(), t);
        addLine(a.db(), fresh, "SP01", "1");
        QVERIFY(s.check(in, fresh, &checked).ok);
        const QString djbh = s.saveNew(in, checked, fresh).number;
        DocumentLines lines(a.db(), t);
        lines.setDocumentNumber(djbh);
        lines.load(storedLines(a.db(), t, djbh));
        lines.edit(0, "sl", "9");
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::ModifyButton, goods(a.db(), "SP02"), "2", djbh));
        lines.edit(1, "sl", "2");
        auto other = a.openAnother();
        // The document is audited after it was loaded, which makes the first save fail. The same
        // lines object is then saved again without being reloaded.
        other->exec("UPDATE sp_sprkb SET sfsh = 'Y'");
        QVERIFY(!s.saveModify(djbh, validHeader(t), in, checked, lines).ok);
        other->exec("UPDATE sp_sprkb SET sfsh = 'N'");  // reverse-audited: the same edits save now
        const auto r = s.saveModify(djbh, validHeader(t), in, checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        const auto stored = storedLines(a.db(), t, djbh);
        // Two lines, not three: the first attempt must not have left its added line behind, and
        // the second must add it once.
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].value("sl").toDouble(), 9.0);
        QCOMPARE(stored[1].value("sl").toDouble(), 2.0);
    }
};

QTEST_MAIN(TestDocumentSave)
#include "test_document_save.moc"
