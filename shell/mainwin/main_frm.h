#pragma once
// The main window: menus, MDI children, status bar, clock and the session keep-alive.

#include "shell/formregistry.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace kv {

class Tsp_main_frm : public QMainWindow {
    Q_OBJECT
public:
    explicit Tsp_main_frm(QWidget *parent = nullptr);  // created hidden
    ~Tsp_main_frm() override;

    // Gates every menu item by the logged-in operator's rights (CurrentUser). An item whose form
    // is not registered stays disabled for everybody.
    void applyMenuRights();
    // Sets one status-bar panel's text (the login fills them).
    void setStatusText(int panel, const QString &text);
    QString statusText(int panel) const;
    // Shows the window maximized, opens the main page and starts the keep-alive.
    void startSession();
    bool sessionStarted() const { return m_sessionStarted; }

    // The handler of menu item n (N300 ...); the main page's shortcuts call it too.
    void openMenuItem(int number);
    // Whether item n has anything to open: a registered form or an action of this window.
    static bool itemAvailable(int number);

    QMdiArea *mdiArea() const { return m_mdi; }
    QAction *menuAction(int number) const;
    QMenu *windowMenu() const { return m_windowMenu; }
    // The open MDI child of a form class, or nullptr.
    QMdiSubWindow *openChild(const QString &className) const;

    void showMainPage();
    void closeAllChildren();
    void relogin();

    // The timers' work, callable directly.
    void clockTick();
    void keepAliveTick();
    QTimer &keepAliveTimer() { return m_keepAlive; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void buildMenus();
    void rebuildWindowMenu();
    void openMdiChild(const FormEntry &entry);
    void openModal(const FormEntry &entry);
    void runAction(int number);
    void startHelper(const QStringList &candidates, const QString &missingText);
    // After a reconnect: every open window shows the database's rows again.
    void readChildrenAgain();

    QMdiArea *m_mdi = nullptr;
    QMenu *m_windowMenu = nullptr;
    QHash<int, QAction *> m_actions;
    QLabel *m_panels[4] = {};
    QTimer m_clock;
    QTimer m_keepAlive;
    QTimer m_readLater;  // waits for the modal form that was up at the reconnect to close
    bool m_sessionStarted = false;
    bool m_ending = false;
    QHash<QString, QPointer<QMdiSubWindow>> m_children;
    QHash<QString, FormEntry> m_openedFrom;  // what each child was opened from, by class
};

// The one main window of the process; set by its constructor.
extern Tsp_main_frm *sp_main_frm;

// Registers the forms of the main window's own menu items (关于系统).
void registerMainWindowForms();

} // namespace kv
