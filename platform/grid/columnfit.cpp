/*
 * Works out in pixels how wide a column must be to show its texts whole, and widens it when asked.
 * The caller makes one TextMeasure per font, since its advance table belongs to that font, and
 * feeds it a column's texts. The scans over stored rows avoid measuring dates by bounding them
 * with a form's widest digits, and they return bare text widths. numberCellsWidth instead reads
 * the view's model and already includes the cell's margins, so its result can go straight to
 * widenColumn.
 */
#include "platform/grid/columnfit.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace kv {

TextMeasure::TextMeasure(const QFont &font) : m_fm(font)
{
    // Slots outside 32..126 stay 0, so width() and formBound() must send those characters to the
    // font instead of the table.
    for (int c = 32; c < 127; ++c)
        m_ascii[c] = m_fm.horizontalAdvance(QChar(c));
    // Digits may differ in width in some fonts; the widest one stands for any digit in the bounds.
    for (char d = '0'; d <= '9'; ++d)
        m_digit = std::max(m_digit, m_ascii[d]);
}

int TextMeasure::width(const QString &text) const
{
    int w = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        w += u >= 32 && u < 127 ? m_ascii[u] : m_fm.horizontalAdvance(ch);
    }
    return w;
}

int TextMeasure::numberBound(double value, int decimals) const
{
    // Adding 1 covers a carry from rounding: 999.5 gives 1000.5 and so four digits, enough for
    // "1000".
    const double whole = std::fabs(value) + 1;
    int digits = 1;
    // The cap of 400 ends the loop for an infinite value, where p itself reaches infinity and the
    // test would hold forever.
    for (double p = 10; whole >= p && digits < 400; p *= 10)
        ++digits;
    return (std::signbit(value) ? m_ascii['-'] : 0) + (digits + decimals) * m_digit + (decimals > 0 ? m_ascii['.'] : 0);
}

int TextMeasure::formBound(const QString &text) const
{
    int w = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        w += u >= '0' && u <= '9' ? m_digit : u >= 32 && u < 127 ? m_ascii[u] : m_fm.horizontalAdvance(ch);
    }
    return w;
}

void TextMeasure::add(const QString &text)
{
    const int w = width(text);
    // An empty text has width 0 and is never kept, so m_widestText stays empty until something
    // visible is added.
    if (w > m_widest) {
        m_widest = w;
        m_widestText = text;
    }
}

int TextMeasure::widest() const
{
    // A whole text may be wider than its characters one by one (kerning, shaping).
    return m_widestText.isEmpty() ? 0 : std::max(m_widest, m_fm.horizontalAdvance(m_widestText));
}

bool isFixedFormField(const QString &field)
{
    return field.endsWith(QLatin1String("bh"), Qt::CaseInsensitive) || field.endsWith(QLatin1String("txm"), Qt::CaseInsensitive);
}

bool isPhoneField(const QString &field)
{
    // Whole names are compared here, not endings, so a longer name that merely ends in "dh" does
    // not match.
    static const QStringList phones{QStringLiteral("dh"), QStringLiteral("cz"), QStringLiteral("lxdh"), QStringLiteral("lxr_lxdh"),
                                    QStringLiteral("gscz")};
    return phones.contains(field, Qt::CaseInsensitive);
}

bool isStoredDate(const QString &text)
{
    const qsizetype n = text.size();
    // The length test comes first because the fixed positions below are read unchecked, up to
    // index 9 or 18.
    if (n != 10 && n != 19)
        return false;
    const QChar *c = text.constData();
    auto number = [c](int at, int digits, int *value) {
        *value = 0;
        for (int i = at; i < at + digits; ++i) {
            if (c[i] < QLatin1Char('0') || c[i] > QLatin1Char('9'))
                return false;
            *value = *value * 10 + (c[i].unicode() - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    // Digits alone are not enough: "2023-02-30" has the right form but fails QDate::isValid, so
    // callers measure it as ordinary text.
    if (!number(0, 4, &y) || c[4] != QLatin1Char('-') || !number(5, 2, &m) || c[7] != QLatin1Char('-') || !number(8, 2, &d)
        || !QDate::isValid(y, m, d))
        return false;
    if (n == 10)
        return true;
    int h = 0, mi = 0, s = 0;
    return c[10] == QLatin1Char(' ') && number(11, 2, &h) && c[13] == QLatin1Char(':') && number(14, 2, &mi) && c[16] == QLatin1Char(':')
        && number(17, 2, &s) && QTime::isValid(h, mi, s);
}

int datesWidth(TextMeasure &measure, const QList<QVariantList> &rows, int field, const QString &form,
               const std::function<QString(const QVariant &)> &shown)
{
    bool anyDate = false;
    for (const QVariantList &row : rows) {
        if (field >= row.size())
            continue;
        const QVariant &v = row.at(field);
        if (v.isNull())
            continue;
        bool date = false;
        switch (v.typeId()) {
        case QMetaType::QDateTime: {
            const int y = v.toDateTime().date().year();
            // A year outside 0..9999 does not fit a four-digit form, so such a value is measured
            // through shown() instead.
            date = y >= 0 && y <= 9999;
            break;
        }
        case QMetaType::QDate: {
            const int y = v.toDate().year();
            date = y >= 0 && y <= 9999;
            break;
        }
        case QMetaType::QString:
            date = isStoredDate(v.toString());
            break;
        default:
            break;
        }
        if (date)
            anyDate = true;
        else
            measure.add(shown(v));
    }
    return std::max(measure.widest(), anyDate ? measure.formBound(form) : 0);
}

int storedDatesWidth(TextMeasure &measure, const QList<QVariantList> &rows, int field)
{
    bool dates = false, days = false, times = false;
    QString last;
    for (const QVariantList &row : rows) {
        if (field >= row.size())
            continue;
        const QVariant &v = row.at(field);
        if (v.isNull())
            continue;
        const QString s = v.toString();
        // Comparing the data pointer and size spots a shared string without reading its
        // characters. Keeping it in `last` holds the buffer alive, so its address cannot be reused
        // by a different text.
        if (s.isEmpty() || (s.constData() == last.constData() && s.size() == last.size()))
            continue;
        last = s;
        const bool date = v.typeId() == QMetaType::QString && isStoredDate(s);
        // Only the first non-empty text can end the scan here; once a date has been seen, later
        // texts that are no dates are measured.
        if (!dates && !date)
            return 0;
        dates = true;
        if (!date)
            measure.add(s);
        else if (s.size() == 10)
            days = true;
        else
            times = true;
    }
    const int day = days ? measure.formBound(QStringLiteral("0000-00-00")) : 0;
    const int time = times ? measure.formBound(QStringLiteral("0000-00-00 00:00:00")) : 0;
    return std::max({measure.widest(), day, time});
}

int cellWidthFor(const QTableView *view, int textWidth)
{
    // Zero means nothing to fit and must stay zero, or an empty column would be widened to its
    // margins.
    if (textWidth <= 0)
        return 0;
    // The item delegate keeps a margin each side of the text; the grid line takes a pixel; two more
    // for advances that are not whole pixels.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // With a style margin of 2 and the grid shown, a 50 pixel text needs 50 + 6 + 1 + 2 = 59.
    return textWidth + 2 * margin + (view->showGrid() ? 1 : 0) + 2;
}

int numberCellsWidth(const QTableView *view, int column)
{
    const QAbstractItemModel *m = view->model();
    if (!m)
        return 0;
    TextMeasure measure(view->font());
    const bool fixedForm = m->headerData(column, Qt::Horizontal, FixedFormRole).toBool();
    bool any = false;
    for (int r = 0, n = m->rowCount(); r < n; ++r) {
        const QModelIndex i = m->index(r, column);
        const QVariant align = m->data(i, Qt::TextAlignmentRole);
        // Alignment is tested cell by cell, so a column may mix numbers and left-aligned texts and
        // only the numbers count.
        if (!fixedForm && (!align.isValid() || !(Qt::Alignment(align.toInt()) & Qt::AlignRight)))
            continue;
        any = true;
        measure.add(m->data(i, Qt::DisplayRole).toString());
    }
    return any ? cellWidthFor(view, measure.widest()) : 0;
}

bool widenColumn(QTableView *view, int column, int width)
{
    // A hidden column is left alone whatever the width asked; an equal width returns false, so
    // callers do not refresh for nothing.
    if (view->isColumnHidden(column) || width <= view->columnWidth(column))
        return false;
    view->setColumnWidth(column, width);
    return true;
}

} // namespace kv
