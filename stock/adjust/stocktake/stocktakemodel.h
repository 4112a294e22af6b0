#pragma once
// The stock-take entry grid's models: the lines (only pdsl, dj and bz editable, each edit posted
// through the line rules and shown by a dataChanged of its row, never a reset) and the two footer
// rows (记录数 and its count, 总额 and the four amount sums) read from the sums the lines keep.

#include "stock/adjust/stocktake/stocktakelines.h"

#include <QAbstractTableModel>
#include <functional>

namespace kv {

class StockTakeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column { StockTakeLines::Field field; QString title; int width; };
    static QList<Column> entryColumns();

    StockTakeModel(StockTakeLines &lines, QList<Column> columns, QObject *parent = nullptr);
    const QList<Column> &columns() const { return m_columns; }
    int columnOf(StockTakeLines::Field f) const;
    void setReadOnly(bool ro) { m_readOnly = ro; }
    bool readOnly() const { return m_readOnly; }
    StockTakeLines &lines() { return m_lines; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // A refused edit: the check's message and the typed value.
    std::function<void(const QModelIndex &, const QString &message, const QVariant &typed)> refused;

signals:
    void linesChanged();  // after any change: footers and buttons follow

private:
    StockTakeLines &m_lines;
    QList<Column> m_columns;
    bool m_readOnly = false;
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
