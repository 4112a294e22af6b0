#pragma once
// The first worksheet of an .xls workbook (read by korvane-xlsread), as the imports use it: every cell
// as the sheet shows it (a formula as its stored result), without leading and trailing blanks, rows
// and columns counted from 1, down to the sheet's real last row.

#include <QList>
#include <QString>
#include <QHash>
#include <QStringList>

namespace kv {

// A text without its leading and trailing blanks (spaces and control characters); other white
// space, such as the full-width U+3000, stays.
QString trimBlanks(const QString &text);

inline const QString kNotWorkbookMessage =
    QStringLiteral("打开Excel文件时出现错误,这个文件不是Excel表或者已经损坏!");

class WorkbookSheet {
public:
    // False with kNotWorkbookMessage (or the given message) when the file is no workbook the reader
    // can read whole; nothing of it is kept then.
    bool open(const QString &path, QString *error = nullptr, const QString &failMessage = kNotWorkbookMessage);
    int rows() const { return static_cast<int>(m_cells.size()); }
    int columns() const { return m_columns; }
    // Row and column from 1; empty outside the sheet and for a formula without a stored result.
    QString cell(int row, int column) const;
    // False for a formula cell saved without its result, or with the "empty text" of a workbook
    // none of whose formulas was calculated (a program that does not calculate wrote it): what the
    // sheet shows there is not known. Excel's "" in a calculated workbook is an empty cell.
    bool hasValue(int row, int column) const;
    // What the import says of such a cell: "第5行第2列(B5)...".
    QString noValueMessage(int row, int column) const;
    // The first cell from `fromRow` on (by rows, then columns) whose formula has no value because
    // the workbook was saved uncalculated; false when there is none.
    bool firstUncalculated(int fromRow, int *row, int *column) const;
    // A sheet from texts (row 1 is the header), for callers and tests that have the cells already.
    static WorkbookSheet fromRows(const QList<QStringList> &rows);
private:
    QList<QStringList> m_cells;
    int m_columns = 0;
    QHash<quint64, bool> m_noValue;  // (row << 32) | column -> the workbook was saved uncalculated
};

// The checks of an import's path field before anything is read: the message, or empty.
QString checkImportPath(const QString &path);

} // namespace kv
