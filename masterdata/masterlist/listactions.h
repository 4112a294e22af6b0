#pragma once
// What the buttons of a master list and its picker do with the rows they show: open the import,
// add, modify and query dialogs aimed at those rows, and delete the current row. One set per
// master list serves its list, its picker and (staff) the shell's operator-creation picker.

#include "shell/staffforms.h"

#include <QString>

namespace kv::masterlist {

using kv::RowsForm;

inline const QString kNoRowToModify = QStringLiteral("没有要修改的数据!");
inline const QString kNoRowToDelete = QStringLiteral("没有要删除的数据!");
inline const QString kNoRowChosen = QStringLiteral("没有选中数据!");
inline const QString kAskDelete = QStringLiteral("真的要删除这条数据吗?");
inline const QString kDeleteError = QStringLiteral("删除数据时出现错误!");

struct ListActions {
    RowsForm importRows;  // 导入 (lists only)
    RowsForm add;
    RowsForm modify;
    RowsForm remove;
    RowsForm query;
};

// A dialog created over the rows, shown modally and freed; a failure on the way is ignored.
RowsForm dialogForm(RowsForm show);
// The same, answering an empty list with "没有要修改的数据!".
RowsForm modifyForm(RowsForm show);
// 删除: "没有要删除的数据!" on an empty list; `refuse` (before the question) and `remove` (after
// "真的要删除这条数据吗?" was answered Yes) take the current row's code and answer a message to show,
// empty when they pass; the row leaves the list once removed.
RowsForm deleteForm(const QString &codeColumn, std::function<QString(Database &, const QString &code)> refuse,
                    std::function<QString(Database &, const QString &code)> remove);

} // namespace kv::masterlist
