// The menu's real windows after 连接 (the reconnect prompt): the database changed under them while
// the session was gone (another session deleted, audited and added rows, as a restore that ended the
// sessions leaves it), or another set's file was moved into the path. Each list shows the database's
// rows, read again in place with its filter and current row where they still apply, and its actions
// act on the row it shows; a report shows its query run again; 权限设置 caught in 修改 drops the
// ticks not saved and says so.
#include "menusession.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/admin/czrz_frm.h"
#include "shell/admin/qxsz_frm.h"
#include "shell/formregistry.h"
#include "shell/mainwin/aab_frm.h"
#include "shell/mainwin/main_frm.h"
#include "shell/session.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/lists/flatlist_frm.h"
#include "masterdata/masterlist/masterlistform.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/documentquery.h"
#include "stock/reports/reportforms.h"
#include "stock/views/stockviews.h"
#include "analysis/analysisform.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace kv;

namespace {

int menuNumber(const QString &className)
{
    for (const FormEntry &e : FormRegistry::instance().entries())
        if (e.className == className)
            return e.number;
    return -1;
}

// A stock-in with one line of `goods`, not audited; `remark` is its 备注.
void addStockIn(Database &db, const QString &djbh, const QString &goods, const QString &remark)
{
    const QDateTime when(QDate(2025, 3, 1), QTime(8, 0));
    db.exec(QStringLiteral("insert into sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, rklb, ze, czyxm, bz) "
                           "values (?, ?, ?, 'N', 'N', 'CK001', '一号仓', '采购入库', 10, '管理员', ?)"),
            {djbh, when, when, remark});
    db.exec(QStringLiteral("insert into sp_sprkjlb (djbh, spbh, spmc, spdwmc, sl, dj, je, kcdw, kcsl) "
                           "values (?, ?, ?, '个', 1, 10, 10, '个', 1)"),
            {djbh, goods, goods});
}

// An audited sale of today with one line: `quantity` of `goods`.
void addSale(Database &db, const QString &djbh, const QString &goods, int quantity)
{
    const QDateTime today(QDate::currentDate(), QTime(9, 0));
    db.exec(QStringLiteral("insert into sp_xschb (djbh, kdrq, czrq, jbrxm, wldwbh, wldwmc, sfsh, sfzf, ze) "
                           "values (?, ?, ?, '张三', 'DW01', '甲公司', 'Y', 'N', 0)"),
            {djbh, today, today});
    db.exec(QStringLiteral("insert into sp_xschjlb (djbh, spbh, spmc, spdwmc, sl, dj, je) values (?, ?, ?, '个', ?, 2, ?)"),
            {djbh, goods, goods, quantity, quantity * 2});
}

// The set every case starts from: a warehouse, goods SP01-SP09, stock-ins 0001-0004 (0002 and 0004
// with 备注 甲), a sale of SP01 today, the role 仓管 and operator 001 with no rights.
void seed(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK001', '一号仓')"));
    for (int i = 1; i <= 9; ++i)
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, '个', 'N')"),
                {QStringLiteral("SP0%1").arg(i), QStringLiteral("SP0%1").arg(i)});
    for (int i = 1; i <= 4; ++i)
        addStockIn(db, QStringLiteral("KJ250301000%1").arg(i), QStringLiteral("SP0%1").arg(i), i % 2 == 0 ? QStringLiteral("甲") : QString());
    addSale(db, QStringLiteral("XC2503010001"), QStringLiteral("SP01"), 3);
    db.exec(QStringLiteral("insert into sp_jsqxb (jsmc, jsqx) values ('仓管', '')"));
    db.exec(QStringLiteral("insert into sp_czyb (czybh, czyxm, czymm, czyqx) values ('001', '李四', '', '')"));
    tx.commit();
}

QStringList column(ListGrid *grid, const QString &field)
{
    QStringList out;
    for (int row : grid->displayOrder())
        out << grid->value(row, field).toString();
    return out;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

class TestReconnectReads : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;
    std::unique_ptr<Tsp_main_frm> m_main;
    std::unique_ptr<kvtest::FreshAccountSet> m_moved;

    QWidget *open(const QString &className)
    {
        m_main->openMenuItem(menuNumber(className));
        QCoreApplication::processEvents();
        QMdiSubWindow *w = m_main->openChild(className);
        return w ? w->widget() : nullptr;
    }

    // Ends the session and changes the set through another connection with `change`, or (another
    // file) puts a set made by `change` from the seed in the set's place; then 连接.
    void reconnectAfter(bool anotherFile, const std::function<void(Database &)> &change)
    {
        if (anotherFile) {
            m_moved = std::make_unique<kvtest::FreshAccountSet>();
            QVERIFY2(m_moved->ok(), qPrintable(m_moved->error()));
            seed(m_moved->db());
            change(m_moved->db());
            m_moved->db().exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            m_moved->db().close();
            const QString from = m_moved->server().dataDir + QLatin1Char('/') + m_moved->name() + QStringLiteral(".db");
            QVERIFY(::rename(QFile::encodeName(from).constData(), QFile::encodeName(SessionDb().filePath()).constData()) == 0);
        } else {
            if (m_set->db().engine() == Engine::Postgres)
                m_set->db().exec(QStringLiteral("select pg_terminate_backend(?)"), {SessionDb().scalar(QStringLiteral("select pg_backend_pid()"))});
            else
                SessionDb().close();
            change(m_set->db());
        }
        QTimer::singleShot(0, this, [] {
            if (sp_aab_frm)
                sp_aab_frm->connectButton()->click();
        });
        m_main->keepAliveTick();
        m_main->keepAliveTimer().stop();
        QVERIFY(!sp_aab_frm);
        QVERIFY(SessionDb().ping());
        settle();
    }

    static QStringList reconnectMessages(const ScriptedDialogs &dialogs)
    {
        QStringList out;
        for (const QString &t : dialogs.texts())
            if (t.startsWith(QStringLiteral("数据库已经重新连接")))
                out << t;
        return out;
    }

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        registerAllForms();
    }

    void init()
    {
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        seed(m_set->db());
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
        m_main = std::make_unique<Tsp_main_frm>();
        m_main->startSession();
        m_main->keepAliveTimer().stop();
        m_main->resize(1280, 800);
    }

    void cleanup()
    {
        m_main.reset();
        SessionDb().close();
        m_moved.reset();
        m_set.reset();
    }

    // 商品入库's list, its current row chosen, the set changed under it: after 连接 the same window
    // shows the stored headers its read names (the newest, or its last query), the chosen document
    // current while it is stored (else the first), that document's lines, and 审核 audits the
    // document shown.
    void documentListShowsTheStoredRows_data()
    {
        QTest::addColumn<bool>("anotherFile");
        QTest::addColumn<bool>("queried");   // 查询 备注 甲 before
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("change");  // what another session did meanwhile
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("current");
        QTest::newRow("the chosen document deleted, another added")
            << false << false << "KJ2503010003" << "delete 0003, add 0005"
            << QStringList{"KJ2503010005", "KJ2503010004", "KJ2503010002", "KJ2503010001"} << "KJ2503010005";
        QTest::newRow("another document deleted, the chosen one audited")
            << false << false << "KJ2503010002" << "delete 0004, audit 0002"
            << QStringList{"KJ2503010003", "KJ2503010002", "KJ2503010001"} << "KJ2503010002";
        QTest::newRow("the query kept")
            << false << true << "KJ2503010002" << "add 0005 甲, add 0006"
            << QStringList{"KJ2503010005", "KJ2503010004", "KJ2503010002"} << "KJ2503010002";
        QTest::newRow("another set moved in without the chosen document")
            << true << false << "KJ2503010003" << "delete 0003, add 0005"
            << QStringList{"KJ2503010005", "KJ2503010004", "KJ2503010002", "KJ2503010001"} << "KJ2503010005";
        QTest::newRow("another set moved in, the query kept")
            << true << true << "KJ2503010004" << "add 0005 甲, add 0006"
            << QStringList{"KJ2503010005", "KJ2503010004", "KJ2503010002"} << "KJ2503010004";
    }
    void documentListShowsTheStoredRows()
    {
        QFETCH(bool, anotherFile);
        QFETCH(bool, queried);
        QFETCH(QString, chosen);
        QFETCH(QString, change);
        QFETCH(QStringList, shown);
        QFETCH(QString, current);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        QPointer<DocumentListForm> list = qobject_cast<DocumentListForm *>(open(QStringLiteral("Tsp_sprkgl_frm")));
        QVERIFY(list);
        ListGrid *headers = list->headerGrid();
        if (queried) {
            DocumentCriteria c;
            c.remark = QStringLiteral("甲");
            const DocumentQueryText q = DocumentQuery::build(list->type(), SessionDb().dialect(), c);
            QVERIFY(list->runQuery(q.sql, q.params));
        }
        const int at = column(headers, QStringLiteral("djbh")).indexOf(chosen);
        QVERIFY(at >= 0);
        headers->setCurrentRow(headers->displayOrder().at(at));
        QCOMPARE(column(list->lineGrid(), QStringLiteral("djbh")), QStringList{chosen});

        ScriptedDialogs dialogs;
        reconnectAfter(anotherFile, [&](Database &db) {
            const auto number = [](const QString &n) { return QStringLiteral("KJ250301") + n; };
            for (const QString &step : change.split(QStringLiteral(", "))) {
                const QStringList w = step.split(QLatin1Char(' '));
                if (w[0] == QLatin1String("delete")) {
                    db.exec(QStringLiteral("delete from sp_sprkjlb where djbh = ?"), {number(w[1])});
                    db.exec(QStringLiteral("delete from sp_sprkb where djbh = ?"), {number(w[1])});
                } else if (w[0] == QLatin1String("audit")) {
                    db.exec(QStringLiteral("update sp_sprkb set sfsh = 'Y', shrxm = '王五' where djbh = ?"), {number(w[1])});
                } else {
                    addStockIn(db, number(w[1]), QStringLiteral("SP0") + w[1].right(1), w.value(2));
                }
            }
        });
        QVERIFY2(list, "the list was opened again instead of read in place");
        QCOMPARE(m_main->openChild(QStringLiteral("Tsp_sprkgl_frm"))->widget(), list.data());
        QCOMPARE(reconnectMessages(dialogs), QStringList());  // nothing was lost
        QCOMPARE(column(headers, QStringLiteral("djbh")), shown);
        QCOMPARE(headers->currentValue(QStringLiteral("djbh")).toString(), current);
        // Each row as stored: the one audited meanwhile shows it.
        for (int row = 0; row < headers->rowCount(); ++row)
            QCOMPARE(headers->value(row, QStringLiteral("sfsh")).toString(),
                     SessionDb().scalar(QStringLiteral("select sfsh from sp_sprkb where djbh = ?"), {headers->value(row, QStringLiteral("djbh"))}).toString());
        QCOMPARE(column(list->lineGrid(), QStringLiteral("djbh")), QStringList{current});
        QCOMPARE(column(list->lineGrid(), QStringLiteral("spbh")), QStringList{QStringLiteral("SP0") + current.right(1)});
        for (int n : {3, 4, 6})
            QVERIFY2(list->button(n)->isEnabled(), qPrintable(list->button(n)->text()));

        // 审核 acts on the document shown: audited now, or (audited meanwhile) refused as such.
        const bool wasAudited = headers->currentValue(QStringLiteral("sfsh")).toString() == QLatin1String("Y");
        dialogs.shown.clear();
        dialogs.answers = {true};
        list->audit();
        QVERIFY2(!dialogs.texts().contains(QStringLiteral("此单据已经不存在!")), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        QCOMPARE(SessionDb().scalar(QStringLiteral("select sfsh from sp_sprkb where djbh = ?"), {current}).toString(), QStringLiteral("Y"));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown.first().question, !wasAudited);
    }

    // Every window of the menu open at 连接: each one that reads again in place is the same window
    // after it, showing no failure; every other one is opened again and named in the message as such.
    void everyWindowReadsAgainOrIsToldReopened()
    {
        QStringList opened;
        for (const FormEntry &e : FormRegistry::instance().entries())
            if (e.kind == OpenKind::MdiChild && open(e.className))
                opened << e.className;
        QVERIFY(opened.size() > 60);
        QHash<QString, QPointer<QWidget>> before;
        QHash<QString, QString> titles;
        for (const QString &c : opened) {
            before.insert(c, m_main->openChild(c)->widget());
            titles.insert(c, m_main->openChild(c)->windowTitle());
        }
        ScriptedDialogs dialogs;
        reconnectAfter(false, [](Database &db) { db.exec(QStringLiteral("delete from sp_sprkb where djbh = 'KJ2503010004'")); });
        const QStringList told = reconnectMessages(dialogs);
        QVERIFY2(dialogs.texts().size() == told.size(), qPrintable(dialogs.texts().join(QLatin1Char('|'))));
        QStringList reopened;
        for (const QString &c : opened) {
            QMdiSubWindow *w = m_main->openChild(c);
            QVERIFY2(w, qPrintable(c + QStringLiteral(" is gone")));
            const QString line = QStringLiteral("“%1”已经重新打开,原来的查询条件、当前行和还没有保存的修改没有保留!").arg(titles.value(c));
            if (dynamic_cast<ReadsAgain *>(w->widget())) {
                QVERIFY2(w->widget() == before.value(c), qPrintable(c + QStringLiteral(" was opened again")));
                QVERIFY2(told.isEmpty() || !told.first().contains(line), qPrintable(c));
            } else {
                QVERIFY2(!before.value(c), qPrintable(c + QStringLiteral(" was not opened again")));
                QVERIFY2(told.size() == 1 && told.first().split(QLatin1Char('\n')).contains(line), qPrintable(c));
                reopened << c;
            }
        }
        qInfo("opened again: %s", qPrintable(reopened.join(QLatin1Char(' '))));
    }

    // The master lists (one of each design) and the operation log, a row chosen, the set changed under them: after 连接
    // the same window shows the stored rows of its last read, the chosen row current while it is
    // there, with no word.
    void masterListsShowTheStoredRows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("insert");  // a row of the list's table: code, name
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("anotherFile");
        const QList<QStringList> lists{
            {"仓库信息", "Tsp_ck_frm", "insert into sp_ckb (ckbh, ckmc) values (?, ?)", "sp_ckb", "ckbh"},
            {"人员信息", "Tsp_ry_frm", "insert into sp_ryb (rybh, ryxm, ryty) values (?, ?, 'N')", "sp_ryb", "rybh"},
            {"往来单位信息", "Tsp_wldw_frm", "insert into sp_wldwb (wldwbh, wldwmc, flbh, flmc, dh, ty) values (?, ?, '', '', '1', 'N')",
             "sp_wldwb", "wldwbh"},
            {"商品信息", "Tsp_sp_frm", "insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, '个', 'N')", "sp_spb", "spbh"},
            {"操作日志", "Tsp_czrz_frm", "insert into sp_czrzb (czrq, czybh, czyxm, nrms) values ('2025-03-01 08:00:00', ?, ?, '测试')",
             "sp_czrzb", "czybh"},
        };
        for (bool anotherFile : {false, true})
            for (const QStringList &l : lists)
                QTest::addRow("%s, %s", qPrintable(l[0]), anotherFile ? "another set moved in" : "the same set changed")
                    << l[1] << l[2] << l[3] << l[4] << anotherFile;
    }
    void masterListsShowTheStoredRows()
    {
        QFETCH(QString, window);
        QFETCH(QString, insert);
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(bool, anotherFile);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        const auto add = [&](Database &db, const QStringList &codes) {
            for (const QString &c : codes)
                db.exec(insert, {c, QStringLiteral("甲") + c});
        };
        add(m_set->db(), {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")});
        QPointer<QWidget> form = open(window);
        QVERIFY(form);
        ListGrid *grid = nullptr;
        if (auto *master = qobject_cast<masterlist::MasterListForm *>(form))
            grid = master->rows().grid();
        else if (auto *flat = qobject_cast<FlatListForm *>(form))
            grid = flat->grid();
        else if (auto *goodsList = qobject_cast<goods::Tsp_sp_frm *>(form))
            grid = goodsList->goodsGrid;
        else if (auto *log = qobject_cast<admin::Tsp_czrz_frm *>(form))
            grid = log->grid;
        QVERIFY(grid);
        QStringList stored = column(grid, code);
        QVERIFY2(stored.contains(QStringLiteral("T1")) && stored.contains(QStringLiteral("T2")), qPrintable(stored.join(QLatin1Char(','))));
        grid->setCurrentRow(grid->displayOrder().at(stored.indexOf(QStringLiteral("T2"))));

        ScriptedDialogs dialogs;
        reconnectAfter(anotherFile, [&](Database &db) {
            // The set moved in holds the same rows under the same keys (the log's numbers too).
            if (anotherFile)
                add(db, {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3")});
            db.exec(QStringLiteral("delete from %1 where %2 = 'T1'").arg(table, code));
            add(db, {QStringLiteral("T0")});
        });
        QVERIFY2(form, "the list was opened again instead of read in place");
        QCOMPARE(reconnectMessages(dialogs), QStringList());
        stored.removeOne(QStringLiteral("T1"));
        stored << QStringLiteral("T0");
        QStringList shown = column(grid, code);
        std::sort(stored.begin(), stored.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(shown, stored);
        // Not where a read puts the current row by itself.
        QVERIFY(column(grid, code).indexOf(QStringLiteral("T2")) > 0);
        QCOMPARE(grid->currentValue(code).toString(), QStringLiteral("T2"));
    }

    // 权限设置 in the middle of 修改 (every right ticked, not saved) on either page, the set changed
    // under it: after 连接 the window stays, its ticks are the stored rights of the operator or role
    // it showed, 修改 is over, and the message says the edit was dropped.
    void rightsEditorDropsItsEditTold_data()
    {
        QTest::addColumn<bool>("anotherFile");
        QTest::addColumn<bool>("rolesPage");
        for (bool anotherFile : {false, true})
            for (bool roles : {false, true})
                QTest::addRow("%s, %s", anotherFile ? "another set moved in" : "the same set changed", roles ? "a role" : "an operator")
                    << anotherFile << roles;
    }
    void rightsEditorDropsItsEditTold()
    {
        QFETCH(bool, anotherFile);
        QFETCH(bool, rolesPage);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        QPointer<admin::Tsp_qxsz_frm> form = qobject_cast<admin::Tsp_qxsz_frm *>(open(QStringLiteral("Tsp_qxsz_frm")));
        QVERIFY(form);
        admin::CheckTreeView *tree = rolesPage ? form->roleTree : form->opTree;
        QPushButton *modify = rolesPage ? form->roleModify : form->opModify, *save = rolesPage ? form->roleSave : form->opSave;
        form->pages->setCurrentIndex(rolesPage ? 1 : 0);
        QVERIFY(rolesPage ? form->selectRole(QStringLiteral("仓管")) : form->selectOperator(QStringLiteral("001")));
        const auto ticked = [&] {
            QStringList on;
            for (int i = 0; i < tree->model().size(); ++i)
                if (tree->model().node(i).state == admin::On)
                    on << tree->model().node(i).key;
            return on;
        };
        QCOMPARE(ticked(), QStringList());
        modify->click();
        QVERIFY(save->isEnabled());
        (rolesPage ? form->roleAll : form->opAll)->click();
        QCOMPARE(ticked().size(), tree->model().size());
        const QString first = tree->model().node(0).key;
        QVERIFY(!first.isEmpty());

        ScriptedDialogs dialogs;
        // Meanwhile the first right was granted, and stored.
        reconnectAfter(anotherFile, [&](Database &db) {
            if (rolesPage)
                db.exec(QStringLiteral("update sp_jsqxb set jsqx = ? where jsmc = '仓管'"), {first + QStringLiteral("_2/")});
            else
                db.exec(QStringLiteral("update sp_czyb set czyqx = ? where czybh = '001'"), {first + QStringLiteral("_2/")});
        });
        QVERIFY2(form, "权限设置 was opened again instead of read in place");
        QCOMPARE(reconnectMessages(dialogs),
                 QStringList{QStringLiteral("数据库已经重新连接,各窗口显示的是数据库中现在的数据。\n"
                                            "“权限设置”中还没有保存的修改已经放弃,请重新修改!")});
        QCOMPARE(form->pages->currentIndex(), rolesPage ? 1 : 0);
        QCOMPARE(rolesPage ? form->selectedRole() : form->selectedOperator(), rolesPage ? QStringLiteral("仓管") : QStringLiteral("001"));
        QCOMPARE(ticked(), QStringList{first});
        QVERIFY(!save->isEnabled());
        QVERIFY(modify->isEnabled());
        QVERIFY(!tree->isEditable());
        // 修改 again edits the stored rights; saving them stores them.
        modify->click();
        QVERIFY(save->isEnabled());
        dialogs.answers = {true};
        save->click();
        QCOMPARE(rolesPage ? SessionDb().scalar(QStringLiteral("select jsqx from sp_jsqxb where jsmc = '仓管'")).toString()
                           : SessionDb().scalar(QStringLiteral("select czyqx from sp_czyb where czybh = '001'")).toString(),
                 tree->model().rightsString());
        QVERIFY(tree->model().rightsString().startsWith(first + QStringLiteral("_2/")));
    }

    // A report, an analysis and a stock view after their query ran (the view's 库存数量 item >0
    // chosen): after 连接 each shows the same query run again on the set as it is now, with no word
    // (nothing was lost).
    void resultsRunAgain_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("anotherFile");
        QTest::addColumn<QStringList>("before");  // spbh and the quantity of each row
        QTest::addColumn<QStringList>("after");
        const QStringList sales{"SP01 3"}, salesAfter{"SP01 7", "SP02 5"};
        for (bool anotherFile : {false, true}) {
            const char *how = anotherFile ? "another set moved in" : "the same set changed";
            QTest::addRow("销售出货日报表, %s", how) << "Tsp_xschrbb_frm" << anotherFile << sales << salesAfter;
            QTest::addRow("商品销售汇总表, %s", how) << "Tsp_spxshz_frm" << anotherFile << sales << salesAfter;
            QTest::addRow("商品库存信息 >0, %s", how) << "Tsp_spkc_frm" << anotherFile << QStringList{"SP01 5"} << QStringList{"SP02 3", "SP03 4"};
        }
    }
    void resultsRunAgain()
    {
        QFETCH(QString, window);
        QFETCH(bool, anotherFile);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        if (anotherFile && kvtest::wantsPostgres())
            QSKIP("the file is the embedded server's");
        m_set->db().exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl) values ('SP01', 'CK001', 5), ('SP02', 'CK001', 0)"));
        QPointer<QWidget> form = open(window);
        QVERIFY(form);
        ListGrid *grid = nullptr;
        QString quantity = QStringLiteral("sumsl");
        QComboBox *filter = nullptr;
        if (auto *report = qobject_cast<DocumentReportForm *>(form)) {
            std::unique_ptr<QDialog> find(report->createFindForm());
            auto *period = qobject_cast<PeriodFindForm *>(find.get());
            QVERIFY(period);
            period->date->setDate(QDate::currentDate());
            QVERIFY(period->confirm());
            grid = report->grid;
        } else if (auto *analysis = qobject_cast<analysis::AnalysisForm *>(form)) {
            std::unique_ptr<QDialog> find(analysis->createFindForm());
            auto *f = qobject_cast<analysis::AnalysisFindForm *>(find.get());
            QVERIFY(f);
            QVERIFY(f->run());
            grid = analysis->grid;
        } else {
            auto *view = qobject_cast<stockviews::Tsp_spkc_frm *>(form);
            QVERIFY(view);
            filter = view->whole->quantityFilter;
            filter->setCurrentText(QStringLiteral(">0"));
            grid = view->whole->grid;
            quantity = QStringLiteral("sumkcsl");
        }
        const auto shown = [&] {
            QStringList out;
            for (int row : grid->displayOrder())
                out << grid->value(row, QStringLiteral("spbh")).toString() + QLatin1Char(' ')
                           + QString::number(grid->value(row, quantity).toDouble());
            return out;
        };
        QCOMPARE(shown(), before);

        ScriptedDialogs dialogs;
        reconnectAfter(anotherFile, [](Database &db) {
            addSale(db, QStringLiteral("XC2503010002"), QStringLiteral("SP02"), 5);
            db.exec(QStringLiteral("update sp_xschjlb set sl = 7, je = 14 where djbh = 'XC2503010001'"));
            db.exec(QStringLiteral("delete from sp_spkcb"));
            db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl) values ('SP01', 'CK001', 0), ('SP02', 'CK001', 3), ('SP03', 'CK001', 4)"));
        });
        QVERIFY2(form, "the window was opened again instead of run again");
        QCOMPARE(reconnectMessages(dialogs), QStringList());
        QCOMPARE(shown(), after);
        if (filter)
            QCOMPARE(filter->currentText(), QStringLiteral(">0"));
    }
};

QTEST_MAIN(TestReconnectReads)
#include "test_reconnect_reads.moc"
