#pragma once
// A list grid as the data of a print template: every field of its rows (the grid's columns as the
// grid shows them), rows in the grid's display order, sums of its number columns as its footers.

#include "platform/report/report.h"

namespace kv {
class ListGrid;
}

namespace kv::report {

Data dataFromGrid(const ListGrid &grid);

// A plain template over the grid's shown columns: a title, the data band and a page footer.
Template templateForGrid(const ListGrid &grid, const QString &title);

} // namespace kv::report
