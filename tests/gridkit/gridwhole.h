#pragma once
// Whether a grid's cells, footer cells and row numbers show their texts whole, each looked up by its
// column: a cell as the item delegate lays it out, a footer cell as the footer strip does.
#include "platform/grid/footerstrip.h"
#include "platform/grid/listgrid.h"

#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QTableView>

namespace gridwhole {

// The room the item delegate leaves a cell's text (a margin each side, the grid line): a wider text
// is drawn elided.
inline bool cellShowsWhole(const QTableView *v, int column, const QString &text)
{
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    const int room = v->columnWidth(column) - 2 * margin - 1;
    return v->fontMetrics().horizontalAdvance(text) <= room && v->fontMetrics().elidedText(text, Qt::ElideRight, room) == text;
}

// The cell of a view's row and column, as its model shows it: "" when whole, else what is wrong.
inline QString cellFault(const QTableView *v, int row, int column)
{
    const QString text = v->model()->index(row, column).data().toString();
    if (v->isColumnHidden(column) || cellShowsWhole(v, column, text))
        return QString();
    return QStringLiteral("row %1 column %2: \"%3\" in %4 pixels").arg(row).arg(column).arg(text).arg(v->columnWidth(column));
}

// The footer cell under a column in a footer row shows `text` whole: the text itself, room for it
// inside the frame, and no ink at its left inner edge (where a right-aligned text too wide for its
// cell is cut). "" when whole, else what is wrong.
inline QString footerCellFault(const kv::FooterStrip *footer, int column, int row, const QString &text)
{
    const QLabel *l = footer->cellLabel(column, row);
    if (!l || !l->isVisible())
        return QStringLiteral("no footer cell under column %1 in row %2").arg(column).arg(row);
    if (l->text() != text)
        return QStringLiteral("footer shows \"%1\" for \"%2\"").arg(l->text(), text);
    if (l->contentsRect().width() - l->indent() < l->fontMetrics().horizontalAdvance(text))
        return QStringLiteral("\"%1\" wider than its footer cell").arg(text);
    const QImage img = const_cast<QLabel *>(l)->grab().toImage();
    for (int x = l->frameWidth(); x < l->frameWidth() + 2; ++x)
        for (int y = l->frameWidth(); y < img.height() - l->frameWidth(); ++y)
            if (qGray(img.pixel(x, y)) < 128)
                return QStringLiteral("\"%1\" cut at its footer cell's left edge").arg(text);
    return QString();
}

// Every cell of the listed fields and every footer of the grid shown whole; the row numbers too.
inline QString gridFault(kv::ListGrid *g, const QStringList &fields)
{
    QTableView *v = g->view();
    for (const QString &f : fields) {
        const int c = g->columnIndex(f);
        for (int r = 0; r < g->rowCount(); ++r)
            if (!cellShowsWhole(v, c, g->displayText(r, f)))
                return QStringLiteral("%1 row %2: \"%3\" in %4 pixels").arg(f).arg(r).arg(g->displayText(r, f)).arg(v->columnWidth(c));
    }
    auto *footer = g->findChild<kv::FooterStrip *>();
    for (int c = 0; c < g->columns().size(); ++c)
        for (int row = 0; row < g->model()->footerRows(); ++row) {
            const QString text = g->footerText(g->columns()[c].field, row);
            if (text.isEmpty() || !g->isColumnVisible(c))
                continue;
            const QString fault = footerCellFault(footer, c, row, text);
            if (!fault.isEmpty())
                return g->columns()[c].field + QStringLiteral(": ") + fault;
        }
    QHeaderView *numbers = v->verticalHeader();
    const QString last = QString::number(g->rowCount());
    const int margin = numbers->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, numbers);
    if (numbers->isVisible() && numbers->width() - 2 * margin - 2 < numbers->fontMetrics().horizontalAdvance(last))
        return QStringLiteral("row number %1 in %2 pixels").arg(last).arg(numbers->width());
    return QString();
}

} // namespace gridwhole
