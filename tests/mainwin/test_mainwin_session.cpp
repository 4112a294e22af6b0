// Main window on a real session connection: the exit question, 重新登录 and the keep-alive with its
// reconnect prompt (the session's backend ended on PostgreSQL, the connection lost on SQLite).
#include "fakeforms.h"
#include "testdb.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/mainwin/aab_frm.h"
#include "shell/mainwin/desktop.h"
#include "shell/mainwin/main_frm.h"
#include "shell/mainwin/menudata.h"
#include "shell/formregistry.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <memory>

using namespace kv;

namespace {

int logoutRows(Database &db)
{
    return db.scalar(QStringLiteral("select count(*) from sp_czrzb where nrms = ?"), {QStringLiteral("退出系统")}).toInt();
}

// Counts how often a reconnect prompt is shown.
class PromptCounter : public QObject {
public:
    int shows = 0;
protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<Tsp_aab_frm *>(o))
            ++shows;
        return false;
    }
};

// Makes the account set unreachable for new connections and back.
class Outage {
public:
    explicit Outage(kvtest::FreshAccountSet &a) : m_a(a) {}
    // Ends the session connection's server side as a pulled cable would.
    void cut()
    {
        if (m_a.db().engine() == Engine::Postgres) {
            const QVariant pid = SessionDb().scalar(QStringLiteral("select pg_backend_pid()"));
            m_a.db().exec(QStringLiteral("select pg_terminate_backend(?)"), {pid});
        } else {
            SessionDb().close();
        }
    }
    void block(bool on)
    {
        if (m_a.db().engine() == Engine::Postgres) {
            // A database cannot refuse connections from a session on itself: ask from master.
            Database master;
            if (!master.open(m_a.server(), Database::masterName()))
                throw DbError(QStringLiteral("master"));
            master.exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS %2")
                              .arg(quoteIdentifier(m_a.name()), on ? QStringLiteral("false") : QStringLiteral("true")));
        } else {
            const QString file = m_a.server().dataDir + QLatin1Char('/') + m_a.name() + QStringLiteral(".db");
            if (on)
                QFile::rename(file, file + QStringLiteral(".away"));
            else
                QFile::rename(file + QStringLiteral(".away"), file);
        }
    }
private:
    kvtest::FreshAccountSet &m_a;
};

// Set in a process the test starts to hold a set open with saves in its log until it is killed:
// "<folder>|<set>".
constexpr const char *kHolderVariable = "KV_TEST_HOLD_SET";

void insertGoods(Database &db, int n)
{
    Transaction tx(db);
    for (int i = 0; i < n; ++i)
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, ?, ?)"),
                {QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i), QStringLiteral("个"),
                 QStringLiteral("N")});
    tx.commit();
}

// The set put in place of another in these tests: 300 partners and no goods, checkpointed and closed.
void addPartnersAndClose(Database &db)
{
    Transaction tx(db);
    for (int i = 0; i < 300; ++i)
        db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, flbh, flmc, dh, ty) values (?, ?, '', '', '1', 'N')"),
                {QStringLiteral("DW%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("单位%1").arg(i)});
    tx.commit();
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.close();
}

int rowCount(Database &db, const char *table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The holding process: opens the set, saves 400 goods, says so and waits to be killed.
int holdSetWithSaves()
{
    const QStringList where = qEnvironmentVariable(kHolderVariable).split(QLatin1Char('|'));
    static Database db;
    if (where.size() != 2 || !db.open(ServerAddress::embedded(where.at(0)), where.at(1)))
        return 2;
    insertGoods(db, 400);
    std::fputs("saved\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// A list of the set's partners, read when it opens as the lists read theirs, and read again in
// place after a reconnect, its current partner current again; what that read could not keep is
// `note`.
class PartnerList : public QWidget, public ReadsAgain {
public:
    PartnerList()
    {
        setWindowTitle(QStringLiteral("往来单位"));
        grid = new ListGrid(this);
        GridColumn code;
        code.field = QStringLiteral("wldwbh");
        code.title = QStringLiteral("单位编号");
        grid->setColumns({code});
        read();
    }
    Outcome readAgain() override
    {
        ++reads;
        const QString current = grid->currentValue(QStringLiteral("wldwbh")).toString();
        read();
        for (int i = 0; i < grid->rowCount(); ++i)
            if (grid->value(i, QStringLiteral("wldwbh")).toString() == current)
                grid->setCurrentRow(i);
        return {Outcome::Whole, {}, note};
    }
    QStringList codes() const
    {
        QStringList out;
        for (int i = 0; i < grid->rowCount(); ++i)
            out << grid->value(i, QStringLiteral("wldwbh")).toString();
        return out;
    }
    ListGrid *grid;
    QString note;
    int reads = 0;

private:
    void read() { grid->load(SessionDb(), QStringLiteral("select wldwbh from sp_wldwb order by wldwbh")); }
};
constexpr int kPartnerListNumber = 99001;
const QString kPartnerListClass = QStringLiteral("Tsp_test_partners_frm");

} // namespace

class TestMainWinSession : public QObject {
    Q_OBJECT
    int m_terminated = 0;

private slots:
    void initTestCase()
    {
        kvtest::registerFakeForms();
        registerMainWindowForms();
        FormRegistry::instance().add(kPartnerListNumber, kPartnerListClass, OpenKind::MdiChild, [](QWidget *) { return new PartnerList; });
    }

    void init()
    {
        m_terminated = 0;
        desktop::setTerminator([this] { ++m_terminated; });
        CurrentUser = {kAdministrator, QStringLiteral("管理员"), QString()};
    }

    void cleanup()
    {
        SessionDb().close();
        desktop::setLauncher({});
        desktop::setTerminator([] {});
    }

    void exitQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps the program and writes nothing") << false;
        QTest::newRow("Yes writes one logout row") << true;
    }
    void exitQuestion()
    {
        QFETCH(bool, yes);
        KV_FRESH_ACCOUNT_SET(a);
        QVERIFY(SessionDb().open(a.server(), a.name()));
        auto main = std::make_unique<Tsp_main_frm>();
        main->startSession();
        main->keepAliveTimer().stop();
        ScriptedDialogs dialogs;
        dialogs.answers = {yes};
        main->menuAction(ActExit)->trigger();
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.first().text, QStringLiteral("真的要退出本系统吗?"));
        QCOMPARE(dialogs.shown.first().caption, QStringLiteral("信息框"));
        QVERIFY(dialogs.shown.first().question);
        QCOMPARE(main->isVisible(), !yes);
        QCOMPARE(logoutRows(a.db()), yes ? 1 : 0);
        if (yes) {
            const QString who = a.db().scalar(QStringLiteral("select czybh from sp_czrzb where nrms = ?"),
                                              {QStringLiteral("退出系统")}).toString();
            QCOMPARE(who, kAdministrator);
        }
        // A window closed with Yes is not asked again when it is destroyed.
        main.reset();
        QCOMPARE(dialogs.shown.size(), 1);
    }

    void relogin_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::newRow("new process started") << true;
        QTest::newRow("program cannot be started") << false;
    }
    void relogin()
    {
        QFETCH(bool, starts);
        KV_FRESH_ACCOUNT_SET(a);
        QVERIFY(SessionDb().open(a.server(), a.name()));
        auto main = std::make_unique<Tsp_main_frm>();
        main->startSession();
        main->keepAliveTimer().stop();
        QList<QPair<QString, QStringList>> started;
        desktop::setLauncher([&](const QString &p, const QStringList &args) {
            started << qMakePair(p, args);
            return starts;
        });
        ScriptedDialogs dialogs;
        main->menuAction(ActRelogin)->trigger();
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first, QCoreApplication::applicationFilePath());
        QVERIFY(QFileInfo(started.first().first).isAbsolute());
        QVERIFY(started.first().second.isEmpty());
        if (starts) {
            QVERIFY(dialogs.shown.isEmpty());  // no question
            QCOMPARE(logoutRows(a.db()), 1);
            QCOMPARE(m_terminated, 1);
            QVERIFY(!main->isVisible());
        } else {
            QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("无法重新启动程序!")});
            QCOMPARE(logoutRows(a.db()), 0);
            QCOMPARE(m_terminated, 0);
            QVERIFY(main->isVisible());
        }
        main.reset();
        QCOMPARE(logoutRows(a.db()), starts ? 1 : 0);
    }

    void keepAliveReconnects()
    {
        KV_FRESH_ACCOUNT_SET(a);
        QVERIFY(SessionDb().open(a.server(), a.name()));
        auto main = std::make_unique<Tsp_main_frm>();
        PromptCounter counter;
        qApp->installEventFilter(&counter);

        // Before the window is shown the keep-alive does nothing, connection or not.
        SessionDb().close();
        main->keepAliveTick();
        QCOMPARE(counter.shows, 0);
        QVERIFY(SessionDb().open(a.server(), a.name()));

        main->startSession();
        main->keepAliveTimer().stop();
        main->keepAliveTick();  // a working connection: nothing happens
        QCOMPARE(counter.shows, 0);

        Outage outage(a);
        outage.cut();
        ScriptedDialogs dialogs;
        bool driven = false;
        QString failure;
        QTimer::singleShot(0, this, [&] {
            Tsp_aab_frm *prompt = sp_aab_frm;
            if (!prompt || QApplication::activeModalWidget() != prompt) {
                failure = QStringLiteral("no prompt");
                return;
            }
            if (prompt->windowTitle() != QStringLiteral("提示信息"))
                failure = QStringLiteral("caption");
            if (!qEnvironmentVariable("KV_SHOT_DIR").isEmpty())
                prompt->grab().save(qEnvironmentVariable("KV_SHOT_DIR") + QStringLiteral("/reconnect_prompt.png"));
            // Another tick while it is up: no second prompt.
            main->keepAliveTick();
            if (main->findChildren<Tsp_aab_frm *>().size() != 1)
                failure = QStringLiteral("second prompt");
            // Escape does not close it.
            QTest::keyClick(prompt, Qt::Key_Escape);
            if (!prompt->isVisible())
                failure = QStringLiteral("closed by Escape");
            // Server still unreachable: a message, and the prompt stays.
            try {
                outage.block(true);
                prompt->connectButton()->click();
                outage.block(false);
            } catch (const DbError &e) {
                failure = e.message();
                prompt->quitButton()->click();
                return;
            }
            if (dialogs.texts() != QStringList{QStringLiteral("数据库连接失败!")} || !prompt->isVisible())
                failure = QStringLiteral("failed reconnect: ") + dialogs.texts().join(QLatin1Char(','));
            prompt->connectButton()->click();
            driven = true;
        });
        main->keepAliveTick();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(driven);
        QCOMPARE(counter.shows, 1);
        QVERIFY(!sp_aab_frm);
        QVERIFY(main->keepAliveTimer().isActive());
        // The same session object works again.
        QVERIFY(SessionDb().ping());
        SessionDb().exec(QStringLiteral("insert into sp_czrzb (czrq, czybh, czyxm, nrms) values (?, ?, ?, ?)"),
                         {QDateTime::currentDateTime(), QStringLiteral("00000"), QStringLiteral("管理员"),
                          QStringLiteral("测试")});
        QCOMPARE(a.db().scalar(QStringLiteral("select count(*) from sp_czrzb where nrms = ?"), {QStringLiteral("测试")})
                     .toInt(), 1);
        QCOMPARE(m_terminated, 0);

        // Lost again and 退出: the program ends without the exit question.
        main->keepAliveTimer().stop();
        outage.cut();
        QTimer::singleShot(0, this, [&] {
            if (sp_aab_frm)
                sp_aab_frm->quitButton()->click();
        });
        main->keepAliveTick();
        QCOMPARE(counter.shows, 2);
        QCOMPARE(m_terminated, 1);
        QCOMPARE(dialogs.shown.size(), 1);  // only the earlier failure message
        qApp->removeEventFilter(&counter);
    }

    // The embedded server's file removed, or another put in its place (a restore by another program),
    // while the session holds the old one open: the engine would answer on from the old file, so the
    // keep-alive compares the file with the one opened and offers the reconnect, after which the
    // session reads the file now there.
    void keepAliveNoticesTheFileGone_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("another file in its place") << true;
        QTest::newRow("the file removed") << false;
    }
    void keepAliveNoticesTheFileGone()
    {
        QFETCH(bool, replaced);
        if (kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's; keepAliveReconnects covers the server's");
        KV_FRESH_ACCOUNT_SET(a);
        QVERIFY(SessionDb().open(a.server(), a.name()));
        auto main = std::make_unique<Tsp_main_frm>();
        main->startSession();
        main->keepAliveTimer().stop();
        PromptCounter counter;
        qApp->installEventFilter(&counter);
        main->keepAliveTick();
        QCOMPARE(counter.shows, 0);

        const QString file = SessionDb().filePath();
        const QString marker = QStringLiteral("另一个文件");
        a.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        a.db().close();
        if (replaced) {
            // A copy with a row of its own takes the file's place.
            const QString copy = file + QStringLiteral(".copy");
            QVERIFY(QFile::copy(file, copy));
            {
                Database other;
                QVERIFY(other.openFile(copy, false));
                other.exec(QStringLiteral("insert into sp_czrzb (czrq, czybh, czyxm, nrms) values (?, ?, ?, ?)"),
                           {QDateTime::currentDateTime(), QStringLiteral("00000"), QStringLiteral("管理员"), marker});
            }
            QVERIFY(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()) == 0);
        } else {
            for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QString()})
                QFile::remove(file + suffix);
        }
        // The old file still answers a plain read.
        QVERIFY(SessionDb().scalar(QStringLiteral("select 1")).isValid());

        bool prompted = false;
        QTimer::singleShot(0, this, [&] {
            prompted = sp_aab_frm && QApplication::activeModalWidget() == sp_aab_frm;
            if (!sp_aab_frm)
                return;
            if (replaced)
                sp_aab_frm->connectButton()->click();
            else
                sp_aab_frm->quitButton()->click();
        });
        main->keepAliveTick();
        QVERIFY2(prompted, "the keep-alive offered no reconnect");
        QCOMPARE(counter.shows, 1);
        qApp->removeEventFilter(&counter);
        if (!replaced) {
            QCOMPARE(m_terminated, 1);
            return;
        }
        QCOMPARE(m_terminated, 0);
        QVERIFY(!sp_aab_frm);
        QVERIFY(main->keepAliveTimer().isActive());
        QCOMPARE(SessionDb().scalar(QStringLiteral("select count(*) from sp_czrzb where nrms = ?"), {marker}).toInt(), 1);
        main->keepAliveTimer().stop();
    }

    // After 连接 the database may have changed under the open windows (another session deleted and
    // added rows, a restore ended the sessions) or be another set (a file moved into the path while
    // the connection was lost). Each window reads again: one that can does so in place (the same
    // window, its current row kept), any other is closed and opened again from its menu entry; in
    // the order they were opened and the active one active. One message tells what was not kept:
    // the windows opened again, and what a window's own read says. A modal form over a list (an
    // entry form) up at the reconnect keeps its list as it was until the form is closed.
    void reconnectReadsEveryWindowAgain_data()
    {
        QTest::addColumn<bool>("anotherFile");  // else the same set, changed by another session
        QTest::addColumn<bool>("modalUp");
        QTest::addColumn<QString>("note");      // what the partner list's read says
        QTest::newRow("another set moved in") << true << false << QString();
        QTest::newRow("another set moved in, a modal form over a list") << true << true << QString();
        QTest::newRow("the same set changed meanwhile") << false << false << QString();
        QTest::newRow("the same set changed, a modal form over a list") << false << true << QString();
        QTest::newRow("the same set changed, the list tells what it dropped") << false << false << QStringLiteral("“往来单位”中还没有保存的修改已经放弃");
    }
    void reconnectReadsEveryWindowAgain()
    {
        QFETCH(bool, anotherFile);
        QFETCH(bool, modalUp);
        QFETCH(QString, note);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        KV_FRESH_ACCOUNT_SET(a);
        for (const char *code : {"OLD1", "OLD2", "OLD3"})
            a.db().exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, flbh, flmc, dh, ty) values (?, ?, '', '', '1', 'N')"),
                        {QString::fromLatin1(code), QStringLiteral("旧单位")});
        QVERIFY(SessionDb().open(a.server(), a.name()));
        auto main = std::make_unique<Tsp_main_frm>();
        main->startSession();
        main->keepAliveTimer().stop();
        const FormEntry *other = nullptr;
        for (const FormEntry &e : FormRegistry::instance().entries())
            if (e.kind == OpenKind::MdiChild && e.number != kPartnerListNumber && !other)
                other = &e;
        QVERIFY(other);
        main->openMenuItem(kPartnerListNumber);
        main->openMenuItem(other->number);
        const QString otherTitle = main->openChild(other->className)->windowTitle();
        // The partner list active, the other window opened after it.
        main->mdiArea()->setActiveSubWindow(main->openChild(kPartnerListClass));
        const auto windows = [&] {
            QStringList titles;
            for (QMdiSubWindow *w : main->mdiArea()->subWindowList(QMdiArea::CreationOrder))
                titles << w->windowTitle() + (w == main->mdiArea()->activeSubWindow() ? QStringLiteral(" (active)") : QString());
            return titles;
        };
        const QStringList before = windows();
        QCOMPARE(before.size(), 3);  // the main page and the two lists
        QVERIFY(before.at(1).endsWith(QStringLiteral(" (active)")));
        QPointer<PartnerList> partners = static_cast<PartnerList *>(main->openChild(kPartnerListClass)->widget());
        QPointer<QWidget> oldOther = main->openChild(other->className)->widget();
        partners->note = note;
        partners->grid->setCurrentRow(2);
        QCOMPARE(partners->codes(), (QStringList{QStringLiteral("OLD1"), QStringLiteral("OLD2"), QStringLiteral("OLD3")}));

        if (anotherFile) {
            const QString file = SessionDb().filePath();
            kvtest::FreshAccountSet moved;
            QVERIFY2(moved.ok(), qPrintable(moved.error()));
            addPartnersAndClose(moved.db());
            const QString from = moved.server().dataDir + QLatin1Char('/') + moved.name() + QStringLiteral(".db");
            QVERIFY(::rename(QFile::encodeName(from).constData(), QFile::encodeName(file).constData()) == 0);
        } else {
            // The session ended (as a restore ends it on the server), another deletes and adds.
            Outage(a).cut();
            a.db().exec(QStringLiteral("delete from sp_wldwb where wldwbh = ?"), {QStringLiteral("OLD1")});
            a.db().exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, flbh, flmc, dh, ty) values (?, ?, '', '', '1', 'N')"),
                        {QStringLiteral("NEW1"), QStringLiteral("新单位")});
        }
        ScriptedDialogs dialogs;
        const auto reconnect = [&] {
            QTimer::singleShot(0, this, [&] {
                if (sp_aab_frm)
                    sp_aab_frm->connectButton()->click();
            });
            main->keepAliveTick();
            main->keepAliveTimer().stop();
        };
        const auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        };
        if (modalUp) {
            // The keep-alive fires while the form is up, a child of its list as an entry form is.
            QPointer<QDialog> form = new QDialog(partners);
            bool keptWhileUp = false;
            QTimer::singleShot(0, this, [&] {
                reconnect();
                settle();
                keptWhileUp = partners && partners->reads == 0 && oldOther && partners->codes().size() == 3;
                if (form)
                    form->accept();
            });
            form->exec();
            QVERIFY2(form && partners, "the list went from under the modal form");
            QVERIFY2(keptWhileUp, "the lists were read again under the modal form");
            delete form.data();
            QTRY_VERIFY(!oldOther);  // read again once the form is closed
        } else {
            reconnect();
        }
        QVERIFY(!sp_aab_frm);
        QCOMPARE(m_terminated, 0);
        settle();

        QCOMPARE(windows(), before);
        QVERIFY2(partners, "the list that reads in place was opened again");
        QCOMPARE(partners->reads, 1);
        QVERIFY2(!oldOther, "the other window was not opened again");
        QCOMPARE(main->openChild(kPartnerListClass)->widget(), partners.data());
        if (anotherFile) {
            QCOMPARE(partners->grid->rowCount(), 300);
            QCOMPARE(partners->grid->currentValue(QStringLiteral("wldwbh")).toString(), QStringLiteral("DW000"));
        } else {
            QCOMPARE(partners->codes(), (QStringList{QStringLiteral("NEW1"), QStringLiteral("OLD2"), QStringLiteral("OLD3")}));
            QCOMPARE(partners->grid->currentValue(QStringLiteral("wldwbh")).toString(), QStringLiteral("OLD3"));
        }
        // One message: the database's rows shown, then each window's note in order.
        QStringList told;
        for (const QString &t : dialogs.texts())
            if (t.startsWith(QStringLiteral("数据库已经重新连接")))
                told << t;
        QStringList lines{QStringLiteral("数据库已经重新连接,各窗口显示的是数据库中现在的数据。")};
        if (!note.isEmpty())
            lines << note;
        lines << QStringLiteral("“%1”已经重新打开,原来的查询条件、当前行和还没有保存的修改没有保留!").arg(otherTitle);
        QCOMPARE(told, QStringList{lines.join(QLatin1Char('\n'))});
    }

    // Another file put in place (a new inode at the path) while the session's log holds saves that
    // are not in its file yet. SQLite would lay that log over the file now at the path; the reconnect
    // opens that file with its own rows only, and what the session held (its file and its log) is kept
    // beside it under the names the message gives, from which SQLite opens the set as the session
    // left it. Another program may open the path first: it sets the log aside and tells that the
    // program still holding the file before keeps it when it lets go, and the session's reconnect
    // finds the log there and adds the copy of its file under the name told.
    void reconnectKeepsTheReplacedFilesLog_data()
    {
        QTest::addColumn<QString>("putInPlace");  // another set, or a copy of the file alone (without its log)
        QTest::addColumn<bool>("anotherStartFirst");
        QTest::newRow("another set moved in") << "set" << false;
        QTest::newRow("a copy of the file alone moved in") << "copy" << false;
        QTest::newRow("another set, another program opens it first") << "set" << true;
    }
    void reconnectKeepsTheReplacedFilesLog()
    {
        QFETCH(QString, putInPlace);
        QFETCH(bool, anotherStartFirst);
        if (kvtest::wantsPostgres())
            QSKIP("the log is the embedded server's");
        KV_FRESH_ACCOUNT_SET(a);
        const auto count = rowCount;
        const auto readAll = fileBytes;
        // The set's file holds its tables; what the session saves next stays in its log.
        a.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QVERIFY(SessionDb().open(a.server(), a.name()));
        auto main = std::make_unique<Tsp_main_frm>();
        main->startSession();
        main->keepAliveTimer().stop();
        insertGoods(SessionDb(), 400);
        const QString file = SessionDb().filePath();
        const QByteArray sessionLog = readAll(file + QStringLiteral("-wal"));
        QVERIFY(sessionLog.size() > 32 * 1024);

        const auto addPartners = addPartnersAndClose;
        QString replacement;
        std::unique_ptr<kvtest::FreshAccountSet> other;
        if (putInPlace == QLatin1String("set")) {
            other = std::make_unique<kvtest::FreshAccountSet>();
            QVERIFY2(other->ok(), qPrintable(other->error()));
            addPartners(other->db());
            replacement = other->server().dataDir + QLatin1Char('/') + other->name() + QStringLiteral(".db");
        } else {
            replacement = file + QStringLiteral(".copy");
            QVERIFY(QFile::copy(file, replacement));
            Database copy;
            QVERIFY(copy.openFile(replacement, false));
            addPartners(copy);
        }
        QVERIFY(!QFileInfo::exists(replacement + QStringLiteral("-wal")));
        QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file).constData()) == 0);

        const QString keptPrefix = a.name() + QStringLiteral("-被替换前-");
        const QDir folder(a.server().dataDir);
        const auto keptFiles = [&] { return folder.entryList({keptPrefix + QLatin1Char('*')}, QDir::Files); };
        QString logOnlyNotice;
        if (anotherStartFirst) {
            Database start;
            QVERIFY(start.open(a.server(), a.name()));
            QCOMPARE(count(start, "sp_wldwb"), 300);
            QCOMPARE(count(start, "sp_spb"), 0);
            logOnlyNotice = start.setAsideNotice();
            const QStringList kept = keptFiles();
            QCOMPARE(kept.size(), 2);  // the log and its index, no copy: this program holds no old file
            QVERIFY(kept.first().endsWith(QStringLiteral(".db-shm")) && kept.last().endsWith(QStringLiteral(".db-wal")));
            QCOMPARE(logOnlyNotice, QStringLiteral("数据库文件%1已被替换。\n替换前的文件已不在原处,但还有程序打开着它;"
                                                   "它的日志(其中有还没写入那个文件的数据)另存为同一文件夹中的%2。\n"
                                                   "那个程序退出或重新连接时会把替换前的文件另存为%3,两者合起来就是替换前的账套;"
                                                   "那个程序如果被强行结束,替换前的文件就丢失了,日志中的数据也不能再用。\n现在连接的是替换后的文件。")
                                        .arg(file, kept.last(), kept.last().chopped(4)));
        }

        ScriptedDialogs dialogs;
        QTimer::singleShot(0, this, [&] {
            if (sp_aab_frm)
                sp_aab_frm->connectButton()->click();
        });
        main->keepAliveTick();
        QVERIFY(!sp_aab_frm);
        QCOMPARE(m_terminated, 0);
        main->keepAliveTimer().stop();
        // The session reads the file put in place, and only its rows.
        QVERIFY(SessionDb().ping());
        QCOMPARE(count(SessionDb(), "sp_wldwb"), 300);
        QCOMPARE(count(SessionDb(), "sp_spb"), 0);

        // The old file and its log, named in the message.
        const QStringList kept = keptFiles();
        QCOMPARE(kept.size(), 3);
        const QString keptFile = folder.filePath(kept.at(0)), keptLog = folder.filePath(kept.at(2));
        QVERIFY(keptFile.endsWith(QStringLiteral(".db")) && keptLog == keptFile + QStringLiteral("-wal"));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("数据库文件%1已被替换。\n替换前的文件另存为同一文件夹中的%2,"
                                                             "它的日志(其中有还没写入那个文件的数据)另存为%3。\n"
                                                             "两者合起来就是替换前的账套,保存过的数据都在其中,没有丢失。\n现在连接的是替换后的文件。")
                                                  .arg(file, kept.at(0), kept.at(2))});
        QCOMPARE(readAll(keptLog), sessionLog);

        // Every connection closed: the file put in place stores its own rows, whole.
        main.reset();
        SessionDb().close();
        a.db().close();
        {
            Database put;
            QVERIFY(put.open(a.server(), a.name()));
            QCOMPARE(put.setAsideNotice(), QString());
            QCOMPARE(count(put, "sp_wldwb"), 300);
            QCOMPARE(count(put, "sp_spb"), 0);
            QCOMPARE(put.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        }
        // SQLite opens the kept file with its kept log as the set the session left: its 400 goods.
        Database old;
        QVERIFY(old.openFile(keptFile, false));
        QCOMPARE(count(old, "sp_spb"), 400);
        QCOMPARE(count(old, "sp_wldwb"), 0);
        QCOMPARE(old.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    }

    // A program held the set with saves in its log and ended without closing it (killed). When
    // another set was moved into place meanwhile, the log it left is the old file's: the next start
    // opens the set put in place with its own rows only, the log kept beside it as the message says.
    // When the file stayed, the log is its own and the start applies it: the saves are there.
    void laterStartSetsAsideTheLogAnEndedProgramLeft_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("another set moved in") << true;
        QTest::newRow("the file stayed") << false;
    }
    void laterStartSetsAsideTheLogAnEndedProgramLeft()
    {
        QFETCH(bool, replaced);
        if (kvtest::wantsPostgres())
            QSKIP("the log is the embedded server's");
        KV_FRESH_ACCOUNT_SET(a);
        a.db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        a.db().close();
        const QString file = a.server().dataDir + QLatin1Char('/') + a.name() + QStringLiteral(".db");
        // The file as the holder finds it, moved aside later (the administrator still has it).
        const QString aside = file + QStringLiteral(".aside");
        QVERIFY(QFile::copy(file, aside));
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kHolderVariable), a.server().dataDir + QLatin1Char('|') + a.name());
        holder.setProcessEnvironment(env);
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), {});
        while (!holder.canReadLine())
            QVERIFY2(holder.waitForReadyRead(120000), "the holding program did not save");
        QCOMPARE(holder.readLine().trimmed(), QByteArray("saved"));
        const QByteArray heldLog = fileBytes(file + QStringLiteral("-wal"));
        QVERIFY(heldLog.size() > 32 * 1024);

        kvtest::FreshAccountSet other;
        QVERIFY2(other.ok(), qPrintable(other.error()));
        if (replaced) {
            addPartnersAndClose(other.db());
            const QString replacement = other.server().dataDir + QLatin1Char('/') + other.name() + QStringLiteral(".db");
            QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file).constData()) == 0);
        }
        holder.kill();
        QVERIFY(holder.waitForFinished(60000));
        if (!replaced) {
            Database start;
            QVERIFY(start.open(a.server(), a.name()));
            QCOMPARE(start.setAsideNotice(), QString());
            QCOMPARE(rowCount(start, "sp_spb"), 400);
            QCOMPARE(QDir(a.server().dataDir).entryList({a.name() + QStringLiteral("-被替换前-*")}, QDir::Files), QStringList());
            return;
        }
        {
            Database start;
            QVERIFY(start.open(a.server(), a.name()));
            QCOMPARE(rowCount(start, "sp_wldwb"), 300);
            QCOMPARE(rowCount(start, "sp_spb"), 0);
            const QStringList kept = QDir(a.server().dataDir).entryList({a.name() + QStringLiteral("-被替换前-*")}, QDir::Files);
            QCOMPARE(kept.size(), 2);  // the log and its index
            QVERIFY(kept.last().endsWith(QStringLiteral(".db-wal")));
            QCOMPARE(start.setAsideNotice(), QStringLiteral("数据库文件%1已被替换。\n替换前的文件已不在原处,也没有留下副本;"
                                                            "它的日志(其中有还没写入那个文件的数据)另存为同一文件夹中的%2。\n"
                                                            "这个日志只能和替换前的那个文件一起用:把那个文件改名为%3,放在同一文件夹中,"
                                                            "两者合起来就是替换前的账套。替换前的文件如果已被删除(例如被移入的文件覆盖),"
                                                            "它的数据和日志中的数据都已丢失。\n现在连接的是替换后的文件。")
                                                 .arg(file, kept.last(), kept.last().chopped(4)));
            QCOMPARE(fileBytes(a.server().dataDir + QLatin1Char('/') + kept.last()), heldLog);
            // As told: no copy was kept, and the file before under the name given, beside the log, is
            // the set the killed program left, with its saves.
            const QString keptFile = a.server().dataDir + QLatin1Char('/') + kept.last().chopped(4);
            QVERIFY(!QFileInfo::exists(keptFile));
            QVERIFY(QFile::rename(aside, keptFile));
            Database before;
            QVERIFY(before.openFile(keptFile, false));
            QCOMPARE(rowCount(before, "sp_spb"), 400);
        }
        // Closed and opened again: the file stores its own rows, whole, and nothing more is set aside.
        Database again;
        QVERIFY(again.open(a.server(), a.name()));
        QCOMPARE(again.setAsideNotice(), QString());
        QCOMPARE(rowCount(again, "sp_wldwb"), 300);
        QCOMPARE(rowCount(again, "sp_spb"), 0);
        QCOMPARE(again.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kHolderVariable))
        return holdSetWithSaves();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMainWinSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_mainwin_session.moc"
