#include "stock/adjust/stocktake/stocktakemodel.h"

#include "shell/helpers.h"
#include "shell/session.h"

#include <QColor>

namespace kv {

namespace {

using F = StockTakeLines;

QString maskOf(StockTakeLines::Field f)
{
    if (f == F::Dj)
        return SystemSettings.dj;
    return f >= F::Qcje && f <= F::Syje ? SystemSettings.ze : SystemSettings.sn;
}

StockTakeLines::Amount amountOf(StockTakeLines::Field f) { return StockTakeLines::Amount(f - F::Qcje); }
bool isAmount(StockTakeLines::Field f) { return f >= F::Qcje && f <= F::Syje; }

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

StockTakeModel::StockTakeModel(StockTakeLines &lines, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_lines(lines), m_columns(std::move(columns))
{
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

int StockTakeModel::columnOf(StockTakeLines::Field f) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == f)
            return i;
    return -1;
}

int StockTakeModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_lines.size(); }
int StockTakeModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : static_cast<int>(m_columns.size()); }

QVariant StockTakeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const StockTakeLines::Field f = m_columns[index.column()].field;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant v = m_lines.value(index.row(), f);
        if (!StockTakeLines::isNumber(f) || v.isNull())
            return v;
        return role == Qt::DisplayRole ? QVariant(FormatWithMask(v.toDouble(), maskOf(f))) : v;
    }
    if (role == Qt::TextAlignmentRole && StockTakeLines::isNumber(f))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::BackgroundRole && StockTakeLines::isEditable(f))
        return QColor(0xFA, 0xFC, 0xCB);  // $CBFCFA
    return {};
}

bool StockTakeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || m_readOnly)
        return false;
    const StockTakeLines::Field f = m_columns[index.column()].field;
    if (!StockTakeLines::isEditable(f))
        return false;
    try {
        m_lines.edit(index.row(), f, value);
    } catch (const LineRefused &e) {
        if (refused)
            refused(index, e.message(), value);
        return false;
    }
    return true;
}

QVariant StockTakeModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, o, role);
}

Qt::ItemFlags StockTakeModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_readOnly && StockTakeLines::isEditable(m_columns[index.column()].field))
        f |= Qt::ItemIsEditable;
    return f;
}

StockTakeFooterModel::StockTakeFooterModel(StockTakeModel &lines, QObject *parent) : QAbstractTableModel(parent), m_lines(lines)
{
    connect(&lines, &StockTakeModel::linesChanged, this, &StockTakeFooterModel::refresh);
    connect(&lines, &QAbstractItemModel::modelReset, this, &StockTakeFooterModel::refresh);
}

int StockTakeFooterModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }
int StockTakeFooterModel::columnCount(const QModelIndex &parent) const { return m_lines.columnCount(parent); }

QString StockTakeFooterModel::footerText(StockTakeLines::Field f, int row) const
{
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
    const StockTakeLines::Field f = m_lines.columns()[index.column()].field;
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
    return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
}

void StockTakeFooterModel::refresh()
{
    // Only the two footer rows are drawn again; the sums themselves were kept by the lines.
    emit dataChanged(index(0, 0), index(1, columnCount() - 1));
}

} // namespace kv
