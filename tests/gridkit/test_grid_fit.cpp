// Figures shown whole in the grids of real forms: the stock-in list with its line footer, a flat
// list, and the year chart form's list with its row numbers, each loaded with 10000005 and
// ±999999999.99; the entry form's line grid with the same; the stock-take detail's date with its
// time, on screen and in print. Pictures go to KORVANE_TEST_PICTURES.
#include "../docs/docfixture.h"
#include "../report/pagerecorder.h"
#include "analysis/forms.h"
#include "masterdata/lists/flatlist_frm.h"
#include "platform/grid/footerstrip.h"
#include "platform/grid/listgrid.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/documenttype.h"
#include "platform/dialogs.h"
#include "platform/report/report.h"
#include "shell/gridkit/gridprint.h"
#include "stock/adjust/stocktake/stocktakeforms.h"
#include "gridwhole.h"
#include "testdb.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QtTest>

using namespace kv;
using namespace gridwhole;

namespace {

// Does nothing unless the variable names a folder, so an ordinary run writes no files. The result
// of save is not looked at: a picture that cannot be written fails no test.
void picture(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KORVANE_TEST_PICTURES");
    if (!dir.isEmpty())
        w->grab().save(dir + QStringLiteral("/") + name + QStringLiteral(".png"));
}

// Installs one provider for the whole process. The lambda captures nothing and reads
// SystemSettings at each call, so a mask changed later counts without installing it again. Kinds
// other than the three named get "0.##".
void useMasks()
{
    gridMaskProvider() = [](ColumnKind kind) {
        switch (kind) {
        case ColumnKind::Quantity: return SystemSettings.sn;
        case ColumnKind::Price: return SystemSettings.dj;
        case ColumnKind::Amount: return SystemSettings.ze;
        default: return QStringLiteral("0.##");
        }
    };
}

} // namespace

// Each test makes its own account set, puts rows in by SQL, opens the real form on them and
// measures the cells. gridFault and footerCellFault give a text that is empty when nothing is cut,
// so the text itself serves as the failure message; cellShowsWhole answers for one text in one
// column.
class TestGridFit : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        docfx::asAdministrator();
        // The masks decide the expected texts below: 0.0001 needs the four places of dj, while an
        // amount of 1000.0005 is shown as 1000 under the two places of ze.
        SystemSettings.sn = QStringLiteral("0.###");
        SystemSettings.dj = QStringLiteral("0.####");
        SystemSettings.ze = QStringLiteral("0.##");
        useMasks();
    }

    // The stock-in list: the header's totals and the current document's lines with their "总额"
    // footer, loaded with 10000005 and ±999999999.99.
    void documentListAndLineFooter()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        docfx::seed(db);
        const DocumentType &t = DocumentTypes::get("sprk");
        // ze goes into the header as given and need not equal the sum of the lines: KR2503010003
        // has 150544.31 above a single line of 1000.0005. Header figure and footer figure can thus
        // be told apart.
        struct Doc { const char *djbh; double ze; QList<QList<double>> lines; };  // lines: sl, dj, je
        // The lines' amounts add up to 1000000000.49, -1000000000 and 1000.0005. The first sum is
        // longer than any amount above it, so a column fitted to its cells alone would cut the
        // footer.
        const QList<Doc> docs{{"KR2503010001", 999999999.99, {{10000005, 99.99, 999999999.99}, {1, 0.5, 0.5}}},
                              {"KR2503010002", -999999999.99, {{-10000005, 99.99, -999999999.99}, {12, 1, -0.01}}},
                              {"KR2503010003", 150544.31, {{10000005, 0.0001, 1000.0005}}}};
        for (const Doc &d : docs) {
            db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, ze) VALUES (?, ?, ?, 'N', 'N', 'CK01', '一号仓', ?)")
                        .arg(t.headerTable()),
                    {QString::fromLatin1(d.djbh), QDateTime(QDate(2025, 3, 1), QTime()), QDateTime::currentDateTime(), d.ze});
            for (const QList<double> &l : d.lines)
                db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, sl, dj, je, kcsl, kcdw) VALUES (?, 'SP01', '螺丝', '个', ?, ?, ?, ?, '个')")
                            .arg(t.lineTable()),
                        {QString::fromLatin1(d.djbh), l[0], l[1], l[2], l[0]});
        }
        DocumentListForm list(t, db);
        list.resize(1100, 600);
        list.show();
        // Qt lays a window out when it is shown, so column widths mean nothing before this point.
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        ListGrid *headers = list.headerGrid(), *lines = list.lineGrid();
        QCOMPARE(headers->rowCount(), 3);
        const QStringList numbers{QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je"), QStringLiteral("kcsl")};
        for (int r = 0; r < 3; ++r) {
            // Making a header row current brings that document's lines and footer into the other
            // grid, so every pass measures a different set. The number is read from the row
            // because the list's order is not assumed.
            headers->setCurrentRow(r);
            const QString djbh = headers->currentValue(QStringLiteral("djbh")).toString();
            QString fault = gridFault(headers, {QStringLiteral("ze")});
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            fault = gridFault(lines, numbers);
            QVERIFY2(fault.isEmpty(), qPrintable(djbh + QStringLiteral(" ") + fault));
            picture(&list, QStringLiteral("grid_fit_list_") + djbh);
        }
        // The texts that once showed cut.
        QStringList shown;
        for (int r = 0; r < 3; ++r)
            shown << headers->displayText(r, QStringLiteral("ze"));
        // Sorted as text the order is fixed whatever the rows' order: "-" comes before "1" and "1"
        // before "9".
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("-999999999.99"), QStringLiteral("150544.31"), QStringLiteral("999999999.99")}));
        // Looks the document up by its number, then leaves it current: the two checks below read
        // the line grid, which follows the current header.
        for (int r = 0; r < 3; ++r)
            if (headers->value(r, QStringLiteral("djbh")).toString() == QLatin1String("KR2503010003"))
                headers->setCurrentRow(r);
        QCOMPARE(lines->displayText(0, QStringLiteral("sl")), QStringLiteral("10000005"));
        QCOMPARE(lines->footerText(QStringLiteral("je"), 1), QStringLiteral("1000"));
    }

    // The entry form's line grid: a document opened for modification shows its lines' figures and
    // its "总额" sum whole.
    void entryGridOpensWhole()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        docfx::seed(db);
        const DocumentType &t = DocumentTypes::get("sprk");
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, ze) VALUES ('KR2503010001', ?, ?, 'N', 'N', 'CK01', '一号仓', ?)")
                    .arg(t.headerTable()),
                {QDateTime(QDate(2025, 3, 1), QTime()), QDateTime::currentDateTime(), -999999999.99});
        // The amounts add up to -1000000000, since -999999999.99 and -0.01 make a round figure;
        // the footer check below expects it without decimals.
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, spmc, spdwmc, sl, dj, je, kcsl, kcdw) VALUES "
                               "('KR2503010001', 'SP01', '螺丝', '个', 10000005, 99.99, -999999999.99, 10000005, '个'),"
                               "('KR2503010001', 'SP02', '螺母', '个', -10000005, 0.0001, -0.01, 1, '个')")
                    .arg(t.lineTable()));
        DocumentListForm list(t, db);
        ScriptedDialogs dialogs;
        // The factory gets the list and no document number; the test puts in a single document, so
        // there is no doubt which one opens. The pointer is declared after the list, so the dialog
        // is destroyed first.
        std::unique_ptr<QDialog> dialog(DocumentFormFactories::forType(t).modify(list));
        auto *form = qobject_cast<DocumentEntryForm *>(dialog.get());
        QVERIFY(form);
        form->resize(1000, 560);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTableView *v = form->lineView();
        // Counts the texts of eight characters or more. Without it, empty cells or short figures
        // would fit any column and the loop would pass without proving anything.
        int checked = 0;
        for (int r = 0; r < 2; ++r)
            for (const char *f : {"sl", "dj", "je", "kcsl"}) {
                const int c = form->lineModel()->columnOf(QLatin1String(f));
                const QString text = v->model()->index(r, c).data().toString();
                QVERIFY2(cellShowsWhole(v, c, text), qPrintable(QStringLiteral("%1 row %2 \"%3\" in %4").arg(QLatin1String(f)).arg(r).arg(text).arg(v->columnWidth(c))));
                checked += text.size() >= 8;
            }
        QCOMPARE(checked, 4);  // 10000005 twice, -999999999.99 and -10000005 among them
        const int amount = form->lineModel()->columnOf(QStringLiteral("je"));
        const QString fault = footerCellFault(form->footer(), amount, 1, QStringLiteral("-1000000000"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        picture(form, QStringLiteral("grid_fit_entry"));
    }

    // A flat list of twelve units: its footers ("记录数" and the count) and row numbers 10 to 12 whole.
    void flatListFootersAndRowNumbers()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        for (int i = 1; i <= 12; ++i)
            db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES (?)"), {QStringLiteral("单位%1").arg(i, 2, 10, QLatin1Char('0'))});
        FlatListForm form(FlatList::Units, nullptr, &db);
        form.resize(500, 420);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListGrid *g = form.grid();
        QCOMPARE(g->rowCount(), 12);
        QCOMPARE(g->footerText(g->columns()[0].field, 1), QStringLiteral("12"));
        const QString fault = gridFault(g, {});
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        picture(&form, QStringLiteral("grid_fit_flat"));
    }

    // 年份销售利润表: twelve months, the largest profit and loss, their sum; the row numbers 10 to 12
    // whole, and the list wide enough that no month's figure hides behind a sideways scroll.
    void chartListRowNumbersAndAmounts()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spbz, spty) "
                               "VALUES ('G1', '螺钉', '', '', '个', '01', '五金', 0, '', 'N')"));
        // Index 0 is January. The first two figures cancel out, leaving 10000005 + 1 + 123456.78 -
        // 999999999.99 = -989876537.21, which the footer must show.
        const QList<double> profits{999999999.99, -999999999.99, 10000005, -999999999.99, 1, 0, 0, 0, 0, 0, 0, 123456.78};
        for (int m = 0; m < 12; ++m) {
            if (profits[m] == 0)
                continue;
            const QString djbh = QStringLiteral("S%1").arg(m + 1);
            const QDateTime when(QDate(2024, m + 1, 10), QTime());
            db.exec(QStringLiteral("INSERT INTO sp_xschb (djbh, kdrq, czrq, jbrxm, wldwbh, wldwmc, sfsh, sfzf, ze) VALUES (?, ?, ?, '张三', 'DW01', '甲公司', 'N', 'N', 0)"),
                    {djbh, when, when});
            // One piece with dj 0, of goods whose spcbj is 0, so je alone makes up the month's
            // profit.
            db.exec(QStringLiteral("INSERT INTO sp_xschjlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, sl, dj, je, bz) "
                                   "VALUES (?, 'G1', '螺钉', '', '', '个', '01', '', 1, 0, ?, '')"),
                    {djbh, profits[m]});
        }
        ScriptedDialogs dialogs;
        analysis::Tsp_nfxslrb_frm form(db);
        // The form lives on the stack; deleted by its own close it would be destroyed twice.
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.resize(1000, 520);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        ListGrid *g = form.grid;
        // Twelve rows stand there before any query, so row numbers 10 to 12 can be measured on the
        // list as opened and again with the figures in.
        QCOMPARE(g->rowCount(), 12);
        QString fault = gridFault(g, {QStringLiteral("xsmlwqs")});
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("opened: ") + fault));
        std::unique_ptr<QDialog> dialog(form.createFindForm());
        auto *find = qobject_cast<analysis::AnalysisFindForm *>(dialog.get());
        QVERIFY(find);
        // Only the year counts: the footer below takes in January to December though the date
        // given is in July.
        find->yearBox()->setDate(QDate(2024, 7, 1));
        QVERIFY(find->run());
        QTest::qWait(50);  // the form lays the wider list out
        QStringList shown;
        for (int r = 0; r < 12; ++r)
            shown << g->displayText(r, QStringLiteral("xsmlwqs"));
        QVERIFY2(shown.contains(QStringLiteral("-999999999.99")) && shown.contains(QStringLiteral("10000005")), qPrintable(shown.join(QLatin1Char(' '))));
        QCOMPARE(g->footerText(QStringLiteral("xsmlwqs"), 1), QStringLiteral("-989876537.21"));
        fault = gridFault(g, {QStringLiteral("xsmlwqs"), QStringLiteral("yearmonth")});
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("queried: ") + fault));
        // The whole list in sight: no sideways scroll.
        QCOMPARE(g->view()->horizontalScrollBar()->maximum(), 0);
        picture(&form, QStringLiteral("grid_fit_chart"));
    }

    // 商品盘点明细表: a count dated with its time, audited at another, shows both whole; the print
    // of the shipped template draws the date and time whole inside its cell.
    void stockTakeDetailDateWithTime()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // Neither time is midnight, so a text without its time cannot pass, and the audit's
        // 8:09:10 shows that single digits are padded.
        const QDateTime counted(QDate(2025, 12, 31), QTime(10, 20, 30)), audited(QDate(2026, 1, 2), QTime(8, 9, 10));
        db.exec(QStringLiteral("INSERT INTO sp_sppdb (djbh, kdrq, czrq, jbrxm, sfsh, shrq, sfzf, ckbh, ckmc, ze) "
                               "VALUES ('PD2512310001', ?, ?, '张三', 'Y', ?, 'N', 'W1', '仓库1', 12)"),
                {counted, counted, audited});
        db.exec(QStringLiteral("INSERT INTO sp_sppdjlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflmc, qcsl, kcsl, pdsl, sysl, dj, "
                               "qcje, kcje, pdje, syje) VALUES ('PD2512310001', 'G1', '螺丝', '6901', '', '个', '五金', 10, 10, 12, 2, 1, "
                               "10, 10, 12, 2)"));
        ScriptedDialogs dialogs;
        Tsp_sppdmx_frm report(db);
        report.resize(1000, 500);
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        std::unique_ptr<QDialog> dialog(report.createFindForm());
        auto *find = qobject_cast<StockTakeFindForm *>(dialog.get());
        QVERIFY(find);
        find->show();
        // The last day of the range is the count's own day, so a row at 10:20:30 must still fall
        // inside it. The audit on 2 January lies outside, so the row can be found by kdrq but not
        // by shrq.
        find->fromDate->setDate(QDate(2025, 12, 1));
        find->toDate->setDate(QDate(2025, 12, 31));
        QVERIFY(find->confirm());
        ListGrid *g = report.grid;
        QCOMPARE(g->rowCount(), 1);
        const QString date = QStringLiteral("2025-12-31 10:20:30");
        QCOMPARE(g->displayText(0, QStringLiteral("kdrq")), date);
        QCOMPARE(g->displayText(0, QStringLiteral("shrq")), QStringLiteral("2026-01-02 08:09:10"));
        for (const QString &f : {QStringLiteral("kdrq"), QStringLiteral("shrq")}) {
            const int c = g->columnIndex(f);
            QVERIFY2(cellShowsWhole(g->view(), c, g->displayText(0, f)),
                     qPrintable(QStringLiteral("%1 in %2 pixels").arg(f).arg(g->view()->columnWidth(c))));
        }
        picture(&report, QStringLiteral("grid_fit_stocktake_detail"));

        report::Template printed;
        report::Data data;
        report::ReportUi::instance().preview = [&](const report::Template &t, const report::Data &d) {
            printed = t;
            data = d;
        };
        // The hook sits on a shared instance and refers to locals of this test. The guard is
        // declared after them, so it clears the hook first, also when a failing check returns
        // early.
        const auto restore = qScopeGuard([] { report::ReportUi::instance().preview = nullptr; });
        report.print->printAction()->trigger();
        QCOMPARE(dialogs.shown.size(), 0);
        // Stays -1 if the template has no kdrq column or the preview was never called; the check
        // below then stops the test before this is used as an index.
        int at = -1;
        for (int i = 0; i < printed.columns.size(); ++i)
            if (printed.columns[i].field == QLatin1String("kdrq"))
                at = i;
        QVERIFY(at >= 0);
        QSizeF paper = report::pageSizeOf(printed.pageSize).size(QPageSize::Millimeter);
        // QPageSize gives the upright size, so width and height change places for a landscape
        // template.
        if (printed.landscape)
            paper.transpose();
        kvtest::PageRecorder rec(paper, 300);
        {
            // The inner block ends the painter before the recording is read. The callback lets the
            // renderer ask for a new page on the same recorder.
            QPainter p(&rec);
            report::Renderer(printed, data).render(p, rec.pxPerMm(), [&rec] { rec.nextPage(); });
        }
        // The same pxPerMm as in render turns the template's column widths into the recorder's
        // pixels, so the cuts between cells fall where the columns were drawn.
        QList<double> widths;
        for (const report::Column &c : printed.columns)
            widths << c.width * rec.pxPerMm();
        const auto rows = rec.rows(widths);  // the titles, then the count's row
        QVERIFY(rows.size() >= 2);
        // Joined by a blank, the text may have wrapped between date and time and still match; a
        // lost digit or a break elsewhere would not. The check of inside then rules out text
        // running over the cell's edge.
        const auto cell = rec.shown(rows[1].page, rows[1].cells[at]);
        QCOMPARE(cell.lines.join(QLatin1Char(' ')), date);
        QVERIFY(cell.inside);
    }
};

QTEST_MAIN(TestGridFit)
#include "test_grid_fit.moc"
