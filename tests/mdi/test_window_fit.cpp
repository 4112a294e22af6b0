// Windows on small screens and the main page's place among the lists: every window of the menu,
// the print preview and the report designer open within the 800×600 (and the 1024×768) screen of
// the main window, every button of theirs on it; Ctrl+F4 closes the list in front but never the main
// page, and the list used before it comes forward.
#include "mainonscreens.h"

#include "platform/dialogs.h"
#include "platform/report/designer.h"
#include "platform/report/report.h"
#include "platform/screenfit.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridprint.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QScrollArea>
#include <QTabWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kv;
using kvtest::screenOfSize;

namespace {

// What keeps the window or its buttons from being seen on the main window's screen; empty when
// nothing does. The offscreen platform squeezes a window into the screen whatever its least size, as
// a window manager does not: a least size larger than the screen, or a button given less than its
// least width (a width the form fixes is its own), is a window past the screen's edge under X.
QStringList offTheScreen(QWidget *window, QScreen *screen)
{
    QStringList faults;
    const QRect room = screen->availableGeometry();
    // The frame at least as large as a window manager's title bar and borders (the offscreen platform
    // draws a thinner one).
    QRect frame = window->frameGeometry();
    frame.setSize(window->size() + (frame.size() - window->size()).expandedTo(kWindowFrame));
    if (!room.contains(frame))
        faults << QStringLiteral("the window %1,%2 %3x%4 is not within %5,%6 %7x%8")
                      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                      .arg(room.x()).arg(room.y()).arg(room.width()).arg(room.height());
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (least.width() > room.width() || least.height() > room.height())
        faults << QStringLiteral("the window is at least %1x%2").arg(least.width()).arg(least.height());
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        // Buttons a tool bar keeps in its overflow menu, or of a page not shown, are reached there.
        if (!b->isVisibleTo(window) || b->window() != window || !b->isVisible())
            continue;
        const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!room.contains(onScreen))
            faults << QStringLiteral("%1 \"%2\" at %3,%4").arg(b->objectName(), b->text()).arg(onScreen.x()).arg(onScreen.y());
        else if (b->width() < qMin(b->minimumSizeHint().width(), b->maximumWidth()))
            faults << QStringLiteral("%1 \"%2\" squeezed to %3 px").arg(b->objectName(), b->text()).arg(b->width());
    }
    return faults;
}

// Every page of every page set of `window` in turn (the others left at their first), `check` run on
// each; the pages as they were after.
void onEveryPage(QWidget *window, const std::function<void()> &check)
{
    check();
    for (QTabWidget *pages : window->findChildren<QTabWidget *>()) {
        const int was = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i)
            if (i != was && pages->isTabEnabled(i)) {
                pages->setCurrentIndex(i);
                QCoreApplication::processEvents();
                check();
            }
        pages->setCurrentIndex(was);
    }
}

// What keeps a button of the form, shown in the maximised `frame` of the list area, from being
// reached: the form given less room than it needs (its boxes squeezed or cut), or a button not seen
// whole on the screen once a scroll area around it is scrolled to it, as Tab or the user does.
QStringList unreachableInList(QMdiSubWindow *frame, QMdiArea *area)
{
    QStringList faults;
    QWidget *form = frame->widget();
    const QRect room = area->viewport()->rect();
    const QRect placed(frame->mapTo(area->viewport(), QPoint(0, 0)), frame->size());
    if (!room.contains(placed))
        faults << QStringLiteral("the frame %1x%2 is larger than the list area %3x%4")
                      .arg(placed.width()).arg(placed.height()).arg(room.width()).arg(room.height());
    const QSize least = form->minimumSizeHint().expandedTo(form->minimumSize());
    if (least.width() > form->width() || least.height() > form->height())
        faults << QStringLiteral("the form needs %1x%2, it has %3x%4")
                      .arg(least.width()).arg(least.height()).arg(form->width()).arg(form->height());
    const QRect screen = form->screen()->availableGeometry();
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->window() != form->window())
            continue;
        for (QWidget *p = b->parentWidget(); p && p != form; p = p->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(p))
                scroll->ensureWidgetVisible(b, 0, 0);
        const QString name = QStringLiteral("%1 \"%2\"").arg(b->objectName(), b->text());
        // Through the main window's place: the offscreen platform maps its children from the origin.
        const QRect onScreen(b->mapTo(b->window(), QPoint(0, 0)) + b->window()->geometry().topLeft(), b->size());
        if (!screen.contains(onScreen))
            faults << QStringLiteral("%1 at %2,%3 is off the screen").arg(name).arg(onScreen.x()).arg(onScreen.y());
        else if (b->visibleRegion() != QRegion(b->rect()))
            faults << name + QStringLiteral(" is cut off");
        else if (b->width() < qMin(b->minimumSizeHint().width(), b->maximumWidth()))
            faults << QStringLiteral("%1 squeezed to %2 px").arg(name).arg(b->width());
    }
    return faults;
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;
    QTemporaryDir m_home;  // no user copies of the templates, no designer layout kept

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        QVERIFY2(screenOfSize(QSize(800, 600)) && screenOfSize(QSize(1024, 768)), "run with the screens of screens3.json");
        qputenv("KORVANE_HOME", m_home.path().toUtf8());
        m_on.start([](Database &db) {
            db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
            db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values ('G1', '螺丝', '个', 'N')"));
        });
    }
    void cleanup()
    {
        report::ReportUi::instance().design = nullptr;
        m_on.closeChildren();
    }
    void cleanupTestCase() { m_on.finish(); }

    // The main page and every window of the menu (权限设置 among them) opened by its item in the
    // main window on the 800×600 screen: a list fits the list area and a dialog the screen, each
    // page of theirs, with every button reached.
    // The larger dialogs that a list's 添加 opens are among them.
    void menuWindowsFit_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("button");  // the list's button that opens the dialog looked at
        QTest::newRow("Tsp_zjm_frm") << "Tsp_zjm_frm" << "";
        for (const FormEntry &e : FormRegistry::instance().entries())
            QTest::newRow(qPrintable(e.className)) << e.className << "";
        for (const char *list : {"Tsp_qxsz_frm", "Tsp_wldw_frm", "Tsp_sp_frm"})
            QTest::newRow(qPrintable(QStringLiteral("%1 添加").arg(QLatin1String(list)))) << QString::fromLatin1(list) << "添加";
    }
    void menuWindowsFit()
    {
        QFETCH(QString, className);
        QFETCH(QString, button);
        ScriptedDialogs dialogs;
        m_on.place(QSize(800, 600));
        QScreen *screen = m_on.main->screen();
        const FormEntry *entry = nullptr;
        for (const FormEntry &e : FormRegistry::instance().entries())
            if (e.className == className)
                entry = &e;
        // The main page, as the session opens it.
        const bool mainPage = className == QLatin1String("Tsp_zjm_frm");
        QVERIFY(entry || mainPage);
        QStringList faults;
        if (mainPage || entry->kind == OpenKind::MdiChild) {
            if (mainPage)
                m_on.main->showMainPage();
            QMdiSubWindow *sub = mainPage ? m_on.main->openChild(className) : m_on.openChild(className);
            QVERIFY2(sub, "the menu opened no list");
            m_on.main->mdiArea()->setActiveSubWindow(sub);
            QCoreApplication::processEvents();
            if (!button.isEmpty()) {
                QAbstractButton *opener = nullptr;
                for (QAbstractButton *b : sub->widget()->findChildren<QAbstractButton *>())
                    if (b->isVisible() && b->text().startsWith(button))
                        opener = b;
                QVERIFY(opener);
                bool ran = false;
                kvtest::duringModal([&] { opener->click(); },
                                    [&](QWidget *modal) {
                                        onEveryPage(modal, [&] { faults << offTheScreen(modal, screen); });
                                        modal->grab().save(QStringLiteral("%1_%2_800x600.png").arg(className, modal->objectName()));
                                    }, &ran);
                QVERIFY2(ran, "the button opened no window");
                faults.removeDuplicates();
                QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
                QCOMPARE(dialogs.texts(), QStringList());
                return;
            }
            int page = 0;
            onEveryPage(sub->widget(), [&] {
                faults << unreachableInList(sub, m_on.main->mdiArea());
                if (mainPage || className == QLatin1String("Tsp_qxsz_frm"))
                    m_on.main->grab().save(QStringLiteral("%1_800x600_%2.png").arg(className).arg(page++));
            });
        } else {
            bool ran = false;
            const int number = entry->number;
            kvtest::duringModal([&] { m_on.main->openMenuItem(number); },
                                [&](QWidget *modal) { onEveryPage(modal, [&] { faults << offTheScreen(modal, screen); }); }, &ran);
            QVERIFY2(ran, "the menu opened no window");
        }
        faults.removeDuplicates();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // 打印 and 设计 of the goods list (商品信息), the main window maximised on each screen.
    void previewAndDesignerFit_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("size");
        for (const QSize &size : {QSize(800, 600), QSize(1024, 768)})
            for (const char *w : {"preview", "designer"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2x%3").arg(QLatin1String(w)).arg(size.width()).arg(size.height())))
                    << QString::fromLatin1(w) << size;
    }
    void previewAndDesignerFit()
    {
        QFETCH(QString, window);
        QFETCH(QSize, size);
        ScriptedDialogs dialogs;
        m_on.place(size);
        QScreen *screen = m_on.main->screen();
        QMdiSubWindow *sub = m_on.openChild(QStringLiteral("Tsp_sp_frm"));
        QVERIFY(sub);
        auto *print = sub->widget()->findChild<GridPrint *>();
        QVERIFY(print);

        QStringList faults;
        bool seen = false;
        if (window == QLatin1String("designer")) {
            report::ReportUi::instance().design = [&](report::ReportDesigner &dlg) {
                dlg.show();
                if (!QTest::qWaitForWindowExposed(&dlg))
                    return;
                seen = true;
                faults = offTheScreen(&dlg, screen);
                dlg.grab().save(QStringLiteral("designer_%1x%2.png").arg(size.width()).arg(size.height()));
                dlg.hide();
            };
            print->designAction()->trigger();
        } else {
            QTimer poll;
            connect(&poll, &QTimer::timeout, this, [&] {
                auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
                if (!preview || QApplication::activeWindow() != preview)
                    return;
                poll.stop();
                seen = true;
                faults = offTheScreen(preview, screen);
                preview->grab().save(QStringLiteral("preview_%1x%2.png").arg(size.width()).arg(size.height()));
                preview->reject();
            });
            poll.start(20);
            QTimer::singleShot(20000, qApp, [] {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            });
            print->printAction()->trigger();
        }
        QVERIFY2(seen, "the window never opened");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // Ctrl+F4 in the window in front: a list closes, the main page stays.
    void ctrlF4KeepsTheMainPage_data()
    {
        QTest::addColumn<bool>("mainPage");
        QTest::newRow("a list in front") << false;
        QTest::newRow("the main page in front") << true;
    }
    void ctrlF4KeepsTheMainPage()
    {
        QFETCH(bool, mainPage);
        m_on.place(QSize(1024, 768));
        QMdiArea *area = m_on.main->mdiArea();
        QMdiSubWindow *list = m_on.openChild(QStringLiteral("Tsp_sp_frm"));
        // The main page as the main window brings it back when it is activated.
        m_on.main->showMainPage();
        QMdiSubWindow *page = m_on.main->openChild(QStringLiteral("Tsp_zjm_frm"));
        QVERIFY(list && page);
        QMdiSubWindow *front = mainPage ? page : list;
        area->setActiveSubWindow(front);
        QCoreApplication::processEvents();
        QCOMPARE(area->activeSubWindow(), front);
        QPointer<QWidget> closing = front->widget(), other = (mainPage ? list : page)->widget();
        const int open = int(area->subWindowList().size());

        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget *>(front), Qt::Key_F4, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY(other);
        if (mainPage) {
            QVERIFY2(closing, "Ctrl+F4 closed the main page");
            QCOMPARE(int(area->subWindowList().size()), open);
        } else {
            QVERIFY2(!closing, "Ctrl+F4 left the list open");
            QCOMPARE(int(area->subWindowList().size()), open - 1);
        }
        QVERIFY(m_on.main->openChild(QStringLiteral("Tsp_zjm_frm")));
    }

    // The list in front closed by Ctrl+F4, its 退出 or its frame's close: the list used before it
    // comes forward with the focus, not the one opened before it nor the main page, and the main
    // window's title names it as when it was brought forward by itself.
    void closingBringsTheListUsedBefore_data()
    {
        QTest::addColumn<QString>("how");
        for (const char *how : {"Ctrl+F4", "退出", "close"})
            QTest::newRow(how) << QString::fromUtf8(how);
    }
    void closingBringsTheListUsedBefore()
    {
        QFETCH(QString, how);
        ScriptedDialogs dialogs;
        m_on.place(QSize(1024, 768));
        QMdiArea *area = m_on.main->mdiArea();
        // The main page first, as the session opens it; then 销售出货管理, 商品信息 and 商品调拨管理
        // opened in this order, 销售出货管理 used last before 商品调拨管理.
        m_on.main->showMainPage();
        QVERIFY(m_on.main->openChild(QStringLiteral("Tsp_zjm_frm")));
        QMdiSubWindow *sales = m_on.openChild(QStringLiteral("Tsp_xschgl_frm"));
        QMdiSubWindow *goods = m_on.openChild(QStringLiteral("Tsp_sp_frm"));
        QMdiSubWindow *transfer = m_on.openChild(QStringLiteral("Tsp_spdbgl_frm"));
        QVERIFY(sales && goods && transfer);
        QString salesTitle;
        for (QMdiSubWindow *used : {sales, transfer}) {
            area->setActiveSubWindow(used);
            QCoreApplication::processEvents();
            QCOMPARE(area->activeSubWindow(), used);
            if (used == sales)
                salesTitle = m_on.main->windowTitle();
        }
        QVERIFY2(salesTitle.contains(sales->windowTitle()), qPrintable(salesTitle));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && transfer->isAncestorOf(focus));
        QPointer<QWidget> closing = transfer->widget();

        if (how == QLatin1String("Ctrl+F4")) {
            QTest::keyClick(focus, Qt::Key_F4, Qt::ControlModifier);
        } else if (how == QLatin1String("close")) {
            transfer->close();
        } else {
            QAbstractButton *quit = nullptr;
            for (QAbstractButton *b : closing->findChildren<QAbstractButton *>())
                if (b->text().startsWith(how))
                    quit = b;
            QVERIFY(quit);
            quit->click();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY2(!closing, "the list stayed open");
        QMdiSubWindow *now = area->activeSubWindow();
        QVERIFY2(now == sales, qPrintable(QStringLiteral("%1 came forward").arg(now ? now->windowTitle() : QStringLiteral("nothing"))));
        QVERIFY2(sales->isAncestorOf(QApplication::focusWidget()), "the focus is not in the list that came forward");
        // Once the closing is done.
        QTRY_COMPARE(m_on.main->windowTitle(), salesTitle);
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestWindowFit)
#include "test_window_fit.moc"
