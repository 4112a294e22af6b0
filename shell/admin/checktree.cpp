/*
 * Keeps a tree of three-state check marks in a plain model and mirrors it in a Qt tree widget.
 * build() turns catalogue rows into one flat node list where parents and children refer to each
 * other by index, and the view holds one item per node at the same index. A changed mark arrives
 * in onItemChanged(), passes through toggle() to the model's click rules and returns to the screen
 * through sync(), so the model's states win over what Qt drew. Code that changes the model
 * directly has to call sync() afterwards.
 */
#include "checktree.h"

#include <QAbstractButton>

#include <QHeaderView>
#include <QKeyEvent>
#include <functional>

namespace kv::admin {

// Hangs each row under the latest row one level up, so a parent has to come before its children.
// Codes 01, 0101, 0102 give levels 1, 2, 2, and both later rows become children of index 0. Only
// the length of a code is used; its characters are not compared.
void CheckTreeModel::build(const QList<Row> &rows)
{
    m_nodes.clear();
    m_roots.clear();
    // Indexed by level, 1 to 5, with slot 0 unused; -1 means no row of that level has come yet.
    int lastAtLevel[6] = {-1, -1, -1, -1, -1, -1};
    for (const Row &r : rows) {
        const int len = static_cast<int>(r.pxbh.size());
        // Also keeps level within the slots of lastAtLevel.
        if (len < 2 || len > 10 || len % 2 != 0)
            continue;
        const int level = len / 2;
        Node n;
        n.key = r.key;
        n.text = r.text;
        n.level = level;
        n.parent = level > 1 ? lastAtLevel[level - 1] : -1;
        const int index = static_cast<int>(m_nodes.size());
        if (n.parent >= 0)
            m_nodes[n.parent].children.append(index);
        else
            m_roots.append(index);
        m_nodes.append(n);
        lastAtLevel[level] = index;
    }
}

QList<int> CheckTreeModel::treeOrder() const
{
    QList<int> out;
    std::function<void(int)> walk = [&](int i) {
        out.append(i);
        for (int c : m_nodes[i].children)
            walk(c);
    };
    for (int r : m_roots)
        walk(r);
    return out;
}

int CheckTreeModel::findText(const QString &text) const
{
    for (int i : treeOrder())
        if (m_nodes[i].text == text)
            return i;
    return -1;
}

// Overwrites what the descendants had, so a partly ticked branch becomes uniform.
void CheckTreeModel::setSubtree(int i, int state)
{
    m_nodes[i].state = state;
    for (int c : m_nodes[i].children)
        setSubtree(c, state);
}

// A node that is partly on counts as not on, so a click turns it fully on. Each ancestor is then
// worked out from its direct children, from the bottom up, so a child's state is final before its
// parent reads it. With two children on, clicking one turns it off, the other is still on, and the
// parent becomes Partly.
void CheckTreeModel::click(int i)
{
    if (m_nodes[i].state == On) {
        setSubtree(i, Off);
        for (int p = m_nodes[i].parent; p >= 0; p = m_nodes[p].parent) {
            bool any = false;
            for (int c : m_nodes[p].children)
                any = any || m_nodes[c].state != Off;
            m_nodes[p].state = any ? Partly : Off;
        }
        return;
    }
    // The clicked branch is on now, so no ancestor can end up Off: it is On or Partly.
    setSubtree(i, On);
    for (int p = m_nodes[i].parent; p >= 0; p = m_nodes[p].parent) {
        bool all = true;
        for (int c : m_nodes[p].children)
            all = all && m_nodes[c].state == On;
        m_nodes[p].state = all ? On : Partly;
    }
}

void CheckTreeModel::setAll(int state)
{
    for (Node &n : m_nodes)
        n.state = state;
}

// Pairs nodes by their position in tree order, not by key, so both trees should come from the same
// rows. Nodes beyond the shorter tree keep their state.
void CheckTreeModel::copyStatesFrom(const CheckTreeModel &other)
{
    const QList<int> mine = treeOrder();
    const QList<int> theirs = other.treeOrder();
    for (int k = 0; k < mine.size() && k < theirs.size(); ++k)
        m_nodes[mine[k]].state = other.m_nodes[theirs[k]].state;
}

QString CheckTreeModel::rightsString() const
{
    QString s;
    for (int i : treeOrder())
        s += m_nodes[i].key + QLatin1Char('_') + QString::number(m_nodes[i].state) + QLatin1Char('/');
    return s;
}

// Reads the one character after the key and its separator: for key "a1" in "a1_2/" the key is at
// 0, and mid(3, 1) gives "2". Ancestors are not recomputed; each takes its own stored digit.
void CheckTreeModel::applyRights(const QString &rights)
{
    for (Node &n : m_nodes) {
        // indexOf() finds an empty text at position 0, so a node without a key is sent to Off
        // here.
        const int p = n.key.isEmpty() ? -1 : static_cast<int>(rights.indexOf(n.key));
        if (p < 0) {
            n.state = Off;
            continue;
        }
        const QString c = rights.mid(p + n.key.size() + 1, 1);
        n.state = c == QLatin1String("2") ? On : c == QLatin1String("3") ? Partly : Off;
    }
}

// ---- view ----

CheckTreeView::CheckTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemChanged, this, &CheckTreeView::onItemChanged);
}

void CheckTreeView::setRows(const QList<CheckTreeModel::Row> &rows)
{
    m_model.build(rows);
    // Filling in items that already belong to the tree emits itemChanged, which must not be taken
    // for a click.
    m_syncing = true;
    clear();
    m_items.clear();
    for (int i = 0; i < m_model.size(); ++i) {
        const auto &n = m_model.node(i);
        // build() appends a parent before its children, so the parent's item already exists.
        auto *item = n.parent >= 0 ? new QTreeWidgetItem(m_items[n.parent]) : new QTreeWidgetItem(this);
        item->setText(0, n.text);
        item->setData(0, Qt::UserRole, i);
        m_items.append(item);
    }
    m_syncing = false;
    // New items start checkable and visible, so the remembered settings are applied to them again.
    setEditable(m_editable);
    setNodesShown(m_nodesShown);
    sync();
}

void CheckTreeView::setEditable(bool on)
{
    m_editable = on;
    m_syncing = true;
    for (QTreeWidgetItem *item : m_items) {
        Qt::ItemFlags f = item->flags();
        item->setFlags(on ? (f | Qt::ItemIsUserCheckable) : (f & ~Qt::ItemIsUserCheckable));
    }
    m_syncing = false;
}

void CheckTreeView::sync()
{
    m_syncing = true;
    for (int i = 0; i < m_items.size(); ++i) {
        const int s = m_model.state(i);
        m_items[i]->setCheckState(0, s == On ? Qt::Checked : s == Partly ? Qt::PartiallyChecked : Qt::Unchecked);
    }
    m_syncing = false;
}

void CheckTreeView::setNodesShown(bool shown)
{
    m_nodesShown = shown;
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setHidden(!shown);
}

void CheckTreeView::toggle(int i)
{
    if (!m_editable || i < 0 || i >= m_items.size())
        return;
    setCurrentItem(m_items[i]);
    m_model.click(i);
    sync();
}

// Does nothing while the view itself writes to its items; without that check sync() would set off
// further clicks.
void CheckTreeView::onItemChanged(QTreeWidgetItem *item, int)
{
    if (m_syncing)
        return;
    // The view changed the mark itself; the model decides what the click means.
    const int i = item->data(0, Qt::UserRole).toInt();
    // A mark that changed in a read-only view is put back from the model.
    if (!m_editable) {
        sync();
        return;
    }
    toggle(i);
}

void CheckTreeView::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        emit escapePressed();
        return;
    }
    QTreeWidget::keyPressEvent(e);
}

void bindTreeButtons(CheckTreeView *tree, QAbstractButton *all, QAbstractButton *none, QAbstractButton *expand,
                     QAbstractButton *collapse)
{
    // These two go straight to the model, not through toggle(), so the editable flag is not
    // consulted.
    QObject::connect(all, &QAbstractButton::clicked, tree, [tree] { tree->model().setAll(On); tree->sync(); });
    QObject::connect(none, &QAbstractButton::clicked, tree, [tree] { tree->model().setAll(Off); tree->sync(); });
    QObject::connect(expand, &QAbstractButton::clicked, tree, [=] {
        tree->expandAll();
        expand->setEnabled(false);
        collapse->setEnabled(true);
    });
    QObject::connect(collapse, &QAbstractButton::clicked, tree, [=] {
        tree->collapseAll();
        collapse->setEnabled(false);
        expand->setEnabled(true);
    });
}

} // namespace kv::admin
