#pragma once
// A date typed as digits in one go (in a date box's open calendar): the forms a clerk types into
// the date box itself, read strictly, so that what is not a whole valid date is no date at all.

#include <QDate>
#include <QString>

namespace kv {

// The date `typed` names, or an invalid QDate. Taken: a four-digit year, then month and day, each
// section ended by a separator ("-", "/", ".", a blank, their full-width forms) or, without one, as
// soon as no further digit could belong to it (20250315, 2025315, 2025-3-15, 2025/03/15); a year
// alone keeps `from`'s month and day (29 February becomes the 28th where the year has none).
// Full-width digits read as ASCII. A year and month without a day, a month or day out of range, a
// day the month does not have and anything else are refused.
QDate typedDate(const QString &typed, QDate from);

} // namespace kv
