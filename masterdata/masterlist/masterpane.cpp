/*
 * Builds the pane shared by a list and its picker: status radios and code tree on the left, the
 * grid on the right, one dataset feeding it. The tree's current node and the checked radio form
 * the filter state; applyFilter reads both to open a query, while openList and showAll open theirs
 * without them. Opening and rereading go through openListWithTree, rows first and tree second,
 * which turns a DbError into a message and an Outcome.
 */
#include "masterdata/masterlist/masterpane.h"
#include "platform/dbfailure.h"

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

StatusChoice::StatusChoice(QWidget *parent) : box(new QGroupBox(parent))
{
    auto *sl = new QHBoxLayout(box);
    sl->setContentsMargins(6, 2, 6, 2);
    inUse = new QRadioButton(QStringLiteral("正常"), box);
    stopped = new QRadioButton(QStringLiteral("停用"), box);
    all = new QRadioButton(QStringLiteral("全部"), box);
    inUse->setChecked(true);
    for (QRadioButton *r : radios())
        sl->addWidget(r);
}

Status StatusChoice::status() const
{
    return stopped->isChecked() ? Status::Stopped : all->isChecked() ? Status::All : Status::InUse;
}

// setChecked does not emit clicked, the signal the pane filters on, so the rows stay as they are
// until the caller runs applyFilter.
void StatusChoice::setStatus(Status s)
{
    (s == Status::Stopped ? stopped : s == Status::All ? all : inUse)->setChecked(true);
}

QString selectedTreeNode(const QTreeWidget *tree)
{
    QTreeWidgetItem *item = tree->currentItem();
    return item ? treeItemCode(item) : QString();
}

// Takes the first match in depth-first order; without one the current node stays as it was. Moving
// the current node runs no filter, as the pane reacts to double-clicks in the tree.
bool selectTreeNode(QTreeWidget *tree, const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (treeItemCode(*it) == code) {
            tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

void selectTreeRoot(QTreeWidget *tree)
{
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

bool openCodeTree(QTreeWidget *tree, Database &db, CodeTree which)
{
    try {
        // This path gives no message of its own; the caller sees the same false as after a
        // DbError.
        if (!LoadCodeTree(tree, db, codeTreeSpec(which)))
            return false;
    } catch (const DbError &e) {
        // An empty tree that never passes for an empty table.
        tree->clear();
        showDbFailure(codeTreeSpec(which).loadError, e, tree);
        return false;
    }
    selectTreeRoot(tree);
    tree->expandAll();
    return true;
}

ReadsAgain::Outcome openListWithTree(QTreeWidget *tree, Database &db, CodeTree which, const std::function<void()> &readList,
                                     const QString &listFailed, QWidget *parent)
{
    try {
        readList();
    } catch (const DbError &e) {
        // The tree is not read after its list failed: the cause is the same (the connection gone, as
        // a rule), and a second message would only repeat it. Nothing of either stays under the message.
        tree->clear();
        showDbFailure(listFailed, e, parent);
        return ReadsAgain::Outcome::nothing();
    }
    if (!openCodeTree(tree, db, which))
        return ReadsAgain::Outcome::partly(codeTreeSpec(which).caption);
    return {};
}

// Keeps a reference to the spec, not a copy, so the spec must outlive the pane. The rows are not
// opened here; the form or picker calls openList after taking the pane over.
MasterPane::MasterPane(const MasterListSpec &spec, Database &db, QWidget *parent) : QWidget(parent), m_spec(spec), m_db(db)
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(split);
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    m_choice = std::make_unique<StatusChoice>(left);
    inUseRadio = m_choice->inUse;
    stoppedRadio = m_choice->stopped;
    allRadio = m_choice->all;
    ll->addWidget(m_choice->box);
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

    // clicked also fires for a radio that is already checked, so clicking 正常 a second time runs
    // the filter again.
    for (QRadioButton *r : m_choice->radios())
        connect(r, &QRadioButton::clicked, this, &MasterPane::applyFilter);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { applyFilter(); });
    tree->installEventFilter(this);
    grid->view()->installEventFilter(this);
}

MasterPane::~MasterPane() = default;

void MasterPane::setRows(std::unique_ptr<GridDataset> rows)
{
    // The former dataset is destroyed here, so a reference taken earlier from rows() would dangle;
    // replace it before anyone holds one.
    m_rows = std::move(rows);
}

void MasterPane::openList()
{
    openListWithTree(tree, m_db, m_spec.tree, [this] { m_rows->open(m_spec.table.openingQuery()); },
                     QStringLiteral("加载%1时出现错误!").arg(m_spec.caption), this);
}

void MasterPane::showAll()
{
    try {
        m_rows->open(m_spec.table.allQuery());
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
    // Runs after a failed read too. Selecting the root starts no filter, so the rows just read are
    // not narrowed by the status still checked.
    selectTreeRoot(tree);
}

void MasterPane::applyFilter()
{
    // Without a selected node (an empty tree after a refused load) nothing is filtered.
    const QString code = selectedNode();
    if (code.isEmpty())
        return;
    try {
        m_rows->open(m_spec.table.filterQuery(code, status()));
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
}

ReadsAgain::Outcome MasterPane::readAgain()
{
    // Both choices are noted first because a successful read replaces the rows and puts the tree
    // back on its root. A node that is gone thus leaves the root selected.
    const QString node = selectedNode();
    const QString code = m_rows->current().value(m_spec.table.codeColumn).toString();
    const ReadsAgain::Outcome read = openListWithTree(tree, m_db, m_spec.tree, [this] { m_rows->reopen(); }, QStringLiteral("查询过程中出现错误!"), this);
    if (!node.isEmpty())
        selectNode(node);
    for (int row = 0; !code.isEmpty() && row < grid->rowCount(); ++row)
        if (grid->value(row, m_spec.table.codeColumn).toString() == code) {
            grid->setCurrentRow(row);
            break;
        }
    return read;
}

Status MasterPane::status() const { return m_choice->status(); }
void MasterPane::setStatus(Status s) { m_choice->setStatus(s); }

QString MasterPane::selectedNode() const { return selectedTreeNode(tree); }
bool MasterPane::selectNode(const QString &code) { return selectTreeNode(tree, code); }

bool MasterPane::eventFilter(QObject *o, QEvent *e)
{
    // Returning true stops Esc here. In the picker it could otherwise reach QDialog, which rejects
    // on Esc by itself, and a second done() would raise the pick status from 1 to 2, the value
    // that means a row was chosen.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        emit escapePressed();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

} // namespace kv::masterlist
