#pragma once
// The reconnect prompt that the keep-alive opens when the session connection is lost.

#include <QDialog>

class QPushButton;

namespace kv {

class Tsp_aab_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_aab_frm(QWidget *owner);
    ~Tsp_aab_frm() override;
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *quitButton() const { return m_quit; }

public slots:
    void reject() override;  // no way out but the two buttons

private:
    void connectClicked();
    QPushButton *m_connect;
    QPushButton *m_quit;
};

// The open prompt, or nullptr.
extern Tsp_aab_frm *sp_aab_frm;

// Re-opens the session connection on the same server and database; the same object stays bound.
bool ReconnectSession(QString *error = nullptr);

} // namespace kv
