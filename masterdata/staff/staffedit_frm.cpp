/*
 * Lays out the staff add, modify and query dialogs and ties their controls to the columns of
 * sp_ryb. The constructors create the controls, place them and then register them with the base
 * dialog, which hands the entered values to store() as a map keyed by column name. store() turns
 * that map into a StaffEntry and leaves the decision to StaffRules. The query dialog gathers its
 * controls into FindCriteria, from which findQuery() builds the statement.
 */
#include "staffedit_frm.h"

#include "masterdata/lists/dialogkeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::staff {

using masterlist::caption;

// ---- add and modify ----

StaffEditDialog::StaffEditDialog(Mode mode, GridDataset &target, QWidget *parent)
    : MasterEditDialog(mode, target,
                       {QStringLiteral("sp_ryadd_frm"), QStringLiteral("sp_ryupdate_frm"), QStringLiteral("添加人员信息"),
                        QStringLiteral("修改人员信息")},
                       parent),
      m_rules(target.db())
{
    const QString red = QStringLiteral("red"), blue = QStringLiteral("blue");
    auto *lay = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    numberLabel = caption(QStringLiteral("人员编号"), red, this);
    nameLabel = caption(QStringLiteral("人员姓名"), red, this);
    departmentLabel = caption(QStringLiteral("所在部门"), blue, this);
    postLabel = caption(QStringLiteral("职位名称"), blue, this);
    remarkLabel = caption(QStringLiteral("备注"), blue, this);
    numberEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    // TreeField fills in departmentEdit and departmentButton, which are assigned nowhere else, so
    // it must be built before either is used.
    m_department = new masterlist::TreeField(CodeTree::Department, this, departmentEdit, departmentButton);
    postEdit = new QLineEdit(this);
    remarkEdit = dialogMemo(this, 70);
    remarkEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    masterlist::FieldGrid fields(form, 1);
    fields.add(numberLabel, numberEdit);
    fields.add(nameLabel, nameEdit);
    fields.add(departmentLabel, m_department->layout());
    fields.add(postLabel, postEdit);
    // In add mode stoppedCheck stays null, which the registration further down tests before it
    // adds ryty.
    if (mode == Mode::Modify) {
        stoppedCheck = new QCheckBox(QStringLiteral("停用"), this);
        stoppedCheck->setStyleSheet(QStringLiteral("color: blue;"));
        fields.addField(stoppedCheck);
    }
    fields.add(remarkLabel, remarkEdit);
    lay->addLayout(form);
    lay->addLayout(buttonRow());
    // The modify dialog is 25 pixels taller, 275 against 250, to hold the extra check box row.
    setFixedSize(340, mode == Mode::Add ? 250 : 275);

    addField(int(Field::Number), QStringLiteral("rybh"), numberEdit);
    addField(int(Field::Name), QStringLiteral("ryxm"), nameEdit);
    // One control feeds two columns: the code goes to bmbh and the name shown to rybm.
    addTreeField(int(Field::Department), QStringLiteral("bmbh"), QStringLiteral("rybm"), m_department);
    addField(int(Field::Post), QStringLiteral("ryzw"), postEdit);
    if (stoppedCheck)
        addField(int(Field::Stopped), QStringLiteral("ryty"), stoppedCheck);
    addField(int(Field::Remark), QStringLiteral("rybz"), remarkEdit);
    // The lambda captures this and looks names up through m_rules, so it must not outlive the
    // dialog.
    finish(int(Field::Number), numberLabel, int(Field::Name), {QStringLiteral("人员姓名"), QStringLiteral("人员编号")}, [this](const QString &text) { return m_rules.suggestions(text); });
}

masterlist::Stored StaffEditDialog::store(const QVariantMap &values)
{
    const StaffEntry e = entryOf(values);
    // Modify also needs the target's current row, because its old number and name tell which
    // records to change.
    const SaveResult r = mode() == Mode::Add ? m_rules.add(e, autoNumber()) : m_rules.modify(target().current(), e);
    // The focus goes out as the same int ids that addField() received, so a refusal can be matched
    // to its control; Field::None becomes 0.
    return {r.ok, r.message, int(r.focus), r.row};
}

// ---- query ----

Tsp_ryfind_frm::Tsp_ryfind_frm(GridDataset &target, QWidget *parent)
    : MasterFindDialog(target, QStringLiteral("sp_ryfind_frm"), QStringLiteral("查询人员信息"), QString(), parent), m_db(target.db())
{
    auto *lay = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    numberEdit = new QLineEdit(this);
    nameEdit = new QLineEdit(this);
    m_department = new masterlist::TreeField(CodeTree::Department, this, departmentEdit, departmentButton);
    postEdit = new QLineEdit(this);
    stoppedCombo = masterlist::combo({QStringLiteral("Y"), QStringLiteral("N")}, this);
    remarkEdit = new QLineEdit(this);
    masterlist::FieldGrid fields(form, 1);
    fields.add(new QLabel(QStringLiteral("人员编号"), this), numberEdit);
    fields.add(new QLabel(QStringLiteral("人员姓名%"), this), nameEdit);
    fields.add(new QLabel(QStringLiteral("所在部门"), this), m_department->layout());
    fields.add(new QLabel(QStringLiteral("职位名称%"), this), postEdit);
    fields.add(new QLabel(QStringLiteral("停用"), this), stoppedCombo);
    fields.add(new QLabel(QStringLiteral("备注%"), this), remarkEdit);
    lay->addLayout(form);
    lay->addLayout(buttonRow());
    setFixedSize(320, 250);
    addCriteria({numberEdit, nameEdit, departmentEdit, postEdit, stoppedCombo, remarkEdit}, {m_department});
}

FindCriteria Tsp_ryfind_frm::criteria() const
{
    FindCriteria c;
    c.rybh = numberEdit->text();
    c.ryxm = nameEdit->text();
    c.department = departmentEdit->text();
    // Text and code travel separately: findQuery() looks at the text to decide whether to filter
    // and at the code for what to match.
    c.departmentCode = m_department->code();
    c.ryzw = postEdit->text();
    c.ryty = stoppedCombo->currentText();
    c.rybz = remarkEdit->text();
    return c;
}

SqlText Tsp_ryfind_frm::query() const
{
    return findQuery(m_db.dialect(), criteria());
}

} // namespace kv::staff
