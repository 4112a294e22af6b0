/*
 * Shows a RowSet in a read-only table with title sorting, a footer, frozen left columns and a
 * saved column layout. The rows keep their stored order; the model holds a list that maps display
 * rows to stored rows, and the grid's callers deal in stored row numbers. New rows, columns or
 * sort texts go through a model reset, which loses the view's current row, so the grid sets widths
 * and the frozen view again afterwards. The frozen view shares the main view's model and selection
 * and copies its header and scroll position. Code that edits through rowsRef has to call
 * refreshRows, or the order list no longer fits the rows.
 */
#include "listgrid.h"
#include "footerstrip.h"
#include "columnfit.h"
#include "platform/focus.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/textfold.h"
#include "platform/nextrow.h"

#include <QDir>
#include <bit>
#include <unordered_set>
#include <QFile>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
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
    // The reference to this one static lets an assignment reach all models at their next
    // formatting. Until then each kind that asks gets "0.##".
    static std::function<QString(ColumnKind)> f = [](ColumnKind) { return QStringLiteral("0.##"); };
    return f;
}

static QString maskFormat(double value, const QString &mask)
{
    return formatWithMask(value, mask);
}

// ---- RowSet ----

RowSet RowSet::fromQuery(QSqlQuery &q)
{
    RowSet r;
    // Taken before the first row is fetched, so a result without rows still carries its field
    // names and later lookups find their column.
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.fields << rec.fieldName(i);
    while (nextRow(q)) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        r.rows << row;
    }
    return r;
}

// Names match without regard to case, and the first match wins: when a statement returns two
// fields of one name, the later one cannot be reached by name. Returns -1 for an unknown field.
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

// Writes by field name and adds the field when it is unknown. With fields a and b, writing c makes
// the list a, b, c, gives each row a null at the end and uses index 2. The field is added even if
// the row number then proves out of range. Rows must be as long as the field list, because the
// write goes by index.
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

// Starts with one null per field, so that setValue can write by index. The row joins the list
// before its values are set: a key that is not a field yet then lengthens this row together with
// the others. Returns the stored row number, which is not the display position.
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

// The stored rows after this one move down by one number, so row numbers held elsewhere, the
// model's order list among them, are stale until the order is rebuilt.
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

// The order is rebuilt inside the reset, so the views never pair the new rows with an order list
// made for the old ones.
void GridModel::setRowSet(const RowSet &rows)
{
    beginResetModel();
    m_rows = rows;
    resort();
    endResetModel();
}

// For rows edited in place through the reference. The reset also makes the views drop their
// current index, which is why ListGrid::refreshRows notes the current row before it calls this.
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

// Gives a negative, zero or positive result for sorting. Two nulls are equal. Values compare as
// numbers only if both convert and neither is stored as a string; a number beside a string, or two
// strings of digits, go to compareNames as text.
static int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);  // empty first
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    const bool numeric = okA && okB && a.typeId() != QMetaType::QString && b.typeId() != QMetaType::QString;
    if (numeric)
        return x < y ? -1 : (x > y ? 1 : 0);
    return compareNames(a.toString(), b.toString());
}

// Rebuilds the display order from the sort text. It starts from the stored order, which stays as
// it is when the text is empty or names no known field.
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
        // Five characters: the space and DESC. "name DESC, code" thus becomes the keys name
        // descending and code ascending; a part that names no field of the rows is left out.
        if (desc) part.chop(5);
        const int c = m_rows.fieldIndex(part.trimmed());
        if (c >= 0) keys << Key{c, desc};
    }
    // The first key that differs decides. Descending turns the whole comparison round, so nulls
    // stand last there. Rows equal in all keys keep their stored order because the sort is stable.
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

// Searches the order list from its start, so it costs time in proportion to the rows; meant for
// single lookups, not for a loop over them. Gives -1 for a row that is not in the list.
int GridModel::displayRow(int sourceRow) const
{
    return static_cast<int>(m_order.indexOf(sourceRow));
}

void GridModel::setRowColorizer(std::function<QColor(const RowSet &, int)> f)
{
    // The reset makes the views ask for their cells again, colours included.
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
    return formatValue(m_rows.value(row, column.field), column);
}

// Makes the text for cells, exports and width measuring alike, so a change here changes all three.
// Null gives empty text, and a value that does not convert to the column's kind is shown as stored
// instead of being hidden.
QString GridModel::formatValue(const QVariant &v, const GridColumn &column) const
{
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
    return footerText(column, 0);
}

QString GridModel::footerText(const GridColumn &column, int footerRow) const
{
    // Row 0 is the column's own footer; row n is entry n - 1 of moreFooters, so footer row 2 reads
    // moreFooters[1].
    GridFooter f{column.footer, column.footerText};
    if (footerRow > 0)
        f = column.moreFooters.value(footerRow - 1);
    switch (f.kind) {
    case FooterKind::None: return {};
    case FooterKind::Text: return f.text;
    case FooterKind::Count: return QString::number(m_rows.size());
    case FooterKind::Sum: {
        // Text columns have no mask to ask for, so their sums take a fixed one. The footer's text
        // stands in front of the sum as its label.
        const QString mask = column.kind == ColumnKind::Text ? QStringLiteral("0.##") : maskFor(column.kind);
        return f.text + maskFormat(columnSum(column.field), mask);
    }
    }
    return {};
}

int GridModel::footerRows() const
{
    int n = 0;
    for (const GridColumn &c : m_columns) {
        if (c.footer != FooterKind::None) n = std::max(n, 1);
        // Entry i is shown in footer row i + 1, so i + 2 rows are needed. A column with only
        // moreFooters[1] set makes 3 rows, the first two blank for it.
        for (int i = 0; i < c.moreFooters.size(); ++i)
            if (c.moreFooters[i].kind != FooterKind::None) n = std::max(n, i + 2);
    }
    return n;
}

// Adds over the stored rows, independent of the sort. Nulls and texts that are not numbers count
// as 0, and a row too short to hold the field is passed over.
double GridModel::columnSum(const QString &field) const
{
    const int c = m_rows.fieldIndex(field);
    double sum = 0;
    if (c < 0) return sum;
    for (const QVariantList &row : m_rows.rows)
        if (c < row.size())
            sum += row.at(c).toDouble();
    return sum;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Counts the order list, not the rows: after an edit in place the views keep their old count
    // until the refresh. ListGrid::rowCount counts the stored rows and sees the edit at once.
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
    // The view asks by display row; texts and colours are looked up by stored row.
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
            // The colorizer gets the stored row number. An invalid colour means no wish, and the
            // cell keeps the view's own text colour.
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
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size()) {
        // The title's sort marker: up for descending, as the markers read; numbered when several.
        const QStringList parts = m_sort.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // With the sort text "name DESC, code" the titles end in " ▲1" and " ▼2"; a single key
        // gets no number.
        for (int i = 0; i < parts.size(); ++i) {
            QString part = parts[i].trimmed();
            const bool desc = part.endsWith(QStringLiteral(" DESC"), Qt::CaseInsensitive);
            if (desc) part.chop(5);
            if (part.trimmed().compare(m_columns[section].field, Qt::CaseInsensitive) == 0)
                return m_columns[section].title + (desc ? QStringLiteral(" ▲") : QStringLiteral(" ▼"))
                    + (parts.size() > 1 ? QString::number(i + 1) : QString());
        }
        return m_columns[section].title;
    }
    // Row titles come from the base class as 1, 2, 3 by display position, so the numbers run on
    // whatever the sort.
    return QAbstractTableModel::headerData(section, o, role);
}

// ---- titles on two levels ----

namespace {

// Titles such as "销售额|全年" are split at "|": the upper part spans the neighbouring columns that
// share it, the lower part stands under it; a title without "|" fills both levels. A grid without
// such titles keeps one level.
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        // A header made by hand is not clickable by default, and without this sectionClicked would
        // not arrive and the titles would not sort.
        setSectionsClickable(true);
    }

protected:
    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        if (twoLevels())
            s.setHeight(s.height() * 2);
        return s;
    }

    // Qt paints a header section by section, so a title that spans several is painted by each of
    // them in full width and clipped to its own part. With sections 60, 80 and 60 wide under one
    // upper title, each draws the same cell of 200 and shows its slice; together they look like
    // one cell.
    void paintSection(QPainter *p, const QRect &rect, int logical) const override
    {
        if (!twoLevels()) {
            QHeaderView::paintSection(p, rect, logical);
            return;
        }
        const QString title = titleOf(logical);
        const int bar = static_cast<int>(title.indexOf(QLatin1Char('|')));
        if (bar < 0) {
            cell(p, rect, title, logical);
            return;
        }
        const QString upper = title.left(bar);
        // Neighbours are sought by visual position: a column dragged away from its group gets an
        // upper cell of its own. Hidden sections have size 0 and add nothing to the width.
        int first = visualIndex(logical), last = first;
        while (first > 0 && upperOf(logicalIndex(first - 1)) == upper)
            --first;
        while (last + 1 < count() && upperOf(logicalIndex(last + 1)) == upper)
            ++last;
        int width = 0;
        for (int v = first; v <= last; ++v)
            width += sectionSize(logicalIndex(v));
        const int half = rect.height() / 2;
        p->save();
        p->setClipRect(rect);
        cell(p, QRect(sectionViewportPosition(logicalIndex(first)), rect.top(), width, half), upper, logical);
        p->restore();
        // The lower part takes the odd pixel: a height of 41 gives 20 above and 21 below.
        cell(p, QRect(rect.left(), rect.top() + half, rect.width(), rect.height() - half), title.mid(bar + 1), logical);
    }

private:
    QString titleOf(int logical) const
    {
        return model() ? model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    }
    QString upperOf(int logical) const
    {
        // The model puts the sort marker at the end of the title, so it falls into the lower part
        // and does not split a group.
        const QString t = titleOf(logical);
        const qsizetype bar = t.indexOf(QLatin1Char('|'));
        return bar < 0 ? QString() : t.left(bar);
    }
    bool twoLevels() const
    {
        // Looks at hidden columns too, so hiding the last split title does not change the height
        // of the header.
        for (int i = 0; i < count(); ++i)
            if (titleOf(i).contains(QLatin1Char('|')))
                return true;
        return false;
    }
    void cell(QPainter *p, const QRect &r, const QString &text, int logical) const
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = logical;
        opt.text = text;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        // Drawn through the style with this header as the widget, so that the style sheet set in
        // showFocus applies to the split cells as well.
        style()->drawControl(QStyle::CE_Header, &opt, p, this);
    }
};

} // namespace

// ---- ListGrid ----

ListGrid::ListGrid(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_model = new GridModel(this);
    m_view = new QTableView(this);
    // Set before the connections further down, which take their signals from horizontalHeader().
    m_view->setHorizontalHeader(new TitleHeader(m_view));
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Read only: Tab and Shift+Tab go on to the next / previous box, the arrows move in the grid.
    m_view->setTabKeyNavigation(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalHeader()->setDefaultSectionSize(20);
    m_view->verticalHeader()->setFixedWidth(14);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    // A frame and the current row's colours tell where the keys go.
    showFocusFrame(m_view);
    lay->addWidget(m_view, 1);
    // Both callbacks ask the model by column index at the time of the call, so replaced columns
    // need no new footer.
    m_footer = new FooterStrip(
        m_view, [this](int column, int row) { return m_model->footerText(m_model->columns().at(column), row); },
        [this](int column) -> Qt::Alignment {
            const ColumnKind k = m_model->columns().at(column).kind;
            return k == ColumnKind::Text || k == ColumnKind::Date || k == ColumnKind::DateTime ? Qt::AlignLeft | Qt::AlignVCenter
                                                                                              : Qt::AlignRight | Qt::AlignVCenter;
        },
        this);
    // The grid fits its columns itself, once per load, measuring its rows' texts (not the view's).
    m_footer->setAutoFit(false);
    m_footer->setCellWidth([this](int column) { return fittedCellsWidth(column); });
    lay->addWidget(m_footer);

    // Frozen columns: a second view over the same model and selection, laid over the left edge.
    m_frozenView = new QTableView(m_view);
    m_frozenView->setHorizontalHeader(new TitleHeader(m_frozenView));
    m_frozenView->setModel(m_model);
    // Has to come after setModel on both views, because setModel gives a view a new selection
    // model. Sharing one keeps a single current row across the frozen and the scrolling part.
    m_frozenView->setSelectionModel(m_view->selectionModel());
    m_frozenView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_frozenView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_frozenView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The frozen part never takes the keyboard focus, so Return and the arrows are handled by the
    // main view alone.
    m_frozenView->setFocusPolicy(Qt::NoFocus);
    m_frozenView->verticalHeader()->hide();
    m_frozenView->verticalHeader()->setDefaultSectionSize(20);
    m_frozenView->horizontalHeader()->setHighlightSections(false);
    m_frozenView->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->hide();
    showFocus(false);
    // The two bars drive each other. This does not loop, since setValue emits nothing when the
    // value is already the same.
    connect(m_frozenView->verticalScrollBar(), &QAbstractSlider::valueChanged, m_view->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_view->verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozenView->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozenView->horizontalHeader(), &QHeaderView::sectionClicked, this, &ListGrid::titleClicked);
    connect(m_frozenView, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        emit activated(m_model->sourceRow(i.row()));
        emit doubleClicked(m_model->sourceRow(i.row()));
    });
    // The main view is watched for focus, keys and resizing, its viewport for resizing, and the
    // frozen viewport for the wheel.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    m_frozenView->viewport()->installEventFilter(this);

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &ListGrid::titleClicked);
    // A width dragged by the user is stored in the model, or the next applyColumnWidths would put
    // the old one back. Hiding a column arrives here as size 0, which must not overwrite the width
    // it will need when shown again.
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (logical < m_model->columns().size() && size > 0)
            m_model->columnsRef()[logical].width = size;
        updateFooter();
        updateFrozen();
    });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        updateFooter();
        updateFrozen();
    });
    connect(m_view->horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this] { updateFooter(); });
    connect(m_view, &QTableView::doubleClicked, this, [this](const QModelIndex &i) {
        emit activated(m_model->sourceRow(i.row()));
        emit doubleClicked(m_model->sourceRow(i.row()));
    });
    // Reports the stored row, or -1 when there is no current row, as after a reset.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { emit currentRowChanged(cur.isValid() ? m_model->sourceRow(cur.row()) : -1); });
}

ListGrid::~ListGrid() = default;

void ListGrid::showFocus(bool focused)
{
    // Skips restyling when nothing changes. The style sheet is empty only before the constructor's
    // call, which has to get through even if the flag already has its value.
    if (focused == m_focusShown && !m_view->styleSheet().isEmpty())
        return;
    m_focusShown = focused;
    // The current row of the grid with the focus in white on RGB(64,0,128), elsewhere in a pale
    // shade of it: which grid takes the keys is seen at a glance. Flat, without the shading and
    // frame the toolkit's style gives a focused cell; the system's grids have blue titles on
    // sky-blue fixed cells, the frozen columns' titles too.
    const QString row = focused ? QStringLiteral("background: rgb(64,0,128); color: white;")
                                : QStringLiteral("background: rgb(207,191,223); color: black;");
    const QString style = QStringLiteral("QTableView { outline: 0; } QTableView::item:selected { %1 }"
                                         "QHeaderView::section { background: #A6CAF0; color: blue; border: 1px solid #808080; }")
                              .arg(row);
    m_view->setStyleSheet(style);
    m_frozenView->setStyleSheet(style + QStringLiteral("QTableView { border: none; border-right: 1px solid gray; }"));
}

bool ListGrid::eventFilter(QObject *watched, QEvent *event)
{
    // By hasFocus(): a menu opened over the grid sends it a focus-out but leaves it the focus.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && watched == m_view)
        showFocus(m_view->hasFocus());
    if (event->type() == QEvent::Resize && (watched == m_view || watched == m_view->viewport())) {
        placeFrozen();
        updateFooter();
    }
    if (event->type() == QEvent::KeyPress && watched == m_view) {
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (currentRow() >= 0) emit activated(currentRow());
            // Return is consumed even without a current row, so it does not go on to the view or
            // the window around it.
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && watched == m_frozenView->viewport()) {
        // The main viewport does the scrolling and the frozen view follows through the linked
        // bars. Returning true keeps the frozen view from handling the same turn of the wheel.
        QCoreApplication::sendEvent(m_view->viewport(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The order matters: the reset comes first, then the declared widths and hidden flags, then the
// fitting that may widen them, and last the footer and the frozen view, which read the sizes that
// result.
void ListGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    applyColumnWidths();
    fitWidths();
    updateFooter();
    updateFrozen();
}

const QList<GridColumn> &ListGrid::columns() const
{
    return m_model->columns();
}

void ListGrid::applyColumnWidths()
{
    const auto &cols = m_model->columns();
    // Without the blocker each width would come back through sectionResized and redo the footer
    // and the frozen view for every column. The callers run updateFrozen once afterwards instead.
    QSignalBlocker block(m_view->horizontalHeader());
    for (int i = 0; i < cols.size(); ++i) {
        m_view->setColumnWidth(i, cols[i].width);
        m_view->setColumnHidden(i, !cols[i].visible);
    }
}

// Gives the width the cells of a column need, or 0 when they ask for none. There are four ways:
// stored dates in text columns, date columns, codes and telephone numbers measured as stored, and
// numbers measured as formatted. The rows are read in stored order, as the order does not affect
// the widest.
int ListGrid::fittedCellsWidth(int column) const
{
    const GridColumn &c = m_model->columns().at(column);
    const bool number = c.kind == ColumnKind::Integer || c.kind == ColumnKind::Quantity || c.kind == ColumnKind::Price || c.kind == ColumnKind::Amount;
    const bool dated = c.kind == ColumnKind::Date || c.kind == ColumnKind::DateTime;
    const bool text = !number && !dated && !isFixedFormField(c.field) && !isPhoneField(c.field);
    const RowSet &rows = m_model->rowSet();
    const int f = rows.fieldIndex(c.field);
    if (f < 0)
        return 0;
    if (text) {
        // A plain text column only where it holds stored dates (a report's, shown as it made them),
        // and not when it shows the widest of them already. Its first text tells: most text
        // columns are names, and they are left without building a measure.
        const auto first = std::find_if(rows.rows.cbegin(), rows.rows.cend(), [f](const QVariantList &row) {
            return f < row.size() && !row.at(f).isNull() && !row.at(f).toString().isEmpty();
        });
        if (first == rows.rows.cend() || first->at(f).typeId() != QMetaType::QString || !isStoredDate(first->at(f).toString()))
            return 0;
        TextMeasure measure(m_view->font());
        if (m_view->columnWidth(column) >= cellWidthFor(m_view, measure.formBound(QStringLiteral("0000-00-00 00:00:00"))))
            return 0;
        return cellWidthFor(m_view, storedDatesWidth(measure, rows.rows, f));
    }
    TextMeasure measure(m_view->font());
    if (dated) {
        // Every date shows in the column's one form: its widest digits size the column, and only a
        // value that is no date is formatted (it shows as it is stored).
        const QString form = c.kind == ColumnKind::Date ? QStringLiteral("0000-00-00") : QStringLiteral("0000-00-00 00:00:00");
        return cellWidthFor(m_view, datesWidth(measure, rows.rows, f, form, [&](const QVariant &v) { return m_model->formatValue(v, c); }));
    }
    // The values are read in place: a copy of each would cost as much as measuring it.
    static const QVariant none;
    // Rows may be shorter than the field list; those yield the shared null. It is static so that a
    // reference to it can be returned.
    auto at = [f](const QVariantList &row) -> const QVariant & { return f < row.size() ? row.at(f) : none; };
    if (!number) {
        // Codes and telephone numbers as they are.
        for (const QVariantList &row : rows.rows) {
            const QVariant &v = at(row);
            if (v.isNull())
                continue;
            if (v.metaType().id() == QMetaType::QString)
                measure.add(*static_cast<const QString *>(v.constData()));
            else
                measure.add(v.toString());
        }
        return cellWidthFor(m_view, measure.widest());
    }
    // Values formatted as their cells show them, measured by a table of advances: no widget work
    // per cell. A masked value is formatted only when its text could be wider than the widest so
    // far and it was not measured already (a mask may show fewer decimals than its bound counts,
    // and lists repeat their figures), so that large lists load as before.
    const QString mask = c.kind == ColumnKind::Integer ? QString() : m_model->maskFor(c.kind);
    const qsizetype dot = mask.indexOf(QLatin1Char('.'));
    // Counts the places after the point: "0.##" has 4 characters with the point at 1, so 4 - 1 - 1
    // = 2. A mask without a point gives 0.
    const int decimals = dot < 0 ? 0 : static_cast<int>(mask.size() - dot - 1);
    std::unordered_set<quint64> measured;  // by bits: -0 is not 0
    for (const QVariantList &row : rows.rows) {
        const QVariant &v = at(row);
        if (!mask.isEmpty() && !v.isNull()) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (ok && std::isfinite(d)) {
                // The bound is checked first because it needs no formatting: a value that could
                // not be wider than the widest so far is done here. Values that are no finite
                // number skip both shortcuts and are formatted.
                if (measure.numberBound(d, decimals) <= measure.widestCounted())
                    continue;
                // The set stops at 4096 values to limit its memory. From then on it is not asked
                // any more, and a repeated value is simply formatted again, with the same result.
                if (measured.size() < 4096 && !measured.insert(std::bit_cast<quint64>(d)).second)
                    continue;
            }
        }
        measure.add(m_model->formatValue(v, c));
    }
    return cellWidthFor(m_view, measure.widest());
}

void ListGrid::fitWidths()
{
    m_footer->setRowCount(m_model->footerRows());
    bool grew = m_footer->fitColumns();
    // The row numbers: the indicator's 14 pixels while they fit, wider for more digits.
    QHeaderView *numbers = m_view->verticalHeader();
    if (!numbers->isHidden()) {
        const TextMeasure measure(numbers->font());
        // An empty grid counts as one row, so there is always a digit to measure; 1250 rows give 4
        // digits.
        const int digits = static_cast<int>(QString::number(std::max(1, m_model->rowCount())).size());
        const int margin = numbers->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, numbers);
        // If four digits measure 28 and the margin is 4, the width is 28 + 8 + 4 = 40; a sum below
        // 14 is raised to 14.
        const int width = std::max(14, measure.digitsWidth(digits) + 2 * margin + 4);
        if (width != numbers->width()) {
            // The number column may also shrink again after a smaller load, but only growth is
            // reported.
            grew = grew || width > numbers->width();
            numbers->setFixedWidth(width);
            emit numbers->geometriesChanged();  // the view places its cells and the footer follows now
        }
    }
    // Sent once per fitting, however many columns grew.
    if (grew)
        emit widened();
}

void ListGrid::load(Database &db, const QString &sql, const QVariantList &params)
{
    // Filled apart from the grid, so a statement that fails halfway through its rows never shows a
    // part of them.
    RowSet rows;
    try {
        QSqlQuery q = db.exec(sql, params);
        rows = RowSet::fromQuery(q);
    } catch (const DbError &) {
        // A grid shows only what it has read: an earlier read's rows never stand under the failure.
        setRows(RowSet());
        throw;
    }
    setRows(rows);
}

// Replaces all rows and makes the first row in display order current, which under a sort need not
// be stored row 0. An empty set leaves no current row.
void ListGrid::setRows(const RowSet &rows)
{
    m_model->setRowSet(rows);
    applyColumnWidths();
    fitWidths();
    updateFooter();
    updateFrozen();
    if (m_model->rowCount() > 0)
        m_view->selectRow(0);
}

const RowSet &ListGrid::rows() const { return m_model->rowSet(); }
// Writing here tells the model nothing. Follow it with refreshRows, which rebuilds the order and
// the widths.
RowSet &ListGrid::rowsRef() { return m_model->rowSetRef(); }

// Keeps the current row by its stored number, read before the reset clears it. If the last of 3
// rows was current and has been removed, 2 is no longer below the count of 2 and nothing is
// selected; the caller then chooses, as GridDataset::removeCurrent does.
void ListGrid::refreshRows()
{
    const int cur = currentRow();
    m_model->refreshRows();
    applyColumnWidths();
    fitWidths();
    updateFooter();
    updateFrozen();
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
    // A row that is not in the order list leaves the selection as it is.
    if (d >= 0)
        m_view->selectRow(d);
}

QVariant ListGrid::value(int row, const QString &field) const { return m_model->rowSet().value(row, field); }
QVariant ListGrid::currentValue(const QString &field) const { return value(currentRow(), field); }

// Integer is not counted here, unlike in the lists that decide alignment and width, so whole
// numbers take part in recognising a row.
static bool isFigure(ColumnKind k)
{
    return k == ColumnKind::Quantity || k == ColumnKind::Price || k == ColumnKind::Amount;
}

// Remembers a row by its contents, so that it can be found again after a reload has renumbered the
// rows. Quantities, prices and amounts are left out because they may differ by then. Without a
// current row the mark stays as constructed.
ListGrid::RowMark ListGrid::currentMark() const
{
    RowMark mark;
    const int row = currentRow();
    const QList<GridColumn> &cols = columns();
    if (row < 0 || cols.isEmpty())
        return mark;
    for (const GridColumn &c : cols)
        if (!isFigure(c.kind))
            mark.names << value(row, c.field);
    mark.first = value(row, cols.first().field);
    return mark;
}

// Looks for a row with all the marked names and settles for the first one in display order whose
// first column agrees. If A01, Bolt was marked and the name is now Nut, no row matches in full and
// the row with A01 is chosen. Returns false, with the selection untouched, when neither is found.
bool ListGrid::setCurrentMarked(const RowMark &mark)
{
    if (mark.isEmpty())
        return false;
    const QList<GridColumn> &cols = columns();
    const auto names = [&](int row) {
        QVariantList out;
        // Same column order as in currentMark, since the lists are compared place by place; a mark
        // taken before the columns were reordered will not match here.
        for (const GridColumn &c : cols)
            if (!isFigure(c.kind))
                out << value(row, c.field);
        return out;
    };
    int firstMatch = -1;
    for (int row : displayOrder()) {
        if (names(row) == mark.names) {
            setCurrentRow(row);
            return true;
        }
        if (firstMatch < 0 && value(row, cols.first().field) == mark.first)
            firstMatch = row;
    }
    if (firstMatch < 0)
        return false;
    setCurrentRow(firstMatch);
    return true;
}

QList<int> ListGrid::displayOrder() const
{
    QList<int> out;
    out.reserve(m_model->rowCount());
    for (int d = 0; d < m_model->rowCount(); ++d)
        out << m_model->sourceRow(d);
    return out;
}

int ListGrid::columnIndex(const QString &field) const
{
    const auto &cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i)
        if (cols[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Takes a stored row number. A field without a column has no kind to format by and gives its plain
// text.
QString ListGrid::displayText(int row, const QString &field) const
{
    const int c = columnIndex(field);
    if (c >= 0)
        return m_model->displayText(row, m_model->columns()[c]);
    return value(row, field).toString();
}

QString ListGrid::footerText(const QString &field) const
{
    return footerText(field, 0);
}

QString ListGrid::footerText(const QString &field, int footerRow) const
{
    const int c = columnIndex(field);
    return c >= 0 ? m_model->footerText(m_model->columns()[c], footerRow) : QString();
}

// Gives model indexes in the order the header shows them. With columns 0, 1, 2 and the last
// dragged to the front the result is 2, 0, 1, or 2, 1 if column 0 is hidden.
QList<int> ListGrid::visibleColumns() const
{
    QList<int> out;
    QHeaderView *h = m_view->horizontalHeader();
    const int n = static_cast<int>(m_model->columns().size());
    for (int visual = 0; visual < n; ++visual) {
        const int logical = h->logicalIndex(visual);
        if (logical >= 0 && logical < n && m_model->columns()[logical].visible)
            out << logical;
    }
    return out;
}

bool ListGrid::isColumnVisible(int column) const
{
    return column >= 0 && column < m_model->columns().size() && m_model->columns()[column].visible;
}

void ListGrid::setColumnVisible(int column, bool visible)
{
    if (column < 0 || column >= m_model->columns().size())
        return;
    // The flag and the view are set together: applyColumnWidths hides by the flag, so a change to
    // the view alone would be undone at the next refresh.
    m_model->columnsRef()[column].visible = visible;
    m_view->setColumnHidden(column, !visible);
    if (visible)
        fitWidths();
    updateFooter();
    updateFrozen();
}

void ListGrid::setRowColorizer(std::function<QColor(const RowSet &, int)> f)
{
    m_model->setRowColorizer(std::move(f));
}

void ListGrid::setSortMarkers(const QList<Marker> &markers)
{
    m_markers = markers;
    // Read before the new order is set, because the reset clears the current row. The stored
    // number stays valid, and the row is selected again wherever the sort has put it.
    const int cur = currentRow();
    m_model->setSortText(sortText());
    applyColumnWidths();
    updateFrozen();
    if (cur >= 0)
        setCurrentRow(cur);
}

QString ListGrid::sortText() const
{
    // The same text SortGridByTitle gives: "field DESC, field" in the order the markers were set.
    QString text;
    for (const Marker &m : m_markers)
        text += m.field + (m.up ? QStringLiteral(" DESC, ") : QStringLiteral(", "));
    // Takes off the last comma and space: "name DESC, code, " becomes "name DESC, code". An empty
    // text stays empty.
    text.chop(2);
    return text;
}

void ListGrid::titleClicked(int section)
{
    // A click cycles the column's marker (none, down, up); Ctrl keeps the other markers.
    const QString field = m_model->columns().value(section).field;
    if (field.isEmpty())
        return;
    QList<Marker> markers = m_markers;
    int at = -1;
    for (int i = 0; i < markers.size(); ++i)
        if (markers[i].field == field) at = i;
    // Clicks on one title give "name", then "name DESC", then no sort. With Ctrl and a sort by
    // name, a click on code gives "name, code"; without Ctrl it gives "code" alone.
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
}

void ListGrid::updateFooter()
{
    m_footer->setRowCount(m_model->footerRows());
    m_footer->setFrozenColumns(m_frozen);
    m_footer->refresh();
}

void ListGrid::setFrozenColumns(int n)
{
    m_frozen = std::max(0, n);
    updateFrozen();
    updateFooter();
}

// Makes the frozen view show the first m_frozen visible columns, in the main header's order and
// widths. Hidden columns do not count: with 2 frozen and the order A, B (hidden), C, D these are A
// and C.
void ListGrid::updateFrozen()
{
    if (!m_frozenView)
        return;
    QHeaderView *h = m_view->horizontalHeader();
    QHeaderView *fh = m_frozenView->horizontalHeader();
    const int n = static_cast<int>(m_model->columns().size());
    int shown = 0;
    for (int visual = 0; visual < n; ++visual) {
        const int logical = h->logicalIndex(visual);
        if (logical < 0) continue;
        const bool frozen = !m_view->isColumnHidden(logical) && shown < m_frozen;
        if (frozen) ++shown;
        m_frozenView->setColumnHidden(logical, !frozen);
        m_frozenView->setColumnWidth(logical, h->sectionSize(logical));
        const int fv = fh->visualIndex(logical);
        // Going from left to right, the places before this one are already right, so one move per
        // column is enough to copy the order.
        if (fv != visual && fv >= 0) fh->moveSection(fv, visual);
    }
    m_frozenView->setVisible(shown > 0);
    placeFrozen();
}

void ListGrid::placeFrozen()
{
    // isVisibleTo also holds before the window is shown, when isVisible would still be false and
    // the first placing would be skipped.
    if (!m_frozenView || !m_frozenView->isVisibleTo(this))
        return;
    QHeaderView *h = m_view->horizontalHeader();
    int width = 0;
    for (int c = 0; c < m_model->columns().size(); ++c)
        if (!m_frozenView->isColumnHidden(c)) width += h->sectionSize(c);
    m_frozenView->horizontalHeader()->setFixedHeight(h->height());
    // Starts right of the row numbers and inside the frame; the extra pixel is for the border on
    // the right. Row numbers of 14, a frame of 1 and columns of 80 and 120 give x = 15 and a width
    // of 201.
    m_frozenView->setGeometry(m_view->verticalHeader()->width() + m_view->frameWidth(), m_view->frameWidth(),
                              width + 1, m_view->viewport()->height() + h->height());
    // The new height can change the range of the frozen view's bar and with it the value, so the
    // position is taken from the main view again.
    m_frozenView->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value());
}

// Layout file: the columns in display order with field, title, width and visibility.
void ListGrid::setLayoutKey(const QString &key)
{
    m_layoutKey = key;
    if (key.isEmpty())
        return;
    const int frozen = m_frozen;
    try {
        // Reading moves sections and resets the columns, and both update the frozen view. With
        // none frozen meanwhile, it stays hidden until the order is final; the count is put back
        // afterwards even if reading failed.
        m_frozen = 0;
        readLayout();
    } catch (...) {
        // A layout file of this computer, no database: one that cannot be read leaves the declared
        // columns, as the lists ask.
    }
    setFrozenColumns(frozen);
}

void ListGrid::readLayout()
{
    QFile f(dataHome() + QStringLiteral("/table/") + m_layoutKey);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // At most 4 MiB are read. A longer file is cut off and then does not parse as an array, so the
    // declared columns stay.
    const QJsonDocument doc = QJsonDocument::fromJson(f.read(4 << 20));
    if (!doc.isArray())
        return;
    const QList<GridColumn> declared = m_model->columns();
    QList<GridColumn> ordered;
    // The order of the array becomes the order of the columns. Entries for unknown fields are
    // dropped, and of two entries for one field the first counts.
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        const QString field = o.value(QStringLiteral("field")).toString();
        for (const GridColumn &c : declared) {
            if (field.isEmpty() || c.field.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            bool dup = false;
            for (const GridColumn &x : ordered) dup |= x.field == c.field;
            if (dup) continue;
            GridColumn n = c;  // the form's title stays: a renamed caption is not undone by an old file
            // A width of 5 becomes 10 and one of 3000 becomes 2000; a missing one takes the
            // declared width, within the same limits.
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
    // Keep at least one column shown, whatever the file says.
    bool any = false;
    for (const GridColumn &c : ordered) any |= c.visible;
    if (!any)
        return;
    // Undo moves of the header: the model order now is the display order.
    QHeaderView *h = m_view->horizontalHeader();
    // Puts each section back to the place of its own index. From the order 2, 0, 1 the first move
    // gives 0, 2, 1 and the next 0, 1, 2. Otherwise the header would rearrange the already ordered
    // columns a second time.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int from = h->visualIndex(visual);
        if (from != visual) h->moveSection(from, visual);
    }
    setColumns(ordered);
}

void ListGrid::saveLayout()
{
    if (m_layoutKey.isEmpty())
        return;
    try {
        QJsonArray arr;
        QHeaderView *h = m_view->horizontalHeader();
        const auto &cols = m_model->columns();
        for (int visual = 0; visual < cols.size(); ++visual) {
            const int logical = h->logicalIndex(visual);
            const GridColumn &c = cols[logical];
            QJsonObject o;
            o.insert(QStringLiteral("field"), c.field);
            o.insert(QStringLiteral("title"), c.title);
            // A hidden section measures 0, so its width comes from the model and is there when the
            // column is shown again.
            o.insert(QStringLiteral("width"), m_view->isColumnHidden(logical) ? c.width : h->sectionSize(logical));
            o.insert(QStringLiteral("visible"), !m_view->isColumnHidden(logical));
            arr.append(o);
        }
        QDir().mkpath(dataHome() + QStringLiteral("/table"));
        // QSaveFile writes beside the target and replaces it on commit, so an interrupted write
        // leaves the earlier layout whole.
        QSaveFile f(dataHome() + QStringLiteral("/table/") + m_layoutKey);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(QJsonDocument(arr).toJson(QJsonDocument::Indented));
            f.commit();
        }
    } catch (...) {
        // A layout file of this computer, no database: one that cannot be written is lost silently,
        // as the lists ask; the list closes in any case.
    }
}

} // namespace kv
