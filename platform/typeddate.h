#pragma once
// A date typed in one go, in a date box or its open calendar: read strictly, so that what is not a
// whole valid date is no date at all, and one reading for the box and the calendar.

#include <QDate>
#include <QString>

namespace kv {

// The parts of a date box, in the order they are shown and typed.
enum class DatePart { Year, Month, Day };

// The date `typed` names in a box showing `shown` whose parts run from the year to `last`, typed
// from part `first` on (the part the box had selected), or an invalid QDate.
// With separators ("-", "/", ".", a blank, their full-width forms) the clerk ends each part: the year
// is its four digits, a month or day one or two (2025-1-1, 2025/03/15, and a separator after the
// last part only ends it). Without one, a part ends as soon as no further digit could belong to it
// (20250315, 2025315 is 15 March, 2025115 the 5th of November, 2025131 the 31st of January).
// The first part alone keeps the others as shown (a day the month then lacks becomes its last);
// otherwise every part up to `last` is typed, and a day the month does not have, a month or day out
// of range, a short year and anything else are refused. Full-width digits read as ASCII.
// A typing that starts with a year (four digits and a separator, or more than four digits) is a
// whole date read from the year, wherever it started; 年, 月 and 日 end their own parts, as the
// boxes show them ("2025年3月15日"); a run of blanks is one separator, and blanks beside 年, 月 or
// 日 are none ("2025年  05月", "2025 年 3 月 15 日"), so every text a box shows reads back; two
// digits alone in the month part are the month; six digits that also name a date with a two-digit
// year are refused (250315: 2025-3-15 or 2503-1-5?).
QDate typedDate(const QString &typed, QDate shown, DatePart first = DatePart::Year, DatePart last = DatePart::Day);
// Whether `typed` starts with a year, so that it is a whole date from the year wherever it was typed.
bool typedFromTheYear(const QString &typed);

} // namespace kv
