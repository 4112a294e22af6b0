#include "shell/mainwin/windowkeys.h"

#include "platform/focus.h"
#include "shell/mainwin/zjm_frm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace kv {

namespace {

bool isKey(const QKeyEvent *k, int key, Qt::KeyboardModifiers mods)
{
    return k->key() == key && (k->modifiers() & ~Qt::KeypadModifier) == mods;
}

bool isCtrlTab(const QKeyEvent *k)
{
    return (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && (k->modifiers() & Qt::ControlModifier);
}

// Qt's list area watches every key of the application for Ctrl+Tab and finds its lists through
// the parents of the widget typed in, a dialog's owner included: a dialog opened from a list lost
// its keys and the focus to the list behind it. Here it sees only the keys of its own window, and
// takes there the window keys of the desktop the system was written for.
class ListArea : public QMdiArea {
public:
    explicit ListArea(QWidget *parent) : QMdiArea(parent)
    {
        // Each list is watched for its closing once it has been in front.
        connect(this, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
            if (sub && sub->widget())
                sub->widget()->installEventFilter(this);
        });
        // A closing list's frame gives the main window its bare title back as it goes (on its
        // close or its deletion), after the list that came forward had named itself there: once
        // the closing is done, the list in front names itself again.
        connect(window(), &QWidget::windowTitleChanged, this, [this] {
            QMetaObject::invokeMethod(this, &ListArea::nameFront, Qt::QueuedConnection);
        });
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        auto *w = qobject_cast<QWidget *>(object);
        // The list in front closing (its 退出, Ctrl+F4 or its frame's close all hide it first): the
        // list used before it comes forward, before the toolkit sends the focus on to whichever
        // list comes next in the window's Tab order (the main page, made first).
        if (t == QEvent::Hide) {
            if (QMdiSubWindow *sub = activeSubWindow(); w && sub && w == sub->widget() && w->isHidden())
                activateUsedBefore(sub);
            return QMdiArea::eventFilter(object, event);
        }
        if (!w || (t != QEvent::KeyPress && t != QEvent::KeyRelease && t != QEvent::ShortcutOverride))
            return QMdiArea::eventFilter(object, event);
        // An entry grid's Ctrl+Tab leaves the grid (the application's page keys take it), in a list too.
        if (w->window() != window() || (inTabInCells(w) && isCtrlTab(static_cast<QKeyEvent *>(event))))
            return QAbstractScrollArea::eventFilter(object, event);
        const Command c = commandOf(static_cast<QKeyEvent *>(event), w);
        if (c == None)
            return QMdiArea::eventFilter(object, event);
        if (t == QEvent::ShortcutOverride) {
            // The key comes as a key press, never as a shortcut of a list's frame.
            event->accept();
            return true;
        }
        if (t == QEvent::KeyPress)
            run(c);
        return true;
    }

private:
    enum Command { None, Next, Previous, Close };

    // The toolkit writes the title afresh for a maximised list whose own title changes; it keeps
    // one that already names the list.
    void nameFront()
    {
        if (QMdiSubWindow *sub = activeSubWindow(); sub && sub->isMaximized()) {
            const QString title = sub->windowTitle();
            sub->setWindowTitle(QString());
            sub->setWindowTitle(title);
        }
    }

    void activateUsedBefore(QMdiSubWindow *leaving)
    {
        const QList<QMdiSubWindow *> used = subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = used.crbegin(); it != used.crend(); ++it)
            if (*it != leaving && (*it)->isVisible()) {
                setActiveSubWindow(*it);
                return;
            }
    }

    Command commandOf(const QKeyEvent *k, const QWidget *typedIn) const
    {
        if (isKey(k, Qt::Key_F4, Qt::ControlModifier))
            return Close;
        if (isKey(k, Qt::Key_F6, Qt::ControlModifier))
            return Next;
        if (isKey(k, Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier))
            return Previous;
        // Ctrl+Tab in a list is Qt's own; typed outside the lists (none has the focus) it still
        // goes to the next one.
        if (typedIn == this || isAncestorOf(typedIn))
            return None;
        if (isKey(k, Qt::Key_Tab, Qt::ControlModifier))
            return Next;
        if (isKey(k, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier) || isKey(k, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier))
            return Previous;
        return None;
    }

    void run(Command c)
    {
        switch (c) {
        case Next:
            activateNextSubWindow();
            break;
        case Previous:
            activatePreviousSubWindow();
            break;
        case Close:
            // As the list's own 退出: the form closes (and keeps its grid layout), its frame goes
            // with it. The main page has no 退出 and stays.
            if (QMdiSubWindow *sub = activeSubWindow(); sub && !qobject_cast<Tsp_zjm_frm *>(sub->widget())) {
                if (QWidget *form = sub->widget())
                    form->close();
                else
                    sub->close();
            }
            break;
        case None:
            break;
        }
    }
};

// The menu bar's keyboard mode as the desktop it was written for has it; Qt keeps it to the
// styles of that desktop.
class AltNavigation : public QProxyStyle {
public:
    // A copy of the application's style, so the bar looks as it did.
    AltNavigation() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        // The title that the keys mark (or the mouse points at) is drawn as an open one, so that
        // it is seen; some styles draw it no differently from the others.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option); item && element == CE_MenuBarItem && (item->state & State_Selected)) {
            QStyleOptionMenuItem marked = *item;
            marked.state |= State_Sunken;
            QProxyStyle::drawControl(element, &marked, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// F10 does what Alt alone does: it enters the menu bar's keyboard mode, or leaves it.
class MenuKey : public QObject {
public:
    explicit MenuKey(QMainWindow *main) : QObject(main), m_main(main) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !isKey(static_cast<QKeyEvent *>(event), Qt::Key_F10, Qt::NoModifier))
            return false;
        auto *w = qobject_cast<QWidget *>(object);
        if (!w || !m_main || w->window() != m_main)
            return false;
        // The menu bar takes Alt alone from the override that a pressed Alt sends its window and
        // the release that follows, each carrying the modifiers held before it (as X gives them).
        QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        QCoreApplication::sendEvent(m_main, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(m_main, &release);
        return true;
    }

private:
    QPointer<QMainWindow> m_main;
};

} // namespace

QMdiArea *newListArea(QWidget *parent)
{
    return new ListArea(parent);
}

void menuByKeys(QMainWindow *main)
{
    QMenuBar *bar = main->menuBar();
    auto *style = new AltNavigation;
    style->setParent(bar);
    bar->setStyle(style);
    new MenuKey(main);
}

} // namespace kv
