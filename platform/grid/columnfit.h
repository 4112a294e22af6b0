#pragma once
// What a grid column needs to show its texts whole. Many texts are measured cheaply: digits and
// ASCII signs through a table of advances made once, the rest through the font; the widest text is
// measured once more as a whole. Widths only ever grow here: a column keeps the width its form or
// its saved layout gave it when that is enough.

#include <QFontMetrics>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>

class QTableView;

namespace kv {

class TextMeasure {
public:
    explicit TextMeasure(const QFont &font);
    int width(const QString &text) const;
    // Keeps the widest of the texts added.
    void add(const QString &text);
    // The widest text added, in pixels (0 when none).
    int widest() const;
    // The widest number of so many digits.
    int digitsWidth(int digits) const { return digits * m_digit; }
    // No text of the value under a mask of so many decimals is wider than this (as width() counts):
    // its sign, its whole digits and one more where rounding carries, a point and every decimal.
    int numberBound(double value, int decimals) const;
    // The widest text added so far, as width() counted it.
    int widestCounted() const { return m_widest; }
    // No text of the same form as `text` (any digit in place of each digit) is wider than this.
    int formBound(const QString &text) const;

private:
    QFontMetrics m_fm;
    std::array<int, 128> m_ascii{};
    int m_digit = 0;
    QString m_widestText;
    int m_widest = 0;
};

// Whether a text field holds texts of one fixed form that a cell must show whole: codes ("...bh")
// and barcodes ("...txm"). Dates and date-times are the other texts of fixed form.
bool isFixedFormField(const QString &field);
// Whether a text field holds telephone or fax numbers: shown whole like codes.
bool isPhoneField(const QString &field);
// Whether a text is a date as the database stores it ("yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", a real
// day and time), told by its characters alone: no parsing, no formatting.
bool isStoredDate(const QString &text);
// The widest text a date column shows (`form`: its format with a 0 for each digit, as
// "0000-00-00"). A date value, or a text stored as a date, shows in that form, so the form's widest
// digits bound it and it is never formatted; only another value goes through `shown` (the text its
// cell shows) to be measured. 0 when the column holds nothing.
int datesWidth(TextMeasure &measure, const QList<QVariantList> &rows, int field, const QString &form,
               const std::function<QString(const QVariant &)> &shown);
// The widest text a text column of stored dates shows (a report's dates as it made them: the day,
// or the day and its time): each stored date shows as it is, so the form of its length bounds it
// and it is never measured; any other text of such a column is measured as it is. A column whose
// first text is no stored date is no date column: 0, its texts keep the width it has. A run of
// rows that share one text (a document's lines share its date) is looked at once.
int storedDatesWidth(TextMeasure &measure, const QList<QVariantList> &rows, int field);
// A model's horizontal header answers true for this role on a column of fixed-form texts (see
// isFixedFormField), so that its cells are measured like the number cells.
constexpr int FixedFormRole = Qt::UserRole + 0x4b46;

// The column width a table view's cell needs to show a text of textWidth pixels whole.
int cellWidthFor(const QTableView *view, int textWidth);
// The widest text of the view's right-aligned (number) cells of a column, or of every cell of a
// fixed-form column (FixedFormRole), read from its model, as cellWidthFor gives it; 0 when the
// column holds no such cell. For models of a few hundred rows (the entry grids); the list grid
// measures its own rows.
int numberCellsWidth(const QTableView *view, int column);
// Widens a shown column to at least `width`; true when it grew.
bool widenColumn(QTableView *view, int column, int width);

} // namespace kv
