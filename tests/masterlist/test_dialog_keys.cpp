// Every master-data dialog walked by the keys, as X sends them: Tab goes through its boxes row by
// row, left to right, as the eye reads the screen, reaches every box, and Shift+Tab goes the same
// way back; a memo shows the focus when tabbed into.
#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/goodsfind_frm.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/goods/picker/spselectfind_frm.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/lists/flatlist_frm.h"
#include "masterdata/lists/multipick.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "masterdata/staff/ry_frm.h"
#include "masterdata/staff/ryselect_frm.h"
#include "masterdata/staff/staffedit_frm.h"
#include "masterlist/tabwalk.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

using namespace kv;

namespace {

// Each list the dialogs are opened from gets one row: staff, partner with contact, unit, warehouse
// and goods. The goods row names the unit 个 inserted before it.
void seed(Database &db)
{
    Transaction tx(db);
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz) values ('RY1', '张三', '', '', '职员', 'N', '')"));
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('KH1', '上海电子', 'N')"));
    db.exec(QStringLiteral("insert into sp_wldw_lxrb (wldwbh, xm, lxdh, bm, zw, xb, bz) values ('KH1', '王五', '', '', '', '', '')"));
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK0001', '一号库')"));
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values ('G1', '螺丝', '个', 'N')"));
    tx.commit();
}

// The boxes of a dialog that Tab must reach: every shown, enabled edit, combo box, memo and check
// box (a combo box's own edit stands for the box).
QList<QWidget *> boxesOf(QWidget *dialog)
{
    // Must run after the dialog is shown, since isVisible is false for everything before that.
    // Boxes on a tab page that is not current are left out for the same reason. Buttons and grids
    // are not demanded here, though the walk still judges their place in the order when Tab stops
    // at them.
    QList<QWidget *> out;
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        const bool box = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w)
                      || qobject_cast<QCheckBox *>(w);
        if (!box || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        // An editable combo box is found twice, as the box and as its inner edit. The walk records
        // the box, so an inner edit left in this list would be reported as never reached.
        if (tabwalk::controlOf(w) != w)
            continue;
        out << w;
    }
    return out;
}

} // namespace

// One test run over a table of dialog names. The rows share one account set and one open session
// database, seeded once, so a row that changed the data would be felt by those after it.
class TestDialogKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<kvtest::FreshAccountSet> m_set;

private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres() && !kvtest::postgresAvailable())
            QSKIP("no PostgreSQL server configured (KORVANE_TEST_PG_HOST)");
        m_set = std::make_unique<kvtest::FreshAccountSet>();
        QVERIFY2(m_set->ok(), qPrintable(m_set->error()));
        QString err;
        QVERIFY2(SessionDb().open(m_set->server(), m_set->name(), &err), qPrintable(err));
        seed(SessionDb());
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        SystemSettings = Tsp_sz{};
    }
    void cleanupTestCase() { SessionDb().close(); }

    void tabReadsTheScreen_data()
    {
        QTest::addColumn<QString>("dialog");
        // Each name is the row's tag and also the key that tabReadsTheScreen matches, whole or by
        // its first or last word. A new name needs a branch there that catches it.
        for (const char *d : {"staff add", "staff modify", "staff query", "partner add", "partner modify", "partner query", "goods add",
                              "goods modify", "goods query", "goods picker query", "unit add", "unit modify", "unit query",
                              "warehouse add", "warehouse modify", "category editor", "region picker", "warehouse filter",
                              "staff picker", "partner picker", "goods picker"})
            QTest::newRow(d) << QString::fromLatin1(d);
    }
    void tabReadsTheScreen()
    {
        QFETCH(QString, dialog);
        Database &db = SessionDb();
        ScriptedDialogs dialogs;
        // Destroyed after dlg, because locals go in reverse order; the dialogs opened from a list
        // or picker work on what that owner holds. It stays empty for dialogs that need no owner.
        std::unique_ptr<QWidget> owner;
        std::unique_ptr<QDialog> dlg;
        const auto is = [&](const char *d) { return dialog == QLatin1String(d); };
        // The three pickers are matched by their full names ahead of the prefix branches. Further
        // down, "staff picker" would start with "staff", be neither add nor modify, and end up as
        // the staff query dialog.
        if (is("staff picker")) {
            dlg = std::make_unique<staff::Tsp_ryselect_frm>(db);
        } else if (is("partner picker")) {
            dlg = std::make_unique<partners::Tsp_wldwselect_frm>(db);
        } else if (is("goods picker")) {
            dlg = std::make_unique<Tsp_spselect_frm>(db);
        } else if (dialog.startsWith(QLatin1String("staff"))) {
            auto *list = new staff::Tsp_ry_frm(db);
            owner.reset(list);
            if (is("staff add"))
                dlg = std::make_unique<staff::Tsp_ryadd_frm>(list->dataset(), list);
            else if (is("staff modify"))
                dlg = std::make_unique<staff::Tsp_ryupdate_frm>(list->dataset(), list);
            else
                dlg = std::make_unique<staff::Tsp_ryfind_frm>(list->dataset(), list);
        } else if (dialog.startsWith(QLatin1String("partner"))) {
            auto *list = new partners::Tsp_wldw_frm(db);
            owner.reset(list);
            if (is("partner add"))
                dlg = std::make_unique<partners::Tsp_wldwadd_frm>(list->dataset(), list);
            else if (is("partner modify"))
                dlg = std::make_unique<partners::Tsp_wldwupdate_frm>(list->dataset(), list);
            else
                dlg = std::make_unique<partners::Tsp_wldwfind_frm>(list->dataset(), list);
        } else if (is("goods picker query")) {
            // The query dialog takes this picker by reference, so the picker is kept in owner for
            // as long as the dialog lives.
            auto *picker = new Tsp_spselect_frm(db);
            owner.reset(picker);
            dlg = std::make_unique<Tsp_spselectfind_frm>(*picker, picker);
        } else if (dialog.startsWith(QLatin1String("goods"))) {
            auto *list = new goods::Tsp_sp_frm(db);
            owner.reset(list);
            if (is("goods add")) {
                dlg = std::make_unique<goods::Tsp_spadd_frm>(list->target(), list);
            } else if (is("goods modify")) {
                dlg = std::make_unique<goods::Tsp_spupdate_frm>(list->target(), list);
            } else {
                dlg = std::make_unique<goods::Tsp_spfind_frm>(list->target(), list);
            }
        } else if (dialog.startsWith(QLatin1String("unit")) || (dialog.startsWith(QLatin1String("warehouse ")) && !is("warehouse filter"))) {
            auto *list = new FlatListForm(dialog.startsWith(QLatin1String("unit")) ? FlatList::Units : FlatList::Warehouses, nullptr, &db);
            owner.reset(list);
            list->loadFirst();
            if (dialog.endsWith(QLatin1String("query")))
                dlg = std::make_unique<FlatListQueryDialog>(list, list);
            else
                dlg = std::make_unique<FlatListEditDialog>(list, dialog.endsWith(QLatin1String("modify")), list);
        } else if (is("category editor")) {
            dlg = std::make_unique<CodeTreeDialog>(CodeTree::Category, false, nullptr, &db);
        } else if (is("region picker")) {
            dlg = std::make_unique<CodeTreeDialog>(CodeTree::Region, true, nullptr, &db);
        } else {
            // Takes whatever matched nothing above, which in the present table is "warehouse
            // filter" alone.
            dlg = std::make_unique<MultiValuePicker>(MultiPick::Warehouses, nullptr, &db);
        }
        QVERIFY(dlg);
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        // The check needs a focus widget inside the dialog to start from, and gives up with a
        // fault when there is none. If opening the dialog set no focus, the first visible, enabled
        // control that accepts Tab gets it. The focus chain is a ring, so the search ends when it
        // comes round to the dialog itself.
        if (!QApplication::focusWidget() || !dlg->isAncestorOf(QApplication::focusWidget()))
            for (QWidget *w = dlg->nextInFocusChain(); w && w != dlg.get(); w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
        // Taken before the walk, so the picture exists for a dialog that fails and shows it before
        // any key was sent.
        dlg->grab().save(QStringLiteral("dialog_keys_%1.png").arg(dlg->objectName()));
        // Exactly one step back is allowed, from the last control to the first. With boxes of 150
        // by 20 at (10,10), (200,10) and (10,50), the first two steps read onward, to the right
        // and then down, and the return from (10,50) to (10,10) is the one step back.
        const QStringList faults = tabwalk::check(dlg.get(), boxesOf(dlg.get()));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        // No message may have come up while the dialog was built and walked.
        QCOMPARE(dialogs.texts(), QStringList());
        dlg->close();
    }
};

QTEST_MAIN(TestDialogKeys)
#include "test_dialog_keys.moc"
