#include "app/program.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "shell/startup/login.h"
#include "shell/startup/prelogin.h"
#include "shell/startup/startup.h"
#include "shell/startup/startup_frm.h"

#include "platform/application.h"
#include <QLockFile>

namespace kv {
void registerAllForms();
}

namespace {

// The login reaches the main window through this.
class MainWindowLink : public kv::startup::SessionWindow {
public:
    explicit MainWindowLink(kv::Tsp_main_frm *w) : m_w(w) {}
    void applyMenuRights() override { m_w->applyMenuRights(); }
    void setStatusText(int panel, const QString &text) override { m_w->setStatusText(panel, text); }
    void startSession() override { m_w->startSession(); }
private:
    kv::Tsp_main_frm *m_w;
};

} // namespace

int kv::runKorvane(int &argc, char **argv)
{
    kv::Application app(argc, argv);
    kv::useChineseLocale();
    // The mutex of the original only marked a running copy; a second copy starts all the same.
    QLockFile mutex(kv::dataHome() + QStringLiteral("/Sarveloc.lock"));
    mutex.tryLock(0);

    kv::startup::showSplash(3000);

    QApplication::setApplicationName(QStringLiteral("Qirunda仓库管理系统"));
    kv::registerAllForms();
    kv::Tsp_main_frm mainWindow;  // hidden until the login shows it
    MainWindowLink link(&mainWindow);
    kv::startup::setSessionWindow(&link);

    kv::startup::prepareFirstStart();  // on failure the server settings open and show what is wrong
    kv::startup::start();
    const int rc = app.exec();

    kv::startup::closeConnections();
    kv::startup::setSessionWindow(nullptr);
    kv::startup::freePreLoginForms();
    if (mutex.isLocked())
        mutex.unlock();
    return rc;
}
