#pragma once
// Login window of the account-set manager: logs in to the server the administrator names (the
// embedded server, which needs no password, or a PostgreSQL host and port), makes sure the master
// table of account sets exists there and can be read, and keeps that server for the manager's next
// login in a settings file of its own; the main program's connection settings are never touched.

#include "platform/db.h"

#include <QDialog>
#include <memory>

class QComboBox;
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

    QComboBox *serverBox() const { return m_server; }
    QLineEdit *serverEdit() const;
    QLineEdit *portEdit() const { return m_port; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *quitButton() const { return m_quit; }
    QPlainTextEdit *note() const { return m_note; }

    // The server the manager's settings name: "(local)" for the embedded server, else the host.
    static QString serverCaption();
    static const QString &embeddedCaption();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void login();
    void serverChanged();
    QComboBox *m_server;
    QLineEdit *m_port;
    QLineEdit *m_password;
    QPlainTextEdit *m_note;
    HelpLink *m_help;
    QPushButton *m_ok;
    QPushButton *m_quit;
    std::unique_ptr<Database> m_master;
};

} // namespace kv::acctmgr
