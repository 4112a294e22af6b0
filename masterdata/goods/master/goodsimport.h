#pragma once
// The goods import: the first worksheet of an .xls workbook in the twelve-column layout, checked
// whole and then written in one transaction, all rows or none, by the master-list import run.

#include "masterdata/masterlist/masterimport.h"
#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

#include "platform/workbook.h"

namespace kv::goods {

// The first worksheet of a workbook, every cell as trimmed text.
using XlsSheet = WorkbookSheet;

struct ImportOptions {
    bool autoNumber = true;        // 自动生成编号
    bool askDuplicateName = true;  // 名称重复提示
    QString snMask = QStringLiteral("0.##");
    QString djMask = QStringLiteral("0.##");
};

// "数据导入成功!", a refusal, or empty when nothing was to import; the goods rows stored.
using ImportOutcome = masterlist::ImportOutcome;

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
