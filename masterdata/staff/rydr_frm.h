#pragma once
// 导入人员信息: staff from the first worksheet of an .xls workbook into the list's dataset, all rows
// or none, with the progress window.

#include "staffimport.h"

namespace kv::staff {

class Tsp_rydr_frm : public masterlist::MasterImportDialog {
    Q_OBJECT
public:
    explicit Tsp_rydr_frm(GridDataset &target, QWidget *parent = nullptr);
};

} // namespace kv::staff
