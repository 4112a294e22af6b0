#include "platform/focus.h"

#include "platform/datetyping.h"
#include "platform/typeddate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace kv {

void noFocus(const QList<QWidget *> &buttons)
{
    for (QWidget *b : buttons)
        if (b)
            b->setFocusPolicy(Qt::NoFocus);
}

namespace {

// Marks the widget as its window's focus widget when the form is first shown: a form put into an
// MDI sub-window loses the focus widget it was given before, and the sub-window, when activated,
// focuses its window's focus widget.
class FocusOnFirstShow : public QObject {
public:
    FocusOnFirstShow(QWidget *form, QWidget *widget) : QObject(form), m_form(form), m_widget(widget)
    {
        setObjectName(name());
        form->installEventFilter(this);
    }
    static QString name() { return QStringLiteral("kv_openWithFocus"); }
    void setWidget(QWidget *widget) { m_widget = widget; }
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form && event->type() == QEvent::Show) {
            if (m_widget)
                m_widget->setFocus(Qt::OtherFocusReason);
            setObjectName(QString());
            deleteLater();
        }
        return false;
    }
private:
    QWidget *m_form;
    QPointer<QWidget> m_widget;
};

} // namespace

void openWithFocus(QWidget *widget)
{
    if (!widget)
        return;
    widget->setFocus(Qt::OtherFocusReason);
    // A form that names another widget later (a member after the shared list) has that one.
    if (QObject *pending = widget->window()->findChild<QObject *>(FocusOnFirstShow::name(), Qt::FindDirectChildrenOnly))
        static_cast<FocusOnFirstShow *>(pending)->setWidget(widget);
    else
        new FocusOnFirstShow(widget->window(), widget);
}

void pagesWithFocus(QTabWidget *tabs, const QList<QWidget *> &inPage)
{
    openWithFocus(inPage.value(tabs->currentIndex()));
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [inPage](int i) {
        if (QWidget *w = inPage.value(i))
            w->setFocus(Qt::OtherFocusReason);
    });
}

void onLeavingBox(QLineEdit *box, QObject *context, std::function<void()> left)
{
    QObject::connect(box, &QLineEdit::editingFinished, context, [box, left = std::move(left)] {
        // Another window is active by the time the box says it lost the focus to it.
        const QWidget *active = QApplication::activeWindow();
        if (active && active != box->window())
            return;
        left();
    });
}

void refocus(QLineEdit *box)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

namespace {

// F4 and Alt+Down: the desktop's keys that drop a box's list or calendar.
bool opens(const QKeyEvent *k)
{
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    return (k->key() == Qt::Key_F4 && mods == Qt::NoModifier) || (k->key() == Qt::Key_Down && mods == Qt::AltModifier);
}

class PickerKeys : public QObject {
public:
    PickerKeys(QWidget *box, QAbstractButton *button)
        : QObject(box), m_box(box), m_button(button), m_ownList(qobject_cast<QComboBox *>(box) != nullptr)
    {
        setObjectName(name());
        box->installEventFilter(this);
        button->installEventFilter(this);
    }
    static QString name() { return QStringLiteral("kv_pickerKeys"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride)
            return false;
        const auto *k = static_cast<QKeyEvent *>(event);
        if (watched == m_button)
            return pressedOnButton(k, event);
        if (watched != m_box || !opens(k))
            return false;
        // The key comes as a key press, never as a shortcut of the form.
        if (t == QEvent::ShortcutOverride) {
            if (!m_ownList && (!m_button || !m_button->isEnabled()))
                return false;
            event->accept();
            return true;
        }
        // A combo box drops its own list; its ▼ is a button of its own.
        if (m_ownList || !m_button || !m_button->isEnabled())
            return false;
        m_button->click();
        return true;
    }

private:
    // Enter on the ▼ with the focus opens it, as Space does, and never confirms the dialog around it.
    bool pressedOnButton(const QKeyEvent *k, QEvent *event)
    {
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || (k->modifiers() & ~Qt::KeypadModifier) || !m_button->isEnabled())
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (!k->isAutoRepeat())
            m_button->click();
        return true;
    }
    QWidget *m_box;
    QPointer<QAbstractButton> m_button;
    bool m_ownList;
};

} // namespace

void pickerKeys(QWidget *box, QAbstractButton *button)
{
    if (!box || !button || box->findChild<QObject *>(PickerKeys::name(), Qt::FindDirectChildrenOnly))
        return;
    if (!(box->focusPolicy() & Qt::TabFocus))
        box->setFocusPolicy(Qt::StrongFocus);
    // The keys of a combo box are its list's, so Tab must reach its ▼.
    if (qobject_cast<QComboBox *>(box) && !(button->focusPolicy() & Qt::TabFocus))
        button->setFocusPolicy(Qt::FocusPolicy(button->focusPolicy() | Qt::TabFocus));
    new PickerKeys(box, button);
}

namespace {

// A date typed in a box's open calendar is read here, not by the calendar's own date editor, which
// fills its sections in a way of its own (a whole date typed came out as no date, and the box then
// took its lowest one) and puts what it holds in the box after a pause. The digits typed show in a
// line at the calendar's foot; Enter takes them when they are a whole date the box can hold (a year
// alone keeps the box's month and day), else says so there and leaves the box as it was; Backspace
// takes one back, and a key that moves in the calendar drops them.
namespace CalendarTyping {

constexpr const char *kTyped = "kv_typedDate";
constexpr const char *kRefused = "kv_typedDateRefused";

QLabel *line(QCalendarWidget *calendar)
{
    return calendar->findChild<QLabel *>(QLatin1String(kTyped), Qt::FindDirectChildrenOnly);
}

void show(QCalendarWidget *calendar, const QString &typed, bool refused)
{
    calendar->setProperty(kTyped, typed);
    calendar->setProperty(kRefused, refused);
    QLabel *label = line(calendar);
    if (typed.isEmpty()) {
        if (label)
            label->hide();
        return;
    }
    if (!label) {
        label = new QLabel(calendar);
        label->setObjectName(QLatin1String(kTyped));
        label->setFrameShape(QFrame::Box);
        label->setAutoFillBackground(true);
        label->setMargin(2);
    }
    QPalette palette = calendar->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    if (refused)
        palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    label->setText(refused ? typed + QStringLiteral("  不是有效的日期") : typed);
    const int height = label->sizeHint().height();
    label->setGeometry(0, calendar->height() - height, calendar->width(), height);
    label->show();
    label->raise();
}

void drop(QCalendarWidget *calendar)
{
    show(calendar, QString(), false);
}

// Whether `k` was the typing's, sent in `date`'s open calendar. Every key that writes a character
// is: the calendar's own date editor, which such a key would open, writes dates nobody typed (its
// Up and Down step a year, its timer and Enter's release put what it holds in the box).
bool key(QDateTimeEdit *date, QCalendarWidget *calendar, QKeyEvent *k)
{
    const QString typed = calendar->property(kTyped).toString();
    const bool refused = calendar->property(kRefused).toBool();
    const QString text = k->text();
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool press = k->type() == QEvent::KeyPress;
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) {
        // With Ctrl or Alt it does nothing. A date starts with a digit, after a refusal afresh;
        // once started, whatever is typed is part of it (and a letter makes it no date).
        if (press && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            if (!typed.isEmpty() && !refused)
                show(calendar, typed + text, false);
            else if (text.front().isDigit())
                show(calendar, text, false);
        }
        return true;
    }
    if (typed.isEmpty())
        return false;
    if (k->key() == Qt::Key_Backspace) {
        if (press)
            show(calendar, typed.chopped(1), false);
        return true;
    }
    if (enter) {
        if (!press)
            return true;
        // A year alone keeps the month and day the calendar shows (the box's, or where the arrows
        // moved).
        const QDate shown = calendar->selectedDate().isValid() ? calendar->selectedDate() : date->date();
        const QDate wanted = typedDate(typed, shown);
        if (!wanted.isValid() || wanted < date->minimumDate() || wanted > date->maximumDate()) {
            show(calendar, typed, true);
            return true;
        }
        drop(calendar);
        // As a day picked there: the box takes it and the calendar closes.
        calendar->setSelectedDate(wanted);
        emit calendar->activated(wanted);
        return true;
    }
    // Esc is the box's own (it keeps its date); any other key moves in the calendar.
    const bool modifier = k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control || k->key() == Qt::Key_Alt || k->key() == Qt::Key_Meta || k->key() == Qt::Key_AltGr;
    if (press && !k->matches(QKeySequence::Cancel) && !modifier)
        drop(calendar);
    return false;
}

} // namespace CalendarTyping

// QWidget's own Tab move, which QDateTimeEdit overrides to step through its sections first.
struct TabMove : QWidget {
    using QWidget::focusNextPrevChild;
};

// Tab and Shift+Tab leave a date box at once (Qt's first step through its sections, so the next
// box took three Tabs); the arrow keys still move between its sections and typed digits fill them.
// A box entered by Shift+Tab selects its first section, as one entered by Tab does, so a whole
// date typed at once replaces the date whichever way the user came. F4 and Alt+Down drop a box's
// calendar on its date, as a click on its ▼ does, and change no date in a box without one (Qt
// stepped the section down on Alt+Down, silently); the calendar's own keys pick or, by Esc, keep it.
class DateBoxKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type t = event->type();
        if (t == QEvent::KeyPress || t == QEvent::ShortcutOverride)
            if (auto *date = qobject_cast<QDateTimeEdit *>(watched); date && opens(static_cast<QKeyEvent *>(event))) {
                // The key comes as a key press, never as a shortcut of the form.
                event->accept();
                if (t == QEvent::KeyPress && date->calendarPopup() && !date->isReadOnly())
                    dropCalendar(date);
                return true;
            }
        // The calendar shows the date as the user moves in it; Qt keeps the last one on Esc.
        if (t == QEvent::Show || t == QEvent::Hide)
            if (QDateTimeEdit *date = calendarOwner(watched)) {
                if (t == QEvent::Show)
                    date->setProperty(kBeforeCalendar, date->dateTime());
                if (QCalendarWidget *calendar = date->calendarWidget())
                    CalendarTyping::drop(calendar);
            }
        if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) && !qobject_cast<QAbstractSpinBox *>(watched))
            if (auto *w = qobject_cast<QWidget *>(watched))
                if (QDateTimeEdit *date = calendarOwner(w->window()))
                    if (QCalendarWidget *calendar = date->calendarWidget(); calendar && (w == calendar || calendar->isAncestorOf(w)))
                        if (CalendarTyping::key(date, calendar, static_cast<QKeyEvent *>(event)))
                            return true;
        // (Its year box keeps Esc for its own edit.)
        if (auto *w = qobject_cast<QWidget *>(watched); w && !m_passingEsc && t == QEvent::KeyPress
                                                          && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel)
                                                          && !qobject_cast<QAbstractSpinBox *>(w))
            if (QDateTimeEdit *date = calendarOwner(w->window())) {
                // The calendar hears the Esc too: its own date editor (a digit typed there opens it)
                // drops the date typed, or its timer would put that date in the box a moment later.
                QPointer<QWidget> popup = w->window();
                date->setDateTime(date->property(kBeforeCalendar).toDateTime());
                m_passingEsc = true;
                const std::unique_ptr<QEvent> esc(event->clone());
                QCoreApplication::sendEvent(w, esc.get());
                m_passingEsc = false;
                if (popup && popup->isVisible())
                    popup->close();
                return true;
            }
        if (t == QEvent::KeyPress)
            return tab(watched, static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() == Qt::BacktabFocusReason)
            if (auto *date = qobject_cast<QDateTimeEdit *>(watched)) {
                QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
                QCoreApplication::sendEvent(date, &in);
                return true;
            }
        return false;
    }

private:
    static constexpr const char *kBeforeCalendar = "kv_dateBeforeCalendar";
    bool m_passingEsc = false;
    // The date box whose calendar `o` is.
    static QDateTimeEdit *calendarOwner(QObject *o)
    {
        auto *w = qobject_cast<QWidget *>(o);
        return w && w->windowType() == Qt::Popup ? qobject_cast<QDateTimeEdit *>(w->parentWidget()) : nullptr;
    }
    // Qt opens the calendar only from a press on the box's ▼, which it finds as a combo box's arrow.
    static void dropCalendar(QDateTimeEdit *date)
    {
        QStyleOptionComboBox box;
        box.initFrom(date);
        box.editable = true;
        box.subControls = QStyle::SC_All;
        const QPointF arrow = date->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxArrow, date).center();
        QMouseEvent press(QEvent::MouseButtonPress, arrow, date->mapToGlobal(arrow), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(date, &press);
    }
    static bool tab(QObject *watched, QKeyEvent *k)
    {
        // As QWidget takes them: Ctrl and Alt make other keys of Tab.
        if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        auto *date = qobject_cast<QDateTimeEdit *>(watched);
        QWidget *parent = date ? date->parentWidget() : nullptr;
        // A cell editor's Tab is its view's (the delegate's filter takes it).
        if (!parent || date->isWindow() || qobject_cast<QAbstractItemView *>(parent->parentWidget()))
            return false;
        const bool next = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
        bool (QWidget::*move)(bool) = &TabMove::focusNextPrevChild;
        (parent->*move)(next);
        return true;
    }
};

const char *const kTabInCells = "kv_tabInCells";

QAbstractItemView *tabInCellsGrid(const QWidget *w)
{
    for (; w && !w->isWindow(); w = w->parentWidget())
        if (auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(w)); view && view->property(kTabInCells).toBool())
            return view;
    return nullptr;
}

// Ctrl+Tab or Ctrl+Shift+Tab typed in a grid whose cells take Tab: the grid is left for the next or
// previous box. A cell in edit is taken first, as a click elsewhere takes it (a value the grid
// refuses keeps its cell in edit).
bool leaveTabInCells(QWidget *typedIn, const QKeyEvent *k)
{
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) || !(mods & Qt::ControlModifier) || (mods & Qt::AltModifier))
        return false;
    QAbstractItemView *grid = tabInCellsGrid(typedIn);
    QWidget *parent = grid ? grid->parentWidget() : nullptr;
    if (!parent)
        return false;
    if (QApplication::focusWidget() != grid)
        grid->setFocus(Qt::OtherFocusReason);
    if (QApplication::focusWidget() == grid) {
        // From the grid's own place in the chain, past its cells.
        bool (QWidget::*move)(bool) = &TabMove::focusNextPrevChild;
        (parent->*move)(k->key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
    }
    return true;
}

// Ctrl+Tab and Ctrl+PgDn turn a dialog's pages forward, Ctrl+Shift+Tab and Ctrl+PgUp back, wherever
// its focus is: the pages that hold the focus, else the dialog's one set of pages. A page that
// hides the focus hands it to the first box of the page shown. The main window's list area keeps
// Ctrl+Tab for its windows.
class PageKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int step = stepOf(static_cast<QKeyEvent *>(event));
        auto *w = qobject_cast<QWidget *>(watched);
        if (!step || !w)
            return false;
        // An entry grid's Ctrl+Tab leaves the grid, pages or not.
        if (leaveTabInCells(w, static_cast<QKeyEvent *>(event)))
            return true;
        QWidget *window = w->window();
        if (window->findChild<QMdiArea *>())
            return false;
        QTabWidget *tabs = nullptr;
        for (QWidget *p = w; p && !tabs; p = p->isWindow() ? nullptr : p->parentWidget())
            tabs = qobject_cast<QTabWidget *>(p);
        if (!tabs) {
            QList<QTabWidget *> shown;
            for (QTabWidget *t : window->findChildren<QTabWidget *>())
                if (t->isVisibleTo(window) && t->window() == window)
                    shown << t;
            if (shown.size() != 1)
                return false;
            tabs = shown.first();
        }
        const int count = tabs->count();
        for (int i = 1; i < count; ++i) {
            const int page = ((tabs->currentIndex() + step * i) % count + count) % count;
            if (tabs->isTabEnabled(page)) {
                tabs->setCurrentIndex(page);
                break;
            }
        }
        return true;
    }

private:
    static int stepOf(const QKeyEvent *k)
    {
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_PageDown))
            return 1;
        if (mods == Qt::ControlModifier && k->key() == Qt::Key_PageUp)
            return -1;
        if (mods == (Qt::ControlModifier | Qt::ShiftModifier) && (k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Tab))
            return -1;
        return 0;
    }
};

// A dialog (a message box, an entry form) that closes while it has the keys hands them to the window
// it was opened over, as the desktop the system was written for does: that window is activated
// and its focus widget has the focus again. Left to the window manager, closing a question and then
// the form under it at once could leave the keys with no window of the program.
class OwnerTakesKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !w->isWindow() || !w->parentWidget() || (w->windowType() != Qt::Dialog && w->windowType() != Qt::Window))
            return false;
        // A window closed while another program or another window of this one has the keys
        // changes nothing.
        const QWidget *active = QApplication::activeWindow();
        if (QGuiApplication::applicationState() != Qt::ApplicationActive || (active && active != w && active->isVisible()))
            return false;
        // The windows it was opened over, nearest first: the first still shown by then comes forward.
        QList<QPointer<QWidget>> owners;
        for (QWidget *o = w->parentWidget(); o; o = o->window()->parentWidget())
            owners << o->window();
        QTimer::singleShot(0, this, [owners] { forward(owners); });
        return false;
    }

private:
    static void forward(const QList<QPointer<QWidget>> &owners)
    {
        QWidget *owner = nullptr;
        for (const QPointer<QWidget> &o : owners)
            if (o && o->isVisible()) {
                owner = o;
                break;
            }
        if (!owner || QApplication::activePopupWidget())
            return;
        // Another window opened meanwhile keeps the keys: a modal one over the owner, or any that is active.
        const QWidget *modal = QApplication::activeModalWidget();
        const QWidget *active = QApplication::activeWindow();
        if ((modal && modal != owner) || (active && active != owner && active->isVisible()))
            return;
        owner->activateWindow();
        QWidget *focus = QApplication::focusWidget();
        QWidget *last = owner->focusWidget();
        if (last && last->isVisible() && last->isEnabled() && !(focus && focus->window() == owner))
            last->setFocus(Qt::ActiveWindowFocusReason);
    }
};

// Once per application, before any window opens: every program that has date boxes or pages and
// its tests get the same keys.
void installDateBoxKeys()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new DateBoxKeys(app));
    app->installEventFilter(new PageKeys(app));
    app->installEventFilter(new OwnerTakesKeys(app));
    // Installed last, so heard first: typing in a date box is taken before its Tab moves on.
    installDateTyping(app);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installDateBoxKeys)

bool commitTypedDate(QWidget *form)
{
    // Not by disabling the box: that sends the focus on to the next control, where the next key
    // typed would go.
    for (QDateTimeEdit *d : form->findChildren<QDateTimeEdit *>())
        if (d->hasFocus() && !takeTypedDate(d))
            return false;
    return true;
}

namespace {

// The click on a tick that takes a date typed in its box (the press takes it, which ticks the box)
// does only that: the typed date counts, and the click does not untick it again.
class TickTakesTyping : public QObject {
public:
    explicit TickTakesTyping(QAbstractButton *tick) : QObject(tick), m_tick(tick) { tick->installEventFilter(this); }
    void taken(QWidget *clicked)
    {
        if (!clicked || (clicked != m_tick && !m_tick->isAncestorOf(clicked)))
            return;
        // Its press comes next, in the same turn of the event loop.
        m_pressTaken = true;
        QTimer::singleShot(0, this, [this] { m_pressTaken = false; });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!m_pressTaken)
                return false;
            m_pressTaken = false;
            m_swallowRelease = true;
            return true;
        case QEvent::MouseButtonRelease:
            if (!m_swallowRelease)
                return false;
            m_swallowRelease = false;
            return true;
        default:
            return false;
        }
    }

private:
    QAbstractButton *m_tick;
    bool m_pressTaken = false;
    bool m_swallowRelease = false;
};

} // namespace

void tickOnChosenDate(QAbstractButton *tick, QDateTimeEdit *date)
{
    // The box has the focus only while the user types or steps in it: the calendar holds it while
    // it is open, and a form sets its dates without it.
    QObject::connect(date, &QDateTimeEdit::dateTimeChanged, tick, [tick, date] {
        if (date->hasFocus() || dateTypedNow(date))
            tick->setChecked(true);
    });
    // A date typed counts, also the one the box showed.
    auto *click = new TickTakesTyping(tick);
    onDateTyped(date, tick, [tick, click](QWidget *clicked) {
        tick->setChecked(true);
        click->taken(clicked);
    });
    if (QCalendarWidget *calendar = date->calendarWidget()) {
        const auto picked = [tick] { tick->setChecked(true); };
        QObject::connect(calendar, &QCalendarWidget::activated, tick, picked);
        QObject::connect(calendar, &QCalendarWidget::clicked, tick, picked);
    }
}

void selectTypedDate(QWidget *form)
{
    for (QDateTimeEdit *d : form->findChildren<QDateTimeEdit *>())
        if (d->hasFocus())
            d->setSelectedSection(d->sectionAt(0));
}

// A widget that takes the focus itself, or else its children that do, in the order they were made.
static void focusTakers(QWidget *w, QList<QWidget *> &out)
{
    if (w->focusPolicy() & Qt::TabFocus) {
        out << w;
        return;
    }
    for (QObject *o : w->children())
        if (auto *child = qobject_cast<QWidget *>(o); child && !child->isWindow())
            focusTakers(child, out);
}

static bool isButton(const QWidget *w)
{
    return qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w);
}

static bool isBox(const QWidget *w, const QWidget *window)
{
    if (isButton(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(window))
        return false;
    if (auto *e = qobject_cast<const QLineEdit *>(w); e && e->isReadOnly())
        return false;
    return true;
}

namespace {

class FirstBoxOnShow : public QObject {
public:
    explicit FirstBoxOnShow(QWidget *dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show) {
            QWidget *current = m_dialog->focusWidget();
            if (!current || isButton(current)) {
                for (QWidget *w = m_dialog->nextInFocusChain(); w && w != m_dialog; w = w->nextInFocusChain())
                    if (m_dialog->isAncestorOf(w) && isBox(w, m_dialog)) {
                        w->setFocus(Qt::OtherFocusReason);
                        break;
                    }
            }
        }
        return false;
    }
private:
    QWidget *m_dialog;
};

} // namespace

void openAtFirstBox(QWidget *dialog)
{
    new FirstBoxOnShow(dialog);
}

namespace {

// Drawn over the grid's own frame, its scroll bars and any frozen columns, passing the mouse on.
class FocusFrame : public QWidget {
public:
    explicit FocusFrame(QAbstractScrollArea *grid) : QWidget(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("focusFrame"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        grid->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            const bool in = now && (now == m_grid || m_grid->isAncestorOf(now));
            if (in) {
                setGeometry(m_grid->rect());
                raise();
            }
            setVisible(in);
        });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            setGeometry(m_grid->rect());
        return false;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The desktop's focus colour: a grid's own highlight is its current row's.
        p.setPen(QPen(QApplication::palette().color(QPalette::Highlight), 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    QAbstractScrollArea *m_grid;
};

} // namespace

void showFocusFrame(QAbstractScrollArea *grid)
{
    new FocusFrame(grid);
}

void tabInCells(QAbstractItemView *grid)
{
    grid->setTabKeyNavigation(true);
    grid->setProperty(kTabInCells, true);
}

bool inTabInCells(const QWidget *w)
{
    return tabInCellsGrid(w) != nullptr;
}

void tabChain(const QList<QWidget *> &chain)
{
    QList<QWidget *> takers;
    for (QWidget *w : chain)
        if (w)
            focusTakers(w, takers);
    for (int i = 1; i < takers.size(); ++i)
        QWidget::setTabOrder(takers.at(i - 1), takers.at(i));
}

} // namespace kv
