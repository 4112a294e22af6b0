#pragma once
// Login window of the account-set manager: logs in to the server of the connection settings (the
// embedded server needs no password) and makes sure the master table of account sets exists.

#include "platform/db.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv::acctmgr {

class HelpLink;

class Tsp_server01_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_server01_frm(QWidget *parent = nullptr);
    ~Tsp_server01_frm() override;

    // The open master connection after a successful login.
    std::unique_ptr<Database> takeConnection();

    QLineEdit *serverEdit() const { return m_server; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *quitButton() const { return m_quit; }
    QPlainTextEdit *note() const { return m_note; }

    // The server the settings name: the host in upper case for the embedded server.
    static QString serverCaption();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void login();
    QLineEdit *m_server;
    QLineEdit *m_password;
    QPlainTextEdit *m_note;
    HelpLink *m_help;
    QPushButton *m_ok;
    QPushButton *m_quit;
    std::unique_ptr<Database> m_master;
};

} // namespace kv::acctmgr
