#pragma once
// Footer rows under a table view: one cell per shown column, placed under its column as the view
// shows it (moved columns, sideways scroll, the first frozen columns held in place). The list grid
// and the entry forms' line grids both draw their counts and sums with it. A footer cell is never
// cut silently: its column widens to hold its texts and its number cells (see fitColumns), and a
// text that still does not fit, in a column the user narrowed, ends in "…" with the whole text as
// its tip.

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTableView;

namespace kv {

class FooterStrip : public QWidget {
    Q_OBJECT
public:
    // text: a footer cell of a model column and footer row; align: a model column's alignment.
    using TextOf = std::function<QString(int column, int row)>;
    using AlignOf = std::function<Qt::Alignment(int column)>;
    FooterStrip(QTableView *view, TextOf text, AlignOf align, QWidget *parent = nullptr);
    void setRowCount(int rows);
    int rowCount() const { return m_rows; }
    void setFrozenColumns(int n) { m_frozen = n; }
    // The text shown under a model column in a footer row ("" when that cell is hidden).
    QString cellText(int column, int row) const;
    // The label that shows that cell (nullptr before the first refresh).
    const QLabel *cellLabel(int column, int row) const;
    void refresh();

    // The width of a model column's widest cell text as its column must show it (0: none to fit).
    // By default the view's right-aligned (number) cells as its model gives them.
    using CellWidth = std::function<int(int column)>;
    void setCellWidth(CellWidth f) { m_cellWidth = std::move(f); }
    // Whether a new, grown or changed row set fits the columns at once (default); the list grid
    // turns it off and fits when it loads.
    void setAutoFit(bool on) { m_autoFit = on; }
    // Widens every shown column whose footer texts or number cells do not fit; never narrows one.
    // True when a column grew.
    bool fitColumns();
    // The width a model column needs for its footer texts.
    int footerWidth(int column) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_view;
    const QObject *m_viewport = nullptr;  // the view's viewport, compared only
    TextOf m_text;
    AlignOf m_align;
    CellWidth m_cellWidth;
    int m_rows = 0;
    int m_frozen = 0;
    bool m_autoFit = true;
    bool m_fitting = false;
    QList<QWidget *> m_rowWidgets;
    QList<QList<QLabel *>> m_labels;  // [row][column]
};

} // namespace kv
