#pragma once
// The three-state check-mark trees of the rights editor and the data clearing: nodes placed by the
// length of their tree code, states 1 off, 2 on, 3 partly on, with the propagation rules of a click.

#include <QList>
#include <QString>
#include <QTreeWidget>

class QAbstractButton;

namespace kv::admin {

enum CheckState { Off = 1, On = 2, Partly = 3 };

class CheckTreeModel {
public:
    // One catalogue row, in catalogue order: tree code, the row's key (a right code or a clearing
    // row's table list) and its caption.
    struct Row { QString pxbh; QString key; QString text; };
    struct Node { QString key; QString text; int level = 1; int parent = -1; QList<int> children; int state = On; };

    // Rows whose tree code is not 2, 4, 6, 8 or 10 characters long get no node. Every node starts on.
    void build(const QList<Row> &rows);
    int size() const { return static_cast<int>(m_nodes.size()); }
    const Node &node(int i) const { return m_nodes[i]; }
    int state(int i) const { return m_nodes[i].state; }
    QList<int> roots() const { return m_roots; }
    // Every node, parents before their children, siblings in catalogue order.
    QList<int> treeOrder() const;
    int findText(const QString &text) const;  // first node with the caption, -1 when none

    // A click on the node's check mark: on → node and descendants off, else on; then the ancestors.
    void click(int i);
    // 全选 / 全空: every node, without propagation.
    void setAll(int state);
    void setState(int i, int state) { m_nodes[i].state = state; }
    void copyStatesFrom(const CheckTreeModel &other);

    // The rights string: key + "_" + state + "/" for every node in tree order.
    QString rightsString() const;
    // Node states from a rights string: absent → off; "2" → on; "3" → partly on; anything else → off.
    void applyRights(const QString &rights);

private:
    void setSubtree(int i, int state);
    QList<Node> m_nodes;
    QList<int> m_roots;
};

// A tree view over a CheckTreeModel; clicks on the check marks follow the model's rules while the
// view is editable.
class CheckTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CheckTreeView(QWidget *parent = nullptr);
    void setRows(const QList<CheckTreeModel::Row> &rows);
    CheckTreeModel &model() { return m_model; }
    const CheckTreeModel &model() const { return m_model; }
    void setEditable(bool on);
    bool isEditable() const { return m_editable; }
    // Shows the model's states again after the model was changed directly.
    void sync();
    // No node shown (nothing read to show), or every node again; the nodes keep their states.
    void setNodesShown(bool shown);
    bool nodesShown() const { return m_nodesShown; }
    // A click on node i's check mark (what the mouse does; tests call it too). Ignored when read-only.
    void toggle(int i);
    QTreeWidgetItem *itemOf(int i) const { return m_items.value(i); }

signals:
    void escapePressed();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void onItemChanged(QTreeWidgetItem *item, int column);
    CheckTreeModel m_model;
    QList<QTreeWidgetItem *> m_items;
    bool m_editable = false;
    bool m_syncing = false;
    bool m_nodesShown = true;
};

// 全选, 全空 (every node on or off, without propagation) and 展开/收缩 (the whole tree, each
// enabling the other) of a rights or clearing tree.
void bindTreeButtons(CheckTreeView *tree, QAbstractButton *all, QAbstractButton *none, QAbstractButton *expand,
                     QAbstractButton *collapse);

} // namespace kv::admin
