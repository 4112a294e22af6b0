#pragma once
// 添加人员信息, 修改人员信息 and 查询人员信息: one dialog class each, aimed at the dataset of the
// form that opens them (the staff list, the staff picker, the operator-creation picker).

#include "staffrules.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kv {
class NameSuggester;
}

namespace kv::staff {

class StaffEditDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };
    StaffEditDialog(Mode mode, StaffDataset &target, QWidget *parent = nullptr);
    ~StaffEditDialog() override;

    Mode mode() const { return m_mode; }
    // 确定: true when the row was stored.
    bool save();
    // The department as the department picker leaves it (the root: both empty).
    void setDepartment(const QString &code, const QString &name);
    QString departmentCode() const { return m_departmentCode; }
    void pickDepartment();
    StaffEntry entry() const;

    QLabel *numberLabel, *nameLabel, *departmentLabel, *postLabel, *remarkLabel;
    QLineEdit *numberEdit, *nameEdit, *departmentEdit, *postEdit;
    QToolButton *departmentButton;
    QCheckBox *stoppedCheck = nullptr;  // modify only
    QPlainTextEdit *remarkEdit;
    QListWidget *suggestionList;
    QPushButton *okButton, *quitButton;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool autoNumber() const;
    void focusField(Field f);
    void clearEntries();
    Mode m_mode;
    StaffDataset &m_target;
    StaffRules m_rules;
    NameSuggester *m_suggester;
    QString m_departmentCode;
    bool m_pickerUsed = false;
};

// The forms by their names: the twins of the pickers are the same classes aimed at their datasets.
class Tsp_ryadd_frm : public StaffEditDialog {
public:
    explicit Tsp_ryadd_frm(StaffDataset &target, QWidget *parent = nullptr) : StaffEditDialog(Mode::Add, target, parent) {}
};
class Tsp_ryupdate_frm : public StaffEditDialog {
public:
    explicit Tsp_ryupdate_frm(StaffDataset &target, QWidget *parent = nullptr) : StaffEditDialog(Mode::Modify, target, parent) {}
};
using Tsp_ryselectadd_frm = Tsp_ryadd_frm;
using Tsp_ryselectupdate_frm = Tsp_ryupdate_frm;
using Tsp_ryselect02add_frm = Tsp_ryadd_frm;
using Tsp_ryselect02update_frm = Tsp_ryupdate_frm;

class Tsp_ryfind_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_ryfind_frm(StaffDataset &target, QWidget *parent = nullptr);
    ~Tsp_ryfind_frm() override;
    // 确定: replaces the target's rows; stays open. False when the query failed.
    bool runQuery();
    FindCriteria criteria() const;
    void setDepartment(const QString &code, const QString &name);
    void pickDepartment();

    QLineEdit *numberEdit, *nameEdit, *departmentEdit, *postEdit, *remarkEdit;
    QToolButton *departmentButton;
    QComboBox *stoppedCombo;
    QPushButton *okButton, *quitButton;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    StaffDataset &m_target;
    QString m_departmentCode;
    bool m_pickerUsed = false;
};
using Tsp_ryselectfind_frm = Tsp_ryfind_frm;
using Tsp_ryselect02find_frm = Tsp_ryfind_frm;

} // namespace kv::staff
