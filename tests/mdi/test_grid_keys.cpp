// The grids by keys alone, in the real main window at 800×600: each grid is left by its keys (an
// entry grid with lines keeps Tab between its cells and is left by Ctrl+Tab and Ctrl+Shift+Tab; a
// read-only grid passes Tab and Shift+Tab on and moves by the arrows), an entry grid with the focus
// shows its current cell, and the pickers open with the focus in their grid and show it there.
#include "gridfocus.h"
#include "mainonscreens.h"

#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "masterdata/staff/ryselect_frm.h"
#include "platform/dialogs.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/entrygrid.h"
#include "stock/family/documenttype.h"
#include "stock/pickers/gys_spglselect_frm.h"
#include "stock/pickers/kcbjselect_frm.h"
#include "stock/pickers/spkcselect_frm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace kv;
using kvtest::menuNumber;

namespace {

// Two goods, both below their stock limit (the low-stock picker lists them), in one warehouse; two
// people and two partners.
void seed(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK0001', '一号库')"));
    db.exec(QStringLiteral("insert into sp_rklbb (rklb) values ('采购入库')"));
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spkcxx, spty) values ('G1', '螺丝', '个', 10, 'N'), "
                           "('G2', '螺母', '个', 10, 'N')"));
    db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('G1', 'CK0001', 1, 0), ('G2', 'CK0001', 2, 0)"));
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz) values ('RY1', '张三', '', '', '职员', 'N', ''), "
                           "('RY2', '李四', '', '', '职员', 'N', '')"));
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('KH1', '上海电子', 'N'), ('KH2', '北京机械', 'N')"));
    tx.commit();
}

QString describe(QWidget *w)
{
    if (!w)
        return QStringLiteral("none");
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = QLatin1Char(' ') + b->text();
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName() + text;
}

// A key as X delivers it: to the widget with the focus. Ctrl+Shift+Tab and Shift+Tab come as Backtab.
void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY2(target, "no widget has the focus");
    if (k == Qt::Key_Tab && (mods & Qt::ShiftModifier))
        k = Qt::Key_Backtab;
    QTest::keyClick(target, k, mods);
    QCoreApplication::processEvents();
}

// The image of one cell as the grid shows it now.
QImage cellImage(QTableView *grid, const QModelIndex &cell)
{
    return grid->viewport()->grab(grid->visualRect(cell)).toImage();
}

// The pixels that the eye tells apart between two images of one cell: their colours differ by more
// than a quarter of the way from black to white (a shade of the same colour does not count).
int plainlyChanged(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue()) > 3 * 255 / 4)
                ++n;
        }
    return n;
}

} // namespace

class TestGridKeys : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;

    // 商品入库's add form over its list, with a line of each goods added by keys in 商品编号.
    std::unique_ptr<QDialog> entryWithLines()
    {
        const DocumentType &type = DocumentTypes::get(QStringLiteral("sprk"));
        QMdiSubWindow *sub = m_on.openChild(type.formClass(QStringLiteral("gl")));
        auto *list = sub ? qobject_cast<DocumentListForm *>(sub->widget()) : nullptr;
        if (!list)
            return nullptr;
        std::unique_ptr<QDialog> form(DocumentFormFactories::forType(type).add(*list));
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        auto *code = form->findChild<QLineEdit *>(QStringLiteral("Edit5"));
        for (const char *goods : {"G1", "G2"}) {
            code->setFocus(Qt::OtherFocusReason);
            code->clear();
            QTest::keyClicks(code, QString::fromLatin1(goods));
            QTest::keyClick(code, Qt::Key_Return);
        }
        return form;
    }

    // A picker shown over the main window as the entry forms open it: modal and active, what the
    // main window had still to do done before.
    bool showModal(QDialog *picker)
    {
        m_on.main->activateWindow();
        if (!QTest::qWaitForWindowActive(m_on.main.get()))
            return false;
        QCoreApplication::processEvents();
        picker->setWindowModality(Qt::ApplicationModal);
        picker->show();
        picker->activateWindow();
        if (!QTest::qWaitForWindowActive(picker))
            return false;
        QCoreApplication::processEvents();
        return QApplication::activeWindow() == picker;
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_on.start(seed);
        m_on.place(QSize(800, 600));
    }
    void cleanup() { m_on.closeChildren(); }
    void cleanupTestCase() { m_on.finish(); }

    // One table of grids and their keys: where the focus stands after the keys, and the grid's
    // current cell when it stays there. "cell" keys start in a cell being edited (a quantity typed).
    void gridsLeftByTheirKeys_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("focusTo");  // an object name, a page set of 商品信息, or "grid, next cell" and the like
        const int ctrl = int(Qt::ControlModifier), shift = int(Qt::ShiftModifier), none = 0;
        const int tab = int(Qt::Key_Tab);
        QTest::newRow("entry grid, Tab") << "entry" << tab << none << "grid, next cell";
        QTest::newRow("entry grid, Shift+Tab") << "entry" << tab << shift << "grid, previous cell";
        QTest::newRow("entry grid, Ctrl+Tab") << "entry" << tab << ctrl << "DateTimePicker1";
        QTest::newRow("entry grid, Ctrl+Shift+Tab") << "entry" << tab << (ctrl | shift) << "Edit7";
        QTest::newRow("entry grid in edit, Ctrl+Tab") << "entry cell" << tab << ctrl << "DateTimePicker1";
        QTest::newRow("entry grid in edit, Ctrl+Shift+Tab") << "entry cell" << tab << (ctrl | shift) << "Edit7";
        QTest::newRow("list grid, Tab") << "list" << tab << none << "link tabs";
        QTest::newRow("list grid, Shift+Tab") << "list" << tab << shift << "stock tabs";
        QTest::newRow("list grid, Down") << "list" << int(Qt::Key_Down) << none << "grid, next row";
        QTest::newRow("dialog grid, Tab") << "dialog" << tab << none << "PageControl1";
        QTest::newRow("dialog grid, Shift+Tab") << "dialog" << tab << shift << "CheckBox1";
        QTest::newRow("dialog grid, Down") << "dialog" << int(Qt::Key_Down) << none << "grid, next row";
    }
    void gridsLeftByTheirKeys()
    {
        QFETCH(QString, grid);
        QFETCH(int, keyCode);
        QFETCH(int, mods);
        QFETCH(QString, focusTo);
        ScriptedDialogs dialogs;
        std::unique_ptr<QDialog> dialog;
        QWidget *window = nullptr;
        QTableView *view = nullptr;
        if (grid.startsWith(QLatin1String("entry"))) {
            dialog = entryWithLines();
            QVERIFY(dialog);
            view = dialog->findChild<QTableView *>(QStringLiteral("DBGridEh1"));
            QCOMPARE(view->model()->rowCount(), 2);
            window = dialog.get();
        } else if (grid == QLatin1String("list")) {
            QMdiSubWindow *sub = m_on.openChild(QStringLiteral("Tsp_sp_frm"));
            QVERIFY(sub);
            // The list in front (the main window brings its main page back when it is activated).
            m_on.main->mdiArea()->setActiveSubWindow(sub);
            QCoreApplication::processEvents();
            view = static_cast<goods::Tsp_sp_frm *>(sub->widget())->goodsGrid->view();
            window = sub;
        } else {
            dialog = std::make_unique<Tsp_kcbjselect_frm>(SessionDb(), m_on.main.get());
            QVERIFY(showModal(dialog.get()));
            view = static_cast<Tsp_kcbjselect_frm *>(dialog.get())->grid()->view();
            window = dialog.get();
        }
        QVERIFY(view->model()->rowCount() >= 2);
        // Into the grid by Tab from where the window opened, then to the first line's third column
        // (a cell on each side of it).
        for (int i = 0; i < 30 && QApplication::focusWidget() && QApplication::focusWidget() != view; ++i)
            key(Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == view, qPrintable(QStringLiteral("Tab never reached the grid: ") + describe(QApplication::focusWidget())));
        view->setCurrentIndex(view->model()->index(0, 2));
        const QModelIndex before = view->currentIndex();
        if (grid == QLatin1String("entry cell")) {
            // 数量 typed over: the cell opens in edit and takes what follows.
            const int sl = qobject_cast<EntryGridModel *>(view->model())->columnOf(QStringLiteral("sl"));
            QVERIFY(sl >= 0);
            view->setCurrentIndex(view->model()->index(0, sl));
            key(Qt::Key_5);
            QVERIFY2(view->isAncestorOf(QApplication::focusWidget()), qPrintable(describe(QApplication::focusWidget())));
            QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        }
        const QModelIndex typedCell = view->currentIndex();

        key(Qt::Key(keyCode), Qt::KeyboardModifiers(mods));
        QWidget *now = QApplication::focusWidget();
        QVERIFY2(now && window->isAncestorOf(now), qPrintable(QStringLiteral("the focus left the window for ") + describe(now)));
        if (focusTo.startsWith(QLatin1String("grid"))) {
            QVERIFY2(now == view, qPrintable(QStringLiteral("the focus went to ") + describe(now)));
            const QModelIndex after = view->currentIndex();
            if (focusTo.endsWith(QLatin1String("next row"))) {
                QCOMPARE(after.row(), before.row() + 1);
            } else {
                QCOMPARE(after.row(), before.row());
                QCOMPARE(after.column() > before.column(), focusTo.endsWith(QLatin1String("next cell")));
                QVERIFY(after.column() != before.column());
            }
        } else if (focusTo.endsWith(QLatin1String(" tabs"))) {
            // 商品信息's pages beside and below its goods grid.
            auto *goods = static_cast<goods::Tsp_sp_frm *>(static_cast<QMdiSubWindow *>(window)->widget());
            QTabWidget *pages = focusTo.startsWith(QLatin1String("link")) ? goods->linkTabs : goods->stockTabs;
            QVERIFY2(pages->isAncestorOf(now), qPrintable(QStringLiteral("the focus went to ") + describe(now)));
        } else {
            QWidget *expected = window->findChild<QWidget *>(focusTo);
            QVERIFY(expected);
            // A box with pages stands for its tab bar.
            if (auto *pages = qobject_cast<QTabWidget *>(expected))
                expected = pages->findChild<QTabBar *>();
            QVERIFY2(now == expected, qPrintable(QStringLiteral("the focus went to ") + describe(now)));
        }
        if (grid == QLatin1String("entry cell")) {
            // What was typed is the line's quantity; no cell is left in edit.
            QCOMPARE(typedCell.data().toString().toDouble(), 5.0);
            QVERIFY(!view->indexWidget(typedCell));
        }
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // In an entry grid with the focus the current cell is seen: a cell drawn as the current one
    // differs plainly (not by a shade) from the same cell once another cell of its line is current.
    void currentCellIsSeen()
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<QDialog> form = entryWithLines();
        QVERIFY(form);
        auto *view = form->findChild<QTableView *>(QStringLiteral("DBGridEh1"));
        view->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), view);
        view->setCurrentIndex(view->model()->index(0, 1));
        const QModelIndex first = view->currentIndex();
        const QImage firstCurrent = cellImage(view, first);
        key(Qt::Key_Tab);
        const QModelIndex second = view->currentIndex();
        QCOMPARE(second.row(), first.row());
        QVERIFY(second.column() != first.column());
        form->grab().save(QStringLiteral("grid_keys_current_cell.png"));
        const int seen = plainlyChanged(firstCurrent, cellImage(view, first));
        const int edge = 2 * (firstCurrent.width() + firstCurrent.height());
        QVERIFY2(seen >= edge, qPrintable(QStringLiteral("the current cell differs plainly in %1 pixels from the same cell not current, "
                                                         "fewer than its edge of %2: it looks as the other cells of its line")
                                              .arg(seen).arg(edge)));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // The low-stock and stock pickers open with the focus in their grid, where Esc closes them; the
    // grids of these and of the goods and 客户--商品关联 pickers show when they have the focus.
    void pickerGrids_data()
    {
        QTest::addColumn<QString>("picker");
        QTest::addColumn<bool>("opensInGrid");
        QTest::newRow("low-stock picker") << "low-stock" << true;
        QTest::newRow("stock picker") << "stock" << true;
        QTest::newRow("goods picker") << "goods" << false;
        QTest::newRow("customer goods picker") << "customer goods" << false;
    }
    void pickerGrids()
    {
        QFETCH(QString, picker);
        QFETCH(bool, opensInGrid);
        ScriptedDialogs dialogs;
        std::unique_ptr<QDialog> dlg;
        QTableView *view = nullptr;
        if (picker == QLatin1String("low-stock")) {
            auto *p = new Tsp_kcbjselect_frm(SessionDb(), m_on.main.get());
            dlg.reset(p);
            view = p->grid()->view();
        } else if (picker == QLatin1String("stock")) {
            auto *p = new Tsp_spkcselect_frm(SessionDb(), m_on.main.get());
            dlg.reset(p);
            view = p->grid()->view();
        } else {
            if (picker == QLatin1String("goods"))
                dlg = std::make_unique<Tsp_spselect_frm>(SessionDb(), m_on.main.get());
            else
                dlg = std::make_unique<Tsp_kh_spglselect_frm>(SessionDb(), m_on.main.get());
            auto *grid = dlg->findChild<ListGrid *>(QStringLiteral("DBGridEh1"));
            QVERIFY(grid);
            view = grid->view();
        }
        QVERIFY(showModal(dlg.get()));
        QWidget *atOpen = QApplication::focusWidget();
        dlg->grab().save(QStringLiteral("grid_keys_%1.png").arg(dlg->objectName()));
        if (opensInGrid) {
            QVERIFY2(atOpen == view, qPrintable(QStringLiteral("opens with the focus on ") + describe(atOpen)));
        } else {
            QVERIFY2(atOpen && atOpen != view && dlg->isAncestorOf(atOpen), qPrintable(describe(atOpen)));
            QVERIFY(!kvtest::framed(view));
            view->setFocus(Qt::TabFocusReason);
            QTRY_COMPARE(QApplication::focusWidget(), view);
        }
        QVERIFY2(kvtest::framed(view), "the grid with the focus shows no frame");
        key(Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != view, "Tab stayed in the grid");
        QVERIFY2(!kvtest::framed(view), "the grid without the focus is framed");
        key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY(kvtest::framed(view));
        key(Qt::Key_Escape);
        QTRY_VERIFY2(!dlg->isVisible(), "Esc in the grid left the picker open");
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A list grid shows when it has the focus, as an entry grid does: Tab from where its window
    // opens until the grid has the focus, and on until it has it no more. The grid's picture with
    // the focus differs plainly from those without, along its edge; a list grid the focus came from
    // (采购申请管理's header grid before its lines) shows it no more.
    void listGridsShowTheFocus_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("采购申请管理 lines") << "Tsp_cgsqgl_frm";
        QTest::newRow("商品信息 goods") << "Tsp_sp_frm";
        QTest::newRow("staff picker") << "staff";
        QTest::newRow("partner picker") << "partner";
    }
    void listGridsShowTheFocus()
    {
        QFETCH(QString, window);
        ScriptedDialogs dialogs;
        std::unique_ptr<QDialog> picker;
        ListGrid *grid = nullptr;
        ListGrid *cameFrom = nullptr;  // the list grid Tab leaves for `grid`, where there is one
        QWidget *host = nullptr;
        if (window == QLatin1String("staff")) {
            auto *p = new staff::Tsp_ryselect_frm(SessionDb(), m_on.main.get());
            picker.reset(p);
            grid = p->pane->grid;
        } else if (window == QLatin1String("partner")) {
            auto *p = new partners::Tsp_wldwselect_frm(SessionDb(), m_on.main.get());
            picker.reset(p);
            grid = p->pane->grid;
        } else {
            QMdiSubWindow *sub = m_on.openChild(window);
            QVERIFY(sub);
            m_on.main->mdiArea()->setActiveSubWindow(sub);
            QCoreApplication::processEvents();
            host = sub;
            if (auto *list = qobject_cast<DocumentListForm *>(sub->widget())) {
                grid = list->lineGrid();
                cameFrom = list->headerGrid();
            } else {
                grid = static_cast<goods::Tsp_sp_frm *>(sub->widget())->goodsGrid;
            }
        }
        if (picker) {
            QVERIFY(showModal(picker.get()));
            host = picker.get();
        }
        QTableView *view = grid->view();
        // Out of the grid if the window opened there, then Tab until it comes in.
        for (int i = 0; i < 40 && QApplication::focusWidget() == view; ++i)
            key(Qt::Key_Tab);
        QImage without;
        QWidget *before = nullptr;
        for (int i = 0; i < 40 && QApplication::focusWidget() != view; ++i) {
            QVERIFY2(host->isAncestorOf(QApplication::focusWidget()), qPrintable(describe(QApplication::focusWidget())));
            without = view->grab().toImage();
            before = QApplication::focusWidget();
            key(Qt::Key_Tab);
        }
        QVERIFY2(QApplication::focusWidget() == view, "Tab never reached the grid");
        if (cameFrom) {
            QCOMPARE(before, cameFrom->view());
            QVERIFY2(!kvtest::framed(cameFrom->view()), "the grid the focus left still shows it");
        }
        const QImage with = view->grab().toImage();
        host->grab().save(QStringLiteral("grid_keys_focus_%1.png").arg(window));
        QVERIFY2(kvtest::framed(view), "the grid with the focus shows no frame");
        const int edge = 2 * (with.width() + with.height());
        const int seen = plainlyChanged(without, with);
        QVERIFY2(seen >= edge, qPrintable(QStringLiteral("the grid with the focus differs plainly in %1 pixels from the grid without, "
                                                         "fewer than its edge of %2").arg(seen).arg(edge)));
        key(Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != view, "Tab stayed in the grid");
        QVERIFY2(!kvtest::framed(view), "the grid without the focus is framed");
        QVERIFY(plainlyChanged(with, view->grab().toImage()) >= edge);
        if (picker)
            picker->reject();
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // The current row of a list grid with the focus is drawn white on RGB(64,0,128); once the focus
    // has gone on by Tab the same row is drawn plainly otherwise (a pale shade), yet still apart from
    // the other rows.
    void currentRowShowsTheFocus_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("商品信息 goods") << "Tsp_sp_frm";
        QTest::newRow("staff picker") << "staff";
        QTest::newRow("partner picker") << "partner";
        QTest::newRow("low-stock picker") << "low-stock";
    }
    void currentRowShowsTheFocus()
    {
        QFETCH(QString, window);
        ScriptedDialogs dialogs;
        std::unique_ptr<QDialog> picker;
        ListGrid *grid = nullptr;
        QWidget *host = nullptr;
        if (window == QLatin1String("staff")) {
            auto *p = new staff::Tsp_ryselect_frm(SessionDb(), m_on.main.get());
            picker.reset(p);
            grid = p->pane->grid;
        } else if (window == QLatin1String("partner")) {
            auto *p = new partners::Tsp_wldwselect_frm(SessionDb(), m_on.main.get());
            picker.reset(p);
            grid = p->pane->grid;
        } else if (window == QLatin1String("low-stock")) {
            auto *p = new Tsp_kcbjselect_frm(SessionDb(), m_on.main.get());
            picker.reset(p);
            grid = p->grid();
        } else {
            QMdiSubWindow *sub = m_on.openChild(window);
            QVERIFY(sub);
            m_on.main->mdiArea()->setActiveSubWindow(sub);
            QCoreApplication::processEvents();
            host = sub;
            grid = static_cast<goods::Tsp_sp_frm *>(sub->widget())->goodsGrid;
        }
        if (picker) {
            QVERIFY(showModal(picker.get()));
            host = picker.get();
        }
        QVERIFY(grid->rowCount() >= 2);
        QTableView *view = grid->view();
        const QList<int> order = grid->displayOrder();
        grid->setCurrentRow(order.at(0));
        // A cell past the frozen columns, and the one under it.
        const int column = grid->visibleColumns().value(grid->frozenColumns());
        const QModelIndex current = view->model()->index(view->currentIndex().row(), column);
        const QModelIndex below = view->model()->index(current.row() + 1, column);
        // Above the text, within the cell's lines.
        const QPoint face(view->visualRect(current).width() - 4, 3);

        view->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), view);
        const QImage with = cellImage(view, current);
        host->grab().save(QStringLiteral("grid_keys_row_focused_%1.png").arg(window));
        QCOMPARE(with.pixelColor(face), QColor(64, 0, 128));

        key(Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != view && host->isAncestorOf(QApplication::focusWidget()),
                 qPrintable(QStringLiteral("Tab went to ") + describe(QApplication::focusWidget())));
        QCOMPARE(grid->currentRow(), order.at(0));
        const QImage without = cellImage(view, current);
        host->grab().save(QStringLiteral("grid_keys_row_unfocused_%1.png").arg(window));
        const int seen = plainlyChanged(with, without);
        const int half = with.width() * with.height() / 2;
        QVERIFY2(seen >= half, qPrintable(QStringLiteral("the current row without the focus differs plainly in %1 pixels of its cell "
                                                         "from the row with it, fewer than half the cell's %2").arg(seen).arg(half)));
        QVERIFY2(without.pixelColor(face) != cellImage(view, below).pixelColor(face), "without the focus the current row looks as the others");
        if (picker)
            picker->reject();
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestGridKeys)
#include "test_grid_keys.moc"
