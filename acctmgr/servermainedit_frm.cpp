/*
 * Lets the user enter an account set's name, database name and remark, then creates the set or
 * changes its name and remark. Both dialogs save through store(), which reconnects if needed,
 * checks the values, writes them and tells the opener's callback. The subclasses supply the check,
 * the write and what becomes of the dialog after a success. A refusal or a failed write leaves it
 * open with its text untouched.
 */
#include "servermainedit_frm.h"
#include "servermain_frm.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::acctmgr {

using accountsets::AccountSet;

AccountSetDialog::AccountSetDialog(Database &master, const QString &caption, QWidget *parent)
    : QDialog(parent), m_master(master)
{
    setWindowTitle(caption);
    m_name = new QLineEdit(this);
    m_database = new QLineEdit(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setTabChangesFocus(true);
    m_ok = new QPushButton(QStringLiteral("确定&Y"), this);
    m_quit = new QPushButton(QStringLiteral("退出&Q"), this);
    // Enter in a line edit reaches save() through returnPressed, which the subclasses connect; an
    // auto-default button could be clicked by the same key and act a second time.
    for (QPushButton *b : {m_ok, m_quit})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout;
    const QStringList captions{QStringLiteral("账套名称"), QStringLiteral("数据库名称(英文或数字)"), QStringLiteral("备注")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *l = new QLabel(captions[i], this);
        // Required fields red, optional ones blue.
        l->setStyleSheet(i < 2 ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
        grid->addWidget(l, i, 0, i == 2 ? Qt::AlignTop : Qt::AlignVCenter);
    }
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(m_database, 1, 1);
    grid->addWidget(m_memo, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_quit);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid, 1);
    lay->addLayout(buttons);
    resize(400, 230);

    connect(m_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(m_quit, &QPushButton::clicked, this, &QDialog::reject);
}

AccountSet AccountSetDialog::values() const
{
    // Database name first, then set name: the order of the structure, not of the boxes on screen.
    return {m_database->text(), m_name->text(), m_memo->toPlainText()};
}

bool AccountSetDialog::accepted(const Refusal &r)
{
    if (!r.refused())
        return true;
    showInfo(r.message, this);
    switch (r.field) {
    case Field::Name: m_name->setFocus(); break;
    case Field::Database: m_database->setFocus(); break;
    case Field::Memo: m_memo->setFocus(); break;
    case Field::None: break;
    }
    return false;
}

bool AccountSetDialog::store(const std::function<Refusal(const AccountSet &)> &check,
                             const std::function<void(const AccountSet &)> &write,
                             const std::function<void(const AccountSet &)> &saved)
{
    // Read once, so the check, the write and the callback all get the same values.
    const AccountSet set = values();
    // The result is kept rather than acted on at once, so that the set-aside messages appear even
    // when reconnecting failed.
    const bool reconnected = reconnectIfLost(m_master);
    // The list's file replaced while the form was open: told here, before this save's own messages.
    tellWhatWasSetAside(this);
    if (!reconnected) {
        showInfo(text::kConnectionLost, this);
        return false;
    }
    Refusal r;
    try {
        r = check(set);
    } catch (const DbError &e) {
        showDbFailure(text::kLookupFailed, e, this);
        return false;
    }
    if (!accepted(r))
        return false;
    // A new set's file opened where another program left a log: told before the outcome.
    const auto tellKept = [this] {
        // The wording follows the disk after the write: a file still there means the new set
        // stands, a missing one that it was not created.
        tellWhatWasSetAside(this, [](const sqlitelog::SetAside &kept) {
            return QFileInfo::exists(kept.file) ? QStringLiteral("账套现在是刚创建的账套。") : QStringLiteral("没有创建账套,它的文件已删除。");
        });
    };
    try {
        write(set);
    } catch (const accountsets::MissingRight &e) {
        tellKept();
        showInfo(e.message(), this);
        return false;
    } catch (const DbError &e) {
        tellKept();
        showDbFailure(text::kSaveFailed, e, this);
        return false;
    }
    tellKept();
    // Reached only when the write did not throw. Calling an empty std::function would throw, hence
    // the test.
    if (saved)
        saved(set);
    return true;
}

Tsp_servermainadd_frm::Tsp_servermainadd_frm(Database &master, const QString &templatePath,
                                             std::function<void(const AccountSet &)> onCreated, QWidget *parent)
    : AccountSetDialog(master, QStringLiteral("创建账套"), parent), m_template(templatePath),
      m_onCreated(std::move(onCreated))
{
    setObjectName(QStringLiteral("sp_servermainadd_frm"));
    // Only the two line edits save on Enter; in the remark it starts a new line.
    connect(m_name, &QLineEdit::returnPressed, this, [this] { save(); });
    connect(m_database, &QLineEdit::returnPressed, this, [this] { save(); });
}

// Yes keeps the dialog open with empty boxes for the next set, no closes it. By then the set is
// written and reported to m_onCreated, so closing loses nothing.
void Tsp_servermainadd_frm::save()
{
    if (!store([this](const AccountSet &set) { return checkCreate(m_master, set); },
               [this](const AccountSet &set) { accountsets::create(m_master, set, m_template); }, m_onCreated))
        return;
    if (askYesNo(text::kAddMore, this)) {
        m_name->clear();
        m_database->clear();
        m_memo->clear();
        m_name->setFocus();
    } else {
        accept();
    }
}

Tsp_servermainupdate_frm::Tsp_servermainupdate_frm(Database &master, const AccountSet &current,
                                                   std::function<void(const AccountSet &)> onSaved, QWidget *parent)
    : AccountSetDialog(master, QStringLiteral("修改账套"), parent), m_onSaved(std::move(onSaved))
{
    setObjectName(QStringLiteral("sp_servermainupdate_frm"));
    // Read-only stops typing but not setText() below. values() therefore returns the database name
    // the dialog was opened with, and the check and the write both get that name.
    m_database->setReadOnly(true);
    m_name->setText(current.ztmc);
    m_database->setText(current.sjkmc);
    m_memo->setPlainText(current.bz);
    connect(m_name, &QLineEdit::returnPressed, this, [this] { save(); });
}

void Tsp_servermainupdate_frm::showEvent(QShowEvent *e)
{
    AccountSetDialog::showEvent(e);
    m_name->setFocus();
}

// Closes after one successful save, where the create dialog offers another round.
void Tsp_servermainupdate_frm::save()
{
    if (store([this](const AccountSet &set) { return checkModify(m_master, set); },
              [this](const AccountSet &set) { accountsets::modify(m_master, set); }, m_onSaved))
        accept();
}

} // namespace kv::acctmgr
