// The staff list, its dialogs and the staff picker driven offscreen, with the dialog service
// answering; screenshots go to KORVANE_SHOTS when it is set.
#include "masterdata/staff/ry_frm.h"
#include "masterdata/staff/ryselect_frm.h"
#include "masterdata/staff/staffedit_frm.h"
#include "masterdata/staff/staffimport.h"
#include "masterdata/staff/staffpick.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/report/report.h"
#include "shell/gridkit/gridprint.h"
#include "masterlist/listtest.h"
#include "stafffixture.h"
#include "testdb.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace kv;
using namespace kv::staff;
using namespace stafftest;

namespace {

using listtest::shot;

QStringList shown(const ListGrid *g) { return listtest::shownCodes(g, QStringLiteral("rybh")); }

// Takes the list by value, so sorting leaves the caller's copy alone. Tests use it where only the
// set of people matters, not their order in the grid.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

bool selectRow(ListGrid *g, const QString &rybh) { return listtest::selectRow(g, QStringLiteral("rybh"), rybh); }

// Emits the tree's signal directly instead of simulating mouse events, so selectDepartment must
// first make the node current. A failing QVERIFY here returns from this helper only; the calling
// test records the failure and runs on.
void doubleClickNode(StaffPane *pane, const QString &code)
{
    QVERIFY(pane->selectDepartment(code));
    emit pane->tree->itemDoubleClicked(pane->tree->currentItem(), 0);
}

// Runs f once the next modal dialog has started.
void whenModal(std::function<void()> f)
{
    // A zero timer fires at the next turn of an event loop, which is the dialog's own loop when
    // the blocking call follows at once. Call this directly before that call, because processing
    // events in between would run f too early.
    QTimer::singleShot(0, std::move(f));
}

} // namespace

// Each test starts with its own account set and builds its forms on that. The current user,
// company, settings, report hooks and PickedPerson are global, so init puts all but the last back
// before each test.
class TestStaffForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }
    void init()
    {
        qputenv("KORVANE_HOME", QDir::tempPath().toUtf8() + "/staff-forms-home");
        // Column layouts are saved below this folder, so removing it stops a layout changed by one
        // test from showing up in the next.
        QDir(QDir::tempPath() + QStringLiteral("/staff-forms-home/table")).removeRecursively();
        // This user has an empty rights string, yet the tests below use the list's buttons freely
        // with it; limits only show for the other user in rightsOfAnOperatorWithModifyOnly.
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        CurrentCompany.gsmc = QStringLiteral("华东仓储有限公司");
        // With 1 the add dialog draws the staff number itself and its number edit is read-only;
        // with 0 the number is typed.
        SystemSettings.bh = 1;
        // printAndExportThroughTheKit installs a preview function that captures its local
        // variables by reference, so it must not outlive that test.
        report::ReportUi::instance().preview = nullptr;
        report::ReportUi::instance().design = nullptr;
    }

    void listFiltersByTreeAndStatus()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(a.db());
        list.resize(1000, 560);
        list.show();
        StaffPane *p = list.pane;
        QCOMPARE(list.windowTitle(), QStringLiteral("人员信息"));
        QVERIFY(p->inUseRadio->isChecked());
        QCOMPARE(p->selectedDepartment(), QStringLiteral("0000"));
        QCOMPARE(p->tree->topLevelItem(0)->text(0), QStringLiteral("部门信息"));
        // Ordered by department name, then name: the person without a department first.
        QCOMPARE(sorted(shown(p->grid)), (QStringList{"A1", "C3", "E5"}));
        QCOMPARE(p->grid->frozenColumns(), 2);
        QCOMPARE(p->grid->model()->rowSet().size(), 3);
        shot(&list, "staff_list");

        p->stoppedRadio->click();
        // D4 has no department and still appears, because the root node 0000 sets no department
        // limit.
        QCOMPARE(sorted(shown(p->grid)), (QStringList{"B2", "D4"}));
        QCOMPARE(p->grid->model()->data(p->grid->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
        // The department adds to the status filter and covers the levels below it: B2 sits in
        // 000000010001, under 00000001, and is the one stopped person there.
        doubleClickNode(p, QStringLiteral("00000001"));
        QCOMPARE(shown(p->grid), QStringList{"B2"});
        p->allRadio->click();
        QCOMPARE(sorted(shown(p->grid)), (QStringList{"A1", "B2", "E5"}));
        // A single click on another node changes nothing until the next double-click.
        QVERIFY(p->selectDepartment(QStringLiteral("00000002")));
        QCOMPARE(sorted(shown(p->grid)), (QStringList{"A1", "B2", "E5"}));

        list.allButton->click();
        QCOMPARE(p->grid->rowCount(), 5);
        QVERIFY(p->allRadio->isChecked());                   // the status choice keeps its value
        QCOMPARE(p->selectedDepartment(), QStringLiteral("0000"));
        p->inUseRadio->click();
        // C3 belongs to 00000002, so its return shows that the button also dropped the earlier
        // 00000001 filter.
        QCOMPARE(sorted(shown(p->grid)), (QStringList{"A1", "C3", "E5"}));
        QVERIFY(dialogs.shown.isEmpty());
    }

    void emptyListAnswersModifyAndDelete()
    {
        KV_FRESH_ACCOUNT_SET(a);
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(a.db());
        // With no rows both calls must end in a message. The two texts are all that is shown, so
        // delete does not ask its question first.
        list.openModify();
        list.deleteCurrent();
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("没有要修改的数据!"), QStringLiteral("没有要删除的数据!")}));
    }

    void rightsOfAnOperatorWithModifyOnly()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        // One rights string serves both forms. It enables modify and disables add and delete in
        // each.
        CurrentUser = Tsp_user{QStringLiteral("A1"), QStringLiteral("张三"), QStringLiteral("03a2z_2/03a2f1z_1/03a2f2z_2/")};
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(a.db());
        list.show();
        QVERIFY(list.modifyButton->isEnabled());
        for (QToolButton *b : {list.allButton, list.queryButton, list.importButton, list.addButton, list.deleteButton, list.exportButton})
            QVERIFY2(!b->isEnabled(), qPrintable(b->text()));
        // The print button itself stays enabled below; the limits sit on its print and design
        // actions.
        QVERIFY(!list.printAction->isEnabled());
        QVERIFY(!list.designAction->isEnabled());
        for (QToolButton *b : {list.printButton, list.columnsButton, list.quitButton})
            QVERIFY(b->isEnabled());

        Tsp_ryselect_frm picker(a.db());
        picker.show();
        QVERIFY(!picker.addButton->isEnabled());
        QVERIFY(picker.modifyButton->isEnabled());
        QVERIFY(!picker.deleteButton->isEnabled());
        // The picker leaves all and query enabled, although the list disables both for the same
        // operator.
        for (QPushButton *b : {picker.allButton, picker.queryButton, picker.chooseButton, picker.quitButton})
            QVERIFY(b->isEnabled());
        picker.reject();
    }

    void addDialogDrawsNumbersIntoTheList()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        ScriptedDialogs dialogs;
        dialogs.answers << true << false;  // 还要添加数据吗?: Yes, then No
        Tsp_ry_frm list(db);
        // The dialog works on the list's own dataset, which is how the people it saves turn up in
        // the list's grid.
        Tsp_ryadd_frm dlg(list.dataset(), &list);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("添加人员信息"));
        QVERIFY(dlg.numberEdit->isReadOnly());
        // Offscreen there may be no focus widget at all, so focus on the name is only required
        // when something has focus.
        QVERIFY(dlg.nameEdit->hasFocus() || !QApplication::focusWidget());
        dlg.nameEdit->setText(QStringLiteral("孙七"));
        dlg.setDepartment(QStringLiteral("000000010001"), QStringLiteral("销售一组"));
        dlg.postEdit->setText(QStringLiteral("业务员"));
        dlg.remarkEdit->setPlainText(QStringLiteral("第一行\n第二行"));
        shot(&dlg, "staff_add");
        // This save takes the first scripted answer, Yes, so the dialog stays open and is emptied.
        // The second save takes No and ends it as accepted.
        QVERIFY(dlg.save());
        QCOMPARE(dlg.nameEdit->text(), QString());  // Yes: emptied for the next person
        QCOMPARE(dlg.departmentCode(), QString());
        dlg.nameEdit->setText(QStringLiteral("周八"));
        QTest::keyClick(dlg.postEdit, Qt::Key_Return);  // Enter in the post edit saves
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("还要添加数据吗?"), QStringLiteral("还要添加数据吗?")}));
        ListGrid *g = list.pane->grid;
        // The list opened with the three people in use, and the two new ones make five; the
        // stopped B2 and D4 are in the table but not in these rows.
        QCOMPARE(g->rowCount(), 5);
        // Drawn numbers start at RY000001 in a fresh account set and are not affected by A1 to E5,
        // so the second person gets RY000002 and is the current row.
        QCOMPARE(g->currentValue(QStringLiteral("rybh")).toString(), QStringLiteral("RY000002"));
        QCOMPARE(g->currentValue(QStringLiteral("ryxm")).toString(), QStringLiteral("周八"));
        QCOMPARE(scalarText(db, QStringLiteral("select bmbh from sp_ryb where rybh = 'RY000001'")), QStringLiteral("000000010001"));
        QCOMPARE(scalarText(db, QStringLiteral("select rybz from sp_ryb where rybh = 'RY000001'")), QStringLiteral("第一行\n第二行"));
    }

    void typedAdministratorNumberRefused()
    {
        KV_FRESH_ACCOUNT_SET(a);
        // Overrides the value from init so that the number can be typed; the dialog reads it when
        // it opens, so set it before building the dialog.
        SystemSettings.bh = 0;
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(a.db());
        Tsp_ryadd_frm dlg(list.dataset(), &list);
        dlg.show();
        QVERIFY(!dlg.numberEdit->isReadOnly());
        dlg.numberEdit->setText(QStringLiteral("00000"));
        dlg.nameEdit->setText(QStringLiteral("冒名"));
        QVERIFY(!dlg.save());
        QCOMPARE(dialogs.texts(), QStringList{QString(kAdminNumberMessage)});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.nameEdit->text(), QStringLiteral("冒名"));  // the entries stay for the next try
        // Grid and table are both checked, since a refused save must leave neither a row on screen
        // nor one in the database.
        QCOMPARE(list.pane->grid->rowCount(), 0);
        QCOMPARE(count(a.db(), QStringLiteral("sp_ryb")), 0);
    }

    void nameSuggestionsInTheDialog()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(a.db());
        Tsp_ryadd_frm dlg(list.dataset(), &list);
        dlg.show();
        dlg.nameEdit->setFocus();
        // The typed text matches anywhere in the name, so it finds A1, where it comes second, and
        // E5, where it comes third.
        dlg.nameEdit->setText(QStringLiteral("三"));
        QTest::keyClick(dlg.nameEdit, Qt::Key_F1);
        QVERIFY(dlg.suggestionList->isVisible());
        // The grid shows the name and the number.
        QCOMPARE(dlg.suggestionList->rowCount(), 2);
        QCOMPARE(dlg.suggestionList->horizontalHeaderItem(0)->text(), QStringLiteral("人员姓名"));
        QCOMPARE(dlg.suggestionList->horizontalHeaderItem(1)->text(), QStringLiteral("人员编号"));
        // This local list hides the helper function of the same name for the rest of the test.
        QStringList shown;
        for (int r = 0; r < 2; ++r)
            shown << dlg.suggestionList->item(r, 0)->text() + QLatin1Char('/') + dlg.suggestionList->item(r, 1)->text();
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("张三/A1"), QStringLiteral("张小三/E5")}));
        QVERIFY(dialogs.shown.isEmpty());
    }

    void modifyDialogRenamesTheOperatorAndKeepsThePlace()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        // The operator has the same number as staff member C3; that shared number is what links
        // the two rows when the name changes.
        addOperator(db, QStringLiteral("C3"), QStringLiteral("王五"));
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(db);
        ListGrid *g = list.pane->grid;
        // The modify dialog loads the list's current row, so the row has to be selected before the
        // dialog is built.
        QVERIFY(selectRow(g, QStringLiteral("C3")));
        const int place = g->currentRow();
        Tsp_ryupdate_frm dlg(list.dataset(), &list);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("修改人员信息"));
        QVERIFY(!dlg.numberEdit->isEnabled());
        QCOMPARE(dlg.numberEdit->text(), QStringLiteral("C3"));
        QCOMPARE(dlg.departmentEdit->text(), QStringLiteral("仓库部"));
        QCOMPARE(dlg.departmentCode(), QStringLiteral("00000002"));
        QVERIFY(!dlg.stoppedCheck->isChecked());
        dlg.nameEdit->setText(QStringLiteral("王五一"));
        dlg.stoppedCheck->setChecked(true);
        shot(&dlg, "staff_modify");
        QVERIFY(dlg.save());
        // C3 is now stopped but stays in place in a list opened for people in use: saving updates
        // the row and does not run the filter again.
        QCOMPARE(g->currentRow(), place);
        QCOMPARE(g->currentValue(QStringLiteral("ryxm")).toString(), QStringLiteral("王五一"));
        QCOMPARE(g->currentValue(QStringLiteral("ryty")).toString(), QStringLiteral("Y"));
        // One save writes two tables, the staff row and the operator's name; the grid alone would
        // not show the second.
        QCOMPARE(scalarText(db, QStringLiteral("select czyxm from sp_czyb where czybh = 'C3'")), QStringLiteral("王五一"));
        QCOMPARE(scalarText(db, QStringLiteral("select ryty from sp_ryb where rybh = 'C3'")), QStringLiteral("Y"));
        QVERIFY(dialogs.shown.isEmpty());
    }

    void deleteAsksAndRemoves()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(a.db());
        ListGrid *g = list.pane->grid;
        QVERIFY(selectRow(g, QStringLiteral("A1")));
        // No answer is scripted yet, and the dialog service then answers No, so the row must
        // survive.
        list.deleteCurrent();  // No
        QCOMPARE(g->rowCount(), 3);
        dialogs.answers << true;
        list.deleteCurrent();
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("真的要删除这条数据吗?"), QStringLiteral("真的要删除这条数据吗?")}));
        QCOMPARE(sorted(shown(g)), (QStringList{"C3", "E5"}));
        // Five people less A1 leaves four in the table, while the grid holds two because B2 and D4
        // are stopped.
        QCOMPARE(count(a.db(), QStringLiteral("sp_ryb")), 4);
    }

    void queryDialogReplacesTheRowsAndStaysOpen()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(a.db());
        Tsp_ryfind_frm dlg(list.dataset(), &list);
        dlg.show();
        dlg.nameEdit->setText(QStringLiteral("张"));
        // Enter in an edit runs the query just as the OK button does, and the dialog stays open
        // for the next one.
        QTest::keyClick(dlg.nameEdit, Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        QCOMPARE(sorted(shown(list.pane->grid)), (QStringList{"A1", "E5"}));
        dlg.nameEdit->clear();
        dlg.setDepartment(QStringLiteral("00000001"), QStringLiteral("销售部"));
        dlg.stoppedCombo->setEditText(QStringLiteral("Y"));
        dlg.okButton->click();
        // B2 is stopped although the list opened on people in use, so the query's criteria replace
        // the status choice instead of adding to it. The department again covers the levels below
        // it.
        QCOMPARE(shown(list.pane->grid), QStringList{"B2"});
        dlg.setDepartment(QString(), QString());  // the root: no department criterion
        dlg.stoppedCombo->setEditText(QString());
        dlg.okButton->click();
        // With every criterion empty the query returns all five people, stopped ones included.
        QCOMPARE(list.pane->grid->rowCount(), 5);
        shot(&dlg, "staff_find");
        QVERIFY(dialogs.shown.isEmpty());
    }

    void printAndExportThroughTheKit()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("王管理"), QString()};
        ScriptedDialogs dialogs;
        Tsp_ry_frm list(a.db());
        list.show();
        list.allButton->click();
        report::Data printed;
        int previews = 0;
        // Stands in for the preview window: it keeps the data that would be shown and counts the
        // calls.
        report::ReportUi::instance().preview = [&](const report::Template &, const report::Data &d) {
            printed = d;
            ++previews;
        };
        list.printAction->trigger();
        QCOMPARE(previews, 1);
        QCOMPARE(printed.memos.value(QStringLiteral("Memo100")), QStringLiteral("华东仓储有限公司"));
        QCOMPARE(printed.memos.value(QStringLiteral("Memo18")), QStringLiteral("王管理"));
        QCOMPARE(printed.rows.size(), 5);
        // The column is looked up by field name, so the test does not depend on the order of the
        // printed columns.
        const int bh = printed.fieldIndex(QStringLiteral("rybh"));
        QVERIFY(bh >= 0);
        QStringList printedNumbers;
        for (const QStringList &r : printed.rows)
            printedNumbers << r.value(bh);
        // Compared unsorted on purpose: the printout must follow the order of the rows in the
        // grid.
        QCOMPARE(printedNumbers, shown(list.pane->grid));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("人员.xls"));
        // The file name and filter are queued before the click, because the export asks the dialog
        // service for them while it runs.
        dialogs.files << path;
        dialogs.filterIndexes << 1;
        list.exportButton->click();
        QVERIFY(QFile::exists(path));
        StaffSheet back;
        QVERIFY(back.open(path));
        // Five people and a heading row make six. Cells count from 1, so cell (1, 1) is the first
        // heading.
        QCOMPARE(back.rows(), 6);
        QCOMPARE(back.cell(1, 1), QStringLiteral("人员编号"));
        QCOMPARE(dialogs.fileDialogs.value(0).fileName.left(4), QStringLiteral("人员信息"));
    }

    void pickerReturnsTheChosenPerson()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        ScriptedDialogs dialogs;
        QWidget caller;
        QLineEdit handler(&caller);
        handler.setText(QStringLiteral("原来的"));
        // Returns the same picker that PickPerson will run for this caller, so the lambdas below
        // can reach its buttons while PickPerson blocks.
        Tsp_ryselect_frm *picker = staffPicker(&caller, &a.db());
        QCOMPARE(picker->windowTitle(), QStringLiteral("人员信息"));
        QCOMPARE(sorted(shown(picker->pane->grid)), (QStringList{"A1", "C3", "E5"}));

        // 退出: the caller keeps its own fields.
        whenModal([picker] { picker->quitButton->click(); });
        if (PickPerson(&caller, &a.db()))
            handler.setText(PickedPerson.rybh);
        // PickStatus is 1 after closing without a choice and 2 after a choice; callers should take
        // over the other fields only when PickPerson returns true.
        QCOMPARE(PickedPerson.PickStatus, 1);
        QCOMPARE(handler.text(), QStringLiteral("原来的"));

        // 全部, then a stopped person chosen with 选中.
        whenModal([picker] {
            shot(picker, "staff_picker");
            // B2 is stopped and not among the picker's opening rows, so all people must be loaded
            // before it can be selected.
            picker->allButton->click();
            selectRow(picker->pane->grid, QStringLiteral("B2"));
            picker->chooseButton->click();
        });
        QVERIFY(PickPerson(&caller, &a.db()));
        QCOMPARE(PickedPerson.PickStatus, 2);
        QCOMPARE(PickedPerson.rybh, QStringLiteral("B2"));
        QCOMPARE(PickedPerson.ryxm, QStringLiteral("李四"));
        QCOMPARE(PickedPerson.rybm, QStringLiteral("销售一组"));
        QCOMPARE(PickedPerson.ryzw, QStringLiteral("业务员"));

        // The same picker again, as it was left; Esc in the grid closes it without a choice.
        QCOMPARE(staffPicker(&caller, &a.db()), picker);
        whenModal([picker] {
            // The five rows loaded in the previous run are still there, so the picker is hidden
            // between calls, not rebuilt.
            QCOMPARE(picker->pane->grid->rowCount(), 5);
            QTest::keyClick(picker->pane->grid->view(), Qt::Key_Escape);
        });
        QVERIFY(!PickPerson(&caller, &a.db()));
        QCOMPARE(PickedPerson.PickStatus, 1);
        QVERIFY(dialogs.shown.isEmpty());
    }

    // Enter in the list's grid does nothing (a double-click opens modify); in the picker's grid
    // Enter chooses the current row, as 选中 does.
    void enterInTheGrids()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        ScriptedDialogs dialogs;
        bool modalOpened = false;
        // If Enter opened a modal dialog, keyClick would block inside it. The timer then fires in
        // that dialog's loop, records it and closes it, so the test fails instead of hanging.
        auto closeAnyModal = [&modalOpened] {
            QTimer::singleShot(50, [&modalOpened] {
                if (QWidget *m = QApplication::activeModalWidget()) {
                    modalOpened = true;
                    m->close();
                }
            });
        };
        Tsp_ry_frm list(a.db());
        list.show();
        // Enter doing nothing only proves something when there is a row it could have acted on.
        QVERIFY(list.pane->grid->rowCount() > 0);
        closeAnyModal();
        QTest::keyClick(list.pane->grid->view(), Qt::Key_Return);
        // Waits longer than the 50 ms timer, so the check has run before modalOpened is read and
        // before the next modal dialog starts.
        QTest::qWait(100);
        QVERIFY(!modalOpened);

        QWidget caller;
        Tsp_ryselect_frm *picker = staffPicker(&caller, &a.db());
        QString current;
        whenModal([&] {
            ListGrid *grid = picker->pane->grid;
            // displayOrder turns a place on screen into a row for setCurrentRow. Taking the third
            // row shows that Enter uses the current row and not simply the first.
            grid->setCurrentRow(grid->displayOrder().value(2));
            current = grid->currentValue(QStringLiteral("rybh")).toString();
            QTest::keyClick(grid->view(), Qt::Key_Return);
            // Fallback for when Enter does not close the picker: quitting ends the modal loop, and
            // PickPerson then returns false and fails the check below.
            if (picker->isVisible())
                picker->quitButton->click();
        });
        QVERIFY(PickPerson(&caller, &a.db()));
        QVERIFY(!current.isEmpty());
        QCOMPARE(PickedPerson.rybh, current);
    }

    void pickerOnAnEmptyListStaysOpen()
    {
        KV_FRESH_ACCOUNT_SET(a);
        ScriptedDialogs dialogs;
        Tsp_ryselect_frm picker(a.db());
        picker.show();
        picker.choose();
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("没有选中数据!")});
        QVERIFY(picker.isVisible());
        // Still 0, neither chosen (2) nor closed (1), because the picker remains open after the
        // message.
        QCOMPARE(PickedPerson.PickStatus, 0);
        picker.reject();
    }

    void pickerDialogsWorkOnThePickersRows()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        ScriptedDialogs dialogs;  // 还要添加数据吗?: No
        Tsp_ry_frm list(db);
        // The picker has its own dataset on the same database, separate from the list's.
        Tsp_ryselect_frm picker(db);
        picker.show();
        {
            Tsp_ryselectadd_frm add(picker.dataset(), &picker);
            add.show();
            add.nameEdit->setText(QStringLiteral("新来的"));
            QVERIFY(add.save());
        }
        // Three people in use plus the new one; the add dialog also leaves the new row current,
        // which choose relies on next.
        QCOMPARE(picker.pane->grid->rowCount(), 4);
        QCOMPARE(list.pane->grid->rowCount(), 3);  // the list's rows are not the picker's
        picker.choose();
        QCOMPARE(PickedPerson.rybh, QStringLiteral("RY000001"));
        QCOMPARE(PickedPerson.ryxm, QStringLiteral("新来的"));
        QCOMPARE(PickedPerson.PickStatus, 2);

        // Choosing has ended the picker, so it is shown again for the remaining steps.
        picker.show();
        {
            Tsp_ryselectfind_frm find(picker.dataset(), &picker);
            find.show();
            // Typed in lower case on purpose: the number query finds RY000001 regardless of case.
            find.numberEdit->setText(QStringLiteral("ry000001"));
            QVERIFY(find.runQuery());
        }
        QCOMPARE(shown(picker.pane->grid), QStringList{"RY000001"});
        {
            // The query left a single row, so that person is the one the modify dialog loads and
            // deleteCurrent removes.
            Tsp_ryselectupdate_frm modify(picker.dataset(), &picker);
            modify.show();
            modify.postEdit->setText(QStringLiteral("仓管"));
            QVERIFY(modify.save());
        }
        QCOMPARE(picker.pane->grid->currentValue(QStringLiteral("ryzw")).toString(), QStringLiteral("仓管"));
        dialogs.answers << true;
        picker.deleteCurrent();
        QCOMPARE(picker.pane->grid->rowCount(), 0);
        // Five people plus the new one made six, and the delete brings the table back to five.
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), 5);
        picker.reject();
        // Closing without a choice overwrites the 2 left by the earlier choose.
        QCOMPARE(PickedPerson.PickStatus, 1);
    }

    void layoutKeptBetweenOpenings()
    {
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        {
            Tsp_ry_frm list(a.db());
            list.show();
            list.pane->grid->setColumnVisible(4, false);
            list.close();
        }
        // The layout goes into the table folder under the KORVANE_HOME set in init.
        QVERIFY(QFile::exists(QDir::tempPath() + QStringLiteral("/staff-forms-home/table/ryxx")));
        Tsp_ry_frm again(a.db());
        QVERIFY(!again.pane->grid->isColumnVisible(4));
        QCOMPARE(again.pane->grid->frozenColumns(), 2);
    }
};

// Supplies main with the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestStaffForms)
#include "test_staff_forms.moc"
