/*
 * Draws a frameless splash window and holds it on screen for a given time while blocking the
 * calling thread. The constructor fixes the size and centres the window, paintEvent draws the
 * whole picture in code, and showSplash waits for the window to be exposed, forces one paint and
 * sleeps for the time that is left.
 */
#include "startup_frm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>

namespace kv {

Tsp_startup_frm::Tsp_startup_frm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("启动界面"));
    setFixedSize(380, 172);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void Tsp_startup_frm::paintEvent(QPaintEvent *)
{
    // The picture: the product's name on the colours of the grids' current row.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(64, 0, 128));
    g.setColorAt(1, QColor(24, 0, 56));
    p.fillRect(rect(), g);
    p.setPen(QColor(255, 255, 255, 60));
    // The outlines step 22 right and 14 down; the last starts at x = 302 and is 90 wide, so the
    // window's edge at 380 cuts it off.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRect(236 + i * 22, 28 + i * 14, 90, 60));
    QFont title = font();
    title.setPointSize(20);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 40, width(), 50), Qt::AlignCenter, QStringLiteral("Qirunda仓库管理系统"));
    QFont small = font();
    small.setPointSize(9);
    p.setFont(small);
    p.setPen(QColor(220, 210, 240));
    p.drawText(QRect(0, 100, width(), 24), Qt::AlignCenter, QStringLiteral("V1.05.12  正在启动,请稍候……"));
    p.setPen(QColor(255, 255, 255, 120));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace startup {

void showSplash(int ms)
{
    QElapsedTimer clock;
    clock.start();
    auto *splash = new Tsp_startup_frm;
    splash->show();
    // Let the window system map the splash so its one paint reaches the screen.
    for (int i = 0; i < 20 && !(splash->windowHandle() && splash->windowHandle()->isExposed()); ++i) {
        // User input stays queued during the wait and is delivered later by the normal event loop.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
    }
    // Runs even when the window was not exposed within the 20 rounds of 10 ms.
    splash->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The time already spent counts: with ms = 1500 and 120 ms used, 1380 ms are slept. When more
    // than ms has gone by, the splash closes at once.
    const qint64 left = ms - clock.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
    splash->close();
    delete splash;
}

} // namespace startup

} // namespace kv
