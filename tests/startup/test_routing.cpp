// Which pre-login form the start-up opens, for every kind of settings, master table and server.
#include "fixture.h"

#include "package/pelmaro.h"
#include "shell/session.h"
#include "shell/startup/startup.h"
#include "schema/accountsets.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <vector>
#include <QtTest>

using namespace kv;
using kv::startup::PreLoginForm;

namespace {
// Set in a process the test starts as one start of the program: the mark it waits for.
constexpr const char *kStartVariable = "KV_TEST_ONE_START";
} // namespace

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

    // Starts at once on a new data folder (one computer, one settings file): the first makes the
    // default set under the list's lock, the others find it made, and every one opens it. Each start is
    // a process of its own, this program run as one start (runOneStart below); they wait at one mark
    // and then go together.
    void firstStartsAtOnce_data()
    {
        QTest::addColumn<int>("starts");
        QTest::newRow("three starts") << 3;
        QTest::newRow("five starts") << 5;
    }
    void firstStartsAtOnce()
    {
        QFETCH(int, starts);
        if (kvtest::wantsPostgres())
            QSKIP("the embedded server only");
        for (int round = 0; round < 2; ++round) {
            QTemporaryDir home;
            const QString go = home.filePath(QStringLiteral("go"));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kStartVariable), go);
            env.insert(QStringLiteral("KORVANE_HOME"), home.filePath(QStringLiteral("home")));
            env.insert(QStringLiteral("KORVANE_SETTINGS"), home.filePath(QStringLiteral("Sarveloc.ini")));
            env.insert(QStringLiteral("KORVANE_DB_DIR"), home.filePath(QStringLiteral("server")));
            std::vector<std::unique_ptr<QProcess>> started;
            for (int i = 0; i < starts; ++i) {
                auto p = std::make_unique<QProcess>();
                p->setProcessEnvironment(env);
                p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                p->start(QCoreApplication::applicationFilePath(), {});
                started.push_back(std::move(p));
            }
            for (auto &p : started) {
                // Each says when it waits at the mark.
                while (!p->canReadLine())
                    QVERIFY2(p->waitForReadyRead(120000), "a start did not get to the mark");
                QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
            }
            QFile mark(go);
            QVERIFY(mark.open(QIODevice::WriteOnly));
            mark.close();
            for (auto &p : started) {
                QVERIFY2(p->waitForFinished(120000), "a start did not end");
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                QCOMPARE(QString::fromUtf8(p->readAllStandardOutput()).trimmed(), QStringLiteral("login korvane1 V1.05.12"));
                QCOMPARE(p->exitCode(), 0);
            }
            const QString server = home.filePath(QStringLiteral("server"));
            QVERIFY(QFileInfo::exists(server + QStringLiteral("/korvane1.db")));
            Database master;
            QVERIFY(master.open(ServerAddress::embedded(server), Database::masterName()));
            const QList<accountsets::AccountSet> sets = accountsets::list(master);
            QCOMPARE(sets.size(), 1);
            QCOMPARE(sets.first().sjkmc, QStringLiteral("korvane1"));
            QCOMPARE(sets.first().ztmc, QStringLiteral("默认账套"));
        }
    }
};

namespace {

// One start of the program as its first start runs (prepareFirstStart, then the route to the first
// form), from the mark on; it prints the form it reached, the set its session is open on and that
// set's version.
int runOneStart(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString go = qEnvironmentVariable(kStartVariable);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    while (!QFileInfo::exists(go))
        QThread::usleep(500);
    QString error;
    if (!startup::prepareFirstStart(&error)) {
        std::fprintf(stderr, "first start failed: %s\n", qPrintable(error));
        return 1;
    }
    Database master, session;
    const startup::Route r = startup::routeStartup(SettingsFile::exists(), SettingsFile::load(), master, session);
    if (r.form != PreLoginForm::Login || !session.isOpen()) {
        std::fprintf(stderr, "no login: %s\n", qPrintable(r.reason));
        return 1;
    }
    try {
        const QString version = session.scalar(QStringLiteral("select xtbb from sp_xtbb")).toString();
        std::printf("login %s %s\n", qPrintable(session.databaseName()), qPrintable(version));
    } catch (const DbError &e) {
        std::fprintf(stderr, "set not readable: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kStartVariable))
        return runOneStart(argc, argv);
    QCoreApplication app(argc, argv);
    TestRouting test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_routing.moc"
