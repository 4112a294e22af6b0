// The pre-login forms driven offscreen: server settings, account-set choice and login.
#include "fixture.h"
#include "replacedfile.h"
#include "secondlogin.h"

#include "package/pelmaro.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/sqlitelog.h"
#include "schema/schema.h"
#include "shell/session.h"
#include "shell/startup/prelogin.h"
#include "shell/startup/server_frm.h"
#include "shell/startup/userenter_frm.h"
#include "shell/startup/zt_select_frm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <sys/stat.h>

using namespace kv;

namespace {

using kvtest::grab;
using kvtest::settle;

// Types the run's server into the server settings form.
void typeServer(Tsp_server_frm *f, const kvtest::FreshAccountSet &a)
{
    // The embedded server is chosen by the text "(local)" alone; password and port keep what the
    // form shows.
    if (a.server().engine == Engine::Sqlite) {
        f->serverBox()->setEditText(QStringLiteral("(local)"));
        return;
    }
    f->serverBox()->setEditText(a.server().host);
    f->passwordEdit()->setText(a.server().password);
    // The box is ticked even when the port is 5432, since the port field is disabled while it is
    // unticked.
    f->portCheck()->setChecked(true);
    f->portEdit()->setText(QString::number(a.server().port));
}

// Settings with the run's login name, so that a PostgreSQL role other than "sa" works too.
void saveLogin(const kvtest::FreshAccountSet &a)
{
    // save() writes a whole record, so the other values are taken out again afterwards. What
    // remains looks to the form like a first setting that happens to know the login name, for
    // which typeServer has no field to fill.
    ConnectionSettings s;
    s.login = kvtest::settingsFor(a).login;
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but its
    // caller goes on.
    QVERIFY(SettingsFile::save(s));
    for (const char *v : {"Data Source", "Password", "Dkh", "Showing", "Initial Catalog"})
        kvtest::removeSetting(QString::fromLatin1(v));
}

} // namespace

// The forms are reached through process-wide pointers such as sp_server_frm, and StartupDb() and
// SessionDb() are process-wide connections. A typical test sets up the settings file and the
// master list, installs ScriptedDialogs and an EndCounter, opens a form through kv::startup,
// drives it with clicks or keys, calls settle() and then compares messages, stored settings and
// visible forms.
class TestForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }

    // Qt Test calls this after each data row, also after a failed one. The forms go first and
    // settle() carries out their deferred deletes, so that no form is left using a connection when
    // the two are closed. The test's own locals are already destroyed by now; a test whose
    // connections must close before its roles does that itself with a local guard.
    void cleanup()
    {
        startup::freePreLoginForms();
        settle();
        SessionDb().close();
        startup::StartupDb().close();
    }

    void serverFieldsAreChecked_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("portTicked");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("no server") << "" << false << "" << "服务器不能为空!";
        // Spaces count as no server, although the port is filled in.
        QTest::newRow("blank server") << "  " << true << "5432" << "服务器不能为空!";
        QTest::newRow("port ticked, empty") << "db.example" << true << "" << "端口号不能为空!";
        // Port 1 on the local machine is taken as a port where no database server answers, so this
        // row gets past the field checks and fails at the connection.
        QTest::newRow("unreachable server") << "127.0.0.1" << true << "1" << "连接失败,请先输入正确的服务器与密码,确保网络是连通的!";
    }

    // Presses 确定 with fields that cannot lead to a connection. The message list is compared as a
    // whole, so a second message after the first would fail the row as well.
    void serverFieldsAreChecked()
    {
        QFETCH(QString, server);
        QFETCH(bool, portTicked);
        QFETCH(QString, port);
        QFETCH(QString, message);
        kvtest::StartupEnv env;
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        Tsp_server_frm *f = startup::showServerSettings();
        f->serverBox()->setEditText(server);
        f->portCheck()->setChecked(portTicked);
        f->portEdit()->setText(port);
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{message});
        QVERIFY(f->isVisible());            // the form stays filled for another try
        QVERIFY(!SettingsFile::exists());   // nothing is stored
        // The account-set choice must not have been created, not merely be hidden.
        QVERIFY(!sp_zt_select_frm);
        QCOMPARE(ends.count, 0);
    }

    // Enter in a field of a form that cannot connect: one run of 确定, one message.
    void enterRunsOkOnce_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("inPassword");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("连接失败,请先输入正确的服务器与密码,确保网络是连通的!");
        QTest::newRow("no server") << "" << "" << "" << false << "服务器不能为空!";
        QTest::newRow("port ticked, empty") << "db.example" << "" << "" << false << "端口号不能为空!";
        QTest::newRow("unreachable server") << "127.0.0.1" << "1" << "" << false << refused;
        QTest::newRow("unreachable, Enter in the password") << "127.0.0.1" << "1" << "pw" << true << refused;
        // The emoji has no GBK code. The server of this row is unreachable too, yet the password
        // message is the one expected, and no connection message may follow it.
        QTest::newRow("password outside GBK") << "127.0.0.1" << "1" << "pw\U0001F600" << true
                                              << "sa的密码中有不能保存的字符,请换一个密码!";
    }
    void enterRunsOkOnce()
    {
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(bool, inPassword);
        QFETCH(QString, message);
        kvtest::StartupEnv env;
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        Tsp_server_frm *f = startup::showServerSettings();
        // Keyboard focus is given to an active window, so without this wait focusWidget() below
        // could be null.
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->serverBox()->setEditText(server);
        // The box is ticked in all rows but "no server". With the empty port of the second row
        // that yields the port message.
        f->portCheck()->setChecked(server != QLatin1String(""));
        f->portEdit()->setText(port);
        f->passwordEdit()->setText(password);
        QWidget *field = inPassword ? static_cast<QWidget *>(f->passwordEdit()) : f->serverBox();
        field->setFocus();
        // The key goes to the widget that really has the focus, which may be a child of the field
        // and not the field itself.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        // The single-element list is what proves the one run: if Enter reached both the field's
        // handler and the default button, the message would be there twice.
        QCOMPARE(dialogs.texts(), QStringList{message});
        QVERIFY(f->isVisible());
        QVERIFY(!SettingsFile::exists());
        QCOMPARE(ends.count, 0);
    }

    void serverOkStoresSettingsAndOpensTheChoice_data()
    {
        QTest::addColumn<QString>("showingBefore");
        QTest::addColumn<QString>("showingAfter");
        QTest::newRow("first setting") << "<none>" << "Y";
        QTest::newRow("Showing N kept") << "N" << "N";
        QTest::newRow("Showing Y kept") << "Y" << "Y";
        QTest::newRow("empty Showing kept") << "" << "";
    }

    // Follows a successful 确定 from the typed fields to the ini file, to CurrentServer and on to
    // the account-set choice. The master list needs a set of the current version beforehand, since
    // without one the form goes another way, as serverWithoutAccountSets shows.
    void serverOkStoresSettingsAndOpensTheChoice()
    {
        QFETCH(QString, showingBefore);
        QFETCH(QString, showingAfter);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        kvtest::useServerOf(a);
        startup::masterDatabaseName() = kvtest::masterNameFor(a);
        kvtest::listAccountSet(a, a.name(), QStringLiteral("甲账套"));
        saveLogin(a);
        if (showingBefore != QLatin1String("<none>")) {
            // Loading first keeps the login name that saveLogin has just stored; saving a new
            // record would lose it.
            ConnectionSettings s = SettingsFile::load();
            s.showing = showingBefore;
            QVERIFY(SettingsFile::save(s));
        }
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        // QPointer turns null when the form is deleted, which is how the test can tell a freed
        // form from a hidden one further down.
        QPointer<Tsp_server_frm> f = startup::showServerSettings();
        typeServer(f, a);
        grab(f, QStringLiteral("server_frm"));
        QTest::keyClick(f->passwordEdit(), Qt::Key_Return);  // Enter in a field is OK
        settle();
        QCOMPARE(dialogs.texts(), QStringList());
        const ConnectionSettings expected = kvtest::settingsFor(a);
        QCOMPARE(kvtest::readSetting(QStringLiteral("Data Source")), expected.dataSource);
        QCOMPARE(kvtest::readSetting(QStringLiteral("Password")), expected.password);
        // For the embedded server typeServer leaves the port alone and settingsFor sets none, so
        // the form's own default of 5432 is expected in the file.
        QCOMPARE(kvtest::readSetting(QStringLiteral("Dkh")), a.server().engine == Engine::Sqlite ? QStringLiteral("5432") : expected.port);
        QCOMPARE(kvtest::readSetting(QStringLiteral("Showing")), showingAfter);
        // The record in memory has to agree with the file, because the forms that follow work in
        // the same process without a restart. The password is in its scrambled form in both.
        QCOMPARE(CurrentServer.DataSource, expected.dataSource);
        QCOMPARE(CurrentServer.Password, expected.password);
        QVERIFY(!f);  // left through OK: freed
        QVERIFY(sp_zt_select_frm && sp_zt_select_frm->isVisible());
        QCOMPARE(ends.count, 0);
    }

    // Without an account set of this version the settings are not stored; the embedded server
    // instead gets its first account set, so that "(local)" always leads on to a login.
    void serverWithoutAccountSets()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        kvtest::useServerOf(a);
        startup::masterDatabaseName() = kvtest::masterNameFor(a);
        // V1.04.00 is not the current version, so the list has a row and still offers nothing to
        // choose. This tests the version filter and not just an empty table.
        kvtest::listAccountSet(a, QStringLiteral("kvold1"), QStringLiteral("旧账套"), QStringLiteral("V1.04.00"));
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        Tsp_server_frm *f = startup::showServerSettings();
        typeServer(f, a);
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        settle();
        if (a.server().engine == Engine::Postgres) {
            // On PostgreSQL the form stops here: the user is sent to the server-side program, and
            // since nothing was stored the next start finds no settings.
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("您还没有创建账套,请先在服务器端用服务器端程序创建账套!")});
            QVERIFY(!SettingsFile::exists());
            QVERIFY(!sp_zt_select_frm);
        } else {
            QCOMPARE(dialogs.texts(), QStringList());
            // The count is 1 and not 2: the set just made is counted, the listed old one is not.
            // The grid below has to show the same single row.
            QCOMPARE(startup::accountSetCount(startup::StartupDb()), 1);
            QVERIFY(sp_zt_select_frm && sp_zt_select_frm->isVisible());
            QCOMPARE(sp_zt_select_frm->grid()->rowCount(), 1);
        }
    }

    // The account-set list that the role korvane's session runs as may not read: the login, or the
    // role the server's setting has its sessions act as (ALTER ROLE ... SET role). 确定 names that role
    // and the right it lacks below its own message, and stores nothing. Where the sessions act as
    // another role, the grant to the login mends nothing; the grant to the role the message names does.
    void serverListUnreadable_data()
    {
        QTest::addColumn<bool>("serversRole");
        QTest::newRow("the login") << false;
        QTest::newRow("a login acting as another role by the server's setting") << true;
    }
    // Lists a set as the owner, then connects as a second login without the right to read the
    // list. The first 确定 must give the message and store nothing. With serversRole, a grant to the
    // login is tried next and must change nothing. The last grant goes to the role that the
    // message names, and the same form, still filled in, then gets through to the choice.
    void serverListUnreadable()
    {
        QFETCH(bool, serversRole);
        if (!kvtest::wantsPostgres())
            QSKIP("the embedded server has no rights");
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        startup::masterDatabaseName() = kvtest::masterNameFor(a);
        kvtest::listAccountSet(a, a.name(), QStringLiteral("甲账套"));
        kvtest::SecondLogin login(a.db());
        QVERIFY2(login.made(), qPrintable(login.error()));
        std::unique_ptr<kvtest::SecondLogin> role;
        if (serversRole) {
            role = std::make_unique<kvtest::SecondLogin>(a.db());
            QVERIFY2(role->made(), qPrintable(role->error()));
            // PostgreSQL lets a login take on a role only when it is a member of it, hence the
            // GRANT before the setting. The setting is applied when a session starts, so it must
            // be in place before the form connects.
            a.db().exec(QStringLiteral("GRANT %1 TO %2").arg(quoteIdentifier(role->name()), quoteIdentifier(login.name())));
            a.db().exec(QStringLiteral("ALTER ROLE %1 SET role = %2").arg(quoteIdentifier(login.name()), quoteIdentifier(role->name())));
        }
        // The start-up's connection goes before the roles and the set do.
        struct Closed {
            // Declared after a, login and role, this guard is destroyed before them, also when a
            // failed QVERIFY leaves the test early. cleanup() would close the connection too late,
            // after those locals are gone.
            ~Closed()
            {
                startup::freePreLoginForms();
                settle();
                startup::StartupDb().close();
            }
        } closed;
        // Does what saveLogin does, but with the second login's name, so that the form connects as
        // that login and not as the run's own.
        ConnectionSettings s;
        s.login = login.name();
        QVERIFY(SettingsFile::save(s));
        for (const char *v : {"Data Source", "Password", "Dkh", "Showing", "Initial Catalog"})
            kvtest::removeSetting(QString::fromLatin1(v));

        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        Tsp_server_frm *f = startup::showServerSettings();
        typeServer(f, a);
        // Replaces the password of the run's own login, which typeServer has just typed.
        f->passwordEdit()->setText(login.server().password);
        // The login is named, and with it the role it acts as, whose right it is.
        const QStringList told{serversRole ? QStringLiteral("查询数据表sp_qrn_ztxxb失败!\n登录名%1以%2的身份访问数据库,但%2没有读取数据表"
                                                            "sp_qrn_ztxxb的权限,请数据库管理员授予权限!")
                                                 .arg(login.name(), role->name())
                                           : QStringLiteral("查询数据表sp_qrn_ztxxb失败!\n登录名%1没有读取数据表sp_qrn_ztxxb的权限,"
                                                            "请数据库管理员授予权限!")
                                                 .arg(login.name())};
        // Clears the recorded messages before the click, so that every comparison below sees what
        // this one attempt said and nothing from the attempts before.
        const auto tryOk = [&] {
            dialogs.shown.clear();
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
            settle();
            return dialogs.texts();
        };
        // The list exists and has a row, so the missing right is the one thing in the way.
        QCOMPARE(tryOk(), told);
        QVERIFY(f->isVisible());
        QCOMPARE(kvtest::readSetting(QStringLiteral("Data Source")), QStringLiteral("<none>"));
        QVERIFY(!sp_zt_select_frm);
        // A session acting as another role is checked against that role's rights. A right granted
        // to the login itself therefore does not help, and the message must come out unchanged.
        if (serversRole) {
            QVERIFY2(login.grantList(a.db()), qPrintable(login.error()));
            QCOMPARE(tryOk(), told);
            QVERIFY(!sp_zt_select_frm);
        }
        // The grant goes to whichever name the message gave as lacking the right: the role where
        // there is one, otherwise the login.
        kvtest::SecondLogin &mender = serversRole ? *role : login;
        QVERIFY2(mender.grantList(a.db()), qPrintable(mender.error()));
        // No field was typed again since the first attempt, so this also shows that the form kept
        // its entries and can be retried.
        QCOMPARE(tryOk(), QStringList());
        QVERIFY(sp_zt_select_frm && sp_zt_select_frm->isVisible());
        QCOMPARE(sp_zt_select_frm->grid()->rowCount(), 1);
        QCOMPARE(kvtest::readSetting(QStringLiteral("Data Source")), a.server().host);
        QCOMPARE(ends.count, 0);
    }

    // The port box is not stored as such. It follows from the port: 5432 leaves it unticked,
    // another value such as 5433 ticks it.
    void lastSettingsAreLoaded_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("ticked");
        QTest::newRow("default port") << "5432" << false;
        QTest::newRow("other port") << "5433" << true;
    }

    // Needs no server: 确定 is not pressed, so the host name db.example is shown but not connected
    // to.
    void lastSettingsAreLoaded()
    {
        QFETCH(QString, port);
        QFETCH(bool, ticked);
        kvtest::StartupEnv env;
        ConnectionSettings s;
        s.dataSource = QStringLiteral("db.example");
        s.password = pelmaro::encrypt(QStringLiteral("pw"));
        s.port = port;
        QVERIFY(SettingsFile::save(s));
        ScriptedDialogs dialogs;
        Tsp_server_frm *f = startup::showServerSettings();
        // click() toggles the box as a user would and emits clicked(); setChecked() would emit
        // toggled() alone.
        f->lastSettingsCheck()->click();
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(f->serverBox()->currentText(), QStringLiteral("db.example"));
        QCOMPARE(f->passwordEdit()->text(), s.password);  // the stored, scrambled form
        // One asterisk for each character of the stored form, so the field's length is that of the
        // scrambled text and not of "pw".
        QCOMPARE(f->passwordEdit()->displayText(), QString(s.password.size(), QLatin1Char('*')));
        QCOMPARE(f->portEdit()->text(), port);
        QCOMPARE(f->portCheck()->isChecked(), ticked);
        // The port box is locked along with the fields, even in the row where it is ticked. While
        // the last settings are in use nothing can be edited.
        QVERIFY(!f->portCheck()->isEnabled());
        QVERIFY(!f->serverBox()->isEnabled());
        QVERIFY(!f->passwordEdit()->isEnabled());
        // Unticking clears the fields for a new entry.
        f->lastSettingsCheck()->click();
        QCOMPARE(f->serverBox()->currentText(), QString());
        QCOMPARE(f->passwordEdit()->text(), QString());
        // The field goes back to the default port, also in the row that had loaded 5433, and is
        // disabled again because its box is unticked.
        QCOMPARE(f->portEdit()->text(), QStringLiteral("5432"));
        QVERIFY(f->serverBox()->isEnabled() && f->passwordEdit()->isEnabled());
        QVERIFY(!f->portCheck()->isChecked() && !f->portEdit()->isEnabled());
    }

    // The fresh StartupEnv has no settings file yet. The box must untick itself after the message;
    // otherwise the form would be left in its locked state with nothing loaded.
    void noLastSettings()
    {
        kvtest::StartupEnv env;
        ScriptedDialogs dialogs;
        Tsp_server_frm *f = startup::showServerSettings();
        f->lastSettingsCheck()->click();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("没有上次设置,请手动输入!")});
        QVERIFY(!f->lastSettingsCheck()->isChecked());
        QVERIFY(f->serverBox()->isEnabled());
    }

    // A password stored unscrambled cannot be decoded: the connection message, no crash.
    void lastSettingsWithUnscrambledPassword()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        kvtest::useServerOf(a);
        startup::masterDatabaseName() = kvtest::masterNameFor(a);
        kvtest::listAccountSet(a, a.name(), QStringLiteral("甲账套"));
        // Everything but the password is right here: the server can be reached and the set is
        // listed. A failure can thus come from the password alone.
        ConnectionSettings s = kvtest::settingsFor(a);
        s.password = QStringLiteral("password");
        QVERIFY(SettingsFile::save(s));
        ScriptedDialogs dialogs;
        kvtest::EndCounter ends;
        Tsp_server_frm *f = startup::showServerSettings();
        f->lastSettingsCheck()->click();
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("连接失败,请先输入正确的服务器与密码,确保网络是连通的!")});
        QVERIFY(f->isVisible());
        // The failed attempt must not have rewritten the file, so the stored text is still the one
        // put there above.
        QCOMPARE(kvtest::readSetting(QStringLiteral("Password")), QStringLiteral("password"));
        QCOMPARE(ends.count, 0);
    }

    // The column "ends" is the number of program ends asked for. Closing the form ends the program
    // only when there is no login to go back to.
    void closingTheServerSettings_data()
    {
        QTest::addColumn<bool>("fromLogin");
        QTest::addColumn<int>("ends");
        QTest::newRow("at start-up: the program ends") << false << 1;
        QTest::newRow("from the login: back to the login") << true << 0;
    }

    void closingTheServerSettings()
    {
        QFETCH(bool, fromLogin);
        QFETCH(int, ends);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        // The login form reads from the session's database as it opens, so the connection has to
        // be there first. The other row does not need it.
        QVERIFY(SessionDb().open(a.server(), a.name()));
        kvtest::EndCounter counter;
        ScriptedDialogs dialogs;
        if (fromLogin) {
            Tsp_userenter_frm *login = startup::showLogin();
            settle();
            QTest::mouseClick(login->serverButton(), Qt::LeftButton);
            QVERIFY(!login->isVisible());
            // The form remembers where it was opened from, and its closing depends on that: with
            // the flag it shows the login again, without it the program ends.
            QVERIFY(sp_server_frm && sp_server_frm->openedFromLogin());
        } else {
            startup::showServerSettings();
        }
        QTest::keyClick(sp_server_frm->serverBox(), Qt::Key_Escape);  // Esc in a field closes
        settle();
        // The global pointer is null in both rows, so the next opening builds a new form with
        // empty fields.
        QVERIFY(!sp_server_frm);
        QCOMPARE(counter.count, ends);
        // In the start-up row no login form was created, so the left side is false through the
        // null pointer. In the other row the login hidden by the button must be visible again.
        QCOMPARE(sp_userenter_frm && sp_userenter_frm->isVisible(), fromLogin);
    }

    void choicePlacesTheSavedSet_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("current");
        QTest::newRow("saved set") << "乙账套" << "乙账套";
        // 丙账套 is in no row of the list. prepareChoice inserts 甲账套 first, yet it is expected as the
        // last row, so the grid does not follow the order of insertion.
        QTest::newRow("saved set no longer listed: last row") << "丙账套" << "甲账套";
        QTest::newRow("nothing saved: last row") << "<none>" << "甲账套";
    }

    void choicePlacesTheSavedSet()
    {
        QFETCH(QString, saved);
        QFETCH(QString, current);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        prepareChoice(a);
        // prepareChoice has saved a whole settings record, so the value is removed to get the
        // state in which no set was ever remembered.
        if (saved == QLatin1String("<none>"))
            kvtest::removeSetting(QStringLiteral("Initial Catalog"));
        else
            startup::rememberAccountSet(saved, false);
        ScriptedDialogs dialogs;
        Tsp_zt_select_frm *f = startup::showAccountSetChoice();
        grab(f, QStringLiteral("zt_select_frm"));
        QCOMPARE(f->grid()->rowCount(), 2);
        // The current row is compared by its title and not by its number, so the check holds
        // whatever the order of the rows.
        QCOMPARE(f->grid()->currentValue(QStringLiteral("ztmc")).toString(), current);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    void choiceOkConnectsTheSession_data()
    {
        QTest::addColumn<bool>("dontShow");
        QTest::addColumn<QString>("showing");
        QTest::newRow("shown next time") << false << "Y";
        QTest::newRow("not shown next time") << true << "N";
    }

    // Takes the choice through to the login: 确定 opens the session on the chosen set, stores the
    // set and the tick box, frees the choice form and shows the login. At the end the stored
    // settings are put through the start-up's routing to see that they have the intended effect
    // next time.
    void choiceOkConnectsTheSession()
    {
        QFETCH(bool, dontShow);
        QFETCH(QString, showing);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        prepareChoice(a);
        kvtest::RecordingWindow window;
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        QPointer<Tsp_zt_select_frm> f = startup::showAccountSetChoice();
        // The row is set explicitly, so the test does not lean on which one the form selects at
        // first.
        f->grid()->setCurrentRow(rowOf(f, QStringLiteral("甲账套")));
        f->dontShowCheck()->setChecked(dontShow);
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        settle();
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(SessionDb().isOpen());
        // Two names are involved. The grid and the settings use the title 甲账套, while the
        // connection uses the database name that the list gives for it, a.name().
        QCOMPARE(SessionDb().databaseName(), a.name());
        QCOMPARE(kvtest::readSetting(QStringLiteral("Initial Catalog")), QStringLiteral("甲账套"));
        QCOMPARE(kvtest::readSetting(QStringLiteral("Showing")), showing);
        QCOMPARE(CurrentServer.InitialCatalog, QStringLiteral("甲账套"));
        QVERIFY(!f);
        QVERIFY(sp_userenter_frm && sp_userenter_frm->isVisible());
        QCOMPARE(ends.count, 0);
        // The next start goes straight to the login exactly when the box was ticked.
        Database master, session;
        // Routing gets two connections of its own, so the session opened above is left as it is.
        // With the box ticked, Showing is "N" and the result is Login; otherwise it is "Y" and the
        // choice comes again.
        const auto r = startup::routeStartup(true, SettingsFile::load(), master, session, kvtest::masterNameFor(a));
        QCOMPARE(r.form, dontShow ? startup::PreLoginForm::Login : startup::PreLoginForm::AccountSetChoice);
    }

    // 乙账套 is listed under the database name kvgone1, which does not exist. The attempt has to fail
    // on both engines; on SQLite it must not bring forth a new, empty set under that name.
    void choiceOfASetWhoseDatabaseIsGone()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        prepareChoice(a);
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        Tsp_zt_select_frm *f = startup::showAccountSetChoice();
        f->grid()->setCurrentRow(rowOf(f, QStringLiteral("乙账套")));
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        settle();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("账套连接失败!")});
        QVERIFY(sp_zt_select_frm && sp_zt_select_frm->isVisible());  // stays for another row
        QVERIFY(!sp_userenter_frm);
    }

    void choiceWithNothingToChoose_data()
    {
        QTest::addColumn<bool>("table");
        QTest::newRow("no account set of this version") << true;
        QTest::newRow("no account-set table") << false;
    }

    // Opens the choice without prepareChoice, because that would list a set that can be chosen.
    // The start-up connection is opened by hand, as the form reads its list from it.
    void choiceWithNothingToChoose()
    {
        QFETCH(bool, table);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        // Listing an old set creates the table and puts in a row that the version filter leaves
        // out. In the other case the table is not created at all.
        if (table)
            kvtest::listAccountSet(a, QStringLiteral("kvold1"), QStringLiteral("旧账套"), QStringLiteral("V1.04.00"));
        QVERIFY(startup::StartupDb().open(a.server(), kvtest::masterNameFor(a)));
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        Tsp_zt_select_frm *f = startup::showAccountSetChoice();
        QCOMPARE(f->grid()->rowCount(), 0);
        // Without the table the list says so before it stays empty.
        QCOMPARE(dialogs.texts(), table ? QStringList() : QStringList{QStringLiteral("查询数据表sp_qrn_ztxxb失败!")});
        // With no row there is nothing to connect to; 确定 says so and the form stays. The last
        // message is compared here, since the row without the table already has one before it.
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        QCOMPARE(dialogs.lastText(), QStringLiteral("没有要选择的账套,请先创建账套!"));
        // The choice came up at start-up and no login lies behind it, so closing it asks for one
        // program end.
        f->close();
        settle();
        QCOMPARE(ends.count, 1);
    }

    // The embedded server: a program held the master or the set with saves in its log and was killed,
    // and another file (a copy of the one before) was moved in meanwhile. The start, or 确定 of the
    // account-set choice, opens the file now there without that log and tells where it was kept, that
    // no copy of the file before was, how the log can still be used and that it reads the file moved
    // in, also when the file moved in got the inode number of the removed one (its birth time tells
    // it apart).
    void replacedFileIsToldBeforeTheLogin_data()
    {
        QTest::addColumn<QString>("replaced");  // "set" or "master"
        QTest::addColumn<bool>("sameInode");
        QTest::addColumn<bool>("throughChoice");
        QTest::newRow("start, the set's file") << "set" << false << false;
        QTest::newRow("start, the master's file") << "master" << false << false;
        QTest::newRow("start, the set's file given the removed file's inode number") << "set" << true << false;
        QTest::newRow("账套信息's 确定, the set's file") << "set" << false << true;
    }
    // Three versions of the file play a part: copy, the one moved in; aside, the one before, kept
    // for the end; and the file in place, to which a killed program adds saves that stay in its
    // log. After the move the start-up must keep that log under another name, open the new file
    // without it and tell the user. Finally aside and the kept log are joined to show that the
    // advice in the message works.
    void replacedFileIsToldBeforeTheLogin()
    {
        QFETCH(QString, replaced);
        QFETCH(bool, sameInode);
        QFETCH(bool, throughChoice);
        if (kvtest::wantsPostgres())
            QSKIP("the log is the embedded server's");
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        prepareChoice(a);
        ConnectionSettings s = kvtest::settingsFor(a);
        s.initialCatalog = QStringLiteral("甲账套");
        // With "N" and a remembered set the start goes directly to the login; with "Y" it stops at
        // the choice.
        s.showing = throughChoice ? QStringLiteral("Y") : QStringLiteral("N");
        QVERIFY(SettingsFile::save(s));
        // The connections are closed before the files are copied. SQLite writes the log back into
        // the database file when the last connection closes, so a plain copy of the file is then
        // complete.
        startup::StartupDb().close();
        a.db().close();

        const QString database = replaced == QLatin1String("set") ? a.name() : kvtest::masterNameFor(a);
        const QString file = kvtest::embeddedFileOf(a.server(), database);
        const QString copy = file + QStringLiteral(".copy");
        // Taken before the killed program's saves, so the file that is moved in later cannot
        // contain them.
        QVERIFY(QFile::copy(file, copy));
        // The file before as the killed program left it, moved aside (the administrator still has it).
        const QString aside = file + QStringLiteral(".aside");
        QVERIFY(QFile::copy(file, aside));
        QVERIFY(!kvtest::leaveTheLogOfAKilledProgram(a.server(), database).isEmpty());
        // Read while the old file is still in place, for comparison with the identity after the
        // move.
        const QString before = sqlitelog::fileIdentity(file);
        if (sameInode) {
            // As a file system may: the new file gets the number of the file it replaces.
            if (!QFileInfo(file).birthTime().isValid())
                QSKIP("the file system keeps no birth time");
            const auto inodeOf = [](const QString &p) {
                struct stat st {};
                return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? quint64(st.st_ino) : quint64(0);
            };
            // Both numbers are read before the move. If the old file has 100 and the copy 200, the
            // hook below reports 200 as 100 and passes other numbers through, so the moved file
            // appears to have taken over the old one's number.
            const quint64 was = inodeOf(file), now = inodeOf(copy);
            sqlitelog::testing::inodeNumber = [was, now](quint64 inode) { return inode == now ? was : inode; };
        }
        // Takes the hook out again however the test ends, also after a failed check. Left in
        // place, it would give false inode numbers to the tests that follow.
        struct Restore {
            ~Restore() { sqlitelog::testing::inodeNumber = nullptr; }
        } restore;
        QVERIFY(kvtest::moveOver(copy, file));
        const QString after = sqlitelog::fileIdentity(file);
        // The identity must change in the row with the same inode number too; there the first
        // three fields are equal and the difference lies in what follows them.
        QVERIFY(after != before);
        // Device and inode number the same: only the birth time tells the files apart.
        QCOMPARE(after.section(QLatin1Char(':'), 0, 2) == before.section(QLatin1Char(':'), 0, 2), sameInode);

        kvtest::RecordingWindow window;
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        if (throughChoice) {
            // The connection was closed for the copying, and the choice needs it open to read its
            // list. The master's file is not the replaced one in this row.
            QVERIFY(startup::StartupDb().open(a.server(), kvtest::masterNameFor(a)));
            Tsp_zt_select_frm *f = startup::showAccountSetChoice();
            f->grid()->setCurrentRow(rowOf(f, QStringLiteral("甲账套")));
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
            settle();
        } else {
            // start() loads the settings saved above, opens the master and the set, and must
            // arrive at the login although one of the two files was replaced.
            QCOMPARE(startup::start().form, startup::PreLoginForm::Login);
        }
        const QStringList kept = kvtest::keptLogs(file);
        QCOMPARE(kept.size(), 1);
        // SQLite looks for a log under the database file's name followed by "-wal". Cutting those
        // four characters off the kept log gives the name the old file must have to be read
        // together with it.
        const QString keptFile = QFileInfo(file).absolutePath() + QLatin1Char('/') + kept.first().chopped(4);
        // One message in all, whichever file was replaced. It names the replaced file, the kept
        // log and the name under which the old file has to be put beside that log.
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("数据库文件%1已被替换。\n替换前的文件已不在原处,也没有留下副本;它的日志(其中有还没写入那个文件的数据)"
                                            "另存为同一文件夹中的%2。\n这个日志只能和替换前的那个文件一起用:把那个文件改名为%3,放在同一文件夹中,"
                                            "两者合起来就是替换前的账套。替换前的文件如果已被删除(例如被移入的文件覆盖),它的数据和日志中的数据都已丢失。\n"
                                            "现在连接的是替换后的文件。")
                                 .arg(file, kept.first(), QFileInfo(keptFile).fileName())});
        // As told: no copy was kept, and the file before under the name given, beside the log, is the
        // set the killed program left, with its saves.
        QVERIFY(!QFileInfo::exists(keptFile));
        // Does by hand what the message advises. After the rename SQLite finds the kept log by its
        // name and reads both as one database.
        QVERIFY(QFile::rename(aside, keptFile));
        QVERIFY(kvtest::holdsTheKilledSaves(keptFile));
        QVERIFY(sp_userenter_frm && sp_userenter_frm->isVisible());
        // The file moved in is read without what the killed program saved on the file before.
        Database &opened = replaced == QLatin1String("set") ? SessionDb() : startup::StartupDb();
        QVERIFY(opened.isOpen());
        // The killed program's table was made after the copy was taken. Finding it here would mean
        // that the old log had been applied to the new file.
        QVERIFY(!opened.tableExists(kvtest::kKilledProgramsTable));
        QCOMPARE(ends.count, 0);
    }

    // The embedded server: a connection closes on a file that another replaced meanwhile, with saves
    // in its log: korvane's end (the session's set), or the login done with the list's connection.
    // Its close keeps the file before beside its log, as the notice of a program that opened the path
    // first says it will, and tells where.
    void closeKeepsTheFileReplacedUnderIt_data()
    {
        QTest::addColumn<bool>("atLogin");
        QTest::newRow("korvane ends, the set's file") << false;
        QTest::newRow("the login, the master's file") << true;
    }
    // Unlike the test above, the connection that made the saves is still alive when the file is
    // replaced. It has the old file open, so its close can save both the file and the log, and the
    // message says that nothing is lost. The two rows differ in what triggers the close and in
    // which database is affected.
    void closeKeepsTheFileReplacedUnderIt()
    {
        QFETCH(bool, atLogin);
        if (kvtest::wantsPostgres())
            QSKIP("the log is the embedded server's");
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        startup::StartupDb().close();
        // Moves what the log holds into the database file and empties the log, so that the file is
        // complete when it is copied below.
        a.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        a.db().close();
        // held is the connection under test: the start-up's one on the master, which a successful
        // login closes, or the session's, which closeConnections() closes.
        Database &held = atLogin ? startup::StartupDb() : SessionDb();
        const QString database = atLogin ? kvtest::masterNameFor(a) : a.name();
        const QString file = kvtest::embeddedFileOf(a.server(), database);
        const QString copy = file + QStringLiteral(".copy");
        {
            Database made;  // the master's file is made at its first open
            QVERIFY(made.open(a.server(), database));
        }
        QVERIFY(QFile::copy(file, copy));
        // Opened after the copy was taken, so the table and the row written next are missing from
        // the file that will be moved in.
        QVERIFY(held.open(a.server(), database));
        held.exec(QStringLiteral("create table %1 (x text)").arg(kvtest::kKilledProgramsTable));
        held.exec(QStringLiteral("insert into %1 values (?)").arg(kvtest::kKilledProgramsTable), {QStringLiteral("存了")});
        // The move happens under the open connection. The path now leads to the new file, while
        // held goes on with the old one.
        QVERIFY(kvtest::moveOver(copy, file));

        ScriptedDialogs dialogs;
        if (atLogin) {
            // The login works on the set, so it needs a session of its own beside the held
            // connection on the master.
            QVERIFY(SessionDb().open(a.server(), a.name()));
            kvtest::RecordingWindow window;
            Tsp_userenter_frm *f = startup::showLogin();
            settle();
            QTest::keyClick(f->passwordEdit(), Qt::Key_Return);
            settle();
            // Both calls show that the login went through. A refused login would leave the
            // master's connection open, and the test would then say nothing about closing.
            QCOMPARE(window.calls, (QStringList{QStringLiteral("rights"), QStringLiteral("start")}));
        } else {
            startup::closeConnections();
        }
        // Holds for both rows before the kept files are looked at, because it is the close that
        // makes them.
        QVERIFY(!held.isOpen());
        const QStringList kept = kvtest::keptLogs(file);
        QCOMPARE(kept.size(), 1);
        // The same naming as in the test above: the kept log's name without its last four
        // characters is that of the kept database file.
        const QString keptFile = QFileInfo(file).absolutePath() + QLatin1Char('/') + kept.first().chopped(4);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("数据库文件%1已被替换。\n替换前的文件另存为同一文件夹中的%2,"
                                                             "它的日志(其中有还没写入那个文件的数据)另存为%3。\n"
                                                             "两者合起来就是替换前的账套,保存过的数据都在其中,没有丢失。")
                                                  .arg(file, QFileInfo(keptFile).fileName(), kept.first())});
        // No rename is needed this time, since the close itself has put the old file beside its
        // log under the matching name.
        QVERIFY(kvtest::holdsTheKilledSaves(keptFile));
    }

    // The fresh set brings no operators or companies of its own, so the one company and the
    // operator 00000 shown here were put in as the login form opened.
    // loginFormRefusesAnotherVersion checks the opposite case.
    void loginFormLogsInTheAdministrator()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        QVERIFY(SessionDb().open(a.server(), a.name()));
        kvtest::RecordingWindow window;
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        Tsp_userenter_frm *f = startup::showLogin();
        settle();
        grab(f, QStringLiteral("userenter_frm"));
        QVERIFY(f->pictureLabel()->isHidden());
        QCOMPARE(f->companyBox()->count(), 1);
        QCOMPARE(f->companyBox()->currentText(), QStringLiteral("Qirunda软件工作室"));
        QCOMPARE(f->operatorBox()->currentText(), QStringLiteral("管理员[00000]"));
        // Typed only to see the masking: two characters show as two asterisks. The field is
        // cleared again because this operator logs in with it blank.
        f->passwordEdit()->setText(QStringLiteral("a1"));
        QCOMPARE(f->passwordEdit()->displayText(), QStringLiteral("**"));
        f->passwordEdit()->clear();
        QTest::keyClick(f->passwordEdit(), Qt::Key_Return);
        settle();
        QCOMPARE(dialogs.texts(), QStringList());
        // The order matters: the menu is gated by the operator's rights before the session starts.
        QCOMPARE(window.calls, (QStringList{QStringLiteral("rights"), QStringLiteral("start")}));
        QVERIFY(sp_userenter_frm && !sp_userenter_frm->isVisible());  // hidden, not closed
        // The list of sets is not needed after the login, so its connection must be closed by
        // then, while the session's stays in use.
        QVERIFY(!startup::StartupDb().isOpen());
        QCOMPARE(ends.count, 0);
        QCOMPARE(CurrentUser.czybh, QStringLiteral("00000"));
    }

    // Enter in either drop-down box with its list closed logs in once; the key goes where X sends
    // it, to the widget that has the focus (the box itself), or to the box's edit.
    void enterInAClosedDropDownLogsIn_data()
    {
        QTest::addColumn<bool>("company");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("toFocusWidget");
        QTest::newRow("操作员, Return") << false << int(Qt::Key_Return) << true;
        QTest::newRow("操作员, keypad Enter") << false << int(Qt::Key_Enter) << true;
        QTest::newRow("公司名称, Return") << true << int(Qt::Key_Return) << true;
        QTest::newRow("公司名称, keypad Enter") << true << int(Qt::Key_Enter) << true;
        // The last row sends the key to the box's edit directly, for the case that the edit and
        // not the box receives it.
        QTest::newRow("操作员, Return to its edit") << false << int(Qt::Key_Return) << false;
    }
    void enterInAClosedDropDownLogsIn()
    {
        QFETCH(bool, company);
        QFETCH(int, key);
        QFETCH(bool, toFocusWidget);
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        QVERIFY(SessionDb().open(a.server(), a.name()));
        kvtest::RecordingWindow window;
        ScriptedDialogs dialogs;
        Tsp_userenter_frm *f = startup::showLogin();
        settle();
        QVERIFY(QTest::qWaitForWindowActive(f));
        QComboBox *box = company ? f->companyBox() : f->operatorBox();
        box->setFocus();
        // An editable box may pass the focus on to its edit, so both places are accepted. If the
        // focus were anywhere else, the key below would test another widget.
        QVERIFY(box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == box);
        QTest::keyClick(toFocusWidget ? QApplication::focusWidget() : box->lineEdit(), Qt::Key(key));
        settle();
        QCOMPARE(dialogs.texts(), QStringList());
        // Exactly one start: the key may be seen by the edit, the box and the form's default
        // button, but it must log in once.
        QCOMPARE(window.calls.count(QStringLiteral("start")), 1);
    }

    void loginFormEndsTheProgramAfterThreeFailures()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        QVERIFY(SessionDb().open(a.server(), a.name()));
        kvtest::RecordingWindow window;
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        // The form is freed after the third failure, which the QPointer shows by turning null.
        QPointer<Tsp_userenter_frm> f = startup::showLogin();
        settle();
        for (int i = 0; i < 3; ++i) {
            f->passwordEdit()->setText(QStringLiteral("wrong"));
            QTest::mouseClick(f->okButton(), Qt::LeftButton);
            settle();
            // After the third attempt the form is gone, so f may be used again only after the
            // first two. Until then the wrong password stays selected, and typing replaces it.
            if (i < 2) {
                QCOMPARE(ends.count, 0);
                QCOMPARE(f->passwordEdit()->selectedText(), QStringLiteral("wrong"));
            }
        }
        // The third failure gives the closing message in place of the usual one, not in addition
        // to it: three attempts, three messages.
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("操作员姓名或密码有误!"), QStringLiteral("操作员姓名或密码有误!"),
                                               QStringLiteral("登录错误超过三次,本系统将关闭!")}));
        QCOMPARE(ends.count, 1);
        QVERIFY(!f);
        QVERIFY(!window.calls.contains(QStringLiteral("start")));
    }

    void loginFormRefusesAnotherVersion()
    {
        KV_FRESH_ACCOUNT_SET(a);
        // Changed before the login opens, because the form compares the stamp while it is being
        // shown.
        a.db().exec(QStringLiteral("update sp_xtbb set xtbb = 'V1.05.11'"));
        kvtest::StartupEnv env;
        QVERIFY(SessionDb().open(a.server(), a.name()));
        kvtest::RecordingWindow window;
        ScriptedDialogs dialogs;
        Tsp_userenter_frm *f = startup::showLogin();
        settle();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("数据库与此系统版本不符合,请与供应商联系!")});
        QCOMPARE(f->companyBox()->count(), 0);
        QCOMPARE(f->operatorBox()->count(), 0);
        // Nothing was seeded into a database of another version.
        QCOMPARE(a.db().scalar(QStringLiteral("select count(*) from sp_czyb")).toInt(), 0);
        // With both boxes empty 确定 stops at the company check, so a set of another version cannot
        // be entered by pressing on.
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
        QCOMPARE(dialogs.lastText(), QStringLiteral("公司名称不能为空!"));
        QVERIFY(window.calls.isEmpty());
    }

    // The login's first read, the version stamp: one that finds another version says so; one that
    // fails (the role the session runs as may not read it, the table or the connection is gone) is
    // told once as that failure with its cause. Nothing is offered or seeded either way.
    void loginTellsWhyTheVersionIsUnread_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("told");  // {login}, {role}: the login and the role it acts as
        QTest::addColumn<bool>("rolesOnly");
        QTest::newRow("another version") << "another version" << QStringLiteral("数据库与此系统版本不符合,请与供应商联系!") << false;
        QTest::newRow("the table dropped")
            << "dropped" << QStringLiteral("查询数据表sp_xtbb失败!\n数据库中没有数据表sp_xtbb,账套不完整,请数据库管理员修复!") << false;
        QTest::newRow("SELECT revoked from the login")
            << "revoked" << QStringLiteral("查询数据表sp_xtbb失败!\n登录名{login}没有读取数据表sp_xtbb的权限,请数据库管理员授予权限!") << true;
        QTest::newRow("SELECT revoked from the role the login acts as by the server's setting")
            << "revoked from the role"
            << QStringLiteral("查询数据表sp_xtbb失败!\n登录名{login}以{role}的身份访问数据库,但{role}没有读取数据表sp_xtbb的权限,"
                              "请数据库管理员授予权限!")
            << true;
        QTest::newRow("the connection ended at the read")
            << "ended" << QStringLiteral("查询数据表sp_xtbb失败!\n与数据库服务器的连接已经中断!") << true;
    }
    // Each row spoils the version stamp's read in its own way before or during the opening of the
    // login, then expects one message and a form with nothing filled in. The changes go through
    // a.db(), the owner's connection, while the form reads through SessionDb(), which may run as
    // another login.
    void loginTellsWhyTheVersionIsUnread()
    {
        QFETCH(QString, change);
        QFETCH(QString, told);
        QFETCH(bool, rolesOnly);
        if (rolesOnly && !kvtest::wantsPostgres())
            QSKIP("the embedded server has no roles and no server to end the session");
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        ServerAddress server = a.server();
        std::unique_ptr<kvtest::SecondLogin> login, role;
        if (change == QLatin1String("another version")) {
            a.db().exec(QStringLiteral("update sp_xtbb set xtbb = 'V1.05.11'"));
        } else if (change == QLatin1String("dropped")) {
            a.db().exec(QStringLiteral("drop table sp_xtbb"));
        } else if (change == QLatin1String("revoked")) {
            login = std::make_unique<kvtest::SecondLogin>(a);
            QVERIFY2(login->made(), qPrintable(login->error()));
            // Takes back the right on this one table, so that the message can be expected to name
            // it and the role that lacks it.
            a.db().exec(QStringLiteral("REVOKE SELECT ON sp_xtbb FROM %1").arg(quoteIdentifier(login->name())));
        } else if (change == QLatin1String("revoked from the role")) {
            role = std::make_unique<kvtest::SecondLogin>(a);
            QVERIFY2(role->made(), qPrintable(role->error()));
            login = std::make_unique<kvtest::SecondLogin>(a.db());
            QVERIFY2(login->made(), qPrintable(login->error()));
            // Membership first, then the setting, as in serverListUnreadable; new sessions of the
            // login then act as the role. The REVOKE that follows is aimed at the role, because
            // its rights are the ones that count.
            a.db().exec(QStringLiteral("GRANT %1 TO %2").arg(quoteIdentifier(role->name()), quoteIdentifier(login->name())));
            a.db().exec(QStringLiteral("ALTER ROLE %1 SET role = %2").arg(quoteIdentifier(login->name()), quoteIdentifier(role->name())));
            a.db().exec(QStringLiteral("REVOKE SELECT ON sp_xtbb FROM %1").arg(quoteIdentifier(role->name())));
        }
        // Without a second login the session connects as the run's own, as it does for the first
        // two rows.
        if (login)
            server = login->server();
        // The role names are known only now, so the data rows carry placeholders. Rows without
        // them pass through unchanged.
        told.replace(QStringLiteral("{login}"), login ? login->name() : QString())
            .replace(QStringLiteral("{role}"), role ? role->name() : QString());
        // The session goes before the roles do, and no other statement is watched.
        struct Closed {
            // The watcher goes first, since its lambda refers to a. Being declared last, the guard
            // runs before login, role and a are destroyed, also when a check fails early.
            ~Closed()
            {
                Database::setStatementWatcher(nullptr);
                startup::freePreLoginForms();
                settle();
                SessionDb().close();
            }
        } closed;
        QVERIFY(SessionDb().open(server, a.name()));
        if (change == QLatin1String("ended")) {
            // The server ends the session as the stamp's read is sent, as a restart or a network
            // break would.
            const QVariant pid = SessionDb().scalar(QStringLiteral("select pg_backend_pid()"));
            // Makes the watcher act once, on the first statement that names sp_xtbb. Later
            // statements then meet a connection that is already broken, as they would in earnest.
            auto ended = std::make_shared<bool>(false);
            Database::setStatementWatcher([&a, pid, ended](const QString &sql) {
                if (*ended || !sql.contains(QLatin1String("sp_xtbb")))
                    return;
                *ended = true;
                // Sent over a.db(), because a session cannot be relied on to report its own end.
                // The 5000 is the time in milliseconds to wait for the backend to be gone, so the
                // read that follows finds the connection ended. This statement does not name
                // sp_xtbb and so does not set off the watcher itself.
                a.db().scalar(QStringLiteral("select pg_terminate_backend(?, 5000)"), {pid});
            });
        }
        kvtest::RecordingWindow window;
        ScriptedDialogs dialogs;
        Tsp_userenter_frm *f = startup::showLogin();
        settle();
        // The failure must be told once. A second message, for instance that the versions differ
        // because no stamp was read, would fail here.
        QCOMPARE(dialogs.texts(), QStringList{told});
        QCOMPARE(f->companyBox()->count(), 0);
        QCOMPARE(f->operatorBox()->count(), 0);
        // Counted through the owner's connection, as the session may lack the rights or be cut
        // off. Both tables must still be empty, so neither an operator nor a company was put in.
        QCOMPARE(a.db().scalar(QStringLiteral("select count(*) from sp_czyb")).toInt(), 0);
        QCOMPARE(a.db().scalar(QStringLiteral("select count(*) from sp_gsxxb")).toInt(), 0);
        QVERIFY(window.calls.isEmpty());
    }

    // Esc is sent to the company box's focus widget and has to reach the form from there. Unlike a
    // successful login, which hides the form, leaving it frees the form and asks for one program
    // end.
    void escapeLeavesTheLogin()
    {
        KV_FRESH_ACCOUNT_SET(a);
        kvtest::StartupEnv env;
        QVERIFY(SessionDb().open(a.server(), a.name()));
        kvtest::EndCounter ends;
        ScriptedDialogs dialogs;
        Tsp_userenter_frm *f = startup::showLogin();
        settle();
        // The form must be active before focusWidget() can be used as the target of the key.
        QVERIFY(QTest::qWaitForWindowActive(f));
        f->companyBox()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        QCOMPARE(ends.count, 1);
        QVERIFY(!sp_userenter_frm);
    }

private:
    // Two listed sets on the run's server: 甲账套 (the fresh set) and 乙账套 (its database gone);
    // the start-up connection open on the master, the server remembered as after the settings.
    void prepareChoice(kvtest::FreshAccountSet &a)
    {
        kvtest::useServerOf(a);
        startup::masterDatabaseName() = kvtest::masterNameFor(a);
        kvtest::listAccountSet(a, a.name(), QStringLiteral("甲账套"));
        // Only the list entry is made; no database of the name kvgone1 exists, so choosing this
        // row fails.
        kvtest::listAccountSet(a, QStringLiteral("kvgone1"), QStringLiteral("乙账套"));
        const ConnectionSettings s = kvtest::settingsFor(a);
        QVERIFY(SettingsFile::save(s));
        // Server and scrambled password as the settings form leaves them in memory. The middle
        // field, the account set, stays empty because none has been chosen yet.
        CurrentServer = {s.dataSource, QString(), s.password};
        // Opened last, when both rows are in the list. As in saveLogin, a failed check here
        // returns to the test, which goes on.
        QVERIFY(startup::StartupDb().open(a.server(), kvtest::masterNameFor(a)));
    }

    // Returns the first row with this title, or -1 when there is none. The order of the rows is
    // the grid's own affair, so tests look a row up instead of counting on its number.
    int rowOf(Tsp_zt_select_frm *f, const QString &ztmc)
    {
        for (int i = 0; i < f->grid()->rowCount(); ++i)
            if (f->grid()->value(i, QStringLiteral("ztmc")).toString() == ztmc)
                return i;
        return -1;
    }
};

QTEST_MAIN(TestForms)
#include "test_forms.moc"
