/*
 * Turns a list grid into the two inputs of a printed report. One function copies the grid's rows
 * as display text together with a sum for each number column; the other lays out a starting
 * template whose columns name the same fields. Those field names are the link between the two
 * results.
 */
#include "gridreport.h"
#include "platform/grid/listgrid.h"

namespace kv::report {

// Decides three things: which fields count as numbers, which get a sum, and which template columns
// align right.
static bool isNumberKind(ColumnKind k)
{
    return k == ColumnKind::Integer || k == ColumnKind::Quantity || k == ColumnKind::Price || k == ColumnKind::Amount;
}

Data dataFromGrid(const ListGrid &grid)
{
    Data d;
    const RowSet &rs = grid.rows();
    const auto &cols = grid.columns();
    // Fields of the grid's columns first, then the other fields of the rows.
    QList<int> colOf;
    for (int i = 0; i < cols.size(); ++i) {
        d.fields << cols[i].field;
        d.titles.insert(cols[i].field, cols[i].title);
        if (isNumberKind(cols[i].kind))
            d.numberFields << cols[i].field;
        // colOf runs parallel to d.fields: the grid column that formats the field, or -1 when the
        // value comes straight from the row. Both lists must grow together.
        colOf << i;
    }
    for (const QString &f : rs.fields) {
        if (grid.columnIndex(f) < 0) {
            d.fields << f;
            colOf << -1;
        }
    }
    const QList<int> order = grid.displayOrder();
    d.rows.reserve(order.size());
    for (int row : order) {
        QStringList cells;
        cells.reserve(d.fields.size());
        for (int i = 0; i < d.fields.size(); ++i)
            cells << (colOf[i] >= 0 ? grid.model()->displayText(row, cols[colOf[i]]) : rs.value(row, d.fields[i]).toString());
        d.rows << cells;
    }
    for (const GridColumn &c : cols) {
        if (!isNumberKind(c.kind)) continue;
        // The footer kind is changed on a copy, so a sum is made even for a column whose footer in
        // the grid is of another kind.
        GridColumn sum = c;
        sum.footer = FooterKind::Sum;
        sum.footerText.clear();
        d.sums.insert(c.field, grid.model()->footerText(sum, 0));
    }
    return d;
}

Template templateForGrid(const ListGrid &grid, const QString &title)
{
    Template t;
    const auto &cols = grid.columns();
    double width = 0;
    for (int c : grid.visibleColumns()) {
        Column col;
        col.field = cols[c].field;
        col.title = cols[c].title;
        // 100 px become 26 mm; 30 px would give 7.8 and are raised to 10.
        col.width = std::max(10.0, cols[c].width * 0.26);  // screen pixels to mm
        col.align = isNumberKind(cols[c].kind) ? Align::Right : Align::Left;
        // Prices align right as numbers but get no sum.
        col.sum = cols[c].kind == ColumnKind::Quantity || cols[c].kind == ColumnKind::Amount;
        width += col.width;
        t.columns << col;
    }
    // Eight columns of 100 px make 208 mm, so the page turns to landscape.
    t.landscape = width > 180;
    const double pageWidth = t.landscape ? 297 - t.marginLeft - t.marginRight : 210 - t.marginLeft - t.marginRight;
    t.memos << Memo{QStringLiteral("Memo100"), Band::Title, QString(), 0, 0, pageWidth, 8, 14, true, Align::Center, false};
    t.memos << Memo{QStringLiteral("Memo1"), Band::Title, title, 0, 9, pageWidth, 7, 12, false, Align::Center, false};
    t.memos << Memo{QStringLiteral("Memo2"), Band::Title, QStringLiteral("打印日期: [DATE]"), 0, 14, 80, 5, 9, false, Align::Left, false};
    t.memos << Memo{QStringLiteral("Memo18"), Band::PageFooter, QString(), 0, 1, 80, 6, 9, false, Align::Left, false};
    t.memos << Memo{QStringLiteral("Memo3"), Band::PageFooter, QStringLiteral("第 [PAGE] 页 共 [PAGES] 页"),
                    pageWidth - 60, 1, 60, 6, 9, false, Align::Right, false};
    return t;
}

} // namespace kv::report
