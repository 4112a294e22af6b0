// The template designer's page: items moved and sized with the mouse and keys, several at once,
// aligned, added and removed, every change undoable, the file written in the template format and
// printed with the caller's data.
#include "platform/dialogs.h"
#include "platform/report/designer.h"
#include "platform/report/pagecanvas.h"
#include "platform/report/report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <cmath>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

using namespace kv;
using namespace kv::report;

namespace {

int memoIndex(const Template &t, const QString &name)
{
    for (int i = 0; i < t.memos.size(); ++i)
        if (t.memos[i].name == name) return i;
    return -1;
}

// The stock-in list's data as its print fills it.
Data stockInData()
{
    Data d;
    d.memos.insert(QStringLiteral("Memo100"), QStringLiteral("华东五金有限公司"));
    d.memos.insert(QStringLiteral("Memo22"), QStringLiteral("KJ20261214-0001"));
    d.memos.insert(QStringLiteral("Memo18"), QStringLiteral("张三"));
    d.fields = {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sl"), QStringLiteral("je")};
    d.rows = {{QStringLiteral("SP0001"), QStringLiteral("螺丝"), QStringLiteral("10"), QStringLiteral("15.5")},
              {QStringLiteral("SP0002"), QStringLiteral("螺母"), QStringLiteral("4"), QStringLiteral("2")}};
    return d;
}

Template shipped(const QString &name)
{
    Template t;
    const bool ok = t.load(QStringLiteral(KV_TEMPLATES) + QStringLiteral("/sp_") + name + QStringLiteral(".frf"));
    Q_ASSERT(ok);
    return t;
}

void drag(QWidget *w, QPointF from, QPointF to, Qt::KeyboardModifiers mods = {})
{
    QTest::mousePress(w, Qt::LeftButton, mods, from.toPoint());
    // in steps, as a hand moves
    for (int i = 1; i <= 4; ++i)
        QTest::mouseMove(w, (from + (to - from) * i / 4.0).toPoint());
    QTest::mouseRelease(w, Qt::LeftButton, mods, to.toPoint());
}

QList<int> selectedRows(QTableWidget *t)
{
    QList<int> rows;
    for (const QModelIndex &i : t->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

class TestDesigner : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_sink;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The designer keeps the user's division of its window below the data home.
        qputenv("KORVANE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("home"))));
        m_sink = qEnvironmentVariable("KORVANE_TEST_PICTURES");
    }

    // A memo dragged by 12 mm right and 5 mm down and a column widened by 8 mm on the page land in
    // the saved file; undo gives the old geometry back, redo the new one.
    void dragAndResizeSaveAndUndo()
    {
        const Template original = shipped(QStringLiteral("sprkgl"));
        const QString path = m_dir.filePath(QStringLiteral("sp_drag.frf"));
        ReportDesigner d(original, stockInData(), path);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        PageCanvas *c = d.canvas();
        const double k = c->pxPerMm();
        const int memo = memoIndex(original, QStringLiteral("Memo1"));
        QVERIFY(memo >= 0);
        const Memo before = original.memos[memo];

        const QPointF grab = c->itemRect({ItemRef::MemoItem, memo}).center() + QPointF(0, 1);
        drag(c, grab, grab + QPointF(12 * k, 5 * k));
        QCOMPARE(c->selection(), QList<ItemRef>{ItemRef({ItemRef::MemoItem, memo})});
        // the table follows the canvas's selection
        QCOMPARE(selectedRows(d.memoTable()), QList<int>{memo});
        Memo moved = d.currentTemplate().memos[memo];
        QCOMPARE(moved.x, before.x + 12);
        QCOMPARE(moved.y, before.y + 5);
        QCOMPARE(moved.band, before.band);
        QCOMPARE(moved.w, before.w);

        const QRectF col = c->itemRect({ItemRef::ColumnItem, 1});
        const QPointF edge(col.right(), col.center().y());
        drag(c, edge, edge + QPointF(8 * k, 0));
        QCOMPARE(d.currentTemplate().columns[1].width, original.columns[1].width + 8);
        QCOMPARE(selectedRows(d.columnTable()), QList<int>{1});
        QVERIFY(d.isModified());

        QVERIFY(d.save());
        Template reloaded;
        QVERIFY(reloaded.load(path));
        QCOMPARE(reloaded.memos[memo].x, before.x + 12);
        QCOMPARE(reloaded.memos[memo].y, before.y + 5);
        QCOMPARE(reloaded.columns[1].width, original.columns[1].width + 8);
        QCOMPARE(reloaded.columns[0].width, original.columns[0].width);

        d.undoStack()->undo();
        QCOMPARE(d.currentTemplate().columns[1].width, original.columns[1].width);
        QCOMPARE(d.currentTemplate().memos[memo].x, before.x + 12);
        d.undoStack()->undo();
        QCOMPARE(d.currentTemplate().memos[memo].x, before.x);
        QCOMPARE(d.currentTemplate().memos[memo].y, before.y);
        QCOMPARE(c->currentTemplate().toJson(), original.toJson());
        QVERIFY(d.isModified());  // differs from what was saved
        d.undoStack()->redo();
        d.undoStack()->redo();
        QCOMPARE(d.currentTemplate().toJson(), reloaded.toJson());
        QVERIFY(!d.isModified());
    }

    // A memo dragged below the title band belongs to the summary band where it was dropped.
    void dragIntoAnotherBand()
    {
        const Template original = shipped(QStringLiteral("sprkgl"));
        ReportDesigner d(original, stockInData(), m_dir.filePath(QStringLiteral("sp_band.frf")));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        PageCanvas *c = d.canvas();
        const int memo = memoIndex(original, QStringLiteral("Memo1"));
        const QRectF r = c->itemRect({ItemRef::MemoItem, memo});
        const double targetMm = c->bandTop(Band::Summary) + 2;  // 2 mm into the summary band
        const double k = c->pxPerMm();
        const QPointF from(r.left() + 3, r.top() + 1);
        drag(c, from, from + QPointF(0, c->toWidget(0, targetMm).y() - r.top()));
        const Memo m = d.currentTemplate().memos[memo];
        QCOMPARE(m.band, Band::Summary);
        QCOMPARE(m.y, 2.0);
        QVERIFY(std::abs(c->itemRect({ItemRef::MemoItem, memo}).top() - c->toWidget(0, targetMm).y()) < k);
        // the band column of the table says so too
        auto *band = qobject_cast<QComboBox *>(d.memoTable()->cellWidget(memo, ReportDesigner::MBand));
        QCOMPARE(band->currentText(), bandName(Band::Summary));
    }

    // Several memos taken with a rubber band move together with the arrow keys (the grid step, or
    // 0.1 mm with Shift) and align on the first one; a row chosen in the table selects on the page.
    void rubberBandKeysAndAlignment()
    {
        Template t;
        t.titleHeight = 60;
        t.memos = {Memo{QStringLiteral("A"), Band::Title, QStringLiteral("甲"), 10, 10, 30, 6},
                   Memo{QStringLiteral("B"), Band::Title, QStringLiteral("乙"), 50, 20, 40, 6},
                   Memo{QStringLiteral("C"), Band::Title, QStringLiteral("丙"), 100, 40, 20, 6}};
        ReportDesigner d(t, Data(), m_dir.filePath(QStringLiteral("sp_keys.frf")));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        PageCanvas *c = d.canvas();
        // from an empty spot above A to below B: A and B, not C
        drag(c, c->toWidget(5, 5), c->toWidget(95, 30));
        QCOMPARE(c->selection().size(), 2);
        QCOMPARE(selectedRows(d.memoTable()), (QList<int>{0, 1}));

        c->setFocus();
        QTest::keyClick(c, Qt::Key_Right);
        QTest::keyClick(c, Qt::Key_Down, Qt::ShiftModifier);
        Template now = d.currentTemplate();
        QCOMPARE(now.memos[0].x, 11.0);
        QCOMPARE(now.memos[1].x, 51.0);
        QVERIFY(std::abs(now.memos[0].y - 10.1) < 1e-9);
        QVERIFY(std::abs(now.memos[1].y - 20.1) < 1e-9);
        QCOMPARE(now.memos[2].x, 100.0);

        // the table's current row leads: choose B then A with Ctrl
        d.memoTable()->clearSelection();
        d.memoTable()->setCurrentCell(1, ReportDesigner::MText, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        d.memoTable()->setCurrentCell(2, ReportDesigner::MText, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(c->selection().first(), ItemRef({ItemRef::MemoItem, 2}));
        QCOMPARE(c->selection().size(), 2);
        d.findChild<QToolButton *>(QStringLiteral("alignLeftButton"))->click();
        QCOMPARE(d.currentTemplate().memos[1].x, 100.0);
        d.findChild<QToolButton *>(QStringLiteral("sameWidthButton"))->click();
        QCOMPARE(d.currentTemplate().memos[1].w, 20.0);
        d.findChild<QToolButton *>(QStringLiteral("alignTopButton"))->click();
        QCOMPARE(d.currentTemplate().memos[1].y, 40.0);
        d.findChild<QToolButton *>(QStringLiteral("alignRightButton"))->click();
        QCOMPARE(d.currentTemplate().memos[1].x, 100.0);  // same width: right edges meet already
        QCOMPARE(d.currentTemplate().memos[0].x, 11.0);   // not selected, not moved

        // five steps back: the keys' moves are undone last
        for (int i = 0; i < 3; ++i) d.undoStack()->undo();
        QCOMPARE(d.currentTemplate().memos[1].x, 51.0);
        QCOMPARE(d.currentTemplate().memos[1].w, 40.0);
        d.undoStack()->undo();
        d.undoStack()->undo();
        QCOMPARE(d.currentTemplate().toJson(), t.toJson());
    }

    // Memos showing the caller's names, static texts and lines are added on the page and removed;
    // the saved file prints the caller's data; a file without lines is written as before.
    void addRemoveAndPrintWithCallersData()
    {
        Template t = shipped(QStringLiteral("sprkgl"));
        const int memos = int(t.memos.size());
        const Data data = stockInData();
        const QString path = m_dir.filePath(QStringLiteral("sp_add.frf"));
        ReportDesigner d(t, data, path);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        PageCanvas *c = d.canvas();

        // the data box offers what the caller fills, not a blank to type into
        auto *expr = d.findChild<QComboBox *>(QStringLiteral("expressionBox"));
        QVERIFY(expr->findText(QStringLiteral("[Memo18]")) >= 0);
        QVERIFY(expr->findText(QStringLiteral("[SUM:je]")) >= 0);
        d.findChild<QToolButton *>(QStringLiteral("addTextButton"))->click();
        QCOMPARE(d.currentTemplate().memos.size(), memos + 1);
        QCOMPARE(selectedRows(d.memoTable()), QList<int>{memos});
        QVERIFY(expr->isEnabled());
        expr->setCurrentIndex(expr->findText(QStringLiteral("[Memo18]")));
        emit expr->textActivated(QStringLiteral("[Memo18]"));
        const Memo added = d.currentTemplate().memos[memos];
        QCOMPARE(added.text, QStringLiteral("[Memo18]"));
        QVERIFY(d.currentTemplate().memo(added.name) != nullptr);
        QCOMPARE(d.memoTable()->item(memos, ReportDesigner::MText)->text(), QStringLiteral("[Memo18]"));
        // moved 30 mm into the page so it does not sit on the company name
        QTest::keyClick(c, Qt::Key_Down);
        for (int i = 0; i < 30; ++i) QTest::keyClick(c, Qt::Key_Right);
        QCOMPARE(d.currentTemplate().memos[memos].x, 30.0);

        d.findChild<QToolButton *>(QStringLiteral("addLineButton"))->click();
        QCOMPARE(d.currentTemplate().lines.size(), 1);
        QCOMPARE(selectedRows(d.lineTable()), QList<int>{0});
        // a second line, removed again with Delete
        d.findChild<QToolButton *>(QStringLiteral("addLineButton"))->click();
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Delete);
        QCOMPARE(d.currentTemplate().lines.size(), 1);

        QVERIFY(d.save());
        Template saved;
        QVERIFY(saved.load(path));
        QCOMPARE(saved.lines.size(), 1);
        QCOMPARE(saved.memos.size(), memos + 1);
        Renderer r(saved, data);
        QCOMPARE(r.memoText(saved.memos[memos], 0, 1), QStringLiteral("张三"));
        const int company = memoIndex(saved, QStringLiteral("Memo100"));
        QCOMPARE(r.memoText(saved.memos[company], 0, 1), QStringLiteral("华东五金有限公司"));
        QVERIFY(r.pageCount() >= 1);

        // the page as it prints: the caller's data on it; kept as a picture for a look
        const QString pdf = m_dir.filePath(QStringLiteral("page.pdf"));
        QVERIFY(r.writePdf(pdf));
        if (!m_sink.isEmpty()) {
            d.resize(1400, 900);
            QTest::qWait(200);
            d.grab().save(m_sink + QStringLiteral("/designer-canvas.png"));
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                           QStringLiteral("-singlefile"), pdf, m_sink + QStringLiteral("/designer-page")});
        }

        // a template without lines keeps the old file shape
        Template plain = shipped(QStringLiteral("sprkgl"));
        const QJsonObject root = QJsonDocument::fromJson(plain.toJson()).object();
        QVERIFY(!root.contains(QStringLiteral("lines")));
        QVERIFY(QJsonDocument::fromJson(saved.toJson()).object().contains(QStringLiteral("lines")));
    }

    // At 100 % on a 1600 x 1000 screen the whole page width is visible, portrait and landscape,
    // with the field list of a wide dataset beside it.
    void pageWidthVisible_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("portrait stock-in document") << "sprkgl";
        QTest::newRow("landscape stock-in details") << "sprkmx";
        QTest::newRow("landscape goods list") << "spxx";
    }
    void pageWidthVisible()
    {
        QFETCH(QString, name);
        QFile::remove(m_dir.filePath(QStringLiteral("home/designer.ini")));
        Template t = shipped(name);
        Data d = stockInData();
        for (const Column &c : t.columns)
            if (!d.fields.contains(c.field))
                d.fields << c.field;
        ReportDesigner dlg(t, d, m_dir.filePath(QStringLiteral("sp_width.frf")));
        dlg.resize(1600, 1000);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.findChild<QComboBox *>(QStringLiteral("zoomBox"))->currentText(), QStringLiteral("100%"));
        QCOMPARE(dlg.canvas()->pxPerMm(), dlg.canvas()->logicalDpiX() / 25.4);
        QScrollArea *area = dlg.canvasArea();
        const int pageRight = int(std::ceil((t.landscape ? 297 : 210) * dlg.canvas()->pxPerMm()));
        QVERIFY2(area->viewport()->width() >= pageRight,
                 qPrintable(QStringLiteral("viewport %1 px, page %2 px").arg(area->viewport()->width()).arg(pageRight)));
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        if (!m_sink.isEmpty())
            dlg.grab().save(m_sink + QStringLiteral("/designer-1600-%1.png").arg(name));
    }

    // The splitter keeps where the user put it: moved by hand, it is found there when the designer
    // opens again, and a larger window gives its room to the page.
    void splitterKeepsTheUsersChoice()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("home/designer.ini")));
        const Template t = shipped(QStringLiteral("sprkmx"));
        int chosen = 0;
        {
            ReportDesigner dlg(t, stockInData(), m_dir.filePath(QStringLiteral("sp_split.frf")));
            dlg.resize(1600, 1000);
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            QSplitter *split = dlg.splitter();
            const int before = split->sizes().at(0);
            // The handle dragged 300 px to the left.
            QSplitterHandle *handle = split->handle(1);
            const QPoint from = handle->rect().center();
            QTest::mousePress(handle, Qt::LeftButton, {}, from);
            QTest::mouseMove(handle, from - QPoint(300, 0));
            QTest::mouseRelease(handle, Qt::LeftButton, {}, from - QPoint(300, 0));
            chosen = split->sizes().at(0);
            QVERIFY2(std::abs(chosen - (before - 300)) <= 2, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(chosen)));
            const int props = split->sizes().at(1);
            dlg.resize(1700, 1000);
            QCoreApplication::processEvents();
            QCOMPARE(split->sizes().at(1), props);
        }
        ReportDesigner again(t, stockInData(), m_dir.filePath(QStringLiteral("sp_split.frf")));
        again.resize(1600, 1000);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY2(std::abs(again.splitter()->sizes().at(0) - chosen) <= 2,
                 qPrintable(QStringLiteral("%1, chosen %2").arg(again.splitter()->sizes().at(0)).arg(chosen)));
    }
};

QTEST_MAIN(TestDesigner)
#include "test_designer.moc"
