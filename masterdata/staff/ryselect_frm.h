#pragma once
// 人员信息 as a picker: the staff list without print, export and import, whose 选中 returns the
// current row in PickedPerson. Its add, modify and query dialogs are the list's, aimed at its rows.

#include "staffpane.h"
#include "masterdata/masterlist/masterpicker.h"

namespace kv::staff {

class Tsp_ryselect_frm : public masterlist::MasterPicker {
    Q_OBJECT
public:
    explicit Tsp_ryselect_frm(Database &db, QWidget *parent = nullptr);

    StaffPane *pane;
    StaffDataset &dataset() { return pane->dataset(); }

protected:
    int &pickStatus() override;
    void take(const QVariantMap &row) override;
};

} // namespace kv::staff
