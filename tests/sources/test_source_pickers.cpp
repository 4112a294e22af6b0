// The source pickers on the real entry forms, driven offscreen through the opener menus: the receipt
// picker's window (newest first, colours, lines, its own 审核 and its right, 查询, a second showing),
// a purchase request that becomes an order, a receipt and a stock-in whose audit raises the stock in
// stock units while the sources stay as they were, a sales order's header into a new shipment and the
// shipment into a stock-out, and a modify target. KV_SOURCE_SHOTS=<dir> saves screenshots.
#include "docfixture.h"
#include "sourcefixture.h"
#include "platform/dialogs.h"
#include "purchase/purchaseforms.h"
#include "sales/salesforms.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/posting/statusadapter.h"
#include "stock/sources/sourcepickerfind.h"
#include "stock/sources/sourcepickers.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QSqlRecord>
#include <QToolButton>
#include <QHeaderView>
#include <QTableView>
#include <QApplication>
#include <QAbstractButton>
#include <QtTest>

using namespace kv;

namespace {

// A fixed clock handed to the forms that get saved, so their dates do not depend on the day the
// tests run.
const QDateTime kNow(QDate(2025, 3, 10), QTime(9, 30));

// Does nothing while the variable is unset, so normal runs write no files. The folder is created
// on demand, and grab() renders the widget itself, which works without a real screen.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_SOURCE_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

const DocumentType &type(const char *code) { return DocumentTypes::get(QString::fromLatin1(code)); }

// A document with its lines: (spbh, unit, quantity, price).
using L = docfx::Line;
// Writes the rows straight into the tables, so a document can start in any state, such as audited
// and voided at once. It needs a header table with partner columns, and each document belongs to
// DW01.
void insertDocument(Database &db, const DocumentType &t, const QString &djbh, const QString &sfsh, const QString &sfzf, const QList<L> &lines,
                    const QDate &date = QDate(2025, 3, 1))
{
    // The total is computed from the lines to agree with them: 2 * 30 + 5 * 2.01 = 70.05.
    double ze = 0;
    for (const L &l : lines)
        ze += l.sl * l.dj;
    // The table name goes in through arg() because a bound parameter can stand only for a value,
    // not for a table. kdrq is stored at midnight and czrq at eight.
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, wldwbh, wldwmc, ze, bz) VALUES (?, ?, ?, ?, ?, 'DW01', '甲公司', ?, '原备注')")
                .arg(t.headerTable()),
            {djbh, QDateTime(date, QTime(0, 0)), QDateTime(date, QTime(8, 0)), sfsh, sfzf, ze});
    docfx::insertLines(db, t.lineTable(), djbh, lines);
}

using srcfx::snapshot;
using srcfx::stock;
// Gives null when the form offers no such source, so callers check the first result before using
// it.
SourcePicker *openSource(DocumentEntryForm &form, const char *source) { return srcfx::openSource(form, type(source)); }

// The casts here give null for a control of another kind, and the results are used at once. Each
// name passed must therefore belong to the kind of control the helper is for.
QToolButton *button(SourcePicker *p, const char *name) { return qobject_cast<QToolButton *>(p->control(name)); }
QLineEdit *edit(DocumentEntryForm &f, const char *name) { return qobject_cast<QLineEdit *>(f.control(name)); }
QComboBox *combo(DocumentEntryForm &f, const char *name) { return qobject_cast<QComboBox *>(f.control(name)); }

} // namespace

// Each test builds lists and entry forms on a fresh database, opens a picker from the form and
// clicks its buttons by control name. The outcome is read from the form, the picker's grids and
// the tables, with ScriptedDialogs answering the questions.
class TestSourcePickers : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before the first init; what it sets is global and holds for all tests of the
    // class.
    void initTestCase()
    {
        purchase::registerPurchaseForms();
        sales::registerSalesForms();
        registerStockPosting();
        registerSourcePickers();
        // A modal exec() would return only after the picker was closed, so the click that opens it
        // would block the test. With show() the click returns and the test can drive the open
        // window.
        SourcePickerForms::showModal() = [](QDialog &d) { d.show(); };
        // As the login does: the grids' masks are those of the system settings.
        gridMaskProvider() = [](ColumnKind kind) {
            // The settings are read at each call, not when the function is installed, so a mask
            // that a test sets later still reaches the grids.
            return kind == ColumnKind::Amount ? SystemSettings.ze : kind == ColumnKind::Price ? SystemSettings.dj : SystemSettings.sn;
        };
    }
    // Needed before each test and each data row, because auditRight replaces the current user.
    void init() { docfx::asAdministrator(); }

    // One picker goes through the whole scenario, and the parts depend on each other: the audit
    // changes the second receipt, the copied lines decide when the duplicate question comes, and
    // the closed window is shown again. Parts cannot be moved freely.
    void receiptPickerWindow()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        // One optional decimal, so the footer further down shows whether the sum goes through the
        // mask: 70.05 becomes 70.1.
        SystemSettings.ze = QStringLiteral("0.#");
        // Three receipts for the three states: audited, unaudited, and voided although audited.
        // The picker lists them backwards, so display row 0 is ...0003, row 1 is ...0002 and row 2
        // is ...0001.
        insertDocument(a.db(), type("cgzh"), "CJ2503010001", "Y", "N", {{"SP01", "箱", 2, 30}, {"SP02", "个", 5, 2.01}});
        insertDocument(a.db(), type("cgzh"), "CJ2503010002", "N", "N", {{"SP01", "个", 1, 2.5}});
        insertDocument(a.db(), type("cgzh"), "CJ2503010003", "Y", "Y", {{"SP02", "个", 1, 2}});
        DocumentListForm list(type("sprk"), a.db());
        ScriptedDialogs dialogs;
        DocumentEntryForm form(type("sprk"), DocumentEntryForm::Mode::Add, a.db(), &list, &list);
        form.show();
        SourcePicker *p = openSource(form, "cgzh");
        QVERIFY(p);
        // Opening from the add form sets the mode, 3, which is the route from a receipt into a new
        // stock-in. The picker's copy goes by this number.
        QCOMPARE(CallerCode.CallerCode[1], 3);
        QCOMPARE(p->objectName(), QStringLiteral("Tsp_cgzhglselect_frm"));
        QCOMPARE(p->windowTitle(), QStringLiteral("采购进货管理"));
        QCOMPARE(p->size(), QSize(755, 453));
        ListGrid *h = p->headerGrid();
        QStringList titles;
        for (const GridColumn &c : h->columns())
            titles << c.title;
        QCOMPARE(titles.mid(0, 6), QStringList({"单据编号", "进货日期", "供应商编号", "供应商名称", "总额", "付款期限"}));
        QCOMPARE(h->rowCount(), 3);
        QCOMPARE(h->currentValue("djbh").toString(), QStringLiteral("CJ2503010003"));
        // The footer under the date column counts the documents.
        QCOMPARE(h->footerText("kdrq"), QStringLiteral("3"));
        // Voided red (though audited), audited blue, unaudited in the grid's colour.
        auto colour = [h](int displayRow) { return h->model()->data(h->model()->index(displayRow, 0), Qt::ForegroundRole).value<QColor>(); };
        QCOMPARE(colour(0), QColor(Qt::red));
        QVERIFY(colour(1) != QColor(Qt::blue) && colour(1) != QColor(Qt::red));
        QCOMPARE(colour(2), QColor(Qt::blue));
        // Both grids' headers are sky blue over the frozen columns as over the scrolling ones, as the
        // line pickers' are.
        QVERIFY(QTest::qWaitForWindowExposed(p));
        for (ListGrid *g : {h, p->lineGrid()}) {
            int headers = 0;
            for (QHeaderView *header : g->findChildren<QHeaderView *>()) {
                // Leaves out row headers, hidden headers and slivers under 20 pixels, so that the
                // count below covers just the two visible column headers.
                if (header->orientation() != Qt::Horizontal || !header->isVisible() || header->width() < 20)
                    continue;
                ++headers;
                // A point near the corner is sampled so that the caption's text is unlikely to be
                // hit.
                QCOMPARE(QColor(header->grab().toImage().pixel(4, 4)), QColor(0xA6, 0xCA, 0xF0));
            }
            QCOMPARE(headers, 2);  // the frozen columns' and the scrolling columns'
        }

        // The voided one is refused; the unaudited one too, until the picker audits it.
        button(p, "SpeedButton55")->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("此单据已经被作废!"));
        // setCurrentRow wants the row's index in the data, while the test thinks in displayed
        // rows; displayOrder translates. Display row 1 is the unaudited receipt.
        h->setCurrentRow(h->displayOrder().at(1));
        // The line grid follows the current document: this receipt has one line, the audited one
        // has two.
        QCOMPARE(p->lineGrid()->rowCount(), 1);
        button(p, "SpeedButton2")->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("此单据还没有审核!"));
        QVERIFY(form.lines().size() == 0);
        // The answer has to be in place before the click, since the question is asked and answered
        // within it.
        dialogs.answers = {true};
        button(p, "SpeedButton6")->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("审核过后,单据将不能修改与删除,真的要审核吗?"));
        QCOMPARE(a.db().scalar("SELECT sfsh FROM sp_cgzhb WHERE djbh = 'CJ2503010002'").toString(), QStringLiteral("Y"));
        // The audited document stays current and its row turns blue at once, so the user can go on
        // to choose it without searching again.
        QCOMPARE(h->currentValue("djbh").toString(), QStringLiteral("CJ2503010002"));
        QCOMPARE(colour(1), QColor(Qt::blue));
        button(p, "SpeedButton6")->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("此单据已经审核!"));

        // The audited receipt: lines with their sum, 选中 of the current line with stock units.
        h->setCurrentRow(h->displayOrder().at(2));
        QCOMPARE(p->lineGrid()->rowCount(), 2);
        QCOMPARE(p->lineGrid()->footerText("je", 1), QStringLiteral("70.1"));  // 70.05 under the amount mask
        shot(p, "cgzhglselect");
        button(p, "SpeedButton55")->click();
        QVERIFY(p->isVisible());  // 连续选择 is ticked as created
        QCOMPARE(form.lines().size(), 1);
        // 2 箱 at 12 each become 24 个. The amount stays 2 * 30 = 60, since only the quantity is
        // converted.
        QCOMPARE(form.lines().value(0, "kcdw").toString(), QStringLiteral("个"));
        QCOMPARE(form.lines().value(0, "kcsl").toDouble(), 24.0);
        QCOMPARE(form.lines().value(0, "je").toDouble(), 60.0);
        // The partner box was empty, so the receipt's DW01 goes in and the name beside it is
        // filled as well.
        QCOMPARE(edit(form, "Edit3")->text(), QStringLiteral("DW01"));
        QCOMPARE(edit(form, "Edit4")->text(), QStringLiteral("甲公司"));
        QCOMPARE(combo(form, "ComboBox51")->count(), 1);
        // The same line again asks; No leaves the lines and the picker as they were.
        dialogs.answers = {false};
        button(p, "SpeedButton55")->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("商品入库中已经添加了这个商品编号,是否还要添加?"));
        QCOMPARE(form.lines().size(), 1);
        QVERIFY(p->isVisible());
        // Unticked, 选中 closes after the line.
        qobject_cast<QCheckBox *>(p->control("CheckBox1"))->setChecked(false);
        // The second line is SP02, which the form does not hold yet. No question interrupts, and
        // the unticked box alone decides that the picker closes.
        p->lineGrid()->setCurrentRow(1);
        button(p, "SpeedButton55")->click();
        QCOMPARE(form.lines().size(), 2);
        QCOMPARE(form.lines().value(1, "spbh").toString(), QStringLiteral("SP02"));
        QVERIFY(!p->isVisible());
        shot(&form, "sprkgladd_from_receipt");

        // Shown again from the same form: the same window, rows and current document.
        QCOMPARE(openSource(form, "cgzh"), p);
        QVERIFY(p->isVisible());
        QCOMPARE(h->currentValue("djbh").toString(), QStringLiteral("CJ2503010001"));
        // The tick removed earlier is still off, so closing only hides the window and its state
        // lasts as long as the form uses it.
        QVERIFY(!qobject_cast<QCheckBox *>(p->control("CheckBox1"))->isChecked());
        p->close();

        // 查询: only the second date box ticked takes documents up to and including that day.
        a.db().exec("UPDATE sp_cgzhb SET kdrq = ? WHERE djbh = 'CJ2503010003'", {QDateTime(QDate(2025, 3, 5), QTime(23, 0))});
        // The find window hands its rows to the picker through this callback. The picker is closed
        // at this point, but it still exists and takes the rows.
        SourcePickerFind find(type("cgzh"), a.db(), [p](const RowSet &rows) { p->setHeaders(rows); });
        qobject_cast<QCheckBox *>(find.control("CheckBox2"))->setChecked(true);
        qobject_cast<QDateEdit *>(find.control("DateTimePicker2"))->setDate(QDate(2025, 3, 4));
        QVERIFY(find.confirm());
        // The voided receipt was moved to 5 March, past the limit of 4 March, so two of the three
        // remain.
        QCOMPARE(h->rowCount(), 2);
        QCOMPARE(h->currentValue("djbh").toString(), QStringLiteral("CJ2503010002"));
        // The document is dated 23:00 on the 5th and must be found with the 5th as limit, so the
        // whole last day counts and not just its midnight.
        qobject_cast<QDateEdit *>(find.control("DateTimePicker2"))->setDate(QDate(2025, 3, 5));
        // Lower case on purpose: the partner DW01 has to be found whatever the case.
        qobject_cast<QLineEdit *>(find.control("Edit3"))->setText("dw01");
        // This choice filters on the voided flag. All three receipts have been audited by now, so
        // a filter on the audit flag would return three rows instead of one.
        qobject_cast<QComboBox *>(find.control("ComboBox2"))->setCurrentText("Y");
        QVERIFY(find.confirm());
        QCOMPARE(h->rowCount(), 1);
        QCOMPARE(h->currentValue("djbh").toString(), QStringLiteral("CJ2503010003"));
        shot(&find, "cgzhglselectfind");
        // This button loads the full list again and so drops the conditions of the search.
        button(p, "SpeedButton1")->click();
        QCOMPARE(h->rowCount(), 3);
    }

    // A source picker's grids are its list's: the same columns, titles, widths, kinds and footers, so
    // whole numbers, goods codes and dates show, and the document date shows as a date.
    void pickerGridsAreTheLists_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("djbh");
        // Each type gets a number of its own prefix plus ten digits, which is the length the
        // column widths are checked against below.
        for (const char *c : {"cgsq", "cgdd", "cgzh", "cgth", "cghh", "xsdd", "xsch", "xsth", "xshh", "spdb", "spbs", "spby"}) {
            const DocumentType &t = type(c);
            QTest::newRow(c) << QString::fromLatin1(c) << t.prefix + QStringLiteral("2612150001");
        }
    }
    void pickerGridsAreTheLists()
    {
        QFETCH(QString, code);
        QFETCH(QString, djbh);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        const DocumentType &t = DocumentTypes::get(code);
        // insertDocument is not used here because it writes partner columns; this statement names
        // only columns that all twelve header tables must have. The audit time has seconds, so a
        // cut display would show.
        a.db().exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, shrq, sfzf, ze) VALUES (?, ?, ?, 'Y', ?, 'N', 2)").arg(t.headerTable()),
                    {djbh, QDateTime(QDate(2026, 12, 15), QTime(0, 0)), QDateTime(QDate(2026, 12, 15), QTime(8, 0)),
                     QDateTime(QDate(2026, 12, 15), QTime(9, 41, 7))});
        docfx::insertLines(a.db(), t.lineTable(), djbh, {{"SP000001", "个", 1, 2}});
        // The list is built only as the pattern for the comparison and is never shown.
        DocumentListForm list(t, a.db());
        SourcePicker p(t, a.db());
        p.show();
        // Each column becomes one text of field, title, width, kind and footer, so a failed
        // comparison names the column and what differs in it.
        auto same = [](ListGrid *picker, ListGrid *list) {
            QStringList got, want;
            for (const GridColumn &c : picker->columns())
                got << QStringLiteral("%1|%2|%3|%4|%5").arg(c.field, c.title).arg(c.width).arg(int(c.kind)).arg(int(c.footer));
            for (const GridColumn &c : list->columns())
                want << QStringLiteral("%1|%2|%3|%4|%5").arg(c.field, c.title).arg(c.width).arg(int(c.kind)).arg(int(c.footer));
            // Inside a lambda QCOMPARE returns from the lambda only. A difference is recorded as a
            // failure, and the test still goes on to the other grid.
            QCOMPARE(got, want);
        };
        same(p.headerGrid(), list.headerGrid());
        same(p.lineGrid(), list.lineGrid());
        ListGrid *h = p.headerGrid();
        QCOMPARE(h->rowCount(), 1);
        // Both values are stored with a time. The document date shows without it, while the audit
        // date keeps its time down to the second.
        QCOMPARE(h->displayText(0, QStringLiteral("kdrq")), QStringLiteral("2026-12-15"));
        QCOMPARE(h->displayText(0, QStringLiteral("shrq")), QStringLiteral("2026-12-15 09:41:07"));
        // Whole values fit their columns.
        const QFontMetrics fm(h->view()->font());
        // The text's width in the grid's own font plus 8 pixels of room must fit the column. The
        // column is looked up first, because an unknown field gives a negative index that must not
        // reach at().
        auto fits = [&](ListGrid *g, const QString &field, const QString &text) {
            const int col = g->columnIndex(field);
            QVERIFY2(col >= 0, qPrintable(field));
            QVERIFY2(g->columns().at(col).width >= fm.horizontalAdvance(text) + 8,
                     qPrintable(QStringLiteral("%1: %2 for %3").arg(field).arg(g->columns().at(col).width).arg(text)));
        };
        fits(h, QStringLiteral("djbh"), djbh);
        fits(h, QStringLiteral("kdrq"), QStringLiteral("2026-12-15"));
        fits(p.lineGrid(), QStringLiteral("spbh"), QStringLiteral("SP000001"));
        shot(&p, code + QStringLiteral("glselect_grids"));
    }

    // The picker opens with the focus in its header grid and its bar's buttons take none, so Esc
    // (sent where X sends it, to the focus widget) closes it.
    void pickerOpensInItsGrid_data()
    {
        QTest::addColumn<QString>("code");
        for (const char *c : {"cgzh", "xsdd", "xsch"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }
    void pickerOpensInItsGrid()
    {
        QFETCH(QString, code);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        SourcePicker p(DocumentTypes::get(code), a.db());
        p.show();
        p.activateWindow();
        // The application has a focus widget only once the window is active, so the checks below
        // must wait for it.
        QVERIFY(QTest::qWaitForWindowActive(&p));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(p.headerGrid()->view()));
        // Only tool buttons are examined, and only for focus by Tab; other buttons of the picker
        // may take part in the focus chain.
        for (QAbstractButton *b : p.findChildren<QAbstractButton *>())
            if (qobject_cast<QToolButton *>(b))
                QVERIFY2(!(b->focusPolicy() & Qt::TabFocus), qPrintable(b->text()));
        // The key goes to the grid, not to the dialog, as for a real user. It closes the picker
        // only if the grid lets Esc pass up to its window.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!p.isVisible());
    }

    // The administrator needs no entry in the rights text. For others the ending _0 grants and _1
    // withholds, and a missing entry counts as withheld. The receipt list's entry differs only in
    // its a3 and must not enable the picker's button.
    void auditRight_data()
    {
        QTest::addColumn<QString>("czybh");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("administrator") << "00000" << "" << true;
        QTest::newRow("granted") << "007" << "04a2f1k5z_0/" << true;
        QTest::newRow("withheld") << "007" << "04a2f1k5z_1/" << false;
        QTest::newRow("the receipt list's right only") << "007" << "04a3f1k5z_0/" << false;
        QTest::newRow("none") << "007" << "" << false;
    }
    void auditRight()
    {
        QFETCH(QString, czybh);
        QFETCH(QString, rights);
        QFETCH(bool, enabled);
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        DocumentListForm list(type("cgzh"), a.db());
        DocumentEntryForm form(type("cgzh"), DocumentEntryForm::Mode::Add, a.db(), &list, &list);
        form.show();
        // The form is built and shown as administrator, and the user changes just before the
        // picker opens. The rights in each row thus act on the picker alone.
        CurrentUser = Tsp_user{czybh, QStringLiteral("张三"), rights};
        SourcePicker *p = openSource(form, "cgdd");
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), QStringLiteral("采购订单管理"));
        QCOMPARE(button(p, "SpeedButton6")->isEnabled(), enabled);
        // Evaluated again at the next showing.
        p->close();
        // The user now has the granting entry, so rows that began with a disabled button must end
        // with an enabled one. p is still valid because the form shows the same window again.
        CurrentUser = Tsp_user{QStringLiteral("007"), QStringLiteral("张三"), QStringLiteral("04a2f1k5z_0/")};
        openSource(form, "cgdd");
        QVERIFY(button(p, "SpeedButton6")->isEnabled());
    }

    // Follows the same goods through three copies. Each document is saved and audited before the
    // next form opens, since the pickers refuse unaudited documents.
    void requestBecomesOrderReceiptAndStockIn()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        // SP01 comes twice in different units, so both conversions meet in one stock figure: 2 箱
        // make 24 and 3 包 make 2.
        insertDocument(db, type("cgsq"), "CS2503010001", "N", "N", {{"SP01", "箱", 2, 30}, {"SP02", "个", 3, 2}, {"SP01", "包", 3, 1}});
        ScriptedDialogs dialogs;

        // Request -> order: the picker audits the request, then 选中全部.
        DocumentListForm orders(type("cgdd"), db);
        DocumentEntryForm order(type("cgdd"), DocumentEntryForm::Mode::Add, db, &orders, &orders);
        order.setServerClock([](Database &) { return kNow; });
        order.show();
        SourcePicker *p = openSource(order, "cgsq");
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), QStringLiteral("采购申请管理"));
        dialogs.answers = {true};
        button(p, "SpeedButton6")->click();
        // Taken after the audit, because the audit itself changes the request's row. An earlier
        // snapshot would differ at the end although copying changed nothing.
        const QString request = snapshot(db, type("cgsq"), "CS2503010001");
        button(p, "SpeedButton2")->click();
        QVERIFY(!p->isVisible());
        // All three lines arrive, the second SP01 too, because 选中全部 does not ask about duplicates.
        QCOMPARE(order.lines().size(), 3);
        QCOMPARE(edit(order, "Edit3")->text(), QStringLiteral("DW01"));
        QVERIFY(order.save());
        // The number is read after saving and then used to find the rows; the test does not assume
        // its value.
        const QString orderNo = order.documentNumber();
        QCOMPARE(db.scalar("SELECT count(*) FROM sp_cgddjlb WHERE djbh = ?", {orderNo}).toInt(), 3);
        QCOMPARE(db.scalar("SELECT wldwbh FROM sp_cgddb WHERE djbh = ?", {orderNo}).toString(), QStringLiteral("DW01"));
        dialogs.answers = {true};
        // The audit runs on the list that was given to the form, where the saved order is the
        // current document. As with the request, the snapshot follows the audit.
        orders.audit();
        const QString orderRow = snapshot(db, type("cgdd"), orderNo);

        // Order -> receipt.
        DocumentListForm receipts(type("cgzh"), db);
        DocumentEntryForm receipt(type("cgzh"), DocumentEntryForm::Mode::Add, db, &receipts, &receipts);
        receipt.setServerClock([](Database &) { return kNow; });
        receipt.show();
        p = openSource(receipt, "cgdd");
        QVERIFY(p);
        QCOMPARE(p->headerGrid()->currentValue("djbh").toString(), orderNo);
        button(p, "SpeedButton2")->click();
        QCOMPARE(receipt.lines().size(), 3);
        QVERIFY(receipt.save());
        const QString receiptNo = receipt.documentNumber();
        dialogs.answers = {true};
        receipts.audit();
        const QString receiptRow = snapshot(db, type("cgzh"), receiptNo);

        // Receipt -> stock-in, in stock units; its audit raises the stock.
        DocumentListForm stockIns(type("sprk"), db);
        DocumentEntryForm stockIn(type("sprk"), DocumentEntryForm::Mode::Add, db, &stockIns, &stockIns);
        stockIn.setServerClock([](Database &) { return kNow; });
        stockIn.show();
        p = openSource(stockIn, "cgzh");
        QVERIFY(p);
        button(p, "SpeedButton2")->click();
        QCOMPARE(stockIn.lines().size(), 3);
        // The first line is 2 箱, so 2 * 12 = 24; the third is 3 包 at 3 to 2, so 3 * 2 / 3 = 2.
        QCOMPARE(stockIn.lines().value(0, "kcsl").toDouble(), 24.0);
        QCOMPARE(stockIn.lines().value(2, "kcsl").toDouble(), 2.0);
        // The receipt brings its partner but no warehouse, so it is chosen by hand. It must be
        // 一号仓, code CK01, because stock() reads that warehouse only.
        combo(stockIn, "ComboBox1")->setCurrentText("一号仓");
        QVERIFY(stockIn.save());
        dialogs.answers = {true};
        stockIns.audit();
        QCOMPARE(db.scalar("SELECT sfsh FROM sp_sprkb WHERE djbh = ?", {stockIn.documentNumber()}).toString(), QStringLiteral("Y"));
        // 24 from the boxes plus 2 from the packs. Adding up the document quantities without
        // converting would give 5.
        QCOMPARE(stock(db, "SP01"), 26.0);
        QCOMPARE(stock(db, "SP02"), 3.0);

        // Copying changed none of the sources.
        QCOMPARE(snapshot(db, type("cgsq"), "CS2503010001"), request);
        QCOMPARE(snapshot(db, type("cgdd"), orderNo), orderRow);
        QCOMPARE(snapshot(db, type("cgzh"), receiptNo), receiptRow);
    }

    void salesOrderIntoShipmentIntoStockOut()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        // The contact's id is read back instead of assumed, because it becomes part of the text
        // the contact box shows.
        const qint64 contact = db.scalar("SELECT id FROM sp_wldw_lxrb WHERE xm = '王五'").toLongLong();
        // The order's date lies before kNow, so the date box can show 20 February only if it was
        // copied from the order.
        insertDocument(db, type("xsdd"), "XD2503010001", "Y", "N", {{"SP01", "箱", 1, 40}, {"SP02", "个", 4, 3}}, QDate(2025, 2, 20));
        // The handler RY01 is stored as well; otherwise the empty handler box checked later would
        // prove nothing.
        db.exec("UPDATE sp_xsddb SET fkqx = ?, lxr_bh = ?, lxr_xm = '王五', lxr_bm = '订货部', lxr_lxdh = '137', jbrbh = 'RY01' "
                "WHERE djbh = 'XD2503010001'",
                {QDateTime(QDate(2024, 5, 31), QTime(0, 0)), QString::number(contact)});
        const QString orderRow = snapshot(db, type("xsdd"), "XD2503010001");
        ScriptedDialogs dialogs;

        DocumentListForm shipments(type("xsch"), db);
        DocumentEntryForm shipment(type("xsch"), DocumentEntryForm::Mode::Add, db, &shipments, &shipments);
        shipment.setServerClock([](Database &) { return kNow; });
        shipment.show();
        SourcePicker *p = openSource(shipment, "xsdd");
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), QStringLiteral("销售订单管理"));
        QCOMPARE(p->headerGrid()->columns().at(1).title, QStringLiteral("出货日期"));
        // 选中 copies only the current line, but as the customer box is still empty the order's
        // header goes over with it.
        button(p, "SpeedButton55")->click();
        QCOMPARE(qobject_cast<QDateEdit *>(shipment.control("DateTimePicker1"))->date(), QDate(2025, 2, 20));
        // The tick matters as much as the date: it marks the term as set, and it comes from fkqx
        // being filled.
        QVERIFY(qobject_cast<QCheckBox *>(shipment.control("DateTimePicker3Check"))->isChecked());
        QCOMPARE(qobject_cast<QDateEdit *>(shipment.control("DateTimePicker3"))->date(), QDate(2024, 5, 31));
        QCOMPARE(edit(shipment, "Edit3")->text(), QStringLiteral("DW01"));
        QCOMPARE(edit(shipment, "Edit4")->text(), QStringLiteral("甲公司"));
        QCOMPARE(combo(shipment, "ComboBox51")->currentText(), QStringLiteral("王五【%1】").arg(contact));
        QCOMPARE(edit(shipment, "Edit56")->text(), QStringLiteral("订货部"));
        QCOMPARE(edit(shipment, "Edit58")->text(), QStringLiteral("137"));
        QCOMPARE(edit(shipment, "Edit10")->text(), QStringLiteral("原备注"));
        QVERIFY(edit(shipment, "Edit1")->text().isEmpty());  // the handler is not copied
        QCOMPARE(shipment.lines().size(), 1);
        // The customer is filled now: the rest of the lines leave the header alone.
        edit(shipment, "Edit10")->setText("我的备注");
        p->lineGrid()->setCurrentRow(1);
        button(p, "SpeedButton55")->click();
        QCOMPARE(edit(shipment, "Edit10")->text(), QStringLiteral("我的备注"));
        QCOMPARE(shipment.lines().size(), 2);
        shot(&shipment, "xschgladd_from_order");
        QVERIFY(shipment.save());
        // The stock-out picker below would refuse the shipment without this audit.
        dialogs.answers = {true};
        shipments.audit();
        QCOMPARE(snapshot(db, type("xsdd"), "XD2503010001"), orderRow);

        // Shipment -> stock-out, modes 5 and 6.
        DocumentListForm stockOuts(type("spck"), db);
        DocumentEntryForm stockOut(type("spck"), DocumentEntryForm::Mode::Add, db, &stockOuts, &stockOuts);
        // No clock is set because this form is never saved.
        stockOut.show();
        p = openSource(stockOut, "xsch");
        QVERIFY(p);
        // The same source has its own mode for each kind of target: 5 for a new stock-out, and 6
        // for a modified one, which the next test opens.
        QCOMPARE(CallerCode.CallerCode[1], 5);
        QCOMPARE(p->windowTitle(), QStringLiteral("销售出货管理"));
        button(p, "SpeedButton2")->click();
        QCOMPARE(stockOut.lines().size(), 2);
        // 1 箱 makes 12 个. The second line is already in the stock unit.
        QCOMPARE(stockOut.lines().value(0, "kcsl").toDouble(), 12.0);
        QCOMPARE(stockOut.lines().value(1, "kcdw").toString(), QStringLiteral("个"));
        QCOMPARE(edit(stockOut, "Edit3")->text(), QStringLiteral("DW01"));
    }

    void modifyTargetTakesItsNumber()
    {
        KV_FRESH_ACCOUNT_SET(a);
        docfx::seed(a.db());
        Database &db = a.db();
        insertDocument(db, type("xsch"), "XC2503010001", "Y", "N", {{"SP02", "个", 4, 3}});
        // An unaudited stock-out without lines, so the only line seen later is the copied one. Its
        // partner DW03 differs from the shipment's DW01, which makes an overwrite visible.
        db.exec("INSERT INTO sp_spckb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, wldwbh, wldwmc, ze) "
                "VALUES ('KC2503010001', ?, ?, 'N', 'N', 'CK01', '一号仓', 'DW03', '丙公司', 0)",
                {kNow, kNow});
        DocumentListForm list(type("spck"), db);
        ScriptedDialogs dialogs;
        DocumentEntryForm form(type("spck"), DocumentEntryForm::Mode::Modify, db, &list, &list);
        form.show();
        // In modify mode the form takes up the list's current document, here the only one in the
        // table.
        QCOMPARE(form.documentNumber(), QStringLiteral("KC2503010001"));
        SourcePicker *p = openSource(form, "xsch");
        QVERIFY(p);
        QCOMPARE(CallerCode.CallerCode[1], 6);
        button(p, "SpeedButton55")->click();
        QCOMPARE(form.lines().size(), 1);
        // The line carries the number of the form being modified, not the shipment's XC2503010001;
        // the query after saving finds it under that number.
        QCOMPARE(form.lines().value(0, "djbh").toString(), QStringLiteral("KC2503010001"));
        QCOMPARE(edit(form, "Edit3")->text(), QStringLiteral("DW03"));  // another partner stays
        QVERIFY(form.save());
        QCOMPARE(db.scalar("SELECT count(*) FROM sp_spckjlb WHERE djbh = 'KC2503010001' AND spbh = 'SP02'").toInt(), 1);
    }
};

// QTEST_MAIN creates a QApplication when the widgets module is in use, and the forms cannot be
// built without one.
QTEST_MAIN(TestSourcePickers)
#include "test_source_pickers.moc"
