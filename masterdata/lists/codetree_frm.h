#pragma once
// The code-tree editor and picker: one dialog for the five trees. As an editor it is created, shown
// modally and freed by the menu; as a picker it lives across uses and leaves the chosen node in the
// tree's result record (PickedCategory, PickedRegion, ...) with the PickStatus protocol.

#include "codetree.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace kv {

class NameSuggester;

class CodeTreeDialog : public QDialog {
    Q_OBJECT
public:
    CodeTreeDialog(CodeTree tree, bool picker, QWidget *parent = nullptr, Database *db = nullptr);
    ~CodeTreeDialog() override;

    const CodeTreeSpec &spec() const { return m_spec; }
    bool isPicker() const { return m_picker; }
    QTreeWidget *tree() const { return m_tree; }
    QLineEdit *nameEdit() const { return m_name; }
    QListWidget *suggestionList() const { return m_suggestList; }
    QPushButton *siblingButton() const { return m_sibling; }
    QPushButton *childButton() const { return m_child; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *chooseButton() const { return m_choose; }  // pickers only
    QPushButton *closeButton() const { return m_close; }

    // Selects the node with the given code; false when the tree has none.
    bool selectCode(const QString &code);
    QTreeWidgetItem *findCode(const QString &code) const;

public slots:
    void addSibling();
    void addChild();
    void renameSelected();
    void deleteSelected();
    void choose();
    void reload();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    void addNode(bool sibling);
    Database &db() const;
    CodeTreeSpec m_spec;
    bool m_picker;
    Database *m_db;
    QTreeWidget *m_tree;
    QLabel *m_label;
    QLineEdit *m_name;
    QListWidget *m_suggestList;
    NameSuggester *m_suggester;
    QPushButton *m_sibling, *m_child, *m_rename, *m_delete, *m_choose = nullptr, *m_close;
};

// The pickers' instance variables (sp_flselect_frm, ...): empty until first use.
CodeTreeDialog *codeTreePicker(CodeTree tree);
// What every caller does: create the picker when its variable is empty, show it modally, and answer
// whether the operator chose (PickStatus 2); the code and name are then in spec.result. Errors are
// swallowed (false).
bool PickFromCodeTree(CodeTree tree, QWidget *parent = nullptr);
// The opening form's close: frees the picker and empties its variable.
void FreeCodeTreePicker(CodeTree tree);

// The forms by their names.
#define KV_CODE_TREE_FORM(cls, tree, picker)                                                   \
    class cls : public CodeTreeDialog {                                                        \
    public:                                                                                    \
        explicit cls(QWidget *parent = nullptr) : CodeTreeDialog(tree, picker, parent) {}      \
    };
KV_CODE_TREE_FORM(Tsp_fl_frm, CodeTree::Category, false)
KV_CODE_TREE_FORM(Tsp_dq_frm, CodeTree::Region, false)
KV_CODE_TREE_FORM(Tsp_hy_frm, CodeTree::Industry, false)
KV_CODE_TREE_FORM(Tsp_bm_frm, CodeTree::Department, false)
KV_CODE_TREE_FORM(Tsp_wldwfl_frm, CodeTree::PartnerCategory, false)
KV_CODE_TREE_FORM(Tsp_flselect_frm, CodeTree::Category, true)
KV_CODE_TREE_FORM(Tsp_dqselect_frm, CodeTree::Region, true)
KV_CODE_TREE_FORM(Tsp_hyselect_frm, CodeTree::Industry, true)
KV_CODE_TREE_FORM(Tsp_bmselect_frm, CodeTree::Department, true)
KV_CODE_TREE_FORM(Tsp_wldwflselect_frm, CodeTree::PartnerCategory, true)
#undef KV_CODE_TREE_FORM

} // namespace kv
