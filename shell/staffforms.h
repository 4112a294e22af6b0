#pragma once
// The staff forms that the shell's own staff picker (the rights editor's operator-creation picker,
// also the operation-log query's ▼) opens: 添加, 修改, 删除 and 查询 of a staff member, each aimed
// at the picker's rows. The forms belong to the staff master data, a layer above the shell; it
// registers them here at start-up, and the picker offers each button only while its form is
// registered.

#include "platform/grid/griddataset.h"

#include <functional>

class QWidget;

namespace kv {

// A form or action over the rows of a list or picker: it reads the current row, appends, replaces
// or removes rows, or replaces the rows by a query's. It answers an empty list with its own message.
using RowsForm = std::function<void(QWidget *parent, GridDataset &rows)>;

struct StaffForms {
    static RowsForm &add();     // 添加人员信息
    static RowsForm &modify();  // 修改人员信息 ("没有要修改的数据!" on an empty list)
    static RowsForm &remove();  // the staff list's delete: "没有要删除的数据!", "真的要删除这条数据吗?"
    static RowsForm &query();   // 查询人员信息
};

} // namespace kv
