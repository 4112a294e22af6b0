#pragma once
// The five code trees (goods categories, regions, industries, departments, partner categories):
// their parameters, the loader that turns a table into a tree view, and the editing rules that the
// editors and pickers share.

#include "platform/db.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"

#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

enum class CodeTree { Category, Region, Industry, Department, PartnerCategory };

struct CodeTreeSpec {
    CodeTree tree;
    QString table, codeColumn, nameColumn;
    QString caption;          // root caption and dialog caption
    QString loadError;
    QString editorClass, pickerClass;
    QString nameLabel;
    QString rightsPrefix;     // "03b4": f1z add, f2z rename, f3z delete
    QString emptyNameMessage, levelMessage, countMessage, inUseMessage;
    QString dependentTable, dependentCodeColumn, dependentNameColumn;
    int menuNumber = 0;
    Tsp_fl *result = nullptr;  // PickedCategory, PickedRegion, ...
};

const CodeTreeSpec &codeTreeSpec(CodeTree t);
const QList<CodeTree> &allCodeTrees();

inline const QString kRootCode = QStringLiteral("0000");
constexpr int kMaxTreeLevel = 19;
constexpr int kMaxTreeRows = 10000;

// Role of a tree item's code (the item keeps its own code, so no fixed table can run over).
constexpr int kTreeCodeRole = Qt::UserRole + 1;
QString treeItemCode(const QTreeWidgetItem *item);
int treeItemLevel(const QTreeWidgetItem *item);

// The rows of a tree table ordered by code.
QString codeTreeSelectSql(const CodeTreeSpec &spec);
// Fills the tree: the root plus one node per row. On a bad row the tree is emptied, the tree's load
// message is shown and false returned.
bool LoadCodeTree(QTreeWidget *tree, const RowSet &rows, const CodeTreeSpec &spec);
// Reads the table and loads it.
bool LoadCodeTree(QTreeWidget *tree, Database &db, const CodeTreeSpec &spec);

// The editing rules over one tree table. Refusals come back as messages for the operator.
class CodeTreeEditor {
public:
    CodeTreeEditor(Database &db, const CodeTreeSpec &spec) : m_db(db), m_spec(spec) {}
    const CodeTreeSpec &spec() const { return m_spec; }

    struct Result {
        bool ok = false;
        QString message;   // shown to the operator when not ok (empty: nothing to show)
        QString code;      // the new node's code (adds)
        bool changed = false;  // rename: statements ran
    };

    // The code of a new child of parent; throws DbError when every four-digit segment is taken
    // or the table holds a segment that is not a number.
    QString nextTreeCode(const QString &parent);

    // Adds a node below parent (the selected node for add child, its parent for add sibling).
    // level: the level of the node the operator had selected; sibling: add sibling.
    Result add(const QString &selectedCode, int selectedLevel, bool sibling, const QString &name);
    Result addChild(const QString &selectedCode, int selectedLevel, const QString &name)
    { return add(selectedCode, selectedLevel, false, name); }
    Result addSibling(const QString &selectedCode, int selectedLevel, const QString &name)
    { return add(selectedCode, selectedLevel, true, name); }

    // Renames the node and its copies in the dependent table, in one transaction.
    Result rename(const QString &code, const QString &oldName, const QString &newName);

    // True when the dependent table names the node or a node below it.
    bool inUse(const QString &code);
    // Deletes the node and everything below it (no usage test; see inUse).
    void removeSubtree(const QString &code);

    // Up to five names containing the text (the user's % and _ stay wildcards).
    QStringList suggestions(const QString &text);
    // The same suggestions with the code of each (name, code): equal names come in their codes' order.
    QList<QStringList> suggestionRows(const QString &text);

    int rowCount();

private:
    Database &m_db;
    const CodeTreeSpec &m_spec;
};

inline const QString kSaveErrorMessage = QStringLiteral("保存数据时出现错误!");
inline const QString kDeleteErrorMessage = QStringLiteral("删除数据时出现错误!");
inline const QString kSegmentsUsedMessage = QStringLiteral("这一级的编号已经全部用完,不能再添加了,本次操作失败!");

} // namespace kv
