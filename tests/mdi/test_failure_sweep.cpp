// Every form of the menu under a failing database: the tables it reads with a third row that cannot
// be read, and the connection gone. Each form is opened as the menu opens it, each of its buttons
// pressed and each of its boxes left, and so in the dialogs its buttons open; every failure must be
// told by the screen where it read or wrote, never let out of a slot to the program's last line.
#include "mainonscreens.h"

#include "platform/application.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/report/designer.h"
#include "platform/report/report.h"
#include "shell/formregistry.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <limits>

using namespace kv;

namespace {

enum class Failure {
    ThirdRow,  // the tables the forms read fail at their third row
    Gone,      // the connection closed; on PostgreSQL the session ended by the server
};

// The tables broken for the failed reads, each with its key and the third row's key; a few rows of
// each are seeded so that there is a third.
struct Broken {
    const char *table;
    const char *key;
    QString third;
};
const QList<Broken> &brokenTables()
{
    static const QList<Broken> all = {
        {"sp_bmb", "bmbh", QStringLiteral("00000003")},
        {"sp_ryb", "rybh", QStringLiteral("RY03")},
        {"sp_wldwflb", "flbh", QStringLiteral("00000003")},
        {"sp_wldwb", "wldwbh", QStringLiteral("DW03")},
        {"sp_flb", "flbh", QStringLiteral("00000003")},
        {"sp_dwb", "dwmc", QStringLiteral("台")},
        {"sp_spb", "spbh", QStringLiteral("SP03")},
        {"sp_ckb", "ckbh", QStringLiteral("CK03")},
        {"sp_spkcb", "spbh", QStringLiteral("SP03")},
        {"sp_sprkb", "djbh", QStringLiteral("RK0003")},
        {"sp_spckb", "djbh", QStringLiteral("CK0003")},
        {"sp_cgzhb", "djbh", QStringLiteral("JH0003")},
        {"sp_xschb", "djbh", QStringLiteral("CH0003")},
        {"sp_cgddb", "djbh", QStringLiteral("CD0003")},
        {"sp_xsddb", "djbh", QStringLiteral("XD0003")},
        {"sp_spdbb", "djbh", QStringLiteral("DB0003")},
        {"sp_sppdb", "djbh", QStringLiteral("PD0003")},
    };
    return all;
}

void seed(Database &db)
{
    const QDateTime now = db.serverNow();
    const char *units[] = {"个", "箱", "台", "只"};
    for (int i = 1; i <= 4; ++i) {
        const QString n = QString::number(i);
        const QString code = QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
        const QString two = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("INSERT INTO sp_bmb (bmbh, bmmc) VALUES (?, ?)"), {code, QStringLiteral("部门") + n});
        db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, bmbh, rybm, ryty) VALUES (?, ?, ?, ?, 'N')"),
                {QStringLiteral("RY") + two, QStringLiteral("职员") + n, code, QStringLiteral("部门") + n});
        db.exec(QStringLiteral("INSERT INTO sp_wldwflb (flbh, flmc) VALUES (?, ?)"), {code, QStringLiteral("单位类") + n});
        db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, flbh, flmc, ty) VALUES (?, ?, ?, ?, 'N')"),
                {QStringLiteral("DW") + two, QStringLiteral("往来单位") + n, code, QStringLiteral("单位类") + n});
        db.exec(QStringLiteral("INSERT INTO sp_wldw_lxrb (wldwbh, xm) VALUES (?, ?)"), {QStringLiteral("DW") + two, QStringLiteral("联系人") + n});
        db.exec(QStringLiteral("INSERT INTO sp_flb (flbh, flmc) VALUES (?, ?)"), {code, QStringLiteral("商品类") + n});
        db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES (?)"), {QString::fromUtf8(units[i - 1])});
        db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, spdwmc, spflbh, spflmc, spty) VALUES (?, ?, '个', ?, ?, 'N')"),
                {QStringLiteral("SP") + two, QStringLiteral("商品") + n, code, QStringLiteral("商品类") + n});
        db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {QStringLiteral("CK") + two, QStringLiteral("仓库") + n});
        db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl) VALUES (?, 'CK01', 10)"), {QStringLiteral("SP") + two});
        for (const char *doc : {"sprkb:RK", "spckb:CK", "cgzhb:JH", "xschb:CH", "cgddb:CD", "xsddb:XD", "spdbb:DB", "sppdb:PD"}) {
            const QStringList parts = QString::fromLatin1(doc).split(QLatin1Char(':'));
            const QString djbh = parts[1] + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            db.exec(QStringLiteral("INSERT INTO sp_%1 (djbh, kdrq, czrq, jbrxm, sfsh, sfzf) VALUES (?, ?, ?, ?, 'N', 'N')").arg(parts[0]),
                    {djbh, now, now, QStringLiteral("职员") + n});
        }
        db.exec(QStringLiteral("INSERT INTO sp_sprkjlb (djbh, spbh, spmc, sl, kcsl) VALUES (?, 'SP01', '商品1', 1, 1)"),
                {QStringLiteral("RK%1").arg(i, 4, 10, QLatin1Char('0'))});
    }
}

// Each broken table becomes a view of its rows whose row with the third key fails when it is read
// (a value the server cannot compute), everything else reading as before.
void breakThirdRows(Database &db)
{
    for (const Broken &b : brokenTables()) {
        const QString table = QString::fromLatin1(b.table), key = QString::fromLatin1(b.key);
        const QString failing = db.engine() == Engine::Sqlite
            // abs() of the smallest integer overflows: an error, raised when this row is read.
            ? QStringLiteral("abs(%1 - length(%2))").arg(std::numeric_limits<qint64>::min() + b.third.size()).arg(key)
            : QStringLiteral("(1 / (length(%1) - %2))::text").arg(key).arg(b.third.size());
        const QString rows = table + QStringLiteral("_rows");
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, rows));
        db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2 WHERE (CASE WHEN %3 = '%4' THEN %5 END) IS NULL")
                    .arg(table, rows, key, b.third, failing));
    }
}

// Questions answered Yes, so that the step asked about goes on to the database; file dialogs cancelled.
class YesDialogs : public ScriptedDialogs {
public:
    bool question(QWidget *parent, const QString &text, const QString &caption) override
    {
        ScriptedDialogs::question(parent, text, caption);
        return true;
    }
};

// Buttons that only leave the form or the dialog.
bool onlyLeaves(const QAbstractButton *b)
{
    QString text = b->text();
    text.remove(QLatin1Char('&'));
    for (const char *word : {"退出", "关闭", "取消", "返回"})
        if (text.startsWith(QString::fromUtf8(word)))
            return true;
    return false;
}

QString nameOf(QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text().remove(QLatin1Char('&'));
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char(' ') + w->objectName();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text);
    return name;
}

// The program's own dialogs are gone through; the toolkit's (print, file, message) only closed.
bool ownWindow(QWidget *w) { return !QByteArray(w->metaObject()->className()).startsWith('Q'); }

} // namespace

class TestFailureSweep : public QObject {
    Q_OBJECT
    kvtest::MainOnScreens m_on;
    QTemporaryDir m_home;
    Failure m_failure = Failure::ThirdRow;
    QStringList m_path;        // the control being used, in its form and dialog
    QStringList m_escapes;     // what reached the last line, with where
    QList<QPointer<QWidget>> m_busy;  // the windows being gone through (not stuck)
    QTimer m_guard;
    QPointer<QWidget> m_lastModal;  // the modal window in front and since when
    QElapsedTimer m_modalSeen;
    QStringList m_stuck;

    // Runs `step` from the event loop as the user's action would; a modal window it opens is gone
    // through when `depth` allows (the form itself 0, one dialog deep 1), then closed.
    void act(const QString &label, const std::function<void()> &step, int depth)
    {
        m_path << label;
        bool done = false;
        QWidget *before = QApplication::activeModalWidget();
        QTimer watch;
        int waited = 0;
        connect(&watch, &QTimer::timeout, this, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == before || m_busy.contains(m) || !m->isVisible())
                return;
            // Gone through once active; one that never becomes active is closed all the same.
            if (QApplication::activeWindow() != m && ++waited < 25) {
                m->activateWindow();
                return;
            }
            waited = 0;
            QPointer<QWidget> modal = m;
            if (depth < 1 && ownWindow(m)) {
                m_busy << modal;
                exercise(m, depth + 1);
                m_busy.removeAll(modal);
            }
            if (modal)
                closeWindow(modal);
        });
        watch.start(20);
        struct Done {
            bool &d;
            ~Done() { d = true; }
        };
        QTimer::singleShot(0, this, [&] {
            Done mark{done};
            step();
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        m_path.removeLast();
    }

    static void closeWindow(QWidget *w)
    {
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    }

    // Every box of the window left and every button pressed, in turn; `root` the form or dialog.
    void exercise(QWidget *root, int depth)
    {
        QPointer<QWidget> guard = root;
        QList<QPointer<QWidget>> boxes, buttons;
        const auto mine = [&](QWidget *w) {
            return w->window() == root->window() && (root->isWindow() || root->isAncestorOf(w));
        };
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (!mine(w))
                continue;
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                if (!qobject_cast<QAbstractSpinBox *>(e->parentWidget()) && !qobject_cast<QComboBox *>(e->parentWidget()))
                    boxes << w;
            } else if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) {
                boxes << w;
            } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
                if (!onlyLeaves(b) && !qobject_cast<QTabBar *>(b->parentWidget()))
                    buttons << w;
            }
        }
        const auto usable = [&](QWidget *w) { return guard && w && w->isVisible() && w->isEnabled() && mine(w); };
        for (const QPointer<QWidget> &box : boxes) {
            if (!usable(box))
                continue;
            if (auto *e = qobject_cast<QLineEdit *>(box.data()); e && e->isReadOnly())
                continue;
            act(nameOf(box), [box] {
                if (!box)
                    return;
                box->window()->activateWindow();
                box->setFocus(Qt::TabFocusReason);
                if (box)
                    QTest::keyClick(box, Qt::Key_1);
                if (box)
                    QTest::keyClick(box, Qt::Key_Return);
                if (box && box->hasFocus())
                    box->clearFocus();
            }, depth);
        }
        for (const QPointer<QWidget> &button : buttons) {
            if (!usable(button))
                continue;
            act(nameOf(button), [button] {
                if (auto *b = qobject_cast<QAbstractButton *>(button.data()))
                    b->click();
            }, depth);
        }
    }

    // A modal window left open past its time, not being gone through, is closed: the sweep goes on.
    void closeStuck()
    {
        QWidget *m = QApplication::activeModalWidget();
        if (!m)
            return;
        for (const QPointer<QWidget> &b : m_busy)
            if (b == m) {
                m_lastModal = nullptr;
                return;
            }
        // Timed from when it came in front (a dialog on the stack comes again at the same address).
        if (m != m_lastModal) {
            m_lastModal = m;
            m_modalSeen.start();
            return;
        }
        if (m_modalSeen.elapsed() < 15000)
            return;
        m_stuck << QStringLiteral("%1 stuck at %2").arg(nameOf(m), m_path.join(QStringLiteral(" › ")));
        m_lastModal = nullptr;
        closeWindow(m);
    }

    void fail(Failure f)
    {
        if (f == m_failure)
            return;
        m_failure = f;
        Database &db = SessionDb();
        if (db.engine() == Engine::Postgres) {
            const QVariant pid = db.scalar(QStringLiteral("select pg_backend_pid()"));
            QVERIFY(m_on.session.set->db().scalar(QStringLiteral("select pg_terminate_backend(?, 30000)"), {pid}).toBool());
        } else {
            db.close();
        }
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        qputenv("KORVANE_HOME", m_home.path().toUtf8());
        m_on.start(seed);
        QVERIFY(!QTest::currentTestFailed());
        breakThirdRows(SessionDb());
        // No designer nor real printing: the preview and the designer are the toolkit's windows.
        report::ReportUi::instance().design = [](report::ReportDesigner &) {};
        Application::setEscapeWatcher([this](const QString &text) {
            m_escapes << QStringLiteral("%1: %2").arg(m_path.join(QStringLiteral(" › ")), text);
        });
        connect(&m_guard, &QTimer::timeout, this, &TestFailureSweep::closeStuck);
        m_guard.start(500);
    }
    void cleanupTestCase()
    {
        Application::setEscapeWatcher(nullptr);
        report::ReportUi::instance().design = nullptr;
        m_on.finish();
    }

    // One row per form of the menu and failure: opened, every box left and button pressed, one
    // dialog deep; nothing escapes to the last line.
    void failureStaysInTheScreen_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("failure");
        for (const auto &[failure, name] : {QPair<Failure, const char *>{Failure::ThirdRow, "third row unreadable"},
                                            QPair<Failure, const char *>{Failure::Gone, "connection gone"}})
            for (const FormEntry &e : FormRegistry::instance().entries())
                QTest::addRow("%s, %s", qPrintable(e.className), name) << e.className << int(failure);
    }
    void failureStaysInTheScreen()
    {
        QFETCH(QString, className);
        QFETCH(int, failure);
        fail(Failure(failure));
        YesDialogs dialogs;
        m_escapes.clear();
        m_stuck.clear();
        m_path = QStringList{className};
        const int number = kvtest::menuNumber(className);
        const FormEntry *entry = FormRegistry::instance().find(number);
        QVERIFY(entry);
        if (entry->kind == OpenKind::Modal) {
            act(QStringLiteral("menu"), [&] { m_on.main->openMenuItem(number); }, -1);
        } else {
            act(QStringLiteral("menu"), [&] { m_on.main->openMenuItem(number); }, 0);
            if (QMdiSubWindow *sub = m_on.main->openChild(className)) {
                m_on.main->mdiArea()->setActiveSubWindow(sub);
                exercise(sub->widget(), 0);
                act(QStringLiteral("close"), [this] { m_on.main->mdiArea()->closeAllSubWindows(); }, 0);
            }
        }
        const QStringList faults = m_stuck + m_escapes;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void cleanup() { m_on.closeChildren(); }
};

int main(int argc, char **argv)
{
    Application app(argc, argv);
    TestFailureSweep t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_failure_sweep.moc"
