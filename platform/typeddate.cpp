#include "platform/typeddate.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace kv {

namespace {

bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case '-': case '/': case '.': case ' ':
    case 0xFF0D: case 0xFF0F: case 0xFF0E: case 0x3000:  // －／．and the ideographic blank
    case 0x5E74: case 0x6708: case 0x65E5:  // 年月日, as the boxes show a date
        return true;
    default:
        return false;
    }
}

// 年, 月 and 日 end only their own part; the other separators end any.
bool endsPart(QChar separator, int part)
{
    switch (separator.unicode()) {
    case 0x5E74:
        return part == int(DatePart::Year);
    case 0x6708:
        return part == int(DatePart::Month);
    case 0x65E5:
        return part == int(DatePart::Day);
    default:
        return true;
    }
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c.unicode() == 0x3000;
}

bool isDateWord(QChar c)
{
    return c.unicode() == 0x5E74 || c.unicode() == 0x6708 || c.unicode() == 0x65E5;
}

// A run of blanks is one separator, and none beside 年, 月 or 日: the boxes show "2025年  05月",
// and "2025 年 3 月 15 日" is written so too.
QString oneSeparatorEach(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (!isBlank(text.at(i))) {
            out += text.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && isBlank(text.at(end)))
            ++end;
        const bool besideWord = (!out.isEmpty() && isDateWord(out.back())) || (end < text.size() && isDateWord(text.at(end)));
        if (!besideWord)
            out += QLatin1Char(' ');
        i = end;
    }
    return out;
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
int number(QStringView digits, int most)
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

// The parts' values, from the first typed on, with separators: each part is what lies between
// them (the year its first four digits, whatever follows them); empty when a part is malformed or
// a 年, 月 or 日 follows another part than its own.
QList<int> partsBetweenSeparators(const QString &text, DatePart first)
{
    QList<int> values;
    QStringView rest(text);
    int part = int(first);
    if (first == DatePart::Year) {
        const int year = number(rest.left(4), 4);
        if (year < 0)
            return {};
        values << year;
        rest = rest.mid(4);
        // The year ends by its fourth digit; a separator after it only confirms it.
        if (!rest.isEmpty() && isSeparator(rest.front())) {
            if (!endsPart(rest.front(), part))
                return {};
            rest = rest.mid(1);
        }
        if (rest.isEmpty())
            return values;
        ++part;
    }
    QList<QStringView> pieces;
    QList<QChar> ends;  // the separator after each piece, if any
    qsizetype from = 0;
    for (qsizetype i = 0; i <= rest.size(); ++i)
        if (i == rest.size() || isSeparator(rest.at(i))) {
            pieces << rest.mid(from, i - from);
            ends << (i < rest.size() ? rest.at(i) : QChar());
            from = i + 1;
        }
    // A separator after the last part only ends it.
    if (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    for (qsizetype i = 0; i < pieces.size(); ++i, ++part) {
        const int value = number(pieces.at(i), 2);
        if (value < 0 || (!ends.at(i).isNull() && !endsPart(ends.at(i), part)))
            return {};
        values << value;
    }
    return values;
}

// The parts' values, from the first typed on, of digits alone: a part ends as soon as no further
// digit could belong to it; empty when a digit is left over or the text is no digits.
QList<int> partsOfDigits(const QString &text, DatePart first, DatePart last)
{
    QList<int> values;
    int i = 0;
    const int n = int(text.size());
    for (int part = int(first); part <= int(last) && i < n; ++part) {
        if (part == int(DatePart::Year)) {
            const int year = number(QStringView(text).mid(i, 4), 4);
            if (year < 0 || n - i < 4)
                return {};
            values << year;
            i += 4;
        } else if (part == int(DatePart::Month) && part == int(first) && n == 2) {
            // Two digits typed in the month part are the month, not a month and a day.
            values << number(text, 2);
            i = n;
        } else if (part == int(DatePart::Month)) {
            const int d = digitOf(text.at(i++));
            if (d < 0)
                return {};
            int month = d;
            // A 0 or 1 may be the first digit of 01-12.
            if (i < n && (d == 0 || d == 1)) {
                const int e = digitOf(text.at(i));
                if (e >= 0 && d * 10 + e >= 1 && d * 10 + e <= 12) {
                    month = d * 10 + e;
                    ++i;
                }
            }
            values << month;
        } else {
            // The day takes what is left.
            const int day = number(QStringView(text).mid(i), 2);
            if (day < 0)
                return {};
            values << day;
            i = n;
        }
    }
    return i == n ? values : QList<int>();
}

} // namespace

bool typedFromTheYear(const QString &typed)
{
    const QString text = typed.trimmed();
    qsizetype digits = 0;
    while (digits < text.size() && digitOf(text.at(digits)) >= 0)
        ++digits;
    return digits > 4 || (digits == 4 && digits < text.size() && isSeparator(text.at(digits)));
}

QDate typedDate(const QString &typed, QDate shown, DatePart first, DatePart last)
{
    const QString text = oneSeparatorEach(typed.trimmed());
    if (text.isEmpty() || int(first) > int(last))
        return {};
    // A whole date is read whole, wherever its typing started.
    if (first != DatePart::Year && typedFromTheYear(text))
        first = DatePart::Year;
    const bool separated = std::any_of(text.begin(), text.end(), isSeparator);
    // Six digits that name a date with a two-digit year (250315) name another with a one-digit
    // month and day (2503-1-5): only a guess tells which.
    if (!separated && first == DatePart::Year && last == DatePart::Day && text.size() == 6) {
        const QStringView digits(text);
        if (QDate(2000 + number(digits.left(2), 2), number(digits.mid(2, 2), 2), number(digits.mid(4), 2)).isValid())
            return {};
    }
    const QList<int> parts = separated ? partsBetweenSeparators(text, first) : partsOfDigits(text, first, last);
    const int wanted = int(last) - int(first) + 1;
    // The first part alone keeps the others; else every part is typed.
    if (parts.isEmpty() || (parts.size() != 1 && parts.size() != wanted) || parts.size() > wanted)
        return {};
    if (!shown.isValid() && parts.size() < 3)
        return {};
    int value[3] = {shown.year(), shown.month(), shown.day()};
    for (int i = 0; i < parts.size(); ++i)
        value[int(first) + i] = parts.at(i);
    const int year = value[0], month = value[1];
    if (month < 1 || month > 12)
        return {};
    const QDate firstOfMonth(year, month, 1);
    if (!firstOfMonth.isValid())
        return {};
    // A day kept from the box, not typed, becomes the month's last where the month has fewer.
    const bool dayTyped = int(first) + parts.size() - 1 >= int(DatePart::Day);
    const int day = dayTyped ? value[2] : qMin(value[2], firstOfMonth.daysInMonth());
    return QDate(year, month, day);
}

} // namespace kv
