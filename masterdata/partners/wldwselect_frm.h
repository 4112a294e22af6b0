#pragma once
// 往来单位信息 as a picker (Tsp_wldwselect_frm): the partner list without import, print, export and
// layout file, whose 选中 leaves the current partner in PickedPartner. Its add, modify and query
// dialogs are the list's, aimed at the picker's dataset.

#include "partnerpane.h"
#include "masterdata/masterlist/masterpicker.h"

namespace kv::partners {

class Tsp_wldwselect_frm : public masterlist::MasterPicker {
    Q_OBJECT
public:
    explicit Tsp_wldwselect_frm(Database &db, QWidget *parent = nullptr);

    PartnerPane *pane;
    PartnerDataset &dataset() { return pane->dataset(); }

protected:
    int &pickStatus() override;
    void take(const QVariantMap &row) override;
    void showEvent(QShowEvent *e) override;
};

} // namespace kv::partners
