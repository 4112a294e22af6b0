#pragma once
// The partner import: the first worksheet of an .xls workbook in the 21-column layout (the partner,
// then at most one contact), read through FreeXL to its real last row and written in one
// transaction, every row or none, by the master-list import run.

#include "masterdata/masterlist/masterimport.h"

namespace kv::partners {

// The first worksheet, every cell as trimmed text (the reader every import shares).
using PartnerSheet = WorkbookSheet;

// The sheet's columns, as the standard workbook heads them; a narrower sheet reads its missing
// cells as empty.
inline const QStringList kPartnerSheetHeaders = QStringLiteral(
    "往来单位编号,往来单位名称,分类名称,地址,电话,传真,邮编,企业规模,企业性质,所在地区,所属行业,结帐方式,交易状态,经营产品,备注,"
    "联系人姓名,联系电话,部门,职位,性别,联系人备注").split(QLatin1Char(','));
inline constexpr int kPartnerSheetColumns = 21;
using masterlist::kImportDone;
using masterlist::kImportError;
using masterlist::ImportOptions;  // 自动生成编号, 名称重复提示

struct ImportOutcome : masterlist::ImportOutcome {
    int contacts = 0;              // contacts stored
};

// The partner columns, the look-ups of the category, region, industry and settlement method by
// name, the contact of the row, and the partner messages.
const masterlist::ImportSpec &partnerImport();

class PartnerImporter : public masterlist::MasterImporter {
public:
    PartnerImporter(Database &db, const ImportOptions &options) : MasterImporter(partnerImport(), db, options) {}
    ImportOutcome run(const PartnerSheet &sheet)
    {
        ImportOutcome out;
        static_cast<masterlist::ImportOutcome &>(out) = MasterImporter::run(sheet);
        out.contacts = out.extras;
        return out;
    }
};

} // namespace kv::partners
