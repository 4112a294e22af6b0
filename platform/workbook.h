#pragma once
// The first worksheet of an .xls workbook (read by korvane-xlsread), as the imports use it: every cell
// as trimmed text, rows and columns counted from 1, down to the sheet's real last row.

#include <QList>
#include <QString>
#include <QStringList>

namespace kv {

inline const QString kNotWorkbookMessage =
    QStringLiteral("打开Excel文件时出现错误,这个文件不是Excel表或者已经损坏!");

class WorkbookSheet {
public:
    // False with kNotWorkbookMessage (or the given message) when the file is no workbook the reader
    // can read whole; nothing of it is kept then.
    bool open(const QString &path, QString *error = nullptr, const QString &failMessage = kNotWorkbookMessage);
    int rows() const { return static_cast<int>(m_cells.size()); }
    int columns() const { return m_columns; }
    // Row and column from 1; empty outside the sheet.
    QString cell(int row, int column) const;
    // A sheet from texts (row 1 is the header), for callers and tests that have the cells already.
    static WorkbookSheet fromRows(const QList<QStringList> &rows);
private:
    QList<QStringList> m_cells;
    int m_columns = 0;
};

// The checks of an import's path field before anything is read: the message, or empty.
QString checkImportPath(const QString &path);

} // namespace kv
