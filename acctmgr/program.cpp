#include "program.h"
#include "server01_frm.h"
#include "servermain_frm.h"

#include "platform/application.h"
#include "platform/dialogs.h"

int kv::acctmgr::runMendrel(int &argc, char **argv)
{
    kv::Application app(argc, argv);
    kv::useChineseLocale();
    QApplication::setApplicationName(QStringLiteral("账套管理"));
    // The main window exists first, hidden; the login decides whether it is ever shown.
    Tsp_servermain_frm main;
    std::unique_ptr<kv::Database> master;
    {
        Tsp_server01_frm login;
        if (login.exec() != QDialog::Accepted)
            return 0;
        master = login.takeConnection();
    }
    main.setConnection(std::move(master));
    main.show();
    return app.exec();
}
