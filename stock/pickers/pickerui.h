#pragma once
// Small pieces the line pickers' windows share: their tool-bar buttons, grid columns and the red
// rows of stopped goods.

#include "platform/grid/listgrid.h"

#include <QString>

class QCheckBox;
class QToolButton;
class QWidget;

namespace kv::pickerui {

QToolButton *barButton(const QString &text, const QString &name, QWidget *parent, int width = 50);
GridColumn column(const char *field, const char *title, int width, ColumnKind kind = ColumnKind::Text);
// The first column's two footer rows: "记录数" and the row count.
void countFooters(GridColumn &c);
// Stopped goods (spty "Y") in red.
void colourStopped(ListGrid *grid);
// The flat, sky-blue look of the pickers' grids.
void styleGrid(ListGrid *grid);
QCheckBox *continuousBox(QWidget *parent);

} // namespace kv::pickerui
