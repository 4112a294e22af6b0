#pragma once
// Acting inside a modal dialog that a step opens, from the test's side of its event loop.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace kvtest {

// Runs `act` on the next modal dialog once it is the active window, then closes it if it is still
// there; `open` starts it (and returns when it closes). False when no dialog came.
inline bool duringModal(const std::function<void()> &open, const std::function<void(QDialog *)> &act)
{
    QWidget *before = QApplication::activeModalWidget();
    bool acted = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || d == before || QApplication::activeWindow() != d)
            return;
        poll.stop();
        act(d);
        acted = true;
        if (d->isVisible())
            d->reject();
    });
    poll.start(20);
    // A dialog that never became active is closed all the same, so the test goes on.
    QTimer::singleShot(30000, &poll, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()); d && d != before)
            d->reject();
    });
    open();
    return acted;
}

} // namespace kvtest
