#pragma once
// The staff import: the first worksheet of an .xls workbook (number, name, department name, post,
// remark), read through FreeXL to its real last row and written in one transaction, all or nothing,
// by the master-list import run.

#include "masterdata/masterlist/masterimport.h"

namespace kv::staff {

// The first worksheet, every cell as trimmed text.
using StaffSheet = WorkbookSheet;

inline constexpr int kStaffSheetColumns = 5;
inline const QString kMissingColumnsMessage =
    QStringLiteral("Excel表的列数不够,人员信息应有5列:人员编号,人员姓名,所在部门,职位名称,备注!");
using masterlist::kImportDone;
using masterlist::kImportError;
using masterlist::ImportOptions;  // 自动生成编号, 姓名重复提示
using masterlist::ImportOutcome;

// The staff columns, the department look-up by name and the staff messages.
const masterlist::ImportSpec &staffImport();

class StaffImporter : public masterlist::MasterImporter {
public:
    StaffImporter(Database &db, const ImportOptions &options) : MasterImporter(staffImport(), db, options) {}
};

} // namespace kv::staff
