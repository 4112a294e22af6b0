#pragma once
// 服务器设置: the server's name or address and its login's password, proved against the master
// database and stored in the connection settings.

#include "prelogin.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class Tsp_server_frm : public startup::PreLoginDialog {
    Q_OBJECT
public:
    explicit Tsp_server_frm(QWidget *parent = nullptr);
    ~Tsp_server_frm() override;

    void setOpenedFromLogin(bool v) { m_openedFromLogin = v; }
    bool openedFromLogin() const { return m_openedFromLogin; }
    bool leftThroughOk() const { return m_leftThroughOk; }

    // The widgets, for the tests that drive the form.
    QComboBox *serverBox() const { return m_server; }
    QLineEdit *passwordEdit() const { return m_password; }
    QCheckBox *portCheck() const { return m_portCheck; }
    QLineEdit *portEdit() const { return m_port; }
    QCheckBox *lastSettingsCheck() const { return m_last; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *quitButton() const { return m_quit; }

public slots:
    void ok();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void lastSettingsToggled(bool on);
    void setLinkHover(bool hover);

    QComboBox *m_server;
    QLineEdit *m_password;
    QCheckBox *m_portCheck;
    QLineEdit *m_port;
    QCheckBox *m_last;
    QLabel *m_note;
    QLabel *m_help;
    QPushButton *m_ok;
    QPushButton *m_quit;
    bool m_leftThroughOk = false;
    bool m_openedFromLogin = false;
};

} // namespace kv
