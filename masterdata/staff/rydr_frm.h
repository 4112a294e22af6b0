#pragma once
// 导入人员信息: staff from the first worksheet of an .xls workbook into the list's dataset, all rows
// or none, with the progress window.

#include "staffimport.h"
#include "staffrules.h"
#include "shell/importdlg.h"

namespace kv::staff {

class Tsp_rydr_frm : public ImportDialog {
    Q_OBJECT
public:
    explicit Tsp_rydr_frm(StaffDataset &target, QWidget *parent = nullptr);
    bool runImport() override;

private:
    StaffDataset &m_target;
};

} // namespace kv::staff
