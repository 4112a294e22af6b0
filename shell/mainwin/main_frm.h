#pragma once
// The main window: menus, MDI children, status bar, clock and the session keep-alive.

#include <QMainWindow>
#include <QString>

namespace kv {

class Tsp_main_frm : public QMainWindow {
    Q_OBJECT
public:
    explicit Tsp_main_frm(QWidget *parent = nullptr);  // created hidden
    ~Tsp_main_frm() override;

    // Gates every menu item by the logged-in operator's rights (CurrentUser).
    void applyMenuRights();
    // Sets one status-bar panel's text (the login fills them).
    void setStatusText(int panel, const QString &text);
    // Shows the window maximized, opens the main page and starts the keep-alive.
    void startSession();
};

// The one main window of the process; set by its constructor.
extern Tsp_main_frm *sp_main_frm;

} // namespace kv
