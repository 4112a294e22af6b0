// Main window without a database: menu table, rights gating of menu and main page, MDI children,
// modal items, desktop helpers, the arrow control and the about box.
#include "fakeforms.h"

#include "platform/dialogs.h"
#include "shell/mainwin/desktop.h"
#include "shell/mainwin/gyxt_frm.h"
#include "shell/mainwin/main_frm.h"
#include "shell/mainwin/menudata.h"
#include "shell/mainwin/viarrow.h"
#include "shell/mainwin/zjm_frm.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

using namespace kv;

// The tables of gating and arrowStrokes have QList<int> columns. Qt Test keeps each cell by its
// metatype, and QFETCH reads it back under the same type.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Items that gating expects to be enabled for every user, whatever the rights string says. ActExit
// gets the same treatment there but is tested separately.
const QSet<int> kAux{900, 901, 903, 904, 905, 906, 907};

// Matches on the title of the inner form, not of its frame, and passes over a frame that has no
// widget. It returns every match, so a test can tell one open list from two, which looking up a
// single child would not show.
QList<QMdiSubWindow *> childrenTitled(QMdiArea *mdi, const QString &title)
{
    QList<QMdiSubWindow *> out;
    for (QMdiSubWindow *w : mdi->subWindowList())
        if (w->widget() && w->widget()->windowTitle() == title)
            out << w;
    return out;
}

// Does nothing unless KV_SHOT_DIR is set. The result of save() is not checked, so a picture that
// can't be written never fails a test.
void saveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(name));
}

} // namespace

// All tests share one main window and run in the order they are declared, so each inherits the
// forms, user and status texts the previous one left. A test that changes the user puts the
// administrator back, and one that closes the main page reopens it, because later tests use
// sp_zjm_frm directly. Keep this in mind when moving or adding a test.
class TestMainWin : public QObject {
    Q_OBJECT
    std::unique_ptr<Tsp_main_frm> m_main;
    // Serves as KORVANE_HOME for the whole run. As the later member it would be destroyed before
    // m_main, but cleanupTestCase has already freed the window by then.
    QTemporaryDir m_home;

private slots:
    // The home directory, the forms and the user are all in place before the window is built.
    // Construction alone leaves the window hidden; the checks after startSession() expect it
    // visible with the main page open.
    void initTestCase()
    {
        qputenv("KORVANE_HOME", m_home.path().toUtf8());
        kvtest::registerFakeForms();
        registerMainWindowForms();
        CurrentUser = {kAdministrator, QStringLiteral("管理员"), QString()};
        m_main = std::make_unique<Tsp_main_frm>();
        QVERIFY(sp_main_frm == m_main.get());
        QVERIFY(!m_main->isVisible());
        m_main->startSession();
        m_main->keepAliveTimer().stop();  // no database here
        m_main->resize(1280, 800);
        QVERIFY(m_main->isVisible());
        QVERIFY(sp_zjm_frm);
    }

    // Runs after every test and after every row of a data table. The hooks installed by tests are
    // lambdas that capture local lists by reference, so one left in place would write to variables
    // that no longer exist.
    void cleanup()
    {
        desktop::setLauncher({});
        desktop::setUrlOpener({});
        desktop::setTerminator({});
    }

    // The menu's gated items carry exactly the shared menu codes, one item each.
    void menuCodesMatchTheRightsCatalogue()
    {
        // A list keeps repeats that the set comparison below would hide: a code given to two items
        // leaves the set unchanged but raises the count.
        QStringList codes;
        QSet<int> numbers;
        for (const MenuItemDef &d : MainMenuItems()) {
            QVERIFY2(!numbers.contains(d.number), qPrintable(QString::number(d.number)));
            numbers << d.number;
            if (!d.code.isEmpty())
                codes << d.code;
        }
        QCOMPARE(codes.size(), 119);
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()),
                 QSet<QString>(MenuRightCodes().begin(), MenuRightCodes().end()));
        // Every numbered item has its action named after it.
        for (int n : numbers)
            QVERIFY2(m_main->menuAction(n) && m_main->menuAction(n)->objectName() == QStringLiteral("N%1").arg(n),
                     qPrintable(QString::number(n)));
    }

    // Codes can't be worked out from the numbers: 807 carries 09a8z, not something starting with
    // 08. That is why the rows spell out both. The about box has an empty code, so no right
    // controls it.
    void menuItemsByNumber_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("className");
        QTest::newRow("staff") << 301 << "人员信息" << "03a2z" << "Tsp_ry_frm";
        QTest::newRow("settlement") << 307 << "结帐方式" << "03a8z" << "Tsp_jzfs_frm";
        QTest::newRow("request detail") << 401 << "采购申请明细表" << "04a1f2z" << "Tsp_cgsqmx_frm";
        QTest::newRow("exchange summary") << 414 << "采购换货汇总表" << "04a5f3z" << "Tsp_cghhhz_frm";
        QTest::newRow("shipment monthly") << 507 << "销售出货月报表" << "05a2f3z" << "Tsp_xschybb_frm";
        QTest::newRow("customer profit by year") << 531 << "客户年份销售利润表" << "05a7f7z" << "Tsp_khnfxslrb_frm";
        QTest::newRow("lending list") << 612 << "借出单管理" << "06a5f1z" << "Tsp_jcdgl_frm";
        QTest::newRow("overage summary") << 632 << "商品报溢汇总表" << "06b2f3z" << "Tsp_spbyhz_frm";
        QTest::newRow("stock-in daily") << 634 << "商品入库日报表" << "06b3f2z" << "Tsp_sprkrbb_frm";
        QTest::newRow("stock-take detail") << 644 << "商品盘点明细表" << "06b5f2z" << "Tsp_sppdmx_frm";
        QTest::newRow("log") << 807 << "操作日志" << "09a8z" << "Tsp_czrz_frm";
        QTest::newRow("about") << 906 << "关于系统" << "" << "Tsp_gyxt_frm";
    }
    void menuItemsByNumber()
    {
        QFETCH(int, number);
        QFETCH(QString, caption);
        QFETCH(QString, code);
        QFETCH(QString, className);
        const MenuItemDef *d = MenuItemByNumber(number);
        QVERIFY(d);
        QCOMPARE(d->caption, caption);
        QCOMPARE(d->code, code);
        QCOMPARE(d->className, className);
        // An exact match, so a mnemonic ampersand or a shortcut added to the action's text would
        // fail here.
        QCOMPARE(m_main->menuAction(number)->text(), caption);
    }

    // A rights string is a run of code_state entries, each closed by a slash. In
    // "03a2z_1/03a3z_3/06b3f1z_2/" state 1 refuses 301, while states 3 and 2 grant 302 and 633. An
    // entry that breaks off after its code, such as "04a1f2z" at the end, still grants its item,
    // here 401. For number 00000 the string is ignored altogether.
    void gating_data()
    {
        QTest::addColumn<QString>("czybh");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<bool>("everything");
        QTest::addColumn<QList<int>>("granted");
        QTest::newRow("staff and log only") << "00001" << "03a2z_2/09a8z_2/" << false << QList<int>{301, 807};
        QTest::newRow("administrator") << "00000" << "03a2z_1/" << true << QList<int>{};
        QTest::newRow("administrator, empty string") << "00000" << "" << true << QList<int>{};
        QTest::newRow("empty string") << "00002" << "" << false << QList<int>{};
        QTest::newRow("state 1 refuses, 3 grants") << "00003" << "03a2z_1/03a3z_3/06b3f1z_2/" << false
                                                  << QList<int>{302, 633};
        QTest::newRow("entry cut after its code") << "00004" << "03a1z_2/04a1f2z" << false << QList<int>{300, 401};
        // A granted right is not enough by itself: with no form registered under the number there
        // is nothing to open, so nothing is expected to be enabled.
        QTest::newRow("granted but without a form") << "00005" << "03b6z_2/06b8z_2/" << false << QList<int>{};
    }
    // The menu and the main page apply the rights separately, so both are refreshed and then
    // compared with one expectation. The loop covers the whole menu table, which catches items
    // that are wrongly enabled as well as those wrongly disabled.
    void gating()
    {
        QFETCH(QString, czybh);
        QFETCH(QString, rights);
        QFETCH(bool, everything);
        QFETCH(QList<int>, granted);
        CurrentUser = {czybh, QStringLiteral("操作员"), rights};
        m_main->applyMenuRights();
        sp_zjm_frm->applyRights();
        for (const MenuItemDef &d : MainMenuItems()) {
            bool expected;
            // The order of the branches matters. Items without a form are ruled out before the
            // rights are looked at, so 314 and 648 are expected to be disabled even in the
            // administrator rows.
            if (kAux.contains(d.number) || d.number == ActExit)
                expected = true;
            else if (kvtest::kUnregistered.contains(d.number))
                expected = false;
            else
                expected = everything || granted.contains(d.number);
            const QString what = QStringLiteral("%1 %2").arg(d.number).arg(d.caption);
            QVERIFY2(m_main->menuAction(d.number)->isEnabled() == expected, qPrintable(QStringLiteral("menu ") + what));
            // A null result means the page has no such label for this number, and the check is
            // skipped. Report items, for example, have a caption but no icon.
            if (ShortcutLabel *c = sp_zjm_frm->caption(d.number))
                QVERIFY2(c->isEnabled() == expected, qPrintable(QStringLiteral("caption ") + what));
            if (ShortcutLabel *i = sp_zjm_frm->icon(d.number))
                QVERIFY2(i->isEnabled() == expected, qPrintable(QStringLiteral("icon ") + what));
        }
        QVERIFY(m_main->menuAction(ActCloseAll)->isEnabled());
        // The window is shared, so later tests need the administrator's full menu back.
        CurrentUser = {kAdministrator, QStringLiteral("管理员"), QString()};
        m_main->applyMenuRights();
        sp_zjm_frm->applyRights();
    }

    // The main page has a shortcut for every numbered item but 退出 and 系统网站, on its six pages.
    void mainPageShortcuts()
    {
        QSet<int> expected;
        for (const MenuItemDef &d : MainMenuItems())
            if (d.number != ActExit && d.number != ActWebSite)
                expected << d.number;
        const QList<int> shown = sp_zjm_frm->numbers();
        QCOMPARE(QSet<int>(shown.begin(), shown.end()), expected);
        QCOMPARE(sp_zjm_frm->pages()->count(), 6);
        QCOMPARE(sp_zjm_frm->pages()->tabText(0), QStringLiteral("基础信息"));
        QCOMPARE(sp_zjm_frm->pages()->tabText(5), QStringLiteral("辅助设置"));
        // The main page writes this caption with 账, while the menu table has 帐 for the same item
        // 307. Both spellings are pinned, so the page's text can't simply be taken from the table.
        QCOMPARE(sp_zjm_frm->caption(307)->text(), QStringLiteral("结账方式"));
        QVERIFY(sp_zjm_frm->icon(633));
        QVERIFY(!sp_zjm_frm->icon(634));  // captions only for the reports
    }

    void secondChoiceBringsTheOpenListForward()
    {
        // The counter is static and keeps growing over the whole run, so the checks compare with
        // this starting value. Opening 301 and 302 adds two; choosing 301 again must add nothing.
        const int before = kvtest::FakeCounts::created;
        m_main->menuAction(301)->trigger();
        m_main->menuAction(302)->trigger();
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), m_main->openChild(QStringLiteral("Tsp_ck_frm")));
        m_main->menuAction(301)->trigger();
        QCOMPARE(kvtest::FakeCounts::created, before + 2);
        QCOMPARE(childrenTitled(m_main->mdiArea(), QStringLiteral("人员信息")).size(), 1);
        QMdiSubWindow *staff = m_main->openChild(QStringLiteral("Tsp_ry_frm"));
        QCOMPARE(m_main->mdiArea()->activeSubWindow(), staff);
        QVERIFY(staff->isMaximized());

        // The main page's caption calls the same handler: still one staff list.
        QTest::mouseClick(sp_zjm_frm->caption(301), Qt::LeftButton);
        QCOMPARE(kvtest::FakeCounts::created, before + 2);

        // Closed, then chosen again: a fresh one.
        QPointer<QWidget> oldForm = staff->widget();
        staff->close();
        // Closing only requests the deletion, and such events normally wait for the event loop.
        // Sending them here frees the form at once, after which staff is a dangling pointer and
        // only oldForm may be examined.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldForm);  // freed on close
        QVERIFY(!m_main->openChild(QStringLiteral("Tsp_ry_frm")));
        m_main->menuAction(301)->trigger();
        QCOMPARE(kvtest::FakeCounts::created, before + 3);
        QVERIFY(m_main->openChild(QStringLiteral("Tsp_ry_frm"))->widget());

        // A form that closes itself takes its frame along.
        m_main->openChild(QStringLiteral("Tsp_ry_frm"))->widget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A second pass gives a deletion requested during the first one its turn, since the form
        // and its frame go one after the other.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_main->openChild(QStringLiteral("Tsp_ry_frm")));
        QCOMPARE(childrenTitled(m_main->mdiArea(), QStringLiteral("人员信息")).size(), 0);
    }

    void windowListAndCloseAll()
    {
        m_main->menuAction(403)->trigger();
        m_main->menuAction(633)->trigger();
        // The menu is never really popped up, so the signal is sent by hand before its entries are
        // read.
        emit m_main->windowMenu()->aboutToShow();
        QStringList texts;
        for (QAction *a : m_main->windowMenu()->actions())
            texts << a->text();
        QCOMPARE(texts.first(), QStringLiteral("关闭全部子窗体"));
        QVERIFY(texts.join(QLatin1Char('|')).contains(QStringLiteral("采购订单管理")));
        QVERIFY(texts.join(QLatin1Char('|')).contains(QStringLiteral("商品入库管理")));
        QVERIFY(texts.join(QLatin1Char('|')).contains(QStringLiteral("主界面")));
        saveShot(m_main.get(), QStringLiteral("main_window_with_lists.png"));

        // Closing all children takes the main page along, which leaves sp_zjm_frm null. It has to
        // be reopened below, or the following tests would use a null pointer.
        m_main->menuAction(ActCloseAll)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
        QVERIFY(!sp_zjm_frm);
        // The next activation of the main window brings the main page back.
        m_main->showMainPage();
        QVERIFY(sp_zjm_frm);
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);
    }

    // trigger() returns only when the dialog has ended, which FakeDialog does by itself through a
    // zero timer. One item is opened from the menu and one from the main page, hence the two extra
    // showings. No deferred deletions are sent before the last check, so each dialog must already
    // be freed when its handler returns.
    void modalItemsOpenAndFree()
    {
        const int shown = kvtest::FakeCounts::modalShown;
        const int children = m_main->mdiArea()->subWindowList().size();
        m_main->menuAction(300)->trigger();
        QTest::mouseClick(sp_zjm_frm->icon(802), Qt::LeftButton);
        QCOMPARE(kvtest::FakeCounts::modalShown, shown + 2);
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), children);
        QVERIFY(m_main->findChildren<kvtest::FakeDialog *>().isEmpty());
    }

    void aboutBox()
    {
        QList<QUrl> opened;
        desktop::setUrlOpener([&](const QUrl &u) { opened << u; return true; });
        bool seen = false;
        // The about box blocks inside trigger(), so its checks are queued beforehand and run in
        // the dialog's own event loop. A QVERIFY in the lambda would only leave the lambda, so the
        // results go into flags that are tested afterwards.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<Tsp_gyxt_frm *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen = true;
            saveShot(box, QStringLiteral("about_box.png"));
            LinkCaption *link = box->link();
            // Enter and leave events are sent directly, so the hover look doesn't depend on where
            // the real pointer is. The font stays bold in both states; only colour and underline
            // change.
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
            QApplication::sendEvent(link, &enter);
            const bool redUnderlined = link->palette().color(QPalette::WindowText) == QColor(Qt::red) &&
                                       link->font().underline() && link->font().bold();
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(link, &leave);
            const bool blueBold = link->palette().color(QPalette::WindowText) == QColor(Qt::blue) &&
                                  !link->font().underline() && link->font().bold();
            // The link and the picture both open the web site, which gives the two URLs counted
            // below.
            QTest::mouseClick(link, Qt::LeftButton);
            QTest::mouseClick(box->picture(), Qt::LeftButton);
            m_aboutChecks = redUnderlined && blueBold;
            // Ends the modal loop; trigger() can't return before this.
            box->okButton()->click();
        });
        m_main->menuAction(906)->trigger();
        QVERIFY(seen);
        QVERIFY(m_aboutChecks);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.first(), QUrl(desktop::productWebSite()));
        QVERIFY(m_main->findChildren<Tsp_gyxt_frm *>().isEmpty());
    }

    void helperPrograms_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("installed");  // a program put on the search path, or none
        QTest::addColumn<QString>("message");
        // The enum values are cast because Qt Test requires a cell to have exactly the type of its
        // column, here int.
        QTest::newRow("calculator missing") << int(ActCalculator) << "" << "没有找到计算器程序!";
        QTest::newRow("calculator found") << int(ActCalculator) << "kcalc" << "";
        QTest::newRow("editor missing") << int(ActNotepad) << "" << "没有找到记事本程序!";
        QTest::newRow("editor found") << int(ActNotepad) << "mousepad" << "";
    }
    void helperPrograms()
    {
        QFETCH(int, number);
        QFETCH(QString, installed);
        QFETCH(QString, message);
        QTemporaryDir bin;
        QString expectedPath;
        if (!installed.isEmpty()) {
            expectedPath = bin.filePath(installed);
            QFile f(expectedPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            // A program search accepts only files marked executable, so the dummy script needs
            // this permission to be found.
            f.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        const QByteArray oldPath = qgetenv("PATH");
        // The temporary directory becomes the whole search path, so programs installed on the
        // machine can't affect the result. The old path is restored before any check, because a
        // failing check leaves the function at once.
        qputenv("PATH", bin.path().toUtf8());
        QList<QStringList> started;
        desktop::setLauncher([&](const QString &p, const QStringList &a) { started << (QStringList{p} + a); return true; });
        ScriptedDialogs dialogs;
        m_main->menuAction(number)->trigger();
        qputenv("PATH", oldPath);
        if (message.isEmpty()) {
            QCOMPARE(started.size(), 1);
            QCOMPARE(started.first(), QStringList{expectedPath});
            QVERIFY(dialogs.shown.isEmpty());
        } else {
            QVERIFY(started.isEmpty());
            QCOMPARE(dialogs.texts(), QStringList{message});
        }
    }

    // The missing file must be tested first: once written, the help page stays in the shared home
    // directory. The web site then adds its URL to the same list, making two.
    void helpAndWebSite()
    {
        QList<QUrl> opened;
        desktop::setUrlOpener([&](const QUrl &u) { opened << u; return true; });
        ScriptedDialogs dialogs;
        m_main->menuAction(ActHelp)->trigger();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("帮助文件不存在!")});
        QVERIFY(opened.isEmpty());

        QDir(m_home.path()).mkpath(QStringLiteral("help"));
        QFile help(m_home.filePath(QStringLiteral("help/index.html")));
        QVERIFY(help.open(QIODevice::WriteOnly));
        help.write("<html></html>");
        help.close();
        m_main->menuAction(ActHelp)->trigger();
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().isLocalFile());
        // Canonical paths are compared because the temporary directory may be reached through a
        // symbolic link.
        QCOMPARE(QFileInfo(opened.first().toLocalFile()).canonicalFilePath(), QFileInfo(help).canonicalFilePath());

        m_main->menuAction(ActWebSite)->trigger();
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), QUrl(desktop::productWebSite()));
    }

    void statusBarAndClock()
    {
        // The first two fields start as bare labels, which holds only as long as no earlier test
        // has set them.
        QCOMPARE(m_main->statusText(0), QStringLiteral("公司名称:"));
        QCOMPARE(m_main->statusText(1), QStringLiteral("服务器:"));
        m_main->setStatusText(0, QStringLiteral("公司名称:测试公司"));
        QCOMPARE(m_main->statusText(0), QStringLiteral("公司名称:测试公司"));
        m_main->clockTick();
        const QString clock = m_main->statusText(3);
        QVERIFY2(clock.startsWith(QStringLiteral("当前日期:")), qPrintable(clock));
        // The prefix 当前日期: is five characters long, so the time stamp starts at index 5.
        const QDateTime shown = QDateTime::fromString(clock.mid(5), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY2(shown.isValid(), qPrintable(clock));
        QVERIFY(qAbs(shown.secsTo(QDateTime::currentDateTime())) <= 2);
    }

    // Each stroke is ten numbers: four for the line and six for the head. In the first row a width
    // of 39 puts the line at x = 19, running from 0 to 62. The tip is at its lower end, with the
    // corners 20 back (62 - 20 = 42) and 5 to each side (24 and 14).
    void arrowStrokes_data()
    {
        QTest::addColumn<bool>("ex");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("position");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("expected");  // per stroke: from x,y, to x,y, tip x,y, corner1, corner2
        QTest::newRow("ex left-to-left, head at the bottom")
            << true << int(adLeftToLeft) << int(apRight) << QSize(39, 62)
            << QList<int>{19, 0, 19, 62, 19, 62, 24, 42, 14, 42};
        // Two heads mean two strokes along the same line. The second head mirrors the first:
        // corner 15,15 becomes 100 - 15, 60 - 15 = 85,45, and 20,6 becomes 80,54.
        QTest::newRow("diagonal with both heads pointing out")
            << false << int(adTopToBottom) << int(apBoth) << QSize(100, 60)
            << QList<int>{0, 0, 100, 60, 0, 0, 15, 15, 20, 6, 0, 0, 100, 60, 100, 60, 85, 45, 80, 54};
        // The line and its head are one pixel apart here: the tip is at y = 17, half of 35 rounded
        // down, with corners at 17 + 5 and 17 - 5, while the line runs at 16.
        QTest::newRow("ex bottom-to-bottom, head at the start")
            << true << int(adBottomToBottom) << int(apLeft) << QSize(75, 35)
            << QList<int>{0, 16, 75, 16, 0, 17, 20, 22, 20, 12};
        QTest::newRow("bottom-to-top, head at the start")
            << false << int(adBottomToTop) << int(apLeft) << QSize(39, 62)
            << QList<int>{0, 62, 39, 0, 0, 62, 15, 48, 6, 42};
    }
    // The coordinates come from strokes() without painting anything. The control is resized first
    // because they depend on its size, and then flattened in the order of the table so that a
    // single comparison covers them all.
    void arrowStrokes()
    {
        QFETCH(bool, ex);
        QFETCH(int, direction);
        QFETCH(int, position);
        QFETCH(QSize, size);
        QFETCH(QList<int>, expected);
        std::unique_ptr<TviArrow> a(ex ? new TviArrowEx : new TviArrow);
        a->resize(size);
        a->setArrowDirection(TArrowDirection(direction));
        a->setArrowPosition(TArrowPosition(position));
        QList<int> got;
        for (const ArrowStroke &s : a->strokes()) {
            got << s.from.x() << s.from.y() << s.to.x() << s.to.y();
            for (const QPoint &p : s.head)
                got << p.x() << p.y();
        }
        QCOMPARE(got, expected);
    }

    // Pins the defaults, then shows that a zero leaves the previous value in place instead of
    // being stored. The final 5 proves that the setter does accept other values.
    void arrowIgnoresZeroRates()
    {
        TviArrow a;
        QCOMPARE(a.lineWidth(), quint16(1));
        QCOMPARE(a.thicknessRate(), quint16(10));
        QCOMPARE(a.headLengthRate(), quint16(2));
        QCOMPARE(a.arrowPosition(), apBoth);
        QCOMPARE(a.arrowDirection(), adTopToBottom);
        QCOMPARE(a.size(), QSize(100, 60));
        a.setThicknessRate(0);
        a.setLineWidth(0);
        a.setHeadLengthRate(0);
        QCOMPARE(a.thicknessRate(), quint16(10));
        QCOMPARE(a.lineWidth(), quint16(1));
        QCOMPARE(a.headLengthRate(), quint16(2));
        a.setThicknessRate(5);
        QCOMPARE(a.thicknessRate(), quint16(5));
    }

    void screenshots()
    {
        if (qEnvironmentVariable("KV_SHOT_DIR").isEmpty())
            QSKIP("KV_SHOT_DIR not set");
        CurrentUser = {QStringLiteral("00001"), QStringLiteral("张三"), QStringLiteral("03a2z_2/09a8z_2/04a1f1z_2/")};
        m_main->applyMenuRights();
        m_main->setStatusText(1, QStringLiteral("服务器:(local)"));
        m_main->setStatusText(2, QStringLiteral("张三"));
        m_main->resize(1280, 800);
        // Makes sure the main page exists before its rights are applied through sp_zjm_frm.
        m_main->showMainPage();
        sp_zjm_frm->applyRights();
        QCoreApplication::processEvents();
        for (int i = 0; i < sp_zjm_frm->pages()->count(); ++i) {
            sp_zjm_frm->pages()->setCurrentIndex(i);
            // Lets the newly selected page be laid out and painted before it is grabbed.
            QCoreApplication::processEvents();
            saveShot(m_main.get(), QStringLiteral("main_page_%1.png").arg(i));
        }
        CurrentUser = {kAdministrator, QStringLiteral("管理员"), QString()};
    }

    void cleanupTestCase()
    {
        // cleanup() has already reset the terminator after the last test, so a harmless one is
        // installed again before the window is destroyed.
        desktop::setTerminator([] {});
        m_main.reset();
    }

private:
    // Carries the hover results out of the lambda in aboutBox. It starts false, so the test fails
    // if the lambda never gets that far.
    bool m_aboutChecks = false;
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWin)
#include "test_mainwin.moc"
