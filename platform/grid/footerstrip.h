#pragma once
// Footer rows under a table view: one cell per shown column, placed under its column as the view
// shows it (moved columns, sideways scroll, the first frozen columns held in place). The list grid
// and the entry forms' line grids both draw their counts and sums with it.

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
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_view;
    TextOf m_text;
    AlignOf m_align;
    int m_rows = 0;
    int m_frozen = 0;
    QList<QWidget *> m_rowWidgets;
    QList<QList<QLabel *>> m_labels;  // [row][column]
};

} // namespace kv
