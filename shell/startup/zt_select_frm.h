#pragma once
// 账套信息: the account sets of this application and version on the server; the chosen one becomes
// the session's database.

#include "prelogin.h"

class QCheckBox;
class QPushButton;

namespace kv {

class ListGrid;

class Tsp_zt_select_frm : public startup::PreLoginDialog {
    Q_OBJECT
public:
    explicit Tsp_zt_select_frm(QWidget *parent = nullptr);
    ~Tsp_zt_select_frm() override;

    bool leftThroughOk() const { return m_leftThroughOk; }
    ListGrid *grid() const { return m_grid; }
    QCheckBox *dontShowCheck() const { return m_dontShow; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *quitButton() const { return m_quit; }

public slots:
    void ok();
    // Reads the list again and places the saved account set as the current row.
    void reload();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    ListGrid *m_grid;
    QCheckBox *m_dontShow;
    QPushButton *m_ok;
    QPushButton *m_quit;
    bool m_leftThroughOk = false;
};

} // namespace kv
