// The stock-take's detail and summary reports and its list query: the audit-date range besides the
// count dates, the summary's inner join and sums as stored.
#include "stocktakefixture.h"
#include "testdb.h"

#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/report/report.h"
#include "shell/gridkit/gridprint.h"
#include "stock/reports/documentprint.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "stock/posting/stocktakereplace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QDateEdit>
#include <QtTest>

using namespace kv;
using namespace postingtest;
using namespace stocktaketest;

namespace {

// Checks the stock-take's detail and summary queries, the list with its query form, the report
// forms and the print items against data saved and audited through the program's own posting. Each
// test opens a fresh account set and lets counts() build the same three documents, so all expected
// figures come from that one fixture. Query tests run the SQL directly and compare rows; form
// tests fill a find form, call confirm() and read the grid it feeds. The print test also redirects
// shared state, the preview hook and KORVANE_HOME, and puts both back before its final checks.
const DocumentType &sppd() { return DocumentTypes::get(QStringLiteral("sppd")); }

// P1 and P2 count W1 (G1 10 -> 12, G2 4 -> 4) and are audited; P3 counts the empty W2 (no lines)
// and stays unaudited. All dated 10 March 2025, audited today.
struct Fixture {
    // Document numbers as saveCount returned them; tests compare them with the djbh column.
    QString p1, p2, p3;
};
// The order of steps matters: each audit changes the book stock that the next count starts from.
// G2 is not named in c.counts but still gets a line, with its book quantity as the counted one.
Fixture counts(Database &db)
{
    addWarehouse(db, "W1", "仓库1");
    addWarehouse(db, "W2", "仓库2");
    addGoods(db, "G1", 1);
    // The last argument ends up as the price of the amounts: G2 counted twice at 4 gives 8 pieces
    // and 16 in the summary.
    addGoods(db, "G2", 2);
    setStock(db, "G1", "W1", 10, 0);
    setStock(db, "G2", "W1", 4, 0);
    Fixture f;
    Count c;
    c.counts = {{"G1", 12}};
    f.p1 = saveCount(db, c);
    // Must precede the second save. P1's difference is 12 - 10 = 2 and P2's is 13 - 12 = 1;
    // without this audit P2 would start from 10 again.
    posting::StatusOperations(db, sppd()).apply(posting::Op::Audit, f.p1);
    c.counts = {{"G1", 13}};  // the book is 12 now
    f.p2 = saveCount(db, c);
    posting::StatusOperations(db, sppd()).apply(posting::Op::Audit, f.p2);
    // Left unaudited so that a test can tell an audit-date condition from none.
    f.p3 = saveCount(db, {}, QStringLiteral("仓库2"));
    return f;
}

// The count dates of March 2025; the to-date inclusive.
ReportCriteria march()
{
    ReportCriteria c;
    c.period.from = QDate(2025, 3, 1);
    // The very day the counts carry, so an exclusive upper bound would lose all three.
    c.period.to = QDate(2025, 3, 10);
    c.period.hasFrom = c.period.hasTo = true;
    return c;
}

// Keeps the query's order and repeated values, so a comparison also pins the sorting and the
// number of rows per document.
QStringList column(Database &db, const ReportSql &q, const QString &field)
{
    QStringList out;
    QSqlQuery r = db.exec(q.sql, q.params);
    while (r.next())
        out << r.value(field).toString();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase once before the others; a
// slot with the suffix _data supplies the rows for the test it is named after.
class TestStockTakeReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerStockTakeForms();
        standardSettings();
    }
    void detailWithAuditDates();
    void summarySumsAsStored();
    void listQueryByAuditDate();
    void reportFormsFilterAndPrint_data();
    void reportFormsFilterAndPrint();
    void listColumnsAndQueryBoxes();
    void damagedTemplateIsReported_data();
    void damagedTemplateIsReported();
};

void TestStockTakeReports::detailWithAuditDates()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const Fixture f = counts(db);
    const SqlDialect &d = db.dialect();
    // Not voided, audited or not; a stock-take without lines gives one row.
    ReportSql q = ReportQueries::detail(sppd(), d, march());
    QVERIFY(q.ok);
    // Two goods lines each for P1 and P2 and a single row for P3: 2 + 2 + 1 = 5, in the order the
    // counts were saved.
    QCOMPARE(column(db, q, "djbh"), (QStringList{f.p1, f.p1, f.p2, f.p2, f.p3}));
    QSqlQuery r = db.exec(q.sql, q.params);
    QVERIFY(r.next());
    // indexOf gives -1 for a column the query does not select; the name is passed on as the
    // failure message.
    for (const char *field : {"qcsl", "kcsl", "pdsl", "sysl", "qcje", "kcje", "pdje", "syje", "shrq", "dj"})
        QVERIFY2(r.record().indexOf(QString::fromLatin1(field)) >= 0, field);
    // Any audit date ticked drops the unaudited stock-take; the to-date is inclusive.
    ReportConditions audit;
    // Only the upper bound is set. P3 must fall out although it has no audit day that could be too
    // late.
    ReportPeriod p;
    p.to = QDate::currentDate();
    p.hasTo = true;
    audit.addPeriod(QStringLiteral("a.shrq"), p);
    QCOMPARE(column(db, ReportQueries::detail(sppd(), d, march(), audit), "djbh"), (QStringList{f.p1, f.p1, f.p2, f.p2}));
    // A malformed warehouse text names the stock-take's box.
    ReportCriteria bad = march();
    // A closing slash without an opening one is malformed. The refusal comes back in the result,
    // as ok = false with a message, not as an exception.
    bad.warehouse = QStringLiteral("仓库1/");
    q = ReportQueries::detail(sppd(), d, bad);
    QVERIFY(!q.ok);
    QCOMPARE(q.message, QStringLiteral("盘点仓库不规范!"));
}

// G1: book 10 + 12 = 22, counted 12 + 13 = 25, difference 2 + 1 = 3, amount 25 at price 1. G2: 4 +
// 4 = 8 both ways, difference 0, amount 8 at price 2 = 16.
void TestStockTakeReports::summarySumsAsStored()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    counts(db);
    const ReportSql q = ReportQueries::summary(sppd(), db.dialect(), march());
    QVERIFY(q.ok);
    QSqlQuery r = db.exec(q.sql, q.params);
    // The sums pass through double and QString::number, so 22 and 22.00 read alike whatever scale
    // an engine returns.
    QStringList rows;
    while (r.next())
        rows << QStringLiteral("%1 %2 %3 %4 %5").arg(r.value("spbh").toString(), QString::number(r.value("sumkcsl").toDouble()),
                                                     QString::number(r.value("sumpdsl").toDouble()), QString::number(r.value("sumsysl").toDouble()),
                                                     QString::number(r.value("sumpdje").toDouble()));
    // Two audited counts of the same goods add up; the empty count gives no row.
    QCOMPARE(rows, (QStringList{"G1 22 25 3 25", "G2 8 8 0 16"}));
}

// The query form is given the list it serves; confirm() refills that list's header grid, which is
// where the result is read.
void TestStockTakeReports::listQueryByAuditDate()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const Fixture f = counts(db);
    ScriptedDialogs dialogs;
    Tsp_sppdgl_frm list(db);
    // Unfiltered on opening: audited or not, all three counts are listed.
    QCOMPARE(list.headerGrid()->rowCount(), 3);
    Tsp_sppdglfind_frm find(db, &list);
    find.show();
    auto *from = find.findChild<QCheckBox *>(QStringLiteral("CheckBox5"));
    QVERIFY(from);
    // The audit date must start unticked, or a first query would silently leave out unaudited
    // counts.
    QVERIFY(!from->isChecked());
    from->setChecked(true);
    find.findChild<QDateEdit *>(QStringLiteral("DateTimePicker5"))->setDate(QDate::currentDate());
    QVERIFY(find.confirm());
    // P1 and P2 were audited today; P3 has no audit date to compare.
    QCOMPARE(list.headerGrid()->rowCount(), 2);
    QStringList numbers{list.headerGrid()->value(0, "djbh").toString(), list.headerGrid()->value(1, "djbh").toString()};
    // The list puts the latest count first, the reverse of the detail report.
    QCOMPARE(numbers, (QStringList{f.p2, f.p1}));
}

// The report forms as the operator runs them: the filter form's boxes under their names, the count
// dates ticked and the audit dates not; ticking an audit date drops the unaudited count; a malformed
// warehouse text keeps the last result. The shipped template prints columns the report has.
void TestStockTakeReports::reportFormsFilterAndPrint_data()
{
    QTest::addColumn<bool>("detail");
    QTest::addColumn<int>("all");      // rows with the count dates of March
    QTest::addColumn<int>("audited");  // rows with an audit date up to today
    // The detail report loses P3's one row, 5 to 4. The summary has a row per goods, G1 and G2,
    // and P3 never had one there, so it stays at 2.
    QTest::newRow("detail") << true << 5 << 4;
    QTest::newRow("summary") << false << 2 << 2;
}

void TestStockTakeReports::reportFormsFilterAndPrint()
{
    QFETCH(bool, detail);
    QFETCH(int, all);
    QFETCH(int, audited);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    counts(db);
    ScriptedDialogs dialogs;
    // Both branches are cast to the base class because two unrelated pointer types have no common
    // type in a conditional expression.
    std::unique_ptr<DocumentReportForm> report(detail ? static_cast<DocumentReportForm *>(new Tsp_sppdmx_frm(db))
                                                      : static_cast<DocumentReportForm *>(new Tsp_sppdhz_frm(db)));
    QCOMPARE(report->windowTitle(), detail ? QStringLiteral("商品盘点明细表") : QStringLiteral("商品盘点汇总表"));
    // Declared after the report, so it is destroyed before the form it feeds.
    std::unique_ptr<QDialog> dialog(report->createFindForm());
    auto *find = qobject_cast<StockTakeFindForm *>(dialog.get());
    QVERIFY(find);
    find->show();
    for (const char *name : {"Edit50", "Edit51", "Edit52", "Edit53", "Edit54", "Edit12", "Edit1", "Edit5", "Edit6"})
        QVERIFY2(find->findChild<QLineEdit *>(QString::fromLatin1(name)), name);
    for (const char *name : {"ComboBox50", "ComboBox1", "ComboBox2", "ComboBox3"})
        QVERIFY2(find->findChild<QComboBox *>(QString::fromLatin1(name)), name);
    for (const char *name : {"DateTimePicker1", "DateTimePicker2", "DateTimePicker5", "DateTimePicker6"})
        QVERIFY2(find->findChild<QDateEdit *>(QString::fromLatin1(name)), name);
    // The member the code uses and the box found by name must be one and the same widget.
    QCOMPARE(find->auditFrom, find->findChild<QDateEdit *>("DateTimePicker5"));
    QStringList captions;
    for (const QLabel *l : find->findChildren<QLabel *>())
        captions << l->text();
    // contains() on a string list compares whole texts, so 库存单位 is not taken for 单位.
    QVERIFY(captions.contains(QStringLiteral("库存单位")) && !captions.contains(QStringLiteral("单位")));
    QVERIFY(captions.contains(QStringLiteral("盘点仓库")) && captions.contains(QStringLiteral("审核日期")));
    QVERIFY(find->fromOn->isChecked() && find->toOn->isChecked());
    QVERIFY(!find->auditFromOn->isChecked() && !find->auditToOn->isChecked());
    QCOMPARE(find->auditFrom->date(), find->fromDate->date());
    // A picture is saved only when KORVANE_SHOTS names a directory; the engine's name in the file
    // keeps the runs apart.
    if (const QString dir = qEnvironmentVariable("KORVANE_SHOTS"); !dir.isEmpty())
        find->grab().save(QStringLiteral("%1/stocktake-%2find-%3.png").arg(dir, detail ? "mx" : "hz", kvtest::engineName()));

    find->fromDate->setDate(QDate(2025, 3, 1));
    find->toDate->setDate(QDate(2025, 3, 31));
    QVERIFY(find->confirm());
    QCOMPARE(report->grid->rowCount(), all);
    // The tick stays set, so the refused query further down is also compared with the audited row
    // count.
    find->auditToOn->setChecked(true);
    find->auditTo->setDate(QDate::currentDate());
    QVERIFY(find->confirm());
    QCOMPARE(report->grid->rowCount(), audited);
    find->findChild<QComboBox *>("ComboBox3")->setEditText(QStringLiteral("仓库1/"));
    QVERIFY(!find->confirm());
    QCOMPARE(dialogs.lastText(), QStringLiteral("盘点仓库不规范!"));
    QCOMPARE(report->grid->rowCount(), audited);

    report::Template t;
    QString error;
    QVERIFY2(t.load(QStringLiteral(KV_TEMPLATE_DIR "/sp_%1.frf").arg(detail ? "sppdmx" : "sppdhz"), &error), qPrintable(error));
    // Without columns the loop at the end would pass having compared nothing.
    QVERIFY(!t.columns.isEmpty());
    // The grid may have more columns than the template; each template column must be among the
    // grid's.
    QStringList shown;
    for (const GridColumn &c : report->grid->columns())
        shown << c.field;
    for (const report::Column &c : t.columns)
        QVERIFY2(shown.contains(c.field), qPrintable(c.field));
}

// The list's header grid: 单据编号, 盘点仓库 (the count under it), 盘点日期, then the total, wide
// enough to show a warehouse's whole amount; the query form's remark box is Edit12 and filters.
void TestStockTakeReports::listColumnsAndQueryBoxes()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const Fixture f = counts(db);
    // Written straight to the table, because the fixture's own totals are too short to test the
    // column's width.
    db.exec("UPDATE sp_sppdb SET ze = 18032154.75, bz = '年终盘点' WHERE djbh = ?", {f.p1});
    ScriptedDialogs dialogs;
    Tsp_sppdgl_frm list(db);
    list.resize(1000, 500);
    list.show();
    const QList<GridColumn> columns = list.headerGrid()->columns();
    QStringList fields;
    for (const GridColumn &c : columns)
        fields << c.field;
    QCOMPARE(fields.mid(0, 4), (QStringList{"djbh", "ckmc", "kdrq", "ze"}));
    QCOMPARE(columns[1].title, QStringLiteral("盘点仓库"));
    QCOMPARE(columns[2].title, QStringLiteral("盘点日期"));
    QCOMPARE(list.headerGrid()->footerText("djbh", 0), QStringLiteral("记录数"));
    QCOMPARE(list.headerGrid()->footerText("ckmc", 0), QStringLiteral("3"));
    // The row is looked up by number and not assumed, since the list's sorting decides where P1
    // stands; -1 means it was not found.
    int row = -1;
    for (int r = 0; r < list.headerGrid()->rowCount(); ++r)
        if (list.headerGrid()->value(r, "djbh").toString() == f.p1)
            row = r;
    QVERIFY(row >= 0);
    const QString shown = list.headerGrid()->displayText(row, "ze");
    QCOMPARE(shown, QStringLiteral("18032154.75"));
    QTableView *view = list.headerGrid()->view();
    // Column 3 is the total, as the field order checked above fixes. The text is measured in the
    // view's own font, with 12 pixels to spare.
    QVERIFY2(view->fontMetrics().horizontalAdvance(shown) + 12 <= view->columnWidth(3), qPrintable(QString::number(view->columnWidth(3))));
    if (const QString dir = qEnvironmentVariable("KORVANE_SHOTS"); !dir.isEmpty())
        list.grab().save(QStringLiteral("%1/stocktake-list-%2.png").arg(dir, kvtest::engineName()));

    Tsp_sppdglfind_frm find(db, &list);
    find.show();
    QVERIFY(find.findChild<QLineEdit *>(QStringLiteral("Edit12")));
    QVERIFY(!find.findChild<QLineEdit *>(QStringLiteral("Edit2")));
    // Part of the remark is enough: 年终 finds 年终盘点, which P1 alone carries.
    find.findChild<QLineEdit *>(QStringLiteral("Edit12"))->setText(QStringLiteral("年终"));
    QVERIFY(find.confirm());
    QCOMPARE(list.headerGrid()->rowCount(), 1);
    QCOMPARE(list.headerGrid()->value(0, "djbh").toString(), f.p1);
}

// A damaged template is not skipped in silence: 商品盘点打印 of the list and the print items of
// both reports show the failure, naming the file, and open no preview.
void TestStockTakeReports::damagedTemplateIsReported_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("file");
    QTest::newRow("商品盘点打印") << "list" << "sp_sppdgl.frf";
    QTest::newRow("商品盘点明细表打印") << "detail" << "sp_sppdmx.frf";
    QTest::newRow("商品盘点汇总表打印") << "summary" << "sp_sppdhz.frf";
}

void TestStockTakeReports::damagedTemplateIsReported()
{
    QFETCH(QString, form);
    QFETCH(QString, file);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    counts(db);
    installDocumentPrinting();
    QTemporaryDir home;
    // Set before userFile is asked for the path, so the damaged file lands in the temporary
    // directory.
    qputenv("KORVANE_HOME", home.path().toUtf8());
    const QString damaged = userFile(QStringLiteral("report/") + file);
    // QFile creates a file but not its directories.
    QVERIFY(QDir().mkpath(QFileInfo(damaged).absolutePath()));
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("FRF binary of another program");
    // Closing writes the buffered bytes out before the template is loaded.
    f.close();
    int previews = 0;
    report::ReportUi::instance().preview = [&](const report::Template &, const report::Data &) { ++previews; };
    ScriptedDialogs dialogs;
    // QAction::trigger does nothing on a disabled action, so without the right no message would
    // appear at all.
    CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};  // every print item enabled
    if (form == QLatin1String("list")) {
        Tsp_sppdgl_frm list(db);
        list.show();
        QMenu *menu = list.findChild<QMenu *>(QStringLiteral("PopupMenu1"));
        QVERIFY(menu);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("商品盘点打印"));
        // Triggered directly, since popping the menu up would wait for a click.
        menu->actions().first()->trigger();
    } else {
        std::unique_ptr<DocumentReportForm> report(form == QLatin1String("detail") ? static_cast<DocumentReportForm *>(new Tsp_sppdmx_frm(db))
                                                                                  : static_cast<DocumentReportForm *>(new Tsp_sppdhz_frm(db)));
        report->show();
        report->print->printAction()->trigger();
    }
    // Put back before the checks below: a failing QCOMPARE returns at once, and the hook would
    // then keep a reference to a counter that is gone.
    report::ReportUi::instance().preview = nullptr;
    qunsetenv("KORVANE_HOME");
    standardSettings();
    QCOMPARE(previews, 0);
    // Exactly one message: the failure is neither swallowed nor reported twice.
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown.first().text, QStringLiteral("加载打印模板") + damaged + QStringLiteral("时出现错误!"));
    QCOMPARE(dialogs.shown.first().caption, QCoreApplication::applicationName());
}

QTEST_MAIN(TestStockTakeReports)
#include "test_stocktake_reports.moc"
