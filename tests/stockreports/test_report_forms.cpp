// The report forms and document printing driven offscreen: the daily, monthly, detail and summary
// forms through their find forms (results, refused filters, failures, colours, dates, rights), and
// a document printed from its list and from its modify form with the memo map of its type, the
// printed report written as PDF. KV_REPORT_SHOTS=<dir> saves screenshots and the PDFs.
#include "reportfixture.h"
#include "platform/dialogs.h"
#include "platform/report/report.h"
#include "shell/gridkit/gridprint.h"
#include "shell/helpers.h"
#include "stock/docs/stockdocforms.h"
#include "stock/reports/documentprint.h"
#include "stock/reports/reportforms.h"
#include "testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QApplication>
#include <QtTest>

using namespace kv;
using rfx::Header;
using rfx::Line;

namespace {

// Seconds are 0, and without h and min the result is midnight, which the grids and memos show as a
// bare date.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

QString shotDir() { return qEnvironmentVariable("KV_REPORT_SHOTS"); }

// Does nothing unless KV_REPORT_SHOTS is set. The engine name in the file name keeps the pictures
// of runs on different engines apart.
void shot(QWidget *w, const QString &name)
{
    if (shotDir().isEmpty())
        return;
    QDir().mkpath(shotDir());
    w->grab().save(shotDir() + "/" + name + "_" + kvtest::engineName() + ".png");
}

// Captures what a print action would preview.
struct PreviewCapture {
    int calls = 0;
    report::Template tpl;
    report::Data data;
    // The hook keeps a pointer to this object, so a capture must stay where it was built until its
    // destructor runs, and it has to exist before the print action is triggered.
    PreviewCapture()
    {
        report::ReportUi::instance().preview = [this](const report::Template &t, const report::Data &d) {
            ++calls;
            tpl = t;
            data = d;
        };
    }
    // Clears the hook instead of restoring an earlier one, so the lifetimes of two captures must
    // not overlap.
    ~PreviewCapture() { report::ReportUi::instance().preview = nullptr; }
    // Written as PDF (always, into a temporary folder unless shots are kept); its page count.
    int pdf(const QString &name) const
    {
        const QString dir = shotDir().isEmpty() ? QDir::tempPath() : shotDir();
        QDir().mkpath(dir);
        // Renders the template and data of the latest preview; earlier ones have been overwritten,
        // while calls still counts them.
        report::Renderer r(tpl, data);
        const QString path = dir + "/" + name + "_" + kvtest::engineName() + ".pdf";
        // A failed write and an empty file both give 0, so a test that expects 1 page fails in
        // either case.
        if (!r.writePdf(path))
            return 0;
        return QFileInfo(path).size() > 0 ? r.pageCount() : 0;
    }
};

// Builds three stock-in documents that each sit on an edge: KJ001 in the last minute of 29
// February and audited, KJ002 voided as well as audited, KJ003 neither and with quantity 0. Many
// expected numbers below are sums over these lines, so a changed quantity or amount here has to be
// followed through the tests.
void fixture(Database &db)
{
    rfx::seed(db);
    db.exec("INSERT INTO sp_wldwb (wldwbh, wldwmc, dz, dh, cz, ty) VALUES ('DW01', '甲公司', '北京路1号', '010-1', '010-2', 'N')");
    db.exec("INSERT INTO sp_wldw_lxrb (wldwbh, xm, bm, lxdh) VALUES ('DW01', '王五', '采购部', '139')");
    Header h1;
    h1.djbh = "KJ001", h1.kdrq = at(2024, 2, 29, 23, 59), h1.sfsh = "Y", h1.jbrbh = "RY01", h1.jbrxm = "张三";
    h1.wldwbh = "DW01", h1.wldwmc = "甲公司", h1.czyxm = "王保存";
    // The two lines add up to 10 + 24 = 34 stock units and 15 + 48 = 63 in amount. The second
    // line's name 螺母 differs from the master's 螺帽, and its unit 箱 from the master's 个.
    rfx::document(db, "sprk", h1, {Line{"SP01", "螺丝", "6901", "M3", "个", "01", 10, 1.5, 15, 10, "红色"},
                                   Line{"SP02", "螺母", "6902", "M4", "箱", "0102", 2, 24, 48, 24, ""}});
    // rfx::document does not write the address, contact and remark columns, so they are added
    // afterwards; printFromList expects them in its memos.
    db.exec("UPDATE sp_sprkb SET dz = '北京路1号', dh = '010-1', cz = '010-2', lxr_xm = '王五', lxr_bm = '采购部', lxr_lxdh = '139', "
            "bz = '月底到货' WHERE djbh = 'KJ001'");
    Header h2;
    // Audited and voided together, so that the colour test can show which of the two marks wins.
    // The quantity 99 makes it plain when a voided document slips into a sum: 34 would become 133.
    h2.djbh = "KJ002", h2.kdrq = at(2024, 2, 29), h2.sfsh = "Y", h2.sfzf = "Y", h2.czyxm = "赵作废";
    rfx::document(db, "sprk", h2, {Line{"SP01", "螺丝", "6901", "M3", "个", "01", 99, 1, 99, 99, ""}});
    Header h3;
    // An amount of 5 on quantity 0 gives the monthly average a zero divisor.
    h3.djbh = "KJ003", h3.kdrq = at(2024, 2, 10, 9), h3.czyxm = "王保存";
    rfx::document(db, "sprk", h3, {Line{"SP03", "垫片", "7903", "D8", "个", "02", 0, 0, 5, 0, ""}});
}

} // namespace

// The slots drive real forms through their public widgets and read the outcome from the grid, from
// the scripted dialogs or from a PreviewCapture. Those that need data open an account set of their
// own, so rows written by one slot are not counted on by another.
class TestReportForms : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each slot and before each data row of a slot, so a user or rights
    // string changed by one run does not reach the next.
    void init()
    {
        rfx::asAdministrator();
        // This name differs from 王保存, who saved the documents, so a printed Memo18 tells which of
        // the two it was taken from.
        CurrentUser.czyxm = QStringLiteral("李打印");
        installDocumentPrinting();
    }

    void dailyThroughFindForm();
    void monthlyThroughFindForm();
    void refusedFilterKeepsLastResult();
    void failedQueryEmptiesGrid();
    void detailFormDatesAndColours();
    void summaryThroughFindForm();
    void rightsGateReportControls_data();
    void rightsGateReportControls();
    void reportPrintsRows();
    void registeredWithMenu();
    void gridsShowWholeValues_data();
    void gridsShowWholeValues();
    void findFormsTakeTypingInTheirFirstBox_data();
    void findFormsTakeTypingInTheirFirstBox();
    void enterInADateBoxRunsAndKeepsTheFocus_data();
    void enterInADateBoxRunsAndKeepsTheFocus();
    void criteriaFindFormTabsInItsOrder();

    void printFromList();
    void printFromListFollowsCurrentHeader();
    void printFromEntryForm();
    void largeAmountsExactThroughAddForm();
    void entryContactMemo_data();
    void entryContactMemo();
    void templateWithoutCompanyMemoPrints();
    void memoMapPerType();
};

// Runs the daily report for 29 February and then for 1 March from the same open find form, the
// second time to see the grid emptied by a query without rows.
void TestReportForms::dailyThroughFindForm()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    Tsp_sprkrbb_frm form(a.db());
    form.resize(1000, 500);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("商品入库日报表"));
    QCOMPARE(form.grid->rowCount(), 0);  // opens empty, with its columns
    QVERIFY(form.grid->rows().fieldIndex("avgwqsdj") >= 0);
    std::unique_ptr<QDialog> d(form.createFindForm());
    // The cast also checks that createFindForm built the find form belonging to this report, and
    // not just some dialog.
    auto *find = dynamic_cast<Tsp_sprkrbbfind_frm *>(d.get());
    QVERIFY(find);
    find->show();
    QCOMPARE(find->date->date(), QDate::currentDate());
    QVERIFY(find->warehouseCombo->findText("二号仓") >= 0);
    QVERIFY(find->typeCombo->findText("采购入库") >= 0);
    shot(find, "sprkrbbfind");
    find->date->setDate(QDate(2024, 2, 29));
    QCOMPARE(find->date->text(), QStringLiteral("2024年2月29日"));  // the long date, no weekday
    shot(find, "sprkrbbfind_date");
    QVERIFY(find->confirm());
    QVERIFY(find->isVisible());  // stays open for the next query
    // The voided KJ002 is left out; KJ001 at 23:59 counts.
    QCOMPARE(rfx::column(form.grid->rows(), "spbh"), (QStringList{"SP01", "SP02"}));
    // 10 个 plus 2 箱 counted as 24 stock units gives 34; the amounts 15 and 48 give 63.
    QCOMPARE(form.grid->footerText("sumsl", 1), QStringLiteral("34"));
    QCOMPARE(form.grid->footerText("sumwqsje", 1), QStringLiteral("63"));
    // SP01's amount 15 divided by its quantity 10.
    QCOMPARE(form.grid->displayText(0, "avgwqsdj"), QStringLiteral("1.5"));
    shot(&form, "sprkrbb");
    // One day later nothing matches, although KJ001 is only a minute away from this date.
    find->date->setDate(QDate(2024, 3, 1));
    QVERIFY(find->confirm());
    QCOMPARE(form.grid->rowCount(), 0);
    // With no rows left the footer under spbh reads 0 and is not blank.
    QCOMPARE(form.grid->footerText("spbh", 1), QStringLiteral("0"));
}

void TestReportForms::monthlyThroughFindForm()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    Tsp_sprkybb_frm form(a.db());
    form.resize(1000, 500);
    form.show();
    std::unique_ptr<QDialog> d(form.createFindForm());
    auto *find = dynamic_cast<Tsp_sprkybbfind_frm *>(d.get());
    QVERIFY(find);
    find->show();
    // The month is chosen through a date box that starts on day 1 and has no calendar popup.
    QCOMPARE(find->date->date().day(), 1);
    QVERIFY(!find->date->calendarPopup());
    shot(find, "sprkybbfind");
    find->date->setDate(QDate(2024, 2, 1));
    QVERIFY(find->confirm());
    // The whole month takes in KJ003 of 10 February, so SP03 joins the two goods of the daily
    // report.
    QCOMPARE(rfx::column(form.grid->rows(), "spbh"), (QStringList{"SP01", "SP02", "SP03"}));
    // SP03's quantity sums to 0: its average is empty and the report still ran.
    const int r = rfx::rowOf(form.grid->rows(), "spbh", "SP03");
    // The cell has to be null and not 0: an amount of 5 over a quantity of 0 has no average, while
    // the amount itself still shows in its column.
    QVERIFY(form.grid->value(r, "avgwqsdj").isNull());
    QCOMPARE(form.grid->displayText(r, "avgwqsdj"), QString());
    QCOMPARE(form.grid->displayText(r, "sumwqsje"), QStringLiteral("5"));
    shot(&form, "sprkybb");
}

// A filter refused by its own check must leave the grid as it was, unlike a query that fails while
// it runs, which empties the grid.
void TestReportForms::refusedFilterKeepsLastResult()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    ScriptedDialogs dialogs;
    Tsp_spckrbb_frm out(a.db());
    Tsp_sprkrbb_frm form(a.db());
    std::unique_ptr<QDialog> d(form.createFindForm());
    auto *find = static_cast<PeriodFindForm *>(d.get());
    find->date->setDate(QDate(2024, 2, 29));
    QVERIFY(find->confirm());
    QCOMPARE(form.grid->rowCount(), 2);
    // A slash inside the warehouse text is enough for the refusal, even though both halves are
    // names of existing warehouses.
    find->warehouseCombo->setCurrentText("一号仓/二号仓");
    QVERIFY(!find->confirm());
    // The whole list is compared, so the earlier successful query must have shown no message and
    // the refusal exactly one.
    QCOMPARE(dialogs.texts(), QStringList{"入库仓库不规范!"});
    QCOMPARE(dialogs.shown.value(0).caption, QStringLiteral("信息框"));
    QCOMPARE(form.grid->rowCount(), 2);
    // The stock-out twin names its own box.
    std::unique_ptr<QDialog> o(out.createFindForm());
    auto *outFind = static_cast<PeriodFindForm *>(o.get());
    // Here the slash stands at the front, so its position in the text does not matter.
    outFind->typeCombo->setCurrentText("/销售出库");
    QVERIFY(!outFind->confirm());
    QCOMPARE(dialogs.lastText(), QStringLiteral("出库类别不规范!"));
}

void TestReportForms::failedQueryEmptiesGrid()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    ScriptedDialogs dialogs;
    Tsp_sprkhz_frm form(a.db());
    std::unique_ptr<QDialog> d(form.createFindForm());
    auto *find = static_cast<CriteriaFindForm *>(d.get());
    // The date limits are taken off because they start at the current month, which would shut out
    // the documents of 2024 and leave no rows to lose.
    find->fromOn->setChecked(false);
    find->toOn->setChecked(false);
    QVERIFY(find->confirm());
    QVERIFY(form.grid->rowCount() > 0);
    // Renaming a table the report reads makes the statement fail in the database itself, after the
    // filters have been accepted.
    a.db().exec("ALTER TABLE sp_spb RENAME TO sp_spb_gone");
    QVERIFY(!find->confirm());
    // The form's message, then the cause in the system's words, naming the table.
    QCOMPARE(dialogs.lastText(), QStringLiteral("查询过程中出现错误!\n数据库中没有数据表sp_spb,账套不完整,请数据库管理员修复!"));
    // The rows of the earlier good query must be gone, so that they cannot be taken for the answer
    // to the failed one.
    QCOMPARE(form.grid->rowCount(), 0);
    // Gives the table its name back while the form and the account set are still alive.
    a.db().exec("ALTER TABLE sp_spb_gone RENAME TO sp_spb");
}

void TestReportForms::detailFormDatesAndColours()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    Tsp_sprkmx_frm form(a.db());
    form.resize(1100, 500);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("商品入库明细表"));
    std::unique_ptr<QDialog> d(form.createFindForm());
    auto *find = dynamic_cast<Tsp_sprkmxfind_frm *>(d.get());
    QVERIFY(find);
    find->show();
    // Defaults: 作废 "N", 审核 empty, the current month ticked.
    QCOMPARE(find->combo("ComboBox52")->currentText(), QStringLiteral("N"));
    QCOMPARE(find->combo("ComboBox51")->currentText(), QString());
    QVERIFY(find->fromOn->isChecked() && find->toOn->isChecked());
    // The start date defaults to the first day of the current month, so the test has to set both
    // dates itself to reach February 2024.
    QCOMPARE(find->fromDate->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    QVERIFY(find->combo("ComboBox50")->findText("箱") >= 0);
    shot(find, "sprkmxfind");
    find->fromDate->setDate(QDate(2024, 2, 1));
    find->toDate->setDate(QDate(2024, 2, 29));
    // An empty box means no condition. With the default "N" the voided KJ002 would be missing and
    // the grid would have three rows, not four.
    find->combo("ComboBox52")->setCurrentText(QString());  // voided ones too
    QVERIFY(find->confirm());
    // One row per document line: KJ001 has two lines and therefore appears twice.
    QCOMPARE(rfx::column(form.grid->rows(), "djbh"), (QStringList{"KJ001", "KJ001", "KJ002", "KJ003"}));
    // The date with its time only when it is not midnight.
    QCOMPARE(form.grid->displayText(0, "kdrq"), QStringLiteral("2024-02-29 23:59:00"));
    QCOMPARE(form.grid->displayText(2, "kdrq"), QStringLiteral("2024-02-29"));
    // 10 + 24 + 99 + 0 stock units; the voided 99 counts here because the filter let KJ002 in.
    QCOMPARE(form.grid->footerText("kcsl", 1), QStringLiteral("133"));
    // Voided red (though audited), audited blue, others plain.
    auto colour = [&](int row) {
        // The argument is a row of the row set, and displayRow turns it into the model's row
        // before the index is built.
        return form.grid->model()->data(form.grid->model()->index(form.grid->model()->displayRow(row), 0), Qt::ForegroundRole).value<QColor>();
    };
    // KJ002 carries both marks, so red for voided has to be decided before blue for audited.
    QCOMPARE(colour(2), QColor(255, 0, 0));
    QCOMPARE(colour(0), QColor(0, 0, 255));
    QVERIFY(colour(3) != QColor(255, 0, 0) && colour(3) != QColor(0, 0, 255));
    form.grid->setCurrentRow(1);
    shot(&form, "sprkmx");
    // Lower-case letters typed into the number box become capitals.
    QTest::keyClicks(find->edit("Edit61"), "kj003");
    QCOMPARE(find->edit("Edit61")->text(), QStringLiteral("KJ003"));
    QVERIFY(find->confirm());
    // The dates and the emptied 作废 box still apply; the number only narrows the four rows down to
    // the line of KJ003.
    QCOMPARE(rfx::column(form.grid->rows(), "djbh"), QStringList{"KJ003"});
}

void TestReportForms::summaryThroughFindForm()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    Tsp_sprkhz_frm form(a.db());
    form.resize(1000, 500);
    form.show();
    std::unique_ptr<QDialog> d(form.createFindForm());
    auto *find = dynamic_cast<Tsp_sprkhzfind_frm *>(d.get());
    QVERIFY(find);
    find->show();
    shot(find, "sprkhzfind");
    find->fromDate->setDate(QDate(2024, 2, 1));
    find->toDate->setDate(QDate(2024, 2, 29));
    // Category 01 also takes in goods of 0102, its subcategory, so SP02 stays while SP03 of
    // category 02 drops out.
    find->setCategory("01", "五金");
    QVERIFY(find->confirm());
    // SP02's 2 箱 count as 24 stock units.
    QCOMPARE(rfx::column(form.grid->rows(), "spbh"), (QStringList{"SP01", "SP02"}));
    QCOMPARE(form.grid->value(1, "sumsl").toDouble(), 24.0);
    // 10 + 24 again: the voided 99 of KJ002 is left out although this test does not touch the 作废
    // filter.
    QCOMPARE(form.grid->footerText("sumsl", 1), QStringLiteral("34"));
    shot(&form, "sprkhz");
}

// What the user types as the filter form opens lands in its first box: keys go to the widget
// that has the focus, as X sends them.
void TestReportForms::findFormsTakeTypingInTheirFirstBox_data()
{
    // firstBox is the object name of the widget that should have the focus, combo boxes on the two
    // period forms and line edits on the other two.
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("firstBox");
    QTest::newRow("daily") << "daily" << "ComboBox3";
    QTest::newRow("monthly") << "monthly" << "ComboBox3";
    QTest::newRow("detail") << "detail" << "Edit50";
    QTest::newRow("summary") << "summary" << "Edit50";
}

void TestReportForms::findFormsTakeTypingInTheirFirstBox()
{
    QFETCH(QString, report);
    QFETCH(QString, firstBox);
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    std::unique_ptr<DocumentReportForm> form;
    if (report == "daily")
        form = std::make_unique<Tsp_sprkrbb_frm>(a.db());
    else if (report == "monthly")
        form = std::make_unique<Tsp_sprkybb_frm>(a.db());
    else if (report == "detail")
        form = std::make_unique<Tsp_sprkmx_frm>(a.db());
    else
        form = std::make_unique<Tsp_sprkhz_frm>(a.db());
    form->show();
    std::unique_ptr<QDialog> d(form->createFindForm());
    d->show();
    d->activateWindow();
    // Qt gives the keyboard focus only to a widget of the active window, so focusWidget means
    // nothing before this wait has succeeded.
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QWidget *box = d->findChild<QWidget *>(firstBox);
    QVERIFY(box);
    QWidget *focus = QApplication::focusWidget();
    // An editable combo box can leave the focus with its inner line edit, so a child of the
    // expected box counts as well.
    QVERIFY2(focus == box || box->isAncestorOf(focus), focus ? qPrintable(focus->objectName()) : "no focus");
    // The keys go to whatever holds the focus and not to box directly; otherwise the test would
    // pass even with the focus elsewhere.
    QTest::keyClicks(focus, QStringLiteral("SP01"));
    if (auto *c = qobject_cast<QComboBox *>(box))
        QCOMPARE(c->currentText(), QStringLiteral("SP01"));
    else
        QCOMPARE(qobject_cast<QLineEdit *>(box)->text(), QStringLiteral("SP01"));
}

// Enter in a date box runs the query and leaves the focus in that box, so the next date typed and
// Enter run again; the keys go to the focus widget, as X sends them.
void TestReportForms::enterInADateBoxRunsAndKeepsTheFocus_data()
{
    // Borrows the four report rows; the firstBox column comes along but is not fetched by this
    // test.
    findFormsTakeTypingInTheirFirstBox_data();
}

void TestReportForms::enterInADateBoxRunsAndKeepsTheFocus()
{
    QFETCH(QString, report);
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    std::unique_ptr<DocumentReportForm> form;
    if (report == "daily")
        form = std::make_unique<Tsp_sprkrbb_frm>(a.db());
    else if (report == "monthly")
        form = std::make_unique<Tsp_sprkybb_frm>(a.db());
    else if (report == "detail")
        form = std::make_unique<Tsp_sprkmx_frm>(a.db());
    else
        form = std::make_unique<Tsp_sprkhz_frm>(a.db());
    form->show();
    ScriptedDialogs dialogs;
    std::unique_ptr<QDialog> d(form->createFindForm());
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QWidget *date = d->findChild<QWidget *>(QStringLiteral("DateTimePicker1"));
    QVERIFY(date);
    // The focus is set by hand because the form opens with it in its first box, not in a date box.
    date->setFocus();
    QCOMPARE(QApplication::focusWidget(), date);
    // A row no query returns: gone once the query ran.
    RowSet marker;
    marker.fields = QStringList{QStringLiteral("djbh")};
    marker.append({{QStringLiteral("djbh"), QStringLiteral("未查询")}});
    // The marker goes in after the form is up and just before the key press, so only a query run
    // by Enter can remove it.
    form->grid->setRows(marker);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // An empty grid is a good result too: with the find form's default dates the documents of 2024
    // need not match anything.
    QVERIFY(form->grid->rowCount() == 0 || form->grid->value(0, QStringLiteral("djbh")).toString() != QStringLiteral("未查询"));
    QCOMPARE(QApplication::focusWidget(), date);
    QVERIFY(d->isVisible());
    // A filter refused or a query failed on Enter would have left a message here.
    QCOMPARE(dialogs.texts(), QStringList());
}

// Tab goes through the filter boxes two to a row, left then right, a box's ▼ right after it; 确定
// and 退出 take no focus.
void TestReportForms::criteriaFindFormTabsInItsOrder()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    Tsp_sprkmx_frm form(a.db());
    form.show();
    std::unique_ptr<QDialog> d(form.createFindForm());
    d->show();
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QStringList order;
    // The limit of 80 ends the walk if Tab never comes back to the first box; the comparisons
    // below then judge what was collected.
    for (int i = 0; i < 80; ++i) {
        QWidget *f = QApplication::focusWidget();
        QVERIFY(f);
        QString name = f->objectName();
        // The widget with the focus may be the unnamed inner editor of a named box, so the
        // parent's name stands in for it.
        if (name.isEmpty() && f->parentWidget())
            name = f->parentWidget()->objectName();
        // Check boxes share one label, so the expected list shows where they stand without
        // depending on their object names.
        if (qobject_cast<QCheckBox *>(f))
            name = QStringLiteral("tick");
        // Reaching the first name again means one full round. The test on i is needed because the
        // first pass is where order gets its first entry.
        if (i > 0 && name == order.first())
            break;
        // Each box once, however many keys it keeps the focus (the date boxes' keys have a test of their own).
        if (order.isEmpty() || order.last() != name)
            order << name;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    // Only the start and the end of the round are pinned down, so boxes in the middle can change
    // without breaking this test.
    QCOMPARE(order.mid(0, 15), (QStringList{"Edit50", "SpeedButton6", "Edit51", "Edit52", "Edit53", "Edit54", "SpeedButton8",
                                            "ComboBox50", "Edit62", "Edit61", "Edit55", "SpeedButton3", "Edit56", "Edit57",
                                            "SpeedButton4"}));
    // Each tick comes directly before the date box it stands with. "tick" is listed twice because
    // a date box lies between the two, and only repeats in a row are dropped.
    QCOMPARE(order.mid(order.size() - 4), (QStringList{"tick", "DateTimePicker1", "tick", "DateTimePicker2"}));
    QVERIFY(!order.contains("SpeedButton1"));
    QVERIFY(!order.contains("SpeedButton2"));
}

void TestReportForms::rightsGateReportControls_data()
{
    QTest::addColumn<QString>("czybh");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QList<bool>>("enabled");  // 查询, print item, design item, 导出
    // The administrator's number opens all four controls even though the rights string is empty.
    QTest::newRow("administrator, no rights string") << "00000" << "" << QList<bool>{true, true, true, true};
    // k1 to k4 stand for the four controls in the order of the enabled list, and the ending _2 is
    // what grants one.
    QTest::newRow("all four") << "00001" << "06b3f4k1z_2/06b3f4k2z_2/06b3f4k3z_2/06b3f4k4z_2/" << QList<bool>{true, true, true, true};
    QTest::newRow("export missing") << "00001" << "06b3f4k1z_2/06b3f4k2z_2/06b3f4k3z_2/" << QList<bool>{true, true, true, false};
    // A token that is present but ends in _1 counts the same as a missing one.
    QTest::newRow("export in state 1") << "00001" << "06b3f4k1z_2/06b3f4k2z_2/06b3f4k3z_2/06b3f4k4z_1/" << QList<bool>{true, true, true, false};
    // These tokens differ only in f5 where this report has f4, so a match on the k part alone
    // would wrongly enable the controls.
    QTest::newRow("another report's tokens") << "00001" << "06b3f5k1z_2/06b3f5k2z_2/06b3f5k3z_2/06b3f5k4z_2/" << QList<bool>{false, false, false, false};
}

void TestReportForms::rightsGateReportControls()
{
    KV_FRESH_ACCOUNT_SET(a);
    QFETCH(QString, czybh);
    QFETCH(QString, rights);
    QFETCH(QList<bool>, enabled);
    // The user is set before the form is built, so the rights are in force whether the form reads
    // them when constructed or when shown.
    CurrentUser.czybh = czybh;
    CurrentUser.czyqx = rights;
    Tsp_sprkmx_frm form(a.db());
    form.show();
    // Same order as the enabled column, so a failed comparison points to the control by its index.
    const QList<bool> got{form.findButton->isEnabled(), form.print->printAction()->isEnabled(), form.print->designAction()->isEnabled(),
                          form.exportButton->isEnabled()};
    QCOMPARE(got, enabled);
    // Never gated.
    QVERIFY(form.printButton->isEnabled() && form.columnsButton->isEnabled() && form.quitButton->isEnabled());
}

// Prints the monthly report through its print action and checks what reached the preview: three
// goods rows, the company and the operator.
void TestReportForms::reportPrintsRows()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    PreviewCapture preview;
    Tsp_sprkybb_frm form(a.db());
    std::unique_ptr<QDialog> d(form.createFindForm());
    auto *find = static_cast<PeriodFindForm *>(d.get());
    find->date->setDate(QDate(2024, 2, 1));
    QVERIFY(find->confirm());
    form.print->printAction()->trigger();
    QCOMPARE(preview.calls, 1);
    QCOMPARE(preview.data.rows.size(), 3);
    QCOMPARE(preview.data.memos.value("Memo100"), CurrentCompany.gsmc);
    // A report is signed by the operator who prints it, whereas a document printed from its list
    // names who saved it.
    QCOMPARE(preview.data.memos.value("Memo18"), QStringLiteral("李打印"));
    QVERIFY(preview.tpl.memo("Memo18"));
    QCOMPARE(preview.tpl.columns.size(), 10);
    QCOMPARE(preview.pdf("sprkybb"), 1);
}

// Checks the menu numbers of the eight report forms, four for stock-in and four for stock-out. The
// numbers are not continuous: 638 is not among them.
void TestReportForms::registeredWithMenu()
{
    registerStockReportForms();
    const QList<QPair<int, QString>> expected{{634, "Tsp_sprkrbb_frm"}, {635, "Tsp_sprkybb_frm"}, {636, "Tsp_sprkmx_frm"},
                                              {637, "Tsp_sprkhz_frm"}, {639, "Tsp_spckrbb_frm"}, {640, "Tsp_spckybb_frm"},
                                              {641, "Tsp_spckmx_frm"}, {642, "Tsp_spckhz_frm"}};
    for (const auto &e : expected) {
        const FormEntry *f = FormRegistry::instance().find(e.first);
        // The pointer is tested before the comparisons below use it, and the message names the
        // number that was not found.
        QVERIFY2(f, qPrintable(QString::number(e.first)));
        QCOMPARE(f->className, e.second);
        QCOMPARE(f->kind, OpenKind::MdiChild);
    }
}

// Every report grid of every type shows a whole document number, goods code and date (商品出库明细表
// cut "KC26121…" and "SP000…" at the Parts' widths).
void TestReportForms::gridsShowWholeValues_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    // Makes one data row for each report kind of each document type, so a type added to
    // DocumentTypes is covered without a change here. The kind travels as an int and is cast back
    // in the test.
    for (const DocumentType &t : DocumentTypes::all())
        for (ReportKind k : reportKinds(t))
            QTest::newRow(qPrintable(reportSpec(t, k).caption)) << t.code << int(k);
}

void TestReportForms::gridsShowWholeValues()
{
    QFETCH(QString, code);
    QFETCH(int, kind);
    const DocumentType &t = DocumentTypes::get(code);
    // Only the detail report has a column set of its own; the other kinds share the per-goods
    // columns.
    const QList<GridColumn> cols = ReportKind(kind) == ReportKind::Detail ? DocumentReportForm::detailColumns(t)
                                                                           : DocumentReportForm::perGoodsColumns(t);
    QTableView view;
    const QFontMetrics fm(view.font());
    // Sample values as long as real ones. The document number is the type's own prefix plus ten
    // digits, so its width differs between types with different prefixes.
    const QList<QPair<QString, QString>> wholes{{"djbh", t.prefix + "2612150001"}, {"spbh", "SP000001"}, {"kdrq", "2026-12-15"},
                                                 {"fkqx", "2026-12-15"}};
    int checked = 0;
    for (const GridColumn &c : cols)
        for (const auto &[field, text] : wholes)
            if (c.field == field) {
                ++checked;
                // The 8 extra pixels leave room around the text: a value 70 pixels wide needs a
                // column of at least 78.
                QVERIFY2(c.width >= fm.horizontalAdvance(text) + 8, qPrintable(QStringLiteral("%1 %2 for %3").arg(field).arg(c.width).arg(text)));
            }
    // Without this a column set with none of the four fields would pass without a single width
    // having been compared.
    QVERIFY(checked >= 1);
}

// Prints KJ001 from the list. The expected memos are the values that fixture stored with the
// document, including the contact columns added by its UPDATE.
void TestReportForms::printFromList()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    CurrentCompany.gsmc = QStringLiteral("科文商贸有限公司");
    PreviewCapture preview;
    Tsp_sprkgl_frm list(a.db());
    list.resize(1100, 650);
    list.show();
    const int row = rfx::rowOf(list.headerGrid()->rows(), "djbh", "KJ001");
    // The print action works on the current header row, so the row has to be chosen before the
    // trigger.
    list.headerGrid()->setCurrentRow(row);
    list.printAction()->trigger();
    QCOMPARE(preview.calls, 1);
    const QMap<QString, QString> &m = preview.data.memos;
    QCOMPARE(m.value("Memo100"), QStringLiteral("科文商贸有限公司"));
    QCOMPARE(m.value("Memo18"), QStringLiteral("王保存"));  // who saved it, not who prints
    QCOMPARE(m.value("Memo22"), QStringLiteral("KJ001"));
    QCOMPARE(m.value("Memo15"), QStringLiteral("2024-02-29 23:59:00"));
    QCOMPARE(m.value("Memo23"), QStringLiteral("张三"));
    QCOMPARE(m.value("Memo29"), QStringLiteral("DW01"));
    QCOMPARE(m.value("Memo33"), QStringLiteral("甲公司"));
    QCOMPARE(m.value("Memo36"), QStringLiteral("010-1"));
    QCOMPARE(m.value("Memo38"), QStringLiteral("010-2"));
    QCOMPARE(m.value("Memo47"), QStringLiteral("北京路1号"));
    QCOMPARE(m.value("Memo42"), QStringLiteral("王五"));
    QCOMPARE(m.value("Memo43"), QStringLiteral("采购部"));
    QCOMPARE(m.value("Memo46"), QStringLiteral("139"));
    QCOMPARE(m.value("Memo26"), QStringLiteral("月底到货"));
    QCOMPARE(m.value("Memo14"), QStringLiteral("一号仓"));
    QCOMPARE(m.value("Memo24"), QStringLiteral("采购入库"));
    // The lines' 15 + 48. The fixture stores the header's ze as 0, so the amount in words has to
    // come from the lines.
    QCOMPARE(m.value("Memo88"), AmountInCapitals(63));
    QCOMPARE(preview.data.rows.size(), 2);
    QCOMPARE(preview.data.rows.at(1).at(preview.data.fieldIndex("kcsl")), QStringLiteral("24"));
    QCOMPARE(preview.data.sums.value("je"), QStringLiteral("63"));
    QCOMPARE(preview.tpl.dataSource, QStringLiteral("frDBDataSet1"));
    QCOMPARE(preview.pdf("sprkgl_list"), 1);
    // 设计 opens the designer on the same template and data.
    int designed = 0;
    // With this hook set, the designer is handed to the lambda, which only counts the call.
    report::ReportUi::instance().design = [&](report::ReportDesigner &) { ++designed; };
    list.designAction()->trigger();
    // The lambda refers to the local counter designed, so the hook has to be cleared before this
    // function returns.
    report::ReportUi::instance().design = nullptr;
    QCOMPARE(designed, 1);
}

void TestReportForms::printFromListFollowsCurrentHeader()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    PreviewCapture preview;
    Tsp_sprkgl_frm list(a.db());
    list.headerGrid()->setCurrentRow(rfx::rowOf(list.headerGrid()->rows(), "djbh", "KJ001"));
    list.printAction()->trigger();
    // The second print has to pick up the new row's header and lines; anything kept from KJ001
    // would show in the checks on the number, the date and the row count.
    list.headerGrid()->setCurrentRow(rfx::rowOf(list.headerGrid()->rows(), "djbh", "KJ003"));
    list.printAction()->trigger();
    QCOMPARE(preview.calls, 2);
    QCOMPARE(preview.data.memos.value("Memo22"), QStringLiteral("KJ003"));
    QCOMPARE(preview.data.memos.value("Memo15"), QStringLiteral("2024-02-10 09:00:00"));
    QCOMPARE(preview.data.rows.size(), 1);
    // The first printed column is the goods code, and KJ003 has just the one line for SP03.
    QCOMPARE(preview.data.rows.at(0).at(0), QStringLiteral("SP03"));
    QCOMPARE(preview.data.memos.value("Memo88"), AmountInCapitals(5));
}

// Prints one document twice, from the list and from its modify form, because the two take some
// memos from different places: the operator, the date and the edited remark.
void TestReportForms::printFromEntryForm()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    Header h;
    h.djbh = "KJ005", h.kdrq = at(2024, 3, 2, 14), h.czyxm = "王保存";
    rfx::document(a.db(), "sprk", h, {Line{"SP01", "螺丝", "6901", "M3", "个", "01", 4, 2.5, 10, 4, ""}});
    PreviewCapture preview;
    Tsp_sprkgl_frm list(a.db());
    list.headerGrid()->setCurrentRow(rfx::rowOf(list.headerGrid()->rows(), "djbh", "KJ005"));
    // From the list, the same document names who saved it.
    list.printAction()->trigger();
    QCOMPARE(preview.data.memos.value("Memo22"), QStringLiteral("KJ005"));
    QCOMPARE(preview.data.memos.value("Memo18"), QStringLiteral("王保存"));
    // Counting starts again, so the later check for 1 call covers only the print from the modify
    // form.
    preview.calls = 0;
    // The form opens the document that is current in the list it is given, so the row must have
    // been selected before this line.
    Tsp_sprkglupdate_frm form(a.db(), &list);
    form.resize(900, 560);
    form.show();
    QCOMPARE(form.documentNumber(), QStringLiteral("KJ005"));
    ScriptedDialogs dialogs;
    auto *print = qobject_cast<QToolButton *>(form.control("SpeedButton3"));
    QVERIFY(!print->isEnabled());  // 打印 only after a save
    // The new remark is typed before saving, so Memo26 shows that the print follows the edited
    // form and not the document as first stored.
    qobject_cast<QLineEdit *>(form.control("Edit10"))->setText(QStringLiteral("改过的备注"));
    QVERIFY2(form.save(), qPrintable(dialogs.texts().join(" | ")));
    QVERIFY(print->isEnabled());
    print->click();
    QCOMPARE(preview.calls, 1);
    const QMap<QString, QString> &m = preview.data.memos;
    QCOMPARE(m.value("Memo18"), QStringLiteral("李打印"));  // the operator who prints
    QCOMPARE(m.value("Memo22"), QStringLiteral("KJ005"));
    QCOMPARE(m.value("Memo15"), QStringLiteral("2024-03-02"));  // the date box: the day only
    QCOMPARE(m.value("Memo26"), QStringLiteral("改过的备注"));
    QCOMPARE(m.value("Memo14"), QStringLiteral("一号仓"));
    QCOMPARE(m.value("Memo24"), QStringLiteral("采购入库"));
    // The single line's amount, 4 x 2.5 = 10.
    QCOMPARE(m.value("Memo88"), AmountInCapitals(10));

    QCOMPARE(preview.data.rows.size(), 1);
    QCOMPARE(preview.pdf("sprkgl_entry"), 1);
    shot(&form, "sprkglupdate");
}

// Amounts of ten million and more are stored, summed and printed as typed: a line of 10000 x 1000
// is 10000000, not a unit more, and the header's total is its lines' sum to the cent.
void TestReportForms::largeAmountsExactThroughAddForm()
{
    KV_FRESH_ACCOUNT_SET(a);
    fixture(a.db());
    PreviewCapture preview;
    Tsp_sprkgl_frm list(a.db());
    ScriptedDialogs dialogs;
    Tsp_sprkgladd_frm form(a.db(), &list);
    form.resize(1000, 560);
    form.show();
    // Enters a line much as a user does: the code goes into its box, addLine appends the row, then
    // quantity and price are set through the model's edit role, which leaves the amount for the
    // form to work out.
    const auto typeLine = [&form](const QString &code, const QString &sl, const QString &dj) {
        qobject_cast<QLineEdit *>(form.control("Edit5"))->setText(code);
        form.addLine();
        const int row = form.lines().size() - 1;
        QAbstractItemModel *m = form.lineModel();
        QVERIFY(m->setData(m->index(row, form.lineModel()->columnOf("sl")), sl, Qt::EditRole));
        QVERIFY(m->setData(m->index(row, form.lineModel()->columnOf("dj")), dj, Qt::EditRole));
    };
    // Stored values as the doubles they are, and decimal texts as the doubles they read as.
    const auto stored = [&a](const QString &sql, const QString &djbh) {
        QStringList out;
        for (const QVariantList &row : a.db().rows(sql, {djbh}))
            out << QString::number(row.value(0).toDouble(), 'g', 17);
        return out;
    };
    // Passes the expected texts through the same conversion, so that both sides of the comparison
    // have the same form.
    const auto doubles = [](const QStringList &texts) {
        QStringList out;
        for (const QString &t : texts)
            out << QString::number(t.toDouble(), 'g', 17);
        return out;
    };
    // Each line is goods code, quantity and price. je holds the amounts in order of goods code, to
    // match the ORDER BY of the query below; ze is their sum and words the amount as printed in
    // Memo88.
    struct Case {
        QList<QStringList> lines;
        QStringList je;
        QString ze, words;
    };
    // The third case shows why rounding comes before summing: 1234567.894 becomes 1234567.89 on
    // its line, and 4999999.99 + 1234567.89 gives 6234567.88. In the second, 2 x 2.51 = 5.02 must
    // keep its cents next to ten million.
    const QList<Case> cases{
        {{{"SP01", "10000", "1000"}}, {"10000000"}, "10000000", QStringLiteral("壹仟万元")},
        {{{"SP01", "10000", "1000"}, {"SP02", "2", "2.51"}}, {"10000000", "5.02"}, "10000005.02",
         QStringLiteral("壹仟万零伍元零贰分")},
        {{{"SP01", "4999999.99", "1"}, {"SP02", "1234567.894", "1"}}, {"4999999.99", "1234567.89"}, "6234567.88",
         QStringLiteral("陆佰贰拾叁万肆仟伍佰陆拾柒元捌角捌分")},
    };
    for (const Case &c : cases) {
        // The same form is used for all cases, so each one starts from an empty document.
        form.newDocument();
        for (const QStringList &l : c.lines)
            typeLine(l[0], l[1], l[2]);
        qobject_cast<QComboBox *>(form.control("ComboBox1"))->setCurrentText(QStringLiteral("一号仓"));
        qobject_cast<QComboBox *>(form.control("ComboBox2"))->setCurrentText(QStringLiteral("采购入库"));
        QVERIFY2(form.save(), qPrintable(dialogs.texts().join(" | ")));
        const QString djbh = form.documentNumber();
        QCOMPARE(stored("SELECT je FROM sp_sprkjlb WHERE djbh = ? ORDER BY spbh", djbh), doubles(c.je));
        QCOMPARE(stored("SELECT ze FROM sp_sprkb WHERE djbh = ?", djbh), doubles({c.ze}));
        // Rounding what is stored again leaves it as it is.
        for (const QString &je : doubles(c.je))
            QCOMPARE(QString::number(RoundWithMask(je.toDouble(), "0.##"), 'g', 17), je);
        // The capture outlives the loop, so its counter goes back to 0 for each case.
        preview.calls = 0;
        qobject_cast<QToolButton *>(form.control("SpeedButton3"))->click();
        QCOMPARE(preview.calls, 1);
        QCOMPARE(preview.data.memos.value("Memo88"), c.words);
        QStringList printedJe;
        for (const QStringList &row : preview.data.rows)
            printedJe << row.value(preview.data.fieldIndex("je"));
        // Both lists are sorted as text because the order of the printed rows is not what is
        // tested here.
        printedJe.sort();
        QStringList typedJe = c.je;
        typedJe.sort();
        QCOMPARE(printedJe, typedJe);
        QCOMPARE(preview.data.sums.value("je"), c.ze);  // the 合计 row
        // All cases write to the same file name, so the PDF that remains is the one of the last
        // case.
        QCOMPARE(preview.pdf("sprkgl_large"), 1);
    }
}

void TestReportForms::entryContactMemo_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("memo");
    // The contact's name is the part before the bracket 【.
    QTest::newRow("name and code") << "王五【01】" << "王五";
    // Without a bracket the memo stays empty; the text is not taken over as a name.
    QTest::newRow("no bracket") << "王五" << "";
    QTest::newRow("empty") << "" << "";
}

void TestReportForms::entryContactMemo()
{
    QFETCH(QString, box);
    EntryPrintValues v;
    // entryDocumentMemos works on plain values keyed by control name, so no entry form is needed
    // to test it.
    v.controls.insert("ComboBox51", box);
    // The amount in words is made from this sum and not from a control; 1005 has zeros between its
    // digits.
    v.amountSum = 1005;
    const QMap<QString, QString> m = entryDocumentMemos(DocumentTypes::get("sprk"), v);
    QTEST(m.value("Memo42"), "memo");
    QCOMPARE(m.value("Memo88"), AmountInCapitals(1005));
}

// Renders a document after its template has lost Memo100, the company name: the page must still
// come out with its other memos filled.
void TestReportForms::templateWithoutCompanyMemoPrints()
{
    report::TemplateFile f("sprkgl");
    f.reload();
    QVERIFY(f.loaded());
    // The memo is removed from this copy, so the template held by f keeps it.
    report::Template t = f.current();
    t.memos.removeIf([](const report::Memo &m) { return m.name == QLatin1String("Memo100"); });
    QVariantMap header{{"djbh", "KJ009"}, {"czyxm", "王保存"}, {"kdrq", at(2024, 3, 1)}};
    // No lines are passed, and the renderer is still expected to produce one page.
    report::Data d = documentLinesData(DocumentTypes::get("sprk"), {});
    d.memos = listDocumentMemos(DocumentTypes::get("sprk"), header, 0);
    report::Renderer r(t, d);
    QCOMPARE(r.pageCount(), 1);
    QCOMPARE(r.memoText(*t.memo("Memo22"), 1, 1), QStringLiteral("KJ009"));
    // Midnight prints as the bare day, just as in the grids.
    QCOMPARE(r.memoText(*t.memo("Memo15"), 1, 1), QStringLiteral("2024-03-01"));
    QCOMPARE(r.memoText(*t.memo("Memo18"), 1, 1), QStringLiteral("王保存"));
}

void TestReportForms::memoMapPerType()
{
    // Stock-out fills Memo24 with its own type column.
    QVariantMap header{{"djbh", "KC001"}, {"cklb", "销售出库"}, {"rklb", "不该出现"}};
    // The header holds both type columns, and only cklb may be used for stock-out; the text in
    // rklb would give away a mix-up.
    QCOMPARE(listDocumentMemos(DocumentTypes::get("spck"), header, 0).value("Memo24"), QStringLiteral("销售出库"));
    // A requisition has no partner block: no partner memos.
    QVERIFY(!listDocumentMemos(DocumentTypes::get("lyd"), header, 0).contains("Memo29"));
    // A later type that gives a memo name to another field registers its own map.
    DocumentMemoMaps::registerFor("cgdd", {DocumentMemo{"Memo24", DocumentMemo::Field, "fkqx", "Edit70"}});
    // Only the registered memo is filled: Memo24 now takes fkqx from the header.
    const QMap<QString, QString> m = listDocumentMemos(DocumentTypes::get("cgdd"), {{"fkqx", "30天"}}, 0);
    QCOMPARE(m.value("Memo24"), QStringLiteral("30天"));
    // A registered map replaces the usual one as a whole, so not even the number or amount memos
    // remain beside Memo24.
    QCOMPARE(m.size(), 1);
}

// Supplies main, which creates the application object and runs the slots. The moc include that
// follows is needed because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestReportForms)
#include "test_report_forms.moc"
