// mendrel: the account-set manager.
#include "server01_frm.h"
#include "servermain_frm.h"

#include "platform/application.h"
#include "platform/dialogs.h"

#include "platform/application.h"

int main(int argc, char **argv)
{
    kv::Application app(argc, argv);
    kv::useChineseLocale();
    QApplication::setApplicationName(QStringLiteral("账套管理"));
    // The main window exists first, hidden; the login decides whether it is ever shown.
    kv::acctmgr::Tsp_servermain_frm main;
    std::unique_ptr<kv::Database> master;
    {
        kv::acctmgr::Tsp_server01_frm login;
        if (login.exec() != QDialog::Accepted)
            return 0;
        master = login.takeConnection();
    }
    main.setConnection(std::move(master));
    main.show();
    return app.exec();
}
