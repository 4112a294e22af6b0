// The analysis frame offscreen: every member opens empty with its caption, columns and menu number;
// rights in both schemes; the filter form's defaults, picked codes, runs and failures; print with
// Memo100/Memo18 and the print failure of the two kinds of member; two-level titles; the chart
// forms' titles, bars, export menu and bitmap with its file-name rules. Screenshots for a look.
#include "analysisfixture.h"
#include "analysis/forms.h"
#include "platform/dialogs.h"
#include "platform/report/report.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridprint.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateEdit>
#include <QGraphicsSimpleTextItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>
#include <QtTest>

#include <cmath>

using namespace kv;
using namespace kv::analysis;

namespace {

// Stands in for the report preview while it lives: the hook keeps what a print action hands over,
// so a test can read the template's state and the memos. The hook belongs to the shared ReportUi
// instance, so two of these must not overlap; the first to end would remove the other's hook as
// well.
struct Preview {
    Preview()
    {
        // The data is copied because the caller's reference need not outlive the call. shown turns
        // true for a template with content, so a print that never reaches the preview leaves it
        // false.
        report::ReportUi::instance().preview = [this](const report::Template &t, const report::Data &d) {
            shown = !t.isEmpty();
            data = d;
        };
    }
    // The hook captured this, so it has to go before the object does; a later print would
    // otherwise write into a dead Preview.
    ~Preview() { report::ReportUi::instance().preview = nullptr; }
    bool shown = false;
    report::Data data;
};

// Makes the form of a member from its short name and hands ownership to the caller. The name must
// be in the table below: value() gives an empty std::function for an unknown one, and calling that
// throws std::bad_function_call.
std::unique_ptr<AnalysisForm> open(const QString &name, Database &db)
{
    // KV_FORM(x) pairs the text "x" with the class Tsp_x_frm, so a new member needs one entry
    // here. everyMemberOpensEmpty opens each name of members() through this table and breaks if
    // one is absent.
    static const QHash<QString, std::function<AnalysisForm *(Database &)>> forms = {
#define KV_FORM(n) {QStringLiteral(#n), [](Database &db) -> AnalysisForm * { return new Tsp_##n##_frm(db); }}
        KV_FORM(cgjgfxb), KV_FORM(splsjgb), KV_FORM(nfcgeb), KV_FORM(spnfcgeb), KV_FORM(gysnfcgeb), KV_FORM(spxslphb),
        KV_FORM(spxsephb), KV_FORM(spxslrphb), KV_FORM(khxsephb), KV_FORM(khxslrphb), KV_FORM(spxsmx), KV_FORM(spxshz),
        KV_FORM(khxsmx), KV_FORM(khxshz), KV_FORM(nfxseb), KV_FORM(nfxslrb), KV_FORM(spnfxslb), KV_FORM(spnfxseb),
        KV_FORM(spnfxslrb), KV_FORM(khnfxseb), KV_FORM(khnfxslrb),
#undef KV_FORM
    };
    auto *f = forms.value(name)(db);
    // The unique_ptr owns the form. If closing deleted it too, a test that closes the form would
    // free it twice.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<AnalysisForm>(f);
}

// Gives null when the dialog is not an AnalysisFindForm; the dialog stays with the unique_ptr that
// holds it.
AnalysisFindForm *findOf(QDialog *d) { return qobject_cast<AnalysisFindForm *>(d); }

} // namespace

// Most tests follow one path: a fresh account set, the seeded trade, a form from open(), its
// filter dialog from createFindForm(), then run() or a key press, after which the grid and chart
// are read. Each test that needs a database declares its own account set, so one test may drop a
// table without harming the next.
class TestAnalysisForms : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row. The user is a
    // global, so the limited users set in the rights tests do not reach the test that follows.
    void init() { afx::asAdministrator(); }

    void everyMemberOpensEmpty()
    {
        // The macro declares a, whose db() is the database the forms work on.
        KV_FRESH_ACCOUNT_SET(a);
        registerAnalysisForms();
        QCOMPARE(members().size(), 21);
        QList<int> numbers;
        for (const AnalysisMember &m : members()) {
            numbers << m.menuNumber;
            const FormEntry *e = FormRegistry::instance().find(m.menuNumber);
            // QVERIFY leaves the function when it fails, so the entry is not read through a null
            // pointer on the next line.
            QVERIFY(e);
            QCOMPARE(e->className, m.formClass());
            auto f = open(m.name, a.db());
            QCOMPARE(f->windowTitle(), m.caption);
            QCOMPARE(f->objectName(), m.instanceName());
            QCOMPARE(f->grid->columns().size(), m.columns.size());
            // The chart forms show their twelve months without values; the others no rows.
            QCOMPARE(f->grid->rowCount(), m.isChart() ? 12 : 0);
            // Three cases for the second footer row under the first column: a chart form counts
            // its twelve months, a list with a further footer there counts 0 rows, and a list
            // without one shows nothing.
            QCOMPARE(f->grid->footerText(m.columns[0].field, 1), m.isChart() ? QStringLiteral("12") : m.columns[0].moreFooters.isEmpty() ? QString() : QStringLiteral("0"));
            QCOMPARE(f->print->printAction()->text(), m.caption + QStringLiteral("打印"));
            QCOMPARE(f->columnsButton->isHidden(), m.isChart());
        }
        // Sorted so that the order of members() does not matter. The expected list has 5 numbers
        // from 415 to 419 and 16 from 516 to 531, 21 in all, so a duplicate or a gap shows up as a
        // difference.
        std::sort(numbers.begin(), numbers.end());
        QList<int> expected{415, 416, 417, 418, 419};
        for (int n = 516; n <= 531; ++n)
            expected << n;
        QCOMPARE(numbers, expected);
    }

    // The columns hold the member, the rights text of the user, and the four expected states in
    // the order in which rights() reads the buttons.
    void rights_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QList<bool>>("enabled");  // 查询, print, design, export
        // Empty rights are a mark for rights() to keep the administrator that init() set, not a
        // user without rights.
        QTest::newRow("administrator") << "spxsmx" << "" << QList<bool>{true, true, true, true};
        // Three codes are held, yet two of the four actions are expected to open: 查询 and design,
        // with print and export shut.
        QTest::newRow("sales k codes") << "spxsmx" << "05a6f1k1z_2/05a6f1k3z_3/05a6f1k4z_1/" << QList<bool>{true, false, true, false};
        QTest::newRow("purchase f codes") << "cgjgfxb" << "04a6f2z_2/04a6f4z_3/" << QList<bool>{false, true, false, true};
        // The code that opens 查询 for spxsmx two rows up must open nothing here, since rights are
        // held per form.
        QTest::newRow("other form's codes") << "spxshz" << "05a6f1k1z_2/" << QList<bool>{false, false, false, false};
    }
    void rights()
    {
        QFETCH(QString, name);
        QFETCH(QString, rights);
        QFETCH(QList<bool>, enabled);
        KV_FRESH_ACCOUNT_SET(a);
        if (!rights.isEmpty())
            CurrentUser = Tsp_user{QStringLiteral("00001"), QStringLiteral("李四"), rights};
        auto f = open(name, a.db());
        f->show();
        // The list stands in its own parentheses because the preprocessor would otherwise split
        // the macro's arguments at the commas inside the braces.
        QCOMPARE((QList<bool>{f->findButton->isEnabled(), f->print->printAction()->isEnabled(), f->print->designAction()->isEnabled(),
                              f->exportButton->isEnabled()}),
                 enabled);
        // Checked in each data row, also the one where all four actions are shut: the print button
        // itself stays usable and the rights act on the actions behind it.
        QVERIFY(f->printButton->isEnabled());
        QVERIFY(f->quitButton->isEnabled());
    }

    void chartExportMenuIsGated()
    {
        KV_FRESH_ACCOUNT_SET(a);
        // A user with a single code, so that the two export actions can be told apart from the
        // button that offers them.
        CurrentUser = Tsp_user{QStringLiteral("00001"), QStringLiteral("李四"), QStringLiteral("05a7f1k1z_2/")};
        auto f = open(QStringLiteral("nfxseb"), a.db());
        f->show();
        auto *chart = qobject_cast<ChartForm *>(f.get());
        QVERIFY(chart);
        // The button stays enabled on a chart form while both of its actions are disabled, unlike
        // the list forms in rights(), where the button itself is shut.
        QVERIFY(f->exportButton->isEnabled());
        QVERIFY(!chart->listExportAction()->isEnabled());
        QVERIFY(!chart->chartExportAction()->isEnabled());
        QCOMPARE(chart->listExportAction()->text(), QStringLiteral("年份销售额列表"));
        QCOMPARE(chart->chartExportAction()->text(), QStringLiteral("年份销售额图表"));
    }

    void filterFormRunsAndStaysOpen()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        auto f = open(QStringLiteral("spxshz"), a.db());
        f->resize(1100, 400);
        f->show();
        // The caller owns the dialog. It is declared after the form, so it is destroyed first and
        // never outlives the form whose grid it fills.
        std::unique_ptr<QDialog> dialog(f->createFindForm());
        AnalysisFindForm *find = findOf(dialog.get());
        QVERIFY(find);
        QCOMPARE(find->windowTitle(), QStringLiteral("查询"));
        find->show();
        // This month, the shipment dates ticked, the term not.
        const QDate today = QDate::currentDate();
        QCOMPARE(find->date(1)->date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(find->date(2)->date(), QDate(today.year(), today.month(), today.daysInMonth()));
        // Boxes 1 and 2 belong to the shipment dates, 3 and 4 to the collection term. An unticked
        // box sets no bound, which is why the run below finds shipments that have no term.
        QVERIFY(find->tick(1)->isChecked() && find->tick(2)->isChecked());
        QVERIFY(!find->tick(3)->isChecked() && !find->tick(4)->isChecked());
        QVERIFY(find->edit(QStringLiteral("Edit54"))->isReadOnly());
        // The seeded trade lies in fixed months of 2025, so the default of the current month has
        // to be replaced before a run can find it.
        find->date(1)->setDate(QDate(2025, 3, 1));
        find->date(2)->setDate(QDate(2025, 3, 31));
        find->setPicked(QStringLiteral("Edit54"), QStringLiteral("01"), QStringLiteral("五金"));
        // Enter in a text box runs the query, just as the button does further down, and must not
        // close the dialog.
        QTest::keyClick(find->edit(QStringLiteral("Edit51")), Qt::Key_Return);
        QVERIFY(find->isVisible());
        // Category 01 also takes in its subcategory 0102, hence SP02 beside SP01. SP03 (02) and
        // SP04 (03) drop out.
        QCOMPARE(afx::column(f->grid->rows(), QStringLiteral("spbh")), (QStringList{"SP01", "SP02"}));
        // SP01 gives 30 from X1; SP02 gives 100 from X1 and 30 from X2, together 160. X4 is voided
        // and X3 falls on 1 April, so neither counts. X2 at 23:59:59 on the 31st does count, so
        // the end date covers its whole day.
        QCOMPARE(f->grid->footerText(QStringLiteral("sumwqsje"), 1), QStringLiteral("160"));
        find->grab().save(QStringLiteral("analysis_find_spxshz.png"));
        f->grab().save(QStringLiteral("analysis_spxshz.png"));
        // The root of the tree empties the box and drops the condition.
        find->setPicked(QStringLiteral("Edit54"), QString(), QString());
        QTest::mouseClick(qobject_cast<QToolButton *>(find->control(QStringLiteral("SpeedButton1"))), Qt::LeftButton);
        // Without the category all four goods of March appear, SP04 too, although it has no row in
        // the goods table.
        QCOMPARE(f->grid->rowCount(), 4);
        // Shown again: no picked code, dates back on this month.
        find->setPicked(QStringLiteral("Edit54"), QStringLiteral("02"), QStringLiteral("杂项"));
        // The reset happens on showing, so the same dialog object has to be hidden and shown. The
        // start date was set to March 2025 above, which makes its return to this month visible.
        find->hide();
        find->show();
        QVERIFY(find->edit(QStringLiteral("Edit54"))->text().isEmpty());
        QCOMPARE(find->date(1)->date(), QDate(today.year(), today.month(), 1));
    }

    // The 查询 dialogs are fixed: title and close box only, no minimise or maximise, one size.
    void filterFormsAreFixedDialogs_data()
    {
        // The list mixes the kinds of member: summary, ranking, purchase and sales analysis, chart
        // and year tables.
        QTest::addColumn<QString>("name");
        for (const char *n : {"spxshz", "spxslrphb", "cgjgfxb", "splsjgb", "nfxseb", "spnfxslb", "khnfxslrb", "spnfcgeb", "gysnfcgeb"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void filterFormsAreFixedDialogs()
    {
        QFETCH(QString, name);
        KV_FRESH_ACCOUNT_SET(a);
        auto f = open(name, a.db());
        std::unique_ptr<QDialog> dialog(f->createFindForm());
        dialog->show();
        // Size and flags are read once the window is really on screen, because showing it can
        // still settle its size.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const Qt::WindowFlags flags = dialog->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(flags.testFlag(Qt::MSWindowsFixedSizeDialogHint));
        // Equal minimum and maximum sizes are what keeps the user from resizing the window; the
        // flags alone do not prove it.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->size(), dialog->minimumSize());
    }

    void failedRunShowsTheMessage()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        // Takes the message boxes in place of the user and records their texts; a real modal box
        // would halt the test.
        ScriptedDialogs dialogs;
        auto f = open(QStringLiteral("spxslrphb"), a.db());
        std::unique_ptr<QDialog> dialog(f->createFindForm());
        AnalysisFindForm *find = findOf(dialog.get());
        find->show();
        find->date(1)->setDate(QDate(2025, 3, 1));
        find->date(2)->setDate(QDate(2025, 3, 31));
        // A good run comes first so that the grid holds rows. Otherwise the 0 rows after the
        // failure would not show that the old result was cleared.
        QVERIFY(find->run());
        QCOMPARE(f->grid->rowCount(), 4);
        // Removing the table of shipment lines makes the same query fail with the conditions
        // unchanged.
        a.db().exec(QStringLiteral("DROP TABLE sp_xschjlb"));
        QVERIFY(!find->run());
        // The form's message, then the cause in the system's words, naming the table.
        QCOMPARE(dialogs.lastText(), QStringLiteral("查询过程中出现错误!\n数据库中没有数据表sp_xschjlb,账套不完整,请数据库管理员修复!"));
        QCOMPARE(dialogs.shown.last().caption, QStringLiteral("信息框"));
        // The rows of the earlier run must not stay under a failed query, where they could be
        // taken for its result.
        QCOMPARE(f->grid->rowCount(), 0);
        QVERIFY(find->isVisible());
    }

    void printFillsMemosAndReportsFailure()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        QTemporaryDir home;
        // The variable belongs to the whole process. It is unset at the end, since the directory
        // it names disappears with the QTemporaryDir.
        qputenv("KORVANE_HOME", home.path().toUtf8());
        ScriptedDialogs dialogs;
        {
            Preview preview;
            auto f = open(QStringLiteral("spxsephb"), a.db());
            f->print->printAction()->trigger();
            QVERIFY(preview.shown);
            QCOMPARE(preview.data.memos.value(QStringLiteral("Memo100")), QStringLiteral("科文商贸有限公司"));
            QCOMPARE(preview.data.memos.value(QStringLiteral("Memo18")), QStringLiteral("管理员"));
        }
        QVERIFY(dialogs.shown.isEmpty());
        // Without a template: a ranking names the failure, a sales detail stays silent.
        const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/report/sp_spxsephb.frf");
        const QString aside = shipped + QStringLiteral(".aside");
        // The template is moved aside, not deleted, and the rename is verified: had it failed, the
        // print below would find its template and the test would prove nothing.
        QVERIFY(QFile::rename(shipped, aside));
        QFile::rename(QCoreApplication::applicationDirPath() + QStringLiteral("/report/sp_spxsmx.frf"),
                      QCoreApplication::applicationDirPath() + QStringLiteral("/report/sp_spxsmx.frf.aside"));
        {
            // A new Preview, so shown starts at false again and its final check speaks for the two
            // prints of this block.
            Preview preview;
            // The form is a temporary that lives to the end of the statement, which is long enough
            // for the print action to finish.
            open(QStringLiteral("spxsephb"), a.db())->print->printAction()->trigger();
            QCOMPARE(dialogs.shown.size(), 1);
            QVERIFY(dialogs.lastText().contains(QStringLiteral("sp_spxsephb.frf")));
            open(QStringLiteral("spxsmx"), a.db())->print->printAction()->trigger();
            // Still 1, the message of the ranking above: the sales detail added none.
            QCOMPARE(dialogs.shown.size(), 1);
            QVERIFY(!preview.shown);
        }
        // The templates lie beside the program and serve later tests and runs too, so both go back
        // to their names.
        QFile::rename(aside, shipped);
        QFile::rename(QCoreApplication::applicationDirPath() + QStringLiteral("/report/sp_spxsmx.frf.aside"),
                      QCoreApplication::applicationDirPath() + QStringLiteral("/report/sp_spxsmx.frf"));
        qunsetenv("KORVANE_HOME");
    }

    void yearTableTitlesOnTwoLevels()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        auto f = open(QStringLiteral("spnfxslb"), a.db());
        f->resize(1200, 300);
        f->show();
        // The bar in a title separates the upper level from the lower. Column 5 is the whole year
        // and the months follow, so month n stands at 5 + n; March is column 8.
        QCOMPARE(f->grid->columns().value(5).title, QStringLiteral("销售量|全年"));
        QCOMPARE(f->grid->columns().value(8).title, QStringLiteral("销售量|03月"));
        // Two title levels where a plain list has one.
        auto g = open(QStringLiteral("spxshz"), a.db());
        g->show();
        // Compared with a plain list's header, not with a fixed height, because fonts and styles
        // differ between systems. The 2 pixels allow for borders and rounding.
        QVERIFY(f->grid->view()->horizontalHeader()->height() >= 2 * g->grid->view()->horizontalHeader()->height() - 2);
        std::unique_ptr<QDialog> dialog(f->createFindForm());
        AnalysisFindForm *find = findOf(dialog.get());
        find->show();
        QVERIFY(find->yearBox());
        QCOMPARE(find->yearBox()->date().year(), QDate::currentDate().year());
        find->yearBox()->setDate(QDate(2025, 1, 1));
        QVERIFY(find->run());
        QCOMPARE(afx::column(f->grid->rows(), QStringLiteral("spbh")), (QStringList{"SP01", "SP02", "SP03", "SP04"}));
        // An empty month shows the mask's zero.
        QCOMPARE(f->grid->displayText(1, QStringLiteral("month01")), QStringLiteral("0"));
        // March in base units: X1 gives 10 and 2 箱 x 12 = 24, X2 gives 6 + 5 + 1, X5 gives 1,
        // together 47. 盒 has no unit row and counts one for one.
        QCOMPARE(f->grid->footerText(QStringLiteral("month03"), 1), QStringLiteral("47"));
        f->grab().save(QStringLiteral("analysis_spnfxslb.png"));
    }

    void chartFileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("file");
        QTest::newRow("no extension") << "/t/年份销售额图表20250301" << "/t/年份销售额图表20250301.bmp";
        QTest::newRow(".bmp") << "/t/a.bmp" << "/t/a.bmp";
        QTest::newRow(".BMP") << "/t/a.BMP" << "/t/a.BMP";
        QTest::newRow(".Bmp") << "/t/a.Bmp" << "/t/a.Bmp";
        // The name ends in the letters bmp but has no extension, so a test on the last three
        // letters alone would be wrong.
        QTest::newRow("bmp without a dot") << "/t/abmp" << "/t/abmp.bmp";
        // A foreign extension is kept and .bmp added behind it, so the name the user typed stays
        // recognisable.
        QTest::newRow("other extension") << "/t/a.png" << "/t/a.png.bmp";
        QTest::newRow("just bmp") << "bmp" << "bmp.bmp";
    }
    void chartFileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, file);
        QCOMPARE(chartFileName(chosen), file);
    }

    // 年份销售利润表 over a year with a loss month and a year of losses only: bars below the axis,
    // marks in the amount mask (on the saved picture too), no bars after a failed query, and the
    // bars in the grid's order after a title click.
    void chartShowsLossesAndFollowsTheGrid()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // With a cost price of 100, the profit of a line is its amount less 100 for each piece:
        // 100000 - 4000 x 100 = -300000 for S1.
        db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spbz, spty) "
                               "VALUES ('G1', '螺钉', '', '', '个', '01', '五金', 100, '', 'N')"));
        const QString n = QStringLiteral("N"), jia = QStringLiteral("甲公司");
        // 2024: January a loss of 300000, March a profit of 1234567.891, May 300; 2023: two losses.
        // A month's profit comes as the amount mask shows it: March's bar is 1234567.89, as its mark.
        afx::document(db, true, "S1", afx::at(2024, 1, 15), "DW01", jia, n, n, {{"G1", "螺钉", "01", "个", 4000, 100000}});
        // 1234667.891 - 100 = 1234567.891, three decimals on purpose, so that the rounding to
        // 1234567.89 can be seen.
        afx::document(db, true, "S2", afx::at(2024, 3, 10), "DW01", jia, n, n, {{"G1", "螺钉", "01", "个", 1, 1234667.891}});
        afx::document(db, true, "S3", afx::at(2024, 5, 20), "DW01", jia, n, n, {{"G1", "螺钉", "01", "个", 2, 500}});
        // 40 - 100 = -60 in February and, on the next line, 100 - 300 = -200 in July; 2023 has no
        // month above zero.
        afx::document(db, true, "S4", afx::at(2023, 2, 1), "DW01", jia, n, n, {{"G1", "螺钉", "01", "个", 1, 40}});
        afx::document(db, true, "S5", afx::at(2023, 7, 1), "DW01", jia, n, n, {{"G1", "螺钉", "01", "个", 3, 100}});
        ScriptedDialogs dialogs;
        auto f = open(QStringLiteral("nfxslrb"), db);
        auto *chart = qobject_cast<ChartForm *>(f.get());
        QVERIFY(chart);
        f->resize(1000, 500);
        f->show();
        // Bar positions are mapped to pixels later, which needs a window that has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        auto *series = qobject_cast<QBarSeries *>(chart->chart()->series().value(0));
        QVERIFY(series);
        // This pointer is kept through all the runs below, so the form has to refill the same bar
        // set; replacing it would leave the test with a dead one.
        QBarSet *set = series->barSets().value(0);
        // Opened: twelve empty months, no marks.
        QCOMPARE(chart->barMarks(), QStringList(12, QString()));
        std::unique_ptr<QDialog> dialog(f->createFindForm());
        AnalysisFindForm *find = findOf(dialog.get());
        find->show();

        struct Case {
            int year;
            QList<double> bars;    // by month
            QStringList marks;     // by month
        };
        // Twelve empty texts each: a month without trade has a place on the axis but no mark.
        QStringList marks2024(12), marks2023(12);
        marks2024[0] = QStringLiteral("-300000");
        marks2024[2] = QStringLiteral("1234567.89");
        marks2024[4] = QStringLiteral("300");
        marks2023[1] = QStringLiteral("-60");
        marks2023[6] = QStringLiteral("-200");
        const QList<Case> cases{{2024, {-300000, 0, 1234567.89, 0, 300, 0, 0, 0, 0, 0, 0, 0}, marks2024},
                                {2023, {0, -60, 0, 0, 0, 0, -200, 0, 0, 0, 0, 0}, marks2023}};
        for (const Case &c : cases) {
            find->yearBox()->setDate(QDate(c.year, 7, 1));
            QVERIFY(find->run());
            QCOMPARE(set->count(), 12);
            // qFuzzyCompare is of no use when one side is 0, as most months here are; adding 1 to
            // both sides avoids that.
            for (int m = 0; m < 12; ++m)
                QVERIFY2(qFuzzyCompare(1 + set->at(m), 1 + c.bars[m]), qPrintable(QStringLiteral("%1 month %2: %3").arg(c.year).arg(m + 1).arg(set->at(m))));
            QCOMPARE(chart->barMarks(), c.marks);
            // The axis spans zero and every value, so each loss stands below the axis.
            double low = 0, high = 0;
            for (double v : c.bars) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
            // Strict where a loss exists, so that the axis leaves room beyond the lowest bar. In a
            // year without a value on one side of zero, the axis needs only to include zero; for
            // 2023 high stays 0 and the upper end may be 0.
            QVERIFY(chart->valueAxis()->min() < low || low == 0);
            QVERIFY(chart->valueAxis()->min() <= 0);
            QVERIFY(chart->valueAxis()->max() > high || high == 0);
            QVERIFY(chart->valueAxis()->max() >= 0);

            // The saved picture: a loss month's bar red below the zero line, its mark drawn there too.
            QImage image = chart->chartImage();
            // January for 2024 and July for 2023, the deepest loss of each year (-200 against
            // -60), so its bar is tall enough to sample.
            const int lossMonth = c.year == 2024 ? 0 : 6;
            // On a category axis the x value is the month's index. The positions are then used as
            // pixels of the saved picture, which holds as long as the picture has the chart's own
            // scale.
            const QPointF zero = chart->chart()->mapToPosition(QPointF(lossMonth, 0), series);
            const QPointF end = chart->chart()->mapToPosition(QPointF(lossMonth, c.bars[lossMonth]), series);
            // Pixel rows count downwards, so a larger y is lower. The 10 pixels also keep the
            // sample at the bar's middle clear of its edges.
            QVERIFY(end.y() > zero.y() + 10);
            const QColor barColour = image.pixelColor(QPoint(qRound(end.x()), qRound((zero.y() + end.y()) / 2)));
            QVERIFY2(barColour.red() > 200 && barColour.green() < 60 && barColour.blue() < 60, qPrintable(barColour.name()));
            const auto marksOnScene = chart->chart()->childItems();
            // Finding the text item shows that the mark exists; counting dark pixels inside its
            // rectangle shows that it was really painted into the picture.
            int darkBelow = 0;
            for (QGraphicsItem *item : marksOnScene)
                if (auto *t = dynamic_cast<QGraphicsSimpleTextItem *>(item); t && t->text() == c.marks[lossMonth]) {
                    const QRect r = t->sceneBoundingRect().toRect();
                    QVERIFY(r.top() > zero.y());
                    for (int y = r.top(); y <= r.bottom(); ++y)
                        for (int x = r.left(); x <= r.right(); ++x)
                            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 100)
                                ++darkBelow;
                }
            QVERIFY2(darkBelow > 5, "the loss mark is drawn on the saved picture");
            image.save(QStringLiteral("analysis_chart_loss_%1.png").arg(c.year));
        }
        f->grab().save(QStringLiteral("analysis_nfxslrb_loss.png"));

        // A title click on the measure, highest first: the bars follow the grid.
        find->yearBox()->setDate(QDate(2024, 7, 1));
        QVERIFY(find->run());
        // true sorts downwards. March (1234567.89) and May (300) lead, the nine empty months
        // follow, and January's loss comes last at index 11.
        f->grid->setSortMarkers({{QStringLiteral("xsmlwqs"), true}});
        QCOMPARE(f->grid->displayText(f->grid->displayOrder().first(), QStringLiteral("yearmonth")), QStringLiteral("03月"));
        QCOMPARE(set->at(0), 1234567.89);
        QCOMPARE(set->at(1), 300.0);
        QCOMPARE(set->at(11), -300000.0);
        QCOMPARE(chart->barMarks().value(0), QStringLiteral("1234567.89"));
        QCOMPARE(chart->barMarks().value(11), QStringLiteral("-300000"));
        // Bars, marks and month names are three separate lists; checking all of them shows that
        // they were reordered together.
        auto *months = qobject_cast<QBarCategoryAxis *>(chart->chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(months);
        QCOMPARE(months->at(0), QStringLiteral("03月"));
        QCOMPARE(months->at(11), QStringLiteral("01月"));

        // A failed query empties the grid and the chart.
        db.exec(QStringLiteral("DROP TABLE sp_xschjlb"));
        QVERIFY(!find->run());
        QCOMPARE(f->grid->rowCount(), 0);
        // None at all, not twelve zeros as on opening, so a failure cannot be taken for a year
        // without trade.
        QCOMPARE(set->count(), 0);
        QVERIFY(chart->barMarks().isEmpty());
    }

    // Months whose profits cancel exactly (a binary remainder below zero on doubles: 0.3 - 3 x 0.1)
    // stand on the axis: the bar is 0, its mark "0" sits above the zero line, the axis starts at 0
    // and the grid shows 0.
    void chartZeroProfitStandsOnTheAxis()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // On doubles 0.3 - 3 x 0.1 gives about -5.6e-17. Unrounded, that would be a tiny loss: a
        // mark below the axis and an axis that starts under zero.
        afx::cancellingProfits(db);
        ScriptedDialogs dialogs;
        auto f = open(QStringLiteral("nfxslrb"), db);
        auto *chart = qobject_cast<ChartForm *>(f.get());
        QVERIFY(chart);
        f->resize(1000, 500);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        std::unique_ptr<QDialog> dialog(f->createFindForm());
        AnalysisFindForm *find = findOf(dialog.get());
        find->show();
        find->yearBox()->setDate(QDate(2025, 7, 1));
        QVERIFY(find->run());
        auto *series = qobject_cast<QBarSeries *>(chart->chart()->series().value(0));
        QVERIFY(series);
        QBarSet *set = series->barSets().value(0);
        QCOMPARE(set->count(), 12);
        // A profit of 0 and a month without trade differ: January and February are marked "0",
        // April to December have no mark.
        QStringList marks(12);
        marks[0] = marks[1] = QStringLiteral("0");
        marks[2] = QStringLiteral("100");
        QCOMPARE(chart->barMarks(), marks);
        for (int m : {0, 1}) {
            QCOMPARE(set->at(m), 0.0);
            // Minus zero equals zero in a comparison, so the line above cannot tell them apart;
            // the sign bit can.
            QVERIFY(!std::signbit(set->at(m)));
            QCOMPARE(f->grid->displayText(f->grid->displayOrder().at(m), QStringLiteral("xsmlwqs")), QStringLiteral("0"));
        }
        QCOMPARE(chart->valueAxis()->min(), 0.0);
        QCoreApplication::processEvents();
        chart->chartImage();
        const QPointF zero = chart->chart()->mapToPosition(QPointF(0, 0), series);
        int zeroMarks = 0;
        for (QGraphicsItem *item : chart->chart()->childItems())
            if (auto *t = dynamic_cast<QGraphicsSimpleTextItem *>(item); t && t->text() == QStringLiteral("0")) {
                ++zeroMarks;
                // The bottom edge of the mark may reach the zero line but not cross it; half a
                // pixel is left for rounding.
                QVERIFY2(t->sceneBoundingRect().bottom() <= zero.y() + 0.5,
                         qPrintable(QStringLiteral("mark bottom %1, axis %2").arg(t->sceneBoundingRect().bottom()).arg(zero.y())));
            }
        // Exactly the marks of January and February. Without this count the loop would also pass
        // if it had found no mark at all.
        QCOMPARE(zeroMarks, 2);
        f->grab().save(QStringLiteral("analysis_nfxslrb_zero.png"));
    }

    // The year boxes, keys sent where X sends them: a year chosen by Down, or typed as digits, and
    // Enter in the box run for that year; the focus stays in the box with the year selected, so a
    // second year chosen or typed the same way right after the run, and Enter, run for it.
    void secondYearRunsAgain_data()
    {
        // The rows come from members(), so a new member with a year box is tested without a change
        // here. Each gives two rows, one for each way of choosing the year.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("typed");
        for (const AnalysisMember &m : members())
            if (m.yearBox) {
                QTest::newRow(qPrintable(m.name + QStringLiteral(", Down"))) << m.name << false;
                QTest::newRow(qPrintable(m.name + QStringLiteral(", typed"))) << m.name << true;
            }
    }
    void secondYearRunsAgain()
    {
        QFETCH(QString, name);
        QFETCH(bool, typed);
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        ScriptedDialogs dialogs;
        auto f = open(name, a.db());
        f->show();
        std::unique_ptr<QDialog> dialog(f->createFindForm());
        AnalysisFindForm *find = findOf(dialog.get());
        find->show();
        find->activateWindow();
        // Without an active window QApplication::focusWidget() gives null, and the keys below
        // would have no target.
        QVERIFY(QTest::qWaitForWindowActive(find));
        // One year above the first expected one, so that one Down leads to 2025 and the next to
        // 2024.
        find->yearBox()->setDate(QDate(2026, 1, 1));
        find->yearBox()->setFocus(Qt::TabFocusReason);
        // Reads the cells as displayed, so the two results can be compared for list, year table
        // and chart forms alike.
        const auto shown = [&] {
            QStringList cells;
            for (int r = 0; r < f->grid->rowCount(); ++r)
                for (const GridColumn &c : f->grid->columns())
                    cells << f->grid->displayText(r, c.field);
            return cells;
        };
        QList<QStringList> results;
        for (int year : {2025, 2024}) {
            // Typing works in the second round only if the year is still selected after the run;
            // the digits then replace it instead of being added to it.
            if (typed)
                QTest::keyClicks(QApplication::focusWidget(), QString::number(year));
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(find->yearBox()->date().year(), year);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(find->yearBox()));
            // The year in the print title shows that the chart form ran for the new year and not
            // merely that the box changed.
            if (auto *chart = qobject_cast<ChartForm *>(f.get()))
                QVERIFY2(chart->printTitle().startsWith(QString::number(year) + QStringLiteral("年")), qPrintable(chart->printTitle()));
            results << shown();
        }
        QVERIFY(results[0] != results[1]);  // the trade of 2025, none in 2024
        QCOMPARE(dialogs.texts(), QStringList());
    }

    void chartFollowsTheYear()
    {
        KV_FRESH_ACCOUNT_SET(a);
        afx::seed(a.db());
        QTemporaryDir dir;
        ScriptedDialogs dialogs;
        auto f = open(QStringLiteral("nfxseb"), a.db());
        auto *chart = qobject_cast<ChartForm *>(f.get());
        f->resize(1000, 500);
        f->show();
        // Before the first run no year has been asked for, so the titles carry none.
        QCOMPARE(chart->chart()->title(), QStringLiteral("销售额图表"));
        QCOMPARE(chart->printTitle(), QStringLiteral("销售额表"));
        std::unique_ptr<QDialog> dialog(f->createFindForm());
        AnalysisFindForm *find = findOf(dialog.get());
        find->show();
        find->yearBox()->setDate(QDate(2025, 7, 1));
        QTest::keyClick(find->yearBox(), Qt::Key_Return);
        QCOMPARE(chart->chart()->title(), QStringLiteral("2025年销售额图表"));
        QCOMPARE(chart->printTitle(), QStringLiteral("2025年销售额表"));
        auto *series = qobject_cast<QBarSeries *>(chart->chart()->series().value(0));
        QVERIFY(series);
        QBarSet *set = series->barSets().value(0);
        QCOMPARE(set->label(), QStringLiteral("销售额"));
        QCOMPARE(set->count(), 12);
        // Index 1 is February: X6 with 7 + 5 = 12, where the line with quantity 0 still brings its
        // amount.
        QCOMPARE(set->at(1), 12.0);
        // March is 130 from X1, 110 from X2 and 10 from X5, together 250; the 999 of the voided X4
        // stay out.
        QCOMPARE(set->at(2), 250.0);
        QCOMPARE(set->at(0), 0.0);  // an empty month: no bar
        {
            Preview preview;
            f->print->printAction()->trigger();
            QCOMPARE(preview.data.memos.value(QStringLiteral("Memo40")), QStringLiteral("2025年销售额表"));
        }
        // Saved as a bitmap of the chart's size; March's bar is the tallest, so red stands highest there.
        dialogs.files << dir.filePath(QStringLiteral("chart"));
        // The queued answer is a name without extension; the picture is then read back as
        // chart.bmp, so the export goes through the rule tested in chartFileNames.
        chart->chartExportAction()->trigger();
        QCOMPARE(dialogs.fileDialogs.last().title, QStringLiteral("导出"));
        QCOMPARE(dialogs.fileDialogs.last().filter, QStringLiteral("BMP|*.bmp"));
        QCOMPARE(dialogs.fileDialogs.last().fileName,
                 QStringLiteral("年份销售额图表") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
        QCOMPARE(dialogs.lastText(), QStringLiteral("图像导出成功!"));
        QImage image(dir.filePath(QStringLiteral("chart.bmp")));
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), chart->chartView()->size());
        // Gives the highest pixel row with a bar's red between two columns, or the image height if
        // there is none, so a smaller result means a taller bar.
        auto topOfRed = [&](int x0, int x1) {
            for (int y = 0; y < image.height(); ++y)
                for (int x = x0; x < x1; ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                        return y;
                }
            return image.height();
        };
        const int w = image.width();
        QVERIFY(topOfRed(0, w) < image.height());  // there are bars
        // The strip from a quarter to a third of the width is where March's bar falls. The right
        // half holds December's 8, far below March's 250.
        QVERIFY(topOfRed(w / 4, w / 3) < topOfRed(w / 2, w));  // March stands above the rest
        image.save(QStringLiteral("analysis_chart_nfxseb.png"));
        QCoreApplication::processEvents();
        f->grab().save(QStringLiteral("analysis_nfxseb.png"));
        // Again under the same name: the overwrite question; No leaves the file as it was.
        const QDateTime before = QFileInfo(dir.filePath(QStringLiteral("chart.bmp"))).lastModified();
        dialogs.files << dir.filePath(QStringLiteral("chart.bmp"));
        // false is the No to the coming question; it has to be queued before the export is
        // triggered.
        dialogs.answers << false;
        const int before2 = static_cast<int>(dialogs.shown.size());
        chart->chartExportAction()->trigger();
        QCOMPARE(dialogs.shown.size(), before2 + 1);
        QCOMPARE(dialogs.shown.last().text, QStringLiteral("这个图像已经存在,要覆盖吗?"));
        QCOMPARE(dialogs.shown.last().caption, QStringLiteral("确认框"));
        QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("chart.bmp"))).lastModified(), before);
    }
};

// Creates the QApplication that the widgets need and runs the tests. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAnalysisForms)
#include "test_analysis_forms.moc"
