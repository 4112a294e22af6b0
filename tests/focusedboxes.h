#pragma once
// Message boxes that really show and take the focus, as they do under X: a box activates, so the box
// the user was typing in loses the focus to it (and whatever that starts, a second box included,
// happens here too). Each box is recorded, then closed once it has been the active window; any other
// modal dialog that becomes active meanwhile (a picker opened after its message) is closed as well.
// Questions are answered from the script without a window.

#include "platform/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

namespace kvtest {

class FocusedBoxes : public kv::ScriptedDialogs, public QObject {
public:
    // Whether each box shown became the active window before it was closed.
    QList<bool> focused;
    // Modal dialogs other than the boxes that were closed (pickers opened after their message).
    QStringList othersClosed;

    FocusedBoxes()
    {
        qApp->installEventFilter(this);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { closeActive(); });
        m_poll.start(20);
    }
    ~FocusedBoxes() override { qApp->removeEventFilter(this); }

    void information(QWidget *parent, const QString &text, const QString &caption) override
    {
        kv::ScriptedDialogs::information(parent, text, caption);
        const int index = static_cast<int>(focused.size());
        focused << false;
        QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
        m_boxes.insert(&box, index);
        // A box that never becomes active is closed all the same after a long while; `focused` then
        // says so.
        QTimer::singleShot(30000, &box, [&box] { box.reject(); });
        box.exec();
        m_boxes.remove(&box);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            if (auto *box = qobject_cast<QMessageBox *>(watched); box && m_boxes.contains(box))
                focused[m_boxes.value(box)] = true;
            else if (auto *dialog = qobject_cast<QDialog *>(watched))
                m_activated << dialog;
        }
        return false;
    }

private:
    void closeActive()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal); box && m_boxes.contains(box)) {
            if (focused.value(m_boxes.value(box)))
                box->reject();
            return;
        }
        // Another dialog, once it has taken the focus and no box is over it.
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (dialog && m_boxes.isEmpty() && m_activated.contains(dialog)) {
            m_activated.removeAll(dialog);
            othersClosed << dialog->windowTitle();
            dialog->reject();
        }
    }

    QHash<QMessageBox *, int> m_boxes;
    QList<QPointer<QDialog>> m_activated;
    QTimer m_poll;
};

} // namespace kvtest
