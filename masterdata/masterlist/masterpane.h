#pragma once
// What a master list and its picker share: the status choice (正常/停用/全部) above the code tree,
// and the grid with the rows (the dataset its dialogs write into) and the filters.

#include "masterdata/masterlist/masterlist.h"
#include "shell/formregistry.h"

#include <QWidget>
#include <functional>
#include <memory>

class QGroupBox;
class QRadioButton;
class QSplitter;
class QTreeWidget;

namespace kv::masterlist {

// The status choice (正常 checked, 停用, 全部) that stands above the code tree of a master list, its
// picker and the goods list.
struct StatusChoice {
    explicit StatusChoice(QWidget *parent);
    QList<QRadioButton *> radios() const { return {inUse, stopped, all}; }
    Status status() const;
    void setStatus(Status s);
    QGroupBox *box;
    QRadioButton *inUse, *stopped, *all;
};

// The code tree of such a list: the current node's code (the root's is kRootCode; empty when none
// is current), selecting a node by code, and the opening read (root selected, expanded).
QString selectedTreeNode(const QTreeWidget *tree);
bool selectTreeNode(QTreeWidget *tree, const QString &code);
void selectTreeRoot(QTreeWidget *tree);
bool openCodeTree(QTreeWidget *tree, Database &db, CodeTree which);
// The opening of a list beside its code tree: `readList` reads the rows (emptying its grids when it
// throws); one failure is one message, `listFailed` and its cause, with the tree left empty.
// What was read: nothing when the list failed, the rows without the tree (named by its caption)
// when the tree failed.
ReadsAgain::Outcome openListWithTree(QTreeWidget *tree, Database &db, CodeTree which, const std::function<void()> &readList,
                                     const QString &listFailed, QWidget *parent);

class MasterPane : public QWidget {
    Q_OBJECT
public:
    MasterPane(const MasterListSpec &spec, Database &db, QWidget *parent = nullptr);
    ~MasterPane() override;

    const MasterListSpec &spec() const { return m_spec; }
    GridDataset &rows() { return *m_rows; }
    Database &db() { return m_db; }

    // Opening: the first 100 rows in use, the tree read, its root selected, expanded.
    void openList();
    void showAll();       // 全部: every row; the root selected, the status choice kept
    void applyFilter();   // status click, double-click on a node
    // The rows of the last read read again and the tree read again, the node and the row that were
    // chosen chosen again while they are there; a failed read is told, the tree empty (and the rows
    // when theirs failed).
    ReadsAgain::Outcome readAgain();
    Status status() const;
    void setStatus(Status s);
    QString selectedNode() const;  // the root's is kRootCode; empty when nothing is selected
    bool selectNode(const QString &code);

    QRadioButton *inUseRadio, *stoppedRadio, *allRadio;
    QTreeWidget *tree;
    ListGrid *grid;

signals:
    void escapePressed();

protected:
    // The rows kept over the grid; a member with more to keep (a partner's contacts) sets its own.
    void setRows(std::unique_ptr<GridDataset> rows);
    // The right-hand column: the grid, and whatever a member puts under it.
    QSplitter *rightSide() const { return m_right; }
    // Esc anywhere closes; true for a key the pane handled.
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    const MasterListSpec &m_spec;
    Database &m_db;
    QSplitter *m_right;
    std::unique_ptr<StatusChoice> m_choice;
    std::unique_ptr<GridDataset> m_rows;
};

} // namespace kv::masterlist
