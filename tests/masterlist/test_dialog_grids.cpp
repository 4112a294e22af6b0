// The grids inside the master-data dialogs (a partner's contacts, a goods' customers, suppliers and
// units), met by the keys as X sends them: Tab reaches the grid, which then shows that it has the
// focus; Tab leaves it, its focus shown no more, and Shift+Tab comes back; in 添加 and 修改.
#include "gridfocus.h"

#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "testdb.h"

#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace kv;

namespace {

// One partner with one contact, two units and one goods using the unit 个. The list forms read
// these rows, so the modify dialogs have KH1 and G1 to work on. All inserts go through one
// transaction and count once it commits.
void seed(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('KH1', '上海电子', 'N')"));
    db.exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm, lxdh, bm, zw, xb, bz) values ('KH1', '王五', '', '', '', '', '')"));
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个'), ('箱')"));
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values ('G1', '螺丝', '个', 'N')"));
    tx.commit();
}

// Tab, as X delivers it, until the focus is in `target`; false when it never gets there.
bool tabInto(QWidget *target)
{
    // The focus is tested before each key, so a target that already has it costs no Tab. The key
    // goes to whichever widget holds the focus at that moment, and 60 presses bound the loop when
    // the target is not in the Tab cycle.
    for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

} // namespace

class TestDialogGrids : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;

private slots:
    void initTestCase()
    {
        // A skip raised here, in initTestCase, skips the whole test class, so it comes before the
        // account set is created.
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        // Held as a member because the session database stays open on this set for every row;
        // cleanupTestCase closes the connection before the test object, and the set with it, is
        // destroyed.
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
        seed(SessionDb());
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        SystemSettings = Tsp_sz{};
    }
    void cleanupTestCase() { SessionDb().close(); }

    void gridShowsItsFocus_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("page");
        QTest::newRow("partner add, contacts") << "partner add" << 0;
        QTest::newRow("partner modify, contacts") << "partner modify" << 0;
        // Two goods dialogs times three pages, with the two partner rows above, make eight rows.
        // The page number is both the tab index and the index into the pages array of the test.
        for (const char *d : {"goods add", "goods modify"})
            for (int page = 0; page < 3; ++page)
                QTest::newRow(qPrintable(QStringLiteral("%1, page %2").arg(QString::fromLatin1(d)).arg(page))) << d << page;
    }
    void gridShowsItsFocus()
    {
        QFETCH(QString, dialog);
        QFETCH(int, page);
        Database &db = SessionDb();
        ScriptedDialogs dialogs;
        // Declared before dlg so that it is destroyed after it, also when a failed check returns
        // early: the dialog is built on the dataset or target of this list form.
        std::unique_ptr<QWidget> owner;
        std::unique_ptr<QDialog> dlg;
        QTabWidget *tabs = nullptr;
        ListGrid *grid = nullptr;
        if (dialog.startsWith(QLatin1String("partner"))) {
            auto *list = new partners::Tsp_wldw_frm(db);
            owner.reset(list);
            std::unique_ptr<partners::PartnerEditDialog> d;
            if (dialog.endsWith(QLatin1String("add")))
                d = std::make_unique<partners::Tsp_wldwadd_frm>(list->dataset(), list);
            else
                d = std::make_unique<partners::Tsp_wldwupdate_frm>(list->dataset(), list);
            // The tabs and the grid are taken while d still has its concrete type; after the move
            // d is empty, and dlg knows the dialog as a plain QDialog.
            tabs = d->tabs;
            grid = d->contacts->grid;
            dlg = std::move(d);
        } else {
            auto *list = new goods::Tsp_sp_frm(db);
            owner.reset(list);
            std::unique_ptr<goods::GoodsEditDialog> d;
            if (dialog.endsWith(QLatin1String("add")))
                d = std::make_unique<goods::Tsp_spadd_frm>(list->target(), list);
            else
                d = std::make_unique<goods::Tsp_spupdate_frm>(list->target(), list);
            tabs = d->tabs;
            goods::LinkTabPage *pages[] = {d->tabs->customers(), d->tabs->suppliers(), d->tabs->units()};
            grid = pages[page]->grid;
            dlg = std::move(d);
        }
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        // A grid on a page that is not current is hidden, and Tab skips hidden widgets, so the
        // page is turned before the walk.
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        QTableView *view = grid->view();
        // The starting state: without it, a grid that is framed all the time would pass the check
        // after Tab.
        QVERIFY(!kvtest::framed(view));
        QVERIFY(QApplication::focusWidget() && dlg->isAncestorOf(QApplication::focusWidget()));

        QVERIFY(tabInto(view));
        // Saved ahead of the frame check, so a failing row still leaves its picture in the working
        // directory.
        dlg->grab().save(QStringLiteral("dialog_grid_%1_%2.png").arg(dlg->objectName()).arg(page));
        QVERIFY(kvtest::framed(view));
        // A single Tab must leave the grid, not move to its next cell, and a single Shift+Tab must
        // return to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != view);
        QVERIFY(!kvtest::framed(view));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY(kvtest::framed(view));
        QCOMPARE(dialogs.texts(), QStringList());
        dlg->reject();
    }
};

QTEST_MAIN(TestDialogGrids)
#include "test_dialog_grids.moc"
