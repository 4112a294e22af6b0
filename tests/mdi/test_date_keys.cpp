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

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QLabel>
#include <QDateTimeEdit>
#include <QRegularExpression>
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
    QTest::newRow("stock balance sheet filter") << "Tsp_kcjcd_frm" << "find";
    QTest::newRow("operator log filter") << "Tsp_czrz_frm" << "find";
    QTest::newRow("stock-take detail report filter") << "Tsp_sppdmx_frm" << "find";
}

// The dialog of the row shown and active, and its date boxes that take keys.
QList<QDateTimeEdit *> shownDates(std::unique_ptr<QWidget> &owner)
{
    QFETCH(QString, form);
    QFETCH(QString, dialog);
    owner.reset(kvtest::menuForm(form));
    if (!owner)
        return {};
    QDialog *d = dialogOf(owner.get(), dialog);
    if (!d)
        return {};
    d->show();
    d->activateWindow();
    if (!QTest::qWaitForWindowActive(d))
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

} // namespace

class TestDateKeys : public QObject {
    Q_OBJECT
    kvtest::MenuSession m_session;

private slots:
    void initTestCase()
    {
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
            {"a short year", from, 0, QStringLiteral("25-3-15"), QDate()},
        };
        QStringList faults;
        int typed = 0;
        bool shot = false;
        for (QDateTimeEdit *date : dates) {
            if (!date->calendarPopup())
                continue;
            date->calendarWidget()->setDateEditAcceptDelay(delay);
            for (const Typing &c : typings) {
                const QString at = name(date) + QLatin1Char(' ') + QLatin1String(c.what) + QStringLiteral(" \"") + c.keys + QStringLiteral("\": ");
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
            QSKIP("no date box with a calendar");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A date chosen in a box whose tick is off ticks it: picked in the calendar (a click or
    // Enter, on the date shown too) or typed in the box. A date only looked at in the calendar and
    // left by Esc, or set by the form, leaves it off.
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
