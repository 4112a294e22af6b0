#include "masterdata/masterlist/masterpane.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace kv::masterlist {

MasterPane::MasterPane(const MasterListSpec &spec, Database &db, QWidget *parent) : QWidget(parent), m_spec(spec), m_db(db)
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
    m_right = new QSplitter(Qt::Vertical, split);
    grid = new ListGrid(m_right);
    grid->setColumns(spec.columns);
    grid->setFrozenColumns(2);
    grid->setRowColorizer(spec.rowColour);
    m_right->addWidget(grid);
    split->addWidget(left);
    split->addWidget(m_right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setSizes({190, 760});
    m_rows = std::make_unique<GridDataset>(grid, m_db, spec.table.fields);

    for (QRadioButton *r : {inUseRadio, stoppedRadio, allRadio})
        connect(r, &QRadioButton::clicked, this, &MasterPane::applyFilter);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { applyFilter(); });
    tree->installEventFilter(this);
    grid->view()->installEventFilter(this);
}

MasterPane::~MasterPane() = default;

void MasterPane::setRows(std::unique_ptr<GridDataset> rows)
{
    m_rows = std::move(rows);
}

void MasterPane::openList()
{
    try {
        m_rows->open(m_spec.table.openingQuery());
    } catch (const DbError &) {
    }
    if (LoadCodeTree(tree, m_db, codeTreeSpec(m_spec.tree))) {
        if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
        tree->expandAll();
    }
}

void MasterPane::showAll()
{
    try {
        m_rows->open(m_spec.table.allQuery());
    } catch (const DbError &) {
    }
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

void MasterPane::applyFilter()
{
    // Without a selected node (an empty tree after a refused load) nothing is filtered.
    const QString code = selectedNode();
    if (code.isEmpty())
        return;
    try {
        m_rows->open(m_spec.table.filterQuery(code, status()));
    } catch (const DbError &) {
    }
}

Status MasterPane::status() const
{
    if (stoppedRadio->isChecked())
        return Status::Stopped;
    if (allRadio->isChecked())
        return Status::All;
    return Status::InUse;
}

void MasterPane::setStatus(Status s)
{
    (s == Status::Stopped ? stoppedRadio : s == Status::All ? allRadio : inUseRadio)->setChecked(true);
}

QString MasterPane::selectedNode() const
{
    QTreeWidgetItem *item = tree->currentItem();
    return item ? treeItemCode(item) : QString();
}

bool MasterPane::selectNode(const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (treeItemCode(*it) == code) {
            tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

bool MasterPane::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

} // namespace kv::masterlist
