// The purchasing and sales documents (request, order, receipt, return, exchange; sales order,
// shipment, return, exchange) on the shared document design: their member values, the save's check order with the partner named by role, the term and
// the requesting department as stored, status changes without stock against a stale list, modify
// after a concurrent void, the trade line rules beside the stock ones, the query's own fields,
// the print memos from the list and the entry forms with the shipped templates, the source button
// of the line bar, and screenshots (KV_TRADE_SHOTS=<dir>).
#include "docfixture.h"
#include "masterdata/lists/codetree_frm.h"
#include "platform/dialogs.h"
#include "purchase/purchaseforms.h"
#include "stock/trade/tradedocs.h"
#include "sales/salesforms.h"
#include "shell/formregistry.h"
#include "shell/helpers.h"
#include "stock/docs/documenthooks.h"
#include "stock/docs/documentlist.h"
#include "stock/family/entrysettings.h"
#include "stock/posting/statusadapter.h"
#include "stock/reports/documentprint.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace kv;

namespace {

// The fixed server time of the saves. It lies one day after the document date 2025-03-09 used in
// members(), so the expected number ending in 2503100001 proves that numbering follows the clock
// and not the date on the document.
const QDateTime kNow(QDate(2025, 3, 10), QTime(9, 30));
// The clock ignores the connection it is handed and returns the constant, which keeps generated
// numbers the same on whatever day the tests run.
DocumentSaveService::Clock serverClock() { return [](Database &) { return kNow; }; }

// Extends the shared fixture with three departments. A department code starts with its parent's
// code: 000000010001 lies below 00000001, while 00000002 stands apart. queryOwnFields() relies on
// this to tell a department with its subtree from an unrelated one, so keep the prefixes when
// adding rows.
void seed(Database &db)
{
    docfx::seed(db);
    db.exec(QStringLiteral("INSERT INTO sp_bmb (bmbh, bmmc) VALUES ('00000001', '采购部'), ('000000010001', '采购一组'), ('00000002', '销售部')"));
}

// One unaudited document with one line, numbered <prefix>2503010001.
QString insertDocument(Database &db, const DocumentType &t)
{
    // The number is fixed per type, so calling this twice for one type in the same account set
    // yields the same djbh again. Table names go in through arg() because SQL cannot bind
    // identifiers; the values are bound.
    const QString djbh = t.prefix + QStringLiteral("2503010001");
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, wldwbh, wldwmc, ze, bz) VALUES (?, ?, ?, 'N', 'N', 'DW01', '甲公司', 5, '原备注')")
                .arg(t.headerTable()),
            {djbh, QDateTime(QDate(2025, 3, 1), QTime(0, 0)), QDateTime(QDate(2025, 3, 1), QTime(8, 0))});
    // The line agrees with the header: 2 × 2.5 = 5, the ze written above. statusWithoutStock(),
    // the stale list test and the void test later look for this quantity of 2 to prove that
    // nothing was changed.
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, sl, dj, je) VALUES (?, 'SP01', '螺丝', '个', 2, 2.5, 5)").arg(t.lineTable()), {djbh});
    return djbh;
}

// The document of insertDocument() with every printed header field, a second line (the amounts
// sum to 11), the request's department or the term (which is not printed); the company, and the
// operator who prints.
QString printFixture(Database &db, const DocumentType &t)
{
    const QString djbh = insertDocument(db, t);
    // kdrq gets a time of 14:30 on purpose, so that the expected Memo15 text "2025-03-01" shows
    // the time being dropped. The total 11 is the first line's 5 plus the 6 of the second line
    // inserted below.
    db.exec(QStringLiteral("UPDATE %1 SET kdrq = ?, jbrbh = 'RY01', jbrxm = '张三', dz = '北京路1号', dh = '010-1', cz = '010-2', "
                           "lxr_bh = '1', lxr_xm = '王五', lxr_bm = '采购部', lxr_lxdh = '139', czyxm = '王保存', ze = 11 WHERE djbh = ?")
                .arg(t.headerTable()),
            {QDateTime(QDate(2025, 3, 1), QTime(14, 30)), djbh});
    // A type gets the department or the term, depending on which label it carries; returns and
    // exchanges, whose sixth column is the address, have no term to fill. The updates need no
    // WHERE because the table holds only the row just inserted.
    if (!t.departmentLabel.isEmpty())
        db.exec(QStringLiteral("UPDATE %1 SET bmbh = '000000010001', bmmc = '采购一组'").arg(t.headerTable()));
    else if (!t.termLabel.isEmpty())
        db.exec(QStringLiteral("UPDATE %1 SET fkqx = ?").arg(t.headerTable()), {QDateTime(QDate(2025, 4, 30), QTime(0, 0))});
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, sl, dj, je) VALUES (?, 'SP02', '螺母', '个', 3, 2, 6)").arg(t.lineTable()), {djbh});
    // These are process-wide globals that stay set after the test. The printing operator 李打印
    // deliberately differs from the stored czyxm 王保存, because the list prints the stored name and
    // the modify form prints the current user; equal names would hide a mix-up.
    CurrentCompany = Tsp_gsxx{QStringLiteral("科文商贸有限公司"), QStringLiteral("杭州路8号"), QStringLiteral("0571-1"), QStringLiteral("0571-2")};
    CurrentUser.czyxm = QStringLiteral("李打印");
    return djbh;
}

// Returns the first row of a query as a map from lower-cased column name to value, or an empty map
// when there is no row. Two such maps taken with SELECT * can be compared in one step to prove
// that no column of a header changed.
QVariantMap row(Database &db, const QString &sql, const QVariantList &params)
{
    QVariantMap m;
    // Columns come from the result's own record, so SELECT * works for each document type without
    // naming its fields. Lower-casing makes the keys independent of how the driver reports the
    // column names.
    QSqlQuery q = db.exec(sql, params);
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i).toLower(), q.value(i));
    return m;
}

// Saves a picture of the widget only when KV_TRADE_SHOTS names a directory; otherwise it returns
// at once, so ordinary runs write no files. The directory is created on demand. No assertion
// depends on the picture.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_TRADE_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The printed report as a PDF beside the screenshots.
void pdfShot(const report::Template &t, const report::Data &d, const QString &name)
{
    // Unlike shot(), this renders the report anew from template and data, so it needs no visible
    // window. It shares the same switch, and without the variable nothing is rendered.
    const QString dir = qEnvironmentVariable("KV_TRADE_SHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        report::Renderer(t, d).writePdf(dir + QLatin1Char('/') + name + QStringLiteral(".pdf"));
}

// Searches the whole widget tree below the form by object name and returns null when no line edit
// has that name. The callers dereference the result directly, so a renamed box shows up as a crash
// and not as a failed comparison.
QLineEdit *edit(QWidget *f, const char *name) { return f->findChild<QLineEdit *>(QString::fromLatin1(name)); }

// Adds a line the way the form does, from the code in Edit5, then writes the quantity through the
// grid's model so that the line rules run. It relies on addLine() putting the new line last. A
// failing QVERIFY leaves only this helper: the calling test runs on, already marked as failed.
void typeLine(DocumentEntryForm &f, const QString &code, const QString &sl)
{
    edit(&f, "Edit5")->setText(code);
    f.addLine();
    QVERIFY(f.lineModel()->setData(f.lineModel()->index(f.lines().size() - 1, f.lineModel()->columnOf(QStringLiteral("sl"))), sl, Qt::EditRole));
}

// The rows of a test that runs on some of the types.
void typeRows(const QList<QPair<const char *, const char *>> &rows)
{
    // Serves the _data slots that need nothing but a type. The first string of each pair becomes
    // the row name in the test output, the second the code for DocumentTypes::get().
    QTest::addColumn<QString>("code");
    for (const auto &[name, code] : rows)
        QTest::newRow(name) << QString::fromLatin1(code);
}

// The caller owns the returned list. Tests that pass list.get() to an entry form declare the form
// after the list, so the form is destroyed first and never outlives the list it was given.
std::unique_ptr<DocumentListForm> openList(Database &db, const QString &code)
{
    return std::make_unique<DocumentListForm>(DocumentTypes::get(code), db);
}

} // namespace

// Qt Test runs each private slot as a test, once per row of its matching _data slot. Each test
// creates and seeds its own account set, so documents and counters do not carry over. What does
// carry over is process-wide state: the registries filled in initTestCase(), settings such as
// SystemSettings and CurrentCompany, and m_opened. A test that reads such state must set or clear
// it first.
class TestTradeDocuments : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test. The registrations have to be in place before
    // the tests look up forms by menu number, audit documents, print or click a source button, so
    // new tests can rely on them without repeating the calls.
    void initTestCase()
    {
        purchase::registerPurchaseForms();
        sales::registerSalesForms();
        registerStockPosting();
        installDocumentPrinting();
        // The source pickers stand in by what they were opened with.
        for (const char *source : {"cgsq", "cgdd", "cgzh", "xsdd", "xsch"})
            SourcePickers::registerPicker(QString::fromLatin1(source), [this, source](const SourcePickerCall &call) {
                // CallerCode is global and changes with each opening, so its value is copied while
                // the picker is being called. Storing it beside call.callerMode lets
                // sourceButton() check both ways in which the mode is handed over.
                m_opened << Opened{QString::fromLatin1(source), call.callerMode, CallerCode.CallerCode[1], call.form};
            });
    }
    // Qt Test runs init() before each test function and again before each of its data rows, so a
    // user changed by one row, as printFixture() does, is set up anew for the next.
    void init() { docfx::asAdministrator(); }

    // ---------------------------------------------------------------------------------------
    void members_data()
    {
        // One row per document type, holding the values its description must give. A new type
        // needs a row here, and the columns must be streamed in exactly the order they are
        // declared, because Qt Test matches them by position and type.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("formClass");
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("dateLabel");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("sixth");  // the header grid's sixth column
        QTest::addColumn<QString>("firstToken");
        QTest::addColumn<QString>("lastToken");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QList<int>>("modes");  // goods base, partner goods add/modify, low stock add/modify
        // The setting keys are listed without their prefix. members() puts "<code>gl_" in front,
        // so "jbr 经办人" becomes "cgddgl_jbr 经办人" for the purchase order. The two lists differ only
        // in the caption of the partner.
        const QStringList trade{"jbr 经办人", "wldw 供应商", "lxr 联系人", "dj 单价"};
        const QStringList sale{"jbr 经办人", "wldw 客户", "lxr 联系人", "dj 单价"};
        // The request is the one type with a required-department setting, hence its own key list
        // with sqbm. Purchasing types expect price source 2 with fallback spjj; the sales types
        // below expect 3 with spsj.
        QTest::newRow("purchase request") << "cgsq" << "CS" << "采购申请管理" << "Tsp_cgsqgl_frm" << 400 << "申请日期" << "供应商" << "申请部门"
                                          << "04a1f1k1z" << "04a1f1l2z"
                                          << QStringList{"jbr 经办人", "sqbm 申请部门", "wldw 供应商", "lxr 联系人", "dj 单价"} << "2" << "spjj"
                                          << QList<int>{1, 10, 11, 1, 2};
        QTest::newRow("purchase order") << "cgdd" << "CD" << "采购订单管理" << "Tsp_cgddgl_frm" << 403 << "订单日期" << "供应商" << "付款期限"
                                        << "04a2f1k1z" << "04a2f1l2z" << trade << "2" << "spjj" << QList<int>{11, 12, 13, 3, 4};
        QTest::newRow("purchase receipt") << "cgzh" << "CJ" << "采购进货管理" << "Tsp_cgzhgl_frm" << 406 << "进货日期" << "供应商" << "付款期限"
                                          << "04a3f1k1z" << "04a3f1l2z" << trade << "2" << "spjj" << QList<int>{15, 14, 15, 5, 6};
        QTest::newRow("sales order") << "xsdd" << "XD" << "销售订单管理" << "Tsp_xsddgl_frm" << 500 << "出货日期" << "客户" << "收款期限"
                                     << "05a1f1k1z" << "05a1f1l2z" << sale << "3" << "spsj" << QList<int>{27, 10, 11, 0, 0};
        QTest::newRow("sales shipment") << "xsch" << "XC" << "销售出货管理" << "Tsp_xschgl_frm" << 505 << "出货日期" << "客户" << "收款期限"
                                        << "05a2f1k1z" << "05a2f1l2z" << sale << "3" << "spsj" << QList<int>{31, 12, 13, 0, 0};
        // Returns and exchanges carry no term, so the sixth header column is the address. Their
        // low stock modes are 0, as for the sales types; in the form a mode of 0 goes with a
        // missing low stock button, see termStoredNullWhenUnticked().
        QTest::newRow("purchase return") << "cgth" << "CT" << "采购退货管理" << "Tsp_cgthgl_frm" << 409 << "退货日期" << "供应商" << "地址"
                                         << "04a4f1k1z" << "04a4f1l2z" << trade << "2" << "spjj" << QList<int>{19, 16, 17, 0, 0};
        QTest::newRow("purchase exchange") << "cghh" << "CH" << "采购换货管理" << "Tsp_cghhgl_frm" << 412 << "换货日期" << "供应商" << "地址"
                                           << "04a5f1k1z" << "04a5f1l2z" << trade << "2" << "spjj" << QList<int>{23, 18, 19, 0, 0};
        QTest::newRow("sales return") << "xsth" << "XT" << "销售退货管理" << "Tsp_xsthgl_frm" << 510 << "退货日期" << "客户" << "地址"
                                      << "05a3f1k1z" << "05a3f1l2z" << sale << "3" << "spsj" << QList<int>{35, 14, 15, 0, 0};
        QTest::newRow("sales exchange") << "xshh" << "XH" << "销售换货管理" << "Tsp_xshhgl_frm" << 513 << "换货日期" << "客户" << "地址"
                                        << "05a4f1k1z" << "05a4f1l2z" << sale << "3" << "spsj" << QList<int>{39, 16, 17, 0, 0};
    }

    void members()
    {
        QFETCH(QString, code);
        QFETCH(QString, prefix);
        QFETCH(QString, list);
        QFETCH(QString, formClass);
        QFETCH(int, menu);
        QFETCH(QString, dateLabel);
        QFETCH(QString, partner);
        QFETCH(QString, sixth);
        QFETCH(QString, firstToken);
        QFETCH(QString, lastToken);
        QFETCH(QStringList, keys);
        QFETCH(QString, price);
        QFETCH(QString, fallback);
        QFETCH(QList<int>, modes);
        const DocumentType &t = DocumentTypes::get(code);
        QCOMPARE(t.listCaption(), list);
        QCOMPARE(t.stockEffect, StockEffect::None);
        QCOMPARE(t.lineLayout, LineLayout::Plain);
        // The order of this list must match the modes column. For the purchase order it reads 11,
        // 12, 13, 3, 4: goods base, partner goods for add and modify, low stock for add and
        // modify. Swapping two members would still compile and only fail on the values.
        QCOMPARE(QList<int>({t.goodsBase, t.partnerGoodsAdd, t.partnerGoodsModify, t.lowStockAdd, t.lowStockModify}), modes);
        QCOMPARE(t.listTokens().first(), firstToken);
        QCOMPARE(t.listTokens().last(), lastToken);
        QCOMPARE(t.typedFallback, fallback);

        // The main menu opens the list by its number.
        const FormEntry *entry = FormRegistry::instance().find(menu);
        // find() gives a pointer, so it is verified before className is read. A type whose list
        // was never registered under its menu number fails here with a clear message.
        QVERIFY(entry);
        QCOMPARE(entry->className, formClass);

        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        DocumentListForm form(t, a.db());
        QCOMPARE(form.windowTitle(), list);
        // The indexes count from zero, so at(1) is the second column and at(5) the sixth. The
        // partner column's title is built from the role: 供应商 gives 供应商编号 and 客户 gives 客户编号.
        const QList<GridColumn> cols = documentHeaderColumns(t);
        QCOMPARE(cols.at(1).title, dateLabel);
        QCOMPARE(cols.at(2).title, partner + QStringLiteral("编号"));
        QCOMPARE(cols.at(4).field, QStringLiteral("ze"));
        QCOMPARE(cols.at(5).title, sixth);
        // The nine types share the plain line layout, so the count of ten applies to each row.
        // Adding a column to that layout changes this number for the whole table.
        QCOMPARE(documentLineColumns(t).size(), 10);

        // The price source without a _dj row, and the keys and captions the settings write.
        EntrySettings settings(a.db(), t);
        // No price setting has been saved yet, so this reads the type's default. The load() below
        // must agree with it, since its values are then written back unchanged to see which rows
        // save() creates.
        QCOMPARE(settings.priceSource(), price);
        EntrySettingsValues v = settings.load();
        QCOMPARE(v.priceSource, price);
        settings.save(v);
        QStringList stored;
        // Every row of sp_kdszb is read, not just this type's, so a stray key written by save()
        // fails the comparison as well. This also requires that the seed leaves the table empty.
        QSqlQuery q = a.db().exec(QStringLiteral("SELECT gjz, mc FROM sp_kdszb ORDER BY gjz"));
        while (q.next())
            stored << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        QStringList expected;
        for (const QString &k : keys)
            expected << code + QStringLiteral("gl_") + k;
        // The query returns its rows ordered by key, so the expected list is sorted to match. For
        // the request the order becomes dj, jbr, lxr, sqbm, wldw, whatever order the data row
        // used.
        expected.sort();
        QCOMPARE(stored, expected);

        // The first save of the type creates its counter row with its caption and numbers from 0001.
        DocumentLines lines(a.db(), t);
        lines.appendLine({{QStringLiteral("spbh"), QStringLiteral("SP01")}, {QStringLiteral("spdwmc"), QStringLiteral("个")},
                          {QStringLiteral("sl"), 2}, {QStringLiteral("dj"), 1.5}, {QStringLiteral("je"), 3}});
        // The save runs without a form: check() validates the input and fills the checked header,
        // and saveNew() then takes that result together with the same input and lines. Calling
        // saveNew() with a header that check() has not filled would skip the rules tested in
        // saveChecks().
        DocumentSaveService save(a.db(), t, serverClock());
        std::unique_ptr<HeaderBlock> block(DocumentExtensions::createHeaderBlock(t));
        // The service receives a plain pointer; the unique_ptr keeps ownership. The block must
        // therefore stay alive until the last call on the service.
        save.setHeaderBlock(block.get());
        // Handler and partner stay empty here. The check still passes because in.required is
        // empty, which shows that these fields are mandatory only when the settings say so.
        DocumentHeaderInput in;
        in.date = QDate(2025, 3, 9);
        CheckedHeader checked;
        QVERIFY(save.check(in, lines, &checked).ok);
        const DocumentSaveService::Result r = save.saveNew(in, checked, lines);
        QVERIFY2(r.ok, qPrintable(r.message));
        // For the purchase order this is CD + 250310 + 0001: prefix, the clock's day, and the
        // first number of a fresh counter. The document date of 9 March does not appear in it.
        QCOMPARE(r.number, prefix + QStringLiteral("2503100001"));
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT mc FROM sp_lsh WHERE dh = ?"), {prefix}).toString(), t.caption);
    }

    // ---------------------------------------------------------------------------------------
    void saveChecks_data()
    {
        // Each change is a word, a space and a value, applied in order to a header that is valid
        // by itself. An empty message means that the check must pass. Rows with two or more errors
        // fix the order of the checks, because only the first error is reported.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::newRow("order valid") << "cgdd" << QStringList{} << "" << "";
        // The trailing space in "partner " matters: it splits into the word partner and an empty
        // value, which clears the default DW01. Without clearing it the required field would be
        // filled and the check would pass.
        QTest::newRow("supplier required") << "cgdd" << QStringList{"require wldw", "partner "} << "供应商编号不能为空!" << "wldw";
        QTest::newRow("unknown supplier") << "cgzh" << QStringList{"partner DW99"} << "供应商信息中没有这个供应商编号!" << "wldw";
        QTest::newRow("stopped supplier") << "cgdd" << QStringList{"partner DW02"} << "这个供应商编号已经被停用,不能再用!" << "wldw";
        QTest::newRow("customer required") << "xsdd" << QStringList{"require wldw", "partner "} << "客户编号不能为空!" << "wldw";
        QTest::newRow("unknown customer") << "xsch" << QStringList{"partner DW99"} << "客户信息中没有这个客户编号!" << "wldw";
        QTest::newRow("stopped customer") << "xsdd" << QStringList{"partner DW02"} << "这个客户编号已经被停用,不能再用!" << "wldw";
        // Both the handler and the department are required and empty, and the handler is reported.
        // The next row does the same for department and supplier, so the order of the required
        // fields is handler, department, partner.
        QTest::newRow("handler before department") << "cgsq" << QStringList{"require jbr", "handler ", "require sqbm"} << "经办人编号不能为空!" << "jbr";
        QTest::newRow("department before supplier") << "cgsq" << QStringList{"require sqbm", "require wldw", "partner "} << "申请部门不能为空!" << "sqbm";
        QTest::newRow("department given") << "cgsq" << QStringList{"require sqbm", "department 采购部"} << "" << "";
        // Two errors at once: quantity 0 and the unknown partner DW99. The line error wins, so the
        // quantities are checked before the partner is looked up in the table.
        QTest::newRow("zero quantity before supplier look-up") << "xsch" << QStringList{"quantity 0", "partner DW99"} << "商品编号SP01的数量要大于0!" << "line";
        QTest::newRow("unknown handler before supplier") << "cgdd" << QStringList{"handler RY99", "partner DW99"} << "人员信息中没有这个人员编号!" << "jbr";
        // Only the partner is changed, so the contact 王五【1】 chosen for DW01 stays in the input.
        // The error is reported at the contact and not at the partner, which shows that DW03
        // itself passed its look-up.
        QTest::newRow("contact of another customer") << "xsdd" << QStringList{"partner DW03"} << "没有这个联系人,请从下拉框中选择!" << "lxr";
        QTest::newRow("return: supplier required") << "cgth" << QStringList{"require wldw", "partner "} << "供应商编号不能为空!" << "wldw";
        QTest::newRow("exchange: stopped supplier") << "cghh" << QStringList{"partner DW02"} << "这个供应商编号已经被停用,不能再用!" << "wldw";
        QTest::newRow("sales return: unknown customer") << "xsth" << QStringList{"partner DW99"} << "客户信息中没有这个客户编号!" << "wldw";
        QTest::newRow("sales exchange: contact of another customer") << "xshh" << QStringList{"partner DW03"} << "没有这个联系人,请从下拉框中选择!"
                                                                       << "lxr";
    }

    void saveChecks()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, change);
        QFETCH(QString, message);
        QFETCH(QString, field);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        DocumentLines lines(a.db(), t);
        lines.appendLine({{QStringLiteral("spbh"), QStringLiteral("SP01")}, {QStringLiteral("spdwmc"), QStringLiteral("个")},
                          {QStringLiteral("sl"), 2}, {QStringLiteral("dj"), 1.5}});
        // The starting header passes the check for each type used here: a known handler, an active
        // partner and a contact that is among the offered items. Each data row then breaks only
        // what it names.
        DocumentHeaderInput in;
        in.date = QDate(2025, 3, 9);
        in.handlerCode = QStringLiteral("RY01");
        in.partnerCode = QStringLiteral("DW01");
        in.contactText = QStringLiteral("王五【1】");
        in.contactItems = {in.contactText};
        for (const QString &c : change) {
            // "partner DW99" gives what = partner and value = DW99. The second section() runs from
            // field 1 to the end, so a value containing spaces would stay whole.
            const QString what = c.section(QLatin1Char(' '), 0, 0), value = c.section(QLatin1Char(' '), 1);
            // An unknown word matches none of these ifs and is silently skipped, so a typing error
            // in a data row leaves the header valid and shows up only as a missing message.
            if (what == QLatin1String("require")) in.required << value;
            if (what == QLatin1String("partner")) in.partnerCode = value;
            if (what == QLatin1String("handler")) in.handlerCode = value;
            if (what == QLatin1String("department")) in.extra.insert(QStringLiteral("bmmc"), value);
            // The quantity passes through the line rules like a typed one. They accept 0 and
            // refuse only negative numbers, so it is left to the save's check to report a zero
            // quantity.
            if (what == QLatin1String("quantity")) lines.edit(0, QStringLiteral("sl"), value);
        }
        std::unique_ptr<HeaderBlock> block(DocumentExtensions::createHeaderBlock(t));
        DocumentSaveService save(a.db(), t, serverClock());
        save.setHeaderBlock(block.get());
        // The test wants only the verdict, so it passes null for the checked header, which check()
        // allows. members() shows the other use, where the filled header goes on to saveNew().
        const SaveCheck c = save.check(in, lines, nullptr);
        QCOMPARE(c.message, message);
        // Verdict and message must agree: ok exactly when the message is empty. The field names
        // the place to correct, with "line" standing for the line grid and an empty string for
        // success.
        QCOMPARE(c.ok, message.isEmpty());
        QCOMPARE(c.field, field);
    }

    // ---------------------------------------------------------------------------------------
    // Tab through the entry form as a clerk does it, from the date: the header's boxes in their order
    // (a ▼ beside a box is clicked, never tabbed to), the line bar's 商品编号 and 条形码%, then the
    // grid; no tool button takes the focus. The keys go to the widget that has the focus.
    void entryFormTabOrder_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("order");
        // Both types share everything from the contact boxes on. They differ only before Edit6:
        // the order has the tick of its term there, the request its department box Edit25.
        const QStringList tail{"Edit3", "Edit4", "Edit50", "Edit51", "Edit52", "ComboBox51", "Edit56", "Edit58",
                               "Edit10", "Edit5", "Edit7", "DBGridEh1"};
        // The payment term's date is disabled while its tick is cleared, as on a new document.
        QTest::newRow("purchase order")
            << "cgdd" << QStringList{"DateTimePicker1", "Edit1", "Edit2", "DateTimePicker3Check", "Edit6"} + tail;
        QTest::newRow("purchase request")
            << "cgsq" << QStringList{"DateTimePicker1", "Edit1", "Edit2", "Edit25", "Edit6"} + tail;
    }
    void entryFormTabOrder()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, order);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        DocumentListForm list(t, a.db());
        ScriptedDialogs dialogs;
        // The form is built with the list behind it and scripted dialogs in place, so that a
        // question asked by the form cannot stop the test waiting for a user.
        DocumentEntryForm form(t, DocumentEntryForm::Mode::Add, a.db(), &list);
        form.resize(1100, 560);
        form.show();
        form.activateWindow();
        // Keyboard focus exists only in an active window, so the focus checks below would be
        // meaningless before the window system has activated the form.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // A new document starts in the goods code box and not in the header, so the walk has to be
        // moved to the date explicitly.
        QCOMPARE(QApplication::focusWidget(), form.control(QStringLiteral("Edit5")));
        form.control(QStringLiteral("DateTimePicker1"))->setFocus();
        QStringList seen;
        // The limit of 60 keys ends the walk if the focus gets stuck or circles without reaching
        // the expected number of boxes. The comparison below then fails and prints the boxes
        // visited, where an open loop would hang.
        for (int i = 0; i < 60 && seen.size() < order.size(); ++i) {
            QWidget *f = QApplication::focusWidget();
            QVERIFY(f);
            // While a cell is being edited, the focus may sit on an editor inside the grid. Such
            // descendants count as the grid itself; otherwise the name of a temporary editor would
            // appear in the order.
            const QString name = form.lineView()->isAncestorOf(f) || f == form.lineView() ? QStringLiteral("DBGridEh1") : f->objectName();
            // Each box once, however many keys it keeps the focus (the line grid takes several).
            if (seen.isEmpty() || seen.last() != name)
                seen << name;
            QTest::keyClick(f, Qt::Key_Tab);
        }
        QVERIFY2(seen == order, qPrintable(seen.join(QLatin1Char(' '))));
        // The bit test also catches Qt::StrongFocus, which includes TabFocus. Buttons that take
        // the focus by click only would pass.
        for (QToolButton *b : form.findChildren<QToolButton *>())
            QVERIFY2(!(b->focusPolicy() & Qt::TabFocus), qPrintable(b->objectName()));
    }

    // ---------------------------------------------------------------------------------------
    // 添加销售出货: Enter in 条形码% adds by the code while 商品编号 holds one; a No to the duplicate
    // question puts the focus back in 商品编号, its code selected, where the next code typed goes.
    void duplicateNoRefocusesTheCode()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(QStringLiteral("xsch"));
        DocumentListForm list(t, a.db());
        ScriptedDialogs dialogs;
        DocumentEntryForm form(t, DocumentEntryForm::Mode::Add, a.db(), &list);
        form.resize(1100, 560);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The pointer is kept because the same box is checked at the end. The keys in between go
        // to whichever widget has the focus, so a focus that moves wrongly makes the test fail as
        // it would for a clerk.
        QLineEdit *code = edit(&form, "Edit5");
        QCOMPARE(QApplication::focusWidget(), code);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SP01"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(form.lineView()->model()->rowCount(), 1);
        // After Enter the focus is still in the code box with SP01 in it, so one Tab reaches the
        // bar code box. The remaining code is what makes Enter there add SP01 again, although "69"
        // is typed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit(&form, "Edit7"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("69"));
        // Answers must be queued before the key that raises the question, because the key press
        // returns only after the question has been answered. False stands for No.
        dialogs.answers = {false};
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("销售出货中已经添加了这个商品编号,是否还要添加?")});
        QCOMPARE(form.lineView()->model()->rowCount(), 1);
        QCOMPARE(QApplication::focusWidget(), code);
        QCOMPARE(code->selectedText(), QStringLiteral("SP01"));
        // Typing replaces the selected SP01. Had the focus returned without a selection, the box
        // would hold both codes and the comparison below would fail.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SP02"));
        QCOMPARE(code->text(), QStringLiteral("SP02"));
    }

    void termStoredNullWhenUnticked_data() { typeRows({{"purchase order", "cgdd"}, {"sales shipment", "xsch"}}); }

    // Takes one document type from each side through four saves: a new document without a term,
    // one with a term, and that one modified to have none again. An unticked term must reach the
    // database as NULL, although the disabled date box still shows today.
    void termStoredNullWhenUnticked()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        DocumentListForm list(t, a.db());
        ScriptedDialogs dialogs;
        DocumentEntryForm form(t, DocumentEntryForm::Mode::Add, a.db(), &list);
        form.setServerClock(serverClock());
        form.resize(1100, 560);
        form.show();
        QCOMPARE(form.label(QStringLiteral("Label22"))->text(), t.termLabel);
        auto *tick = form.findChild<QCheckBox *>(QStringLiteral("DateTimePicker3Check"));
        auto *term = form.findChild<QDateEdit *>(QStringLiteral("DateTimePicker3"));
        QVERIFY(tick && term);
        QVERIFY(!tick->isChecked());
        QCOMPARE(term->date(), QDate::currentDate());
        QVERIFY(form.control(QStringLiteral("SpeedButton88")));
        QCOMPARE(qobject_cast<QToolButton *>(form.control(QStringLiteral("SpeedButton88")))->text(), t.partnerNoun + QStringLiteral("--商品关联&C"));
        // The low stock button exists only when the type has a mode for it. The purchase order has
        // 3 and shows the button; the shipment has 0 and must not have it.
        QCOMPARE(form.control(QStringLiteral("SpeedButton9")) != nullptr, t.lowStockAdd > 0);
        typeLine(form, QStringLiteral("SP01"), QStringLiteral("2"));
        // The same goods give 2.5 on the purchase order and 3.5 on the shipment, because
        // purchasing and sales types default to different price sources.
        QCOMPARE(form.lines().value(0, QStringLiteral("dj")).toDouble(), code == QLatin1String("cgdd") ? 2.5 : 3.5);
        QVERIFY(form.save());
        const QString first = form.documentNumber();
        QVERIFY(a.db().scalar(QStringLiteral("SELECT fkqx FROM %1 WHERE djbh = ?").arg(t.headerTable()), {first}).isNull());

        // Ticked: the date at midnight; the modify form shows it ticked.
        form.newDocument();
        // The tick must be cleared by newDocument() itself. It was never set in the first
        // document, but a leftover tick would add a term to a document for which nobody entered
        // one.
        QVERIFY(!tick->isChecked());
        tick->setChecked(true);
        term->setDate(QDate(2025, 4, 30));
        typeLine(form, QStringLiteral("SP02"), QStringLiteral("1"));
        QVERIFY(form.save());
        const QVariant stored = a.db().scalar(QStringLiteral("SELECT fkqx FROM %1 WHERE djbh = ?").arg(t.headerTable()), {form.documentNumber()});
        QCOMPARE(dateTimeOf(stored), QDateTime(QDate(2025, 4, 30), QTime(0, 0)));
        // The save makes the new document the list's current row. The modify form below opens
        // whatever row is current, so this check is also its precondition.
        QCOMPARE(list.headerGrid()->currentValue("djbh").toString(), form.documentNumber());
        DocumentEntryForm modify(t, DocumentEntryForm::Mode::Modify, a.db(), &list);
        modify.show();
        QVERIFY(modify.findChild<QCheckBox *>(QStringLiteral("DateTimePicker3Check"))->isChecked());
        QCOMPARE(modify.findChild<QDateEdit *>(QStringLiteral("DateTimePicker3"))->date(), QDate(2025, 4, 30));
        // Unticking in the modify form stores NULL again.
        modify.findChild<QCheckBox *>(QStringLiteral("DateTimePicker3Check"))->setChecked(false);
        // The add form still shows the old term at this point, but the database is what counts:
        // the second save has to overwrite the stored date with NULL and not leave the column
        // untouched.
        QVERIFY(modify.save());
        QVERIFY(a.db().scalar(QStringLiteral("SELECT fkqx FROM %1 WHERE djbh = ?").arg(t.headerTable()), {form.documentNumber()}).isNull());
        shot(&form, code + QStringLiteral("gladd"));
    }

    // ---------------------------------------------------------------------------------------
    void requestDepartmentFromPicker()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        QString err;
        // The department picker is opened without being handed a database, so the session
        // connection is pointed at this test's account set first. It is closed again at the end,
        // after the picker has been freed.
        QVERIFY2(SessionDb().open(a.server(), a.name(), &err), qPrintable(err));
        const DocumentType &t = DocumentTypes::get(QStringLiteral("cgsq"));
        // The default department is looked up; one that does not exist leaves it empty.
        a.db().exec(QStringLiteral("INSERT INTO sp_kdszb (gjz, mc, bt, sz) VALUES ('cgsqgl_sqbm', '申请部门', 'Y', '00000002')"));
        DocumentListForm list(t, a.db());
        ScriptedDialogs dialogs;
        DocumentEntryForm form(t, DocumentEntryForm::Mode::Add, a.db(), &list);
        form.setServerClock(serverClock());
        form.resize(1100, 560);
        form.show();
        QCOMPARE(form.label(QStringLiteral("Label13"))->text(), QStringLiteral("申请部门"));
        // The setting row inserted above has bt 'Y', and the label turns red to mark the
        // department as required. Its sz holds the code 00000002, while the box shows the
        // department's name.
        QCOMPARE(form.label(QStringLiteral("Label13"))->styleSheet(), QStringLiteral("color: red;"));
        QCOMPARE(edit(&form, "Edit25")->text(), QStringLiteral("销售部"));
        // The request has the department in the place where other types have the term, so no term
        // date may exist on its form.
        QVERIFY(!form.findChild<QDateEdit *>(QStringLiteral("DateTimePicker3")));
        QVERIFY(form.control(QStringLiteral("SpeedButton9")));

        // The picker's choice is stored: code from the tree, name shown.
        QTimer::singleShot(0, [] {
            // This runs from the event loop while the click below is still waiting in the open
            // picker. The timer has to be started before the click, since nothing after the click
            // runs until the picker closes.
            CodeTreeDialog *p = codeTreePicker(CodeTree::Department);
            p->selectCode(QStringLiteral("000000010001"));
            p->chooseButton()->click();
        });
        qobject_cast<QToolButton *>(form.control(QStringLiteral("SpeedButton11")))->click();
        QCOMPARE(edit(&form, "Edit25")->text(), QStringLiteral("采购一组"));
        typeLine(form, QStringLiteral("SP01"), QStringLiteral("3"));
        QVERIFY(form.save());
        // Both columns are read back: the box shows only the name, so the code must have been kept
        // from the picker's choice. Storing the name with the default's code 00000002 would pass
        // unnoticed if only bmmc were checked.
        const QVariantMap h = row(a.db(), QStringLiteral("SELECT bmbh, bmmc FROM sp_cgsqb WHERE djbh = ?"), {form.documentNumber()});
        QCOMPARE(h.value("bmbh").toString(), QStringLiteral("000000010001"));
        QCOMPARE(h.value("bmmc").toString(), QStringLiteral("采购一组"));
        QCOMPARE(list.headerGrid()->currentValue("bmmc").toString(), QStringLiteral("采购一组"));
        shot(&form, QStringLiteral("cgsqgladd"));

        // 开新单 clears the picked department and applies the default again.
        form.newDocument();
        QCOMPARE(edit(&form, "Edit25")->text(), QStringLiteral("销售部"));
        // The picker is freed before the session connection is closed, so that no picker built on
        // this account set is left for a later test to find.
        FreeCodeTreePicker(CodeTree::Department);
        SessionDb().close();
    }

    // ---------------------------------------------------------------------------------------
    void statusWithoutStock_data()
    {
        typeRows({{"purchase request", "cgsq"}, {"purchase receipt", "cgzh"}, {"sales shipment", "xsch"}, {"purchase return", "cgth"},
                  {"purchase exchange", "cghh"}, {"sales return", "xsth"}, {"sales exchange", "xshh"}});
    }

    // Takes a document through audit, reverse audit, audit again and void. For these types only
    // the status columns change; the stock table sp_spkcb must stay empty after each posting.
    void statusWithoutStock()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        const QString djbh = insertDocument(a.db(), t);
        auto list = openList(a.db(), code);
        list->show();
        ScriptedDialogs dialogs;
        // Each status change asks one question and uses up one answer, so the answers are queued
        // again before every step. lastText() then proves which question was asked.
        dialogs.answers = {true};
        list->audit();
        QCOMPARE(dialogs.lastText(), QStringLiteral("审核过后,单据将不能修改与删除,真的要审核吗?"));
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT sfsh FROM %1").arg(t.headerTable())).toString(), QStringLiteral("Y"));
        QCOMPARE(docfx::count(a.db(), QStringLiteral("SELECT count(*) FROM sp_spkcb")), 0);
        dialogs.answers = {true};
        list->reverseAudit();
        QCOMPARE(dialogs.lastText(), QStringLiteral("反审过后,单据将可以修改与删除,真的要反审吗?"));
        const QVariantMap reversed = row(a.db(), QStringLiteral("SELECT sfsh, shrbh, shrq FROM %1").arg(t.headerTable()), {});
        QCOMPARE(reversed.value("sfsh").toString(), QStringLiteral("N"));
        // Reversing does not restore NULL in both audit columns: the auditor's code becomes an
        // empty string and the audit date becomes NULL. Queries that look for unaudited documents
        // should not assume a NULL shrbh.
        QVERIFY(!reversed.value("shrbh").isNull() && reversed.value("shrbh").toString().isEmpty() && reversed.value("shrq").isNull());
        // Two answers for two calls: the first confirms the audit, the second the void. The
        // document is audited first because the void is meant for audited documents, as its
        // question about reversing says.
        dialogs.answers = {true, true};
        list->audit();
        list->voidDocument();
        QCOMPARE(dialogs.lastText(), QStringLiteral("作废过后,单据将不能反审,真的要作废吗?"));
        QCOMPARE(docfx::count(a.db(), QStringLiteral("SELECT count(*) FROM sp_spkcb")), 0);
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT sfzf FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh}).toString(), QStringLiteral("Y"));
    }

    void staleListAfterAuditElsewhere_data() { typeRows({{"purchase order", "cgdd"}, {"sales order", "xsdd"}}); }

    void staleListAfterAuditElsewhere()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        const QString djbh = insertDocument(a.db(), t);
        auto list = openList(a.db(), code);
        list->show();
        // Confirms that the list has loaded the document as unaudited. The update below goes
        // through a second connection, so the list keeps showing N and the steps after it start
        // from outdated data.
        QCOMPARE(list->headerGrid()->currentValue("sfsh").toString(), QStringLiteral("N"));
        a.openAnother()->exec(QStringLiteral("UPDATE %1 SET sfsh = 'Y', shrbh = 'X9', shrxm = '别人' WHERE djbh = ?").arg(t.headerTable()), {djbh});
        // The snapshot is taken after the other user's audit and so contains X9 and 别人. Comparing
        // with it at the end proves that neither the save, nor the delete, nor the second audit
        // touched that entry.
        const QVariantMap before = row(a.db(), QStringLiteral("SELECT * FROM %1").arg(t.headerTable()), {});
        ScriptedDialogs dialogs;

        // Modify: the form opens from the stale copy, its save is refused and changes nothing.
        DocumentEntryForm form(t, DocumentEntryForm::Mode::Modify, a.db(), list.get());
        form.show();
        edit(&form, "Edit10")->setText(QStringLiteral("改过"));
        // One change to the header and one to a line, so that a partly written save would be
        // noticed in either table.
        QVERIFY(form.lineModel()->setData(form.lineModel()->index(0, form.lineModel()->columnOf(QStringLiteral("sl"))), QStringLiteral("7"), Qt::EditRole));
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("保存数据时出现错误!"));
        form.close();

        // Delete and a second audit from the stale list.
        list->headerGrid()->setCurrentRow(0);
        // The delete still asks for confirmation, since the list believes the document is
        // unaudited. Only after the Yes does the refusal come, from the state in the database, and
        // it is the last text.
        dialogs.answers = {true};
        list->deleteCurrent();
        QCOMPARE(dialogs.lastText(), QStringLiteral("审核过的单据不能删除!"));
        dialogs.answers = {true};
        // A second audit must not replace the first auditor. The list ends up showing Y, while the
        // comparison below shows that the stored row still names X9.
        list->audit();
        QCOMPARE(list->headerGrid()->currentValue("sfsh").toString(), QStringLiteral("Y"));

        QCOMPARE(row(a.db(), QStringLiteral("SELECT * FROM %1").arg(t.headerTable()), {}), before);
        // The quantity is still 2 and not the 7 typed into the form, and the count shows that the
        // refused delete left the line in place.
        QCOMPARE(a.db().scalar(QStringLiteral("SELECT sl FROM %1").arg(t.lineTable())).toDouble(), 2.0);
        QCOMPARE(docfx::count(a.db(), QStringLiteral("SELECT count(*) FROM %1").arg(t.lineTable())), 1);
    }

    // The form holds all three kinds of pending line changes, an edit, an insert and a removal,
    // when another connection audits and voids the document. The save must fail as a whole,
    // without having written any of them.
    void modifyAfterConcurrentVoid()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(QStringLiteral("xsch"));
        const QString djbh = insertDocument(a.db(), t);
        auto list = openList(a.db(), t.code);
        ScriptedDialogs dialogs;
        DocumentEntryForm form(t, DocumentEntryForm::Mode::Modify, a.db(), list.get());
        form.show();
        QVERIFY(form.lineModel()->setData(form.lineModel()->index(0, form.lineModel()->columnOf(QStringLiteral("sl"))), QStringLiteral("9"), Qt::EditRole));
        typeLine(form, QStringLiteral("SP02"), QStringLiteral("1"));
        form.lines().remove(0);
        a.openAnother()->exec(QStringLiteral("UPDATE sp_xschb SET sfsh = 'Y', sfzf = 'Y' WHERE djbh = ?"), {djbh});
        const QVariantMap before = row(a.db(), QStringLiteral("SELECT * FROM sp_xschb"), {});
        QVERIFY(!form.save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("保存数据时出现错误!"));
        QCOMPARE(row(a.db(), QStringLiteral("SELECT * FROM sp_xschb"), {}), before);
        // The stored line must still be SP01 with its first quantity 2. Together with the total
        // count of 1 this excludes the edit, the removal and the inserted SP02.
        QCOMPARE(docfx::count(a.db(), QStringLiteral("SELECT count(*) FROM sp_xschjlb WHERE spbh = 'SP01' AND sl = 2")), 1);
        QCOMPARE(docfx::count(a.db(), QStringLiteral("SELECT count(*) FROM sp_xschjlb")), 1);
        QCOMPARE(form.lines().size(), 1);  // the pending edits stay in the form
    }

    // ---------------------------------------------------------------------------------------
    // The trade strategy beside the shared ones: the same post on a stored line whose values were
    // stored under a finer mask (two decimals now).
    void lineRules_data()
    {
        // The stored line is sl 2, dj 1.237, je 2.474. The rows show which values a post rounds to
        // two decimals and which it leaves, so the differences between the trade and the plain
        // rules are intended and must survive a refactoring.
        QTest::addColumn<QString>("strategy");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<double>>("expected");  // sl, dj, je (and kcsl for stock)
        const QList<double> none{0, 0, 0};
        // The trade rules round the stored price along with the quantity: 1.237 becomes 1.24, and
        // 3 × 1.24 = 3.72.
        QTest::newRow("trade: quantity re-masks the price") << "trade" << "sl" << "3" << "" << QList<double>{3, 1.24, 3.72};
        // The price stays 1.237, yet the amount is again 3.72 and not 3.71: it is computed from
        // the masked price 1.24, not from the stored one.
        QTest::newRow("plain: quantity leaves the price") << "plain" << "sl" << "3" << "" << QList<double>{3, 1.237, 3.72};
        // A change of unit does not recompute anything here. The trade rules only round the amount
        // already stored, 2.474 to 2.47, and leave the price alone; the plain rules below leave
        // both.
        QTest::newRow("trade: unit masks the amount") << "trade" << "spdwmc" << "箱" << "" << QList<double>{2, 1.237, 2.47};
        QTest::newRow("plain: unit leaves the amount") << "plain" << "spdwmc" << "箱" << "" << QList<double>{2, 1.237, 2.474};
        // The stock rules also keep a quantity in the stock unit. With 箱 the 2 becomes 24, so one
        // 箱 counts as 12 in the fixture. The trade rules have no such field, as the 包 row shows.
        QTest::newRow("stock: unit converts the stock quantity") << "stock" << "spdwmc" << "箱" << "" << QList<double>{2, 1.237, 2.474, 24};
        QTest::newRow("trade: unit not converted") << "trade" << "spdwmc" << "包" << "" << QList<double>{2, 1.237, 2.47};
        // The typed amount is rounded from 9.999 to 10 and kept. The price is not worked back from
        // it: 10 / 2 would be 5, but 1.237 stays.
        QTest::newRow("trade: typed amount kept") << "trade" << "je" << "9.999" << "" << QList<double>{2, 1.237, 10};
        // The refused rows compare against the stored line and not against the expected column, so
        // the zeros in none only fill the column.
        QTest::newRow("trade: unknown unit") << "trade" << "spdwmc" << "吨" << "没有这个单位!" << none;
        QTest::newRow("trade: empty unit") << "trade" << "spdwmc" << "" << "单位不能为空!" << none;
        QTest::newRow("trade: negative price") << "trade" << "dj" << "-1" << "必须为不能小于零的小数类型的单价!" << none;
        QTest::newRow("trade: negative quantity") << "trade" << "sl" << "-2" << "必须为不能小于零的小数类型的数量!" << none;
    }

    void lineRules()
    {
        QFETCH(QString, strategy);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QList<double>, expected);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        // Sets the masks for quantity, price and amount to at most two decimals. They are global,
        // so they are assigned in each row before the line is edited.
        SystemSettings.sn = SystemSettings.dj = SystemSettings.ze = QStringLiteral("0.##");
        const bool stock = strategy == QLatin1String("stock");
        // Plain and stock both run on the type sprk. What separates them is the rules object: the
        // plain rows pass one in, while the stock and trade rows pass null and get the rules that
        // belong to their type.
        const DocumentType &t = DocumentTypes::get(strategy == QLatin1String("trade") ? QStringLiteral("cgdd") : QStringLiteral("sprk"));
        std::unique_ptr<LineRules> rules;
        if (strategy == QLatin1String("plain"))
            rules = std::make_unique<StandardLineRules>(false);
        DocumentLines lines(a.db(), t, std::move(rules));
        if (strategy == QLatin1String("trade"))
            QVERIFY(dynamic_cast<const TradeLineRules *>(&lines.rules()));
        // load() takes the values as stored, so 1.237 and 2.474 survive in spite of the
        // two-decimal masks. Entering them through edit() would round them and remove the very
        // difference the test looks for.
        lines.load({QVariantMap{{"id", 1}, {"djbh", "D1"}, {"spbh", "SP01"}, {"spdwmc", "个"}, {"sl", 2}, {"dj", 1.237}, {"je", 2.474},
                                {"kcdw", "个"}, {"kcsl", 2}}});
        // A refused post is reported as a LineRefused exception. Reaching the line after edit() is
        // therefore right only for rows with an empty message.
        try {
            lines.edit(0, field, value);
            QVERIFY2(message.isEmpty(), "the post should have been refused");
        } catch (const LineRefused &e) {
            // Besides the message, the refusal has to leave the line as it was. Returning here
            // skips the expected values, which mean nothing for these rows.
            QCOMPARE(e.message(), message);
            QCOMPARE(lines.value(0, "sl").toDouble(), 2.0);
            QCOMPARE(lines.value(0, "dj").toDouble(), 1.237);
            return;
        }
        QCOMPARE(lines.value(0, "sl").toDouble(), expected.at(0));
        QCOMPARE(lines.value(0, "dj").toDouble(), expected.at(1));
        QCOMPARE(lines.value(0, "je").toDouble(), expected.at(2));
        if (stock)
            QCOMPARE(lines.value(0, "kcsl").toDouble(), expected.at(3));
        // Only the stock rules know the field kcsl. Plain rules on the same stock type do not have
        // it, so the field depends on the rules and not on the document type.
        QCOMPARE(lines.rules().fields().contains(QStringLiteral("kcsl")), stock);
    }

    // ---------------------------------------------------------------------------------------
    void queryOwnFields()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        QString err;
        QVERIFY2(SessionDb().open(a.server(), a.name(), &err), qPrintable(err));
        const DocumentType &order = DocumentTypes::get(QStringLiteral("xsdd"));
        // Inserts a sales order that differs from the others only in number and term, so the
        // query's result can depend on nothing but the term.
        const auto term = [&](const char *djbh, const QVariant &fkqx) {
            a.db().exec(QStringLiteral("INSERT INTO sp_xsddb (djbh, kdrq, czrq, sfsh, sfzf, fkqx) VALUES (?, ?, ?, 'N', 'N', ?)"),
                        {QString::fromLatin1(djbh), QDateTime(QDate(2024, 6, 1), QTime(0, 0)), kNow, fkqx});
        };
        term("XD01", QDateTime(QDate(2025, 5, 1), QTime(0, 0)));
        term("XD02", QDateTime(QDate(2025, 5, 2), QTime(0, 0)));
        // A null QVariant that carries the QDateTime type binds as NULL, giving an order without a
        // term.
        term("XD03", QVariant(QMetaType::fromType<QDateTime>()));
        DocumentListForm list(order, a.db());
        ScriptedDialogs dialogs;
        DocumentQueryForm form(order, a.db(), &list);
        form.show();
        auto *from = form.findChild<QCheckBox *>(QStringLiteral("CheckBox5"));
        QVERIFY(from && !from->isChecked());
        QCOMPARE(form.findChild<QDateEdit *>(QStringLiteral("DateTimePicker6"))->date(), QDate(QDate::currentDate().year(), 12, 31));
        from->setChecked(true);
        form.findChild<QDateEdit *>(QStringLiteral("DateTimePicker5"))->setDate(QDate(2025, 5, 2));
        // The lower bound is inclusive: 2 May finds XD02 with exactly that date, drops XD01 of 1
        // May, and drops XD03 because NULL satisfies no comparison.
        QVERIFY(form.confirm());
        QCOMPARE(list.headerGrid()->rowCount(), 1);
        QCOMPARE(list.headerGrid()->currentValue("djbh").toString(), QStringLiteral("XD02"));
        shot(&form, QStringLiteral("xsddglfind"));

        // The request: the chosen department and every one below it.
        const DocumentType &request = DocumentTypes::get(QStringLiteral("cgsq"));
        // One request for the department itself, one for its child and one for another department.
        // Choosing 00000001 must find the first two.
        for (const auto &[djbh, bmbh] : QList<QPair<QString, QString>>{{"CS01", "00000001"}, {"CS02", "000000010001"}, {"CS03", "00000002"}})
            a.db().exec(QStringLiteral("INSERT INTO sp_cgsqb (djbh, kdrq, czrq, sfsh, sfzf, bmbh) VALUES (?, ?, ?, 'N', 'N', ?)"),
                        {djbh, QDateTime(QDate(2025, 1, 1), QTime(0, 0)), kNow, bmbh});
        DocumentListForm requests(request, a.db());
        DocumentQueryForm find(request, a.db(), &requests);
        find.show();
        // The request has no term, so its query form must not offer the tick for one.
        QVERIFY(!find.findChild<QCheckBox *>(QStringLiteral("CheckBox5")));
        // The department row after 作废 and before the dates, on screen and for Tab.
        QWidget *voided = find.control(QStringLiteral("ComboBox2"));
        QWidget *department = find.control(QStringLiteral("Edit25"));
        QWidget *dates = find.control(QStringLiteral("DateTimePicker1"));
        // The widgets may have different parents, so their own y() values are not comparable.
        // Mapping them to the form gives one common origin.
        const auto top = [&find](QWidget *w) { return w->mapTo(&find, QPoint()).y(); };
        QVERIFY(top(voided) < top(department));
        QVERIFY(top(department) < top(dates));
        // Walks the form's focus chain, which is a ring that returns to the form, and gives the
        // widget's position or -1 when it is not in the chain.
        const auto tabIndex = [&find](QWidget *w) {
            int i = 0;
            for (QWidget *x = find.nextInFocusChain(); x != &find; x = x->nextInFocusChain(), ++i)
                if (x == w)
                    return i;
            return -1;
        };
        // Checking the first index is enough: the following comparisons demand strictly larger
        // values, so a department or date box missing from the chain, with -1, fails as well.
        QVERIFY(tabIndex(voided) >= 0);
        QVERIFY(tabIndex(voided) < tabIndex(department));
        QVERIFY(tabIndex(department) < tabIndex(dates));
        QTimer::singleShot(0, [] {
            CodeTreeDialog *p = codeTreePicker(CodeTree::Department);
            p->selectCode(QStringLiteral("00000001"));
            p->chooseButton()->click();
        });
        find.findChild<QToolButton *>(QStringLiteral("SpeedButton7"))->click();
        QCOMPARE(edit(&find, "Edit25")->text(), QStringLiteral("采购部"));
        QVERIFY(find.confirm());
        // CS01 and CS02 remain, since both codes begin with 00000001. The box shows only the name
        // 采购部, but the filter has to work with the code.
        QCOMPARE(requests.headerGrid()->rowCount(), 2);
        FreeCodeTreePicker(CodeTree::Department);
        SessionDb().close();
    }

    // ---------------------------------------------------------------------------------------
    // The memos of each type from its list's current row and from its modify form's boxes, into
    // the shipped template; a template without Memo88 and Memo38 still prints the rest.
    void printMemos_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("extra");  // memo=text beside the memos every type fills
        // Memo29 has no common meaning: the request prints its department there, while the
        // shipment prints the company's second number. That is why these memos are listed per type
        // and not in the shared map.
        QTest::newRow("purchase request") << "cgsq" << QStringList{"Memo29=采购一组"};
        QTest::newRow("purchase order") << "cgdd" << QStringList{};
        QTest::newRow("purchase receipt") << "cgzh" << QStringList{};
        QTest::newRow("sales order") << "xsdd" << QStringList{};
        QTest::newRow("sales shipment") << "xsch" << QStringList{"Memo38=0571-1", "Memo29=0571-2"};
        QTest::newRow("purchase return") << "cgth" << QStringList{};
        QTest::newRow("purchase exchange") << "cghh" << QStringList{};
        QTest::newRow("sales return") << "xsth" << QStringList{};
        QTest::newRow("sales exchange") << "xshh" << QStringList{};
    }

    void printMemos()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, extra);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        const QString djbh = printFixture(a.db(), t);
        // The date without its time, the term nowhere.
        QMap<QString, QString> expected{{"Memo100", "科文商贸有限公司"}, {"Memo18", "王保存"}, {"Memo22", djbh}, {"Memo15", "2025-03-01"},
                                        {"Memo23", "张三"}, {"Memo24", "DW01"}, {"Memo25", "甲公司"}, {"Memo14", "010-1"},
                                        {"Memo17", "010-2"}, {"Memo43", "北京路1号"}, {"Memo33", "王五"}, {"Memo36", "采购部"},
                                        {"Memo42", "139"}, {"Memo26", "原备注"}, {"Memo88", AmountInCapitals(11)}};
        // "Memo38=0571-1" splits into the memo name and its text, which joins the memos common to
        // the types.
        for (const QString &e : extra)
            expected.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        // Has to exist before the first print call. It records the template and the data and
        // counts the calls, so the test can look at the output without a preview window.
        docfx::PreviewCapture preview;

        // The list: its current row, the lines as the band.
        auto list = openList(a.db(), code);
        list->show();
        QCOMPARE(list->printAction()->text(), t.caption + QStringLiteral("打印"));
        list->printAction()->trigger();
        QCOMPARE(preview.calls, 1);  // the template ships
        // The whole maps are compared, so an additional memo fails just like a wrong one. This is
        // what proves that the term set by printFixture() is not printed.
        QCOMPARE(preview.data.memos, expected);
        QCOMPARE(preview.data.rows.size(), 2);
        // The sum comes from the two printed lines, 5 + 6 = 11, and agrees with the header total
        // that Memo88 spells out in capitals.
        QCOMPARE(preview.data.sums.value("je"), QStringLiteral("11"));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(preview.tpl.memo(it.key()), qPrintable(t.printTemplate() + QStringLiteral(" lacks ") + it.key()));
        QCOMPARE(report::Renderer(preview.tpl, preview.data).pageCount(), 1);
        pdfShot(preview.tpl, preview.data, t.printTemplate());

        // The modify form: its boxes, the contact before "【", the operator who prints.
        ScriptedDialogs dialogs;
        DocumentEntryForm form(t, DocumentEntryForm::Mode::Modify, a.db(), list.get());
        form.show();
        // The box shows the contact with its number in brackets, yet the expected Memo33 stays 王五.
        // Printing from the form has to cut the text at the bracket.
        QCOMPARE(qobject_cast<QComboBox *>(form.control(QStringLiteral("ComboBox51")))->currentText(), QStringLiteral("王五【1】"));
        edit(&form, "Edit10")->setText(QStringLiteral("改过的备注"));
        // The changed remark is saved before printing. On failure the collected dialog texts are
        // shown, since save() itself returns only false.
        QVERIFY2(form.save(), qPrintable(dialogs.texts().join(QStringLiteral(" | "))));
        qobject_cast<QToolButton *>(form.control(QStringLiteral("SpeedButton3")))->click();
        QCOMPARE(preview.calls, 2);
        // Only two memos differ from the list's print: the operator, now the current user, and the
        // edited remark. The rest of the map is reused to show that both routes print the same.
        expected.insert(QStringLiteral("Memo18"), QStringLiteral("李打印"));
        expected.insert(QStringLiteral("Memo26"), QStringLiteral("改过的备注"));
        QCOMPARE(preview.data.memos, expected);
        QCOMPARE(preview.data.rows.size(), 2);

        // Without Memo88 and Memo38 in the template, every other memo prints.
        report::Template bare = preview.tpl;
        // Works on a copy, so the captured template keeps its memos. The data still contains both
        // texts, which the renderer must tolerate without a place to print them.
        bare.memos.removeIf([](const report::Memo &m) { return m.name == QLatin1String("Memo88") || m.name == QLatin1String("Memo38"); });
        const report::Renderer r(bare, preview.data);
        QCOMPARE(r.pageCount(), 1);
        // Memos without an expected text, such as fixed captions, are passed over; the others are
        // rendered and compared one by one.
        for (const report::Memo &m : bare.memos)
            if (expected.contains(m.name))
                QCOMPARE(r.memoText(m, 1, 1), expected.value(m.name));
    }

    // ---------------------------------------------------------------------------------------
    // The source button of the line bar: which one each type has, its caption, its state through
    // 开新单 and save on the add form and save on the modify form, and the picker it opens.
    void sourceButton_data()
    {
        // The source is the code of the document type the lines are taken from, for example cgdd
        // for the purchase receipt. Types with an empty caption must have no button at all,
        // neither when adding nor when modifying.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("caption");  // empty: no source button
        QTest::addColumn<QString>("source");
        QTest::newRow("purchase request") << "cgsq" << "" << "";
        QTest::newRow("purchase order") << "cgdd" << "采购申请&E" << "cgsq";
        QTest::newRow("purchase receipt") << "cgzh" << "采购订单&E" << "cgdd";
        QTest::newRow("sales order") << "xsdd" << "" << "";
        QTest::newRow("sales shipment") << "xsch" << "销售订单&E" << "xsdd";
        QTest::newRow("purchase return") << "cgth" << "采购进货&E" << "cgzh";
        QTest::newRow("purchase exchange") << "cghh" << "" << "";
        QTest::newRow("sales return") << "xsth" << "销售出货&E" << "xsch";
        QTest::newRow("sales exchange") << "xshh" << "" << "";
    }

    void sourceButton()
    {
        QFETCH(QString, code);
        QFETCH(QString, caption);
        QFETCH(QString, source);
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        auto list = openList(a.db(), code);
        ScriptedDialogs dialogs;
        DocumentEntryForm add(t, DocumentEntryForm::Mode::Add, a.db(), list.get());
        add.setServerClock(serverClock());
        add.resize(1100, 560);
        // No opener menus on these forms.
        for (const char *name : {"SpeedButton77", "SpeedButton78", "SpeedButton79", "PopupMenu1", "SpeedButton90"})
            QVERIFY2(!add.control(QString::fromLatin1(name)), name);
        // control() gives null for a missing control and qobject_cast passes null on, so the same
        // expression serves the types with and without the button.
        auto *button = qobject_cast<QToolButton *>(add.control(QStringLiteral("SpeedButton89")));
        if (caption.isEmpty()) {
            QVERIFY(!button);
            DocumentEntryForm modify(t, DocumentEntryForm::Mode::Modify, a.db(), list.get());
            QVERIFY(!modify.control(QStringLiteral("SpeedButton89")));
            return;
        }
        // Verified before first use, because the remaining steps dereference the pointer.
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        // Right after the partner-goods button.
        QLayout *bar = button->parentWidget()->layout();
        // Compares positions in the layout and not on screen, so this works before the form has
        // been shown.
        QCOMPARE(bar->indexOf(button), bar->indexOf(add.control(QStringLiteral("SpeedButton88"))) + 1);

        // Disabled until 开新单, which showing runs; opens the source's picker with CallerCode 1.
        QVERIFY(!button->isEnabled());
        add.show();
        QVERIFY(button->isEnabled());
        m_opened.clear();
        button->click();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().source, source);
        QCOMPARE(m_opened.first().mode, 1);
        QCOMPARE(m_opened.first().callerCode, 1);
        QCOMPARE(m_opened.first().form, &add);
        shot(&add, code + QStringLiteral("gladd_source"));

        // A save disables it with the line bar; 开新单 enables it again.
        typeLine(add, QStringLiteral("SP01"), QStringLiteral("2"));
        // The save needs a line, hence typeLine() before it. Afterwards the line bar is locked,
        // and SpeedButton7 stands as a second sample beside the source button.
        QVERIFY(add.save());
        QVERIFY(!button->isEnabled());
        QVERIFY(!add.control(QStringLiteral("SpeedButton7"))->isEnabled());
        qobject_cast<QToolButton *>(add.control(QStringLiteral("SpeedButton1")))->click();
        QVERIFY(button->isEnabled());

        // The modify form: enabled while editing, CallerCode 2, disabled by its save.
        DocumentEntryForm modify(t, DocumentEntryForm::Mode::Modify, a.db(), list.get());
        // The list's current row is the document the add form has just saved, so the modify form
        // has something to open. The mode handed to the picker changes from 1 to 2, which tells it
        // apart from the add form.
        modify.setServerClock(serverClock());
        modify.show();
        auto *modifyButton = qobject_cast<QToolButton *>(modify.control(QStringLiteral("SpeedButton89")));
        QVERIFY(modifyButton && modifyButton->isEnabled());
        QCOMPARE(modifyButton->text(), caption);
        m_opened.clear();
        modifyButton->click();
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first().source, source);
        QCOMPARE(m_opened.first().mode, 2);
        QCOMPARE(m_opened.first().callerCode, 2);
        QCOMPARE(m_opened.first().form, &modify);
        // Unlike the add form, the test starts nothing new after this save: the button stays
        // disabled.
        QVERIFY(modify.save());
        QVERIFY(!modifyButton->isEnabled());
    }

    // Opens the lists of two types with a term and two without. Each type has its own header
    // table, so the fixed numbers of insertDocument() do not collide within the one account set.
    void listScreens()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seed(a.db());
        for (const QString &code : {QStringLiteral("cgdd"), QStringLiteral("xsch"), QStringLiteral("cgth"), QStringLiteral("xshh")}) {
            const DocumentType &t = DocumentTypes::get(code);
            insertDocument(a.db(), t);
            if (!t.termLabel.isEmpty())
                a.db().exec(QStringLiteral("UPDATE %1 SET fkqx = ?").arg(t.headerTable()), {QDateTime(QDate(2025, 4, 30), QTime(0, 0))});
            auto list = openList(a.db(), code);
            list->resize(1100, 600);
            list->show();
            QCOMPARE(list->headerGrid()->currentValue("wldwmc").toString(), QStringLiteral("甲公司"));
            // The list must show the date it read from the database. Types without a term have no
            // such value and skip both the update and this check.
            if (!t.termLabel.isEmpty())
                QCOMPARE(list->headerGrid()->currentValue("fkqx").toDateTime().date(), QDate(2025, 4, 30));
            QCOMPARE(list->lineGrid()->rowCount(), 1);
            shot(list.get(), code + QStringLiteral("gl"));
        }
    }

private:
    // One recorded opening of a source picker. mode comes with the call and callerCode from the
    // global, so a difference between the two becomes visible.
    struct Opened {
        QString source;
        int mode = 0;        // the call's CallerCode[1]
        int callerCode = 0;  // CallerCode[1] as the picker found it
        DocumentEntryForm *form = nullptr;
    };
    QList<Opened> m_opened;
};

// QTEST_MAIN supplies a main() with a QApplication, which the widgets need. Because the class with
// Q_OBJECT is defined in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestTradeDocuments)
#include "test_trade_documents.moc"
