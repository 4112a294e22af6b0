// The program by keys alone, as X sends them (to the open menu, else to the focus widget): every
// page of every dialog with pages, the main menu by F10 and Alt, the lists' window keys in the main
// window (an entry grid's Ctrl+Tab in a list leaving the grid), and keys typed in a modal dialog that
// never reach the lists behind it.
#include "mainonscreens.h"

#include "analysis/chartform.h"
#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "platform/grid/listgrid.h"
#include "platform/paths.h"
#include "platform/report/designer.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/pickers/kcbjselect_frm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kv;
using kvtest::menuNumber;
using kvtest::duringModal;

namespace {

void seed(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK0001', '一号库')"));
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values ('G1', '螺丝', '个', 'N')"));
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('KH1', '上海电子', 'N')"));
    db.exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm, lxdh, bm, zw, xb, bz) values ('KH1', '王五', '', '', '', '', '')"));
    tx.commit();
}

// Where X sends a key: the open menu, else the focus widget.
QWidget *keyTarget()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget();
}

void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = keyTarget();
    QVERIFY2(target, "no widget has the focus");
    QTest::keyClick(target, k, mods);
}

// Alt pressed and let go alone; X gives each event the modifiers held before it: none with the
// press, Alt with the release.
void tapAlt()
{
    QWidget *target = keyTarget();
    QVERIFY2(target, "no widget has the focus");
    QTest::simulateEvent(target, true, Qt::Key_Alt, Qt::NoModifier, QString(), false);
    QTest::simulateEvent(keyTarget(), false, Qt::Key_Alt, Qt::AltModifier, QString(), false);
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

// A window manager that keeps the keys itself whenever a dialog closes (some under X do, at times,
// when two close at once): its own window, no window of the program, is then active.
class KeepsKeysOnClose : public QObject {
public:
    KeepsKeysOnClose()
    {
        m_own.setGeometry(0, 0, 10, 10);
        m_own.show();
        qApp->installEventFilter(this);
    }
    ~KeepsKeysOnClose() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *w = qobject_cast<QWidget *>(watched); w && event->type() == QEvent::Hide && w->isWindow() && w->windowType() == Qt::Dialog)
            m_own.requestActivate();
        return false;
    }

private:
    QWindow m_own;
};

// A desktop style that keeps the menu bar's keyboard mode to itself, as some under X do.
class NoAltNavigation : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

class TestWindowKeys : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;

    QMdiSubWindow *openChild(const QString &className)
    {
        QMdiSubWindow *sub = m_on.openChild(className);
        if (sub) {
            // The main window brings its main page back when it is activated: the list in front.
            m_on.main->mdiArea()->setActiveSubWindow(sub);
            QCoreApplication::processEvents();
        }
        return sub;
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        QApplication::setStyle(new NoAltNavigation(QStyleFactory::create(QApplication::style()->name())));
        m_on.start(seed);
        m_on.place(QSize(1024, 768), QSize(1920, 1080));
    }
    // The main page stays, as in the program (it has no 退出): a list closed leaves it behind.
    void cleanup()
    {
        m_on.closeChildren();
        m_on.main->showMainPage();
        QCoreApplication::processEvents();
    }
    void cleanupTestCase() { m_on.finish(); }

    // Every dialog with pages: from where it opens, each page is reached by keys alone and Tab then
    // goes into it: Tab to the tab bar and the arrows, or Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgDn,
    // Ctrl+PgUp.
    void everyPageByKeys_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("way");
        for (const char *d : {"goods add", "goods modify", "goods picker add", "partner add", "partner modify", "goods picker",
                              "low-stock picker", "report designer"})
            for (const char *w : {"Tab, arrows", "Ctrl+Tab", "Ctrl+Shift+Tab", "Ctrl+PgDn", "Ctrl+PgUp"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(d), QLatin1String(w))))
                    << QString::fromLatin1(d) << QString::fromLatin1(w);
    }
    void everyPageByKeys()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, way);
        Database &db = SessionDb();
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> owner;
        std::unique_ptr<QDialog> dlg;
        const auto is = [&](const char *d) { return dialog == QLatin1String(d); };
        if (dialog.startsWith(QLatin1String("goods picker"))) {
            auto *picker = new Tsp_spselect_frm(db);
            if (is("goods picker")) {
                dlg.reset(picker);
            } else {
                owner.reset(picker);
                dlg = std::make_unique<goods::Tsp_spselectadd_frm>(*picker, picker);
            }
        } else if (dialog.startsWith(QLatin1String("goods"))) {
            auto *list = new goods::Tsp_sp_frm(db);
            owner.reset(list);
            if (is("goods add"))
                dlg = std::make_unique<goods::Tsp_spadd_frm>(list->target(), list);
            else
                dlg = std::make_unique<goods::Tsp_spupdate_frm>(list->target(), list);
        } else if (dialog.startsWith(QLatin1String("partner"))) {
            auto *list = new partners::Tsp_wldw_frm(db);
            owner.reset(list);
            if (is("partner add"))
                dlg = std::make_unique<partners::Tsp_wldwadd_frm>(list->dataset(), list);
            else
                dlg = std::make_unique<partners::Tsp_wldwupdate_frm>(list->dataset(), list);
        } else if (is("low-stock picker")) {
            dlg = std::make_unique<Tsp_kcbjselect_frm>(db);
        } else {
            report::Data data;
            dlg = std::make_unique<report::ReportDesigner>(report::Template{}, data, QDir::temp().filePath(QStringLiteral("kv_pages.frf")));
        }
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        const QList<QTabWidget *> all = dlg->findChildren<QTabWidget *>();
        QCOMPARE(all.size(), 1);
        QTabWidget *tabs = all.first();
        QWidget *start = QApplication::focusWidget();
        QVERIFY2(start && dlg->isAncestorOf(start), qPrintable(describe(start)));
        if (way == QLatin1String("Tab, arrows"))
            dlg->grab().save(QStringLiteral("window_keys_%1.png").arg(dlg->objectName()));

        QStringList faults;
        const int count = tabs->count();
        for (int page = 0; page < count; ++page) {
            // Each page from where the dialog opened, on its first page.
            tabs->setCurrentIndex(0);
            start->setFocus(Qt::OtherFocusReason);
            QWidget *target = tabs->widget(page);
            const QString at = QStringLiteral("page %1 %2: ").arg(page + 1).arg(tabs->tabText(page).trimmed());
            if (way == QLatin1String("Tab, arrows")) {
                for (int i = 0; i < 80 && QApplication::focusWidget() != tabs->tabBar(); ++i)
                    key(Qt::Key_Tab);
                if (QApplication::focusWidget() != tabs->tabBar()) {
                    faults << at + QStringLiteral("Tab never reached the tab bar");
                    continue;
                }
                if (page == 1)
                    dlg->grab().save(QStringLiteral("window_keys_%1_tabbar.png").arg(dlg->objectName()));
                for (int i = 0; i < page; ++i)
                    key(Qt::Key_Right);
            } else {
                const bool back = way.contains(QLatin1String("Shift")) || way.endsWith(QLatin1String("PgUp"));
                const Qt::Key k = way.contains(QLatin1String("Tab")) ? Qt::Key_Tab
                                  : back                               ? Qt::Key_PageUp
                                                                       : Qt::Key_PageDown;
                const Qt::KeyboardModifiers mods = way.contains(QLatin1String("Shift")) ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
                const int presses = back ? (count - page) % count : page;
                for (int i = 0; i < presses; ++i)
                    key(k, mods);
            }
            if (tabs->currentIndex() != page) {
                faults << at + QStringLiteral("the keys showed page %1").arg(tabs->currentIndex() + 1);
                continue;
            }
            for (int i = 0; i < 80 && !target->isAncestorOf(QApplication::focusWidget()); ++i)
                key(Qt::Key_Tab);
            if (!target->isAncestorOf(QApplication::focusWidget()))
                faults << at + QStringLiteral("Tab never went into it (focus on %1)").arg(describe(QApplication::focusWidget()));
            if (QApplication::activeWindow() != dlg.get())
                faults << at + QStringLiteral("the dialog is no longer the active window");
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.texts(), QStringList());
        dlg->close();
    }

    // F10 or Alt alone marks the menu bar's first title; the arrows move along the titles and
    // open a menu; Esc closes the menu, a second Esc leaves the menu bar with the focus back where
    // it was.
    void menuBarByKeys_data()
    {
        QTest::addColumn<bool>("f10");
        QTest::addColumn<bool>("inGrid");
        QTest::newRow("F10 in the search box") << true << false;
        QTest::newRow("Alt in the search box") << false << false;
        QTest::newRow("F10 in the grid") << true << true;
        QTest::newRow("Alt in the grid") << false << true;
    }
    void menuBarByKeys()
    {
        QFETCH(bool, f10);
        QFETCH(bool, inGrid);
        QMdiSubWindow *sub = openChild(QStringLiteral("Tsp_sp_frm"));
        QVERIFY(sub);
        if (inGrid)
            static_cast<goods::Tsp_sp_frm *>(sub->widget())->goodsGrid->view()->setFocus(Qt::MouseFocusReason);
        QWidget *before = QApplication::focusWidget();
        QVERIFY2(before && sub->isAncestorOf(before), qPrintable(describe(before)));
        QMenuBar *bar = m_on.main->menuBar();
        const QList<QAction *> titles = bar->actions();
        QVERIFY(titles.size() > 2);
        const auto enter = [f10] {
            if (f10)
                key(Qt::Key_F10);
            else
                tapAlt();
        };

        const auto firstTitle = [bar, &titles] { return bar->grab(bar->actionGeometry(titles.at(0))).toImage(); };
        const QImage plain = firstTitle();
        enter();
        QCOMPARE(bar->activeAction(), titles.at(0));
        QCOMPARE(QApplication::focusWidget(), bar);
        QVERIFY2(firstTitle() != plain, "the first title looks as it did: nothing shows it marked");
        QVERIFY2(!QApplication::activePopupWidget(), "a menu opened before the arrows");
        m_on.main->grab().save(QStringLiteral("window_keys_menubar_%1%2.png").arg(f10 ? "F10" : "Alt", inGrid ? "_grid" : ""));
        key(Qt::Key_Right);
        QCOMPARE(bar->activeAction(), titles.at(1));
        key(Qt::Key_Left);
        QCOMPARE(bar->activeAction(), titles.at(0));
        key(Qt::Key_Down);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QCOMPARE(QApplication::activePopupWidget(), titles.at(0)->menu());
        key(Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        key(Qt::Key_Escape);
        QVERIFY(!bar->activeAction());
        QCOMPARE(QApplication::focusWidget(), before);
        QCOMPARE(firstTitle(), plain);

        // Enter chooses: the first menu's second item is 人员信息.
        enter();
        key(Qt::Key_Down);
        QTRY_VERIFY(QApplication::activePopupWidget());
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QTRY_VERIFY(m_on.main->openChild(QStringLiteral("Tsp_ry_frm")));
        QCOMPARE(m_on.main->mdiArea()->activeSubWindow(), m_on.main->openChild(QStringLiteral("Tsp_ry_frm")));
        QVERIFY(!bar->activeAction());
    }

    // Ctrl+F6 in a list goes to the list opened after it, Ctrl+Shift+F6 to the one before, Ctrl+Tab
    // and Ctrl+Shift+Tab (Qt's own, by the order the lists were last active in) to another, the
    // focus with them; Ctrl+F4 closes the active list as its 退出 does (its grid's layout written),
    // the others stay.
    void listWindowKeys_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("goesTo");  // the list then active, or "another"; empty: the active one closes
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "another";
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << "another";
        QTest::newRow("Ctrl+F6") << int(Qt::Key_F6) << int(Qt::ControlModifier) << "Tsp_ry_frm";
        QTest::newRow("Ctrl+Shift+F6") << int(Qt::Key_F6) << int(Qt::ControlModifier | Qt::ShiftModifier) << "Tsp_sp_frm";
        QTest::newRow("Ctrl+F4") << int(Qt::Key_F4) << int(Qt::ControlModifier) << "";
    }
    void listWindowKeys()
    {
        QFETCH(int, keyCode);
        QFETCH(int, mods);
        QFETCH(QString, goesTo);
        QMdiArea *area = m_on.main->mdiArea();
        // Three lists in this order, the middle one active.
        QVERIFY(openChild(QStringLiteral("Tsp_sp_frm")));
        QMdiSubWindow *active = openChild(QStringLiteral("Tsp_wldw_frm"));
        QVERIFY(active);
        QVERIFY(openChild(QStringLiteral("Tsp_ry_frm")));
        area->setActiveSubWindow(active);
        QCoreApplication::processEvents();
        QCOMPARE(area->activeSubWindow(), active);
        QVERIFY(active->isAncestorOf(QApplication::focusWidget()));
        const int open = int(area->subWindowList().size());
        QPointer<QWidget> list = active->widget();
        // A column narrowed as a user drags it: 退出 writes the layout with its width.
        ListGrid *grid = nullptr;
        for (ListGrid *g : list->findChildren<ListGrid *>())
            if (!g->layoutKey().isEmpty())
                grid = g;
        QVERIFY(grid);
        const QString layoutFile = dataHome() + QStringLiteral("/table/") + grid->layoutKey();
        QFile::remove(layoutFile);
        const int firstColumn = grid->view()->horizontalHeader()->logicalIndex(0);
        grid->view()->horizontalHeader()->resizeSection(firstColumn, 77);

        key(Qt::Key(keyCode), Qt::KeyboardModifiers(mods));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (goesTo.isEmpty()) {
            QVERIFY2(!list, "Ctrl+F4 left the list open");
            QCOMPARE(int(area->subWindowList().size()), open - 1);
            QVERIFY(m_on.main->openChild(QStringLiteral("Tsp_sp_frm")));
            QVERIFY(m_on.main->openChild(QStringLiteral("Tsp_ry_frm")));
            QFile saved(layoutFile);
            QVERIFY2(saved.open(QIODevice::ReadOnly), "Ctrl+F4 wrote no layout of the list's grid, as its 退出 does");
            const QJsonArray columns = QJsonDocument::fromJson(saved.readAll()).array();
            QVERIFY(!columns.isEmpty());
            QCOMPARE(columns.first().toObject().value(QStringLiteral("width")).toInt(), 77);
        } else {
            QVERIFY(list);
            QCOMPARE(int(area->subWindowList().size()), open);
            QVERIFY2(area->activeSubWindow() && area->activeSubWindow() != active, "the same list is still active");
            if (goesTo != QLatin1String("another"))
                QVERIFY2(area->activeSubWindow() == m_on.main->openChild(goesTo),
                         qPrintable(QStringLiteral("went to ") + describe(area->activeSubWindow()->widget())));
            QVERIFY2(area->activeSubWindow()->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QStringLiteral("the focus is on ") + describe(QApplication::focusWidget())));
        }
    }

    // A grid whose cells take Tab, in a list of the main window: Ctrl+Tab and Ctrl+Shift+Tab leave
    // it for the box after / before it, as in an entry form, and its list stays active.
    void cellGridInAList_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("forward");
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
    }
    void cellGridInAList()
    {
        QFETCH(int, keyCode);
        QFETCH(int, mods);
        QFETCH(bool, forward);
        QMdiArea *area = m_on.main->mdiArea();
        QVERIFY(openChild(QStringLiteral("Tsp_sp_frm")));  // where the list area's own Ctrl+Tab would go
        auto *form = new QWidget;
        auto *lay = new QVBoxLayout(form);
        auto *before = new QLineEdit(form);
        auto *grid = new QTableView(form);
        auto *after = new QLineEdit(form);
        auto *model = new QStandardItemModel(2, 3, grid);
        grid->setModel(model);
        for (QWidget *w : std::initializer_list<QWidget *>{before, grid, after})
            lay->addWidget(w);
        tabInCells(grid);
        QMdiSubWindow *sub = area->addSubWindow(form);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        area->setActiveSubWindow(sub);
        QCoreApplication::processEvents();
        grid->setFocus(Qt::OtherFocusReason);
        grid->setCurrentIndex(model->index(0, 1));
        QCOMPARE(QApplication::focusWidget(), grid);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(grid->currentIndex(), model->index(0, 2));

        key(Qt::Key(keyCode), Qt::KeyboardModifiers(mods));
        QCoreApplication::processEvents();
        QCOMPARE(area->activeSubWindow(), sub);
        QCOMPARE(QApplication::focusWidget(), forward ? after : before);
    }

    // 年份销售额表: Tab never lands on its chart (a picture without keys), and after Ctrl+F4 closes a
    // list opened over it the focus is in its grid again, where Down moves to the next month.
    void chartListKeepsTheKeysInItsGrid()
    {
        QMdiSubWindow *sub = openChild(QStringLiteral("Tsp_nfxseb_frm"));
        QVERIFY(sub);
        auto *form = qobject_cast<analysis::ChartForm *>(sub->widget());
        QVERIFY(form);
        QTableView *grid = form->grid->view();
        QCOMPARE(QApplication::focusWidget(), grid);
        for (int i = 1; i <= 3; ++i) {
            key(Qt::Key_Tab);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY2(focus && focus != form->chartView() && sub->isAncestorOf(focus),
                     qPrintable(QStringLiteral("Tab %1: the focus is on %2").arg(i).arg(describe(focus))));
        }
        // Another list opened and closed by Ctrl+F4: this one comes forward with its grid's keys.
        QVERIFY(openChild(QStringLiteral("Tsp_sp_frm")));
        key(Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCOMPARE(m_on.main->mdiArea()->activeSubWindow(), sub);
        QVERIFY2(QApplication::focusWidget() == grid, qPrintable(QStringLiteral("the focus is on ") + describe(QApplication::focusWidget())));
        QVERIFY(grid->model()->rowCount() > 1);
        grid->setCurrentIndex(grid->model()->index(0, grid->horizontalHeader()->logicalIndex(0)));
        key(Qt::Key_Down);
        QCOMPARE(grid->currentIndex().row(), 1);
    }

    // 是 to the question of an entry form closed with lines unsaved: the form closes, and the main
    // window with the list the form was opened from has the keys again, in the list's grid, though
    // the window manager keeps them when a dialog closes.
    void keysComeBackAfterTheUnsavedQuestion()
    {
        QMdiSubWindow *sub = openChild(QStringLiteral("Tsp_sprkgl_frm"));
        QVERIFY(sub);
        auto *list = qobject_cast<DocumentListForm *>(sub->widget());
        QVERIFY(list);
        QWidget *behind = QApplication::focusWidget();
        QVERIFY(behind && sub->isAncestorOf(behind));
        KeepsKeysOnClose windowManager;

        // The form by keys: a line by its goods code, then Esc; the question by Enter on 是.
        QString asked;
        QPointer<QDialog> entry;
        QTimer typing, answering;
        connect(&typing, &QTimer::timeout, this, [&] {
            auto *form = qobject_cast<DocumentEntryForm *>(QApplication::activeModalWidget());
            if (!form || QApplication::activeWindow() != form)
                return;
            typing.stop();
            entry = form;
            auto *code = qobject_cast<QLineEdit *>(form->control(QStringLiteral("Edit5")));
            code->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(code, QStringLiteral("G1"));
            key(Qt::Key_Return);
            QVERIFY2(form->lines().size() == 1, "no line was added");
            key(Qt::Key_Escape);
        });
        connect(&answering, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || QApplication::activeWindow() != box)
                return;
            answering.stop();
            asked = box->text();
            key(Qt::Key_Return);
        });
        typing.start(20);
        answering.start(20);
        // A form or a box that never became active is closed all the same.
        QTimer::singleShot(20000, qApp, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        list->openAdd();
        QVERIFY2(!typing.isActive(), "the entry form never became the active window");
        QCOMPARE(asked, QStringLiteral("数据没有保存,真的要退出吗?"));
        QVERIFY(!entry || !entry->isVisible());
        // Whatever the window manager and the program do once the windows are gone.
        QTest::qWait(200);
        QVERIFY2(QApplication::activeWindow() == m_on.main.get(), qPrintable(QStringLiteral("the active window: ") + describe(QApplication::activeWindow())));
        QVERIFY2(QApplication::focusWidget() == behind, qPrintable(QStringLiteral("the focus is on ") + describe(QApplication::focusWidget())));
        QCOMPARE(m_on.main->mdiArea()->activeSubWindow(), sub);
    }

    // Keys typed in a modal dialog over the lists: the lists behind it stay as they were (the
    // active one, and the focus in it), the dialog keeps the focus and stays open.
    void keysInAModalDialogStayThere_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::newRow("goods add, from 商品信息") << "goods add";
        QTest::newRow("partner query, from 往来单位信息") << "partner query";
        QTest::newRow("system settings, from the menu") << "system settings";
    }
    void keysInAModalDialogStayThere()
    {
        QFETCH(QString, opener);
        ScriptedDialogs dialogs;
        QMdiArea *area = m_on.main->mdiArea();
        QMdiSubWindow *goods = openChild(QStringLiteral("Tsp_sp_frm"));
        QMdiSubWindow *partners = openChild(QStringLiteral("Tsp_wldw_frm"));
        QVERIFY(goods && partners);
        QMdiSubWindow *front = opener == QLatin1String("goods add") ? goods : partners;
        area->setActiveSubWindow(front);
        QCoreApplication::processEvents();
        QCOMPARE(area->activeSubWindow(), front);
        QWidget *behind = m_on.main->focusWidget();
        QVERIFY(behind && front->isAncestorOf(behind));
        const int open = int(area->subWindowList().size());

        QStringList faults;
        bool ran = false;
        duringModal(
            [&] {
                if (opener == QLatin1String("goods add"))
                    static_cast<goods::Tsp_sp_frm *>(goods->widget())->addButton->click();
                else if (opener == QLatin1String("partner query"))
                    static_cast<partners::Tsp_wldw_frm *>(partners->widget())->queryButton->click();
                else
                    m_on.main->openMenuItem(802);
            },
            [&](QWidget *dialog) {
                const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys{
                    {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier},
                    {Qt::Key_PageDown, Qt::ControlModifier}, {Qt::Key_F6, Qt::ControlModifier}, {Qt::Key_F4, Qt::ControlModifier},
                    {Qt::Key_F10, Qt::NoModifier}};
                for (const auto &k : keys) {
                    const QString name = QKeySequence(k.second | k.first).toString();
                    QWidget *focus = QApplication::focusWidget();
                    if (!focus || !dialog->isAncestorOf(focus)) {
                        faults << name + QStringLiteral(": the focus was not in the dialog before it");
                        break;
                    }
                    QTest::keyClick(focus, k.first, k.second);
                    QCoreApplication::processEvents();
                    if (area->activeSubWindow() != front)
                        faults << name + QStringLiteral(": another list became active behind the dialog");
                    if (int(area->subWindowList().size()) != open)
                        faults << name + QStringLiteral(": a list behind the dialog closed");
                    if (m_on.main->focusWidget() != behind)
                        faults << name + QStringLiteral(": the focus behind moved to ") + describe(m_on.main->focusWidget());
                    if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog)
                        faults << name + QStringLiteral(": the dialog closed");
                    else if (!dialog->isAncestorOf(QApplication::focusWidget()))
                        faults << name + QStringLiteral(": the focus left the dialog for ") + describe(QApplication::focusWidget());
                }
            },
            &ran);
        QVERIFY2(ran, "the dialog never became the active window");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCoreApplication::processEvents();
        QCOMPARE(area->activeSubWindow(), front);
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestWindowKeys)
#include "test_window_keys.moc"
