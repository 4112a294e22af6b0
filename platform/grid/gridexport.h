#pragma once
// The 导出 of a list grid: the grid as pelmaro's export table, and dc_excel_01 run with the
// program's dialog service.

#include "package/export.h"
#include "platform/dialogs.h"

class QWidget;

namespace kv {

class ListGrid;

// Shown columns in display order with their titles, every row in display order as shown.
pelmaro::ExportTable exportTableOf(const ListGrid &grid);

// dc_excel_01 over the grid with the form's save dialog state (kept by the form between uses).
void exportGrid(const QString &title, FileDialogState &dialog, const ListGrid &grid, QWidget *parent = nullptr);

} // namespace kv
