#pragma once
// The add, modify and query dialogs of a master list, written once: a member builds its fields and
// lays them out with the helpers below, and lists them in the dialog's field table (field id,
// column, control); the base reads, fills, clears and focuses them through that table, handles the
// keys (Enter saves or queries, Esc closes), the name suggestions, automatic numbering and the save
// sequence (还要添加数据吗?), and frees the code-tree pickers a dialog used.

#include "masterdata/lists/codetree.h"
#include "platform/grid/griddataset.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>
#include <functional>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableWidget;
class QPushButton;
class QToolButton;

namespace kv {
class NameSuggester;
}

namespace kv::masterlist {

// A field caption: red (required), blue (optional) or the default colour (empty).
QLabel *caption(const QString &text, const QString &colour, QWidget *parent);
QLineEdit *readOnlyAqua(QLineEdit *e);
// An editable combo box offering the items, shown empty.
QComboBox *combo(const QStringList &items, QWidget *parent);
// 确定&Y and 退出&Q at the right of a row, neither of them taking Enter.
QHBoxLayout *okQuitRow(QWidget *parent, QPushButton **ok, QPushButton **quit);

// Captions and fields in a grid, `pairs` caption-and-field pairs per row, in the order added.
class FieldGrid {
public:
    FieldGrid(QGridLayout *grid, int pairs) : m_grid(grid), m_pairs(pairs) {}
    void add(QWidget *label, QWidget *field);
    void add(QWidget *label, QLayout *field);
    void addField(QWidget *field);  // a field without a caption (a check box), in the next field place
    QGridLayout *grid() const { return m_grid; }
private:
    QGridLayout *m_grid;
    int m_pairs;
    int m_at = 0;
};

// A code-tree choice: the read-only aqua edit with its ▼, and the chosen node's code beside it.
class TreeField : public QObject {
    Q_OBJECT
public:
    TreeField(CodeTree tree, QWidget *parent);
    // The same, handing the edit and the ▼ to the form's own named members.
    TreeField(CodeTree tree, QWidget *parent, QLineEdit *&editOut, QToolButton *&buttonOut);
    QLineEdit *edit;
    QToolButton *button;
    QHBoxLayout *layout();  // the edit and the ▼, for the dialog's grid
    // The choice as the picker leaves it (the root: both empty).
    void set(const QString &code, const QString &name);
    QString code() const { return m_code; }
    QString name() const;
    // ▼: the tree's picker; the choice is taken when the user chose.
    void pick();
    bool pickerUsed() const { return m_used; }
    CodeTree tree() const { return m_tree; }
private:
    CodeTree m_tree;
    QString m_code;
    bool m_used = false;
};

// What a save answers (the rules' result, with the field to focus as its id).
struct Stored {
    bool ok = false;
    QString message;
    int focus = 0;        // field id; 0: none
    QVariantMap row;      // as stored (ok)
};

class MasterEditDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };
    ~MasterEditDialog() override;

    Mode mode() const { return m_mode; }
    // 确定: true when the row was stored.
    bool save();

    QTableWidget *suggestionList;  // the name and the code of similar names
    QPushButton *okButton, *quitButton;

protected:
    struct Names {
        QString addObject, modifyObject;  // sp_ryadd_frm, sp_ryupdate_frm
        QString addTitle, modifyTitle;    // 添加人员信息, 修改人员信息
    };
    MasterEditDialog(Mode mode, GridDataset &target, const Names &names, QWidget *parent);

    // The field table: a field id (the rules' focus), its column, its control (QLineEdit, QComboBox,
    // QPlainTextEdit or QCheckBox: "Y" checked, "N" not). A tree field stands for two columns.
    void addField(int id, const QString &column, QWidget *control);
    void addTreeField(int id, const QString &codeColumn, const QString &nameColumn, TreeField *field);
    // A control a refusal may focus that holds no column (a partner's contact grid).
    void addFocusOnly(int id, QWidget *control);
    // Once every field is in the table: the code and name fields (numbering, focus, suggestions),
    // the keys, and in modify the current row shown.
    void finish(int codeId, QLabel *codeLabel, int nameId, const QStringList &suggestionTitles,
                std::function<QList<QPair<QString, QString>>(const QString &)> suggestions);
    QHBoxLayout *buttonRow() const { return m_buttons; }
    GridDataset &target() { return m_target; }
    bool autoNumber() const;
    // The fields as typed: column → text (a tree field's code only while its name is shown).
    QVariantMap values() const;
    void focusField(int id);

    // Adds or modifies through the member's rules.
    virtual Stored store(const QVariantMap &values) = 0;
    // False (after its own message) when the dialog may not save yet.
    virtual bool readyToSave() { return true; }
    // After 还要添加数据吗? was answered Yes and the fields were emptied.
    virtual void cleared() {}

    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    struct Slot {
        int id;
        QString column, nameColumn;
        QWidget *control;
        TreeField *tree = nullptr;
        bool focusOnly = false;
    };
    const Slot *slot(int id) const;
    QWidget *control(int id) const;
    void load(const QVariantMap &row);
    void clearFields();
    Mode m_mode;
    GridDataset &m_target;
    QList<Slot> m_slots;
    int m_codeId = 0, m_nameId = 0;
    NameSuggester *m_suggester = nullptr;
    QHBoxLayout *m_buttons;
};

// 查询: the criteria fields over the list's rows; 确定 (or Enter) replaces the rows and the dialog
// stays open; Esc or 退出 closes it. The tree fields start empty at every show.
class MasterFindDialog : public QDialog {
    Q_OBJECT
public:
    ~MasterFindDialog() override;
    // 确定: false when the query failed (after the message).
    bool runQuery();
    QPushButton *okButton, *quitButton;

protected:
    // queryError: the message of a failed query, shown above its cause; empty shows the cause alone.
    MasterFindDialog(GridDataset &target, const QString &objectName, const QString &title, const QString &queryError,
                     QWidget *parent);
    // Every criterion control, in tab order; the first gets the focus when shown.
    void addCriteria(const QList<QWidget *> &controls, const QList<TreeField *> &trees = {});
    QHBoxLayout *buttonRow() const { return m_buttons; }
    virtual SqlText query() const = 0;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    GridDataset &m_target;
    QString m_queryError;
    QList<QWidget *> m_controls;
    QList<TreeField *> m_trees;
    QHBoxLayout *m_buttons;
};

} // namespace kv::masterlist
