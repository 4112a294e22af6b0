/*
 * Two password dialogs built alike: one changes the logged-in operator's password and takes the
 * old one, the other sets the password of a given operator without it. Both hand the box texts to
 * a password function inside guarded(), which reports a database failure and returns false, so the
 * dialog stays open. Otherwise finish() shows the result and decides whether the dialog closes.
 */
#include "mmxg_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/focus.h"
#include "shell/admin/formkit.h"
#include "shell/admin/passwords.h"
#include "shell/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kv::admin {

namespace {
const QString kPasswordFailed = QStringLiteral("保存数据时出现错误!");

// Adds a caption and its box as the next row. An empty QGridLayout already counts one row, so the
// first pair lands in row 1, the second in row 2, and the fields appear in the order of the calls.
QLineEdit *addField(QGridLayout *grid, QWidget *parent, const QString &caption, bool masked, bool readOnly)
{
    auto *e = new QLineEdit(parent);
    if (masked)
        makePasswordBox(e);
    e->setReadOnly(readOnly);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(caption, parent), row, 0);
    grid->addWidget(e, row, 1);
    return e;
}

// Shows the outcome; true when the dialog is to close.
bool finish(const PasswordResult &r, QWidget *parent)
{
    // NoRow closes the dialog without a message. Any other outcome is told, and then only Changed
    // closes it; after a refusal the operator can correct the boxes.
    if (r.outcome == PasswordResult::NoRow)
        return true;
    showInfo(r.message, parent);
    return r.outcome == PasswordResult::Changed;
}
} // namespace

Tsp_mmxg_frm::Tsp_mmxg_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("修改密码"));
    setObjectName(QStringLiteral("sp_mmxg_frm"));
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    number = addField(grid, this, QStringLiteral("操作员编号"), false, true);
    name = addField(grid, this, QStringLiteral("操作员姓名"), false, true);
    oldPassword = addField(grid, this, QStringLiteral("旧密码"), true, false);
    newPassword = addField(grid, this, QStringLiteral("新密码"), true, false);
    confirm = addField(grid, this, QStringLiteral("确认新密码"), true, false);
    top->addLayout(grid);
    addOkQuitBar(this, top, &okButton, &quitButton);
    number->setText(CurrentUser.czybh);
    name->setText(CurrentUser.czyxm);
    connect(okButton, &QPushButton::clicked, this, &Tsp_mmxg_frm::confirmChange);
    // Enter confirms from every box, the read-only ones included. The buttons are not
    // auto-default, so the same key does not also click one of them.
    for (QLineEdit *e : {number, name, oldPassword, newPassword, confirm})
        connect(e, &QLineEdit::returnPressed, this, &Tsp_mmxg_frm::confirmChange);
    // The number and name are only shown: what is typed first is the old password.
    openWithFocus(oldPassword);
    resize(320, 0);
}

void Tsp_mmxg_frm::confirmChange()
{
    PasswordResult r;
    // A failed read or write is told here; the dialog stays with what was typed.
    if (!guarded(this, [&] { r = changeOwnPassword(m_db, CurrentUser.czybh, oldPassword->text(), newPassword->text(), confirm->text()); },
                 kPasswordFailed))
        return;
    // Done before finish() shows its message, so the cursor is already in the old password box
    // when the message is closed.
    if (r.focusOld)
        oldPassword->setFocus();
    if (finish(r, this))
        accept();
}

Tsp_mmxg03_frm::Tsp_mmxg03_frm(Database &db, const QString &czybh, const QString &czyxm, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setWindowTitle(QStringLiteral("修改密码"));
    setObjectName(QStringLiteral("sp_mmxg03_frm"));
    auto *top = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    number = addField(grid, this, QStringLiteral("操作员编号"), false, true);
    name = addField(grid, this, QStringLiteral("操作员姓名"), false, true);
    newPassword = addField(grid, this, QStringLiteral("新密码"), true, false);
    confirm = addField(grid, this, QStringLiteral("确认新密码"), true, false);
    top->addLayout(grid);
    addOkQuitBar(this, top, &okButton, &quitButton);
    number->setText(czybh);
    name->setText(czyxm);
    connect(okButton, &QPushButton::clicked, this, &Tsp_mmxg03_frm::confirmChange);
    // Only the new password and its repetition can be typed here; the operator comes from the
    // caller.
    for (QLineEdit *e : {number, name, newPassword, confirm})
        connect(e, &QLineEdit::returnPressed, this, &Tsp_mmxg03_frm::confirmChange);
    openWithFocus(newPassword);
    resize(320, 0);
}

void Tsp_mmxg03_frm::confirmChange()
{
    PasswordResult r;
    // The number is read back from its read-only box, so it is still the one the constructor was
    // given. If the call throws, r was never filled, and returning here keeps it from being used.
    if (!guarded(this, [&] { r = setPasswordByAdministrator(m_db, number->text(), newPassword->text(), confirm->text()); },
                 kPasswordFailed))
        return;
    if (finish(r, this))
        accept();
}

} // namespace kv::admin
