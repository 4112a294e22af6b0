/*
 * Shows the stock-take's lines in the entry grid and their totals in a two-row footer. The grid
 * model hooks itself into the callbacks of StockTakeLines, translates them into Qt's model signals
 * and then emits linesChanged, on which the footer redraws itself. Neither model keeps figures of
 * its own: the footer reads the line count and the running sums from the lines.
 */
#include "stock/adjust/stocktake/stocktakemodel.h"

#include "shell/helpers.h"
#include "shell/session.h"

#include <QColor>

namespace kv {

namespace {

using F = StockTakeLines;

// Relies on the four amounts standing in the same order in both enums: Pdje lies 2 behind Qcje and
// gives PdjeSum, which is 2. Valid only where isAmount holds.
StockTakeLines::Amount amountOf(StockTakeLines::Field f) { return StockTakeLines::Amount(f - F::Qcje); }
bool isAmount(StockTakeLines::Field f) { return f >= F::Qcje && f <= F::Syje; }

QList<EntryGridModel::Column> gridColumns(const QList<StockTakeModel::Column> &columns)
{
    QList<EntryGridModel::Column> out;
    for (const StockTakeModel::Column &c : columns)
        out << EntryGridModel::Column{StockTakeLines::fieldName(c.field), c.title, c.width, StockTakeLines::isEditable(c.field)};
    return out;
}

} // namespace

QList<StockTakeModel::Column> StockTakeModel::entryColumns()
{
    return {{F::Spbh, QStringLiteral("商品编号"), 80},  {F::Spmc, QStringLiteral("商品名称"), 120}, {F::Spgg, QStringLiteral("商品规格"), 70},
            {F::Spflmc, QStringLiteral("分类名称"), 70}, {F::Spdwmc, QStringLiteral("库存单位"), 60}, {F::Kcsl, QStringLiteral("库存数量"), 70},
            {F::Pdsl, QStringLiteral("盘点数量"), 70},  {F::Dj, QStringLiteral("单价"), 60},       {F::Bz, QStringLiteral("备注"), 120},
            {F::Qcsl, QStringLiteral("期初数量"), 70},  {F::Sysl, QStringLiteral("损溢数量"), 70},  {F::Qcje, QStringLiteral("期初金额"), 80},
            {F::Kcje, QStringLiteral("库存金额"), 80},  {F::Pdje, QStringLiteral("盘点金额"), 80},  {F::Syje, QStringLiteral("损溢金额"), 80},
            {F::Sptxm, QStringLiteral("条形码"), 100}};
}

// The set has one slot for each callback, so a second model over the same lines would cut off the
// first. The callbacks hold this model's address, so the lines must not be changed once it is
// gone.
StockTakeModel::StockTakeModel(StockTakeLines &lines, const QList<Column> &columns, QObject *parent)
    : EntryGridModel(gridColumns(columns), parent), m_lines(lines)
{
    // Kept in the same order as the grid's columns, so that a column number leads to its field.
    for (const Column &c : columns)
        m_fields << c.field;
    // A whole new set resets; one line edited, appended or removed touches only that line.
    m_lines.changed = [this](int row) {
        if (row < 0) {
            beginResetModel();
            endResetModel();
        } else {
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        }
        emit linesChanged();
    };
    // Qt requires the row count to change between the begin and end calls, which is why the lines
    // report before and after an append; a removal works the same way.
    m_lines.aboutToAppend = [this](int row) { beginInsertRows(QModelIndex(), row, row); };
    m_lines.appended = [this] {
        endInsertRows();
        emit linesChanged();
    };
    m_lines.aboutToRemove = [this](int row) { beginRemoveRows(QModelIndex(), row, row); };
    m_lines.removed = [this] {
        endRemoveRows();
        emit linesChanged();
    };
}

StockTakeFooterModel::StockTakeFooterModel(StockTakeModel &lines, QObject *parent) : QAbstractTableModel(parent), m_lines(lines)
{
    connect(&lines, &StockTakeModel::linesChanged, this, &StockTakeFooterModel::refresh);
    connect(&lines, &QAbstractItemModel::modelReset, this, &StockTakeFooterModel::refresh);
}

int StockTakeFooterModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }
// As many columns as the grid, so each footer cell stands for the grid column of the same index.
int StockTakeFooterModel::columnCount(const QModelIndex &parent) const { return m_lines.columnCount(parent); }

QString StockTakeFooterModel::footerText(StockTakeLines::Field f, int row) const
{
    // Row 0 holds the caption and row 1 the figure; the goods number column carries the line
    // count, the amount columns their sums, and other columns stay empty.
    if (f == F::Spbh)
        return row == 0 ? QStringLiteral("记录数") : QString::number(m_lines.lines().size());
    if (isAmount(f))
        return row == 0 ? QStringLiteral("总额") : FormatWithMask(m_lines.lines().sum(amountOf(f)), SystemSettings.ze);
    return {};
}

QVariant StockTakeFooterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const StockTakeLines::Field f = m_lines.fieldAt(index.column());
    if (role == Qt::DisplayRole)
        return footerText(f, index.row());
    if (role == Qt::TextAlignmentRole && StockTakeLines::isNumber(f))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole)
        return QColor(Qt::blue);
    return {};
}

QVariant StockTakeFooterModel::headerData(int, Qt::Orientation, int role) const
{
    // An empty text replaces the section numbers that Qt's default headers would show.
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

void StockTakeFooterModel::refresh()
{
    // Only the two footer rows are drawn again; the sums themselves were kept by the lines.
    emit dataChanged(index(0, 0), index(1, columnCount() - 1));
}

} // namespace kv
