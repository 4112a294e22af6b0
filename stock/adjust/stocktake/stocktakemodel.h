#pragma once
// The stock-take entry grid's models: the lines (an entry grid whose only editable cells are pdsl, dj
// and bz, each edit posted through the line rules and shown by a dataChanged of its row, never a
// reset) and the two footer
// rows (记录数 and its count, 总额 and the four amount sums) read from the sums the lines keep.

#include "stock/adjust/stocktake/stocktakelines.h"
#include "stock/docs/entrygrid.h"

#include <QAbstractTableModel>

namespace kv {

class StockTakeModel : public EntryGridModel {
    Q_OBJECT
public:
    struct Column { StockTakeLines::Field field; QString title; int width; };
    static QList<Column> entryColumns();

    StockTakeModel(StockTakeLines &lines, const QList<Column> &columns, QObject *parent = nullptr);
    using EntryGridModel::columnOf;
    int columnOf(StockTakeLines::Field f) const { return static_cast<int>(m_fields.indexOf(f)); }
    StockTakeLines::Field fieldAt(int column) const { return m_fields.at(column); }
    StockTakeLines &lines() { return m_lines; }
    bool isNumber(int column) const override { return StockTakeLines::isNumber(m_fields.at(column)); }

signals:
    void linesChanged();  // after any change: footers and buttons follow

protected:
    int lineCount() const override { return m_lines.size(); }
    QVariant lineValue(int row, int column) const override { return m_lines.value(row, m_fields.at(column)); }
    void post(int row, int column, const QVariant &typed) override { m_lines.edit(row, m_fields.at(column), typed); }

private:
    StockTakeLines &m_lines;
    QList<StockTakeLines::Field> m_fields;
};

// Two footer rows under the line grid, column for column.
class StockTakeFooterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StockTakeFooterModel(StockTakeModel &lines, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The text of a footer cell (row 0 or 1) under a field; empty where there is none.
    QString footerText(StockTakeLines::Field f, int row) const;
    void refresh();

private:
    StockTakeModel &m_lines;
};

} // namespace kv
