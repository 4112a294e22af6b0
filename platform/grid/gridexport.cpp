/*
 * Turns what a grid shows into a plain table of texts and hands it to the export routine. The
 * table is built first, so a failure there ends in a message before a save dialog opens. The
 * routine reaches the user through callbacks that run the program's own dialogs.
 */
#include "gridexport.h"
#include "listgrid.h"

#include <QDate>

namespace kv {

pelmaro::ExportTable exportTableOf(const ListGrid &grid)
{
    pelmaro::ExportTable table;
    const QList<int> cols = grid.visibleColumns();
    const auto &columns = grid.columns();
    for (int c : cols) {
        const GridColumn &gc = columns[c];
        const bool numeric = gc.kind == ColumnKind::Integer || gc.kind == ColumnKind::Quantity
                             || gc.kind == ColumnKind::Price || gc.kind == ColumnKind::Amount;
        table.columns.append({gc.title, numeric, gc.width});
    }
    const QList<int> order = grid.displayOrder();
    table.rows.reserve(order.size());
    const GridModel *model = grid.model();
    const RowSet &rs = grid.rows();
    QList<int> fieldOf;
    // Positions are looked up once per column instead of once per cell. A column whose field the
    // rows lack gets -1 and exports as empty text.
    for (int c : cols) fieldOf << rs.fieldIndex(columns[c].field);
    for (int row : order) {
        QStringList cells;
        cells.reserve(cols.size());
        const QVariantList &values = rs.rows[row];
        for (int i = 0; i < cols.size(); ++i)
            cells << (fieldOf[i] < 0 ? QString() : model->formatValue(values.value(fieldOf[i]), columns[cols[i]]));
        table.rows.append(cells);
    }
    return table;
}

void exportGrid(const QString &title, FileDialogState &dialog, const ListGrid &grid, QWidget *parent)
{
    pelmaro::ExportTable table;
    try {
        table = exportTableOf(grid);
    } catch (...) {
        // The rows on screen, no database: any failure is told as the export's.
        showInfo(QStringLiteral("数据导出时发生错误!"), parent);
        return;
    }
    // The two dialog state types hold the same five values, so they are carried across one by one,
    // here, in the callback and back at the end.
    pelmaro::ExportDialogState state{dialog.title, dialog.fileName, dialog.filter, dialog.filterIndex, dialog.folder};
    pelmaro::ExportUi ui;
    // The callbacks capture locals by reference and are valid only during this call.
    ui.saveFile = [&](pelmaro::ExportDialogState &s) {
        FileDialogState fd{s.title, s.fileName, s.filter, s.filterIndex, s.folder};
        const bool ok = DialogService::instance().saveFile(parent, fd);
        // Copied back whether or not the dialog was accepted; ok alone tells the outcome.
        s = {fd.title, fd.fileName, fd.filter, fd.filterIndex, fd.folder};
        return ok;
    };
    ui.info = [&](const QString &text, const QString &caption) {
        DialogService::instance().information(parent, text, caption);
    };
    ui.askYesNo = [&](const QString &text, const QString &caption) {
        return DialogService::instance().question(parent, text, caption);
    };
    pelmaro::dc_excel_01(title, state, table, ui, QDate::currentDate());
    dialog = {state.title, state.fileName, state.filter, state.filterIndex, state.folder};
}

} // namespace kv
