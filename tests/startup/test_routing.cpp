// Which pre-login form the start-up opens, for every kind of settings, master table and server.
#include "fixture.h"

#include "package/pelmaro.h"
#include "shell/session.h"
#include "shell/startup/startup.h"

#include <QFile>
#include <QtTest>

using namespace kv;
using kv::startup::PreLoginForm;

Q_DECLARE_METATYPE(kv::startup::PreLoginForm)

class TestRouting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }

    void route_data()
    {
        QTest::addColumn<bool>("settingsFile");
        QTest::addColumn<QString>("showing");   // "<none>": the value was never written
        QTest::addColumn<QString>("catalog");   // the saved account-set name
        QTest::addColumn<bool>("masterTable");
        QTest::addColumn<QString>("server");    // ok, down, refused, unscrambled, partial
        QTest::addColumn<PreLoginForm>("form");
        QTest::addColumn<bool>("sessionOnSet"); // the session connection is open on the set

        const QString set = QStringLiteral("Main账套");
        const auto S = PreLoginForm::ServerSettings, C = PreLoginForm::AccountSetChoice, L = PreLoginForm::Login;
        QTest::newRow("no settings") << false << "N" << set << true << "ok" << S << false;
        QTest::newRow("Showing missing, set exists") << true << "<none>" << set << true << "ok" << C << false;
        QTest::newRow("Showing Y, set exists") << true << "Y" << set << true << "ok" << C << false;
        QTest::newRow("Showing n (not N)") << true << "n" << set << true << "ok" << C << false;
        QTest::newRow("Showing empty") << true << "" << set << true << "ok" << C << false;
        QTest::newRow("Showing N, set exists") << true << "N" << set << true << "ok" << L << true;
        QTest::newRow("Showing N, name in other case") << true << "N" << "MAIN账套" << true << "ok" << L << true;
        QTest::newRow("Showing N, name not listed") << true << "N" << "没有这个账套" << true << "ok" << S << false;
        QTest::newRow("Showing N, name empty") << true << "N" << "" << true << "ok" << S << false;
        QTest::newRow("Showing N, listed for another version only") << true << "N" << "旧版账套" << true << "ok" << S << false;
        QTest::newRow("Showing N, database gone") << true << "N" << "已删账套" << true << "ok" << S << false;
        QTest::newRow("Showing N, no master table") << true << "N" << set << false << "ok" << S << false;
        QTest::newRow("Showing missing, no master table") << true << "<none>" << set << false << "ok" << C << false;
        QTest::newRow("Showing N, server down") << true << "N" << set << true << "down" << S << false;
        QTest::newRow("Showing missing, server down") << true << "<none>" << set << true << "down" << S << false;
        QTest::newRow("Showing N, password refused") << true << "N" << set << true << "refused" << S << false;
        QTest::newRow("Showing N, password not scrambled") << true << "N" << set << true << "unscrambled" << S << false;
        QTest::newRow("Showing Y, password not scrambled") << true << "Y" << set << true << "unscrambled" << S << false;
        QTest::newRow("Showing N, password with a partial group") << true << "N" << set << true << "partial" << L << true;
    }

    void route()
    {
        QFETCH(bool, settingsFile);
        QFETCH(QString, showing);
        QFETCH(QString, catalog);
        QFETCH(bool, masterTable);
        QFETCH(QString, server);
        QFETCH(PreLoginForm, form);
        QFETCH(bool, sessionOnSet);

        KV_FRESH_ACCOUNT_SET(a);
        const bool pg = a.server().engine == Engine::Postgres;
        if (server == QLatin1String("refused") && !pg)
            QSKIP("the embedded server has no login to refuse");
        kvtest::StartupEnv env;
        kvtest::useServerOf(a);
        if (masterTable) {
            kvtest::listAccountSet(a, a.name(), QStringLiteral("Main账套"));
            kvtest::listAccountSet(a, QStringLiteral("kvother1"), QStringLiteral("旧版账套"), QStringLiteral("V1.04.00"));
            kvtest::listAccountSet(a, QStringLiteral("kvgone1"), QStringLiteral("已删账套"));
        }

        ConnectionSettings s = kvtest::settingsFor(a);
        s.initialCatalog = catalog;
        s.showing = showing;
        if (server == QLatin1String("down")) {
            if (pg) {
                s.port = QStringLiteral("1");  // nothing listens there
            } else {
                // A data folder below a plain file cannot be made: the embedded server cannot start.
                QFile block(env.path() + QStringLiteral("/block"));
                QVERIFY(block.open(QIODevice::WriteOnly));
                qputenv("KORVANE_DB_DIR", (block.fileName() + QStringLiteral("/server")).toUtf8());
            }
        } else if (server == QLatin1String("refused")) {
            s.password = pelmaro::encrypt(kvtest::plainServerPassword() + QStringLiteral("x"));
        } else if (server == QLatin1String("unscrambled")) {
            s.password = QStringLiteral("password");
        } else if (server == QLatin1String("partial")) {
            s.password += QStringLiteral("7F");  // decrypt ignores what follows the last whole group
        }
        if (settingsFile) {
            QVERIFY(SettingsFile::save(s));
            if (showing == QLatin1String("<none>"))
                kvtest::removeSetting(QStringLiteral("Showing"));
        }
        const ConnectionSettings loaded = SettingsFile::load();

        Database master, session;
        const startup::Route r = startup::routeStartup(SettingsFile::exists(), loaded, master, session,
                                                       kvtest::masterNameFor(a));
        QCOMPARE(r.form, form);
        QCOMPARE(session.isOpen(), sessionOnSet);
        if (sessionOnSet) {
            QCOMPARE(session.databaseName(), a.name());
            QCOMPARE(r.database, a.name());
            // The session reaches the account set's tables.
            QCOMPARE(session.scalar(QStringLiteral("select xtbb from sp_xtbb")).toString(), QStringLiteral("V1.05.12"));
        }
        if (form == PreLoginForm::AccountSetChoice) {
            // The choice lists the sets over the start-up connection.
            QVERIFY(master.isOpen());
            QCOMPARE(CurrentServer.InitialCatalog, catalog);
            QCOMPARE(CurrentServer.DataSource, s.dataSource);
            QCOMPARE(CurrentServer.Password, s.password);
        }
    }

    // The first start on the embedded server makes an account set from the template and names it.
    void embeddedServerGetsItsFirstAccountSet()
    {
        if (kvtest::wantsPostgres())
            QSKIP("the embedded server only");
        kvtest::StartupEnv env;
        qputenv("KORVANE_DB_DIR", (env.path() + QStringLiteral("/server")).toUtf8());
        ConnectionSettings s;
        s.dataSource = QStringLiteral("(local)");
        QString error;
        QVERIFY2(startup::ensureEmbeddedAccountSet(s, &error), qPrintable(error));
        QVERIFY(!s.initialCatalog.isEmpty());
        // A second call finds it and makes no other.
        ConnectionSettings again;
        again.dataSource = QStringLiteral("(local)");
        QVERIFY(startup::ensureEmbeddedAccountSet(again, &error));
        QCOMPARE(again.initialCatalog, s.initialCatalog);
        s.showing = QStringLiteral("N");
        QVERIFY(SettingsFile::save(s));
        Database master, session;
        const startup::Route r = startup::routeStartup(true, SettingsFile::load(), master, session);
        QCOMPARE(r.form, PreLoginForm::Login);
        QVERIFY(session.isOpen());
    }

    // The first start on the embedded server: no settings file, or one that names no server yet (the
    // README's Login=clerk written by hand before it), goes to the login on the first account set
    // 默认账套 and keeps what the file held; settings an earlier start wrote are routed as they are.
    void firstStart_data()
    {
        QTest::addColumn<QString>("file");      // the settings file before the start, "<none>": no file
        QTest::addColumn<PreLoginForm>("form");
        QTest::addColumn<QString>("login");     // the "Login" value after the start
        QTest::newRow("no settings file") << "<none>" << PreLoginForm::Login << "sa";
        QTest::newRow("only Login=clerk") << "[Sarveloc]\nLogin=clerk\n" << PreLoginForm::Login << "clerk";
        QTest::newRow("Login=clerk, Showing Y") << "[Sarveloc]\nLogin=clerk\nShowing=Y\n" << PreLoginForm::AccountSetChoice << "clerk";
        QTest::newRow("embedded server chosen, Showing missing")
            << "[Sarveloc]\nData Source=(local)\nLogin=clerk\n" << PreLoginForm::AccountSetChoice << "clerk";
    }
    void firstStart()
    {
        QFETCH(QString, file);
        QFETCH(PreLoginForm, form);
        QFETCH(QString, login);
        if (kvtest::wantsPostgres())
            QSKIP("the embedded server only");
        kvtest::StartupEnv env;
        qputenv("KORVANE_DB_DIR", (env.path() + QStringLiteral("/server")).toUtf8());
        if (file != QLatin1String("<none>")) {
            QFile f(env.settingsPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.toUtf8());
        }
        QString error;
        QVERIFY2(startup::prepareFirstStart(&error), qPrintable(error));
        Database master, session;
        const startup::Route r = startup::routeStartup(SettingsFile::exists(), SettingsFile::load(), master, session);
        QCOMPARE(r.form, form);
        QCOMPARE(kvtest::readSetting(QStringLiteral("Login")), login);
        QCOMPARE(kvtest::readSetting(QStringLiteral("Data Source")), QStringLiteral("(local)"));
        QCOMPARE(kvtest::readSetting(QStringLiteral("Initial Catalog")), QStringLiteral("默认账套"));
        QCOMPARE(r.database, QStringLiteral("korvane1"));
        QCOMPARE(session.isOpen(), form == PreLoginForm::Login);
    }
};

QTEST_GUILESS_MAIN(TestRouting)
#include "test_routing.moc"
