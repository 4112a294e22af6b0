#pragma once
// The goods import: the first worksheet of an .xls workbook in the twelve-column layout, read
// through FreeXL and written in one transaction, all rows or none.

#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace kv::goods {

// The first worksheet of a workbook, every cell as trimmed text.
class XlsSheet {
public:
    // False with a readable error when the file is no workbook FreeXL can read.
    bool open(const QString &path, QString *error = nullptr);
    // The sheet's real last row and column (1-based counts).
    int rows() const { return static_cast<int>(m_cells.size()); }
    int columns() const { return m_columns; }
    // Row and column from 1; empty outside the sheet.
    QString cell(int row, int column) const;
    // Builds a sheet from texts (row 1 is the header), for callers that have the cells already.
    static XlsSheet fromRows(const QList<QStringList> &rows);
private:
    QList<QStringList> m_cells;
    int m_columns = 0;
};

// The checks of the path field before anything is read; the message or empty.
QString checkImportPath(const QString &path);

struct ImportOptions {
    bool autoNumber = true;        // 自动生成编号
    bool askDuplicateName = true;  // 名称重复提示
    QString snMask = QStringLiteral("0.##");
    QString djMask = QStringLiteral("0.##");
};

struct ImportOutcome {
    bool committed = false;
    QString message;            // "数据导入成功!", a refusal, or empty when nothing was to import
    QList<QVariantMap> rows;    // the goods rows stored, in sheet order (empty unless committed)
};

class GoodsImporter {
public:
    GoodsImporter(Database &db, const ImportOptions &options) : m_db(db), m_options(options) {}
    // Asked for a name that exists already; true (Yes) skips the row.
    std::function<bool(const QString &question)> ask;
    // Called once before the first row with the bar's maximum, and once per imported row.
    std::function<void(int maximum)> started;
    std::function<void()> step;
    ImportOutcome run(const XlsSheet &sheet);
private:
    Database &m_db;
    ImportOptions m_options;
};

} // namespace kv::goods
