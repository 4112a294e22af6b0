// The column chooser, grid layout files, and print templates: preview data, PDF output, designer.

#include "gridwhole.h"
#include "platform/dialogs.h"
#include "platform/grid/columnfit.h"
#include "platform/grid/footerstrip.h"
#include "platform/grid/listgrid.h"
#include "platform/paths.h"
#include "platform/report/designer.h"
#include "platform/report/gridreport.h"
#include "platform/report/report.h"
#include "shell/gridkit/gridkit.h"
#include "shell/gridkit/xslsz_frm.h"
#include "shell/session.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QPushButton>
#include <QLabel>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace kv;
using namespace gridwhole;

namespace {

// Builds n columns whose title ends in their own index: numberedColumns(6) gives f0/列0 up to
// f5/列5, each 60 wide. Because of that the chooser tests can tell from a title like 列4 which
// logical column it is.
QList<GridColumn> numberedColumns(int n)
{
    QList<GridColumn> cols;
    for (int i = 0; i < n; ++i)
        cols << GridColumn{QStringLiteral("f%1").arg(i), QStringLiteral("列%1").arg(i), 60};
    return cols;
}

// The positions matter to callers: tests use logical index 2 for 部门编号, 3 for 所在部门, 5 for 停用 and 6
// for 备注, and badLayoutGivesDefault repeats the widths 90, 90, 90, 100, 90, 40, 150. Change the
// order or a width here and those expectations must change too. staffRows lists its fields in the
// same order.
QList<GridColumn> staffColumns()
{
    return {{QStringLiteral("rybh"), QStringLiteral("人员编号"), 90}, {QStringLiteral("ryxm"), QStringLiteral("人员姓名"), 90},
            {QStringLiteral("bmbh"), QStringLiteral("部门编号"), 90}, {QStringLiteral("rybm"), QStringLiteral("所在部门"), 100},
            {QStringLiteral("ryzw"), QStringLiteral("职位名称"), 90}, {QStringLiteral("ryty"), QStringLiteral("停用"), 40},
            {QStringLiteral("rybz"), QStringLiteral("备注"), 150}};
}

// Makes n rows that can be told apart by number and by name. For i = 6 the number is RY000007 and
// the name is 赵一7, because the six names repeat and the row number is appended. The stopped flag
// at index 5 is N throughout; a test that wants a stopped row overwrites it.
RowSet staffRows(int n)
{
    RowSet rs;
    rs.fields = {QStringLiteral("rybh"), QStringLiteral("ryxm"), QStringLiteral("bmbh"), QStringLiteral("rybm"),
                 QStringLiteral("ryzw"), QStringLiteral("ryty"), QStringLiteral("rybz")};
    // templateRendersGridRowsInOrder holds the same six names in the same order to work out which
    // name belongs to which number, so the two lists must stay equal.
    const QStringList names = {QStringLiteral("赵一"), QStringLiteral("钱二"), QStringLiteral("孙三"), QStringLiteral("李四"),
                               QStringLiteral("周五"), QStringLiteral("吴六")};
    for (int i = 0; i < n; ++i)
        rs.rows << QVariantList{QStringLiteral("RY%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                                names[i % names.size()] + QString::number(i + 1), QStringLiteral("0001"),
                                QStringLiteral("仓储部"), QStringLiteral("保管员"), QStringLiteral("N"), QString()};
    return rs;
}

// Sets the members by name and leaves the others, such as the footers, at their defaults. The
// title is simply the field name, which suits tests that care about widths and not about headings.
GridColumn column(const QString &field, int width, ColumnKind kind = ColumnKind::Text)
{
    GridColumn c;
    c.field = field;
    c.title = field;
    c.width = width;
    c.kind = kind;
    return c;
}

// visibleColumns() gives indexes into columns() in the order shown on screen, so the result shows
// both which columns are visible and where the user moved them.
QStringList visibleTitles(const ListGrid &g)
{
    QStringList out;
    for (int c : g.visibleColumns()) out << g.columns()[c].title;
    return out;
}

// Runs through the same indexes as visibleTitles, so the two lists match entry by entry. The
// widths come from the live view, not from the declared columns.
QList<int> visibleWidths(const ListGrid &g)
{
    QList<int> out;
    for (int c : g.visibleColumns()) out << g.view()->columnWidth(c);
    return out;
}

// Runs pdftotext on the file and returns what it wrote to standard output, which the final "-"
// asks for. The result is empty when the tool is not installed, and callers take an empty text as
// the sign to skip their remaining checks.
QString pdfText(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) return QString();
    QProcess p;
    p.start(tool, {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    // pdftotext gives some ideographs as their radical forms; NFKC maps them back
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace

// Tests the grid kit from the outside: it builds real grids and forms, clicks their buttons and
// headers, and compares what they then show, save or print. Qt Test runs the private slots one
// after another, and a slot ending in _data supplies the rows for the slot it is named after. The
// tests share process-wide state: the data folder, ColumnChooserGrid, the ReportUi hooks and the
// number masks. A test therefore removes the files it depends on before it starts or uses a key of
// its own, and puts back the globals it sets.
class TestGridKit : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    // Empty unless KORVANE_TEST_PICTURES is set, and the tests look at that before they save a
    // picture or copy a PDF, so a normal run writes none.
    QString m_sink;  // where the pictures of the printed pages go for a person to look at

private slots:
    // Runs once before the other slots; if it fails, Qt Test runs none of them. The home variable
    // has to be set here, before a test asks for a path, so that layouts and templates land in the
    // temporary folder. The company and operator names set here are the ones
    // templateRendersGridRowsInOrder later looks for in the printed memos.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("KORVANE_HOME", m_home.path().toLocal8Bit());
        m_sink = qEnvironmentVariable("KORVANE_TEST_PICTURES");
        CurrentCompany.gsmc = QStringLiteral("华东仓储有限公司");
        CurrentUser.czyxm = QStringLiteral("王管理");
    }
    // Runs after each test function and each data row, also when a check failed. The hooks are
    // lambdas that capture locals of the test by reference, so one left in place would be called
    // with variables that no longer exist.
    void cleanup()
    {
        report::ReportUi::instance().preview = nullptr;
        report::ReportUi::instance().design = nullptr;
    }

    // ---- column chooser ----

    void chooserPlacesBoxes_data()
    {
        // The expected places follow a grid of 13 boxes to a column, 22 pixels apart downwards and
        // 125 across, starting at (8, 20). Box 14 has index 13, so it opens the second column at 8
        // + 125 = 133. Box 51 has index 50: 50 / 13 = 3 and 50 % 13 = 11, which gives left 383 and
        // top 262. Sixty columns end at the same place, because no box is made past the 51st.
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<int>("lastLeft");
        QTest::addColumn<int>("lastTop");
        QTest::newRow("13 columns: one box column") << 13 << 13 << 8 << 12 * 22 + 20;
        QTest::newRow("14 columns: second box column") << 14 << 14 << 133 << 20;
        QTest::newRow("51 columns") << 51 << 51 << 3 * 125 + 8 << 11 * 22 + 20;
        QTest::newRow("60 columns: 51 boxes at most") << 60 << 51 << 3 * 125 + 8 << 11 * 22 + 20;
    }
    // Checks the position of the first and last box, which together fix the whole arrangement, and
    // then the fixed size and title of the form.
    void chooserPlacesBoxes()
    {
        QFETCH(int, columns);
        QFETCH(int, boxes);
        QFETCH(int, lastLeft);
        QFETCH(int, lastTop);
        ListGrid g;
        g.setColumns(numberedColumns(columns));
        // The form takes no grid in its constructor and finds it through this global, so the
        // global must be set before the form is built. It is cleared at the end because the grid
        // is a local of the test.
        ColumnChooserGrid = g.view();
        Tsp_xslsz_frm f;
        f.show();
        QCOMPARE(f.boxes().size(), boxes);
        QCOMPARE(f.boxes().last()->geometry().topLeft(), QPoint(lastLeft, lastTop));
        QCOMPARE(f.boxes().first()->geometry().topLeft(), QPoint(8, 20));
        QCOMPARE(f.boxes().first()->width(), 150);
        QCOMPARE(f.boxes()[1]->text(), QStringLiteral("列1"));
        QCOMPARE(f.size(), QSize(597, 374));
        QCOMPARE(f.windowTitle(), QStringLiteral("网格列"));
        QCOMPARE(f.columnBox()->geometry(), QRect(0, 0, 597, 337));
        if (!m_sink.isEmpty() && columns == 14) f.grab().save(m_sink + QStringLiteral("/chooser.png"));
        ColumnChooserGrid = nullptr;
    }

    // Tries the lower limit from both sides: two ticked boxes are refused, three are accepted. A
    // refusal must leave the form open and the grid as it was.
    void chooserNeedsThreeColumns()
    {
        ListGrid g;
        g.setColumns(numberedColumns(6));
        ColumnChooserGrid = g.view();
        // Stands in for the message boxes and records them, so that a click which raises one does
        // not wait for a person. It must exist before the OK button is clicked.
        ScriptedDialogs dlg;
        Tsp_xslsz_frm f;
        f.show();
        // Unticks boxes 2 to 5, which leaves just 列0 and 列1, one fewer than the form accepts.
        for (int i = 2; i < 6; ++i) f.boxes()[i]->setChecked(false);
        f.okButton()->click();
        QCOMPARE(dlg.texts(), QStringList{QStringLiteral("显示的列至少要3项!")});
        QCOMPARE(dlg.shown[0].caption, QStringLiteral("信息框"));
        QVERIFY(f.isVisible());
        QCOMPARE(g.visibleColumns().size(), 6);  // unchanged

        f.boxes()[4]->setChecked(true);
        f.okButton()->click();
        // Still one message from the first attempt, so the second click on OK passed without a
        // complaint.
        QCOMPARE(dlg.shown.size(), 1);
        QVERIFY(!f.isVisible());
        QCOMPARE(visibleTitles(g), (QStringList{QStringLiteral("列0"), QStringLiteral("列1"), QStringLiteral("列4")}));
        ColumnChooserGrid = nullptr;
    }

    // Select all and invert change the boxes alone; the grid changes when OK is clicked. Leaving
    // by the exit button must therefore keep columns 1 and 3 hidden and the others shown, even
    // though no box is ticked at that moment.
    void chooserExitAfterSelectAllChangesNothing()
    {
        ListGrid g;
        g.setColumns(numberedColumns(5));
        g.setColumnVisible(1, false);
        g.setColumnVisible(3, false);
        ColumnChooserGrid = g.view();
        Tsp_xslsz_frm f;
        f.show();
        // The boxes start from the grid's present state, so a hidden column comes up unticked.
        QVERIFY(!f.boxes()[1]->isChecked());
        f.selectAllButton()->click();
        for (QCheckBox *b : f.boxes()) QVERIFY(b->isChecked());
        f.invertButton()->click();
        for (QCheckBox *b : f.boxes()) QVERIFY(!b->isChecked());
        f.exitButton()->click();
        QCOMPARE(visibleTitles(g), (QStringList{QStringLiteral("列0"), QStringLiteral("列2"), QStringLiteral("列4")}));
        ColumnChooserGrid = nullptr;
    }

    // Columns past the 51st keep their state whatever the boxes say.
    void chooserLeavesColumnsPastTheLimit()
    {
        // With 55 columns, the columns 51 to 54 have no box. Column 53 is hidden beforehand so
        // that the test can see both states survive: 51, 52 and 54 stay shown and 53 stays hidden.
        ListGrid g;
        g.setColumns(numberedColumns(55));
        g.setColumnVisible(53, false);
        ColumnChooserGrid = g.view();
        Tsp_xslsz_frm f;
        f.show();
        f.invertButton()->click();  // 51 boxes off
        // Ticks three boxes again so that OK is accepted; with all of them off the choice would be
        // below the minimum of three.
        f.boxes()[0]->setChecked(true);
        f.boxes()[1]->setChecked(true);
        f.boxes()[2]->setChecked(true);
        f.okButton()->click();
        QCOMPARE(visibleTitles(g), (QStringList{QStringLiteral("列0"), QStringLiteral("列1"), QStringLiteral("列2"),
                                                QStringLiteral("列51"), QStringLiteral("列52"), QStringLiteral("列54")}));
        ColumnChooserGrid = nullptr;
    }

    // ---- layout files ----

    void layoutSurvivesCloseAndReopen()
    {
        // A file left from an earlier run would be loaded by the first ListKit, and the changes
        // below would then start from another order than the declared one.
        QFile::remove(dataHome() + QStringLiteral("/table/ryxx_t1"));
        {
            // The inner block destroys the first form completely before the second is built, so
            // what the second one shows can have come only from the file.
            QWidget form;
            auto *g = new ListGrid(&form);
            g->setColumns(staffColumns());
            new ListKit(&form, g, QStringLiteral("ryxx_t1"), QStringLiteral("人员信息"));
            form.show();
            // The test does not ask for frozen columns itself; two is what a grid has here once
            // its ListKit is attached. The same number is checked again after reopening.
            QCOMPARE(g->frozenColumns(), 2);
            g->setColumnVisible(2, false);                        // 部门编号 hidden
            g->view()->setColumnWidth(3, 171);                   // 所在部门 wider
            // moveSection takes positions on screen, which still equal the logical indexes because
            // nothing has been moved yet. 备注 goes to position 2 and pushes the hidden 部门编号 to 3,
            // so the visible order becomes columns 0, 1, 6, 3, 4, 5.
            g->view()->horizontalHeader()->moveSection(6, 2);    // 备注 third
            // The test does not call saveLayout; closing the form has to be enough for the layout
            // file to be there afterwards.
            form.close();
        }
        QVERIFY(QFile::exists(dataHome() + QStringLiteral("/table/ryxx_t1")));
        QWidget form;
        auto *g = new ListGrid(&form);
        g->setColumns(staffColumns());
        new ListKit(&form, g, QStringLiteral("ryxx_t1"), QStringLiteral("人员信息"));
        QCOMPARE(visibleTitles(*g), (QStringList{QStringLiteral("人员编号"), QStringLiteral("人员姓名"), QStringLiteral("备注"),
                                                 QStringLiteral("所在部门"), QStringLiteral("职位名称"), QStringLiteral("停用")}));
        // In the new order the widths read 90, 90, then 150 for 备注 and 171 for the widened 所在部门,
        // so each width has travelled with its column and not stayed at its position.
        QCOMPARE(visibleWidths(*g), (QList<int>{90, 90, 150, 171, 90, 40}));
        QCOMPARE(g->frozenColumns(), 2);
        QVERIFY(!g->isColumnVisible(g->columnIndex(QStringLiteral("bmbh"))));
    }

    // Each row is a file the grid must not follow. The length 16 is given for the garbage because
    // its first byte is zero and would otherwise end the string at once. The object is valid JSON
    // but no list; the unknown field matches no column; and the last one, if obeyed, would leave a
    // grid with nothing to see.
    void badLayoutGivesDefault_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("garbage") << QByteArray("\x00\x01not a layout{{", 16);
        QTest::newRow("object") << QByteArray("{\"field\":\"rybh\"}");
        QTest::newRow("unknown fields") << QByteArray("[{\"field\":\"nosuch\",\"width\":5,\"visible\":false}]");
        QTest::newRow("all hidden") << QByteArray("[{\"field\":\"rybh\",\"visible\":false},{\"field\":\"ryxm\",\"visible\":false},"
                                                  "{\"field\":\"bmbh\",\"visible\":false},{\"field\":\"rybm\",\"visible\":false},"
                                                  "{\"field\":\"ryzw\",\"visible\":false},{\"field\":\"ryty\",\"visible\":false},"
                                                  "{\"field\":\"rybz\",\"visible\":false}]");
    }
    // Whatever the file holds, the result must be the seven declared columns in their order with
    // their declared widths. An empty contents value means that no file is written at all.
    void badLayoutGivesDefault()
    {
        QFETCH(QByteArray, contents);
        const QString file = dataHome() + QStringLiteral("/table/ryxx_bad");
        QFile::remove(file);
        if (!contents.isEmpty()) {
            QDir().mkpath(dataHome() + QStringLiteral("/table"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contents);
        }
        ListGrid g;
        g.setColumns(staffColumns());
        // Set after the columns, because the layout is applied to columns that the grid already
        // has.
        g.setLayoutKey(QStringLiteral("ryxx_bad"));
        QCOMPARE(visibleTitles(g).size(), 7);
        QCOMPARE(visibleTitles(g).first(), QStringLiteral("人员编号"));
        QCOMPARE(visibleWidths(g), (QList<int>{90, 90, 90, 100, 90, 40, 150}));
    }

    // ---- sort markers ----

    void ctrlClickAddsSortMarkers()
    {
        // Rows 0 and 2 share the value x in the first column, so the second marker decides between
        // them and its direction can be seen in the order.
        ListGrid g;
        g.setColumns({{QStringLiteral("a"), QStringLiteral("甲"), 60}, {QStringLiteral("b"), QStringLiteral("乙"), 60, ColumnKind::Quantity}});
        RowSet rs;
        rs.fields = {QStringLiteral("a"), QStringLiteral("b")};
        rs.rows = {{QStringLiteral("x"), 1}, {QStringLiteral("y"), 2}, {QStringLiteral("x"), 3}};
        g.setRows(rs);
        g.show();
        QHeaderView *h = g.view()->horizontalHeader();
        auto click = [&](int section, Qt::KeyboardModifiers mods) {
            // Clicks 20 pixels inside the section, clear of the edge where a press would start
            // resizing the column. The click goes to the header's viewport, since that is the
            // widget which receives the mouse.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, mods, QPoint(h->sectionViewportPosition(section) + 20, h->height() / 2));
        };
        click(0, Qt::NoModifier);                 // 甲 down
        click(1, Qt::ControlModifier);            // 乙 down, kept with 甲
        click(1, Qt::ControlModifier);            // 乙 up
        QCOMPARE(g.sortText(), QStringLiteral("a, b DESC"));
        // displayOrder lists the original row numbers as shown. With a ascending and b descending,
        // the two x rows come first with 3 before 1, which are rows 2 and 0, followed by the y row
        // 1.
        QCOMPARE(g.displayOrder(), (QList<int>{2, 0, 1}));
        QVERIFY(g.model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().contains(QStringLiteral("▲")));
        click(1, Qt::NoModifier);                 // without Ctrl the third click clears every marker
        QCOMPARE(g.sortText(), QString());
        // With no markers left, the rows are back in the order in which setRows received them.
        QCOMPARE(g.displayOrder(), (QList<int>{0, 1, 2}));
    }

    // Two footer rows, red stopped rows, two frozen columns staying while the grid scrolls.
    void gridFootersColoursAndFrozenColumns()
    {
        // The columns declare 90 + 90 + 90 + 100 + 90 + 40 + 150 + 70 = 720 pixels in a form 520
        // wide, so there is something to scroll and the frozen part can be told from the rest.
        QWidget form;
        form.resize(520, 260);
        auto *g = new ListGrid(&form);
        g->setGeometry(0, 0, 520, 260);
        QList<GridColumn> cols = staffColumns();
        cols << GridColumn{QStringLiteral("sl"), QStringLiteral("数量"), 70, ColumnKind::Quantity, FooterKind::Sum, QString()};
        cols[0].footer = FooterKind::Text;
        cols[0].footerText = QStringLiteral("合计");
        cols[1].footer = FooterKind::Count;
        // An entry in moreFooters adds a further footer row below the first. One column with one
        // extra entry is enough to give the whole grid two footer rows, and its text is put in
        // front of the sum.
        cols[7].moreFooters = {GridFooter{FooterKind::Sum, QStringLiteral("共")}};
        g->setColumns(cols);
        RowSet rs = staffRows(8);
        rs.fields << QStringLiteral("sl");
        // The quantities run from 1.25 to 10, and their sum is 1.25 * (1 + 2 + ... + 8) = 1.25 *
        // 36 = 45, the number both footers of this column must show.
        for (int i = 0; i < rs.size(); ++i) rs.rows[i] << (i + 1) * 1.25;
        rs.rows[2][5] = QStringLiteral("Y");
        g->setRows(rs);
        // Decides by field name, so moving the columns does not affect it. An invalid QColor means
        // that the row keeps its normal colour.
        g->setRowColorizer([](const RowSet &r, int row) {
            return r.value(row, QStringLiteral("ryty")).toString() == QLatin1String("Y") ? QColor(Qt::red) : QColor();
        });
        g->setFrozenColumns(2);
        form.show();
        // Positions and visibility of the frozen view are checked below, so the window has to be
        // really on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(g->model()->footerRows(), 2);
        QCOMPARE(g->footerText(QStringLiteral("ryxm")), QStringLiteral("8"));
        QCOMPARE(g->footerText(QStringLiteral("sl")), QStringLiteral("45"));
        QCOMPARE(g->footerText(QStringLiteral("sl"), 1), QStringLiteral("共45"));
        // The flag sits in column 5 but the colour is read from column 0, because the colour
        // belongs to the whole row.
        QCOMPARE(g->model()->data(g->model()->index(2, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        g->setCurrentRow(4);
        QCOMPARE(g->currentRow(), 4);
        // the frozen view shows the first two shown columns only, and stays when scrolled
        auto frozen = g->view()->findChildren<QTableView *>();
        // The frozen columns are drawn by a second table view that is a child of the main one; the
        // search would find more than one if a new view were made without removing the old.
        QCOMPARE(frozen.size(), 1);
        QVERIFY(frozen[0]->isVisible());
        QVERIFY(!frozen[0]->isColumnHidden(0) && !frozen[0]->isColumnHidden(1) && frozen[0]->isColumnHidden(2));
        const QPoint at = frozen[0]->pos();
        g->view()->horizontalScrollBar()->setValue(200);
        QCOMPARE(frozen[0]->pos(), at);
        g->setColumnVisible(0, false);
        // Freezing counts shown columns, not logical ones: with column 0 hidden, the two frozen
        // ones are 1 and 2.
        QVERIFY(frozen[0]->isColumnHidden(0) && !frozen[0]->isColumnHidden(1) && !frozen[0]->isColumnHidden(2));
        g->setColumnVisible(0, true);
        g->view()->horizontalScrollBar()->setValue(0);
        g->view()->setFocus();
        if (!m_sink.isEmpty()) {
            // Lets the event loop repaint before the picture is taken.
            QTest::qWait(50);
            form.grab().save(m_sink + QStringLiteral("/grid.png"));
            g->view()->horizontalScrollBar()->setValue(200);
            QTest::qWait(50);
            form.grab().save(m_sink + QStringLiteral("/grid-scrolled.png"));
        }
    }

    // Texts of one fixed form shown whole when a grid loads: codes, document numbers, barcodes,
    // dates and date-times widen their columns (stored as text or as date values); a name keeps the
    // width the form gave it.
    void fixedFormTextsShowWhole()
    {
        // The declared widths are far too small for the values on purpose, so a column that shows
        // its text whole must have been widened by the grid.
        const QList<GridColumn> cols{{QStringLiteral("spbh"), QStringLiteral("商品编号"), 30},
                                     {QStringLiteral("djbh"), QStringLiteral("单据编号"), 30},
                                     {QStringLiteral("sptxm"), QStringLiteral("条形码"), 40},
                                     {QStringLiteral("kdrq"), QStringLiteral("日期"), 30, ColumnKind::Date},
                                     {QStringLiteral("czrq"), QStringLiteral("操作时间"), 60, ColumnKind::DateTime},
                                     {QStringLiteral("spmc"), QStringLiteral("商品名称"), 40}};
        RowSet rs;
        rs.fields = QStringList{QStringLiteral("spbh"), QStringLiteral("djbh"), QStringLiteral("sptxm"), QStringLiteral("kdrq"),
                                QStringLiteral("czrq"), QStringLiteral("spmc")};
        rs.rows << QVariantList{QStringLiteral("SP000001"), QStringLiteral("KR2512310001"), QStringLiteral("6901000000012"),
                                QStringLiteral("2025-12-31 00:00:00"), QStringLiteral("2025-12-31 23:59:58"), QStringLiteral("日用品商品50000")}
                << QVariantList{QStringLiteral("SP050000"), QVariant(), QStringLiteral("6901000050000"), QDateTime(QDate(2024, 8, 28), QTime()),
                                QDateTime(QDate(2024, 8, 28), QTime(18, 28, 8)), QStringLiteral("螺丝")}
                // A barcode the engine returned as a number, the longest of the column.
                << QVariantList{QStringLiteral("SP050001"), QStringLiteral("KR2512310002"), qlonglong(69010000500001234), QVariant(),
                                QVariant(), QStringLiteral("垫圈")};
        QWidget form;
        form.resize(900, 300);
        auto *g = new ListGrid(&form);
        g->setGeometry(0, 0, 900, 300);
        g->setColumns(cols);
        g->setRows(rs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(g->displayText(0, QStringLiteral("czrq")), QStringLiteral("2025-12-31 23:59:58"));
        // This value was stored as a QDateTime with a null time, which Qt takes as midnight; a
        // date column still shows just the day.
        QCOMPARE(g->displayText(1, QStringLiteral("kdrq")), QStringLiteral("2024-08-28"));
        // gridFault answers with a description of what is not shown whole, or an empty text when
        // there is nothing to report, so its answer serves as the failure message. 商品名称 is left
        // out because a name may be cut.
        const QString fault = gridFault(g, {QStringLiteral("spbh"), QStringLiteral("djbh"), QStringLiteral("sptxm"), QStringLiteral("kdrq"),
                                            QStringLiteral("czrq")});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(g->view()->columnWidth(5), 40);
        if (!m_sink.isEmpty())
            form.grab().save(m_sink + QStringLiteral("/grid-fixed-form.png"));
    }

    // A date column is as wide as the widest date its form shows, whatever the rows: stored texts
    // with their time (the embedded engine), date values (the server), bare dates; none of them is
    // formatted to be measured. Only a value that is no date (shown as stored) is formatted.
    void datesFitTheirForm_data()
    {
        // The form is a pattern in which zeros hold the places of digits. Each data set gives the
        // values, the pattern, whether a real date is among them, and the texts that are no dates
        // and so have to be formatted.
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("anyDate");
        QTest::addColumn<QStringList>("asStored");  // the values that are no dates: each formatted once, shown as stored
        const QString date = QStringLiteral("0000-00-00"), dateTime = QStringLiteral("0000-00-00 00:00:00");
        QVariantList stored, values, bare;
        for (int i = 0; i < 200; ++i) {
            // Spreads days and times so that many different digits occur while each time stays
            // valid: i = 61 gives 2024-03-02 13:01:58.
            const QDateTime t(QDate(2024, 1, 1).addDays(i), QTime(i % 24, i % 60, 59 - i % 60));
            stored << t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            values << t;
            bare << t.date().toString(QStringLiteral("yyyy-MM-dd"));
        }
        // Adds a plain QDate and a null date-time to the QDateTime values. Neither may lead to a
        // call of the formatter.
        values << QDate(9999, 12, 31) << QVariant(QMetaType::fromType<QDateTime>());
        QTest::newRow("stored with time, date column") << stored << date << true << QStringList();
        QTest::newRow("stored with time, date-time column") << stored << dateTime << true << QStringList();
        QTest::newRow("date values") << values << date << true << QStringList();
        QTest::newRow("bare dates, date-time column") << bare << dateTime << true << QStringList();
        // The first has the shape of a date but names a day that does not exist, so it must be
        // treated like the word after it: formatted and shown as stored.
        const QStringList odd{QStringLiteral("2025-02-30 08:00:00"), QStringLiteral("待定")};
        QTest::newRow("a day that is none, a word") << (stored + QVariantList{odd[0], odd[1]}) << date << true << odd;
        QTest::newRow("nothing") << QVariantList{QVariant(), QVariant()} << date << false << QStringList();
    }

    // Checks the measuring function by itself first, then the column width a ListGrid derives from
    // the same values. The width gets a lower bound from the widest date and an upper bound from a
    // text column.
    void datesFitTheirForm()
    {
        QFETCH(QVariantList, values);
        QFETCH(QString, form);
        QFETCH(bool, anyDate);
        QFETCH(QStringList, asStored);
        QList<QVariantList> rows;
        for (const QVariant &v : values)
            rows << QVariantList{QStringLiteral("x"), v};
        QFont font;
        TextMeasure measure(font);
        QStringList formatted;
        // The callback notes each value it is asked to format. Comparing that list with asStored
        // shows both that no date was formatted and that each odd value was formatted exactly
        // once, in order.
        const int width = datesWidth(measure, rows, 1, form, [&](const QVariant &v) {
            formatted << v.toString();
            return v.toString();
        });
        QCOMPARE(formatted, asStored);
        // A width of 0 means there was nothing to measure, which is expected just for the set of
        // null values.
        QCOMPARE(width == 0, !anyDate && asStored.isEmpty());

        // The list grid sizes its date column so, however narrow the form declared it: it holds
        // its widest date (the form with any one digit in every place) and every text it shows, and
        // is no wider than a column of codes (each measured as it is) holding those texts.
        const ColumnKind kind = form.size() > 10 ? ColumnKind::DateTime : ColumnKind::Date;
        QStringList widest;
        // Makes ten texts such as 1111-11-11 and 8888-88-88, because which digit is widest depends
        // on the font. The list stays empty when the set holds no date.
        for (char d = '0'; anyDate && d <= '9'; ++d)
            widest << QString(form).replace(QLatin1Char('0'), QLatin1Char(d));
        RowSet rs, measured;
        rs.fields = measured.fields = QStringList{QStringLiteral("spbh"), QStringLiteral("kdrq")};
        rs.rows = rows;
        // Puts the same widest texts, and the odd ones, into a code column of a second grid. That
        // column is measured text by text, so its width is the most the date column may take.
        for (const QString &t : widest + asStored)
            measured.rows << QVariantList{t, QVariant()};
        ListGrid g, byText;
        g.setColumns({column(QStringLiteral("spbh"), 60), column(QStringLiteral("kdrq"), 20, kind)});
        g.setRows(rs);
        byText.setColumns({column(QStringLiteral("spbh"), 20), column(QStringLiteral("kdrq"), 20, kind)});
        byText.setRows(measured);
        for (const QString &t : widest)
            QVERIFY2(cellShowsWhole(g.view(), 1, t), qPrintable(t + QStringLiteral(" in %1 pixels").arg(g.view()->columnWidth(1))));
        const QString fault = gridFault(&g, {QStringLiteral("kdrq")});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(g.view()->columnWidth(1) <= byText.view()->columnWidth(0),
                 qPrintable(QStringLiteral("%1 pixels, %2 by its texts").arg(g.view()->columnWidth(1)).arg(byText.view()->columnWidth(0))));
    }

    // A text column of stored dates (a report's dates, the day or the day and its time, shown as
    // it made them) shows them whole, however narrow the form declared it; a column of other texts
    // keeps its width.
    void textDatesShowWhole_data()
    {
        // Null and empty cells do not stop a column from being one of dates, and neither does a
        // long word beside a date. The last set has one real date among three values, since
        // 2025-02-30 is no day, and must be left at its width.
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("dates");  // a date column: its texts whole; else its declared width
        const QString day = QStringLiteral("2025-12-30"), time = QStringLiteral("2025-12-31 10:20:30");
        QTest::newRow("days and a day with its time") << QVariantList{day, day, time, QVariant(), QString()} << true;
        QTest::newRow("days") << QVariantList{day, QStringLiteral("2024-02-29")} << true;
        QTest::newRow("a document's lines share its date") << QVariantList{time, time, time, day} << true;
        QTest::newRow("a word among the dates") << QVariantList{time, QStringLiteral("盘点日期待定，以仓库通知为准")} << true;
        QTest::newRow("names") << QVariantList{QStringLiteral("螺丝"), time, QStringLiteral("2025-02-30 08:00:00")} << false;
    }

    void textDatesShowWhole()
    {
        QFETCH(QVariantList, values);
        QFETCH(bool, dates);
        RowSet rs;
        rs.fields = QStringList{QStringLiteral("djbh"), QStringLiteral("kdrq")};
        for (const QVariant &v : values)
            rs.rows << QVariantList{QStringLiteral("PD1"), v};
        // The second grid has the same columns and no rows. Comparing with it instead of with the
        // number 20 allows for whatever the grid does to a declared width before any row is
        // loaded.
        ListGrid g, empty;
        for (ListGrid *grid : {&g, &empty})
            grid->setColumns({column(QStringLiteral("djbh"), 60), column(QStringLiteral("kdrq"), 20)});
        g.setRows(rs);
        if (!dates) {
            QCOMPARE(g.view()->columnWidth(1), empty.view()->columnWidth(1));
            return;
        }
        const QString fault = gridFault(&g, {QStringLiteral("kdrq")});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Telephone and fax numbers, of the partners and the documents' partners and contacts, show
    // whole like codes; a name keeps its declared width.
    void phonesShowWhole()
    {
        // The phone columns are declared too narrow for the first row, while the second row holds
        // a very short value and nulls. The longest value has to decide the width, whichever row
        // comes last.
        const QList<GridColumn> cols{column(QStringLiteral("wldwbh"), 60), column(QStringLiteral("dh"), 100), column(QStringLiteral("cz"), 100),
                                     column(QStringLiteral("lxr_lxdh"), 40), column(QStringLiteral("wldwmc"), 60)};
        RowSet rs;
        rs.fields = QStringList{QStringLiteral("wldwbh"), QStringLiteral("dh"), QStringLiteral("cz"), QStringLiteral("lxr_lxdh"),
                                QStringLiteral("wldwmc")};
        rs.rows << QVariantList{QStringLiteral("DW000001"), QStringLiteral("0571-80000000 转 8888, 0571-80000001"),
                                QStringLiteral("0571-800000009"), QStringLiteral("13800000000"), QStringLiteral("杭州某某电子科技有限公司")}
                << QVariantList{QStringLiteral("DW000002"), QStringLiteral("1"), QVariant(), QVariant(), QStringLiteral("乙")};
        QWidget form;
        form.resize(900, 300);
        auto *g = new ListGrid(&form);
        g->setGeometry(0, 0, 900, 300);
        g->setColumns(cols);
        g->setRows(rs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QString fault = gridFault(g, {QStringLiteral("dh"), QStringLiteral("cz"), QStringLiteral("lxr_lxdh")});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The two numbers in the first row do not fit in 100 pixels, so this shows that the column
        // really grew, and not just that no fault was reported.
        QVERIFY(g->view()->columnWidth(1) > 100);
        QCOMPARE(g->view()->columnWidth(4), 60);
        if (!m_sink.isEmpty())
            form.grab().save(m_sink + QStringLiteral("/grid-phones.png"));
    }

    // Numbers and sums of every size shown whole: each number column and its footer widen to their
    // widest text, never narrower than the form or the saved layout made them; the row numbers
    // fit; a footer the user narrowed ends in "…" with its whole text as its tip.
    void numbersShowWhole()
    {
        // The mask provider is shared by the whole process, so the old one is kept here and put
        // back at the end.
        const auto masks = gridMaskProvider();
        // Fixes the decimals so that the expected texts do not depend on a setting: up to three
        // for quantities, four for prices and two for the other kinds. With "0.###" the value
        // 10000005.0 shows as 10000005, without a decimal point.
        gridMaskProvider() = [](ColumnKind k) {
            return k == ColumnKind::Quantity ? QStringLiteral("0.###") : k == ColumnKind::Price ? QStringLiteral("0.####") : QStringLiteral("0.##");
        };
        // A failed check returns from the test at once, and the guard puts the provider back on
        // that way out too.
        const auto restore = qScopeGuard([masks] { gridMaskProvider() = masks; });
        QList<GridColumn> cols{{QStringLiteral("code"), QStringLiteral("编号"), 30, ColumnKind::Text, FooterKind::Text, QStringLiteral("记录数")},
                               {QStringLiteral("n"), QStringLiteral("件数"), 30, ColumnKind::Integer, FooterKind::Count},
                               {QStringLiteral("sl"), QStringLiteral("数量"), 60, ColumnKind::Quantity, FooterKind::Sum},
                               {QStringLiteral("dj"), QStringLiteral("单价"), 60, ColumnKind::Price},
                               {QStringLiteral("je"), QStringLiteral("金额"), 60, ColumnKind::Amount, FooterKind::Text, QStringLiteral("总额")},
                               {QStringLiteral("ze"), QStringLiteral("总额"), 220, ColumnKind::Amount, FooterKind::Sum}};
        // Columns 0 and 4 get a second footer row, so the total of 金额 is found in footer row 1
        // while row 0 holds the word 总额.
        cols[0].moreFooters << GridFooter{FooterKind::Count, QString()};
        cols[4].moreFooters << GridFooter{FooterKind::Sum, QString()};
        // Twelve rows: the large values of both signs, their sums, small ones and empty cells.
        RowSet rs;
        rs.fields = QStringList{QStringLiteral("code"), QStringLiteral("n"), QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je"),
                                QStringLiteral("ze")};
        const QList<QVariantList> values{{10000005, 10000005.0, 999999999.99, 999999999.99, 999999999.99},
                                         {-10000005, -10000005.125, -999999999.99, -999999999.99, -999999999.99},
                                         {7, 0.5, 0.0001, -999999999.99, 0.01},
                                         // Under a larger value, a smaller one with more decimals is the wider text.
                                         {12, 1000000.0, 99999.1234, 0.004, 0.125},
                                         {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}};
        // The first four rows take the first four value sets and rows 5 to 12 take the empty one.
        // Twelve rows also bring the row numbers to two digits.
        for (int i = 0; i < 12; ++i)
            rs.rows << (QVariantList{QStringLiteral("G%1").arg(i + 1)} + values[std::min(i, 4)]);
        QWidget form;
        form.resize(900, 420);
        auto *g = new ListGrid(&form);
        g->setGeometry(0, 0, 900, 420);
        g->setColumns(cols);
        g->setRows(rs);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTableView *v = g->view();
        auto *footer = g->findChild<FooterStrip *>();
        QVERIFY(footer);
        // Used after the first load and again after a reload, with the name of the stage put in
        // front of the fault so that a failure tells which of the two it was.
        const auto checkAll = [&](const char *when) {
            const QString fault = gridFault(g, {QStringLiteral("n"), QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je"), QStringLiteral("ze")});
            QVERIFY2(fault.isEmpty(), qPrintable(QLatin1String(when) + QStringLiteral(": ") + fault));
            // Row numbers 10 to 12 are there to fit.
            QCOMPARE(g->rowCount(), 12);
        };
        checkAll("loaded");
        // The texts that made them wide are there, whole.
        QCOMPARE(g->displayText(1, QStringLiteral("je")), QStringLiteral("-999999999.99"));
        QCOMPARE(g->displayText(0, QStringLiteral("sl")), QStringLiteral("10000005"));
        // 999999999.99 - 999999999.99 - 999999999.99 + 0.01 + 0.125 is close to the value shown
        // here only when the columns are read by their own place: 金额 takes the fourth entry of
        // each set, whose last small value is 0.004 for 单价 and 0.125 for 总额.
        QCOMPARE(g->footerText(QStringLiteral("je"), 1), QStringLiteral("-999999999.99"));
        // 10000005 - 10000005.125 + 0.5 + 1000000 = 1000000.375; the empty cells add nothing.
        QCOMPARE(g->footerText(QStringLiteral("sl")), QStringLiteral("1000000.375"));
        QCOMPARE(g->displayText(3, QStringLiteral("dj")), QStringLiteral("99999.1234"));
        // The count goes by rows, so the eight rows with an empty 件数 are counted as well.
        QCOMPARE(g->footerText(QStringLiteral("n")), QStringLiteral("12"));
        // Wider than it needs stays as declared; narrow ones grew.
        QCOMPARE(v->columnWidth(5), 220);
        QVERIFY(v->columnWidth(0) > 30 && v->columnWidth(4) > 60);
        if (!m_sink.isEmpty())
            form.grab().save(m_sink + QStringLiteral("/grid-numbers.png"));

        // A saved layout: a wider amount column keeps its width, a narrower one widens again.
        g->setLayoutKey(QStringLiteral("numbers_t1"));
        // One column is made wider than its texts need and one far narrower, so that a single
        // saved file tests both cases.
        v->setColumnWidth(4, 300);
        v->setColumnWidth(2, 20);
        g->saveLayout();
        auto *again = new ListGrid(&form);
        again->setGeometry(0, 0, 900, 420);
        again->setColumns(cols);
        // The saved widths have to be in place before setRows, because loading rows widens columns
        // from the width they have at that moment.
        again->setLayoutKey(QStringLiteral("numbers_t1"));
        again->setRows(rs);
        again->show();
        QCOMPARE(again->view()->columnWidth(4), 300);
        QVERIFY(again->view()->columnWidth(2) > 20);
        QVERIFY(cellShowsWhole(again->view(), 2, again->displayText(1, QStringLiteral("sl"))));
        // The second grid lies at the same place as the first and would cover it, and the checks
        // go on with the first.
        again->hide();

        // Narrowed by the user: the footer's text is cut visibly, and whole in its tip.
        v->setColumnWidth(4, 40);
        const QString sum = g->footerText(QStringLiteral("je"), 1);
        // 40 pixels cannot hold the sum, so the strip must give a shortened text ending in the
        // ellipsis character U+2026.
        QVERIFY2(footer->cellText(4, 1).endsWith(QChar(0x2026)), qPrintable(footer->cellText(4, 1)));
        QLabel *cut = nullptr;
        // Finds the footer label by its tip, which must be the uncut sum. Hidden labels are passed
        // over, since the user could not point at them.
        for (QLabel *l : footer->findChildren<QLabel *>())
            if (l->isVisible() && l->toolTip() == sum)
                cut = l;
        QVERIFY(cut);
        // A new load fits it again.
        g->setRows(rs);
        checkAll("reloaded");

        // The widest text need not be the largest value: 99999.1234 after 1000000.
        auto *prices = new ListGrid(&form);
        // 1000000 has seven characters and 99999.1234 has ten, so measuring just the largest
        // number would leave the price column too narrow.
        prices->setColumns({{QStringLiteral("dj"), QStringLiteral("单价"), 10, ColumnKind::Price}});
        RowSet pr;
        pr.fields = QStringList{QStringLiteral("dj")};
        pr.rows = {{1000000.0}, {-5.0}, {99999.1234}, {3.0}};
        prices->setRows(pr);
        prices->show();
        QVERIFY(cellShowsWhole(prices->view(), 0, QStringLiteral("99999.1234")));
    }

    // ---- print templates ----

    void missingTemplateShowsNothing()
    {
        // A missing template is no error here: printing opens neither a preview nor a message. The
        // two actions still exist and carry the given title in front of their own words.
        ScriptedDialogs dlg;
        int previews = 0;
        // With this hook set, a print hands its template and data to the test instead of opening a
        // window.
        report::ReportUi::instance().preview = [&](const report::Template &, const report::Data &) { ++previews; };
        QWidget form;
        auto *g = new ListGrid(&form);
        g->setColumns(staffColumns());
        g->setRows(staffRows(3));
        GridPrint p(QStringLiteral("nosuch"), QStringLiteral("人员"), g, &form);
        p.print();
        QCOMPARE(previews, 0);
        QVERIFY(dlg.shown.isEmpty());
        QCOMPARE(p.printAction()->text(), QStringLiteral("人员打印"));
        QCOMPARE(p.designAction()->text(), QStringLiteral("人员设计"));
        QCOMPARE(p.menu()->actions().size(), 3);  // print, separator, design
        QVERIFY(p.menu()->actions()[1]->isSeparator());
    }

    // The shipped staff template over a sorted grid: company, operator and the rows in grid order.
    void templateRendersGridRowsInOrder()
    {
        const QString shipped = programDir() + QStringLiteral("/report/sp_ryxx.frf");
        QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
        // A copy in the data folder is used before the shipped one, so one saved by another test
        // has to go first.
        QFile::remove(dataHome() + QStringLiteral("/report/sp_ryxx.frf"));
        QWidget form;
        auto *g = new ListGrid(&form);
        g->setColumns(staffColumns());
        g->setRows(staffRows(60));
        // Sorted against the order of loading, so rows taken straight from the row set instead of
        // from the display order would be noticed.
        g->setSortMarkers({{QStringLiteral("rybh"), true}});  // descending: RY000060 first
        GridPrint p(QStringLiteral("ryxx"), QStringLiteral("人员"), g, &form);
        report::Template shown;
        report::Data data;
        int previews = 0;
        // Both arguments are copied, because the renderer further down works on them after the
        // print call has returned.
        report::ReportUi::instance().preview = [&](const report::Template &t, const report::Data &d) {
            shown = t;
            data = d;
            ++previews;
        };
        p.print();
        QCOMPARE(previews, 1);
        QCOMPARE(data.memos.value(QStringLiteral("Memo100")), QStringLiteral("华东仓储有限公司"));
        QCOMPARE(data.memos.value(QStringLiteral("Memo18")), QStringLiteral("王管理"));
        QCOMPARE(data.rows.size(), 60);
        // Looks the position up by name, since the order of the fields in the print data is not
        // something the test relies on.
        const int bh = data.fieldIndex(QStringLiteral("rybh"));
        QCOMPARE(data.rows.first().value(bh), QStringLiteral("RY000060"));
        QCOMPARE(data.rows.last().value(bh), QStringLiteral("RY000001"));

        report::Renderer r(shown, data);
        // One page would not do: the next check is about rows being lost or repeated where a page
        // ends.
        QVERIFY(r.pageCount() >= 2);
        QList<int> printed;
        for (const QList<int> &page : r.pageRows()) printed += page;
        QList<int> all;
        for (int i = 0; i < 60; ++i) all << i;
        // The row numbers of the pages, joined together, must be 0 to 59 with each one once and in
        // order.
        QCOMPARE(printed, all);

        const QString pdf = m_home.filePath(QStringLiteral("ryxx.pdf"));
        QVERIFY(r.writePdf(pdf));
        const QString text = pdfText(pdf);
        if (!m_sink.isEmpty()) QFile::copy(pdf, m_sink + QStringLiteral("/ryxx.pdf"));
        // Placed after the checks on the data and the pages, so those run even on a machine
        // without the tool.
        if (text.isEmpty()) QSKIP("pdftotext is not installed");
        QVERIFY(text.contains(QStringLiteral("华东仓储有限公司")));
        QVERIFY(text.contains(QStringLiteral("王管理")));
        QVERIFY(!text.contains(QStringLiteral("公司名称")));  // the template's own text is replaced
        // 页 may come out as a radical form that no normalisation maps back
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("第 1 . 共 %1 .").arg(r.pageCount()))));
        // The earlier check looks for page 1, this one for the last page, so the page number is
        // shown to advance while the total stays the same.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("第 %1 . 共 %1 .").arg(r.pageCount()))));
        QVERIFY(text.contains(QStringLiteral("人员信息")));
        int last = -1;
        const QStringList names = {QStringLiteral("赵一"), QStringLiteral("钱二"), QStringLiteral("孙三"), QStringLiteral("李四"),
                                   QStringLiteral("周五"), QStringLiteral("吴六")};
        for (int i = 60; i >= 1; --i) {
            const QString name = names[(i - 1) % 6] + QString::number(i);
            // The space after the name matters: 赵一1 is also the beginning of 赵一13, and without the
            // space the search for row 1 would stop at row 13.
            const int at = text.indexOf(name + QLatin1Char(' '));
            // Starting from -1, this one comparison catches both a name out of order and a name
            // not found, because indexOf gives -1 for the latter.
            QVERIFY2(at > last, qPrintable(name + QStringLiteral(" out of order")));
            last = at;
        }
    }

    // Shows the two ways a memo gets its text: references in brackets are filled from the data,
    // and an entry in the data's memos with the same name replaces the designed text entirely.
    void sumsAndMemoReferences()
    {
        report::Template t;
        t.titleHeight = 10;
        t.memos << report::Memo{QStringLiteral("Memo1"), report::Band::Title, QStringLiteral("单号 [djbh] 共 [COUNT] 行 金额 [SUM:je]")};
        t.memos << report::Memo{QStringLiteral("Memo22"), report::Band::Title, QStringLiteral("设计时的文字")};
        t.columns << report::Column{QStringLiteral("spmc"), QStringLiteral("商品"), 40}
                  << report::Column{QStringLiteral("je"), QStringLiteral("金额"), 30, report::Align::Right, true};
        report::Data d;
        d.record.insert(QStringLiteral("djbh"), QStringLiteral("RK0001"));
        d.memos.insert(QStringLiteral("Memo22"), QStringLiteral("RK0001号"));
        d.fields = {QStringLiteral("spmc"), QStringLiteral("je")};
        // The amounts are given as text, so the sum has to turn them into numbers first: 1.5 +
        // 2.25 = 3.75.
        d.rows = {{QStringLiteral("螺丝"), QStringLiteral("1.5")}, {QStringLiteral("螺母"), QStringLiteral("2.25")}};
        report::Renderer r(t, d);
        // [djbh] comes from the record, [COUNT] is the number of rows and [SUM:je] adds up that
        // field.
        QCOMPARE(r.memoText(t.memos[0], 0, 1), QStringLiteral("单号 RK0001 共 2 行 金额 3.75"));
        QCOMPARE(r.memoText(t.memos[1], 0, 1), QStringLiteral("RK0001号"));
        const QString pdf = m_home.filePath(QStringLiteral("sum.pdf"));
        QVERIFY(r.writePdf(pdf));
        const QString text = pdfText(pdf);
        if (text.isEmpty()) QSKIP("pdftotext is not installed");
        // 合计 occurs in no memo, column title or row above, so it must come from the total line the
        // renderer writes itself.
        QVERIFY(text.contains(QStringLiteral("合计")));
        QVERIFY(text.contains(QStringLiteral("3.75")));
    }

    // What the designer saves is what the next print uses; without a template of its own the
    // window keeps the one it loaded before.
    void designerSaveIsUsedByNextPrint()
    {
        // The designer must open with the shipped template, since the test relies on its Memo1 and
        // on its number of columns.
        QFile::remove(dataHome() + QStringLiteral("/report/sp_ryxx.frf"));
        QWidget form;
        auto *g = new ListGrid(&form);
        g->setColumns(staffColumns());
        g->setRows(staffRows(5));
        GridPrint p(QStringLiteral("ryxx"), QStringLiteral("人员"), g, &form);
        int designs = 0;
        // The hook receives the designer itself and plays the user: it edits the tables, looks at
        // the preview and presses save, all before design() returns.
        report::ReportUi::instance().design = [&](report::ReportDesigner &d) {
            ++designs;
            QTableWidget *memos = d.memoTable();
            // Finds the memo by name and not by row, as its place in the table depends on the
            // shipped file.
            for (int r = 0; r < memos->rowCount(); ++r)
                if (memos->item(r, report::ReportDesigner::MName)->text() == QStringLiteral("Memo1"))
                    memos->item(r, report::ReportDesigner::MText)->setText(QStringLiteral("人员名册"));
            d.columnTable()->removeRow(d.columnTable()->rowCount() - 1);  // no 备注 column
            QVERIFY(d.isModified());
            QVERIFY(d.previewPages() >= 1);
            if (!m_sink.isEmpty()) {
                d.resize(1200, 760);
                d.show();
                QTest::qWait(300);
                d.grab().save(m_sink + QStringLiteral("/designer.png"));
            }
            d.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
            // The click is handled before it returns, so the modified mark must already be gone
            // here.
            QVERIFY(!d.isModified());
        };
        p.design();
        QCOMPARE(designs, 1);
        QVERIFY(QFile::exists(dataHome() + QStringLiteral("/report/sp_ryxx.frf")));

        report::Template used;
        report::ReportUi::instance().preview = [&](const report::Template &t, const report::Data &) { used = t; };
        p.print();
        QCOMPARE(used.memo(QStringLiteral("Memo1"))->text, QStringLiteral("人员名册"));
        // One fewer than the shipped template has, because the last column row was removed in the
        // designer.
        QCOMPARE(used.columns.size(), 5);

        // a second list window reads the saved file too
        GridPrint other(QStringLiteral("ryxx"), QStringLiteral("人员"), g, &form);
        report::Template usedByOther;
        report::ReportUi::instance().preview = [&](const report::Template &t, const report::Data &) { usedByOther = t; };
        other.print();
        QCOMPARE(usedByOther.memo(QStringLiteral("Memo1"))->text, QStringLiteral("人员名册"));

        // the user's copy removed: the shipped template is read again
        QFile::remove(dataHome() + QStringLiteral("/report/sp_ryxx.frf"));
        // Points the hook back to the first variable, since the one set before writes into
        // usedByOther.
        report::ReportUi::instance().preview = [&](const report::Template &t, const report::Data &) { used = t; };
        p.print();
        // The same GridPrint object has already printed with the edited template, so this shows
        // that it notices the change of file and does not hold on to what it loaded.
        QCOMPARE(used.memo(QStringLiteral("Memo1"))->text, QStringLiteral("人员信息"));
    }

    // Without a template the designer starts blank; what is built there and saved prints next.
    void designerStartsBlankWithoutTemplate()
    {
        // The test needs a name for which no template is found, so a file saved by an earlier run
        // is removed.
        QFile::remove(dataHome() + QStringLiteral("/report/sp_blank_t.frf"));
        ScriptedDialogs dlg;
        QWidget form;
        auto *g = new ListGrid(&form);
        g->setColumns(staffColumns());
        g->setRows(staffRows(4));
        GridPrint p(QStringLiteral("blank_t"), QStringLiteral("人员"), g, &form);
        int previews = 0;
        report::Template used;
        report::ReportUi::instance().preview = [&](const report::Template &t, const report::Data &) { ++previews; used = t; };
        p.print();
        QCOMPARE(previews, 0);
        report::ReportUi::instance().design = [&](report::ReportDesigner &d) {
            QCOMPARE(d.memoTable()->rowCount(), 0);
            QCOMPARE(d.columnTable()->rowCount(), 0);
            QCOMPARE(d.previewPages(), 0);
            // Adds one column for each of the seven grid columns, with the title taken from the
            // grid, as the check on 人员姓名 shows.
            d.findChild<QPushButton *>(QStringLiteral("allFieldsButton"))->click();
            QCOMPARE(d.columnTable()->rowCount(), 7);
            QCOMPARE(d.columnTable()->item(1, report::ReportDesigner::CTitle)->text(), QStringLiteral("人员姓名"));
            d.findChild<QPushButton *>(QStringLiteral("saveButton"))->click();
        };
        p.design();
        // The same object found no template at its first print; after the save it must look again
        // and find one.
        p.print();
        QCOMPARE(previews, 1);
        QCOMPARE(used.columns.size(), 7);
        QCOMPARE(used.columns[0].field, QStringLiteral("rybh"));
        QVERIFY(dlg.shown.isEmpty());
    }

    // Follows one GridPrint through three states of its file: present, deleted, and present but
    // unreadable. The first two print the same loaded template, the third prints nothing and
    // reports it.
    void deletedTemplateKeepsTheOneLoaded()
    {
        const QString file = dataHome() + QStringLiteral("/report/sp_tmpl_t.frf");
        report::Template t;
        t.memos << report::Memo{QStringLiteral("Memo1"), report::Band::Title, QStringLiteral("第一版")};
        QVERIFY(t.save(userFile(QStringLiteral("report/sp_tmpl_t.frf"))));
        ScriptedDialogs dlg;
        QWidget form;
        // Made without a grid: a template of memos can be printed with no rows to go with it.
        GridPrint p(QStringLiteral("tmpl_t"), QStringLiteral("测试"), nullptr, &form);
        int previews = 0;
        QString text;
        report::ReportUi::instance().preview = [&](const report::Template &tt, const report::Data &) {
            ++previews;
            text = tt.memos.value(0).text;
        };
        p.print();
        // Removing through the path in file also confirms that userFile wrote to the data folder.
        QVERIFY(QFile::remove(file));
        p.print();
        QCOMPARE(previews, 2);
        QCOMPARE(text, QStringLiteral("第一版"));
        QVERIFY(dlg.shown.isEmpty());
        // A file that is there but cannot be read is a failure the user sees, not an old template
        // printed in silence.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("FRF binary of another program");
        f.close();
        p.print();
        // The count stays at 2, so the template loaded earlier was not used in place of the broken
        // file.
        QCOMPARE(previews, 2);
        QCOMPARE(dlg.shown.size(), 1);
        QCOMPARE(dlg.shown.first().text, QStringLiteral("加载打印模板") + file + QStringLiteral("时出现错误!"));
        QCOMPARE(dlg.shown.first().caption, QCoreApplication::applicationName());
    }

    // Gives the template values unlike one another, such as 1, 2, 3, 4 for neighbouring numbers,
    // so that two members swapped on the way through JSON would be noticed. The texts are compared
    // as a whole, which covers whatever toJson writes.
    void templateJsonRoundTrip()
    {
        report::Template t;
        t.pageSize = QStringLiteral("A5");
        t.landscape = true;
        t.rowHeight = 8.5;
        t.memos << report::Memo{QStringLiteral("Memo88"), report::Band::Summary, QStringLiteral("大写: [x]"), 1, 2, 3, 4, 11, true,
                                report::Align::Right, true};
        t.columns << report::Column{QStringLiteral("je"), QStringLiteral("金额"), 22, report::Align::Center, true};
        report::Template back;
        QVERIFY(back.fromJson(t.toJson()));
        QCOMPARE(back.toJson(), t.toJson());
        // The template being read into already holds good contents, and the next check wants them
        // unchanged, so fromJson must decide whether to accept the input before it touches the
        // object.
        QVERIFY(!back.fromJson("{\"memos\":[]}"));  // not ours: refused, template unchanged
        QCOMPARE(back.toJson(), t.toJson());
    }
};

// Supplies main() with an application object for the widgets. The moc include below it is needed
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestGridKit)
#include "test_gridkit.moc"
