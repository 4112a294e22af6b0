#pragma once
// Windows that open within the screen: a form or dialog sized for a large desktop still shows its
// buttons on a small screen, where it takes the screen's available area.

#include <QSize>

class QScreen;
class QWidget;

namespace kv {

// The window manager's title bar and borders around a window, which the platform does not count in
// the size a window is given.
inline constexpr QSize kWindowFrame(16, 48);

// The screen where the window is meant to be seen: that of the window that opened it, else its own.
QScreen *screenFor(QWidget *window);

// The window at `wanted` (its size when not maximised), within the available area of its screen with
// the frame allowed for, centred there. A window that cannot be made that small (its least size is
// larger) opens maximised.
void fitToScreen(QWidget *window, const QSize &wanted);

} // namespace kv
