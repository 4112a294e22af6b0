#include "staffpane.h"

#include "masterdata/lists/codetree.h"
#include "platform/grid/listgrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace kv::staff {

namespace {

QList<GridColumn> staffGridColumns()
{
    static const int widths[] = {90, 90, 110, 110, 100, 50, 200};
    QList<GridColumn> cols;
    int i = 0;
    for (const QString &f : staffFields()) {
        GridColumn c;
        c.field = f;
        c.title = staffLabel(f);
        c.width = widths[i++];
        cols << c;
    }
    cols[0].footer = FooterKind::Text;
    cols[0].footerText = QStringLiteral("记录数");
    cols[0].moreFooters << GridFooter{FooterKind::Count, QString()};
    return cols;
}

} // namespace

StaffPane::StaffPane(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(split);
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    auto *statusBox = new QGroupBox(left);
    auto *sl = new QHBoxLayout(statusBox);
    sl->setContentsMargins(6, 2, 6, 2);
    inUseRadio = new QRadioButton(QStringLiteral("正常"), statusBox);
    stoppedRadio = new QRadioButton(QStringLiteral("停用"), statusBox);
    allRadio = new QRadioButton(QStringLiteral("全部"), statusBox);
    inUseRadio->setChecked(true);
    for (QRadioButton *r : {inUseRadio, stoppedRadio, allRadio})
        sl->addWidget(r);
    ll->addWidget(statusBox);
    tree = new QTreeWidget(left);
    tree->setHeaderHidden(true);
    ll->addWidget(tree, 1);
    grid = new ListGrid(split);
    grid->setColumns(staffGridColumns());
    grid->setFrozenColumns(2);
    grid->setRowColorizer([](const RowSet &rows, int row) {
        return rows.value(row, QStringLiteral("ryty")).toString() == QLatin1String("Y") ? QColor(Qt::red) : QColor();
    });
    split->addWidget(left);
    split->addWidget(grid);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setSizes({190, 760});
    m_dataset = std::make_unique<StaffDataset>(grid, m_db);

    for (QRadioButton *r : {inUseRadio, stoppedRadio, allRadio})
        connect(r, &QRadioButton::clicked, this, &StaffPane::applyFilter);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { applyFilter(); });
    tree->installEventFilter(this);
    grid->view()->installEventFilter(this);
}

StaffPane::~StaffPane() = default;

void StaffPane::openList()
{
    try {
        m_dataset->open(openingQuery());
    } catch (const DbError &) {
    }
    if (LoadCodeTree(tree, m_db, codeTreeSpec(CodeTree::Department))) {
        if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
        tree->expandAll();
    }
}

void StaffPane::showAll()
{
    try {
        m_dataset->open(allQuery());
    } catch (const DbError &) {
    }
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

void StaffPane::applyFilter()
{
    // Without a selected node (an empty tree after a refused load) nothing is filtered.
    const QString code = selectedDepartment();
    if (code.isEmpty())
        return;
    try {
        m_dataset->open(filterQuery(code, status()));
    } catch (const DbError &) {
    }
}

Status StaffPane::status() const
{
    if (stoppedRadio->isChecked())
        return Status::Stopped;
    if (allRadio->isChecked())
        return Status::All;
    return Status::InUse;
}

void StaffPane::setStatus(Status s)
{
    (s == Status::Stopped ? stoppedRadio : s == Status::All ? allRadio : inUseRadio)->setChecked(true);
}

QString StaffPane::selectedDepartment() const
{
    QTreeWidgetItem *item = tree->currentItem();
    return item ? treeItemCode(item) : QString();
}

bool StaffPane::selectDepartment(const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (treeItemCode(*it) == code) {
            tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

bool StaffPane::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

} // namespace kv::staff
