#pragma once
// The staff import: the first worksheet of an .xls workbook (number, name, department name, post,
// remark), read through FreeXL to its real last row and written in one transaction, all or nothing.

#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace kv::staff {

// The first worksheet, every cell as trimmed text.
class StaffSheet {
public:
    // False with a message for the operator when the file is no workbook FreeXL can read whole.
    bool open(const QString &path, QString *error = nullptr);
    int rows() const { return static_cast<int>(m_cells.size()); }
    int columns() const { return m_columns; }
    // Row and column from 1; empty outside the sheet.
    QString cell(int row, int column) const;
    // A sheet from texts (row 1 is the header).
    static StaffSheet fromRows(const QList<QStringList> &rows);
private:
    QList<QStringList> m_cells;
    int m_columns = 0;
};

inline constexpr int kStaffSheetColumns = 5;
inline const QString kNotWorkbookMessage = QStringLiteral("打开Excel文件时出现错误,这个文件不是Excel表或者已经损坏!");
inline const QString kMissingColumnsMessage =
    QStringLiteral("Excel表的列数不够,人员信息应有5列:人员编号,人员姓名,所在部门,职位名称,备注!");
inline const QString kImportError = QStringLiteral("导入数据时出现错误!");
inline const QString kImportDone = QStringLiteral("数据导入成功!");

// The checks of the path before anything is read: the message, or empty.
QString checkImportPath(const QString &path);

struct ImportOptions {
    bool autoNumber = true;        // 自动生成编号
    bool askDuplicateName = true;  // 姓名重复提示
};

struct ImportOutcome {
    bool committed = false;
    QString message;               // kImportDone, the failing row's message, or empty (nothing to import)
    QList<QVariantMap> rows;       // the rows stored, in sheet order (committed only)
};

class StaffImporter {
public:
    StaffImporter(Database &db, const ImportOptions &options) : m_db(db), m_options(options) {}
    // Asked when the name exists already; true (Yes) skips the row.
    std::function<bool(const QString &question)> ask;
    // Once before the first row with the bar's maximum (rows − 1), and once per imported row.
    std::function<void(int maximum)> started;
    std::function<void()> step;
    ImportOutcome run(const StaffSheet &sheet);
private:
    Database &m_db;
    ImportOptions m_options;
};

} // namespace kv::staff
