#pragma once
// 人员信息: the staff list with the department tree and the status choice; its add, modify, query
// and import dialogs write into its dataset. Print, export and the column layout go through the kit.

#include "staffpane.h"
#include "masterdata/masterlist/listactions.h"
#include "masterdata/masterlist/masterlistform.h"

class QAction;

namespace kv {
class GridPrint;
}

namespace kv::staff {

// The staff forms over a list's or picker's rows: 导入人员信息, 添加人员信息, 修改人员信息, the
// delete, 查询人员信息.
const masterlist::ListActions &staffActions();

class Tsp_ry_frm : public masterlist::MasterListForm {
    Q_OBJECT
public:
    explicit Tsp_ry_frm(Database &db, QWidget *parent = nullptr);

    StaffPane *pane;
    QAction *printAction, *designAction;
    GridPrint *print() const { return m_print; }
    StaffDataset &dataset() { return pane->dataset(); }

private:
    GridPrint *m_print;
};

} // namespace kv::staff
