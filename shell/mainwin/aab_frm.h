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
    // The reconnect reached another file than the one the session had open (the embedded server: a
    // set moved into its path meanwhile): what the open windows show is the old set's.
    bool reachedAnotherFile() const { return m_anotherFile; }

public slots:
    void reject() override;  // no way out but the two buttons

private:
    void connectClicked();
    QPushButton *m_connect;
    QPushButton *m_quit;
    bool m_anotherFile = false;
};

// The open prompt, or nullptr.
extern Tsp_aab_frm *sp_aab_frm;

// Re-opens the session connection on the same server and database; the same object stays bound.
bool ReconnectSession(QString *error = nullptr);

} // namespace kv
