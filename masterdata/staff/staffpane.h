#pragma once
// What the staff list and the staff pickers share: the master-list pane over the department tree
// and the staff grid, with its rows and filters.

#include "staffrules.h"
#include "masterdata/masterlist/masterpane.h"

namespace kv::staff {

class StaffPane : public masterlist::MasterPane {
    Q_OBJECT
public:
    explicit StaffPane(Database &db, QWidget *parent = nullptr);

    StaffDataset &dataset() { return static_cast<StaffDataset &>(rows()); }
    QString selectedDepartment() const { return selectedNode(); }
    bool selectDepartment(const QString &code) { return selectNode(code); }
};

} // namespace kv::staff
