#pragma once
// 操作员登录: company, operator and password; a successful login starts the session in the main
// window and leaves this form hidden for the rest of the process.

#include "login.h"
#include "prelogin.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {

class Tsp_userenter_frm : public startup::PreLoginDialog {
    Q_OBJECT
public:
    explicit Tsp_userenter_frm(QWidget *parent = nullptr);
    ~Tsp_userenter_frm() override;

    QComboBox *companyBox() const { return m_company; }
    QComboBox *operatorBox() const { return m_operator; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *quitButton() const { return m_quit; }
    QPushButton *serverButton() const { return m_serverButton; }
    QLabel *pictureLabel() const { return m_picture; }
    int loginAttempts() const { return m_service.attempts(); }

public slots:
    void ok();
    void openServerSettings();
    // What happens each time the form is shown: version check, companies, operators, last operator.
    void prepare();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    startup::LoginService m_service;
    QStringList m_companies;
    QLabel *m_title;
    QLabel *m_picture;
    QComboBox *m_company;
    QComboBox *m_operator;
    QLineEdit *m_password;
    QPushButton *m_serverButton;
    QPushButton *m_ok;
    QPushButton *m_quit;
    bool m_ready = false;
};

} // namespace kv
