#pragma once
// What is typed in a date box is read by the program, not by Qt's sections, which filled each part
// in a way of their own ("2025-1-1" came out as 17 November, 29 February 2025 as the 28th). The
// typing shows in the box as typed, from the part the box had selected on (a whole date, from the
// year wherever it was started); it is taken when the
// clerk is done with the box (Enter, Tab, an arrow, a shortcut, a click anywhere, the focus gone):
// a date the box can hold becomes its date, anything else leaves the box as it was and says so
// beside it, and the key or click that would have left the box does nothing (the focus stays).
// Esc drops the typing. Nothing but a whole reading changes the date. A text pasted (Ctrl+V,
// Shift+Insert, the box's 粘贴, X's middle button) and an input method's text are typed the same way.

#include <functional>

class QDateTimeEdit;
class QObject;
class QWidget;

namespace kv {

// The date being typed in `box`, if any, is taken: true when nothing was being typed or what was
// typed is now the box's date; false when it is no date the box can hold, and then the box keeps
// its date and says so.
bool takeTypedDate(QDateTimeEdit *box);
// Calls `taken` (while `context` lives) each time a date typed in `box` is taken, whether or not
// it changed the box's date; `clicked` is the widget whose click took it, or null.
void onDateTyped(QDateTimeEdit *box, QObject *context, std::function<void(QWidget *clicked)> taken);
// Whether `box`'s date is being set from what the clerk typed (while its focus may be gone).
bool dateTypedNow(const QDateTimeEdit *box);
// Reads the typing of every date box of the application (once, before any window opens).
void installDateTyping(QObject *app);

} // namespace kv
