#pragma once
// 权限设置: operators made from staff, roles, and their rights trees.

#include "platform/db.h"
#include "platform/grid/griddataset.h"
#include "shell/admin/checktree.h"
#include "shell/admin/formkit.h"
#include "shell/admin/operators.h"
#include "shell/formregistry.h"
#include "shell/rights.h"

#include <QDialog>
#include <QPointer>

class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {
class ListGrid;
}

namespace kv::admin {

class Tsp_ryselect02_frm;

class Tsp_qxsz_frm : public AdminMdiForm, public ReadsAgain {
    Q_OBJECT
public:
    explicit Tsp_qxsz_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_qxsz_frm() override;

    // Operators, roles and rights read again, the operator and roles chosen chosen again while they
    // are still stored. An edit not saved is dropped (what is stored may have changed, or be another
    // set's) and told.
    Outcome readAgain() override;

    Database &db() { return m_db; }
    OperatorAdmin &admin() { return m_admin; }

    // Operators page.
    QTabWidget *pages;
    QGroupBox *opBox, *opRightsBox, *opRoleBox, *opRoleRightsBox;
    QTreeWidget *opList, *opRoleList;
    CheckTreeView *opTree, *opRoleTree;
    QPushButton *opAdd, *opModify, *opDelete, *opSave, *opCancel, *opAll, *opNone, *opExpand, *opCollapse,
        *opQuit, *opPassword, *opAssign;
    // Roles page.
    QGroupBox *roleBox, *roleRightsBox;
    QTreeWidget *roleList;
    CheckTreeView *roleTree;
    QPushButton *roleAdd, *roleModify, *roleDelete, *roleSave, *roleCancel, *roleAll, *roleNone, *roleExpand,
        *roleCollapse, *roleQuit;

    QString selectedOperator() const;  // empty when none
    QString selectedRole() const;      // roles page
    QString shownRole() const;         // operators page
    bool selectOperator(const QString &czybh);
    bool selectRole(const QString &jsmc);     // roles page
    bool selectOpRole(const QString &jsmc);   // operators page

    // Actions of the buttons.
    void addOperator();
    void modifyOperator();
    void deleteOperator();
    void saveOperator();
    void cancelOperator();
    void assignRole();
    void changePassword();
    void addRole();
    void modifyRole();
    void deleteRole();
    void saveRole();
    void cancelRole();

    // Called by the picker and the role-add dialog once the row is written.
    void operatorAdded(const QString &czybh, const QString &czyxm);
    void roleAdded(const QString &jsmc);

    Tsp_ryselect02_frm *picker() const { return m_picker; }

private:
    // Fills the operator and role lists and the rights trees, making the operator `op` and the roles
    // `opRole` (operators page) and `role` (roles page) current where they are listed, else the
    // administrator and 管理员, and shows their rights. Throws DbError before anything changed.
    void readContents(const QString &op, const QString &opRole, const QString &role);
    // The stored rights of an operator or a role (`role`) in `tree`; the built-in administrator and
    // role 管理员 have every right and are not read. A read that fails is told and leaves the tree
    // showing nothing, or as it was with `keepOnFailure`; false then.
    bool showRights(CheckTreeView *tree, const QString &key, bool role, bool keepOnFailure = false);
    // The current operator's, the roles page's role's: 修改 waits for rights that were read.
    void showOperatorRights(QTreeWidgetItem *item);
    void showRoleRights(const QString &jsmc);
    void setOperatorEditing(bool on);
    void setRoleEditing(bool on);
    Database &m_db;
    OperatorAdmin m_admin;
    QPointer<Tsp_ryselect02_frm> m_picker;
    QList<CheckTreeModel::Row> m_catalogue;  // the rights the trees were built of
    bool m_operatorShown = true;  // the operator tree shows the stored rights of the operator captioned
    bool m_roleShown = true;      // the roles page's tree, of its role
};

// The staff picker. Operator mode (the rights editor's 添加): 选中 makes the staff member an
// operator. Pick mode: 选中 returns the row in PickedPerson. 添加, 修改, 删除 and 查询 are the staff
// forms registered in StaffForms, aimed at the picker's rows; a button whose form is not registered
// stays disabled.
class Tsp_ryselect02_frm : public QDialog {
    Q_OBJECT
public:
    Tsp_ryselect02_frm(Database &db, Tsp_qxsz_frm *editor, QWidget *parent = nullptr);
    ~Tsp_ryselect02_frm() override;

    QString OperatorPassword;
    int PasswordStatus = 0;

    QRadioButton *statusNormal, *statusStopped, *statusAll;
    QTreeWidget *deptTree;
    ListGrid *grid;
    QPushButton *allButton, *addButton, *modifyButton, *deleteButton, *chooseButton, *findButton, *quitButton;

    GridDataset &rows() { return *m_rows; }
    void loadStaff(const SqlText &q);
    void reloadAll();
    void filter();
    void choose();
    void addStaff();
    void modifyStaff();
    void deleteStaff();
    void findStaff();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    Database &m_db;
    QPointer<Tsp_qxsz_frm> m_editor;
    std::unique_ptr<GridDataset> m_rows;
    RightsGating m_gating;
};

// 密码输入界面: the first password of a new operator.
class Tsp_mmsrjm_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_mmsrjm_frm(Tsp_ryselect02_frm *picker, QWidget *parent = nullptr);
    QLineEdit *password, *confirm;
    QPushButton *okButton, *quitButton;
    void confirmPassword();
protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
private:
    Tsp_ryselect02_frm *m_picker;
};

// 添加角色.
class Tsp_jsadd_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_jsadd_frm(Tsp_qxsz_frm *editor, QWidget *parent = nullptr);
    QLineEdit *name;
    SuggestionList *suggestions;
    QPushButton *okButton, *quitButton;
    void confirmRole();
private:
    Tsp_qxsz_frm *m_editor;
};

} // namespace kv::admin
