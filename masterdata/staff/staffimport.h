#pragma once
// The staff import: the first worksheet of an .xls workbook (number, name, department name, post,
// remark), read through FreeXL to its real last row and written in one transaction, all or nothing.

#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "platform/workbook.h"

namespace kv::staff {

// The first worksheet, every cell as trimmed text.
using StaffSheet = WorkbookSheet;

inline constexpr int kStaffSheetColumns = 5;
inline const QString kMissingColumnsMessage =
    QStringLiteral("Excel表的列数不够,人员信息应有5列:人员编号,人员姓名,所在部门,职位名称,备注!");
inline const QString kImportError = QStringLiteral("导入数据时出现错误!");
inline const QString kImportDone = QStringLiteral("数据导入成功!");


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
