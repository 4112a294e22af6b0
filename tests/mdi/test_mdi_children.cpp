// The real list forms as MDI children of the main window: switching to another child or another
// program and back keeps each list's rows and current row (a re-show reloads nothing), 删除 then
// deletes the row the user chose (a report keeps the rows of its last query), and coming back to the program keeps the user's child in front.
#include "testdb.h"

#include "platform/dialogs.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/partners/partnerpane.h"
#include "masterdata/partners/wldw_frm.h"
#include "platform/grid/listgrid.h"
#include "shell/formregistry.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "stock/docs/documentlistform.h"
#include "stock/reports/reportforms.h"
#include "stock/reports/reportqueries.h"
#include "stock/views/stockviews.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace kv {
void registerAllForms();
}

using namespace kv;

namespace {

int menuNumber(const QString &className)
{
    for (const FormEntry &e : FormRegistry::instance().entries())
        if (e.className == className)
            return e.number;
    return -1;
}

QAbstractButton *buttonNamed(QWidget *form, const QString &captionStart)
{
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->text().startsWith(captionStart))
            return b;
    return nullptr;
}

// The box a list opens in where its Part names one: the 商品名称% search of the goods list and the
// 往来单位名称% search of the partner list; nullptr for the lists that open in their grid.
QWidget *nameSearchOf(QWidget *form)
{
    if (auto *g = qobject_cast<goods::Tsp_sp_frm *>(form))
        return g->nameSearch;
    if (auto *p = qobject_cast<partners::Tsp_wldw_frm *>(form))
        return p->pane->nameSearch;
    return nullptr;
}


void seed(Database &db)
{
    Transaction tx(db);
    for (int i = 1; i <= 150; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values (?, ?)"), {QStringLiteral("CK") + n, QStringLiteral("W") + n});
        db.exec(QStringLiteral("insert into sp_jzfsb (jzfs) values (?)"), {QStringLiteral("结帐") + n});
        db.exec(QStringLiteral("insert into sp_rklbb (rklb) values (?)"), {QStringLiteral("入库") + n});
        db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, ryty) values (?, ?, 'N')"), {QStringLiteral("RY") + n, QStringLiteral("人") + n});
        db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values (?, ?, 'N')"),
                {QStringLiteral("DW") + n, QStringLiteral("单位") + n});
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, '个', 'N')"),
                {QStringLiteral("SP") + n, QStringLiteral("商品") + n});
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl) values (?, 'CK001', ?)"), {QStringLiteral("SP") + n, i});
        db.exec(QStringLiteral("insert into sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, rklb, ze, czyxm) "
                               "values (?, ?, ?, 'N', 'N', 'CK001', 'W001', '采购入库', 0, '管理员')"),
                {QStringLiteral("KJ25030100") + n, QDateTime(QDate::currentDate(), QTime()), QDateTime(QDate::currentDate(), QTime(8, 0))});
    }
    tx.commit();
}

// Another program takes the focus, then the user comes back to this one.
void leaveProgramAndComeBack(QWidget *main)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QCoreApplication::processEvents();
}

} // namespace

class TestMdiChildren : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;
    std::unique_ptr<Tsp_main_frm> m_main;

    QMdiSubWindow *open(const QString &className)
    {
        m_main->openMenuItem(menuNumber(className));
        QCoreApplication::processEvents();
        return m_main->openChild(className);
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
        seed(m_set->db());
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        registerAllForms();
        m_main = std::make_unique<Tsp_main_frm>();
        m_main->startSession();
        m_main->keepAliveTimer().stop();
        m_main->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
    }
    void cleanupTestCase()
    {
        m_main.reset();
        SessionDb().close();
    }

    // Keys go to the widget that has the focus, as X sends them: a list opens with the focus in its
    // grid (the clearing in its tree), no tool button takes it by Tab, it comes back there when a
    // form opened from the list closes, and Esc there closes the list.
    void escInAListClosesIt_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("focusClass");
        QTest::addColumn<QString>("opener");
        QTest::newRow("document list") << "Tsp_sprkgl_frm" << "QTableView" << "";
        QTest::newRow("document list, after 添加") << "Tsp_sprkgl_frm" << "QTableView" << "添加";
        QTest::newRow("document list, after 修改") << "Tsp_sprkgl_frm" << "QTableView" << "修改";
        QTest::newRow("document list, after 查询") << "Tsp_sprkgl_frm" << "QTableView" << "查询";
        QTest::newRow("flat list") << "Tsp_jzfs_frm" << "QTableView" << "";
        QTest::newRow("flat list, after 添加") << "Tsp_jzfs_frm" << "QTableView" << "添加";
        QTest::newRow("warehouses, after 修改") << "Tsp_ck_frm" << "QTableView" << "修改";
        QTest::newRow("operation log") << "Tsp_czrz_frm" << "QTableView" << "";
        QTest::newRow("operation log, after 查询") << "Tsp_czrz_frm" << "QTableView" << "查询";
        QTest::newRow("company information, after 添加") << "Tsp_gsxxsz_frm" << "QTableView" << "添加";
        QTest::newRow("data clearing") << "Tsp_sjqk_frm" << "kv::admin::CheckTreeView" << "";
        QTest::newRow("staff") << "Tsp_ry_frm" << "QTableView" << "";
        QTest::newRow("staff, after 添加") << "Tsp_ry_frm" << "QTableView" << "添加";
        QTest::newRow("staff, after 修改") << "Tsp_ry_frm" << "QTableView" << "修改";
        QTest::newRow("goods, after 添加") << "Tsp_sp_frm" << "name search" << "添加";
        QTest::newRow("partners, after 修改") << "Tsp_wldw_frm" << "name search" << "修改";
        QTest::newRow("stock on hand, after 查询") << "Tsp_spkc_frm" << "QTableView" << "查询";
        QTest::newRow("stock alarm") << "Tsp_kcbj_frm" << "QTableView" << "";
        QTest::newRow("sales analysis, after 查询") << "Tsp_spxsmx_frm" << "QTableView" << "查询";
    }
    void escInAListClosesIt()
    {
        QFETCH(QString, className);
        QFETCH(QString, focusClass);
        QFETCH(QString, opener);
        ScriptedDialogs dialogs;
        QMdiSubWindow *sub = open(className);
        QVERIFY2(sub, qPrintable(className));
        QPointer<QWidget> form = sub->widget();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && form->isAncestorOf(focus), "the list opened without the focus");
        if (focusClass == QLatin1String("name search"))
            QCOMPARE(focus, nameSearchOf(form));
        else
            QVERIFY2(focus->inherits(focusClass.toLatin1().constData()), focus->metaObject()->className());
        // No button is a Tab stop but the status choice (正常, 停用, 全部) of the staff, partner and
        // goods lists: a filter of the list that the Parts place beside its tree.
        const bool statusChoice = className == QLatin1String("Tsp_ry_frm") || className == QLatin1String("Tsp_wldw_frm")
                                  || className == QLatin1String("Tsp_sp_frm");
        const QStringList statuses{QStringLiteral("正常"), QStringLiteral("停用"), QStringLiteral("全部")};
        for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
            if (statusChoice && qobject_cast<QRadioButton *>(b) && statuses.contains(b->text()))
                continue;
            QVERIFY2(!b->isVisible() || !(b->focusPolicy() & Qt::TabFocus), qPrintable(b->text()));
        }
        if (!opener.isEmpty()) {
            QAbstractButton *button = buttonNamed(form, opener);
            QVERIFY(button);
            // The form opened from the list is closed by the user once it is up.
            bool opened = false;
            auto *closer = new QTimer(form);
            connect(closer, &QTimer::timeout, closer, [&opened, closer] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    opened = true;
                    closer->stop();
                    modal->close();
                }
            });
            closer->start(20);
            button->click();
            closer->stop();
            QVERIFY2(opened, "no form opened");
            // The window manager gives the activation back to the main window.
            m_main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
            QCoreApplication::processEvents();
            QCOMPARE(QApplication::focusWidget(), focus);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!form && !m_main->openChild(className), 30000);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // Every child of the main window closes with Esc in its grid (or tree): it opens with the focus
    // there, tabbed pages too, whatever its kind. Each row is a form of the menus.
    void escAtOpenClosesEveryChild_data()
    {
        QTest::addColumn<QString>("className");
        int children = 0;
        for (const FormEntry &e : FormRegistry::instance().entries())
            if (e.kind == OpenKind::MdiChild) {
                QTest::newRow(qPrintable(e.className)) << e.className;
                ++children;
            }
        QVERIFY(children > 100);
    }
    void escAtOpenClosesEveryChild()
    {
        QFETCH(QString, className);
        ScriptedDialogs dialogs;
        QMdiSubWindow *sub = open(className);
        QVERIFY2(sub, qPrintable(className));
        QPointer<QWidget> form = sub->widget();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && form->isAncestorOf(focus), "the form opened without the focus");
        // In the grid or tree; the goods and partner lists open in their name search, where Esc
        // closes them too.
        if (QWidget *search = nameSearchOf(form))
            QCOMPARE(focus, search);
        else
            QVERIFY2(focus->inherits("QAbstractItemView"), focus->metaObject()->className());
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!form && !m_main->openChild(className), 30000);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A tabbed view: another page chosen, or a search run from the page, leaves the focus in that
    // page's grid, where Esc closes the view.
    void escInATabbedViewAfterItsPageChanges_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("search");
        QTest::newRow("stock on hand, 子仓库") << "Tsp_spkc_frm" << false;
        QTest::newRow("stock on hand, after 查询") << "Tsp_spkc_frm" << true;
        QTest::newRow("stock alarm, upper limit") << "Tsp_kcbj_frm" << false;
        QTest::newRow("stock alarm, after 查询") << "Tsp_kcbj_frm" << true;
    }
    void escInATabbedViewAfterItsPageChanges()
    {
        QFETCH(QString, className);
        QFETCH(bool, search);
        ScriptedDialogs dialogs;
        QMdiSubWindow *sub = open(className);
        QVERIFY(sub);
        QPointer<QWidget> form = sub->widget();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        auto *tabs = form->findChild<QTabWidget *>();
        QVERIFY(tabs);
        // The user goes to the second page by the keyboard: the tab bar has the focus, Right.
        QCOMPARE(tabs->currentIndex(), 0);
        QTabBar *bar = tabs->tabBar();
        bar->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(bar));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(tabs->currentIndex(), 1);
        QWidget *page = tabs->currentWidget();
        if (search) {
            auto *closer = new QTimer(form);
            bool opened = false;
            connect(closer, &QTimer::timeout, closer, [&opened, closer] {
                if (QWidget *modal = QApplication::activeModalWidget()) {
                    opened = true;
                    closer->stop();
                    modal->close();
                }
            });
            closer->start(20);
            QAbstractButton *find = nullptr;
            for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
                if (b->text().startsWith(QStringLiteral("查询")))
                    find = b;
            QVERIFY(find);
            find->click();
            closer->stop();
            QVERIFY(opened);
            m_main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
            QCoreApplication::processEvents();
        }
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && page->isAncestorOf(focus), focus ? focus->metaObject()->className() : "no focus");
        QVERIFY(qobject_cast<QAbstractItemView *>(focus));
        QTest::keyClick(focus, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!form && !m_main->openChild(className), 30000);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // Each list: 全部, a row far down chosen, a switch to another child and to another program and
    // back; the rows and the current row are as they were, and 删除 deletes the chosen row.
    void listsKeepRowsAndCurrentRowAcrossSwitches_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("warehouses") << "Tsp_ck_frm" << "sp_ckb" << "ckbh" << true;
        QTest::newRow("staff") << "Tsp_ry_frm" << "sp_ryb" << "rybh" << true;
        QTest::newRow("partners") << "Tsp_wldw_frm" << "sp_wldwb" << "wldwbh" << true;
        QTest::newRow("goods") << "Tsp_sp_frm" << "sp_spb" << "spbh" << true;
        QTest::newRow("stock-in list") << "Tsp_sprkgl_frm" << "sp_sprkb" << "djbh" << true;
        QTest::newRow("stock view") << "Tsp_spkc_frm" << "sp_spkcb" << "spbh" << false;
        QTest::newRow("settlement methods") << "Tsp_jzfs_frm" << "sp_jzfsb" << "jzfs" << true;
        QTest::newRow("stock-in types") << "Tsp_rklb_frm" << "sp_rklbb" << "rklb" << true;
        QTest::newRow("stock-in detail report") << "Tsp_sprkmx_frm" << "sp_sprkb" << "djbh" << false;
    }
    void listsKeepRowsAndCurrentRowAcrossSwitches()
    {
        QFETCH(QString, className);
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(bool, deletes);
        QMdiSubWindow *other = open(QStringLiteral("Tsp_dw_frm"));
        QVERIFY(other);
        QMdiSubWindow *sub = open(className);
        QVERIFY2(sub, qPrintable(className));
        QWidget *form = sub->widget();
        ListGrid *grid = form->findChild<ListGrid *>();
        if (auto *list = qobject_cast<DocumentListForm *>(form))
            grid = list->headerGrid();
        else if (auto *view = qobject_cast<stockviews::Tsp_spkc_frm *>(form))
            grid = view->whole->grid;
        QVERIFY(grid);
        if (QAbstractButton *all = buttonNamed(form, QStringLiteral("全部")))
            all->click();
        else if (auto *view = qobject_cast<stockviews::Tsp_spkc_frm *>(form))
            view->showAllWhole();
        else if (auto *report = qobject_cast<DocumentReportForm *>(form))
            QVERIFY(report->runQuery(ReportQueries::detail(report->type(), m_set->db().dialect(), ReportCriteria()), report));
        QCoreApplication::processEvents();
        const int rows = grid->rowCount();
        QVERIFY2(rows > 120, qPrintable(QString::number(rows)));
        grid->setCurrentRow(120);
        grid->setFocus();
        const QString chosen = grid->currentValue(key).toString();
        const QString first = [&] { grid->setCurrentRow(0); const QString k = grid->currentValue(key).toString(); grid->setCurrentRow(120); return k; }();
        QVERIFY(!chosen.isEmpty() && chosen != first);

        m_main->mdiArea()->setActiveSubWindow(other);
        QCoreApplication::processEvents();
        m_main->mdiArea()->setActiveSubWindow(sub);
        QCoreApplication::processEvents();
        leaveProgramAndComeBack(m_main.get());

        QCOMPARE(m_main->mdiArea()->activeSubWindow(), sub);
        QCOMPARE(grid->rowCount(), rows);
        QCOMPARE(grid->currentValue(key).toString(), chosen);
        QVERIFY2(form->isAncestorOf(QApplication::focusWidget()), "the focus left the list");
        if (deletes) {
            ScriptedDialogs dialogs;
            dialogs.answers = {true, true};
            QAbstractButton *del = buttonNamed(form, QStringLiteral("删除"));
            QVERIFY(del);
            del->click();
            QCoreApplication::processEvents();
            Database &db = m_set->db();
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, key), {chosen}).toInt(), 0);
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, key), {first}).toInt(), 1);
        }
        sub->close();
        other->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Coming back from another program keeps the child the user worked in active and in front,
    // whichever children were opened after it.
    // Lists, reports and analyses that the Parts open without border icons show neither a system
    // menu nor minimise, maximise or close buttons, in their frame or in the menu bar when maximised;
    // a stock view keeps them.
    void childrenWithoutBorderIcons_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<bool>("icons");
        QTest::newRow("loss list") << "Tsp_spbsgl_frm" << false;
        QTest::newRow("overage list") << "Tsp_spbygl_frm" << false;
        QTest::newRow("loss detail report") << "Tsp_spbsmx_frm" << false;
        QTest::newRow("transfer summary report") << "Tsp_spdbhz_frm" << false;
        QTest::newRow("stock-in list") << "Tsp_sprkgl_frm" << false;
        QTest::newRow("sales return detail") << "Tsp_xsthmx_frm" << false;
        QTest::newRow("year chart") << "Tsp_nfxseb_frm" << false;
        QTest::newRow("goods") << "Tsp_sp_frm" << false;
        QTest::newRow("stock view") << "Tsp_spkc_frm" << true;
    }
    void childrenWithoutBorderIcons()
    {
        QFETCH(QString, className);
        QFETCH(bool, icons);
        QMdiSubWindow *sub = open(className);
        QVERIFY(sub);
        QVERIFY(sub->isMaximized());
        const Qt::WindowFlags flags = sub->windowFlags();
        for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
            QCOMPARE(flags.testFlag(hint), icons);
        if (!icons) {
            // Nothing of the child's in the menu bar's corners either.
            for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner}) {
                QWidget *w = m_main->menuBar()->cornerWidget(corner);
                QVERIFY2(!w || !w->isVisible(), corner == Qt::TopLeftCorner ? "left" : "right");
            }
            QVERIFY(!sub->windowTitle().isEmpty());
            m_main->grab().save(QStringLiteral("mdi_without_icons_%1.png").arg(className));
        }
        sub->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void comingBackKeepsTheUsersChildInFront()
    {
        QMdiSubWindow *staff = open(QStringLiteral("Tsp_ry_frm"));
        QMdiSubWindow *units = open(QStringLiteral("Tsp_dw_frm"));
        QMdiSubWindow *warehouses = open(QStringLiteral("Tsp_ck_frm"));
        QVERIFY(staff && units && warehouses);
        m_main->mdiArea()->setActiveSubWindow(staff);
        QCoreApplication::processEvents();
        for (int round = 0; round < 2; ++round) {
            leaveProgramAndComeBack(m_main.get());
            QCOMPARE(m_main->mdiArea()->activeSubWindow(), staff);
            QCOMPARE(m_main->mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), staff);
            QVERIFY(staff->isMaximized());
        }
        // A child shows no toolkit logo as its icon.
        QCOMPARE(staff->windowIcon().pixmap(16).toImage().pixelColor(8, 8).alpha(), 0);
        for (QMdiSubWindow *w : {staff, units, warehouses})
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestMdiChildren)
#include "test_mdi_children.moc"
