// korvane: the main program.
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "schema/archive.h"
#include "shell/session.h"
#include "package/pelmaro.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

namespace kv {
void registerAllForms();
}

namespace {

// On the embedded default with no account set yet, the first one is made from the template, so a
// new installation starts straight into a working system.
bool ensureEmbeddedAccountSet(kv::ConnectionSettings &s)
{
    if (!s.isEmbedded())
        return true;
    kv::Database master;
    QString error;
    if (!master.open(kv::ServerAddress::embedded(), kv::Database::masterName(), &error)) {
        kv::showInfo(error);
        return false;
    }
    try {
        auto sets = kv::accountsets::list(master);
        if (sets.isEmpty()) {
            kv::accountsets::create(master, {QStringLiteral("korvane1"), QStringLiteral("默认账套"), QString()},
                                    kv::accountsets::templatePath());
            sets = kv::accountsets::list(master);
        }
        if (s.initialCatalog.isEmpty() && !sets.isEmpty()) {
            s.initialCatalog = sets.first().ztmc;
            kv::SettingsFile::save(s);
        }
    } catch (const kv::DbError &e) {
        kv::showInfo(e.message());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qirunda仓库管理系统"));
    kv::ConnectionSettings settings = kv::SettingsFile::load();
    if (!kv::SettingsFile::exists()) {
        settings.dataSource = QStringLiteral("(local)");
        kv::SettingsFile::save(settings);
    }
    if (!ensureEmbeddedAccountSet(settings))
        return 1;
    kv::CurrentServer = {settings.dataSource, settings.initialCatalog, settings.password};
    kv::registerAllForms();

    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Qirunda仓库管理系统"));
    main.setCentralWidget(new QMdiArea(&main));
    main.showMaximized();
    return app.exec();
}
