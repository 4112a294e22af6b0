#pragma once
// The staff import: the first worksheet of an .xls workbook (number, name, department name, post,
// remark; missing cells of a narrower sheet read as empty), read through FreeXL to its real last row and written in one transaction, all or nothing,
// by the master-list import run.

#include "masterdata/masterlist/masterimport.h"

namespace kv::staff {

// The first worksheet, every cell as trimmed text.
using StaffSheet = WorkbookSheet;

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
