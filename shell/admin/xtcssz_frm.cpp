/*
 * Lets the user edit the decimal places and the automatic-code switch. The constructor fills the
 * fields from the stored settings; save() collects them, checks them, writes them and only then
 * applies them to the running program and closes. A refused value or a failed write ends save()
 * early, with the dialog open and the input kept.
 */
#include "xtcssz_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "shell/admin/formkit.h"
#include "shell/admin/systemsettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kv::admin {

// A DbError from loadSettings is not caught here and reaches whoever creates the dialog.
Tsp_xtcssz_frm::Tsp_xtcssz_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("系统初始设置"));
    setObjectName(QStringLiteral("sp_xtcssz_frm"));
    auto *top = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("小数位数"), this);
    auto *grid = new QGridLayout(group);
    quantity = new QLineEdit(group);
    price = new QLineEdit(group);
    amount = new QLineEdit(group);
    grid->addWidget(new QLabel(QStringLiteral("数量"), group), 0, 0);
    grid->addWidget(quantity, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("单价"), group), 1, 0);
    grid->addWidget(price, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("金额"), group), 2, 0);
    grid->addWidget(amount, 2, 1);
    top->addWidget(group);
    autoCodes = new QCheckBox(QStringLiteral("自动生成编号"), this);
    top->addWidget(autoCodes);
    addOkQuitBar(this, top, &okButton, &quitButton);
    resize(300, 0);

    // Missing rows are created with their defaults as soon as the dialog opens.
    const SettingsValues v = loadSettings(m_db);
    quantity->setText(v.sn);
    price->setText(v.dj);
    amount->setText(v.ze);
    autoCodes->setChecked(v.bh);

    connect(okButton, &QPushButton::clicked, this, &Tsp_xtcssz_frm::save);
    for (QLineEdit *e : {quantity, price, amount})
        connect(e, &QLineEdit::returnPressed, this, &Tsp_xtcssz_frm::save);
}

void Tsp_xtcssz_frm::save()
{
    SettingsValues v;
    // The texts are passed on untrimmed, so "2" with a blank before it is refused as not being a
    // whole number.
    v.sn = quantity->text();
    v.dj = price->text();
    v.ze = amount->text();
    v.bh = autoCodes->isChecked();
    const SettingsCheck c = checkSettings(v);
    // The field number follows the order of the edits array: 1 puts the focus into price, and -1
    // means there is nothing to correct.
    if (c.field >= 0) {
        showInfo(c.message, this);
        QLineEdit *edits[3] = {quantity, price, amount};
        edits[c.field]->setFocus();
        return;
    }
    try {
        saveSettings(m_db, v);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("保存数据时出现错误!"), e, this);
        return;
    }
    // Comes after the write so that a failed save leaves the running program on its previous
    // settings.
    applySettings(v);
    showInfo(QStringLiteral("数据保存成功!"), this);
    accept();
}

} // namespace kv::admin
