// mendrel's login takes the server: the embedded one by default, or a PostgreSQL host and port; after
// a successful login the server is kept for mendrel's next login in its own settings file, and the
// program's connection settings stay exactly as they were. From the forms alone the first account
// set is made on the server, and a second desktop's korvane is pointed at it.
#include "fixture.h"

#include "mendrelsettings.h"
#include "server01_frm.h"
#include "servermain_frm.h"
#include "servermainedit_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/settings.h"
#include "shell/startup/prelogin.h"
#include "shell/startup/server_frm.h"
#include "shell/startup/zt_select_frm.h"
#include "../startup/fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace kv;
using namespace kv::acctmgr;

namespace {

const QString kUnchanged = QStringLiteral("<unchanged>");

using kvtest::settle;

void grab(QWidget *w, const QString &name)
{
    kvtest::grab(w, QStringLiteral("shared_") + name);
}

// A desktop of its own: its settings file holds nothing but the server's login name.
void newDesktop(const kvtest::TestServer &s)
{
    ConnectionSettings cs;
    cs.login = s.server.login.isEmpty() ? QStringLiteral("sa") : s.server.login;
    QVERIFY(SettingsFile::save(cs));
    for (const char *v : {"Data Source", "Password", "Dkh", "Showing", "Initial Catalog"})
        kvtest::removeSetting(QString::fromLatin1(v));
    if (s.server.engine == Engine::Sqlite)
        qputenv("KORVANE_DB_DIR", QFile::encodeName(s.server.dataDir));
}

// The whole file, or a null array when there is none.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString mendrelSetting(const QString &name)
{
    QSettings ini(MendrelSettings::path(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Mendrel/") + name).toString();
}

// Logs mendrel in to the server typed; true when the login window was left through 确定.
bool mendrelLogin(const QString &password, const QString &server, const QString &port, QStringList *messages)
{
    ScriptedDialogs dialogs;
    Tsp_server01_frm w;
    w.show();
    w.serverBox()->setCurrentText(server);
    if (w.portEdit()->isEnabled())
        w.portEdit()->setText(port);
    w.passwordEdit()->setText(password);
    w.okButton()->click();
    *messages = dialogs.texts();
    const auto master = w.takeConnection();
    return w.result() == QDialog::Accepted && master && master->isOpen();
}

// What the administrator types for the run's server.
QString typedServer(const kvtest::TestServer &s)
{
    return s.server.engine == Engine::Sqlite ? QStringLiteral("(local)") : s.server.host;
}

} // namespace

class TestAcctmgrShared : public QObject {
    Q_OBJECT
private slots:
    void loginTakesTheServer_data()
    {
        QTest::addColumn<QString>("before");    // Data Source the settings name before; "" = no file
        QTest::addColumn<QString>("server");    // typed; "<run>" = the run's server
        QTest::addColumn<QString>("port");      // typed; "<run>" = the run's port
        QTest::addColumn<bool>("wrongPassword");
        QTest::addColumn<QString>("message");   // "" = logged in
        QTest::addColumn<QString>("stored");    // Data Source afterwards; "<run>" = the run's server
        QTest::newRow("no settings: the embedded server") << "" << "" << "" << false << "" << "(local)";
        QTest::newRow("the embedded server over a remote setting")
            << "192.0.2.1" << "(local)" << "5432" << false << "" << "(local)";
        QTest::newRow("the run's server typed") << "" << "<run>" << "<run>" << false << "" << "<run>";
        QTest::newRow("the run's server over another setting")
            << "192.0.2.1" << "<run>" << "<run>" << false << "" << "<run>";
        QTest::newRow("empty port") << "" << "127.0.0.1" << "" << false << "端口号不能为空!" << kUnchanged;
        QTest::newRow("port not a number") << "" << "127.0.0.1" << "54x" << false
                                           << "端口号只能是1到65535之间的整数!" << kUnchanged;
        QTest::newRow("port out of range") << "" << "127.0.0.1" << "70000" << false
                                           << "端口号只能是1到65535之间的整数!" << kUnchanged;
        QTest::newRow("nobody listens there") << "" << "127.0.0.1" << "1" << false
                                              << "连接失败,可能是密码不正确!" << kUnchanged;
        QTest::newRow("wrong password") << "" << "<run>" << "<run>" << true << "连接失败,可能是密码不正确!" << kUnchanged;
    }

    void loginTakesTheServer()
    {
        QFETCH(QString, before);
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(bool, wrongPassword);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        KV_TEST_SERVER(s);
        if (wrongPassword && s.server.engine == Engine::Sqlite)
            QSKIP("the embedded server has no password");
        kvtest::StartupEnv env;
        newDesktop(s);
        if (before.isEmpty()) {
            QFile::remove(SettingsFile::path());
        } else {
            ConnectionSettings cs = SettingsFile::load();
            cs.dataSource = before;
            QVERIFY(SettingsFile::save(cs));
        }
        const QString runPort = s.server.engine == Engine::Sqlite ? QStringLiteral("5432") : QString::number(s.server.port);
        server.replace(QStringLiteral("<run>"), typedServer(s));
        port.replace(QStringLiteral("<run>"), runPort);
        stored.replace(QStringLiteral("<run>"), typedServer(s));
        const bool fileBefore = SettingsFile::exists();
        const QByteArray bytesBefore = fileBytes(SettingsFile::path());
        const bool ownBefore = QFileInfo::exists(MendrelSettings::path());

        ScriptedDialogs dialogs;
        Tsp_server01_frm w;
        w.show();
        // The embedded server is the default and offered in the list; it has no port.
        QCOMPARE(w.serverBox()->itemText(0), QStringLiteral("(local)"));
        if (before.isEmpty()) {
            QCOMPARE(w.serverEdit()->text(), QStringLiteral("(local)"));
            QVERIFY(!w.portEdit()->isEnabled());
        } else {
            // Without a memory of its own the manager proposes the program's server.
            QCOMPARE(w.serverEdit()->text(), before);
        }
        QVERIFY(!w.serverEdit()->isReadOnly());
        if (!server.isEmpty())
            w.serverBox()->setCurrentText(server);
        QCOMPARE(w.portEdit()->isEnabled(), !server.isEmpty() && server != QLatin1String("(local)"));
        if (w.portEdit()->isEnabled())
            w.portEdit()->setText(port);
        // The embedded server takes no password; its run types one all the same (ASCII: the settings file
        // escapes other characters), which must not be kept.
        const QString typed = s.server.password.isEmpty() ? QStringLiteral("kv-typed-7q2X") : s.server.password;
        w.passwordEdit()->setText((wrongPassword ? QStringLiteral("wrong") : QString()) + typed);
        grab(&w, QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(':'), QString()));
        QTest::keyClick(w.passwordEdit(), Qt::Key_Return);

        // Whatever happened, the program's connection settings are exactly as they were.
        QCOMPARE(SettingsFile::exists(), fileBefore);
        QCOMPARE(fileBytes(SettingsFile::path()), bytesBefore);
        if (!message.isEmpty()) {
            QCOMPARE(dialogs.texts(), QStringList{message});
            QVERIFY(w.isVisible());
            QVERIFY(!w.takeConnection());
            QCOMPARE(QFileInfo::exists(MendrelSettings::path()), ownBefore);
            return;
        }
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        auto master = w.takeConnection();
        QVERIFY(master && master->isOpen());
        QCOMPARE(master->engine(), stored == QLatin1String("(local)") ? Engine::Sqlite : Engine::Postgres);
        QVERIFY(master->tableExists(schema::kMasterTable));
        // Kept for the manager's own next login, owner-only; no password in it.
        QCOMPARE(mendrelSetting(QStringLiteral("Data Source")), stored);
        if (stored != QLatin1String("(local)"))
            QCOMPARE(mendrelSetting(QStringLiteral("Dkh")), runPort);
        QCOMPARE(QFile::permissions(MendrelSettings::path()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QVERIFY(!fileBytes(MendrelSettings::path()).contains(typed.toUtf8()));
        // The next start of the manager offers the same server.
        Tsp_server01_frm again;
        again.show();
        QCOMPARE(again.serverEdit()->text(), stored);
        if (stored != QLatin1String("(local)"))
            QCOMPARE(again.portEdit()->text(), runPort);
    }

    // mendrel logged in to the embedded server and to the PostgreSQL server in turn (on a desktop
    // whose korvane works on another server, and on one without settings): the program's settings
    // file stays byte for byte as it was, and each login offers the server of the one before.
    void loginsInTurnLeaveTheProgramSettings_data()
    {
        QTest::addColumn<bool>("programSettings");
        QTest::newRow("korvane set to another server") << true;
        QTest::newRow("no program settings") << false;
    }
    void loginsInTurnLeaveTheProgramSettings()
    {
        QFETCH(bool, programSettings);
        kvtest::StartupEnv env;
        const QTemporaryDir embedded;
        qputenv("KORVANE_DB_DIR", QFile::encodeName(embedded.path()));
        if (programSettings) {
            ConnectionSettings cs;
            cs.dataSource = QStringLiteral("192.0.2.7");
            cs.port = QStringLiteral("5433");
            cs.initialCatalog = QStringLiteral("总账");
            cs.password = QStringLiteral("0A10B2");
            cs.showing = QStringLiteral("N");
            if (kvtest::wantsPostgres())
                cs.login = kvtest::testServer().login;
            QVERIFY(SettingsFile::save(cs));
        }
        const QByteArray before = fileBytes(SettingsFile::path());
        QCOMPARE(before.isNull(), !programSettings);
        const QPair<QString, QString> local{QStringLiteral("(local)"), QString()};
        QList<QPair<QString, QString>> turns{local};
        std::unique_ptr<kvtest::TestServer> pg;
        if (kvtest::wantsPostgres()) {
            if (!kvtest::postgresAvailable())
                QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
            pg = std::make_unique<kvtest::TestServer>(Engine::Postgres);
            QVERIFY2(pg->ok(), qPrintable(pg->error()));
            // The run's role, named where the manager reads it (the program's file, when there is
            // one, names it too).
            QSettings own(MendrelSettings::path(), QSettings::IniFormat);
            own.setValue(QStringLiteral("Mendrel/Login"), pg->server.login.isEmpty() ? QStringLiteral("sa") : pg->server.login);
            const QPair<QString, QString> remote{pg->server.host, QString::number(pg->server.port)};
            turns = {local, remote, local, remote};
        }
        QString last = programSettings ? QStringLiteral("192.0.2.7") : QStringLiteral("(local)");
        for (const auto &[server, port] : turns) {
            {
                Tsp_server01_frm w;
                w.show();
                QCOMPARE(w.serverEdit()->text(), last);
            }
            const bool remote = server != QLatin1String("(local)");
            QStringList messages;
            QVERIFY2(mendrelLogin(remote ? pg->server.password : QString(), server, port, &messages),
                     qPrintable(server + QLatin1Char(' ') + messages.join(QLatin1Char('|'))));
            QCOMPARE(messages, QStringList());
            QCOMPARE(SettingsFile::exists(), programSettings);
            QCOMPARE(fileBytes(SettingsFile::path()), before);
            last = server;
        }
    }

    // A new administrator: mendrel on one desktop makes the first account set on the server from its
    // forms; a second desktop's korvane is then pointed at that server through its server settings.
    void firstAccountSetThenASecondDesktop()
    {
        KV_TEST_SERVER(s);
        const QString sjkmc = s.newName(QStringLiteral("first"));
        const QString ztmc = QStringLiteral("第一账套") + sjkmc;
        ScriptedDialogs dialogs;
        {
            kvtest::StartupEnv desktopA;
            newDesktop(s);
            std::unique_ptr<Database> master;
            {
                Tsp_server01_frm login;
                login.show();
                login.serverBox()->setCurrentText(typedServer(s));
                if (login.portEdit()->isEnabled())
                    login.portEdit()->setText(QString::number(s.server.port));
                login.passwordEdit()->setText(s.server.password);
                login.okButton()->click();
                QCOMPARE(login.result(), int(QDialog::Accepted));
                master = login.takeConnection();
            }
            Tsp_servermain_frm main;
            main.setConnection(std::move(master));
            main.show();
            dialogs.answers = {false};  // "还要添加数据吗?" No
            QTimer::singleShot(0, [&] {
                auto *d = qobject_cast<Tsp_servermainadd_frm *>(QApplication::activeModalWidget());
                QVERIFY2(d, "the create dialog is not shown");
                d->nameEdit()->setText(ztmc);
                d->databaseEdit()->setText(sjkmc);
                d->okButton()->click();
            });
            main.button(QStringLiteral("create"))->click();
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("还要添加数据吗?")});
            grab(&main, QStringLiteral("mendrel_main"));
        }
        {
            kvtest::StartupEnv desktopB;
            newDesktop(s);
            startup::masterDatabaseName() = Database::masterName();
            kvtest::EndCounter ends;
            dialogs.shown.clear();
            QPointer<Tsp_server_frm> f = startup::showServerSettings();
            f->serverBox()->setEditText(typedServer(s));
            if (s.server.engine == Engine::Postgres) {
                f->portCheck()->setChecked(true);
                f->portEdit()->setText(QString::number(s.server.port));
            }
            f->passwordEdit()->setText(s.server.password);
            grab(f, QStringLiteral("desktopB_server"));
            f->okButton()->click();
            settle();
            QCOMPARE(dialogs.texts(), QStringList());
            QCOMPARE(kvtest::readSetting(QStringLiteral("Data Source")), typedServer(s));
            QVERIFY(sp_zt_select_frm && sp_zt_select_frm->isVisible());
            ListGrid *g = sp_zt_select_frm->grid();
            int row = -1;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->value(r, QStringLiteral("ztmc")).toString() == ztmc)
                    row = r;
            QVERIFY2(row >= 0, "the new account set is not offered");
            grab(sp_zt_select_frm, QStringLiteral("desktopB_choice"));
            startup::freePreLoginForms();
            QCOMPARE(ends.count, 0);
        }
    }
};

QTEST_MAIN(TestAcctmgrShared)
#include "test_acctmgr_shared.moc"
