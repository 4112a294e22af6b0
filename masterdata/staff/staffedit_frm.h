#pragma once
// 添加人员信息, 修改人员信息 and 查询人员信息: the master-list dialogs with the staff fields, aimed at
// the rows of the form that opens them (the staff list, the staff picker, the operator-creation
// picker).

#include "staffrules.h"
#include "masterdata/masterlist/masteredit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace kv::staff {

class StaffEditDialog : public masterlist::MasterEditDialog {
    Q_OBJECT
public:
    StaffEditDialog(Mode mode, GridDataset &target, QWidget *parent = nullptr);

    // The department as the department picker leaves it (the root: both empty).
    void setDepartment(const QString &code, const QString &name) { m_department->set(code, name); }
    QString departmentCode() const { return m_department->code(); }
    void pickDepartment() { m_department->pick(); }
    StaffEntry entry() const { return entryOf(values()); }

    QLabel *numberLabel, *nameLabel, *departmentLabel, *postLabel, *remarkLabel;
    QLineEdit *numberEdit, *nameEdit, *departmentEdit, *postEdit;
    QToolButton *departmentButton;
    QCheckBox *stoppedCheck = nullptr;  // modify only
    QPlainTextEdit *remarkEdit;

protected:
    masterlist::Stored store(const QVariantMap &values) override;

private:
    StaffRules m_rules;
    masterlist::TreeField *m_department;
};

// The forms by their names: the twins of the pickers are the same classes aimed at their rows.
class Tsp_ryadd_frm : public StaffEditDialog {
public:
    explicit Tsp_ryadd_frm(GridDataset &target, QWidget *parent = nullptr) : StaffEditDialog(Mode::Add, target, parent) {}
};
class Tsp_ryupdate_frm : public StaffEditDialog {
public:
    explicit Tsp_ryupdate_frm(GridDataset &target, QWidget *parent = nullptr) : StaffEditDialog(Mode::Modify, target, parent) {}
};
using Tsp_ryselectadd_frm = Tsp_ryadd_frm;
using Tsp_ryselectupdate_frm = Tsp_ryupdate_frm;
using Tsp_ryselect02add_frm = Tsp_ryadd_frm;
using Tsp_ryselect02update_frm = Tsp_ryupdate_frm;

class Tsp_ryfind_frm : public masterlist::MasterFindDialog {
    Q_OBJECT
public:
    explicit Tsp_ryfind_frm(GridDataset &target, QWidget *parent = nullptr);
    FindCriteria criteria() const;
    void setDepartment(const QString &code, const QString &name) { m_department->set(code, name); }
    void pickDepartment() { m_department->pick(); }

    QLineEdit *numberEdit, *nameEdit, *departmentEdit, *postEdit, *remarkEdit;
    QToolButton *departmentButton;
    QComboBox *stoppedCombo;

protected:
    SqlText query() const override;

private:
    Database &m_db;
    masterlist::TreeField *m_department;
};
using Tsp_ryselectfind_frm = Tsp_ryfind_frm;
using Tsp_ryselect02find_frm = Tsp_ryfind_frm;

} // namespace kv::staff
