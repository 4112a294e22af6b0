/*
 * Sizes and centres a window on its opener's screen, leaving room for the frame that resize() does
 * not count, and falls back to maximising when the window's minimum size does not fit.
 */
#include "platform/screenfit.h"

#include <QScreen>
#include <QWidget>

namespace kv {

QScreen *screenFor(QWidget *window)
{
    if (QWidget *opener = window->parentWidget())
        return opener->window()->screen();
    return window->screen();
}

void fitToScreen(QWidget *window, const QSize &wanted)
{
    QScreen *screen = screenFor(window);
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize inside = room.size() - kWindowFrame;
    const QSize size = wanted.boundedTo(inside);
    window->resize(size);
    // On a 1366x768 area, a wanted 1400x700 becomes 1350x700 and its frame starts at offset (0,
    // 10).
    window->move(room.x() + (room.width() - size.width() - kWindowFrame.width()) / 2,
                 room.y() + (room.height() - size.height() - kWindowFrame.height()) / 2);
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (least.width() > inside.width() || least.height() > inside.height())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

} // namespace kv
