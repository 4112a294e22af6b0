/*
 * Attaches a StaffDataset to the shared master-list pane's grid.
 */
#include "staffpane.h"

namespace kv::staff {

StaffPane::StaffPane(Database &db, QWidget *parent) : MasterPane(staffList(), db, parent)
{
    setRows(std::make_unique<StaffDataset>(grid, db));
}

} // namespace kv::staff
