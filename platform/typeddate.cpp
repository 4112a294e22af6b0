#include "platform/typeddate.h"

#include <QStringList>

#include <algorithm>

namespace kv {

namespace {

bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case '-': case '/': case '.': case ' ':
    case 0xFF0D: case 0xFF0F: case 0xFF0E: case 0x3000:  // －／．and the ideographic blank
        return true;
    default:
        return false;
    }
}

int digitOf(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)  // ０-９
        return c.unicode() - 0xFF10;
    return -1;
}

// The value of a run of 1 to `most` digits, or -1.
int number(const QString &digits, int most)
{
    if (digits.isEmpty() || digits.size() > most)
        return -1;
    int value = 0;
    for (const QChar c : digits) {
        const int d = digitOf(c);
        if (d < 0)
            return -1;
        value = value * 10 + d;
    }
    return value;
}

QDate yearAlone(int year, QDate from)
{
    if (!from.isValid())
        return {};
    const QDate first(year, from.month(), 1);
    return first.isValid() ? QDate(year, from.month(), qMin(from.day(), first.daysInMonth())) : QDate();
}

} // namespace

QDate typedDate(const QString &typed, QDate from)
{
    const QString text = typed.trimmed();
    if (text.size() < 4 || number(text.left(4), 4) < 0)
        return {};
    const int year = number(text.left(4), 4);
    const QString rest = text.mid(4);
    if (rest.isEmpty())
        return yearAlone(year, from);

    // With separators the clerk ended each section: year, month and day, nothing more.
    if (std::any_of(rest.begin(), rest.end(), isSeparator)) {
        QString parts = rest;
        for (QChar &c : parts)
            if (isSeparator(c))
                c = QLatin1Char('-');
        // The year ends by its fourth digit; a separator after it only confirms it.
        if (parts.startsWith(QLatin1Char('-')))
            parts.remove(0, 1);
        const QStringList md = parts.split(QLatin1Char('-'));
        if (md.size() != 2)
            return {};
        const int month = number(md[0], 2), day = number(md[1], 2);
        return month < 0 || day < 0 ? QDate() : QDate(year, month, day);
    }

    // Digits alone: a section ends as soon as no further digit could belong to it, as in the date
    // box (2025315 is 15 March, 2025115 the 5th of November); the day takes what is left.
    int i = 0;
    int month = digitOf(rest[i++]);
    if (month < 0)
        return {};
    if (i < rest.size() && (month == 0 || month == 1)) {
        const int d = digitOf(rest[i]);
        if (d >= 0 && month * 10 + d <= 12) {
            month = month * 10 + d;
            ++i;
        }
    }
    const int day = number(rest.mid(i), 2);
    return day < 0 ? QDate() : QDate(year, month, day);
}

} // namespace kv
