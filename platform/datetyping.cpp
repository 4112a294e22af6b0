#include "platform/datetyping.h"

#include "platform/typeddate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace kv {

namespace {

constexpr const char *kRefusedNote = "kv_refusedDateNote";
constexpr const char *kTypedNow = "kv_dateTypedNow";
constexpr const char *kTakenHooks = "kv_dateTypedHooks";

// What is told of each typing a box takes, kept with the box.
class TakenHooks : public QObject {
public:
    using QObject::QObject;
    QList<std::pair<QPointer<QObject>, std::function<void(QWidget *)>>> hooks;
};

void tellTaken(QDateTimeEdit *box, QWidget *clicked)
{
    auto *h = box->findChild<TakenHooks *>(QLatin1String(kTakenHooks), Qt::FindDirectChildrenOnly);
    if (!h)
        return;
    for (const auto &[context, taken] : std::as_const(h->hooks))
        if (context)
            taken(clicked);
}

QLineEdit *editOf(const QDateTimeEdit *box)
{
    return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
}

// A box whose typing the program reads: years, months and days, nothing else.
QDateTimeEdit *dateBox(QObject *o)
{
    auto *box = qobject_cast<QDateTimeEdit *>(o);
    if (!box || box->isReadOnly() || !editOf(box))
        return nullptr;
    const QDateTimeEdit::Sections parts = box->displayedSections();
    const QDateTimeEdit::Sections dates = QDateTimeEdit::YearSection | QDateTimeEdit::MonthSection | QDateTimeEdit::DaySection;
    return (parts & QDateTimeEdit::YearSection) && !(parts & ~dates) ? box : nullptr;
}

DatePart partOf(QDateTimeEdit::Section s)
{
    switch (s) {
    case QDateTimeEdit::MonthSection:
        return DatePart::Month;
    case QDateTimeEdit::DaySection:
        return DatePart::Day;
    default:
        return DatePart::Year;
    }
}

DatePart lastPart(const QDateTimeEdit *box)
{
    const QDateTimeEdit::Sections parts = box->displayedSections();
    return parts & QDateTimeEdit::DaySection ? DatePart::Day : parts & QDateTimeEdit::MonthSection ? DatePart::Month : DatePart::Year;
}

// The box's text before `part`, as it shows it ("2026年" before the month).
QString textBefore(const QDateTimeEdit *box, DatePart part)
{
    if (part == DatePart::Year)
        return QString();
    const QChar token = part == DatePart::Month ? QLatin1Char('M') : QLatin1Char('d');
    const QString format = box->displayFormat();
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && format.at(i) == token)
            return box->date().toString(format.left(i));
    }
    return QString();
}

enum class KeyKind { Typing, Backspace, Delete, Enter, Escape, Modifier, Other };

KeyKind kindOf(const QKeyEvent *k)
{
    switch (k->key()) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: case Qt::Key_AltGr:
    case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_ScrollLock: case Qt::Key_Super_L: case Qt::Key_Super_R:
        return KeyKind::Modifier;
    default:
        break;
    }
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return KeyKind::Other;
    switch (k->key()) {
    case Qt::Key_Return: case Qt::Key_Enter:
        return KeyKind::Enter;
    case Qt::Key_Escape:
        return KeyKind::Escape;
    case Qt::Key_Backspace:
        return KeyKind::Backspace;
    case Qt::Key_Delete:
        return KeyKind::Delete;
    default:
        break;
    }
    const QString text = k->text();
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); }))
        return KeyKind::Typing;
    return KeyKind::Other;
}

bool startsDate(QChar c)
{
    return c.isDigit();
}

// Whether `w` is a control of `window` that a note over `area` would hide: a button, or with
// `boxesToo` any other box that takes keys.
bool hides(const QRect &area, QWidget *window, const QWidget *w, bool boxesToo)
{
    if (!w->isVisible() || w->window() != window)
        return false;
    const bool control = qobject_cast<const QAbstractButton *>(w) || (boxesToo && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled());
    return control && area.intersects(QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
}

// Said beside the box until the next key or click there, where it hides no button and, where
// there is room, no other box: in the box's window as near the box as that allows (under it, over
// it, after it, before it), else just outside the window (a small dialog's buttons stand right
// under its one box).
void showRefusal(QDateTimeEdit *box, const QString &typed)
{
    QWidget *window = box->window();
    auto *note = window->findChild<QLabel *>(QLatin1String(kRefusedNote), Qt::FindDirectChildrenOnly);
    if (!note) {
        note = new QLabel(window);
        note->setObjectName(QLatin1String(kRefusedNote));
        note->setFrameShape(QFrame::Box);
        note->setAutoFillBackground(true);
        note->setMargin(2);
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    palette.setColor(QPalette::WindowText, Qt::red);
    note->setPalette(palette);
    note->setText(typed + QStringLiteral("  不是有效的日期"));
    note->adjustSize();
    const QRect at(box->mapTo(window, QPoint(0, 0)), box->size());
    const QSize size = note->size();
    const QList<QWidget *> others = window->findChildren<QWidget *>();
    const auto free = [&](const QRect &place, bool boxesToo) {
        if (!window->rect().contains(place) || place.intersects(at))
            return false;
        return std::none_of(others.begin(), others.end(), [&](const QWidget *w) {
            return w != note && w != box && !box->isAncestorOf(w) && hides(place, window, w, boxesToo);
        });
    };
    // The places beside the box, each side's moved along it step by step (still touching the box
    // along that side), the nearest first.
    const int step = 4;
    const auto nearest = [&](bool boxesToo) -> std::optional<QRect> {
        for (int d = 0; d < qMax(size.width() + at.width(), size.height() + at.height()); d += step)
            for (const int shift : {-d, d}) {
                QList<QRect> places;
                if (shift > -size.width() && shift < at.width())
                    places << QRect(QPoint(at.left() + shift, at.bottom() + 1), size) << QRect(QPoint(at.left() + shift, at.top() - size.height()), size);
                if (shift > -size.height() && shift < at.height())
                    places << QRect(QPoint(at.right() + 1, at.top() + shift), size) << QRect(QPoint(at.left() - size.width(), at.top() + shift), size);
                for (const QRect &p : std::as_const(places))
                    if (free(p, boxesToo))
                        return p;
            }
        return std::nullopt;
    };
    std::optional<QRect> place = nearest(true);
    if (!place)
        place = nearest(false);
    if (place) {
        if (note->isWindow())
            note->setWindowFlags(Qt::Widget);
        note->setGeometry(*place);
    } else {
        // Under the window's frame, at the box's left; over it where the screen ends below.
        if (!note->isWindow())
            note->setWindowFlags(Qt::ToolTip);
        const QRect frame = window->frameGeometry();
        const QRect screen = window->screen() ? window->screen()->availableGeometry() : frame;
        QPoint p(box->mapToGlobal(QPoint(0, 0)).x(), frame.bottom() + 1);
        if (p.y() + size.height() > screen.bottom() + 1)
            p.setY(frame.top() - size.height());
        p.setX(qBound(screen.left(), p.x(), qMax(screen.left(), screen.right() + 1 - size.width())));
        note->resize(size);
        note->move(p);
    }
    note->show();
    note->raise();
    if (note->isWindow()) {
        // A frame the platform puts round it (X's tooltips have none) is on the screen too.
        const QRect whole = note->frameGeometry();
        const QRect screen = window->screen() ? window->screen()->availableGeometry() : whole;
        const QPoint shift(qMax(qMin(0, screen.right() - whole.right()), screen.left() - whole.left()),
                           qMax(qMin(0, screen.bottom() - whole.bottom()), screen.top() - whole.top()));
        if (!shift.isNull())
            note->move(note->pos() + shift);
    }
}

void hideRefusal(QWidget *window)
{
    if (auto *note = window ? window->findChild<QLabel *>(QLatin1String(kRefusedNote), Qt::FindDirectChildrenOnly) : nullptr)
        note->hide();
}

class DateTyping : public QObject {
public:
    explicit DateTyping(QObject *parent) : QObject(parent) { s_self = this; }
    ~DateTyping() override { s_self = nullptr; }
    static DateTyping *self() { return s_self; }

    bool typingIn(const QDateTimeEdit *box) const
    {
        // A date the form set meanwhile has replaced the typing.
        return m_box && m_box == box && editOf(m_box)->text() == m_prefix + m_typed;
    }

    // Ends the typing in the box: true when it was nothing or a date the box took. `clicked`:
    // the widget whose click takes it, if a click does.
    bool take(QWidget *clicked = nullptr)
    {
        QPointer<QDateTimeEdit> box = m_box;
        const QString typed = m_typed;
        const DatePart first = m_first;
        const bool was = typingIn(box);
        m_box = nullptr;
        if (!box || !was)
            return true;
        if (typed.isEmpty()) {
            show(box, first);
            return true;
        }
        const QDate wanted = typedDate(typed, box->date(), first, lastPart(box));
        if (!wanted.isValid() || wanted < box->minimumDate() || wanted > box->maximumDate()) {
            show(box, first);
            showRefusal(box, typed);
            return false;
        }
        box->setProperty(kTypedNow, true);
        box->setDate(wanted);
        box->setProperty(kTypedNow, false);
        show(box, first);
        // The date typed counts even where it is the one shown.
        if (box)
            tellTaken(box, clicked);
        return true;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            return shortcutOverride(watched, static_cast<QKeyEvent *>(event));
        case QEvent::KeyPress:
            return keyPress(watched, static_cast<QKeyEvent *>(event));
        case QEvent::InputMethod:
            return inputMethod(watched, static_cast<QInputMethodEvent *>(event));
        case QEvent::FocusOut:
            // The box's own menu, open for its 粘贴, leaves the typing to be added to: the box, told
            // its focus is gone, would show its date again.
            if (watched == m_box && typingIn(m_box) && static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason && ownMenuOpen(m_box))
                return true;
            // A click takes the focus before its press is heard: the clicked widget has it then.
            if (watched == m_box && typingIn(m_box)
                && !take(static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason ? QApplication::focusWidget() : nullptr)
                && static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason) {
                // The click that took the focus away does nothing: the keys go back to the box.
                m_refusedClick = qobject_cast<QDateTimeEdit *>(watched);
                QTimer::singleShot(0, this, [this] { m_refusedClick = nullptr; });
            }
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return pressed(watched, event);
        case QEvent::MouseButtonRelease:
            if (m_swallowRelease && watched->isWidgetType()) {
                m_swallowRelease = false;
                return true;
            }
            return middlePaste(watched, static_cast<QMouseEvent *>(event));
        case QEvent::Show:
            if (auto *menu = qobject_cast<QMenu *>(watched))
                pasteFromMenu(menu);
            return false;
        case QEvent::Hide:
            if (watched == m_box) {
                m_box = nullptr;
                hideRefusal(static_cast<QWidget *>(watched)->window());
            }
            return false;
        default:
            return false;
        }
    }

private:
    // A key that may be a shortcut of the form (Alt+S, F4, Tab): the typing is taken first; when it
    // is refused the key comes to the box as a key press, which does nothing.
    bool shortcutOverride(QObject *watched, QKeyEvent *k)
    {
        auto *box = qobject_cast<QDateTimeEdit *>(watched);
        if (box && dateBox(box) && k->matches(QKeySequence::Paste)) {
            k->accept();
            return true;
        }
        if (!box || !typingIn(box))
            return false;
        const KeyKind kind = kindOf(k);
        if (kind == KeyKind::Typing || kind == KeyKind::Backspace || kind == KeyKind::Delete || kind == KeyKind::Escape) {
            k->accept();
            return true;
        }
        if (kind == KeyKind::Modifier || take())
            return false;
        m_swallowKey = k->key();
        k->accept();
        return true;
    }

    bool keyPress(QObject *watched, QKeyEvent *k)
    {
        // The key whose shortcut the refusal stopped (its note stays).
        if (m_swallowKey) {
            const bool same = m_swallowKey == k->key();
            m_swallowKey = 0;
            if (same)
                return true;
        }
        const KeyKind kind = kindOf(k);
        if (kind != KeyKind::Modifier)
            if (auto *w = qobject_cast<QWidget *>(watched))
                hideRefusal(w->window());
        QDateTimeEdit *box = dateBox(watched);
        if (!box)
            return false;
        if (k->matches(QKeySequence::Paste)) {
            paste(box, QGuiApplication::clipboard()->text());
            return true;
        }
        const bool typing = typingIn(box);
        switch (kind) {
        case KeyKind::Typing:
            if (!typing && !startsDate(k->text().front()))
                return true;  // a key that starts no date does nothing
            type(box, k->text());
            return true;
        case KeyKind::Backspace:
            type(box, QString(), typing ? 1 : 0);
            return true;
        case KeyKind::Delete:
            type(box, QString());
            return true;
        case KeyKind::Escape:
            if (!typing)
                return false;
            m_box = nullptr;
            show(box, m_first);
            return true;
        case KeyKind::Modifier:
            return false;
        case KeyKind::Enter:
        case KeyKind::Other:
            return typing && !take();
        }
        return false;
    }

    // Digits from an input method (full-width ones, say) are typed as keys are.
    bool inputMethod(QObject *watched, QInputMethodEvent *e)
    {
        QDateTimeEdit *box = dateBox(watched);
        if (!box || e->commitString().isEmpty())
            return false;
        for (const QChar c : e->commitString()) {
            if (!typingIn(box) && !startsDate(c))
                continue;
            type(box, QString(c));
        }
        return true;
    }

    // A text pasted is typed: shown as typed and read when the box is left, as keys are; what
    // names no date is refused then, never put into the box's parts one by one.
    void paste(QDateTimeEdit *box, const QString &text)
    {
        const QString typed = text.trimmed();
        if (!typed.isEmpty())
            type(box, typed);
    }

    // The box's menu pastes as its keys do: its 粘贴 is the action that calls the box's paste.
    void pasteFromMenu(QMenu *menu)
    {
        auto *edit = qobject_cast<QLineEdit *>(menu->parentWidget());
        QDateTimeEdit *box = edit ? dateBox(edit->parentWidget()) : nullptr;
        if (!box || editOf(box) != edit)
            return;
        for (QAction *action : menu->actions())
            if (QObject::disconnect(action, SIGNAL(triggered()), edit, SLOT(paste()))
                || QObject::disconnect(action, &QAction::triggered, edit, &QLineEdit::paste)) {
                QPointer<QDateTimeEdit> target = box;
                connect(action, &QAction::triggered, this, [this, target] {
                    if (target)
                        paste(target, QGuiApplication::clipboard()->text());
                });
            }
    }

    // X's middle button pastes the text selected anywhere.
    bool middlePaste(QObject *watched, const QMouseEvent *m)
    {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        QDateTimeEdit *box = edit && m->button() == Qt::MiddleButton ? dateBox(edit->parentWidget()) : nullptr;
        if (!box || editOf(box) != edit || !QGuiApplication::clipboard()->supportsSelection())
            return false;
        paste(box, QGuiApplication::clipboard()->text(QClipboard::Selection));
        return true;
    }

    // A click or the wheel anywhere while a date is being typed: the typing is taken first; when
    // it is refused the click does nothing.
    bool pressed(QObject *watched, QEvent *event)
    {
        if (!watched->isWidgetType())
            return false;
        if (m_refusedClick && event->type() != QEvent::Wheel) {
            QPointer<QDateTimeEdit> box = m_refusedClick;
            m_refusedClick = nullptr;
            m_swallowRelease = true;
            if (box)
                box->setFocus(Qt::OtherFocusReason);
            return true;
        }
        hideRefusal(static_cast<QWidget *>(watched)->window());
        if (!m_box || !typingIn(m_box))
            return false;
        // A click in the box's own menu (its 粘贴) is the menu's.
        if (ownMenuOpen(m_box) && static_cast<QWidget *>(watched)->window() == QApplication::activePopupWidget())
            return false;
        // The buttons that paste into the box (the middle one, the right one's menu) add to the
        // typing, as Ctrl+V does; the middle one pastes when it is let go.
        if (event->type() == QEvent::MouseButtonPress && (watched == m_box || watched == editOf(m_box))) {
            const Qt::MouseButton button = static_cast<QMouseEvent *>(event)->button();
            if (button == Qt::RightButton)
                return false;
            if (button == Qt::MiddleButton && watched == editOf(m_box) && QGuiApplication::clipboard()->supportsSelection())
                return true;
        }
        if (take(static_cast<QWidget *>(watched)))
            return false;
        m_swallowRelease = event->type() != QEvent::Wheel;
        return true;
    }

    // Adds `text` to the typing in `box` (after taking `back` characters back), starting one from
    // the part it has selected.
    void type(QDateTimeEdit *box, const QString &text, int back = 0)
    {
        if (!typingIn(box)) {
            QDateTimeEdit::Section s = box->currentSection();
            if (s == QDateTimeEdit::NoSection)
                s = box->sectionAt(0);
            m_box = box;
            m_first = partOf(s);
            m_typed.clear();
            hideRefusal(box->window());
        }
        m_typed.chop(back);
        m_typed += text;
        // A whole date shows whole, whatever part it was started in.
        m_prefix = typedFromTheYear(m_typed) ? QString() : textBefore(box, m_first);
        QLineEdit *edit = editOf(box);
        const QSignalBlocker quiet(edit);
        // Shown as typed: the box's own check would mend a text in its format ("2月29日" to the 28th).
        const QValidator *check = edit->validator();
        edit->setValidator(nullptr);
        edit->setText(m_prefix + m_typed);
        edit->setValidator(check);
    }

    static bool ownMenuOpen(const QDateTimeEdit *box)
    {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && (menu->parentWidget() == editOf(box) || menu->parentWidget() == box);
    }

    // The box shows its date again, the part typed into selected, so the next typing replaces it.
    static void show(QDateTimeEdit *box, DatePart first)
    {
        box->setDateTime(box->dateTime());
        const QDateTimeEdit::Section s = first == DatePart::Year ? QDateTimeEdit::YearSection
                                         : first == DatePart::Month ? QDateTimeEdit::MonthSection
                                                                    : QDateTimeEdit::DaySection;
        box->setSelectedSection(s);
    }

    static inline DateTyping *s_self = nullptr;
    QPointer<QDateTimeEdit> m_box;
    QString m_typed;
    QString m_prefix;
    DatePart m_first = DatePart::Year;
    QPointer<QDateTimeEdit> m_refusedClick;
    bool m_swallowRelease = false;
    int m_swallowKey = 0;
};

} // namespace

bool takeTypedDate(QDateTimeEdit *box)
{
    DateTyping *t = DateTyping::self();
    return !t || !box || !t->typingIn(box) || t->take();
}

void onDateTyped(QDateTimeEdit *box, QObject *context, std::function<void(QWidget *clicked)> taken)
{
    auto *h = box->findChild<TakenHooks *>(QLatin1String(kTakenHooks), Qt::FindDirectChildrenOnly);
    if (!h) {
        h = new TakenHooks(box);
        h->setObjectName(QLatin1String(kTakenHooks));
    }
    h->hooks.append({context, std::move(taken)});
}

bool dateTypedNow(const QDateTimeEdit *box)
{
    return box->property(kTypedNow).toBool();
}

void installDateTyping(QObject *app)
{
    app->installEventFilter(new DateTyping(app));
}

} // namespace kv
