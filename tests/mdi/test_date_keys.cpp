// The date boxes of the forms, opened as the main menu opens them, keys sent where X sends them (to
// the focus widget): one Tab or one Shift+Tab leaves a box from any of its sections and comes back
// to it with its first section selected, so a whole date typed then replaces the date; the arrow
// keys still move between its sections.
#include "menusession.h"

#include "analysis/analysisform.h"
#include "analysis/members.h"
#include "platform/dialogs.h"
#include "shell/admin/czrz_frm.h"
#include "stock/docs/documentlistform.h"
#include "stock/family/documenttype.h"
#include "stock/reports/reportforms.h"
#include "stock/reports/reportqueries.h"
#include "stock/views/stockviews.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QTimer>
#include <QWindow>
#include <QLineEdit>
#include <QCalendarWidget>
#include <QAbstractButton>
#include <QCheckBox>
#include <QHash>
#include <QPointer>
#include <QLabel>
#include <QDateTimeEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QtTest>
#include <functional>
#include <memory>
#include <tuple>

using namespace kv;

namespace {

// The dialog with the date boxes, made by the form that opens it; the form owns it.
QDialog *dialogOf(QWidget *form, const QString &which)
{
    if (auto *list = qobject_cast<DocumentListForm *>(form)) {
        const DocumentFormFactories f = DocumentFormFactories::forType(list->type());
        return which == QLatin1String("entry") ? f.add(*list) : f.query(*list);
    }
    if (auto *a = qobject_cast<analysis::AnalysisForm *>(form))
        return a->createFindForm();
    if (auto *r = qobject_cast<DocumentReportForm *>(form))
        return r->createFindForm();
    if (auto *s = qobject_cast<stockviews::Tsp_kcjcd_frm *>(form))
        return new stockviews::Tsp_kcjcdfind_frm(s, s);
    if (auto *log = qobject_cast<admin::Tsp_czrz_frm *>(form))
        return new admin::Tsp_czrzfind_frm(log, log);
    return nullptr;
}

QString name(const QWidget *w)
{
    if (!w)
        return QStringLiteral("none");
    return QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
}

// Where X sends a key: the open calendar, else the focus widget.
QWidget *keyTarget()
{
    QWidget *popup = QApplication::activePopupWidget();
    return popup ? (popup->focusWidget() ? popup->focusWidget() : popup) : QApplication::focusWidget();
}

// (Nowhere to send a key is a fault that the case's checks tell.)
void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    if (QWidget *target = keyTarget())
        QTest::keyClick(target, Qt::Key(k), m);
}

// A key pressed and let go as X sends them: the press where the keys go, the release where they go
// after the press (a calendar that the press closed never hears its release).
void keyAsX(int k)
{
    if (QWidget *target = keyTarget())
        QTest::keyPress(target, Qt::Key(k));
    if (QWidget *target = keyTarget())
        QTest::keyRelease(target, Qt::Key(k));
}

// A key as X sends it: its press and its release to the widget that has the keys when it goes
// down; or, `releaseWhereKeysAre`, the release to where the keys are by then.
void keyX(int k, Qt::KeyboardModifiers m, const QString &text, bool releaseWhereKeysAre = false)
{
    QPointer<QWidget> target = keyTarget();
    if (!target)
        return;
    QTest::sendKeyEvent(QTest::Press, target, Qt::Key(k), text, m);
    if (releaseWhereKeysAre)
        target = keyTarget();
    if (target)
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key(k), text, m);
}

// Pastes `text` into the date box as a clerk does: "Ctrl+V", "Shift+Insert", "Menu", 粘贴 clicked
// in the box's own menu, or "Middle", X's middle button over the box.
void pasteInto(const QString &way, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    QWidget *target = keyTarget();
    if (!target)
        return;
    if (way == QLatin1String("Middle")) {
        // X's middle button pastes the text selected anywhere, where it is let go.
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        auto *date = qobject_cast<QDateTimeEdit *>(target);
        QWidget *under = date ? date->findChild<QLineEdit *>() : target;
        QTest::mouseClick(under, Qt::MiddleButton, Qt::NoModifier, under->rect().center());
    } else if (way == QLatin1String("Ctrl+V")) {
        keyX(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    } else if (way == QLatin1String("Shift+Insert")) {
        keyX(Qt::Key_Insert, Qt::ShiftModifier, QString());
    } else {
        // The menu opens where the mouse is, over the box's text, and 粘贴 is clicked in it.
        QTimer::singleShot(0, [target] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Under X a menu never takes the keyboard from its window; the offscreen platform
            // makes it the focus window and, once it is deleted, leaves no window active.
            if (QWindow *window = target->window()->windowHandle()) {
                window->requestActivate();
                QCoreApplication::processEvents();
            }
            QAction *paste = nullptr;
            for (QAction *a : menu->actions())
                if (a->text().startsWith(QStringLiteral("粘贴")))
                    paste = a;
            if (paste && paste->isEnabled())
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(paste).center());
            else
                menu->close();
        });
        auto *date = qobject_cast<QDateTimeEdit *>(target);
        QWidget *under = date ? date->findChild<QLineEdit *>() : target;
        const QPoint at = under->rect().center();
        // X opens the menu at the right button's press, which the box hears first.
        QTest::mousePress(under, Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, under->mapToGlobal(at));
        QSpontaneKeyEvent::setSpontaneous(&menu);
        QApplication::sendEvent(under, &menu);
        QTest::mouseRelease(under, Qt::RightButton, Qt::NoModifier, at);
    }
}

// The steps of `keys`, blank-separated; a pasted text ("<Ctrl+V=2025年 3月 15日>") is one step,
// blanks and all.
QStringList stepsOf(const QString &keys)
{
    QStringList steps;
    QString current;
    bool inPaste = false;
    for (const QChar c : keys) {
        if (c == QLatin1Char(' ') && !inPaste) {
            steps << current;
            current.clear();
            continue;
        }
        current += c;
        if (c == QLatin1Char('=') && current.startsWith(QLatin1Char('<')))
            inPaste = true;
        else if (c == QLatin1Char('>'))
            inPaste = false;
    }
    steps << current;
    return steps;
}

// The X run of this test (KORVANE_TEST_UNDER_X set) is there for X's selection: the middle
// button's rows must run there. Elsewhere (offscreen) they cannot, and are said to be left out.
bool underX()
{
    return qEnvironmentVariableIsSet("KORVANE_TEST_UNDER_X");
}

// One step of a clerk's typing, each key as X sends it: a character, "<Ctrl+c>" or "<Alt+c>" with
// a character, a named key ("<Left>", "<Down>", "<Up>", "<BS>", "<Enter>", "<Esc>", "<Tab>",
// "<Space>"), "<pause>", a wait well past `delay`, "[text]", the text an input method commits, or
// "<Ctrl+V=text>", "<Shift+Insert=text>", "<Menu=text>", "<Middle=text>", the text pasted that way.
void step(const QString &what, int delay, bool enterReleasedWhereKeysAre = false)
{
    static const QHash<QString, int> named{{QStringLiteral("<Left>"), Qt::Key_Left}, {QStringLiteral("<Right>"), Qt::Key_Right},
                                           {QStringLiteral("<Down>"), Qt::Key_Down}, {QStringLiteral("<Up>"), Qt::Key_Up},
                                           {QStringLiteral("<BS>"), Qt::Key_Backspace}, {QStringLiteral("<Enter>"), Qt::Key_Return},
                                           {QStringLiteral("<Esc>"), Qt::Key_Escape}, {QStringLiteral("<Tab>"), Qt::Key_Tab},
                                           {QStringLiteral("<Space>"), Qt::Key_Space}};
    if (what == QLatin1String("<pause>")) {
        QTest::qWait(delay * 10);
        return;
    }
    if (named.contains(what)) {
        const int k = named.value(what);
        const QString text = k == Qt::Key_Return ? QStringLiteral("\r") : k == Qt::Key_Backspace ? QStringLiteral("\b")
                             : k == Qt::Key_Escape ? QStringLiteral("\x1b") : k == Qt::Key_Tab ? QStringLiteral("\t")
                             : k == Qt::Key_Space ? QStringLiteral(" ") : QString();
        keyX(k, Qt::NoModifier, text, k == Qt::Key_Return && enterReleasedWhereKeysAre);
        return;
    }
    if (what.size() > 1 && what.startsWith(QLatin1Char('[')) && what.endsWith(QLatin1Char(']'))) {
        QInputMethodEvent commit;
        commit.setCommitString(what.mid(1).chopped(1));
        if (QWidget *target = keyTarget())
            QApplication::sendEvent(target, &commit);
        return;
    }
    if (what.startsWith(QLatin1Char('<')) && what.endsWith(QLatin1Char('>')) && what.contains(QLatin1Char('='))) {
        const qsizetype eq = what.indexOf(QLatin1Char('='));
        pasteInto(what.mid(1, eq - 1), what.mid(eq + 1).chopped(1));
        return;
    }
    Qt::KeyboardModifiers m = Qt::NoModifier;
    QString text = what;
    if (what.startsWith(QLatin1String("<Ctrl+")) || what.startsWith(QLatin1String("<Alt+"))) {
        m = what.startsWith(QLatin1String("<Ctrl+")) ? Qt::ControlModifier : Qt::AltModifier;
        text = what.mid(what.indexOf(QLatin1Char('+')) + 1).chopped(1);
    }
    for (const QChar c : text) {
        const int k = c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        keyX(k, m, QString(c));
    }
}

// The text the steps typed into a box (as step() takes them, blank-separated): characters, blanks,
// the input method's and the pasted texts, a character taken back by Backspace.
QString typedBy(const QString &keys)
{
    QString typed;
    for (const QString &s : stepsOf(keys)) {
        if (s == QLatin1String("<BS>"))
            typed.chop(1);
        else if (s == QLatin1String("<Space>"))
            typed += QLatin1Char(' ');
        else if (s.size() > 1 && s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']')))
            typed += s.mid(1).chopped(1);
        else if (s.startsWith(QLatin1Char('<')) && s.contains(QLatin1Char('=')))
            typed += s.mid(s.indexOf(QLatin1Char('=')) + 1).chopped(1);
        else
            typed += s;
    }
    return typed;
}

// Digits typed where X sends them.
void type(const QString &digits)
{
    for (const QChar c : digits) {
        if (!keyTarget())
            return;
        if (c.unicode() < 0x80)
            QTest::keyClick(keyTarget(), c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, keyTarget(), Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The tick box in front of a date box, that makes its date count (made just before it); null when
// it has none.
QCheckBox *tickOf(QDateTimeEdit *date)
{
    const QObjectList siblings = date->parent()->children();
    const qsizetype at = siblings.indexOf(date);
    return at > 0 ? qobject_cast<QCheckBox *>(siblings.at(at - 1)) : nullptr;
}

// The forms' dialogs with date boxes: the entry headers, the query forms and the filters.
void datedDialogs()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("stock-in entry header") << "Tsp_sprkgl_frm" << "entry";
    QTest::newRow("sales shipment entry header") << "Tsp_xschgl_frm" << "entry";
    QTest::newRow("stock-in query form") << "Tsp_sprkgl_frm" << "query";
    QTest::newRow("lending query form") << "Tsp_jcdgl_frm" << "query";
    QTest::newRow("stock-take query form") << "Tsp_sppdgl_frm" << "query";
    const DocumentType &in = DocumentTypes::get(QStringLiteral("sprk"));
    QTest::newRow("stock-in detail report filter") << reportSpec(in, ReportKind::Detail).formClass << "find";
    QTest::newRow("stock-in daily report filter") << reportSpec(in, ReportKind::Daily).formClass << "find";
    QTest::newRow("stock-in monthly report filter (year and month)") << reportSpec(in, ReportKind::Monthly).formClass << "find";
    QTest::newRow("analysis filter") << analysis::members().first().formClass() << "find";
    QTest::newRow("stock balance sheet filter") << "Tsp_kcjcd_frm" << "find";
    QTest::newRow("operator log filter") << "Tsp_czrz_frm" << "find";
    QTest::newRow("sales order entry header (term)") << "Tsp_xsddgl_frm" << "entry";
    QTest::newRow("sales order query form (term)") << "Tsp_xsddgl_frm" << "query";
    QTest::newRow("stock-take detail report filter") << "Tsp_sppdmx_frm" << "find";
}

// The query forms and filters whose date boxes have a tick box in front.
void tickedDialogs()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("stock-in query form") << "Tsp_sprkgl_frm" << "query";
    QTest::newRow("lending query form") << "Tsp_jcdgl_frm" << "query";
    QTest::newRow("stock-take query form") << "Tsp_sppdgl_frm" << "query";
    QTest::newRow("sales order query form (term)") << "Tsp_xsddgl_frm" << "query";
    QTest::newRow("stock-in detail report filter") << reportSpec(DocumentTypes::get(QStringLiteral("sprk")), ReportKind::Detail).formClass << "find";
    QTest::newRow("analysis filter") << analysis::members().first().formClass() << "find";
    QTest::newRow("sales detail analysis filter (term)") << "Tsp_spxsmx_frm" << "find";
    QTest::newRow("stock balance sheet filter") << "Tsp_kcjcd_frm" << "find";
    QTest::newRow("operator log filter") << "Tsp_czrz_frm" << "find";
    QTest::newRow("stock-take detail report filter") << "Tsp_sppdmx_frm" << "find";
}

// The dialog of the form (as dialogOf() names it) shown and active, and its date boxes that take
// keys; `owner`, the form, owns them.
QList<QDateTimeEdit *> datesOf(const QString &form, const QString &dialog, std::unique_ptr<QWidget> &owner)
{
    owner.reset(kvtest::menuForm(form));
    if (!owner)
        return {};
    QDialog *d = dialogOf(owner.get(), dialog);
    if (!d)
        return {};
    d->show();
    d->activateWindow();
    // (An X server on a busy machine may take its time.)
    if (!QTest::qWaitForWindowActive(d, 60000))
        return {};
    QList<QDateTimeEdit *> dates;
    for (QDateTimeEdit *date : d->findChildren<QDateTimeEdit *>()) {
        // A date that its tick turns on (a sales order's term) is ticked.
        if (auto *tick = d->findChild<QCheckBox *>(date->objectName() + QStringLiteral("Check")); tick && !tick->isChecked())
            tick->click();
        if (date->isVisible() && date->isEnabled())
            dates << date;
    }
    return dates;
}

// The dialog of the row shown and active, and its date boxes that take keys.
QList<QDateTimeEdit *> shownDates(std::unique_ptr<QWidget> &owner)
{
    QFETCH(QString, form);
    QFETCH(QString, dialog);
    return datesOf(form, dialog, owner);
}

// Every date box that shows days drops a calendar, and one that shows no day (a year, a year and
// month) none; false when `date` has none to type in.
bool hasItsCalendar(QDateTimeEdit *date, QStringList &faults)
{
    const bool showsDays = date->displayedSections() & QDateTimeEdit::DaySection;
    if (date->calendarPopup() != showsDays)
        faults << name(date) + QLatin1Char(' ') + date->displayFormat() + (showsDays ? QStringLiteral(": no calendar") : QStringLiteral(": a calendar"));
    return showsDays && date->calendarPopup();
}

} // namespace

class TestDateKeys : public QObject {
    Q_OBJECT
    kvtest::MenuSession m_session;

private slots:
    void initTestCase()
    {
        // The X run is there for the middle button: without X's selection it has nothing to test.
        if (underX() && (QGuiApplication::platformName() != QLatin1String("xcb") || !QGuiApplication::clipboard()->supportsSelection()))
            QFAIL(qPrintable(QStringLiteral("the X run has no X server with a selection (platform %1, DISPLAY \"%2\"): the middle button's paste cannot be tested")
                                 .arg(QGuiApplication::platformName(), qEnvironmentVariable("DISPLAY"))));
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        // The calendar's own date editor reads dates as the program's locale writes them.
        useChineseLocale();
        m_session.start();
    }
    void cleanupTestCase() { m_session.finish(); }

    void oneTabLeavesEachDateBox_data() { datedDialogs(); }
    void oneTabLeavesEachDateBox()
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> owner;
        const QList<QDateTimeEdit *> dates = shownDates(owner);
        QVERIFY(!dates.isEmpty());

        for (QDateTimeEdit *date : dates) {
            const QString box = name(date);
            const QString format = date->displayFormat();
            QVERIFY2(date->sectionCount() >= 2, qPrintable(box));
            const QDateTimeEdit::Section first = date->sectionAt(0), second = date->sectionAt(1);
            auto at = [&](const char *step) { return QStringLiteral("%1 (%2): %3, the focus on %4").arg(box, format, QLatin1String(step), name(QApplication::focusWidget())); };
            auto inBox = [&] { return QApplication::focusWidget() == date; };

            date->setDate(QDate(2026, 3, 15));
            date->setFocus(Qt::TabFocusReason);
            QVERIFY2(inBox() && date->currentSection() == first, qPrintable(at("focused by Tab")));

            // Tab from the first section: the next box at once; Shift+Tab back, into the first section.
            key(Qt::Key_Tab);
            QWidget *next = QApplication::focusWidget();
            QVERIFY2(next && next != date && !date->isAncestorOf(next), qPrintable(at("one Tab")));
            key(Qt::Key_Backtab);
            QVERIFY2(inBox() && date->currentSection() == first, qPrintable(at("Shift+Tab back")));

            // A whole date typed over it, then Tab: taken, and the focus on the next box.
            const QDate typed(2025, 12, 31);
            QString digits = typed.toString(format);
            digits.remove(QRegularExpression(QStringLiteral("\\D")));
            QTest::keyClicks(QApplication::focusWidget(), digits);
            key(Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == next, qPrintable(at("Tab after typing")));
            QVERIFY2(date->text() == typed.toString(format), qPrintable(at("typed ") + digits + QStringLiteral(" shows ") + date->text()));

            // Shift+Tab from the first section: the control before it (an entry header's first box
            // goes round to the line grid, whose Tab moves between its cells).
            key(Qt::Key_Backtab);
            QVERIFY2(inBox(), qPrintable(at("Shift+Tab into it")));
            key(Qt::Key_Backtab);
            QWidget *before = QApplication::focusWidget();
            QVERIFY2(before && before != date && !date->isAncestorOf(before), qPrintable(at("one Shift+Tab")));
            date->setFocus(Qt::TabFocusReason);

            // The arrows: Right reaches the second section, whose value Down changes; Left comes back.
            const QString text = date->text();
            for (int i = 0; i <= text.size() && date->currentSection() == first; ++i)
                key(Qt::Key_Right);
            QVERIFY2(inBox() && date->currentSection() == second, qPrintable(at("Right arrows")));
            key(Qt::Key_Down);
            QVERIFY2(date->text() != text && date->date().year() == typed.year(), qPrintable(at("Down in the second section")));
            for (int i = 0; i <= text.size() && date->currentSection() != first; ++i)
                key(Qt::Key_Left);
            QVERIFY2(inBox() && date->currentSection() == first, qPrintable(at("Left arrows")));

            // From a middle section both keys leave at once too.
            for (int i = 0; i <= text.size() && date->currentSection() == first; ++i)
                key(Qt::Key_Right);
            QVERIFY2(date->currentSection() == second, qPrintable(at("Right arrows again")));
            key(Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == next, qPrintable(at("Tab from the second section")));
            key(Qt::Key_Backtab);
            for (int i = 0; i <= text.size() && date->currentSection() == first; ++i)
                key(Qt::Key_Right);
            key(Qt::Key_Backtab);
            QVERIFY2(QApplication::focusWidget() == before, qPrintable(at("Shift+Tab from the second section")));
        }
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // F4 and Alt+Down in a box with a calendar drop the calendar on the box's date, the date as it
    // was; Down and Esc there leave the date as it was and the focus in the box; Right and Enter take
    // the next day. A box without a calendar (a year, a year and month) keeps its date on both keys.
    // Up and Down alone still step the selected part.
    void keysDropTheCalendar_data() { datedDialogs(); }
    void keysDropTheCalendar()
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> owner;
        const QList<QDateTimeEdit *> dates = shownDates(owner);
        QVERIFY(!dates.isEmpty());
        const QDate was(2026, 3, 15);
        QStringList faults;
        bool shot = false;
        for (QDateTimeEdit *date : dates) {
            const QString box = name(date) + QLatin1Char(' ') + date->displayFormat();
            for (const auto &[keyName, keyCode, mods] : {std::tuple{"F4", Qt::Key_F4, Qt::NoModifier}, std::tuple{"Alt+Down", Qt::Key_Down, Qt::AltModifier}}) {
                const QString at = box + QLatin1Char(' ') + QLatin1String(keyName) + QStringLiteral(": ");
                date->setDate(was);
                date->setFocus(Qt::TabFocusReason);
                key(keyCode, mods);
                QWidget *popup = QApplication::activePopupWidget();
                auto *calendar = popup ? popup->findChild<QCalendarWidget *>() : nullptr;
                if (date->date() != was)
                    faults << at + QStringLiteral("the date became ") + date->date().toString(Qt::ISODate);
                if (!date->calendarPopup()) {
                    if (popup)
                        faults << at + QStringLiteral("a box without a calendar opened ") + name(popup);
                    continue;
                }
                if (!calendar || !calendar->isVisible()) {
                    faults << at + QStringLiteral("no calendar dropped");
                    continue;
                }
                if (calendar->selectedDate() != was)
                    faults << at + QStringLiteral("the calendar opened on ") + calendar->selectedDate().toString(Qt::ISODate);
                if (!shot) {
                    shot = true;
                    // The dialog with the calendar over it, as the screen shows them.
                    QWidget *window = date->window();
                    const QRect area = window->geometry().united(popup->geometry());
                    QPixmap picture(area.size());
                    picture.fill(Qt::gray);
                    window->render(&picture, window->geometry().topLeft() - area.topLeft());
                    popup->render(&picture, popup->geometry().topLeft() - area.topLeft());
                    picture.save(QStringLiteral("date_keys_calendar_%1.png").arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
                }
                // Where X sends the keys while the calendar is open: to it.
                key(Qt::Key_Down);
                if (calendar->selectedDate() != was.addDays(7))
                    faults << at + QStringLiteral("Down in the calendar went to ") + calendar->selectedDate().toString(Qt::ISODate);
                key(Qt::Key_Escape);
                if (QApplication::activePopupWidget())
                    faults << at + QStringLiteral("Esc left the calendar open");
                if (date->date() != was)
                    faults << at + QStringLiteral("after Esc the date is ") + date->date().toString(Qt::ISODate);
                if (QApplication::focusWidget() != date)
                    faults << at + QStringLiteral("after Esc the focus is on ") + name(QApplication::focusWidget());
            }
            if (!date->calendarPopup())
                continue;
            key(Qt::Key_F4);
            key(Qt::Key_Right);
            key(Qt::Key_Return);
            if (QApplication::activePopupWidget())
                faults << box + QStringLiteral(": Enter left the calendar open");
            if (date->date() != was.addDays(1))
                faults << box + QStringLiteral(": Right and Enter in the calendar gave ") + date->date().toString(Qt::ISODate);
            if (QApplication::focusWidget() != date)
                faults << box + QStringLiteral(": after Enter the focus is on ") + name(QApplication::focusWidget());
        }
        // Down alone in the box steps its first part, as it did.
        QDateTimeEdit *date = dates.first();
        date->setDate(was);
        date->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Down);
        if (date->date() == was || QApplication::activePopupWidget())
            faults << name(date) + QStringLiteral(": Down alone did not step the date");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A date typed in the open calendar, then Enter: the box takes exactly the date typed, in each
    // form the box itself takes, and a year alone keeps the box's month and day (as the arrows left
    // it); what is not a whole valid date leaves the box as it was, the calendar open and the typing
    // shown as refused. No pause while typing, nor after, puts a date in the box; Esc after digits
    // keeps the date.
    void dateTypedInTheCalendar_data() { datedDialogs(); }
    void dateTypedInTheCalendar()
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> owner;
        const QList<QDateTimeEdit *> dates = shownDates(owner);
        QVERIFY(!dates.isEmpty());
        // Qt's own editor puts what it holds in the box after its delay: made short, so that a wait
        // well past it is short too.
        const int delay = 20;
        const QString refusedMark = QStringLiteral("不是有效的日期");
        struct Typing {
            const char *what;
            QDate from;        // the box's date before the calendar drops
            int leftArrows;    // moved in the calendar before typing
            QString keys;
            QDate wanted;      // invalid: refused, the box keeps its date
            bool pause = false;  // waits well past the editor's delay, typed and after Enter
        };
        const QDate from(2026, 3, 15);
        const QList<Typing> typings{
            {"yyyymmdd", from, 0, QStringLiteral("20250315"), QDate(2025, 3, 15), true},
            {"yyyy-mm-dd", from, 0, QStringLiteral("2025-03-15"), QDate(2025, 3, 15)},
            {"yyyy/m/d", from, 0, QStringLiteral("2025/3/15"), QDate(2025, 3, 15)},
            {"yyyy.m.d", from, 0, QStringLiteral("2025.3.5"), QDate(2025, 3, 5)},
            {"yyyymdd", from, 0, QStringLiteral("2025315"), QDate(2025, 3, 15)},
            {"yyyymmd", from, 0, QStringLiteral("2025115"), QDate(2025, 11, 5)},
            {"full-width", from, 0, QStringLiteral("２０２４－０２－２９"), QDate(2024, 2, 29)},
            {"the calendar's own month", from, 0, QStringLiteral("20251231"), QDate(2025, 12, 31)},
            {"a year alone", from, 0, QStringLiteral("2025"), QDate(2025, 3, 15), true},
            {"a year alone after the arrows moved", from, 2, QStringLiteral("2027"), QDate(2027, 3, 13)},
            {"a year alone from 29 February", QDate(2024, 2, 29), 0, QStringLiteral("2025"), QDate(2025, 2, 28)},
            {"a year alone from the last of a month", QDate(2025, 1, 31), 0, QStringLiteral("2023"), QDate(2023, 1, 31)},
            {"a day the month lacks", from, 0, QStringLiteral("20250230"), QDate(), true},
            {"a month out of range", from, 0, QStringLiteral("2025-13"), QDate()},
            {"a day the month lacks, with separators", from, 0, QStringLiteral("2025-2-30"), QDate()},
            {"a year and month", from, 0, QStringLiteral("202503"), QDate()},
            {"too many digits", from, 0, QStringLiteral("202503150"), QDate()},
            {"a year the box cannot hold", from, 0, QStringLiteral("0000"), QDate()},
            {"a whole date before the box's first day", from, 0, QStringLiteral("1700"), QDate()},
            {"a short year", from, 0, QStringLiteral("25-3-15"), QDate()},
            {"a short year's digits", from, 0, QStringLiteral("250315"), QDate()},
            {"six digits no short year makes a date of", from, 0, QStringLiteral("202535"), QDate(2025, 3, 5)},
            {"as a box shows a date", from, 0, QStringLiteral("2025年3月5日"), QDate(2025, 3, 5)},
        };
        QStringList faults;
        int typed = 0;
        bool shot = false;
        for (QDateTimeEdit *date : dates) {
            if (!hasItsCalendar(date, faults))
                continue;
            date->calendarWidget()->setDateEditAcceptDelay(delay);
            for (const Typing &c : typings) {
                const QString at = name(date) + QLatin1Char(' ') + QString::fromUtf8(c.what) + QStringLiteral(" \"") + c.keys + QStringLiteral("\": ");
                date->setDate(c.from);
                date->setFocus(Qt::TabFocusReason);
                key(Qt::Key_F4);
                QWidget *popup = QApplication::activePopupWidget();
                if (!popup) {
                    faults << at + QStringLiteral("no calendar dropped");
                    continue;
                }
                ++typed;
                // The calendar shown has the keys (under X at once).
                QCoreApplication::processEvents();
                for (int i = 0; i < c.leftArrows; ++i)
                    key(Qt::Key_Left);
                const QDate moved = date->date();
                type(c.keys);
                if (c.pause)
                    QTest::qWait(delay * 10);
                if (date->date() != moved)
                    faults << at + QStringLiteral("a pause while typing put ") + date->date().toString(Qt::ISODate) + QStringLiteral(" in the box");
                auto *line = popup->findChild<QLabel *>(QStringLiteral("kv_typedDate"));
                if (!line || !line->isVisible() || !line->text().startsWith(c.keys))
                    faults << at + QStringLiteral("the typing is not shown: ") + (line ? line->text() : QStringLiteral("no line"));
                keyAsX(Qt::Key_Return);
                if (c.wanted.isValid()) {
                    if (QApplication::activePopupWidget())
                        faults << at + QStringLiteral("Enter left the calendar open");
                    if (date->date() != c.wanted)
                        faults << at + QStringLiteral("Enter gave ") + date->date().toString(Qt::ISODate);
                    if (QApplication::focusWidget() != date)
                        faults << at + QStringLiteral("after Enter the focus is on ") + name(QApplication::focusWidget());
                    if (c.pause)
                        QTest::qWait(delay * 10);
                    if (date->date() != c.wanted)
                        faults << at + QStringLiteral("after a pause the date is ") + date->date().toString(Qt::ISODate);
                    continue;
                }
                // Refused: nothing taken, and the clerk sees so where the typing shows.
                if (QApplication::activePopupWidget() != popup)
                    faults << at + QStringLiteral("the refused date closed the calendar");
                if (date->date() != moved)
                    faults << at + QStringLiteral("the refused date made the box ") + date->date().toString(Qt::ISODate);
                if (!line || !line->isVisible() || !line->text().contains(refusedMark))
                    faults << at + QStringLiteral("no refusal shown: ") + (line ? line->text() : QStringLiteral("no line"));
                if (!shot) {
                    shot = true;
                    popup->grab().save(QStringLiteral("date_keys_refused_%1.png").arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
                }
                if (c.pause) {
                    QTest::qWait(delay * 10);
                    if (date->date() != moved)
                        faults << at + QStringLiteral("after a pause the refused date made the box ") + date->date().toString(Qt::ISODate);
                }
                // (An Esc with no calendar open would close the dialog.)
                if (QApplication::activePopupWidget())
                    keyAsX(Qt::Key_Escape);
                if (QApplication::activePopupWidget())
                    faults << at + QStringLiteral("Esc left the calendar open");
                if (date->date() != c.from)
                    faults << at + QStringLiteral("after Esc the date is ") + date->date().toString(Qt::ISODate);
            }
            // Digits then Esc: the date as it was, also after the editor's delay.
            date->setDate(from);
            date->setFocus(Qt::TabFocusReason);
            key(Qt::Key_F4);
            QCoreApplication::processEvents();
            type(QStringLiteral("2027"));
            keyAsX(Qt::Key_Escape);
            QTest::qWait(delay * 10);
            if (QApplication::activePopupWidget() || date->date() != from || QApplication::focusWidget() != date)
                faults << name(date) + QStringLiteral(" 2027 and Esc: the date is ") + date->date().toString(Qt::ISODate);
            // A refusal is mended by typing again: the next digits start afresh.
            key(Qt::Key_F4);
            QCoreApplication::processEvents();
            type(QStringLiteral("2025-13"));
            keyAsX(Qt::Key_Return);
            type(QStringLiteral("2025-1-3"));
            keyAsX(Qt::Key_Return);
            if (QApplication::activePopupWidget() || date->date() != QDate(2025, 1, 3))
                faults << name(date) + QStringLiteral(" 2025-13, Enter, 2025-1-3, Enter: the date is ") + date->date().toString(Qt::ISODate);
            // Backspace takes a digit back.
            date->setDate(from);
            key(Qt::Key_F4);
            QCoreApplication::processEvents();
            type(QStringLiteral("202503159"));
            key(Qt::Key_Backspace);
            keyAsX(Qt::Key_Return);
            if (QApplication::activePopupWidget() || date->date() != QDate(2025, 3, 15))
                faults << name(date) + QStringLiteral(" 202503159, Backspace, Enter: the date is ") + date->date().toString(Qt::ISODate);
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        }
        if (typed == 0 && faults.isEmpty())
            QSKIP("no date box that shows days");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // Slips while typing in the open calendar, each key's press and release sent where X sends
    // them: a key that writes no date (a letter, a blank, a sign, Ctrl or Alt with a digit) is
    // nothing of the calendar's own: no pause after it, no arrow, no Enter (its release in the
    // calendar or in the box) gives a date nobody typed. The arrows move the calendar's day as they
    // do without it and drop digits typed before them; a letter within digits makes them no date.
    void slipsInTheCalendar_data() { datedDialogs(); }
    void slipsInTheCalendar()
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> owner;
        const QList<QDateTimeEdit *> dates = shownDates(owner);
        QVERIFY(!dates.isEmpty());
        const int delay = 20;
        const QDate from(2026, 12, 17);
        struct Slip {
            const char *what;
            QStringList steps;  // as step() takes them, Enter last
            QDate wanted;       // invalid: refused, the box keeps its date and the calendar stays open
        };
        const auto keys = [](const char *s) { return QString::fromUtf8(s).split(QLatin1Char(' ')); };
        const QList<Slip> slips{
            {"a letter taken back, a pause", keys("a <BS> <pause> <Enter>"), from},
            {"a letter, a pause", keys("a <pause> <Enter>"), from},
            {"a blank first, a pause", QStringList{QStringLiteral(" "), QStringLiteral("<pause>"), QStringLiteral("<Enter>")}, from},
            {"a sign first, a pause", keys("- <pause> <Enter>"), from},
            {"a letter then Down", keys("x <Down> <Enter>"), from.addDays(7)},
            {"a sign then Up", keys("/ <Up> <Enter>"), from.addDays(-7)},
            {"a letter, Down, then a whole date", keys("x <Down> 20250315 <Enter>"), QDate(2025, 3, 15)},
            {"a letter within digits, taken back", keys("2025031 w <BS> 5 <Enter>"), QDate(2025, 3, 15)},
            {"a letter within digits", keys("2025031 w 5 <Enter>"), QDate()},
            {"a letter after a whole date", keys("20250315 a <pause> <Enter>"), QDate()},
            {"Ctrl with digits, a pause", keys("<Ctrl+0> <Ctrl+0> <Ctrl+0> <Ctrl+0> <pause> <Enter>"), from},
            {"Alt with digits, a pause", keys("<Alt+1> <Alt+9> <pause> <Enter>"), from},
            {"Ctrl with a digit within digits", keys("2025 <Ctrl+1> 0315 <Enter>"), QDate(2025, 3, 15)},
            {"an arrow after digits drops them", keys("2025 <Left> <Enter>"), from.addDays(-1)},
            {"digits again after an arrow", keys("2025 <Down> 2024 <Enter>"), QDate(2024, 12, 24)},
        };
        QStringList faults;
        int typed = 0;
        for (QDateTimeEdit *date : dates) {
            if (!hasItsCalendar(date, faults))
                continue;
            date->calendarWidget()->setDateEditAcceptDelay(delay);
            for (const Slip &c : slips)
                for (const bool releaseInTheBox : {false, true}) {
                    const QString at = name(date) + QLatin1Char(' ') + QString::fromUtf8(c.what) + QStringLiteral(" \"") + c.steps.join(QLatin1Char(' '))
                                       + (releaseInTheBox ? QStringLiteral("\", Enter let go in the box: ") : QStringLiteral("\": "));
                    date->setDate(from);
                    date->setFocus(Qt::TabFocusReason);
                    key(Qt::Key_F4);
                    QWidget *popup = QApplication::activePopupWidget();
                    if (!popup) {
                        faults << at + QStringLiteral("no calendar dropped");
                        continue;
                    }
                    ++typed;
                    QCoreApplication::processEvents();
                    // The box shows the day the arrows reach in the calendar, and no other.
                    QDate reached = from;
                    for (const QString &s : c.steps) {
                        step(s, delay, releaseInTheBox);
                        const int move = s == QLatin1String("<Left>") ? -1 : s == QLatin1String("<Right>") ? 1 : s == QLatin1String("<Down>") ? 7 : s == QLatin1String("<Up>") ? -7 : 0;
                        if (move) {
                            reached = reached.addDays(move);
                            auto *line = popup->findChild<QLabel *>(QStringLiteral("kv_typedDate"));
                            if (line && line->isVisible())
                                faults << at + QStringLiteral("the typing still shows after ") + s + QStringLiteral(": ") + line->text();
                        }
                        if (s != QLatin1String("<Enter>") && date->date() != reached)
                            faults << at + QStringLiteral("after ") + s + QStringLiteral(" the box says ") + date->date().toString(Qt::ISODate);
                    }
                    QTest::qWait(delay * 10);
                    if (c.wanted.isValid()) {
                        if (QApplication::activePopupWidget())
                            faults << at + QStringLiteral("Enter left the calendar open");
                        if (date->date() != c.wanted)
                            faults << at + QStringLiteral("the box says ") + date->date().toString(Qt::ISODate);
                        continue;
                    }
                    auto *line = popup->findChild<QLabel *>(QStringLiteral("kv_typedDate"));
                    if (QApplication::activePopupWidget() != popup)
                        faults << at + QStringLiteral("the refused typing closed the calendar");
                    if (date->date() != reached)
                        faults << at + QStringLiteral("the refused typing made the box ") + date->date().toString(Qt::ISODate);
                    if (!line || !line->isVisible() || !line->text().contains(QStringLiteral("不是有效的日期")))
                        faults << at + QStringLiteral("no refusal shown: ") + (line ? line->text() : QStringLiteral("no line"));
                    // Esc: the box as it was before the calendar dropped.
                    if (QApplication::activePopupWidget())
                        keyX(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
                    if (QWidget *open = QApplication::activePopupWidget()) {
                        faults << at + QStringLiteral("Esc left the calendar open");
                        open->close();
                    }
                    if (date->date() != from)
                        faults << at + QStringLiteral("after Esc the box says ") + date->date().toString(Qt::ISODate);
                }
        }
        if (typed == 0 && faults.isEmpty())
            QSKIP("no date box that shows days");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A date typed in the box itself, from the part it has selected, is read as the calendar reads
    // it: a separator ends the part typed, digits alone end a part where no further digit could
    // belong to it, and a day the month lacks, or a date the box cannot hold, is no date: the box
    // keeps its date, says so under it, and the key or click that would have left it does nothing.
    void dateTypedInTheBox_data()
    {
        datedDialogs();
        QTest::newRow("year sales filter (year)") << "Tsp_nfxseb_frm" << "find";
    }
    void dateTypedInTheBox()
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> owner;
        const QList<QDateTimeEdit *> dates = shownDates(owner);
        QVERIFY(!dates.isEmpty());
        const QDate from(2026, 12, 17);
        enum End { Tab, Enter, Click, ClickThatTookTheFocus };
        struct Typing {
            const char *what;
            QDateTimeEdit::Section part;  // selected when the typing starts
            QString keys;                 // as step() takes them, blank-separated
            End end;
            QDate wanted;                 // invalid: refused
            QDate shown = QDate(2026, 12, 17);
        };
        const auto NoDate = QDate();
        const QList<Typing> days{
            {"separators", QDateTimeEdit::YearSection, QStringLiteral("2025-1-1"), Tab, QDate(2025, 1, 1)},
            {"slashes", QDateTimeEdit::YearSection, QStringLiteral("2025/1/1"), Tab, QDate(2025, 1, 1)},
            {"points", QDateTimeEdit::YearSection, QStringLiteral("2025.1.1"), Tab, QDate(2025, 1, 1)},
            {"full-width", QDateTimeEdit::YearSection, QStringLiteral("２０２５－１－１"), Tab, QDate(2025, 1, 1)},
            {"two-digit parts", QDateTimeEdit::YearSection, QStringLiteral("2025/03/15"), Tab, QDate(2025, 3, 15)},
            {"yyyymmdd", QDateTimeEdit::YearSection, QStringLiteral("20250101"), Tab, QDate(2025, 1, 1)},
            {"a month no second digit joins", QDateTimeEdit::YearSection, QStringLiteral("2025131"), Tab, QDate(2025, 1, 31)},
            {"the 30th of January", QDateTimeEdit::YearSection, QStringLiteral("2025130"), Tab, QDate(2025, 1, 30)},
            {"29 February of a leap year", QDateTimeEdit::YearSection, QStringLiteral("2024-2-29"), Tab, QDate(2024, 2, 29)},
            {"a year alone", QDateTimeEdit::YearSection, QStringLiteral("2025"), Tab, QDate(2025, 12, 17)},
            {"a digit taken back", QDateTimeEdit::YearSection, QStringLiteral("20250315 <BS> 6"), Tab, QDate(2025, 3, 16)},
            {"a month alone", QDateTimeEdit::MonthSection, QStringLiteral("3"), Tab, QDate(2026, 3, 17)},
            {"a month and day", QDateTimeEdit::MonthSection, QStringLiteral("3-5"), Tab, QDate(2026, 3, 5)},
            {"a day alone", QDateTimeEdit::DaySection, QStringLiteral("5"), Tab, QDate(2026, 12, 5)},
            {"a month alone keeps the day the month has", QDateTimeEdit::MonthSection, QStringLiteral("2"), Tab, QDate(2026, 2, 28), QDate(2026, 3, 31)},
            {"a click elsewhere", QDateTimeEdit::YearSection, QStringLiteral("2025-1-1"), Click, QDate(2025, 1, 1)},
            {"a click that took the focus", QDateTimeEdit::YearSection, QStringLiteral("2025-1-1"), ClickThatTookTheFocus, QDate(2025, 1, 1)},
            {"29 February 2025", QDateTimeEdit::YearSection, QStringLiteral("2025-2-29"), Tab, NoDate},
            {"29 February 2025 without separators", QDateTimeEdit::YearSection, QStringLiteral("2025229"), Tab, NoDate},
            {"a month out of range", QDateTimeEdit::YearSection, QStringLiteral("2025-13-1"), Tab, NoDate},
            {"a year and month", QDateTimeEdit::YearSection, QStringLiteral("202503"), Tab, NoDate},
            {"a letter", QDateTimeEdit::YearSection, QStringLiteral("2025a"), Tab, NoDate},
            {"a year the box cannot hold", QDateTimeEdit::YearSection, QStringLiteral("1700"), Tab, NoDate},
            {"a day the month lacks, alone", QDateTimeEdit::DaySection, QStringLiteral("31"), Tab, NoDate, QDate(2026, 11, 17)},
            {"refused at Enter", QDateTimeEdit::YearSection, QStringLiteral("2025-2-29"), Enter, NoDate},
            {"refused at a click", QDateTimeEdit::YearSection, QStringLiteral("2025-2-29"), Click, NoDate},
            {"refused at a click that took the focus", QDateTimeEdit::YearSection, QStringLiteral("2025-2-29"), ClickThatTookTheFocus, NoDate},
            {"blanks", QDateTimeEdit::YearSection, QStringLiteral("2025 <Space> 3 <Space> 5"), Tab, QDate(2025, 3, 5)},
            {"ideographic blanks", QDateTimeEdit::YearSection, QStringLiteral("2025\u30003\u30005"), Tab, QDate(2025, 3, 5)},
            {"as the box shows a date", QDateTimeEdit::YearSection, QStringLiteral("2025年3月15日"), Tab, QDate(2025, 3, 15)},
            {"年 after the month", QDateTimeEdit::YearSection, QStringLiteral("2025-3年15日"), Tab, NoDate},
            {"月 after the day", QDateTimeEdit::YearSection, QStringLiteral("2025-3-15月"), Tab, NoDate},
            {"日 after the month", QDateTimeEdit::YearSection, QStringLiteral("2025年3日15"), Tab, NoDate},
            {"an input method's digits", QDateTimeEdit::YearSection, QStringLiteral("[20250315]"), Tab, QDate(2025, 3, 15)},
            {"an input method's full-width date", QDateTimeEdit::YearSection, QStringLiteral("[２０２５－３－１５]"), Tab, QDate(2025, 3, 15)},
            {"an input method, a digit at a time", QDateTimeEdit::YearSection, QStringLiteral("[2] [0] [2] [5] [０] [３] [1] [5]"), Tab, QDate(2025, 3, 15)},
            {"an input method's day the month lacks", QDateTimeEdit::YearSection, QStringLiteral("[2025年2月29日]"), Tab, NoDate},
            {"eight digits from the month part", QDateTimeEdit::MonthSection, QStringLiteral("20250315"), Tab, QDate(2025, 3, 15)},
            {"eight digits from the day part", QDateTimeEdit::DaySection, QStringLiteral("20250315"), Tab, QDate(2025, 3, 15)},
            {"a whole date from the month part", QDateTimeEdit::MonthSection, QStringLiteral("2025/3/15"), Tab, QDate(2025, 3, 15)},
            {"a whole date from the day part", QDateTimeEdit::DaySection, QStringLiteral("2025-3-15"), Tab, QDate(2025, 3, 15)},
            {"a whole date the month lacks from the day part", QDateTimeEdit::DaySection, QStringLiteral("2025-2-29"), Tab, NoDate},
            {"a month that is not there", QDateTimeEdit::MonthSection, QStringLiteral("13"), Tab, NoDate, QDate(2025, 2, 28)},
            {"two digits in the month part", QDateTimeEdit::MonthSection, QStringLiteral("11"), Tab, QDate(2025, 11, 28), QDate(2025, 2, 28)},
            {"a two-digit year", QDateTimeEdit::YearSection, QStringLiteral("250315"), Tab, NoDate},
            {"six digits no two-digit year makes a date of", QDateTimeEdit::YearSection, QStringLiteral("202535"), Tab, QDate(2025, 3, 5)},
            {"a two-digit year from the month part", QDateTimeEdit::MonthSection, QStringLiteral("250315"), Tab, NoDate},
            {"pasted by the middle button", QDateTimeEdit::YearSection, QStringLiteral("<Middle=2025-3-15>"), Tab, QDate(2025, 3, 15)},
            {"a day the month lacks, pasted by the middle button", QDateTimeEdit::YearSection, QStringLiteral("<Middle=2025年2月30日>"), Tab, NoDate},
            {"pasted by Ctrl+V", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=2025-3-15>"), Tab, QDate(2025, 3, 15)},
            {"pasted by Shift+Insert", QDateTimeEdit::YearSection, QStringLiteral("<Shift+Insert=2025-3-15>"), Tab, QDate(2025, 3, 15)},
            {"pasted from the box's menu", QDateTimeEdit::YearSection, QStringLiteral("<Menu=2025-3-15>"), Tab, QDate(2025, 3, 15)},
            {"pasted in the day part", QDateTimeEdit::DaySection, QStringLiteral("<Ctrl+V=20250315>"), Tab, QDate(2025, 3, 15)},
            {"a box's text pasted", QDateTimeEdit::MonthSection, QStringLiteral("<Shift+Insert=2025年3月15日>"), Tab, QDate(2025, 3, 15)},
            {"a day the month lacks, pasted", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=2025年2月30日>"), Tab, NoDate},
            {"the 31st of April, pasted from the menu", QDateTimeEdit::YearSection, QStringLiteral("<Menu=2025年4月31日>"), Tab, NoDate},
            {"the 31st of April, pasted by Shift+Insert", QDateTimeEdit::YearSection, QStringLiteral("<Shift+Insert=2025-4-31>"), Enter, NoDate},
            {"a word pasted", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=明天>"), Tab, NoDate},
            // A run of blanks is one separator, and blanks beside 年, 月 and 日 none.
            {"runs of blanks", QDateTimeEdit::YearSection, QStringLiteral("2025 <Space> <Space> 3 <Space> <Space> <Space> 15"), Tab, QDate(2025, 3, 15)},
            {"blanks after 年 and 月", QDateTimeEdit::YearSection, QStringLiteral("2025年 <Space> 3月 <Space> 15日"), Tab, QDate(2025, 3, 15)},
            {"blanks around 年, 月 and 日", QDateTimeEdit::YearSection, QStringLiteral("2025 <Space> 年 <Space> 3 <Space> 月 <Space> 15 <Space> 日"), Tab, QDate(2025, 3, 15)},
            {"blanks after 年 and 月, pasted", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=2025年 3月 15日>"), Tab, QDate(2025, 3, 15)},
            {"blanks around 年, 月 and 日, pasted by the middle button", QDateTimeEdit::YearSection, QStringLiteral("<Middle=2025 年 3 月 15 日>"), Tab, QDate(2025, 3, 15)},
            {"runs of blanks beside 年 and 月, pasted from the menu", QDateTimeEdit::YearSection, QStringLiteral("<Menu=2025  年  3  月  15  日>"), Tab, QDate(2025, 3, 15)},
            {"runs of ideographic blanks, pasted", QDateTimeEdit::YearSection, QStringLiteral("<Shift+Insert=2025\u3000\u30003\u3000\u300015>"), Tab, QDate(2025, 3, 15)},
            {"blanks around a day the month lacks", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=2025 年 2 月 30 日>"), Tab, NoDate},
            // A paste while a typing is pending adds to it, whichever way it is pasted.
            {"a year typed, the rest pasted by the middle button", QDateTimeEdit::YearSection, QStringLiteral("2024 <Middle=-6-7>"), Tab, QDate(2024, 6, 7)},
            {"a year typed, the rest pasted by Ctrl+V", QDateTimeEdit::YearSection, QStringLiteral("2024 <Ctrl+V=-6-7>"), Tab, QDate(2024, 6, 7)},
            {"a year typed, the rest pasted by Shift+Insert", QDateTimeEdit::YearSection, QStringLiteral("2024 <Shift+Insert=-6-7>"), Tab, QDate(2024, 6, 7)},
            {"a year typed, the rest pasted from the menu", QDateTimeEdit::YearSection, QStringLiteral("2024 <Menu=-6-7>"), Tab, QDate(2024, 6, 7)},
            {"a year typed, a day the month lacks pasted by the middle button", QDateTimeEdit::YearSection, QStringLiteral("2025 <Middle=-2-29>"), Tab, NoDate},
        };
        const QList<Typing> months{
            {"separators", QDateTimeEdit::YearSection, QStringLiteral("2025-3"), Tab, QDate(2025, 3, 17)},
            {"digits", QDateTimeEdit::YearSection, QStringLiteral("20253"), Tab, QDate(2025, 3, 17)},
            {"two-digit month", QDateTimeEdit::YearSection, QStringLiteral("202512"), Tab, QDate(2025, 12, 17)},
            {"a month out of range", QDateTimeEdit::YearSection, QStringLiteral("2025-13"), Tab, NoDate},
            {"a day too", QDateTimeEdit::YearSection, QStringLiteral("2025-3-1"), Tab, NoDate},
            {"a year and month from the month part", QDateTimeEdit::MonthSection, QStringLiteral("2025-3"), Tab, QDate(2025, 3, 17)},
            {"a month that is not there", QDateTimeEdit::MonthSection, QStringLiteral("13"), Tab, NoDate},
            {"pasted as the box shows it", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=2025年3月>"), Tab, QDate(2025, 3, 17)},
            {"a month out of range, pasted", QDateTimeEdit::YearSection, QStringLiteral("<Menu=2025-13>"), Tab, NoDate},
            {"pasted as the month box shows it", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=2025年  05月>"), Tab, QDate(2025, 5, 17)},
            {"pasted as the month box shows it, by the middle button", QDateTimeEdit::YearSection, QStringLiteral("<Middle=2025年  05月>"), Tab, QDate(2025, 5, 17)},
            {"pasted as the month box shows it, from the month part", QDateTimeEdit::MonthSection, QStringLiteral("<Shift+Insert=2025年  05月>"), Tab, QDate(2025, 5, 17)},
            {"a run of blanks", QDateTimeEdit::YearSection, QStringLiteral("2025 <Space> <Space> 3"), Tab, QDate(2025, 3, 17)},
            {"blanks around 年 and 月", QDateTimeEdit::YearSection, QStringLiteral("2025 <Space> 年 <Space> <Space> 3 <Space> 月"), Tab, QDate(2025, 3, 17)},
            {"a year typed, the month pasted by the middle button", QDateTimeEdit::YearSection, QStringLiteral("2024 <Middle=-6>"), Tab, QDate(2024, 6, 17)},
            {"a year typed, the month pasted by Ctrl+V", QDateTimeEdit::YearSection, QStringLiteral("2024 <Ctrl+V=-6>"), Tab, QDate(2024, 6, 17)},
        };
        const QList<Typing> years{
            {"a year", QDateTimeEdit::YearSection, QStringLiteral("2025"), Tab, QDate(2025, 12, 17)},
            {"a year and more", QDateTimeEdit::YearSection, QStringLiteral("20251"), Tab, NoDate},
            {"a year and more ended by Enter", QDateTimeEdit::YearSection, QStringLiteral("202412"), Enter, NoDate},
            {"a year pasted as the box shows it", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=2025年>"), Tab, QDate(2025, 12, 17)},
            {"a two-digit year", QDateTimeEdit::YearSection, QStringLiteral("25"), Tab, NoDate},
            {"a year pasted by the middle button as the box shows it", QDateTimeEdit::YearSection, QStringLiteral("<Middle=2025年>"), Tab, QDate(2025, 12, 17)},
            {"a blank before 年", QDateTimeEdit::YearSection, QStringLiteral("<Ctrl+V=2025 年>"), Tab, QDate(2025, 12, 17)},
            {"blanks around 年, typed", QDateTimeEdit::YearSection, QStringLiteral("2025 <Space> <Space> 年"), Tab, QDate(2025, 12, 17)},
        };
        QStringList faults;
        bool shot = false;
        int middleLeft = 0;  // the middle button's typings that could not run here
        for (QDateTimeEdit *date : dates) {
            const QDateTimeEdit::Sections parts = date->displayedSections();
            const QList<Typing> &typings = parts & QDateTimeEdit::DaySection ? days : parts & QDateTimeEdit::MonthSection ? months : years;
            // The box after it, where Tab goes and a click puts the focus.
            date->setFocus(Qt::TabFocusReason);
            key(Qt::Key_Tab);
            QPointer<QWidget> next = QApplication::focusWidget();
            for (const Typing &c : typings) {
                const QString at = name(date) + QLatin1Char(' ') + date->displayFormat() + QLatin1Char(' ') + QString::fromUtf8(c.what)
                                   + QStringLiteral(" \"") + c.keys + QStringLiteral("\": ");
                date->setDate(c.shown);
                date->setFocus(Qt::TabFocusReason);
                // X's selection is pasted only where there is one: under X (the X run), not offscreen.
                if (c.keys.contains(QLatin1String("<Middle=")) && !QGuiApplication::clipboard()->supportsSelection()) {
                    ++middleLeft;
                    continue;
                }
                for (int i = 0; i < 12 && date->currentSection() != c.part; ++i)
                    key(Qt::Key_Right);
                if (date->currentSection() != c.part) {
                    faults << at + QStringLiteral("the part is not selected");
                    continue;
                }
                for (const QString &s : stepsOf(c.keys))
                    step(s, 0);
                const QString typedText = typedBy(c.keys);
                // A whole date (eight digits, or a four-digit year and a separator) shows alone,
                // whatever part it was started in; anything else after the parts before it.
                static const QRegularExpression whole(QStringLiteral("^(\\d{8}|\\d{4}[-/. \u3000年])"));
                if (whole.match(typedText).hasMatch() ? date->text() != typedText : !date->text().endsWith(typedText))
                    faults << at + QStringLiteral("the box shows ") + date->text();
                if (date->date() != c.shown)
                    faults << at + QStringLiteral("typing alone made the box ") + date->date().toString(Qt::ISODate);
                QWidget *window = date->window();
                switch (c.end) {
                case Tab:
                    key(Qt::Key_Tab);
                    break;
                case Enter:
                    keyX(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                    break;
                case Click:
                    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
                    break;
                case ClickThatTookTheFocus:
                    // As a click on another box does on the desktop: the focus moves before the press.
                    if (next)
                        next->setFocus(Qt::MouseFocusReason);
                    QTest::mouseClick(next ? next.data() : window, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
                    break;
                }
                auto *note = window->findChild<QLabel *>(QStringLiteral("kv_refusedDateNote"), Qt::FindDirectChildrenOnly);
                const bool noted = note && note->isVisible();
                if (c.wanted.isValid()) {
                    if (date->date() != c.wanted)
                        faults << at + QStringLiteral("the box took ") + date->date().toString(Qt::ISODate);
                    if (date->text() != c.wanted.toString(date->displayFormat()))
                        faults << at + QStringLiteral("the box shows ") + date->text();
                    if (noted)
                        faults << at + QStringLiteral("refused: ") + note->text();
                    if ((c.end == Tab || c.end == ClickThatTookTheFocus) && (QApplication::focusWidget() != next.data() || !next))
                        faults << at + QStringLiteral("the focus is on ") + name(QApplication::focusWidget());
                    if (c.end == Click && QApplication::focusWidget() != date)
                        faults << at + QStringLiteral("the click took the focus to ") + name(QApplication::focusWidget());
                    continue;
                }
                if (date->date() != c.shown || date->text() != c.shown.toString(date->displayFormat()))
                    faults << at + QStringLiteral("the refused typing made the box ") + date->date().toString(Qt::ISODate) + QStringLiteral(" shown ") + date->text();
                if (!noted || note->text() != typedText + QStringLiteral("  不是有效的日期"))
                    faults << at + QStringLiteral("no refusal shown: ") + (note ? note->text() : QStringLiteral("no note"));
                // The note is seen whole, on the screen, and hides none of the window's buttons.
                if (noted) {
                    const QRect onScreen(note->mapToGlobal(QPoint(0, 0)), note->size());
                    if (!window->screen()->geometry().contains(onScreen))
                        faults << at + QStringLiteral("the note is not all on the screen");
                    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
                        if (b->isVisible() && b->window() == window && onScreen.intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
                            faults << at + QStringLiteral("the note hides ") + name(b) + QLatin1Char(' ') + b->text();
                }
                if (QApplication::focusWidget() != date)
                    faults << at + QStringLiteral("the refusal let the focus go to ") + name(QApplication::focusWidget());
                if (!shot && noted) {
                    shot = true;
                    // The window with the note, where it stands on the screen (it may be outside).
                    const QRect area = window->geometry().united(QRect(note->mapToGlobal(QPoint(0, 0)), note->size()));
                    QPixmap picture(area.size());
                    picture.fill(Qt::gray);
                    window->render(&picture, window->geometry().topLeft() - area.topLeft());
                    note->render(&picture, note->mapToGlobal(QPoint(0, 0)) - area.topLeft());
                    picture.save(QStringLiteral("date_keys_box_refused_%1.png").arg(QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))));
                }
                if (!window->isVisible())
                    faults << at + QStringLiteral("the refused typing closed the window");
                // The next key there puts the note away; the box is as it was.
                key(Qt::Key_Tab);
                if (note && note->isVisible())
                    faults << at + QStringLiteral("the note stayed after the next key");
                if (date->date() != c.shown)
                    faults << at + QStringLiteral("Tab after the refusal made the box ") + date->date().toString(Qt::ISODate);
            }
            // Esc drops the typing and nothing else: the window stays, the box as it was.
            date->setDate(from);
            date->setFocus(Qt::TabFocusReason);
            for (const QString &s : {QStringLiteral("2025-1-1"), QStringLiteral("<Esc>")})
                step(s, 0);
            if (!date->window()->isVisible() || QApplication::focusWidget() != date || date->text() != from.toString(date->displayFormat()))
                faults << name(date) + QStringLiteral(" 2025-1-1 and Esc: the box shows ") + date->text() + QStringLiteral(", the focus on ") + name(QApplication::focusWidget());
            key(Qt::Key_Tab);
            if (date->date() != from)
                faults << name(date) + QStringLiteral(" 2025-1-1, Esc and Tab: the box took ") + date->date().toString(Qt::ISODate);
        }
        if (middleLeft)
            qInfo("%d typings with the middle button not run: no X selection here (the X run of this test runs them)", middleLeft);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // What a date box shows, copied from it (Ctrl+C) and pasted back, in each way, into the box and
    // into another box of the same kind, is its date again.
    void shownTextPastedBack_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("otherForm");  // the dialog of the other box
        QTest::addColumn<QString>("otherDialog");
        QTest::addColumn<QString>("format");  // the boxes' display format
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");   // as the box shows the date
        QTest::addColumn<QDate>("wanted");    // pasted over 2023-11-28: what the box then holds
        const DocumentType &in = DocumentTypes::get(QStringLiteral("sprk"));
        const DocumentType &out = DocumentTypes::get(QStringLiteral("spck"));
        const QString day = QStringLiteral("yyyy'年'M'月'd'日'"), month = QStringLiteral("yyyy'年'  MM'月'"), year = QStringLiteral("yyyy'年'");
        QTest::newRow("day box") << "Tsp_sprkgl_frm" << "entry" << "Tsp_sprkgl_frm" << "query" << day << QDate(2025, 5, 7) << "2025年5月7日"
                                 << QDate(2025, 5, 7);
        QTest::newRow("day box, two-digit month and day") << "Tsp_sprkgl_frm" << "query" << "Tsp_xschgl_frm" << "entry" << day << QDate(2025, 12, 31)
                                                          << "2025年12月31日" << QDate(2025, 12, 31);
        // The month box keeps its day where the month has it; the year box its month and day.
        QTest::newRow("month box (two blanks)") << reportSpec(in, ReportKind::Monthly).formClass << "find" << reportSpec(out, ReportKind::Monthly).formClass
                                                << "find" << month << QDate(2025, 5, 20) << "2025年  05月" << QDate(2025, 5, 28);
        QTest::newRow("month box, a two-digit month") << reportSpec(in, ReportKind::Monthly).formClass << "find" << reportSpec(out, ReportKind::Monthly).formClass
                                                      << "find" << month << QDate(2024, 10, 3) << "2024年  10月" << QDate(2024, 10, 28);
        QTest::newRow("year box") << "Tsp_nfxseb_frm" << "find" << "Tsp_spnfxslb_frm" << "find" << year << QDate(2025, 5, 7) << "2025年" << QDate(2025, 11, 28);
    }
    void shownTextPastedBack()
    {
        QFETCH(QString, form);
        QFETCH(QString, dialog);
        QFETCH(QString, otherForm);
        QFETCH(QString, otherDialog);
        QFETCH(QString, format);
        QFETCH(QDate, date);
        QFETCH(QString, shown);
        QFETCH(QDate, wanted);
        ScriptedDialogs dialogs;
        const QDate over(2023, 11, 28);
        const auto ofTheFormat = [&](const QList<QDateTimeEdit *> &dates) {
            QList<QDateTimeEdit *> found;
            for (QDateTimeEdit *d : dates)
                if (d->displayFormat() == format)
                    found << d;
            return found;
        };
        QStringList faults;
        int middleLeft = 0;
        for (const bool intoTheOther : {false, true}) {
            for (const QString &way : {QStringLiteral("Ctrl+V"), QStringLiteral("Shift+Insert"), QStringLiteral("Menu"), QStringLiteral("Middle")}) {
                if (way == QLatin1String("Middle") && !QGuiApplication::clipboard()->supportsSelection()) {
                    ++middleLeft;
                    continue;
                }
                const QString at = way + (intoTheOther ? QStringLiteral(" into the other box: ") : QStringLiteral(" into the box: "));
                // Copied from the box as it shows the date.
                std::unique_ptr<QWidget> owner;
                const QList<QDateTimeEdit *> sources = ofTheFormat(datesOf(form, dialog, owner));
                QVERIFY2(!sources.isEmpty(), qPrintable(form + QLatin1Char(' ') + dialog + QStringLiteral(": no box shows ") + format));
                QDateTimeEdit *box = sources.first();
                box->setDate(date);
                box->setFocus(Qt::TabFocusReason);
                QCOMPARE(box->text(), shown);
                QGuiApplication::clipboard()->clear();
                key(Qt::Key_A, Qt::ControlModifier);
                key(Qt::Key_C, Qt::ControlModifier);
                const QString copied = QGuiApplication::clipboard()->text();
                QCOMPARE(copied, shown);
                std::unique_ptr<QWidget> otherOwner;
                if (intoTheOther) {
                    owner.reset();
                    const QList<QDateTimeEdit *> others = ofTheFormat(datesOf(otherForm, otherDialog, otherOwner));
                    QVERIFY2(!others.isEmpty(), qPrintable(otherForm + QLatin1Char(' ') + otherDialog + QStringLiteral(": no box shows ") + format));
                    box = others.last();
                }
                box->setDate(over);
                box->setFocus(Qt::TabFocusReason);
                step(QLatin1Char('<') + way + QLatin1Char('=') + copied + QLatin1Char('>'), 0);
                if (box->text() != copied)
                    faults << at + QStringLiteral("the box shows ") + box->text();
                key(Qt::Key_Tab);
                auto *note = box->window()->findChild<QLabel *>(QStringLiteral("kv_refusedDateNote"), Qt::FindDirectChildrenOnly);
                if (note && note->isVisible())
                    faults << at + QStringLiteral("refused: ") + note->text();
                if (box->date() != wanted || box->text() != shown)
                    faults << at + QStringLiteral("the box took ") + box->date().toString(Qt::ISODate) + QStringLiteral(", shown ") + box->text();
            }
        }
        if (middleLeft)
            qInfo("%d pastes with the middle button not run: no X selection here (the X run of this test runs them)", middleLeft);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A date chosen in a box whose tick is off ticks it: picked in the calendar (a click or
    // Enter, on the date shown too) or typed in the box, the date shown too. A click on the tick
    // that takes a typing leaves it ticked; one after the typing was taken turns it off again. A
    // date only looked at in the calendar and left by Esc, or set by the form, leaves it off.
    void aChosenDateTicksItsBox_data() { tickedDialogs(); }
    void aChosenDateTicksItsBox()
    {
        ScriptedDialogs dialogs;
        std::unique_ptr<QWidget> owner;
        const QList<QDateTimeEdit *> dates = shownDates(owner);
        QVERIFY(!dates.isEmpty());
        const QDate was(2026, 3, 15);
        QStringList faults;
        int ticked = 0;
        for (QDateTimeEdit *date : dates) {
            QCheckBox *tick = tickOf(date);
            if (!tick)
                continue;
            ++ticked;
            const QString box = name(date) + QLatin1Char(' ') + date->displayFormat() + QStringLiteral(": ");
            // Where a click ticks it, as the style draws it.
            QStyleOptionButton tickOption;
            tickOption.initFrom(tick);
            const QPoint onTick = tick->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &tickOption, tick).center();
            // The digits of a whole date as the box shows it.
            const auto digitsOf = [date](const QDate &d) { return d.toString(date->displayFormat()).remove(QRegularExpression(QStringLiteral("\\D"))); };
            // The cases, each from the box unticked: what the user does, whether it ticks, and
            // whether it is done in the calendar.
            const QList<std::tuple<QString, std::function<void()>, bool, bool>> cases{
                {QStringLiteral("set by the form"), [&] { date->setDate(was.addDays(3)); }, false, false},
                {QStringLiteral("digits typed and Tab"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     QString digits = QDate(2024, 11, 28).toString(date->displayFormat());
                     digits.remove(QRegularExpression(QStringLiteral("\\D")));
                     type(digits);
                     key(Qt::Key_Tab);
                 }, true, false},
                {QStringLiteral("the date shown typed and Tab"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     type(digitsOf(was));
                     key(Qt::Key_Tab);
                 }, true, false},
                {QStringLiteral("digits typed and a click on the tick"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     type(digitsOf(QDate(2024, 11, 28)));
                     QTest::mouseClick(tick, Qt::LeftButton, Qt::NoModifier, onTick);
                 }, true, false},
                {QStringLiteral("the date shown typed and a click on the tick"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     type(digitsOf(was));
                     QTest::mouseClick(tick, Qt::LeftButton, Qt::NoModifier, onTick);
                 }, true, false},
                {QStringLiteral("a click on the tick"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     QTest::mouseClick(tick, Qt::LeftButton, Qt::NoModifier, onTick);
                 }, true, false},
                {QStringLiteral("digits typed and Tab, then a click on the tick"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     type(digitsOf(QDate(2024, 11, 28)));
                     key(Qt::Key_Tab);
                     QTest::mouseClick(tick, Qt::LeftButton, Qt::NoModifier, onTick);
                 }, false, false},
                {QStringLiteral("Up in the box"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     key(Qt::Key_Up);
                 }, true, false},
                {QStringLiteral("F4, Down and Esc"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     key(Qt::Key_F4);
                     key(Qt::Key_Down);
                     key(Qt::Key_Escape);
                 }, false, true},
                {QStringLiteral("F4, Right and Enter"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     key(Qt::Key_F4);
                     key(Qt::Key_Right);
                     key(Qt::Key_Return);
                 }, true, true},
                {QStringLiteral("F4 and Enter on the date shown"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     key(Qt::Key_F4);
                     key(Qt::Key_Return);
                 }, true, true},
                {QStringLiteral("a click on a day"), [&] {
                     date->setFocus(Qt::TabFocusReason);
                     key(Qt::Key_F4);
                     auto *days = QApplication::activePopupWidget() ? QApplication::activePopupWidget()->findChild<QTableView *>() : nullptr;
                     if (!days)
                         return;
                     // The day beside the one shown, in its week.
                     const QModelIndex shown = days->selectionModel()->selectedIndexes().value(0);
                     const QModelIndex beside = shown.siblingAtColumn(shown.column() > 1 ? shown.column() - 1 : shown.column() + 1);
                     QTest::mouseClick(days->viewport(), Qt::LeftButton, Qt::NoModifier, days->visualRect(beside).center());
                 }, true, true},
            };
            for (const auto &[what, act, ticks, inCalendar] : cases) {
                if (inCalendar && !date->calendarPopup())
                    continue;
                date->setDate(was);
                tick->setChecked(false);
                if (!date->isEnabled())
                    break;  // a date its tick turns on is chosen only when ticked
                act();
                if (QWidget *popup = QApplication::activePopupWidget()) {
                    faults << box + what + QStringLiteral(": the calendar stayed open");
                    popup->close();
                }
                if (tick->isChecked() != ticks)
                    faults << box + what + (ticks ? QStringLiteral(": the tick stayed off") : QStringLiteral(": the box was ticked"));
            }
        }
        QVERIFY(ticked > 0);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.texts(), QStringList());
    }
};

QTEST_MAIN(TestDateKeys)
#include "test_date_keys.moc"
