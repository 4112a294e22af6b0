#pragma once
// The partner import: the first worksheet of an .xls workbook in the 21-column layout (the partner,
// then at most one contact), read through FreeXL to its real last row and written in one
// transaction, every row or none.

#include "platform/db.h"
#include "platform/workbook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace kv::partners {

// The first worksheet, every cell as trimmed text (the reader every import shares).
using PartnerSheet = WorkbookSheet;

inline constexpr int kPartnerSheetColumns = 21;
inline const QString kMissingColumns = QStringLiteral(
    "Excel表的列数不够,往来单位信息应有21列:往来单位编号,往来单位名称,分类名称,地址,电话,传真,邮编,企业规模,企业性质,"
    "所在地区,所属行业,结帐方式,交易状态,经营产品,备注,联系人姓名,联系电话,部门,职位,性别,联系人备注!");
inline const QString kImportError = QStringLiteral("导入数据时出现错误!");
inline const QString kImportDone = QStringLiteral("数据导入成功!");

struct ImportOptions {
    bool autoNumber = true;        // 自动生成编号
    bool askDuplicateName = true;  // 名称重复提示
};

struct ImportOutcome {
    bool committed = false;
    QString message;               // kImportDone, the failing row's message, or empty (nothing to import)
    QList<QVariantMap> rows;       // the partner rows stored, in sheet order (committed only)
    int contacts = 0;              // contacts stored
};

class PartnerImporter {
public:
    PartnerImporter(Database &db, const ImportOptions &options) : m_db(db), m_options(options) {}
    // Asked when the name exists already; true (Yes) skips the row.
    std::function<bool(const QString &question)> ask;
    // Once before the first row with the bar's maximum (rows − 1), and once per imported row.
    std::function<void(int maximum)> started;
    std::function<void()> step;
    ImportOutcome run(const PartnerSheet &sheet);
private:
    Database &m_db;
    ImportOptions m_options;
};

} // namespace kv::partners
