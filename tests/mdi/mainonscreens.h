#pragma once
// The real main window on an offscreen screen of a given size (the tests' screens*.json give a
// desktop and small screens beside it): where a user at that screen would meet a form, and whether
// a box of it is seen whole there.
#include "menusession.h"

#include "shell/mainwin/main_frm.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace kvtest {

inline QScreen *screenOfSize(const QSize &size)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->geometry().size() == size)
            return s;
    return nullptr;
}

inline int menuNumber(const QString &className)
{
    for (const kv::FormEntry &e : kv::FormRegistry::instance().entries())
        if (e.className == className)
            return e.number;
    return -1;
}

// Why the user does not see the box whole: hidden, outside its window or its screen, partly
// covered or clipped; empty when it is seen whole.
inline QString unseen(QWidget *box)
{
    if (!box->isVisible())
        return QStringLiteral("hidden");
    QWidget *window = box->window();
    const QRect inWindow(box->mapTo(window, QPoint(0, 0)), box->size());
    if (!window->rect().contains(inWindow))
        return QStringLiteral("outside its window");
    const QRect onScreen = inWindow.translated(window->geometry().topLeft());
    if (!window->screen()->geometry().contains(onScreen))
        return QStringLiteral("outside the screen %1,%2 %3x%4").arg(onScreen.x()).arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height());
    if (box->visibleRegion() != QRegion(box->rect()))
        return QStringLiteral("partly covered or clipped");
    return QString();
}

// A fresh account set, the session on it as the administrator, and the main window shown.
struct MainOnScreens {
    MenuSession session;
    std::unique_ptr<kv::Tsp_main_frm> main;

    // `seed` fills the set before the main window opens on it.
    void start(const std::function<void(kv::Database &)> &seed = {})
    {
        session.start(seed);
        if (QTest::currentTestFailed())
            return;
        main = std::make_unique<kv::Tsp_main_frm>();
        main->startSession();
        main->keepAliveTimer().stop();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    // The main window at the size, on the screen of that size, else on `fallback`'s.
    void place(const QSize &size, const QSize &fallback = QSize())
    {
        QScreen *screen = screenOfSize(size);
        if (!screen && fallback.isValid())
            screen = screenOfSize(fallback);
        QVERIFY(screen);
        main->setGeometry(QRect(screen->geometry().topLeft(), size));
        QCoreApplication::processEvents();
        QCOMPARE(main->screen(), screen);
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
    }
    // The menu's form of the class opened as the menu opens it, the main window active again;
    // null when it opened no child.
    QMdiSubWindow *openChild(const QString &className)
    {
        main->openMenuItem(menuNumber(className));
        QCoreApplication::processEvents();
        QMdiSubWindow *sub = main->openChild(className);
        if (sub) {
            main->activateWindow();
            if (!QTest::qWaitForWindowActive(main.get()))
                return nullptr;
            QCoreApplication::processEvents();
        }
        return sub;
    }
    // Whatever a failed case left open goes before the next.
    void closeChildren()
    {
        if (!main)
            return;
        main->mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    void finish()
    {
        main.reset();
        session.finish();
    }
};

// Runs `inside` once `open` has shown a modal window and it is active, then closes that window
// if `inside` left it open (a picker closed by its pick keeps what it picked).
inline void duringModal(const std::function<void()> &open, const std::function<void(QWidget *)> &inside, bool *ran)
{
    *ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || QApplication::activeWindow() != modal || *ran)
            return;
        poll.stop();
        *ran = true;
        inside(modal);
        if (!modal->isVisible())
            return;
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    });
    poll.start(20);
    // A window that never became active is closed all the same, so the test goes on.
    QTimer::singleShot(20000, qApp, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    open();
}

} // namespace kvtest
