#include "listgrid.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QApplication>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kv {

// Masks of quantity, price and amount columns; the shell points this at SystemSettings.
std::function<QString(ColumnKind)> &gridMaskProvider()
{
    static std::function<QString(ColumnKind)> f = [](ColumnKind) { return QStringLiteral("0.##"); };
    return f;
}

static QString maskFormat(double value, const QString &mask)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
    const double scale = std::pow(10.0, decimals);
    double scaled = std::floor(std::fabs(value) * scale + 0.5 + 1e-9 * std::max(1.0, std::fabs(value) * scale));
    QString s = QString::number(std::copysign(scaled / scale, value), 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// ---- RowSet ----

RowSet RowSet::fromQuery(QSqlQuery &q)
{
    RowSet r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.fields << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        r.rows << row;
    }
    return r;
}

int RowSet::fieldIndex(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    if (row < 0 || row >= rows.size() || c < 0)
        return {};
    return rows[row].value(c);
}

void RowSet::setValue(int row, const QString &field, const QVariant &v)
{
    int c = fieldIndex(field);
    if (c < 0) {
        fields << field;
        for (auto &r : rows) r << QVariant();
        c = static_cast<int>(fields.size() - 1);
    }
    if (row >= 0 && row < rows.size())
        rows[row][c] = v;
}

int RowSet::append(const QVariantMap &values)
{
    QVariantList row;
    for (int i = 0; i < fields.size(); ++i)
        row << QVariant();
    rows << row;
    const int r = static_cast<int>(rows.size() - 1);
    for (auto it = values.begin(); it != values.end(); ++it)
        setValue(r, it.key(), it.value());
    return r;
}

void RowSet::remove(int row)
{
    if (row >= 0 && row < rows.size())
        rows.removeAt(row);
}

// ---- GridModel ----

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

void GridModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void GridModel::setRowSet(const RowSet &rows)
{
    beginResetModel();
    m_rows = rows;
    resort();
    endResetModel();
}

void GridModel::refreshRows()
{
    beginResetModel();
    resort();
    endResetModel();
}

void GridModel::setSortText(const QString &sort)
{
    beginResetModel();
    m_sort = sort;
    resort();
    endResetModel();
}

static int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);  // empty first
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    const bool numeric = okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString;
    if (numeric)
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

void GridModel::resort()
{
    m_order.resize(m_rows.size());
    for (int i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    if (m_sort.trimmed().isEmpty())
        return;
    struct Key { int col; bool desc; };
    QList<Key> keys;
    for (QString part : m_sort.split(QLatin1Char(','))) {
        part = part.trimmed();
        const bool desc = part.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive);
        if (desc) part.chop(5);
        const int c = m_rows.fieldIndex(part.trimmed());
        if (c >= 0) keys << Key{c, desc};
    }
    std::stable_sort(m_order.begin(), m_order.end(), [&](int l, int r) {
        for (const Key &k : keys) {
            const int c = compareValues(m_rows.rows[l].value(k.col), m_rows.rows[r].value(k.col));
            if (c != 0) return k.desc ? c > 0 : c < 0;
        }
        return false;
    });
}

int GridModel::sourceRow(int displayRow) const
{
    return displayRow >= 0 && displayRow < m_order.size() ? m_order[displayRow] : -1;
}

int GridModel::displayRow(int sourceRow) const
{
    return static_cast<int>(m_order.indexOf(sourceRow));
}

void GridModel::setRowColorizer(std::function<QColor(const RowSet &, int)> f)
{
    beginResetModel();
    m_colorizer = std::move(f);
    endResetModel();
}

QString GridModel::maskFor(ColumnKind kind) const
{
    return gridMaskProvider()(kind);
}

QString GridModel::displayText(int row, const GridColumn &column) const
{
    const QVariant v = m_rows.value(row, column.field);
    if (v.isNull())
        return {};
    switch (column.kind) {
    case ColumnKind::Quantity:
    case ColumnKind::Price:
    case ColumnKind::Amount: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? maskFormat(d, maskFor(column.kind)) : v.toString();
    }
    case ColumnKind::Date: {
        const QDateTime dt = dateTimeOf(v);
        return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
    }
    case ColumnKind::DateTime: {
        const QDateTime dt = dateTimeOf(v);
        return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString();
    }
    default:
        return v.toString();
    }
}

QString GridModel::footerText(const GridColumn &column) const
{
    switch (column.footer) {
    case FooterKind::None: return {};
    case FooterKind::Text: return column.footerText;
    case FooterKind::Count: return QString::number(m_rows.size());
    case FooterKind::Sum: {
        double sum = 0;
        for (int r = 0; r < m_rows.size(); ++r)
            sum += m_rows.value(r, column.field).toDouble();
        const QString mask = column.kind == ColumnKind::Text ? QStringLiteral("0.##") : maskFor(column.kind);
        return column.footerText + maskFormat(sum, mask);
    }
    }
    return {};
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = sourceRow(index.row());
    const GridColumn &c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, c);
    case Qt::TextAlignmentRole:
        if (c.kind == ColumnKind::Quantity || c.kind == ColumnKind::Price || c.kind == ColumnKind::Amount
            || c.kind == ColumnKind::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (m_colorizer) {
            const QColor col = m_colorizer(m_rows, row);
            if (col.isValid()) return col;
        }
        return {};
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, o, role);
}

// ---- ListGrid ----

ListGrid::ListGrid(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_model = new GridModel(this);
    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->setDefaultSectionSize(20);
    m_view->verticalHeader()->setFixedWidth(14);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: rgb(64,0,128); selection-color: white; }"));
    lay->addWidget(m_view, 1);
    m_footer = new QWidget(this);
    m_footerLayout = new QHBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(14, 1, 0, 1);
    m_footerLayout->setSpacing(0);
    lay->addWidget(m_footer);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &ListGrid::titleClicked);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { updateFooter(); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { updateFooter(); });
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        emit activated(m_model->sourceRow(i.row()));
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { emit currentRowChanged(cur.isValid() ? m_model->sourceRow(cur.row()) : -1); });
}

ListGrid::~ListGrid() = default;

void ListGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    applyColumnWidths();
    updateFooter();
}

const QList<GridColumn> &ListGrid::columns() const
{
    return m_model->columns();
}

void ListGrid::applyColumnWidths()
{
    const auto &cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        m_view->setColumnWidth(i, cols[i].width);
        m_view->setColumnHidden(i, !cols[i].visible);
    }
}

void ListGrid::load(Database &db, const QString &sql, const QVariantList &params)
{
    QSqlQuery q = db.exec(sql, params);
    setRows(RowSet::fromQuery(q));
}

void ListGrid::setRows(const RowSet &rows)
{
    m_model->setRowSet(rows);
    applyColumnWidths();
    updateFooter();
    if (m_model->rowCount() > 0)
        m_view->selectRow(0);
}

const RowSet &ListGrid::rows() const { return m_model->rowSet(); }
RowSet &ListGrid::rowsRef() { return m_model->rowSetRef(); }

void ListGrid::refreshRows()
{
    const int cur = currentRow();
    m_model->refreshRows();
    applyColumnWidths();
    updateFooter();
    if (cur >= 0 && cur < rowCount())
        setCurrentRow(cur);
}

int ListGrid::rowCount() const { return m_model->rowSet().size(); }

int ListGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? m_model->sourceRow(i.row()) : -1;
}

void ListGrid::setCurrentRow(int row)
{
    const int d = m_model->displayRow(row);
    if (d >= 0)
        m_view->selectRow(d);
}

QVariant ListGrid::value(int row, const QString &field) const { return m_model->rowSet().value(row, field); }
QVariant ListGrid::currentValue(const QString &field) const { return value(currentRow(), field); }

QList<int> ListGrid::displayOrder() const
{
    QList<int> out;
    for (int d = 0; d < m_model->rowCount(); ++d)
        out << m_model->sourceRow(d);
    return out;
}

QString ListGrid::displayText(int row, const QString &field) const
{
    for (const GridColumn &c : m_model->columns())
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return m_model->displayText(row, c);
    return value(row, field).toString();
}

QString ListGrid::footerText(const QString &field) const
{
    for (const GridColumn &c : m_model->columns())
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return m_model->footerText(c);
    return {};
}

void ListGrid::setRowColorizer(std::function<QColor(const RowSet &, int)> f)
{
    m_model->setRowColorizer(std::move(f));
}

void ListGrid::setSortMarkers(const QList<Marker> &markers)
{
    m_markers = markers;
    const int cur = currentRow();
    m_model->setSortText(sortText());
    applyColumnWidths();
    if (cur >= 0)
        setCurrentRow(cur);
}

QString ListGrid::sortText() const
{
    QString text;
    for (const Marker &m : m_markers)
        text += m.field + (m.up ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
    text.chop(2);
    return text;
}

void ListGrid::titleClicked(int section)
{
    // A click cycles the column's marker (none, down, up); Ctrl keeps the other markers.
    const QString field = m_model->columns().value(section).field;
    QList<Marker> markers = m_markers;
    int at = -1;
    for (int i = 0; i < markers.size(); ++i)
        if (markers[i].field == field) at = i;
    const bool keep = QApplication::keyboardModifiers() & Qt::ControlModifier;
    if (at < 0) {
        if (!keep) markers.clear();
        markers << Marker{field, false};
    } else if (!markers[at].up) {
        markers[at].up = true;
        if (!keep) markers = {markers[at]};
    } else {
        markers.removeAt(at);
        if (!keep) markers.clear();
    }
    setSortMarkers(markers);
    m_view->horizontalHeader()->setSortIndicatorShown(!m_markers.isEmpty());
    if (!m_markers.isEmpty()) {
        for (int i = 0; i < m_model->columns().size(); ++i)
            if (m_model->columns()[i].field == m_markers.last().field)
                m_view->horizontalHeader()->setSortIndicator(i, m_markers.last().up ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
}

void ListGrid::updateFooter()
{
    const auto &cols = m_model->columns();
    bool any = false;
    for (const auto &c : cols) any |= c.footer != FooterKind::None;
    m_footer->setVisible(any);
    if (!any)
        return;
    while (m_footerLabels.size() < cols.size()) {
        auto *l = new QLabel(m_footer);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        m_footerLabels << l;
    }
    while (QLayoutItem *it = m_footerLayout->takeAt(0))
        delete it;
    QHeaderView *h = m_view->horizontalHeader();
    for (int visual = 0; visual < cols.size(); ++visual) {
        const int logical = h->logicalIndex(visual);
        QLabel *l = m_footerLabels[logical];
        const bool shown = !m_view->isColumnHidden(logical);
        l->setVisible(shown);
        if (!shown) continue;
        l->setFixedWidth(h->sectionSize(logical));
        l->setText(m_model->footerText(cols[logical]));
        l->setAlignment(cols[logical].kind == ColumnKind::Text ? Qt::AlignLeft | Qt::AlignVCenter
                                                               : Qt::AlignRight | Qt::AlignVCenter);
        m_footerLayout->addWidget(l);
    }
    for (int i = static_cast<int>(cols.size()); i < m_footerLabels.size(); ++i)
        m_footerLabels[i]->hide();
    m_footerLayout->addStretch(1);
}

// Layout file: the columns in display order with field, title, width and visibility.
void ListGrid::setLayoutKey(const QString &key)
{
    m_layoutKey = key;
    if (key.isEmpty())
        return;
    QFile f(dataHome() + QStringLiteral("/table/") + key);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isArray())
        return;
    const QList<GridColumn> declared = m_model->columns();
    QList<GridColumn> ordered;
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        for (const GridColumn &c : declared) {
            if (c.field != o.value(QStringLiteral("field")).toString())
                continue;
            bool dup = false;
            for (const GridColumn &x : ordered) dup |= x.field == c.field;
            if (dup) continue;
            GridColumn n = c;
            n.width = qBound(10, o.value(QStringLiteral("width")).toInt(c.width), 2000);
            n.visible = o.value(QStringLiteral("visible")).toBool(true);
            ordered << n;
        }
    }
    if (ordered.isEmpty())
        return;
    for (const GridColumn &c : declared) {  // columns the file does not know keep their place at the end
        bool found = false;
        for (const GridColumn &x : ordered) found |= x.field == c.field;
        if (!found) ordered << c;
    }
    setColumns(ordered);
}

void ListGrid::saveLayout()
{
    if (m_layoutKey.isEmpty())
        return;
    QJsonArray arr;
    QHeaderView *h = m_view->horizontalHeader();
    const auto &cols = m_model->columns();
    for (int visual = 0; visual < cols.size(); ++visual) {
        const int logical = h->logicalIndex(visual);
        const GridColumn &c = cols[logical];
        QJsonObject o;
        o.insert(QStringLiteral("field"), c.field);
        o.insert(QStringLiteral("title"), c.title);
        o.insert(QStringLiteral("width"), m_view->isColumnHidden(logical) ? c.width : h->sectionSize(logical));
        o.insert(QStringLiteral("visible"), !m_view->isColumnHidden(logical));
        arr.append(o);
    }
    QDir().mkpath(dataHome() + QStringLiteral("/table"));
    QFile f(dataHome() + QStringLiteral("/table/") + m_layoutKey);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

} // namespace kv
