#pragma once
// The create and modify dialogs of the account-set manager.

#include "rules.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv::acctmgr {

// The fields both dialogs share: 账套名称, 数据库名称(英文或数字), 备注, 确定 and 退出.
class AccountSetDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *databaseEdit() const { return m_database; }
    QPlainTextEdit *memoEdit() const { return m_memo; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *quitButton() const { return m_quit; }
    accountsets::AccountSet values() const;

protected:
    AccountSetDialog(Database &master, const QString &caption, QWidget *parent);
    // Shows the refusal and focuses its field; false when there was one.
    bool accepted(const Refusal &r);
    // Checks the boxes' values and writes them, with the checks' and the save's messages; false when
    // refused or failed. A success tells `saved`.
    bool store(const std::function<Refusal(const accountsets::AccountSet &)> &check,
               const std::function<void(const accountsets::AccountSet &)> &write,
               const std::function<void(const accountsets::AccountSet &)> &saved);
    virtual void save() = 0;
    Database &m_master;
    QLineEdit *m_name;
    QLineEdit *m_database;
    QPlainTextEdit *m_memo;
    QPushButton *m_ok;
    QPushButton *m_quit;
};

// 创建账套: makes the database from the template and adds its row; the caller appends the row to its
// list through onCreated.
class Tsp_servermainadd_frm : public AccountSetDialog {
    Q_OBJECT
public:
    Tsp_servermainadd_frm(Database &master, const QString &templatePath,
                          std::function<void(const accountsets::AccountSet &)> onCreated, QWidget *parent = nullptr);

protected:
    void save() override;

private:
    QString m_template;
    std::function<void(const accountsets::AccountSet &)> m_onCreated;
};

// 修改账套: the name and remark of an account set; its database stays as it is.
class Tsp_servermainupdate_frm : public AccountSetDialog {
    Q_OBJECT
public:
    Tsp_servermainupdate_frm(Database &master, const accountsets::AccountSet &current,
                             std::function<void(const accountsets::AccountSet &)> onSaved, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;
    void save() override;

private:
    std::function<void(const accountsets::AccountSet &)> m_onSaved;
};

} // namespace kv::acctmgr
