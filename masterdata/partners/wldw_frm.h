#pragma once
// 往来单位信息: the partner list with the category tree, the status choice, the quick search and the
// contact tab; its add, modify, query and import dialogs write into its dataset. Print (partners,
// partners with their contacts), export and the column layout go through the grid kit.

#include "partnerpane.h"
#include "masterdata/masterlist/masterlistform.h"
#include "platform/report/report.h"

class QAction;
class QMenu;

namespace kv {
class GridPrint;
}

namespace kv::partners {

// The partner forms over a list's or picker's rows: 导入往来单位信息, 添加往来单位信息,
// 修改往来单位信息, the delete (refused while goods name the partner), 查询往来单位信息.
const masterlist::ListActions &partnerActions();

class Tsp_wldw_frm : public masterlist::MasterListForm {
    Q_OBJECT
public:
    explicit Tsp_wldw_frm(Database &db, QWidget *parent = nullptr);

    PartnerPane *pane;
    QMenu *printMenu;
    // 往来单位打印, 往来单位设计; 往来单位-联系人打印, 往来单位-联系人设计.
    QAction *printAction, *designAction, *contactPrintAction, *contactDesignAction;
    GridPrint *print() const { return m_print; }
    GridPrint *contactPrint() const { return m_contactPrint; }
    PartnerDataset &dataset() { return pane->dataset(); }

private:
    GridPrint *m_print;
    GridPrint *m_contactPrint;
};

// The data of 往来单位-联系人打印: each partner in the grid's order followed by its contacts.
report::Data partnerContactData(Database &db, const ListGrid &grid);

} // namespace kv::partners
