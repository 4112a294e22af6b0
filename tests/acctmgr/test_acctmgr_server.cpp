// mendrel on a PostgreSQL cluster of the test's own, as an office administrator meets it: the server
// restarted (or the session ended by the server) between two actions, the server stopped, a login
// role without rights on the account-set list, one without the right to create databases, a
// superuser's session on a set, a forced drop the server refuses, and logins whose sessions act as
// another role by the server's setting. No text of the database driver reaches the user; every
// failure is told in the system's own words and changes nothing.
#include "cluster.h"
#include "fixture.h"

#include "mendrelsettings.h"
#include "progress_frm.h"
#include "rules.h"
#include "server01_frm.h"
#include "servermain_frm.h"
#include "servermainedit_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/textfold.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace kv;
using namespace kv::acctmgr;

namespace {

const QString kSaPassword = QStringLiteral("pw-sa-1");

template <class T>
void whenShown(std::function<void(T *)> f)
{
    QTimer::singleShot(0, [f] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY2(d, "the expected dialog is not shown");
        f(d);
    });
}

int rowOf(ListGrid *g, const QString &sjkmc)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, QStringLiteral("sjkmc")).toString().compare(sjkmc, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

// A message in the system's words: no English word of a driver or server ("FATAL", "QPSQL",
// "connection", ...); the table's own name may appear.
bool ownWords(const QString &text)
{
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    return !english.match(QString(text).remove(QStringLiteral("sp_qrn_ztxxb"))).hasMatch();
}

// Grants `right` ("<rights> ON <object>", or the attribute CREATEDB) to a role, or revokes it.
QString grantText(const QString &right, const QString &role, bool grant)
{
    if (right == QLatin1String("CREATEDB"))
        return QStringLiteral("ALTER ROLE %1 %2CREATEDB").arg(role, grant ? QString() : QStringLiteral("NO"));
    return (grant ? QStringLiteral("GRANT %1 TO %2") : QStringLiteral("REVOKE %1 FROM %2")).arg(right, role);
}

} // namespace

class TestAcctmgrServer : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::Cluster> m_cluster;
    QTemporaryDir m_home;

    kvtest::Cluster &cluster() { return *m_cluster; }
    QString sql(const QString &text, const QString &db = QStringLiteral("postgres"))
    {
        const QString out = cluster().psql(text, db);
        if (out.isNull())
            qWarning("psql failed: %s", qPrintable(cluster().lastOutput()));
        return out;
    }

    // mendrel's login as the role: the messages it showed, and the connection when it got in.
    std::unique_ptr<Database> login(const QString &role, const QString &password, QStringList *messages)
    {
        {
            QSettings own(MendrelSettings::path(), QSettings::IniFormat);
            own.setValue(QStringLiteral("Mendrel/Login"), role);
        }
        ScriptedDialogs dialogs;
        Tsp_server01_frm w;
        w.show();
        w.serverBox()->setCurrentText(QStringLiteral("127.0.0.1"));
        w.portEdit()->setText(QString::number(cluster().port));
        w.passwordEdit()->setText(password);
        w.okButton()->click();
        *messages = dialogs.texts();
        auto master = w.takeConnection();
        if (w.result() != QDialog::Accepted)
            master.reset();
        return master;
    }

    std::unique_ptr<Tsp_servermain_frm> mainWindow()
    {
        QStringList messages;
        auto master = login(QStringLiteral("sa"), kSaPassword, &messages);
        if (!master || !messages.isEmpty())
            return nullptr;
        auto w = std::make_unique<Tsp_servermain_frm>();
        w->setTemplatePath(kvtest::TestServer::templateFile());
        w->setConnection(std::move(master));
        w->show();
        return w;
    }

    // The owner of kv_name in database postgres, "none" when it is not there.
    QString masterCollationOwner()
    {
        return sql(QStringLiteral("select coalesce(string_agg(pg_get_userbyid(collowner), ','), 'none') from pg_collation "
                                  "where collname = 'kv_name' and collnamespace = 'public'::regnamespace"));
    }
    // How many objects of database postgres the role owns: DROP ROLE refuses while any are.
    QString ownedBy(const QString &role)
    {
        return sql(QStringLiteral("select count(*) from pg_shdepend d join pg_database b on b.oid = d.dbid "
                                  "where b.datname = 'postgres' and d.deptype = 'o' and d.refobjid = '%1'::regrole").arg(role));
    }

    // mendrel's window as the role, null when the login or the window's opening showed anything.
    std::unique_ptr<Tsp_servermain_frm> windowAs(const QString &role, const QString &password)
    {
        QStringList messages;
        auto master = login(role, password, &messages);
        if (!master || !messages.isEmpty())
            return nullptr;
        auto w = std::make_unique<Tsp_servermain_frm>();
        w->setTemplatePath(kvtest::TestServer::templateFile());
        ScriptedDialogs opening;
        w->setConnection(std::move(master));
        w->show();
        if (!opening.texts().isEmpty())
            return nullptr;
        return w;
    }

    // One of mendrel's jobs on the set sjkmc, run from the window as the user runs it: the texts it
    // showed. `arg`: the name the create or modify dialog is given, the file backed up to or
    // restored from.
    QStringList job(Tsp_servermain_frm &w, const QString &action, const QString &sjkmc, const QString &arg)
    {
        ScriptedDialogs dialogs;
        w.reload();
        w.grid()->setCurrentRow(rowOf(w.grid(), sjkmc));
        if (action == QLatin1String("create") || action == QLatin1String("modify")) {
            // A dialog refused before it opens leaves its filler waiting: it does nothing afterwards.
            auto armed = std::make_shared<bool>(true);
            QTimer::singleShot(0, [armed, sjkmc, arg] {
                auto *d = *armed ? qobject_cast<AccountSetDialog *>(QApplication::activeModalWidget()) : nullptr;
                if (!d)
                    return;
                d->nameEdit()->setText(arg);
                if (!d->databaseEdit()->isReadOnly())
                    d->databaseEdit()->setText(sjkmc);
                d->okButton()->click();
                if (d->isVisible())
                    d->reject();
            });
            dialogs.answers = {false};  // "还要添加数据吗?" No
            w.button(action)->click();
            *armed = false;
        } else {
            dialogs.answers = {true};
            dialogs.files = {arg};
            w.button(action)->click();
        }
        return dialogs.texts();
    }
    // The objects of the set's database (tables, sequences, indexes, functions, collations) that a
    // role other than `owner` owns.
    QString ownedByOthers(const QString &sjkmc, const QString &owner)
    {
        return sql(QStringLiteral("select coalesce(string_agg(x, ','), '') from ("
                                  "select relname || ':' || pg_get_userbyid(relowner) x from pg_class "
                                  "where relnamespace = 'public'::regnamespace and pg_get_userbyid(relowner) <> '%1' union all "
                                  "select proname || ':' || pg_get_userbyid(proowner) from pg_proc "
                                  "where pronamespace = 'public'::regnamespace and pg_get_userbyid(proowner) <> '%1' union all "
                                  "select collname || ':' || pg_get_userbyid(collowner) from pg_collation "
                                  "where collnamespace = 'public'::regnamespace and pg_get_userbyid(collowner) <> '%1') o").arg(owner),
                   sjkmc.toLower());
    }
    // A login's session as the server starts it: "session_user/current_user".
    QString sessionOf(const QString &role, const QString &password)
    {
        Database db;
        if (!db.open(cluster().address(role, password), Database::masterName()))
            return QStringLiteral("cannot log in");
        const QVariantList users = db.firstRow(QStringLiteral("select session_user, current_user"), {});
        return users.value(0).toString() + QLatin1Char('/') + users.value(1).toString();
    }

    bool databaseThere(const QString &sjkmc)
    {
        return sql(QStringLiteral("select count(*) from pg_database where datname = lower('%1')").arg(sjkmc)) == QLatin1String("1");
    }
    QString listed(const QString &sjkmc)
    {
        return sql(QStringLiteral("select ztmc from sp_qrn_ztxxb where lower(sjkmc) = lower('%1')").arg(sjkmc));
    }

private slots:
    void initTestCase()
    {
        if (!kvtest::wantsPostgres())
            QSKIP("the embedded server has no server to restart or login roles; the PostgreSQL run tests them");
        ProgressForm::tickInterval() = 1;
        qputenv("KORVANE_SETTINGS", QFile::encodeName(m_home.path() + QStringLiteral("/Sarveloc.ini")));
        qputenv("KORVANE_HOME", QFile::encodeName(m_home.path()));
        m_cluster = std::make_unique<kvtest::Cluster>();
        if (!m_cluster->ok()) {
            // A run that provides a PostgreSQL server (scripts/test.sh, as CI runs it) has the server
            // programs: there the cluster must be made and these tests run.
            if (kvtest::postgresAvailable())
                QFAIL(qPrintable(m_cluster->error()));
            QSKIP(qPrintable(m_cluster->error()));
        }
        // The role as the README makes it: no superuser.
        QVERIFY(!sql(QStringLiteral("CREATE ROLE sa LOGIN CREATEDB PASSWORD '%1'").arg(kSaPassword)).isNull());
        QVERIFY(!sql(QStringLiteral("GRANT CREATE ON SCHEMA public TO sa")).isNull());
        QVERIFY(!sql(QStringLiteral("GRANT pg_signal_backend TO sa")).isNull());
    }

    // An action, the server restarted or the session ended by the server, the next action: it works
    // on a new connection and shows only what it shows on a good day.
    void actionAfterTheServerDroppedTheSession_data()
    {
        QTest::addColumn<QString>("interruption");
        QTest::addColumn<QString>("action");
        for (const char *i : {"restart", "session ended"})
            for (const char *a : {"list", "create", "modify", "delete", "backup"})
                QTest::newRow(QByteArray(i) + " then " + a) << QString::fromLatin1(i) << QString::fromLatin1(a);
    }
    void actionAfterTheServerDroppedTheSession()
    {
        QFETCH(QString, interruption);
        QFETCH(QString, action);
        auto w = mainWindow();
        QVERIFY(w);
        const QString base = QStringLiteral("r") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        accountsets::create(*w->connection(), {base, QStringLiteral("重启") + base, QString()}, kvtest::TestServer::templateFile());
        ScriptedDialogs dialogs;
        w->button(QStringLiteral("all"))->click();  // the first action
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(rowOf(w->grid(), base) >= 0);

        if (interruption == QLatin1String("restart"))
            QVERIFY2(cluster().restart(), qPrintable(cluster().lastOutput()));
        else
            QCOMPARE(sql(QStringLiteral("select bool_or(pg_terminate_backend(pid)) from pg_stat_activity where usename = 'sa'")),
                     QStringLiteral("t"));

        w->grid()->setCurrentRow(rowOf(w->grid(), base));
        const QString made = QStringLiteral("n") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        QStringList expected;
        if (action == QLatin1String("list")) {
            w->button(QStringLiteral("all"))->click();
            QVERIFY(rowOf(w->grid(), base) >= 0);
        } else if (action == QLatin1String("create")) {
            dialogs.answers = {false};
            whenShown<Tsp_servermainadd_frm>([&](Tsp_servermainadd_frm *d) {
                d->nameEdit()->setText(QStringLiteral("新建") + made);
                d->databaseEdit()->setText(made);
                d->okButton()->click();
            });
            w->button(QStringLiteral("create"))->click();
            expected = {text::kAddMore};
        } else if (action == QLatin1String("modify")) {
            whenShown<Tsp_servermainupdate_frm>([&](Tsp_servermainupdate_frm *d) {
                d->nameEdit()->setText(QStringLiteral("改名") + base);
                d->okButton()->click();
            });
            w->button(QStringLiteral("modify"))->click();
        } else if (action == QLatin1String("delete")) {
            dialogs.answers = {true};
            w->button(QStringLiteral("delete"))->click();
            expected = {text::kDeleteQuestion};
        } else {
            dialogs.answers = {true};
            dialogs.files = {m_home.path() + QLatin1Char('/') + base};
            w->button(QStringLiteral("backup"))->click();
            expected = {text::kBackupQuestion, text::kBackupDone};
        }
        QCOMPARE(dialogs.texts(), expected);
        if (action == QLatin1String("create")) {
            QVERIFY(databaseThere(made));
            QCOMPARE(listed(made), QStringLiteral("新建") + made);
            accountsets::remove(*w->connection(), made);
        } else if (action == QLatin1String("modify")) {
            QCOMPARE(listed(base), QStringLiteral("改名") + base);
        } else if (action == QLatin1String("delete")) {
            QVERIFY(!databaseThere(base));
            QCOMPARE(listed(base), QString());
        } else if (action == QLatin1String("backup")) {
            QVERIFY(archive::isArchive(m_home.path() + QLatin1Char('/') + base + QStringLiteral(".BAK")));
        }
        if (action != QLatin1String("delete"))
            accountsets::remove(*w->connection(), base);
    }

    // With the server stopped every action says so in the system's words and changes nothing; once
    // the server is back, the same window works again.
    void stoppedServer_data()
    {
        QTest::addColumn<QString>("action");
        for (const char *a : {"list", "create", "modify", "delete", "backup", "restore", "create dialog open", "modify dialog open"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    void stoppedServer()
    {
        QFETCH(QString, action);
        auto w = mainWindow();
        QVERIFY(w);
        const QString base = QStringLiteral("s") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        accountsets::create(*w->connection(), {base, QStringLiteral("停机") + base, QString()}, kvtest::TestServer::templateFile());
        w->reload();
        w->grid()->setCurrentRow(rowOf(w->grid(), base));
        ScriptedDialogs dialogs;
        bool dialogStayed = false;
        if (action.endsWith(QLatin1String("dialog open"))) {
            // The dialog is open when the server goes; its 确定 meets the stopped server.
            auto fill = [&](AccountSetDialog *d) {
                QVERIFY2(cluster().stop(), qPrintable(cluster().lastOutput()));
                d->nameEdit()->setText(QStringLiteral("改") + base);
                if (!d->databaseEdit()->isReadOnly())
                    d->databaseEdit()->setText(base + QStringLiteral("x"));
                d->okButton()->click();
                dialogStayed = d->isVisible();
                d->reject();
            };
            if (action.startsWith(QLatin1String("create"))) {
                whenShown<Tsp_servermainadd_frm>(fill);
                w->button(QStringLiteral("create"))->click();
            } else {
                whenShown<Tsp_servermainupdate_frm>(fill);
                w->button(QStringLiteral("modify"))->click();
            }
            QVERIFY(dialogStayed);
        } else {
            QVERIFY2(cluster().stop(), qPrintable(cluster().lastOutput()));
            dialogs.answers = {true, true};
            dialogs.files = {m_home.path() + QLatin1Char('/') + base + QStringLiteral(".BAK")};
            const QHash<QString, QString> button{{QStringLiteral("list"), QStringLiteral("all")}};
            w->button(button.value(action, action))->click();
        }
        QCOMPARE(dialogs.texts(), QStringList{text::kConnectionLost});
        for (const QString &t : dialogs.texts())
            QVERIFY2(ownWords(t), qPrintable(t));
        QVERIFY2(cluster().start(), qPrintable(cluster().lastOutput()));
        // Nothing changed; the window works again.
        QCOMPARE(listed(base), QStringLiteral("停机") + base);
        QVERIFY(databaseThere(base));
        QVERIFY(!databaseThere(base + QStringLiteral("x")));
        dialogs.shown.clear();
        w->button(QStringLiteral("all"))->click();
        QCOMPARE(dialogs.texts(), QStringList());
        QVERIFY(rowOf(w->grid(), base) >= 0);
        accountsets::remove(*w->connection(), base);
    }

    // A backup or restore whose own connection meets the stopped server (the window's connection
    // still stood when it began): the result, and below it the lost connection. No backup file is
    // left, and once the server is back the set is as it was.
    void backupAndRestoreMeetTheStoppedServer_data()
    {
        QTest::addColumn<bool>("backup");
        QTest::newRow("backup") << true;
        QTest::newRow("restore") << false;
    }
    void backupAndRestoreMeetTheStoppedServer()
    {
        QFETCH(bool, backup);
        auto w = mainWindow();
        QVERIFY(w);
        const ServerAddress sa = cluster().address(QStringLiteral("sa"), kSaPassword);
        const QString base = QStringLiteral("b") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        accountsets::create(*w->connection(), {base, QStringLiteral("断开") + base, QString()}, kvtest::TestServer::templateFile());
        const QString good = m_home.path() + QLatin1Char('/') + base + QStringLiteral(".BAK");
        QCOMPARE(runBackup(sa, base, good).message, text::kBackupDone);
        QVERIFY(!sql(QStringLiteral("insert into sp_dwb (dwmc) values ('箱')"), base.toLower()).isNull());
        const QString stamp = sql(QStringLiteral("select count(*) || ':' || string_agg(dwmc, ',') from sp_dwb"), base.toLower());
        const QString out = m_home.path() + QLatin1Char('/') + base + QStringLiteral("-out.BAK");

        QVERIFY2(cluster().stop(), qPrintable(cluster().lastOutput()));
        const Outcome o = backup ? runBackup(sa, base, out) : runRestore(sa, base, good);
        QVERIFY2(cluster().start(), qPrintable(cluster().lastOutput()));
        QVERIFY(!o.ok);
        QCOMPARE(o.message.split(QLatin1Char('\n')),
                 (QStringList{backup ? text::kBackupFailed : text::kRestoreFailed, QStringLiteral("与数据库服务器的连接已经中断!")}));
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(QDir(m_home.path()).entryList({QLatin1Char('.') + base + QLatin1Char('*')}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(sql(QStringLiteral("select count(*) || ':' || string_agg(dwmc, ',') from sp_dwb"), base.toLower()), stamp);
        QVERIFY(reconnectIfLost(*w->connection()));
        accountsets::remove(*w->connection(), base);
    }

    // A second login role that nobody gave rights on the account-set list: the list exists, so
    // nothing is created; the login says that the role may not read it. Once granted, it gets in.
    void roleWithoutRightsOnTheList()
    {
        {
            auto w = mainWindow();  // sa's first login makes the list
            QVERIFY(w);
        }
        QVERIFY(!sql(QStringLiteral("CREATE ROLE clerk LOGIN PASSWORD 'pw-clerk'")).isNull());
        QStringList messages;
        QVERIFY(!login(QStringLiteral("clerk"), QStringLiteral("pw-clerk"), &messages));
        QCOMPARE(messages, QStringList{QStringLiteral("登录名clerk没有读取数据表sp_qrn_ztxxb的权限,请数据库管理员授予权限!")});
        QCOMPARE(sql(QStringLiteral("select count(*) from pg_class where relname = 'sp_qrn_ztxxb'")), QStringLiteral("1"));
        // The catalogue knows the table, whatever the role may read.
        Database clerk;
        QVERIFY(clerk.open(cluster().address(QStringLiteral("clerk"), QStringLiteral("pw-clerk")), Database::masterName()));
        QVERIFY(clerk.tableExists(QStringLiteral("sp_qrn_ztxxb")));
        QVERIFY(clerk.tableExists(QStringLiteral("SP_QRN_ZTXXB")));
        QVERIFY(!clerk.tableExists(QStringLiteral("sp_nothing")));
        clerk.close();

        QVERIFY(!sql(QStringLiteral("GRANT SELECT ON sp_qrn_ztxxb TO clerk")).isNull());
        auto master = login(QStringLiteral("clerk"), QStringLiteral("pw-clerk"), &messages);
        QVERIFY(master);
        QCOMPARE(messages, QStringList());
    }

    // A role with every right on the list but without CREATEDB: creating an account set is refused
    // naming the role and the right, and leaves neither a database nor a row behind. Given CREATEDB,
    // the role creates it.
    void roleWithoutCreatedb()
    {
        {
            auto w = mainWindow();
            QVERIFY(w);
        }
        QVERIFY(!sql(QStringLiteral("CREATE ROLE keeper LOGIN PASSWORD 'pw-keeper'")).isNull());
        QVERIFY(!sql(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON sp_qrn_ztxxb TO keeper")).isNull());
        QStringList messages;
        auto master = login(QStringLiteral("keeper"), QStringLiteral("pw-keeper"), &messages);
        QVERIFY(master);
        QCOMPARE(messages, QStringList());
        Tsp_servermain_frm w;
        w.setTemplatePath(kvtest::TestServer::templateFile());
        w.setConnection(std::move(master));
        w.show();
        ScriptedDialogs dialogs;
        const QString made = QStringLiteral("k") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        whenShown<Tsp_servermainadd_frm>([&](Tsp_servermainadd_frm *d) {
            d->nameEdit()->setText(QStringLiteral("无权") + made);
            d->databaseEdit()->setText(made);
            d->okButton()->click();
            d->reject();
        });
        w.button(QStringLiteral("create"))->click();
        QCOMPARE(dialogs.texts(),
                 QStringList{QStringLiteral("登录名keeper没有创建数据库的CREATEDB权限,所以没有创建账套,请数据库管理员授予权限!")});
        QVERIFY(!databaseThere(made));
        QCOMPARE(listed(made), QString());
        QCOMPARE(rowOf(w.grid(), made), -1);

        QVERIFY(!sql(QStringLiteral("ALTER ROLE keeper CREATEDB")).isNull());
        struct Cleanup {
            TestAcctmgrServer *t;
            QString made;
            ~Cleanup()
            {
                t->sql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(made));
                t->sql(QStringLiteral("DELETE FROM sp_qrn_ztxxb WHERE sjkmc = '%1'").arg(made));
            }
        } cleanup{this, made};
        dialogs.shown.clear();
        dialogs.answers = {false};  // "还要添加数据吗?" No
        whenShown<Tsp_servermainadd_frm>([&](Tsp_servermainadd_frm *d) {
            d->nameEdit()->setText(QStringLiteral("无权") + made);
            d->databaseEdit()->setText(made);
            d->okButton()->click();
            if (d->isVisible())
                d->reject();
        });
        w.button(QStringLiteral("create"))->click();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("还要添加数据吗?")});
        QVERIFY(databaseThere(made));
        QCOMPARE(listed(made), QStringLiteral("无权") + made);
    }

    // 删除账套 where the server refuses the forced drop: a session the login may not end (a
    // superuser's, as an autovacuum worker is) is on the database then, and goes when the plain drop
    // that follows asks it to. The set is dropped and no longer listed.
    void deleteAfterARefusedForcedDrop()
    {
        auto w = mainWindow();
        QVERIFY(w);
        const QString base = QStringLiteral("f") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        accountsets::create(*w->connection(), {base, QStringLiteral("强制") + base, QString()}, kvtest::TestServer::templateFile());
        w->reload();
        w->grid()->setCurrentRow(rowOf(w->grid(), base));
        QVERIFY(!sql(QStringLiteral("ALTER ROLE postgres PASSWORD 'pw-postgres'")).isNull());
        Database worker;
        bool workerThere = false, plainDrop = false;
        accountsets::testing::beforeDrop = [&](const QString &database, bool forced) {
            if (database != base.toLower())
                return;
            if (forced) {
                workerThere = worker.open(cluster().address(QStringLiteral("postgres"), QStringLiteral("pw-postgres")), base);
            } else {
                plainDrop = true;
                worker.close();
            }
        };
        struct Reset {
            ~Reset() { accountsets::testing::beforeDrop = nullptr; }
        } reset;
        ScriptedDialogs dialogs;
        dialogs.answers = {true};
        w->button(QStringLiteral("delete"))->click();
        QVERIFY(workerThere);
        QVERIFY2(plainDrop, "the server did not refuse the forced drop");
        QCOMPARE(dialogs.texts(), QStringList{text::kDeleteQuestion});
        QVERIFY(!databaseThere(base));
        QCOMPARE(listed(base), QString());
        QCOMPARE(rowOf(w->grid(), base), -1);
    }

    // A session on the set that the owner may not end: another role's without pg_signal_backend, a
    // superuser's with it. The restore and the delete name it and change nothing, not even the other
    // sessions; once it has gone both work.
    void superuserSessionOnTheSet()
    {
        auto w = mainWindow();
        QVERIFY(w);
        const QString base = QStringLiteral("u") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        accountsets::create(*w->connection(), {base, QStringLiteral("超级") + base, QString()}, kvtest::TestServer::templateFile());
        w->reload();
        w->grid()->setCurrentRow(rowOf(w->grid(), base));
        const QString bak = m_home.path() + QLatin1Char('/') + base + QStringLiteral(".BAK");
        QCOMPARE(runBackup(cluster().address(QStringLiteral("sa"), kSaPassword), base, bak).message, QStringLiteral("备份账套成功!"));
        QVERIFY(!sql(QStringLiteral("ALTER ROLE postgres PASSWORD 'pw-postgres'")).isNull());
        QVERIFY(!sql(QStringLiteral("CREATE ROLE desk LOGIN PASSWORD 'pw-desk'")).isNull());
        QVERIFY(!sql(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON ALL TABLES IN SCHEMA public TO desk"), base.toLower()).isNull());
        Database desk, admin;
        QVERIFY(desk.open(cluster().address(QStringLiteral("desk"), QStringLiteral("pw-desk")), base));
        desk.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("箱")});
        const QString stamp = sql(QStringLiteral("select count(*) || ':' || string_agg(dwmc, ',') from sp_dwb"), base.toLower());
        ScriptedDialogs dialogs;

        // Without pg_signal_backend the owner may not end another role's session either.
        QVERIFY(!sql(QStringLiteral("REVOKE pg_signal_backend FROM sa")).isNull());
        dialogs.answers = {true};
        dialogs.files = {bak};
        w->button(QStringLiteral("restore"))->click();
        QVERIFY(!sql(QStringLiteral("GRANT pg_signal_backend TO sa")).isNull());
        QCOMPARE(dialogs.texts(),
                 (QStringList{QStringLiteral("恢复账套可能要较长的时间,恢复账套前请先备份好账套,以防数据丢失,真的要恢复账套吗?"),
                              QStringLiteral("恢复账套失败!\n数据库%1上有登录名desk的会话(进程号%2),登录名sa不能结束它,所以没有恢复任何数据,"
                                             "请数据库管理员授予sa pg_signal_backend权限!")
                                  .arg(base.toLower(), desk.scalar(QStringLiteral("select pg_backend_pid()")).toString())}));
        QCOMPARE(sql(QStringLiteral("select count(*) || ':' || string_agg(dwmc, ',') from sp_dwb"), base.toLower()), stamp);
        dialogs.shown.clear();

        QVERIFY(admin.open(cluster().address(QStringLiteral("postgres"), QStringLiteral("pw-postgres")), base));
        const QString pid = admin.scalar(QStringLiteral("select pg_backend_pid()")).toString();

        dialogs.answers = {true};
        dialogs.files = {bak};
        w->button(QStringLiteral("restore"))->click();
        QCOMPARE(dialogs.texts(),
                 (QStringList{QStringLiteral("恢复账套可能要较长的时间,恢复账套前请先备份好账套,以防数据丢失,真的要恢复账套吗?"),
                              QStringLiteral("恢复账套失败!\n数据库%1上有超级用户postgres的会话(进程号%2),登录名sa不能结束它,所以没有恢复任何数据,"
                                             "请先让这个会话退出后再恢复!").arg(base.toLower(), pid)}));
        dialogs.shown.clear();
        dialogs.answers = {true};
        w->button(QStringLiteral("delete"))->click();
        QCOMPARE(dialogs.texts(),
                 (QStringList{QStringLiteral("删除账套将会删除每个账套对应的数据库,数据将不能恢复,真的要删除这个账套吗?"),
                              QStringLiteral("数据库%1上有超级用户postgres的会话(进程号%2),登录名sa不能结束它,所以没有删除任何数据,"
                                             "请先让这个会话退出后再删除!").arg(base.toLower(), pid)}));
        QVERIFY2(desk.ping(), "a refused job ended another session");
        QVERIFY(admin.ping());
        QVERIFY(databaseThere(base));
        QCOMPARE(listed(base), QStringLiteral("超级") + base);
        QCOMPARE(sql(QStringLiteral("select count(*) || ':' || string_agg(dwmc, ',') from sp_dwb"), base.toLower()), stamp);

        admin.close();
        QTRY_COMPARE_WITH_TIMEOUT(sql(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)), QStringLiteral("0"), 60000);
        dialogs.shown.clear();
        dialogs.answers = {true};
        dialogs.files = {bak};
        w->button(QStringLiteral("restore"))->click();
        QCOMPARE(dialogs.texts().last(), QStringLiteral("恢复账套成功!"));
        QVERIFY2(!desk.ping(), "the restore left another role's session");
        QCOMPARE(sql(QStringLiteral("select count(*) from sp_dwb"), base.toLower()), QStringLiteral("0"));
        desk.close();
        accountsets::remove(*w->connection(), base);
        QVERIFY(!databaseThere(base));
    }

    // The first login on a new server as a member of sa's role (GRANT sa TO clerk): the account-set
    // list is made as sa, whom it must belong to since sets are created as the list's owner, and so is
    // the name collation beside it, so that the member owns nothing there (DROP ROLE needs that); sa
    // then logs in and creates a set. A role that may not create databases and belongs to no role that
    // may is told that the owner logs in first, and nothing is made, though it may create in the
    // schema; sa's login after it makes the list and the collation.
    void firstLoginOnANewServer_data()
    {
        QTest::addColumn<QString>("first");
        QTest::newRow("a member of sa's role") << "member";
        QTest::newRow("a role without CREATEDB in no such role") << "alone";
    }
    void firstLoginOnANewServer()
    {
        QFETCH(QString, first);
        const QString role = QStringLiteral("first") + first;
        QVERIFY(!sql(QStringLiteral("DROP TABLE IF EXISTS sp_qrn_ztxxb")).isNull());
        QVERIFY(!sql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw-first'").arg(role)).isNull());
        struct DropRole {
            TestAcctmgrServer *t;
            QString role;
            ~DropRole() { t->sql(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role)); }
        } dropRole{this, role};
        QVERIFY(!sql(first == QLatin1String("member") ? QStringLiteral("GRANT sa TO %1").arg(role)
                                                       : QStringLiteral("GRANT CREATE ON SCHEMA public TO %1").arg(role))
                     .isNull());
        // A new server: no collation either.
        QVERIFY(!sql(QStringLiteral("DROP COLLATION IF EXISTS kv_name")).isNull());
        const QString listOwner = QStringLiteral("select pg_get_userbyid(relowner) from pg_class where relname = 'sp_qrn_ztxxb'");
        QStringList messages;
        auto master = login(role, QStringLiteral("pw-first"), &messages);
        if (first == QLatin1String("member")) {
            QVERIFY(master);
            QCOMPARE(messages, QStringList());
            QCOMPARE(sql(listOwner), QStringLiteral("sa"));
            QCOMPARE(masterCollationOwner(), QStringLiteral("sa"));
            QCOMPARE(ownedBy(role), QStringLiteral("0"));
            QCOMPARE(master->scalar(QStringLiteral("select current_user")).toString(), role);
        } else {
            QVERIFY(!master);
            QCOMPARE(messages, QStringList{QStringLiteral("服务器上还没有账套列表sp_qrn_ztxxb,登录名firstalone不能创建数据库,也不属于能创建数据库的角色,"
                                                          "所以没有建立它,请账套的所有者(能创建数据库的登录名)先登录一次!")});
            QCOMPARE(sql(QStringLiteral("select count(*) from pg_class where relname = 'sp_qrn_ztxxb'")), QStringLiteral("0"));
            QCOMPARE(masterCollationOwner(), QStringLiteral("none"));
        }
        master.reset();

        auto w = mainWindow();
        QVERIFY2(w, "sa cannot log in");
        QCOMPARE(sql(listOwner), QStringLiteral("sa"));
        QCOMPARE(masterCollationOwner(), QStringLiteral("sa"));
        ScriptedDialogs dialogs;
        dialogs.answers = {false};
        const QString made = QStringLiteral("f") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        whenShown<Tsp_servermainadd_frm>([&](Tsp_servermainadd_frm *d) {
            d->nameEdit()->setText(QStringLiteral("首个") + made);
            d->databaseEdit()->setText(made);
            d->okButton()->click();
            if (d->isVisible())
                d->reject();
        });
        w->button(QStringLiteral("create"))->click();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("还要添加数据吗?")});
        QVERIFY(databaseThere(made));
        QCOMPARE(listed(made), QStringLiteral("首个") + made);
        accountsets::remove(*w->connection(), made);
    }

    // The name collation in database postgres belongs to the account-set list's owner, whichever member
    // of its role logs in: a member whose login finds it missing makes it as sa, and one a member made
    // as itself (as an earlier version did) is handed to sa by the member's next login. The member
    // owns nothing there afterwards, so DROP ROLE may drop it.
    void masterCollationIsTheLists_data()
    {
        QTest::addColumn<bool>("membersOwn");  // the member's own collation is there, else none
        QTest::newRow("missing") << false;
        QTest::newRow("the member's own") << true;
    }
    void masterCollationIsTheLists()
    {
        QFETCH(bool, membersOwn);
        QVERIFY2(mainWindow(), "sa cannot log in");  // the list is there, sa's
        const QString role = QStringLiteral("listmember");
        QVERIFY(!sql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw-member'; GRANT sa TO %1").arg(role)).isNull());
        struct DropRole {
            TestAcctmgrServer *t;
            QString role;
            ~DropRole() { t->sql(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role)); }
        } dropRole{this, role};
        QVERIFY(!sql(QStringLiteral("DROP COLLATION IF EXISTS kv_name")).isNull());
        if (membersOwn)
            QVERIFY(!sql(QStringLiteral("SET ROLE %1; ").arg(role) + postgresCollationStatement()).isNull());
        QCOMPARE(masterCollationOwner(), membersOwn ? role : QStringLiteral("none"));
        QStringList messages;
        auto master = login(role, QStringLiteral("pw-member"), &messages);
        QVERIFY(master);
        QCOMPARE(messages, QStringList());
        QCOMPARE(masterCollationOwner(), QStringLiteral("sa"));
        QCOMPARE(ownedBy(role), QStringLiteral("0"));
        QCOMPARE(master->scalar(QStringLiteral("select current_user")).toString(), role);
        // It orders by the database's collation, not a copy of its own.
        QCOMPARE(master->scalar(QStringLiteral("select count(*) from pg_collation where collname = 'kv_name'")).toInt(), 1);
    }

    // A set's name collation kv_name stays its owner's: a member of sa's role whose session finds it
    // missing makes it as sa, and sa's restore keeps it so; one a member made as itself (as an
    // earlier version did) is handed to sa by the member's next session, or made anew as sa by sa's
    // restore.
    void nameCollationStaysTheOwners_data()
    {
        QTest::addColumn<bool>("membersOwn");  // the set has the member's own collation, else none
        QTest::addColumn<bool>("session");     // the member opens the set
        QTest::addColumn<bool>("restore");     // then sa restores it
        QTest::newRow("missing: the member's session, sa's restore") << false << true << true;
        QTest::newRow("the member's own: the member's session") << true << true << false;
        QTest::newRow("the member's own: sa's restore") << true << false << true;
    }
    void nameCollationStaysTheOwners()
    {
        QFETCH(bool, membersOwn);
        QFETCH(bool, session);
        QFETCH(bool, restore);
        auto w = mainWindow();
        QVERIFY(w);
        const QString base = QStringLiteral("n") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        const QString role = QStringLiteral("collmember");
        QVERIFY(!sql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw-member'; GRANT sa TO %1").arg(role)).isNull());
        accountsets::create(*w->connection(), {base, QStringLiteral("排序") + base, QString()}, kvtest::TestServer::templateFile());
        struct Cleanup {
            TestAcctmgrServer *t;
            Database &master;
            QString base, role;
            ~Cleanup()
            {
                try { accountsets::remove(master, base); } catch (const DbError &e) { qWarning("%s", qPrintable(e.message())); }
                t->sql(QStringLiteral("DROP ROLE %1").arg(role));
            }
        } cleanup{this, *w->connection(), base, role};
        const QString bak = m_home.path() + QLatin1Char('/') + base + QStringLiteral(".BAK");
        QCOMPARE(runBackup(cluster().address(QStringLiteral("sa"), kSaPassword), base, bak).message, QStringLiteral("备份账套成功!"));
        const QString set = base.toLower();
        QVERIFY(!sql(QStringLiteral("DROP COLLATION kv_name"), set).isNull());
        if (membersOwn)
            QVERIFY(!sql(QStringLiteral("SET ROLE %1; ").arg(role) + postgresCollationStatement(), set).isNull());
        auto owner = [&] {
            return sql(QStringLiteral("select coalesce(string_agg(pg_get_userbyid(collowner), ','), 'none') from pg_collation "
                                      "where collname = 'kv_name' and collnamespace = 'public'::regnamespace"), set);
        };
        QCOMPARE(owner(), membersOwn ? role : QStringLiteral("none"));
        if (session) {
            Database member;
            QVERIFY(member.open(cluster().address(role, QStringLiteral("pw-member")), base));
            QCOMPARE(owner(), QStringLiteral("sa"));
            QCOMPARE(member.scalar(QStringLiteral("select current_user")).toString(), role);
            // It orders by the set's collation, not a copy of its own.
            QCOMPARE(member.scalar(QStringLiteral("select count(*) from pg_collation where collname = 'kv_name'")).toInt(), 1);
        }
        if (restore) {
            const Outcome restored = runRestore(cluster().address(QStringLiteral("sa"), kSaPassword), base, bak);
            QCOMPARE(restored.message, QStringLiteral("恢复账套成功!"));
            QCOMPARE(owner(), QStringLiteral("sa"));
        }
    }
    // Logins whose sessions act as another role by the server's setting: boss as sa (GRANT sa TO boss;
    // ALTER ROLE boss SET role = 'sa'), with or without inheriting sa's rights, and bob as staff; carl
    // is a member of sa's role without that setting, whose jobs on the list act as sa. A right taken
    // from the role the job runs as is named for that role with the right it lacks, and nothing
    // changes; the same right granted to the login mends nothing, granted to the role it mends. Where
    // the job on the list already runs as its owner sa, the message says so and asks for the grant,
    // not for the owner's login. The connection to a set is the login's own: there it is the login
    // that is named. CREATEDB is the role's own attribute (ALTER ROLE), not a grant.
    void refusalNamesTheRoleActedAs_data()
    {
        QTest::addColumn<QString>("login");        // boss acts as sa, bob as staff
        QTest::addColumn<bool>("inherit");
        QTest::addColumn<QString>("action");       // a button of the window, or login
        QTest::addColumn<QString>("right");        // "<rights> ON <object>"; {set} the set's database
        QTest::addColumn<bool>("inTheSet");        // granted in the set's database, else in postgres
        QTest::addColumn<QString>("takenFrom");
        QTest::addColumn<QString>("mender");       // whose grant mends; the other's (login or role) does not
        QTest::addColumn<QStringList>("refused");
        QTest::addColumn<QStringList>("done");
        const QString backupQuestion = QStringLiteral("备份账套可能要较长的时间,真的要备份账套吗?");
        const QString deleteQuestion = QStringLiteral("删除账套将会删除每个账套对应的数据库,数据将不能恢复,真的要删除这个账套吗?");
        const QStringList backedUp{backupQuestion, QStringLiteral("备份账套成功!")};
        for (const bool inherit : {true, false}) {
            const QByteArray how = inherit ? " (INHERIT)" : " (NOINHERIT)";
            QTest::newRow("boss as sa" + how + ": 备份 without the numbering")
                << "boss" << inherit << "backup" << "ALL ON SEQUENCE sp_sprkjlb_id_seq" << true << "sa" << "sa"
                << QStringList{backupQuestion, QStringLiteral("备份账套失败!\n登录名boss以sa的身份备份,但sa没有序列public.sp_sprkjlb_id_seq的SELECT权限,"
                                                              "所以没有备份任何数据,请数据库管理员授予权限!")}
                << backedUp;
            QTest::newRow("boss as sa" + how + ": 备份 without a table")
                << "boss" << inherit << "backup" << "SELECT ON sp_spb" << true << "sa" << "sa"
                << QStringList{backupQuestion, QStringLiteral("备份账套失败!\n登录名boss以sa的身份备份,但sa没有数据表sp_spb的SELECT权限,"
                                                              "所以没有备份任何数据,请数据库管理员授予权限!")}
                << backedUp;
            QTest::newRow("boss as sa" + how + ": 修改 without UPDATE on the list")
                << "boss" << inherit << "modify" << "UPDATE ON sp_qrn_ztxxb" << false << "sa" << "sa"
                << QStringList{QStringLiteral("登录名boss以sa的身份修改,但sa没有数据表sp_qrn_ztxxb的UPDATE权限,所以没有修改任何数据,"
                                              "请数据库管理员授予权限!")}
                << QStringList{};
            QTest::newRow("boss as sa" + how + ": 删除 without DELETE on the list")
                << "boss" << inherit << "delete" << "DELETE ON sp_qrn_ztxxb" << false << "sa" << "sa"
                << QStringList{deleteQuestion,
                               QStringLiteral("登录名boss以sa的身份删除,但sa没有数据表sp_qrn_ztxxb的DELETE权限,所以没有删除任何数据,"
                                              "请数据库管理员授予权限!")}
                << QStringList{deleteQuestion};
            QTest::newRow("boss as sa" + how + ": 创建 without CREATEDB")
                << "boss" << inherit << "create" << "CREATEDB" << false << "sa" << "sa"
                << QStringList{QStringLiteral("登录名boss以sa的身份创建账套,但sa没有创建数据库的CREATEDB权限,所以没有创建账套,"
                                              "请数据库管理员授予权限!")}
                << QStringList{QStringLiteral("还要添加数据吗?")};
            // The row of the set goes into the list last: without INSERT no database is made for nothing.
            QTest::newRow("boss as sa" + how + ": 创建 without INSERT on the list")
                << "boss" << inherit << "create" << "INSERT ON sp_qrn_ztxxb" << false << "sa" << "sa"
                << QStringList{QStringLiteral("登录名boss以sa的身份创建账套,但sa没有数据表sp_qrn_ztxxb的INSERT权限,所以没有创建账套,"
                                              "请数据库管理员授予权限!")}
                << QStringList{QStringLiteral("还要添加数据吗?")};
            QTest::newRow("carl, a member of sa's role" + how + ": 创建 without INSERT on the list")
                << "carl" << inherit << "create" << "INSERT ON sp_qrn_ztxxb" << false << "sa" << "sa"
                << QStringList{QStringLiteral("登录名carl以sa的身份创建账套,但sa没有数据表sp_qrn_ztxxb的INSERT权限,所以没有创建账套,"
                                              "请数据库管理员授予权限!")}
                << QStringList{QStringLiteral("还要添加数据吗?")};
            QTest::newRow("carl, a member of sa's role" + how + ": 修改 without UPDATE on the list")
                << "carl" << inherit << "modify" << "UPDATE ON sp_qrn_ztxxb" << false << "sa" << "sa"
                << QStringList{QStringLiteral("登录名carl以sa的身份修改,但sa没有数据表sp_qrn_ztxxb的UPDATE权限,所以没有修改任何数据,"
                                              "请数据库管理员授予权限!")}
                << QStringList{};
            QTest::newRow("carl, a member of sa's role" + how + ": 删除 without DELETE on the list")
                << "carl" << inherit << "delete" << "DELETE ON sp_qrn_ztxxb" << false << "sa" << "sa"
                << QStringList{deleteQuestion,
                               QStringLiteral("登录名carl以sa的身份删除,但sa没有数据表sp_qrn_ztxxb的DELETE权限,所以没有删除任何数据,"
                                              "请数据库管理员授予权限!")}
                << QStringList{deleteQuestion};
            QTest::newRow("bob as staff" + how + ": 登录 without SELECT on the list")
                << "bob" << inherit << "login" << "SELECT ON sp_qrn_ztxxb" << false << "staff" << "staff"
                << QStringList{QStringLiteral("登录名bob以staff的身份访问数据库,但staff没有读取数据表sp_qrn_ztxxb的权限,请数据库管理员授予权限!")}
                << QStringList{};
        }
        // Without inheriting sa's rights boss may not connect where only sa may.
        QTest::newRow("boss as sa (NOINHERIT): 备份 of a set only sa may connect to")
            << "boss" << false << "backup" << "CONNECT ON DATABASE {set}" << false << "PUBLIC" << "boss"
            << QStringList{backupQuestion, QStringLiteral("备份账套失败!\n登录名boss没有连接数据库{set}的权限,请数据库管理员授予权限!")}
            << backedUp;
    }
    void refusalNamesTheRoleActedAs()
    {
        QFETCH(QString, login);
        QFETCH(bool, inherit);
        QFETCH(QString, action);
        QFETCH(QString, right);
        QFETCH(bool, inTheSet);
        QFETCH(QString, takenFrom);
        QFETCH(QString, mender);
        QFETCH(QStringList, refused);
        QFETCH(QStringList, done);
        const QString role = login == QLatin1String("bob") ? QStringLiteral("staff") : QStringLiteral("sa");
        const bool serversSetting = login != QLatin1String("carl");
        const QString password = QStringLiteral("pw-") + login;
        const QString base = QStringLiteral("a") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        const QString made = base + QStringLiteral("n");  // what 创建 makes
        right.replace(QStringLiteral("{set}"), base);
        refused.replaceInStrings(QStringLiteral("{set}"), base);
        const QString where = inTheSet ? base : QStringLiteral("postgres");
        struct Cleanup {
            TestAcctmgrServer *t;
            QString base, made, login, role, right, takenFrom;
            bool inTheSet;
            ~Cleanup()
            {
                if (!inTheSet)
                    t->sql(grantText(right, takenFrom, true));
                for (const QString &set : {base, made}) {
                    t->sql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(set));
                    t->sql(QStringLiteral("DELETE FROM sp_qrn_ztxxb WHERE lower(sjkmc) = lower('%1')").arg(set));
                }
                t->sql(QStringLiteral("DROP OWNED BY %1").arg(login));
                t->sql(QStringLiteral("DROP ROLE %1").arg(login));
                if (role != QLatin1String("sa")) {
                    t->sql(QStringLiteral("DROP OWNED BY %1").arg(role));
                    t->sql(QStringLiteral("DROP ROLE %1").arg(role));
                }
            }
        } cleanup{this, base, made, login, role, right, takenFrom, inTheSet};
        {
            auto w = mainWindow();
            QVERIFY2(w, "sa cannot log in");
            accountsets::create(*w->connection(), {base, QStringLiteral("角色") + base, QString()}, kvtest::TestServer::templateFile());
        }
        if (role != QLatin1String("sa"))
            QVERIFY(!sql(QStringLiteral("CREATE ROLE %1").arg(role)).isNull());
        QVERIFY(!sql(QStringLiteral("CREATE ROLE %1 LOGIN %2 PASSWORD '%3'; GRANT %4 TO %1")
                         .arg(login, inherit ? QStringLiteral("INHERIT") : QStringLiteral("NOINHERIT"), password, role)
                     + (serversSetting ? QStringLiteral("; ALTER ROLE %1 SET role = '%2'").arg(login, role) : QString()))
                     .isNull());
        QCOMPARE(sessionOf(login, password), login + QLatin1Char('/') + (serversSetting ? role : login));
        QVERIFY(!sql(grantText(right, takenFrom, false), where).isNull());

        // Each try: its texts, and what it did to the set.
        int tries = 0;
        const QString name = QStringLiteral("角色") + base;
        const bool create = action == QLatin1String("create");
        const auto attempt = [&](const QStringList &expected, bool ok) {
            ++tries;
            const QString file = m_home.path() + QStringLiteral("/%1-%2.BAK").arg(base).arg(tries);
            const QString renamed = QStringLiteral("改名%1-%2").arg(base).arg(tries);
            QStringList texts;
            if (action == QLatin1String("login")) {
                auto master = this->login(login, password, &texts);
                QCOMPARE(bool(master), ok);
            } else {
                auto w = windowAs(login, password);
                QVERIFY2(w, "the login cannot open the window");
                texts = create ? job(*w, action, made, QStringLiteral("新建") + made)
                               : job(*w, action, base, action == QLatin1String("modify") ? renamed : file);
            }
            QCOMPARE(texts, expected);
            QCOMPARE(databaseThere(base), !(ok && action == QLatin1String("delete")));
            QCOMPARE(listed(base), !ok || action == QLatin1String("login") || action == QLatin1String("backup") || create ? name
                                   : action == QLatin1String("modify") ? renamed : QString());
            QCOMPARE(archive::isArchive(file), ok && action == QLatin1String("backup"));
            // A set made by a login acting as the list's owner is the owner's.
            QCOMPARE(databaseThere(made), ok && create);
            QCOMPARE(listed(made), ok && create ? QStringLiteral("新建") + made : QString());
            if (ok && create)
                QCOMPARE(sql(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where datname = lower('%1')").arg(made)), role);
        };
        attempt(refused, false);
        if (QTest::currentTestFailed())
            return;
        const QString other = mender == role ? login : role;
        QVERIFY(!sql(grantText(right, other, true), where).isNull());
        attempt(refused, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!sql(grantText(right, mender, true), where).isNull());
        attempt(done, true);
    }

    // One login, one wording: dave, whose sessions act as teller by the server's setting (teller has
    // the README's grants and owns nothing, sa owns the list and the sets), is named with teller in
    // every refusal of mendrel, whether the job asks the server first or its statement is refused;
    // teller logging in itself is named alone. Nothing is made, changed or ended.
    void oneWordingForEveryJob_data()
    {
        QTest::addColumn<QString>("login");        // dave acts as teller; teller acts as itself
        QTest::addColumn<QString>("action");       // a button of the window, or login
        QTest::addColumn<QString>("setUp");        // as postgres in database postgres
        QTest::addColumn<QString>("setUpInSet");   // as postgres in the set's database
        QTest::addColumn<QStringList>("expected"); // {set}: the set's database
        const QString backupQuestion = QStringLiteral("备份账套可能要较长的时间,真的要备份账套吗?");
        const QString restoreQuestion = QStringLiteral("恢复账套可能要较长的时间,恢复账套前请先备份好账套,以防数据丢失,真的要恢复账套吗?");
        const QString deleteQuestion = QStringLiteral("删除账套将会删除每个账套对应的数据库,数据将不能恢复,真的要删除这个账套吗?");
        QTest::newRow("dave as teller: 修改")
            << "dave" << "modify" << "" << ""
            << QStringList{QStringLiteral("登录名dave以teller的身份修改,但teller没有数据表sp_qrn_ztxxb的UPDATE权限,所以没有修改任何数据,"
                                          "请用账套的所有者登录后再修改!")};
        QTest::newRow("dave as teller: 创建 without CREATEDB")
            << "dave" << "create" << "" << ""
            << QStringList{QStringLiteral("登录名dave以teller的身份创建账套,但teller没有创建数据库的CREATEDB权限,所以没有创建账套,"
                                          "请数据库管理员授予权限!")};
        QTest::newRow("dave as teller: 创建 without INSERT on the list")
            << "dave" << "create" << "ALTER ROLE teller CREATEDB" << ""
            << QStringList{QStringLiteral("登录名dave以teller的身份创建账套,但teller没有数据表sp_qrn_ztxxb的INSERT权限,所以没有创建账套,"
                                          "请用账套的所有者登录后再创建账套!")};
        QTest::newRow("dave as teller: 删除")
            << "dave" << "delete" << "" << ""
            << QStringList{deleteQuestion, QStringLiteral("登录名dave以teller的身份删除,但teller不是数据库{set}的所有者,不能删除它,"
                                                          "所以没有删除任何数据,请用账套的所有者登录后再删除!")};
        QTest::newRow("dave as teller: 恢复")
            << "dave" << "restore" << "" << ""
            << QStringList{restoreQuestion, QStringLiteral("恢复账套失败!\n登录名dave以teller的身份恢复,但teller不是数据库{set}的所有者,"
                                                           "不能重建它的数据表,所以没有恢复任何数据,请用账套的所有者登录后再恢复!")};
        QTest::newRow("dave as teller: 备份 without a table")
            << "dave" << "backup" << ""
            << "GRANT SELECT ON ALL TABLES IN SCHEMA public TO teller; GRANT SELECT ON ALL SEQUENCES IN SCHEMA public TO teller; "
               "REVOKE SELECT ON sp_spb FROM teller"
            << QStringList{backupQuestion, QStringLiteral("备份账套失败!\n登录名dave以teller的身份备份,但teller没有数据表sp_spb的SELECT权限,"
                                                          "所以没有备份任何数据,请数据库管理员授予权限!")};
        QTest::newRow("dave as teller: 登录 without SELECT on the list")
            << "dave" << "login" << "REVOKE SELECT ON sp_qrn_ztxxb FROM teller" << ""
            << QStringList{QStringLiteral("登录名dave以teller的身份访问数据库,但teller没有读取数据表sp_qrn_ztxxb的权限,请数据库管理员授予权限!")};
        QTest::newRow("teller itself: 创建 without INSERT on the list")
            << "teller" << "create" << "ALTER ROLE teller CREATEDB" << ""
            << QStringList{QStringLiteral("登录名teller没有数据表sp_qrn_ztxxb的INSERT权限,所以没有创建账套,请用账套的所有者登录后再创建账套!")};
        QTest::newRow("teller itself: 删除")
            << "teller" << "delete" << "" << ""
            << QStringList{deleteQuestion, QStringLiteral("登录名teller不是数据库{set}的所有者,不能删除它,所以没有删除任何数据,"
                                                          "请用账套的所有者登录后再删除!")};
        QTest::newRow("teller itself: 登录 without SELECT on the list")
            << "teller" << "login" << "REVOKE SELECT ON sp_qrn_ztxxb FROM teller" << ""
            << QStringList{QStringLiteral("登录名teller没有读取数据表sp_qrn_ztxxb的权限,请数据库管理员授予权限!")};
    }
    void oneWordingForEveryJob()
    {
        QFETCH(QString, login);
        QFETCH(QString, action);
        QFETCH(QString, setUp);
        QFETCH(QString, setUpInSet);
        QFETCH(QStringList, expected);
        const QString password = QStringLiteral("pw-") + login;
        const QString base = QStringLiteral("w") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        const QString made = base + QStringLiteral("n");  // what 创建 would make
        expected.replaceInStrings(QStringLiteral("{set}"), base);
        struct Cleanup {
            TestAcctmgrServer *t;
            QString base, made;
            ~Cleanup()
            {
                for (const QString &set : {base, made}) {
                    t->sql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(set));
                    t->sql(QStringLiteral("DELETE FROM sp_qrn_ztxxb WHERE lower(sjkmc) = lower('%1')").arg(set));
                }
                for (const QString &role : {QStringLiteral("dave"), QStringLiteral("teller")})
                    t->sql(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
            }
        } cleanup{this, base, made};
        const QString name = QStringLiteral("一致") + base;
        {
            auto w = mainWindow();
            QVERIFY2(w, "sa cannot log in");
            accountsets::create(*w->connection(), {base, name, QString()}, kvtest::TestServer::templateFile());
        }
        const QString bak = m_home.path() + QLatin1Char('/') + base + QStringLiteral(".BAK");
        QCOMPARE(runBackup(cluster().address(QStringLiteral("sa"), kSaPassword), base, bak).message, QStringLiteral("备份账套成功!"));
        QVERIFY(!sql(QStringLiteral("CREATE ROLE teller LOGIN PASSWORD 'pw-teller'; GRANT SELECT ON sp_qrn_ztxxb TO teller")).isNull());
        QVERIFY(!sql(QStringLiteral("CREATE ROLE dave LOGIN PASSWORD 'pw-dave'; GRANT teller TO dave; ALTER ROLE dave SET role = 'teller'"))
                     .isNull());
        QCOMPARE(sessionOf(login, password), login + QStringLiteral("/teller"));
        if (!setUp.isEmpty())
            QVERIFY(!sql(setUp).isNull());
        if (!setUpInSet.isEmpty())
            QVERIFY(!sql(setUpInSet, base.toLower()).isNull());
        // A row saved after the backup: a restore that ran would take it away.
        QVERIFY(!sql(QStringLiteral("insert into sp_dwb (dwmc) values ('箱')"), base.toLower()).isNull());
        const QString stamp = sql(QStringLiteral("select count(*) || ':' || string_agg(dwmc, ',') from sp_dwb"), base.toLower());
        // The login works on the set at another computer meanwhile: a refusal ends no session.
        Database other;
        QVERIFY(other.open(cluster().address(login, password), base));

        const QString out = m_home.path() + QLatin1Char('/') + base + QStringLiteral("-out.BAK");
        QStringList texts;
        if (action == QLatin1String("login")) {
            QVERIFY(!this->login(login, password, &texts));
        } else {
            auto w = windowAs(login, password);
            QVERIFY2(w, "the login cannot open the window");
            texts = action == QLatin1String("create")   ? job(*w, action, made, QStringLiteral("新建") + made)
                    : action == QLatin1String("modify") ? job(*w, action, base, QStringLiteral("改名") + base)
                    : action == QLatin1String("backup") ? job(*w, action, base, out)
                                                        : job(*w, action, base, bak);
        }
        QCOMPARE(texts, expected);
        QVERIFY(databaseThere(base));
        QCOMPARE(listed(base), name);
        QVERIFY(!databaseThere(made));
        QCOMPARE(listed(made), QString());
        QVERIFY(!QFileInfo::exists(out));
        QCOMPARE(sql(QStringLiteral("select count(*) || ':' || string_agg(dwmc, ',') from sp_dwb"), base.toLower()), stamp);
        QVERIFY2(other.ping(), "a refused job ended another session on the set");
    }

    // A login that is a member of sa's role and of staff's, whose sessions act as staff by the server's
    // setting (with or without inheriting), does sa's jobs on sa's sets from mendrel as sa does: it
    // creates a set, which is sa's, renames, backs up, restores and deletes it. A login that may create
    // databases, whose sessions act as staff, logs in first on a new server: the list of account sets,
    // its name collation and the sets it creates are its own, not staff's, and it does every job on them.
    // A set's name collation that went missing is made again as the set's owner.
    void membersActAsTheOwner_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("setUp");  // {login}, {password}
        QTest::addColumn<QString>("owner");  // whose the list and the sets are
        QTest::newRow("a member of sa's and staff's roles acting as staff (INHERIT)")
            << "mix" << "CREATE ROLE {login} LOGIN INHERIT PASSWORD '{password}'; GRANT sa, staff TO {login}" << "sa";
        QTest::newRow("a member of sa's and staff's roles acting as staff (NOINHERIT)")
            << "mix" << "CREATE ROLE {login} LOGIN NOINHERIT PASSWORD '{password}'; GRANT sa, staff TO {login}" << "sa";
        QTest::newRow("a login that may create databases acting as staff, on a new server")
            << "maker"
            << "DROP TABLE IF EXISTS sp_qrn_ztxxb; DROP COLLATION IF EXISTS kv_name; "
               "CREATE ROLE {login} LOGIN CREATEDB PASSWORD '{password}'; GRANT CREATE ON SCHEMA public TO {login}; GRANT staff TO {login}"
            << "maker";
    }
    void membersActAsTheOwner()
    {
        QFETCH(QString, login);
        QFETCH(QString, setUp);
        QFETCH(QString, owner);
        const QString password = QStringLiteral("pw-") + login;
        const QString base = QStringLiteral("m") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        QVERIFY2(mainWindow(), "sa cannot log in");  // the list is there, sa's
        struct Cleanup {
            TestAcctmgrServer *t;
            QString base, login;
            ~Cleanup()
            {
                t->sql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(base));
                t->sql(QStringLiteral("DELETE FROM sp_qrn_ztxxb WHERE sjkmc = '%1'").arg(base));
                for (const QString &role : {login, QStringLiteral("staff")})
                    t->sql(QStringLiteral("DROP OWNED BY %1; DROP ROLE %1").arg(role));
            }
        } cleanup{this, base, login};
        QVERIFY(!sql(QStringLiteral("CREATE ROLE staff")).isNull());
        QVERIFY(!sql(setUp.replace(QStringLiteral("{login}"), login).replace(QStringLiteral("{password}"), password)).isNull());
        QVERIFY(!sql(QStringLiteral("ALTER ROLE %1 SET role = 'staff'").arg(login)).isNull());
        QCOMPARE(sessionOf(login, password), login + QStringLiteral("/staff"));

        const auto window = windowAs(login, password);
        QVERIFY2(window, "the login cannot open the window");
        Tsp_servermain_frm &w = *window;
        QCOMPARE(sql(QStringLiteral("select pg_get_userbyid(relowner) from pg_class where relname = 'sp_qrn_ztxxb'")), owner);
        QCOMPARE(masterCollationOwner(), owner);
        QCOMPARE(ownedBy(QStringLiteral("staff")), QStringLiteral("0"));

        const QString name = QStringLiteral("成员") + base;
        QCOMPARE(job(w, QStringLiteral("create"), base, name), QStringList{QStringLiteral("还要添加数据吗?")});
        QVERIFY(databaseThere(base));
        QCOMPARE(listed(base), name);
        QCOMPARE(sql(QStringLiteral("select pg_get_userbyid(datdba) from pg_database where datname = '%1'").arg(base)), owner);
        QCOMPARE(ownedByOthers(base, owner), QString());
        // A set without its name collation (made by an earlier version): the login's next session on
        // it makes it as the owner.
        QVERIFY(!sql(QStringLiteral("DROP COLLATION kv_name"), base).isNull());

        QCOMPARE(job(w, QStringLiteral("modify"), base, QStringLiteral("改名") + base), QStringList());
        QCOMPARE(listed(base), QStringLiteral("改名") + base);

        const QString bak = m_home.path() + QLatin1Char('/') + base + QStringLiteral(".BAK");
        QCOMPARE(job(w, QStringLiteral("backup"), base, bak),
                 (QStringList{QStringLiteral("备份账套可能要较长的时间,真的要备份账套吗?"), QStringLiteral("备份账套成功!")}));
        QVERIFY(archive::isArchive(bak));
        QCOMPARE(sql(QStringLiteral("select coalesce(string_agg(pg_get_userbyid(collowner), ','), 'none') from pg_collation "
                                    "where collname = 'kv_name' and collnamespace = 'public'::regnamespace"), base),
                 owner);
        QVERIFY(!sql(QStringLiteral("insert into sp_dwb (dwmc) values ('箱')"), base).isNull());
        // The login works on the set at another computer meanwhile: the restore and the delete end
        // that session as the owner, whose right that is.
        Database other;
        QVERIFY(other.open(cluster().address(login, password), base));
        QCOMPARE(job(w, QStringLiteral("restore"), base, bak),
                 (QStringList{QStringLiteral("恢复账套可能要较长的时间,恢复账套前请先备份好账套,以防数据丢失,真的要恢复账套吗?"),
                              QStringLiteral("恢复账套成功!")}));
        QVERIFY2(!other.ping(), "the restore left the login's other session on the set");
        QCOMPARE(sql(QStringLiteral("select count(*) from sp_dwb"), base), QStringLiteral("0"));
        QCOMPARE(ownedByOthers(base, owner), QString());

        QVERIFY(other.open(cluster().address(login, password), base));
        QCOMPARE(job(w, QStringLiteral("delete"), base, QString()),
                 QStringList{QStringLiteral("删除账套将会删除每个账套对应的数据库,数据将不能恢复,真的要删除这个账套吗?")});
        QVERIFY2(!other.ping(), "the delete left the login's other session on the set");
        QVERIFY(!databaseThere(base));
        QCOMPARE(listed(base), QString());
        QCOMPARE(rowOf(w.grid(), base), -1);
    }
};

QTEST_MAIN(TestAcctmgrServer)
#include "test_acctmgr_server.moc"
