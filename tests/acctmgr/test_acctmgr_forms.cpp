// mendrel's windows driven offscreen, with the dialog service answering: login, list, create, modify,
// delete, backup and restore with their file names and messages.

#include "fixture.h"
#include "progress_frm.h"
#include "rules.h"
#include "server01_frm.h"
#include "servermain_frm.h"
#include "servermainedit_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/settings.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <atomic>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace kv;
using namespace kv::acctmgr;

namespace {

// Runs f on the modal dialog of type T as soon as it is shown.
template <class T>
void whenShown(std::function<void(T *)> f)
{
    // The zero timer fires once an event loop runs, which is the dialog's own modal loop. So
    // whenShown has to be called before the click that opens the dialog: that click returns only
    // after the dialog is closed, and f must therefore close it. Locals captured by reference are
    // still alive then.
    QTimer::singleShot(0, [f] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY2(d, "the expected dialog is not shown");
        f(d);
    });
}

// Gives the row in the grid's data, which is not the row on screen (displayRow converts it), or -1
// when the set is not listed.
int rowOf(ListGrid *g, const QString &sjkmc)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, QStringLiteral("sjkmc")).toString() == sjkmc)
            return r;
    return -1;
}

// The questions and messages answered from the script; the file dialogs are the real ones.
class RealFileDialogs : public ScriptedDialogs {
public:
    bool openFile(QWidget *parent, FileDialogState &state) override
    {
        // Recorded before the dialog runs, so the list holds the state as the program asked for
        // it, without the user's choice.
        fileDialogs.append(state);
        return WidgetDialogs().openFile(parent, state);
    }
};

QString shotPath(const QString &name)
{
    // The engine is part of the file name, so a run on PostgreSQL does not overwrite the pictures
    // of an embedded run.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/acctmgr_%1_%2.png").arg(name, kvtest::engineName());
}

} // namespace

// Tests that need a server build their own TestServer and give the window under test a connection
// of its own, so they do not depend on each other's account sets. Shared between them are the
// settings folder and the process environment.
class TestAcctmgrForms : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_home;

    // The settings file names the test's server, as the installation's settings would.
    void writeSettings(const kvtest::TestServer &s)
    {
        // The environment belongs to the process, so these values also hold for later tests. They
        // must be set before the login window is built, as its server box is expected to show the
        // saved data source.
        qputenv("KORVANE_SETTINGS", QFile::encodeName(m_home.path() + QStringLiteral("/settings.ini")));
        qputenv("KORVANE_HOME", QFile::encodeName(m_home.path()));
        ConnectionSettings cs;
        if (s.server.engine == Engine::Sqlite) {
            cs.dataSource = QStringLiteral("(local)");
            qputenv("KORVANE_DB_DIR", QFile::encodeName(s.server.dataDir));
        } else {
            cs.dataSource = s.server.host;
            cs.port = QString::number(s.server.port);
            // The password is left out of the settings; the login test types it into the window.
            cs.login = s.server.login;
        }
        QVERIFY(SettingsFile::save(cs));
    }

private slots:
    void initTestCase()
    {
        // Runs before the tests. The function returns a reference to a setting shared by the
        // forms, so one assignment shortens the ticks for the whole run.
        ProgressForm::tickInterval() = 1;
    }

    void login()
    {
        KV_TEST_SERVER(s);
        writeSettings(s);
        ScriptedDialogs dialogs;
        Tsp_server01_frm w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("登录"));
        QCOMPARE(w.passwordEdit()->echoMode(), QLineEdit::Password);
        w.passwordEdit()->setText(QStringLiteral("ab1"));
        QCOMPARE(w.passwordEdit()->displayText(), QStringLiteral("***"));
        w.passwordEdit()->clear();
        QVERIFY(w.note()->toPlainText().startsWith(QStringLiteral("1、本软件用于在服务器端创建账")));
        QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
        if (s.server.engine == Engine::Postgres) {
            QCOMPARE(w.serverEdit()->text(), s.server.host);
            // A prefix makes the password differ from the right one whatever that is, even empty.
            // The server must really check passwords for this step to fail as expected. The window
            // has to stay open after the refusal, because the second attempt below uses it again.
            w.passwordEdit()->setText(QStringLiteral("wrong") + s.server.password);
            QTest::keyClick(w.passwordEdit(), Qt::Key_Return);
            QCOMPARE(dialogs.lastText(), text::kConnectFailed);
            QVERIFY(w.isVisible());
            w.passwordEdit()->setText(s.server.password);
        } else {
            QCOMPARE(w.serverEdit()->text(), QStringLiteral("(local)"));
        }
        w.grab().save(shotPath(QStringLiteral("login")));
        w.okButton()->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        auto master = w.takeConnection();
        QVERIFY(master && master->isOpen());
        // TestServer has already made this table, so its presence shows that the login reached the
        // same server, not that the login created it.
        QVERIFY(master->tableExists(schema::kMasterTable));
        if (s.server.engine == Engine::Sqlite)
            QCOMPARE(dialogs.shown.size(), 0);  // the embedded server needs no password
    }

    void quitBeforeLogin()
    {
        // No server is set up: quitting has to work without one, and it leaves no connection to
        // take.
        Tsp_server01_frm w;
        w.show();
        w.quitButton()->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.takeConnection());
    }

    void createModifyDelete()
    {
        KV_TEST_SERVER(s);
        // The first set exists before the window opens; the other two are created through it. All
        // three names are on the clean-up list from here on, so a failure halfway leaves nothing
        // behind unnoticed.
        const QString a = s.newName(), b = s.newName(), c = s.newName();
        s.create(a, QStringLiteral("总账") + a, QStringLiteral("原有"));
        // The window takes ownership of the connection it is given, so it gets a second one;
        // s.master stays with the fixture, which needs it for the clean-up.
        auto master = std::make_unique<Database>();
        QVERIFY(master->open(s.server, Database::masterName()));
        Tsp_servermain_frm w;
        w.setConnection(std::move(master));
        w.show();
        ListGrid *g = w.grid();
        QVERIFY(rowOf(g, a) >= 0);
        // Counted instead of assumed to be 1, since a shared PostgreSQL server may hold other
        // sets.
        const int before = g->rowCount();
        QCOMPARE(g->footerText(QStringLiteral("ztmc"), 0), QStringLiteral("记录数"));
        QCOMPARE(g->footerText(QStringLiteral("ztmc"), 1), QString::number(before));

        ScriptedDialogs dialogs;
        // Two sets in one go: "还要添加数据吗?" Yes empties the fields, No closes.
        dialogs.answers = {true, false};
        // The script inside plays four attempts: a taken name, a bad database name, a good pair
        // answered with Yes, and a second good pair answered with No, which closes the dialog and
        // lets the click below return.
        whenShown<Tsp_servermainadd_frm>([&](Tsp_servermainadd_frm *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("创建账套"));
            d->nameEdit()->setText(QStringLiteral("总账") + a);  // taken
            d->databaseEdit()->setText(b);
            QTest::keyClick(d->databaseEdit(), Qt::Key_Return);
            QCOMPARE(dialogs.lastText(), text::kNameTaken);
            // Each refused attempt has one wrong field only, so the message shows which check
            // spoke: first the name was taken and the database free, now the name is free and the
            // database is 1b.
            d->nameEdit()->setText(QStringLiteral("分账") + b);
            d->databaseEdit()->setText(QStringLiteral("1b"));
            d->okButton()->click();
            QCOMPARE(dialogs.lastText(), text::kDatabaseRule);
            d->databaseEdit()->setText(b);
            d->memoEdit()->setPlainText(QStringLiteral("第二个"));
            d->grab().save(shotPath(QStringLiteral("create")));
            d->okButton()->click();
            QCOMPARE(dialogs.lastText(), text::kAddMore);
            QVERIFY(d->isVisible());
            QVERIFY(d->nameEdit()->text().isEmpty() && d->databaseEdit()->text().isEmpty() && d->memoEdit()->toPlainText().isEmpty());
            d->nameEdit()->setText(QStringLiteral("第三") + c);
            d->databaseEdit()->setText(c);
            QTest::keyClick(d->nameEdit(), Qt::Key_Return);
        });
        w.button(QStringLiteral("create"))->click();
        QCOMPARE(g->rowCount(), before + 2);
        // New rows show at the end of the list.
        QCOMPARE(rowOf(g, b), before);
        // Rows count from 0, so the old count is the index of the first new row. With one set
        // before, b stands at 1, c at 2, and the footer says 3.
        QCOMPARE(rowOf(g, c), before + 1);
        QCOMPARE(g->footerText(QStringLiteral("ztmc"), 1), QString::number(before + 2));
        // The grid could show rows for databases that were not made, so the server is asked as
        // well.
        QVERIFY(accountsets::databaseExists(*w.connection(), b));
        QVERIFY(accountsets::databaseExists(*w.connection(), c));

        // Modify through a double-click: another set's name is refused, a new one is saved.
        g->setCurrentRow(rowOf(g, b));
        // Set up before the double-click, which returns only when the dialog has closed. The name
        // tried first belongs to c, so it must be refused although b itself does not have it.
        whenShown<Tsp_servermainupdate_frm>([&](Tsp_servermainupdate_frm *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改账套"));
            QCOMPARE(d->databaseEdit()->text(), b);
            QVERIFY(d->databaseEdit()->isReadOnly());
            QCOMPARE(d->memoEdit()->toPlainText(), QStringLiteral("第二个"));
            d->nameEdit()->setText(QStringLiteral("第三") + c);
            QTest::keyClick(d->nameEdit(), Qt::Key_Return);
            QCOMPARE(dialogs.lastText(), text::kNameTaken);
            QVERIFY(d->isVisible());
            d->nameEdit()->setText(QStringLiteral("改名") + b);
            d->okButton()->click();
        });
        // rowOf counts in the data, while the view needs the row as displayed, hence displayRow.
        // visualRect answers in viewport coordinates, so the mouse events below go to the viewport
        // and not to the view.
        const QRect cell = g->view()->visualRect(g->view()->model()->index(g->model()->displayRow(rowOf(g, b)), 0));
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(g->view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(g->value(rowOf(g, b), QStringLiteral("ztmc")).toString(), QStringLiteral("改名") + b);
        // Checked over the connection too, so the new name is known to be stored and not just
        // shown.
        QVERIFY(accountsets::nameTaken(*w.connection(), QStringLiteral("改名") + b));
        // Enter in the grid opens no dialog.
        bool modalOpened = false;
        // Should Enter open a dialog after all, keyClick would hang in its modal loop; this timer
        // closes it and notes the fact. It fires after 50 ms, within the 100 ms wait below, while
        // the captured flag still exists.
        QTimer::singleShot(50, [&modalOpened] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                modalOpened = true;
                m->close();
            }
        });
        g->view()->setFocus();
        QTest::keyClick(g->view(), Qt::Key_Return);
        QTest::qWait(100);
        QVERIFY(!modalOpened);

        // Reload (显示全部) reads the table again, ordered by database name.
        w.button(QStringLiteral("all"))->click();
        // The reload may move b from the end to its place in the order, so its row is looked up
        // again.
        QCOMPARE(g->value(rowOf(g, b), QStringLiteral("ztmc")).toString(), QStringLiteral("改名") + b);
        w.resize(760, 300);
        w.grab().save(shotPath(QStringLiteral("main")));

        // Delete: No keeps it; Yes drops the database and the row.
        g->setCurrentRow(rowOf(g, c));
        // The grid's row and the database must go together: after No the row is still there, after
        // Yes both are gone and the footer count follows.
        dialogs.answers = {false};
        w.button(QStringLiteral("delete"))->click();
        QCOMPARE(dialogs.lastText(), text::kDeleteQuestion);
        QVERIFY(rowOf(g, c) >= 0);
        dialogs.answers = {true};
        w.button(QStringLiteral("delete"))->click();
        QCOMPARE(rowOf(g, c), -1);
        QVERIFY(!accountsets::databaseExists(*w.connection(), c));
        QCOMPARE(g->footerText(QStringLiteral("ztmc"), 1), QString::number(g->rowCount()));
    }

    void emptyList()
    {
        KV_TEST_SERVER(s);
        auto master = std::make_unique<Database>();
        QVERIFY(master->open(s.server, Database::masterName()));
        Tsp_servermain_frm w;
        w.setConnection(std::move(master));
        w.show();
        // Empties the grid alone; the sets on the server stay, which matters on a shared one. The
        // buttons must therefore judge by the list shown.
        w.grid()->setRows(RowSet{});
        ScriptedDialogs dialogs;
        dialogs.answers = {true, true, true, true};
        // The order of the buttons is the order of the messages compared below. A question asked
        // in place of a message would find a Yes waiting and show up in the same list.
        for (const char *b : {"modify", "delete", "backup", "restore"})
            w.button(QString::fromLatin1(b))->click();
        QCOMPARE(dialogs.texts(), (QStringList{text::kNothingToModify, text::kNothingToDelete, text::kNothingToBackup,
                                               text::kNothingToRestore}));
    }

    void backupAndRestore()
    {
        KV_TEST_SERVER(s);
        const QString a = s.newName();
        s.create(a, QStringLiteral("总账"));
        auto master = std::make_unique<Database>();
        QVERIFY(master->open(s.server, Database::masterName()));
        Tsp_servermain_frm w;
        w.setConnection(std::move(master));
        // A fixed day makes the proposed file name predictable: the set 总账 on 13 December 2026
        // gives 总账20261213.
        w.setToday([] { return QDate(2026, 12, 13); });
        w.show();
        w.grid()->setCurrentRow(rowOf(w.grid(), a));
        // An empty name yields the temporary folder with its closing slash, so file names can be
        // appended directly.
        const QString dir = s.tempPath(QString());

        ScriptedDialogs dialogs;
        // No to the question: nothing.
        dialogs.answers = {false};
        w.button(QStringLiteral("backup"))->click();
        QCOMPARE(dialogs.texts(), QStringList{text::kBackupQuestion});
        QVERIFY(dialogs.fileDialogs.isEmpty());

        // The proposed name 总账20261213, completed to 总账20261213.BAK.
        dialogs.shown.clear();
        dialogs.answers = {true};
        dialogs.files = {dir + QStringLiteral("总账20261213")};
        w.button(QStringLiteral("backup"))->click();
        // Clearing shown does not clear fileDialogs, so a count of 1 also confirms that the
        // refused backup above opened none.
        QCOMPARE(dialogs.fileDialogs.size(), 1);
        QCOMPARE(dialogs.fileDialogs[0].title, QStringLiteral("备份账套"));
        QCOMPARE(dialogs.fileDialogs[0].fileName, QStringLiteral("总账20261213"));
        QCOMPARE(dialogs.fileDialogs[0].filter, QStringLiteral("*.BAK|*.BAK|所有文件|*.*"));
        QCOMPARE(dialogs.fileDialogs[0].filterIndex, 1);
        QCOMPARE(dialogs.lastText(), text::kBackupDone);
        const QString bak = dir + QStringLiteral("总账20261213.BAK");
        QVERIFY(archive::isArchive(bak));

        // The same name again: No to overwriting leaves the file and runs no backup.
        {
            // The row 箱 is added after the first backup, so a backup run by mistake would differ
            // from the bytes kept below. It is also the mark the later restore must bring back.
            // The block ends this connection before the next backup starts.
            Database db;
            QVERIFY(db.open(s.server, a));
            db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("箱")});
        }
        const QDateTime stamp = QFileInfo(bak).lastModified();
        QFile f(bak);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray old = f.readAll();
        f.close();
        dialogs.shown.clear();
        // The first answer goes to the backup question, the second to the overwrite question.
        dialogs.answers = {true, false};
        dialogs.files = {bak};
        w.button(QStringLiteral("backup"))->click();
        QCOMPARE(dialogs.texts(), (QStringList{text::kBackupQuestion, text::kOverwrite}));
        QCOMPARE(dialogs.shown.last().caption, kConfirmCaption);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        f.close();
        // The bytes show that the content is the old one, the time that the file was not written
        // again.
        QCOMPARE(QFileInfo(bak).lastModified(), stamp);
        // Yes writes the new backup in its place.
        dialogs.shown.clear();
        // This second backup is the first to contain 箱, and it is the one copied to old.BAK
        // further down.
        dialogs.answers = {true, true};
        dialogs.files = {bak};
        w.button(QStringLiteral("backup"))->click();
        QCOMPARE(dialogs.lastText(), text::kBackupDone);
        QVERIFY(archive::isArchive(bak));

        // Restore from "old": refused while old.BAK is missing, done once it exists.
        dialogs.shown.clear();
        dialogs.answers = {true};
        dialogs.files = {dir + QStringLiteral("old")};
        w.button(QStringLiteral("restore"))->click();
        QCOMPARE(dialogs.fileDialogs.last().title, QStringLiteral("恢复账套"));
        QVERIFY(dialogs.fileDialogs.last().fileName.isEmpty());
        QCOMPARE(dialogs.texts(), (QStringList{text::kRestoreQuestion, text::kInvalidFile}));
        QVERIFY(QFile::copy(dir + QStringLiteral("总账20261213.BAK"), dir + QStringLiteral("old.BAK")));
        {
            // With the table emptied, the 箱 read after the restore can have come from the archive
            // only.
            Database db;
            QVERIFY(db.open(s.server, a));
            db.exec(QStringLiteral("delete from sp_dwb"));
        }
        dialogs.shown.clear();
        dialogs.answers = {true};
        dialogs.files = {dir + QStringLiteral("old")};
        w.button(QStringLiteral("restore"))->click();
        QCOMPARE(dialogs.texts(), (QStringList{text::kRestoreQuestion, text::kRestoreDone}));
        {
            // A connection opened after the restore, so that it reads the restored database.
            Database db;
            QVERIFY(db.open(s.server, a));
            QCOMPARE(db.scalar(QStringLiteral("select dwmc from sp_dwb")).toString(), QStringLiteral("箱"));
        }
        // A .bak that does not exist fails as a restore, its cause below.
        dialogs.shown.clear();
        dialogs.answers = {true};
        // This name already ends in .bak, in small letters, and is used as typed: the message
        // names none.bak, not none.bak.BAK. The bare name old above was refused with the
        // invalid-file message alone.
        dialogs.files = {dir + QStringLiteral("none.bak")};
        w.button(QStringLiteral("restore"))->click();
        QCOMPARE(dialogs.texts(),
                 (QStringList{text::kRestoreQuestion, text::kRestoreFailed + QStringLiteral("\n文件 %1 不存在!").arg(dir + QStringLiteral("none.bak"))}));
        // A damaged one: the restore failed, as no valid archive.
        QFile damaged(dir + QStringLiteral("damaged.BAK"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The length 16 is given because the header ends in a zero byte, at which a plain C string
        // would stop. The file starts like a real SQLite database and goes on with 8192 bytes of
        // x, so a look at the header alone would accept it.
        damaged.write(QByteArray("SQLite format 3\0", 16) + QByteArray(8192, 'x'));
        damaged.close();
        dialogs.shown.clear();
        dialogs.answers = {true};
        dialogs.files = {dir + QStringLiteral("damaged.BAK")};
        w.button(QStringLiteral("restore"))->click();
        QCOMPARE(dialogs.texts(), (QStringList{text::kRestoreQuestion, text::kRestoreFailed + QLatin1Char('\n') + text::kInvalidFile}));
    }

    // A name typed into the restore dialog's file name box without ".BAK" reaches the restore, which
    // takes the backup of that name; a name with no such backup is refused by the restore itself.
    void restoreNameTypedInTheDialog_data()
    {
        QTest::addColumn<QString>("typed");
        // The messages expected in order; the last one also tells the test whether the row must be
        // back.
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("backup written as xbak") << "xbak" << QStringList{text::kRestoreQuestion, text::kRestoreDone};
        QTest::newRow("no such backup") << "nothing" << QStringList{text::kRestoreQuestion, text::kInvalidFile};
    }
    void restoreNameTypedInTheDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, messages);
        KV_TEST_SERVER(s);
        const QString a = s.newName();
        s.create(a, QStringLiteral("总账"));
        auto master = std::make_unique<Database>();
        QVERIFY(master->open(s.server, Database::masterName()));
        Tsp_servermain_frm w;
        w.setConnection(std::move(master));
        w.show();
        w.grid()->setCurrentRow(rowOf(w.grid(), a));
        const QString dir = s.tempPath(QString());
        {
            Database db;
            QVERIFY(db.open(s.server, a));
            db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("箱")});
        }
        {
            // This scripted service lives for the block only, so that the restore below runs with
            // RealFileDialogs.
            ScriptedDialogs backup;
            backup.answers = {true};
            backup.files = {dir + QStringLiteral("xbak")};
            w.button(QStringLiteral("backup"))->click();
            QCOMPARE(backup.lastText(), text::kBackupDone);
        }
        QVERIFY(QFileInfo::exists(dir + QStringLiteral("xbak.BAK")));
        // xbak ends in the letters bak but has no dot, so it still gets the extension. As no file
        // is called plain xbak, the restore can succeed only by completing the typed name in the
        // same way.
        QVERIFY(!QFileInfo::exists(dir + QStringLiteral("xbak")));
        {
            Database db;
            QVERIFY(db.open(s.server, a));
            db.exec(QStringLiteral("delete from sp_dwb"));
        }

        RealFileDialogs dialogs;
        dialogs.answers = {true};
        bool stayedOpen = false;
        whenShown<QFileDialog>([&](QFileDialog *d) {
            // A failed check returns from the function it stands in. In this inner lambda it skips
            // the remaining steps but still reaches the lines after it, which close the dialog;
            // otherwise the click on restore would never return.
            [&] {
                QCOMPARE(d->windowTitle(), QStringLiteral("恢复账套"));
                // The object name of the file name box in Qt's own file dialog; a native dialog of
                // the platform would not have this child.
                auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                // Qt reports a focus widget only for the active window, so the check below has to
                // wait for activation.
                QVERIFY(QTest::qWaitForWindowActive(d));
                QCOMPARE(QApplication::focusWidget(), name);
                // Typed and accepted as the user does: the keys go to the box, Enter to the window.
                QTest::keyClicks(name, dir + typed);
                d->grab().save(shotPath(QStringLiteral("restore_dialog")));
                // A dialog that refuses the name says so in a box of its own: closed, the test goes on.
                auto *refusal = new QTimer(d);
                // A refusal box runs its own modal loop inside the key press below, so the timer
                // must be running before Enter is sent, and it repeats because the box may appear
                // at any moment. The cast leaves the file dialog itself alone.
                connect(refusal, &QTimer::timeout, refusal, [] {
                    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                        box->reject();
                });
                refusal->start(10);
                QTest::keyClick(d->windowHandle(), Qt::Key_Return);
            }();
            // An accepted dialog is hidden by now; one still visible refused the name and is
            // closed by hand, so that the test can report it.
            stayedOpen = d->isVisible();
            if (stayedOpen)
                d->reject();
        });
        w.button(QStringLiteral("restore"))->click();
        QVERIFY2(!stayedOpen, "the dialog refused the typed name");
        QCOMPARE(dialogs.texts(), messages);
        Database db;
        QVERIFY(db.open(s.server, a));
        // The table was emptied after the backup, so 1 means that the row came back and 0 that a
        // refused restore changed nothing.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from sp_dwb")).toInt(), messages.last() == text::kRestoreDone ? 1 : 0);
    }

    void progressForm_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("success") << true;
        QTest::newRow("failure") << false;
    }
    void progressForm()
    {
        QFETCH(bool, ok);
        // Each tick is counted: a failure closes the form at the first tick after the work, a success
        // lets the bar run to its end.
        std::atomic<bool> release{false};
        // The work loops until the timer below, on the window's thread, releases it, so it must
        // run on a thread of its own; hence the atomic flag. The flag is declared before the form
        // and so outlives it.
        ProgressForm p(QStringLiteral("正在备份账套"), [&] {
            while (!release)
                QThread::msleep(1);
            return Outcome{ok, ok ? text::kBackupDone : text::kBackupFailed};
        });
        QCOMPARE(p.windowTitle(), QStringLiteral("进度"));
        QVERIFY(!(p.windowFlags() & Qt::WindowCloseButtonHint));
        int seenBeforeDone = -1;
        // Started before exec, which blocks until the form closes. At one unit per tick interval,
        // 60 ms leave time for many ticks, yet the bar may not be full while the work still runs.
        QTimer::singleShot(60, [&] {
            seenBeforeDone = p.bar()->value();
            p.grab().save(shotPath(QStringLiteral("progress")));
            release = true;
        });
        p.exec();
        QVERIFY(seenBeforeDone < p.bar()->maximum());  // the bar waits short of its end for the work
        // Holds for a failure as well: the form closes early then, but with the bar at its end.
        QCOMPARE(p.bar()->value(), p.bar()->maximum());
        QCOMPARE(p.outcome().ok, ok);
        QCOMPARE(p.outcome().message, ok ? text::kBackupDone : text::kBackupFailed);
    }
};

// Builds the QApplication the windows need and runs the private slots; those with a _data partner
// run once for each row.
QTEST_MAIN(TestAcctmgrForms)
#include "test_acctmgr_forms.moc"
