// The administration forms driven offscreen, with the dialog service answering.
#include "masterdata/staff/registerstaff.h"
#include "masterdata/staff/staffedit_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/password.h"
#include "schema/schema.h"
#include "shell/admin/czrz_frm.h"
#include "shell/admin/gsxxsz_frm.h"
#include "shell/admin/mmxg_frm.h"
#include "shell/admin/qxsz_frm.h"
#include "shell/admin/sjqk_frm.h"
#include "shell/admin/xtcssz_frm.h"
#include "shell/session.h"
#include "shell/staffforms.h"
#include "limitedrole.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kv;
using namespace kv::admin;

namespace {
// Runs f on the next modal dialog of type T once it is up (inside its exec()).
template <typename T> void whenModal(std::function<void(T *)> f, int tries = 200)
{
    // Must be called before the click that opens the dialog, since exec() blocks the caller and
    // the timer fires inside the dialog's own event loop. With the default of 200 it looks up to
    // 201 times, 10 ms apart, or for about two seconds. After that it gives up quietly and f never
    // runs.
    QTimer::singleShot(10, [f, tries] {
        // A modal window of another type fails the cast and counts as not there yet, so a message
        // box on top only delays the call.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            f(w);
            return;
        }
        if (tries > 0)
            whenModal<T>(f, tries - 1);
    });
}

// Saves a picture of the widget only when KORVANE_SHOTS_DIR is set. In that case the widget is
// also shown, so a test must not depend on a form being hidden after this call.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    w->show();
    // Pending events are handled first so that layout and painting are done before the grab.
    QApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The built-in administrator has the number 00000 and an empty password. The rights column is left
// alone, because the forms treat this number as having every right.
void seedAdministrator(Database &db)
{
    db.exec(QStringLiteral("insert into sp_czyb (czybh, czyxm, czymm) values ('00000', '管理员', '')"));
}

// Sets the current operator for rights checks without a login. The number also goes in as the
// name, so a test that shows the name sets czyxm afterwards.
void loginAs(const QString &czybh, const QString &rights)
{
    CurrentUser.czybh = czybh;
    CurrentUser.czyxm = czybh;
    CurrentUser.czyqx = rights;
}
} // namespace

// Opens each form on a fresh account set, works its public widgets and then compares three things:
// the messages ScriptedDialogs recorded, the state of the form, and the rows in the tables.
// Questions take their reply from dialogs.answers and count as No when none is waiting. Since
// click() blocks while a modal dialog is open, the steps for that dialog are queued with
// whenModal() first.
class TestAdminForms : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // CurrentUser and the staff form hooks are shared by the whole process. Both are reset
        // before each test and data row, so a registration or login made in one cannot change the
        // next.
        loginAs(QStringLiteral("00000"), QString());
        // The staff forms are registered only by the tests that say so.
        for (RowsForm *f : {&StaffForms::add(), &StaffForms::modify(), &StaffForms::remove(), &StaffForms::query()})
            *f = nullptr;
    }

    // 添加, 修改, 删除 and 查询 of the operator-creation picker: by the operator's rights (查询
    // always), and only while the staff forms are registered.
    void staffButtonsOfThePicker_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("czybh");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<QString>("enabled");  // of 添加, 修改, 删除, 查询: 1 enabled, 0 not
        QTest::newRow("no forms, administrator") << false << "00000" << "" << "0000";
        // The operator holds all three staff rights and the buttons are still off, because without
        // the forms there is nothing to open.
        QTest::newRow("no forms, every staff right") << false << "A1" << "03a2f1z_2/03a2f2z_2/03a2f3z_2/" << "0000";
        QTest::newRow("forms, administrator") << true << "00000" << "" << "1111";
        // State 1 for 03a2f1z keeps adding off, and state 2 for 03a2f2z turns modifying on.
        // Deleting has no entry and is off, and the query is on without a right, which gives 0101.
        QTest::newRow("forms, modify only") << true << "A1" << "03a2f1z_1/03a2f2z_2/" << "0101";
        // A partly-on state, the 3 of 03a2f3z, enables its button just as 2 does.
        QTest::newRow("forms, add and delete") << true << "A1" << "03a2f1z_2/03a2f3z_3/" << "1011";
        QTest::newRow("forms, no staff right") << true << "A1" << "" << "0001";
    }

    void staffButtonsOfThePicker()
    {
        QFETCH(bool, registered);
        QFETCH(QString, czybh);
        QFETCH(QString, rights);
        QFETCH(QString, enabled);
        KV_FRESH_ACCOUNT_SET(a);
        a.db().exec("insert into sp_ryb (rybh, ryxm, rybm, ryty) values ('RY000001', '张三', '仓库', 'N')");
        // Registered before the picker is made, since the picker decides about its buttons from
        // what it finds there.
        if (registered)
            staff::registerStaffForms();
        loginAs(czybh, rights);
        ScriptedDialogs dialogs;
        Tsp_ryselect02_frm picker(a.db(), nullptr);
        picker.show();
        // The four button states are joined into a text such as 0101, so a failure shows all four
        // at once.
        QString seen;
        for (QPushButton *b : {picker.addButton, picker.modifyButton, picker.deleteButton, picker.findButton})
            seen += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(seen, enabled);
        for (QPushButton *b : {picker.allButton, picker.chooseButton, picker.quitButton})
            QVERIFY(b->isEnabled());
        // Without a form the actions do nothing at all.
        if (!registered) {
            // The methods are called directly, because click() on a disabled button does nothing
            // and would prove nothing about them.
            picker.addStaff();
            picker.modifyStaff();
            picker.deleteStaff();
            picker.findStaff();
            QVERIFY(dialogs.shown.isEmpty());
            QCOMPARE(picker.grid->rowCount(), 1);
            QCOMPARE(a.db().scalar("select count(*) from sp_ryb").toInt(), 1);
        }
        picker.reject();
    }

    // The staff forms work on the picker's own rows: a person added shows in its list at once (and
    // can be made an operator), a modify changes the row in place, a query narrows the list, and a
    // delete follows the staff list (question, row gone, operators untouched).
    void staffFormsOnThePickersRows()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        db.exec("insert into sp_ryb (rybh, ryxm, rybm, ryty) values ('A1', '张三', '仓库', 'N')");
        db.exec("insert into sp_ryb (rybh, ryxm, rybm, ryty) values ('B2', '李四', '仓库', 'N')");
        // B2 is both a person and an operator, which lets the delete at the end show that only the
        // person's row goes.
        db.exec("insert into sp_czyb (czybh, czyxm, czymm) values ('B2', '李四', '')");
        // With bh at 1 numbers are given automatically, so the added person gets RY000001 without
        // a number being typed.
        SystemSettings.bh = 1;
        staff::registerStaffForms();
        ScriptedDialogs dialogs;  // 还要添加数据吗?: No
        Tsp_ryselect02_frm picker(db, nullptr);
        picker.show();
        auto current = [&](const char *field) { return picker.grid->currentValue(QString::fromLatin1(field)).toString(); };

        // Queued before the button is clicked: the click returns only once the dialog has closed.
        whenModal<staff::StaffEditDialog>([](staff::StaffEditDialog *add) {
            QCOMPARE(add->windowTitle(), QStringLiteral("添加人员信息"));
            add->nameEdit->setText(QStringLiteral("王五"));
            add->postEdit->setText(QStringLiteral("保管"));
            add->okButton->click();
        });
        picker.addButton->click();
        QCOMPARE(picker.grid->rowCount(), 3);
        // The list moves to the new row by itself, so the modify further down works on this person
        // without selecting it.
        QCOMPARE(current("rybh"), QStringLiteral("RY000001"));
        QCOMPARE(current("ryxm"), QStringLiteral("王五"));
        QCOMPARE(db.scalar("select ryzw from sp_ryb where rybh = 'RY000001'").toString(), QStringLiteral("保管"));

        // The row position is kept to show that a modify changes the row where it stands, with no
        // reload that moves the selection.
        const int place = picker.grid->currentRow();
        whenModal<staff::StaffEditDialog>([](staff::StaffEditDialog *modify) {
            QCOMPARE(modify->windowTitle(), QStringLiteral("修改人员信息"));
            QCOMPARE(modify->numberEdit->text(), QStringLiteral("RY000001"));
            modify->postEdit->setText(QStringLiteral("仓管"));
            modify->okButton->click();
        });
        picker.modifyButton->click();
        QCOMPARE(picker.grid->currentRow(), place);
        QCOMPARE(current("ryzw"), QStringLiteral("仓管"));
        QCOMPARE(db.scalar("select ryzw from sp_ryb where rybh = 'RY000001'").toString(), QStringLiteral("仓管"));

        // The OK button runs the query and leaves the dialog open, so the quit button is needed to
        // end it.
        whenModal<staff::Tsp_ryfind_frm>([](staff::Tsp_ryfind_frm *find) {
            find->nameEdit->setText(QStringLiteral("李"));
            find->okButton->click();
            find->quitButton->click();
        });
        picker.findButton->click();
        QCOMPARE(picker.grid->rowCount(), 1);
        QCOMPARE(current("rybh"), QStringLiteral("B2"));

        picker.deleteButton->click();  // No
        // No answer was waiting, so the question counted as No and the row stayed.
        QCOMPARE(picker.grid->rowCount(), 1);
        dialogs.answers << true;
        picker.deleteButton->click();
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("还要添加数据吗?"), QStringLiteral("真的要删除这条数据吗?"),
                                               QStringLiteral("真的要删除这条数据吗?")}));
        // The list is empty because the query had narrowed it to this one person. The other people
        // are still in the table.
        QCOMPARE(picker.grid->rowCount(), 0);
        QCOMPARE(db.scalar("select count(*) from sp_ryb where rybh = 'B2'").toInt(), 0);
        QCOMPARE(db.scalar("select count(*) from sp_czyb where czybh = 'B2'").toInt(), 1);
        // With no row to work on, both buttons give a message instead of asking a question or
        // opening a form.
        picker.modifyButton->click();
        picker.deleteButton->click();
        // The first three texts are the questions compared above, so only the two new messages are
        // left after mid(3).
        QCOMPARE(dialogs.texts().mid(3), (QStringList{QStringLiteral("没有要修改的数据!"), QStringLiteral("没有要删除的数据!")}));
        picker.reject();
    }

    void rightsEditorBuiltIns()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seedAdministrator(a.db());
        ScriptedDialogs dialogs;
        // No operator is chosen here: the form opens on the administrator, as the two box titles
        // show.
        Tsp_qxsz_frm f(a.db());
        QCOMPARE(f.opBox->title(), QStringLiteral("操作员:[00000]管理员"));
        QCOMPARE(f.opRoleBox->title(), QStringLiteral("角色:管理员"));
        // The tree holds one node for each catalogue row, and for the administrator each of them
        // is on, whatever the table stores.
        QCOMPARE(f.opTree->model().size(), kv::schema::rightsCatalogue().size());
        for (int i = 0; i < f.opTree->model().size(); ++i)
            QCOMPARE(f.opTree->model().state(i), int(On));
        QVERIFY(!f.opSave->isEnabled());
        // The refusal also has to keep the form out of edit mode, which the disabled save button
        // shows.
        f.opModify->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("管理员不能被修改!"));
        QVERIFY(!f.opSave->isEnabled());
        f.opDelete->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("管理员不能被删除!"));
        // The built-in role on the second page is protected in the same way, with the same words.
        f.pages->setCurrentIndex(1);
        f.roleModify->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("管理员不能被修改!"));
        f.roleDelete->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("管理员不能被删除!"));
        QCOMPARE(a.db().scalar("select count(*) from sp_czyb").toInt(), 1);
        f.pages->setCurrentIndex(0);
        shot(&f, QStringLiteral("qxsz_operators"));
    }

    void operatorFromStaffThroughThePicker()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        db.exec("insert into sp_ryb (rybh, ryxm, rybm, ryty) values ('RY000001', '张三', '仓库', 'N')");
        // This person is marked as stopped, the Y in ryty, and is used for the refusal in the
        // picker.
        db.exec("insert into sp_ryb (rybh, ryxm, rybm, ryty) values ('RY000002', '李四', '仓库', 'Y')");
        ScriptedDialogs dialogs;
        Tsp_qxsz_frm f(db);
        // What happens inside the dialogs is noted here and compared after they have closed. A
        // failing QCOMPARE in a callback would leave only the callback, not the test.
        QStringList seen;

        whenModal<Tsp_ryselect02_frm>([&](Tsp_ryselect02_frm *picker) {
            QCOMPARE(picker->grid->rowCount(), 1);  // stopped staff are not listed at first
            shot(picker, QStringLiteral("ryselect02"));
            // Showing every status brings the stopped person into the list, so that choosing it
            // can be tried.
            picker->statusAll->click();
            QCOMPARE(picker->grid->rowCount(), 2);
            // The row is looked up by number, so the test does not depend on the order of the
            // list.
            for (int r = 0; r < 2; ++r)
                if (picker->grid->value(r, "rybh").toString() == "RY000002")
                    picker->grid->setCurrentRow(r);
            // The stopped person is refused with a message and the picker stays open, which allows
            // the further tries on the same picker.
            picker->chooseButton->click();
            seen << dialogs.lastText();
            for (int r = 0; r < 2; ++r)
                if (picker->grid->value(r, "rybh").toString() == "RY000001")
                    picker->grid->setCurrentRow(r);
            // First try: the password entry is left with 退出, nothing is added.
            whenModal<Tsp_mmsrjm_frm>([&](Tsp_mmsrjm_frm *entry) { entry->quitButton->click(); });
            // The password entry is a second modal dialog on top of the picker. Its steps were
            // queued just before, and this click returns when it has closed.
            picker->chooseButton->click();
            // After leaving the entry, PasswordStatus is 1 and the picker is still visible, so
            // quitting the password goes back one step and does not end the whole choice.
            seen << QString::number(picker->PasswordStatus) << QString::number(picker->isVisible());
            // Second try: a mismatch is refused, then the pair is accepted.
            whenModal<Tsp_mmsrjm_frm>([&](Tsp_mmsrjm_frm *entry) {
                entry->password->setText("abc");
                entry->confirm->setText("abd");
                entry->okButton->click();
                // The entry must still be visible after the mismatch, so that the pair can be
                // corrected in place.
                seen << dialogs.lastText() << QString::number(entry->isVisible());
                entry->confirm->setText("abc");
                // Both boxes hold abc at this point, and what they display is three asterisks
                // each, the six compared below.
                seen << entry->password->displayText() + entry->confirm->displayText();
                shot(entry, QStringLiteral("mmsrjm"));
                entry->okButton->click();
            });
            picker->chooseButton->click();
        });
        // Starts the whole chain and returns only after the accepted password has closed the
        // picker as well.
        f.opAdd->click();

        QCOMPARE(seen.value(0), QStringLiteral("这个人员信息已经被停用,不能再用!"));
        QCOMPARE(seen.value(1), QStringLiteral("1"));
        QCOMPARE(seen.value(2), QStringLiteral("1"));
        QCOMPARE(seen.value(3), QStringLiteral("两次输入的密码不符合!"));
        QCOMPARE(seen.value(4), QStringLiteral("1"));
        QCOMPARE(seen.value(5), QStringLiteral("******"));
        QCOMPARE(db.scalar("select czyxm from sp_czyb where czybh = 'RY000001'").toString(), QStringLiteral("张三"));
        // The stored value is compared through verifyPassword(), as the column holds a hash and
        // not the text typed.
        QVERIFY(verifyPassword("abc", db.scalar("select czymm from sp_czyb where czybh = 'RY000001'").toString()));
        // The new operator is selected, shows no rights and is in edit mode.
        QCOMPARE(f.opBox->title(), QStringLiteral("操作员:[RY000001]张三"));
        QVERIFY(f.opSave->isEnabled());
        QVERIFY(!f.opList->isEnabled());
        // Node 0 stands for the tree here: a new operator starts with its rights off.
        QCOMPARE(f.opTree->model().state(0), int(Off));

        // Already an operator: refused at 选中.
        f.opCancel->click();
        whenModal<Tsp_ryselect02_frm>([&](Tsp_ryselect02_frm *picker) {
            // The status filter is set back to normal, which leaves the one active person in row
            // 0. That person became an operator in the first half.
            picker->statusNormal->click();
            picker->grid->setCurrentRow(0);
            picker->chooseButton->click();
            seen << dialogs.lastText();
            picker->quitButton->click();
        });
        f.opAdd->click();
        QCOMPARE(seen.last(), QStringLiteral("已经有这个操作员了!"));
    }

    void savingAndAssigningRights()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        // The operator and the role hold different rights, 03a1z against 03a2z and 03a2f1z.
        // Assigning the role must therefore turn one off and the other on, which a mere addition
        // of rights would not do.
        db.exec("insert into sp_czyb (czybh, czyxm, czyqx) values ('RY1', '张三', '03a1z_2/')");
        db.exec("insert into sp_jsqxb (jsmc, jsqx) values ('仓管', '03a2z_2/03a2f1z_2/')");
        ScriptedDialogs dialogs;
        Tsp_qxsz_frm f(db);
        QVERIFY(f.selectOperator("RY1"));
        // Node indexes stay valid across the trees of the form, since each is built from the same
        // catalogue. The role trees are read with them further down.
        const int staff = f.opTree->model().findText("人员信息");
        const int dept = f.opTree->model().findText("部门信息");
        QCOMPARE(f.opTree->model().state(dept), int(On));
        QCOMPARE(f.opTree->model().state(staff), int(Off));

        // 分配 then 取消 stores nothing.
        f.opModify->click();
        QVERIFY(f.selectOpRole("仓管"));
        // Assigning replaces the rights shown in the tree. The table is not touched until the
        // save.
        f.opAssign->click();
        QCOMPARE(f.opTree->model().state(staff), int(On));
        QCOMPARE(f.opTree->model().state(dept), int(Off));
        f.opCancel->click();
        // The stored string is still the original one, and the tree goes back to it after the
        // cancel.
        QCOMPARE(db.scalar("select czyqx from sp_czyb where czybh = 'RY1'").toString(), QStringLiteral("03a1z_2/"));
        QCOMPARE(f.opTree->model().state(dept), int(On));

        // 分配, a click, and 保存 answered No then Yes.
        f.opModify->click();
        f.opAssign->click();
        f.opTree->toggle(f.opTree->model().findText("仓库信息"));
        // The question gets No because no answer is waiting. The form must stay in edit mode, with
        // the changes still in the tree and the old string in the table.
        f.opSave->click();
        QVERIFY(f.opSave->isEnabled());
        QCOMPARE(db.scalar("select czyqx from sp_czyb where czybh = 'RY1'").toString(), QStringLiteral("03a1z_2/"));
        // One Yes for the second try; it is used up by the next question.
        dialogs.answers = {true};
        f.opSave->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("是否真的要保存?"));
        QVERIFY(!f.opSave->isEnabled());
        const QString saved = db.scalar("select czyqx from sp_czyb where czybh = 'RY1'").toString();
        QCOMPARE(saved, f.opTree->model().rightsString());
        // The operator's own 03a1z is now 1, because the role replaced it. The group 03x became 3
        // when the toggle below it recomputed the ancestors.
        QVERIFY(saved.startsWith(QStringLiteral("03x_3/03a1z_1/")));
        // 03a2z stays at 2 although its child 03a2f2z is 1. The role's states are taken over as
        // stored, and the toggle of 仓库信息 recomputed only its own branch.
        QVERIFY(saved.contains(QStringLiteral("03a2z_2/03a2f1z_2/03a2f2z_1/")));
        // The toggled entry switched its whole subtree on, so its child is saved as 2 along with
        // it.
        QVERIFY(saved.contains(QStringLiteral("03a3z_2/03a3f1z_2/")));

        // The roles page: saving the role shown on the operators page refreshes its view-only tree.
        f.pages->setCurrentIndex(1);
        QVERIFY(f.selectRole("仓管"));
        f.roleModify->click();
        QVERIFY(f.roleSave->isEnabled());
        // Turns the role's rights off in the tree, so that the save has a visible effect on both
        // pages.
        f.roleNone->click();
        dialogs.answers = {true};
        f.roleSave->click();
        QCOMPARE(db.scalar("select jsqx from sp_jsqxb where jsmc = '仓管'").toString(), f.roleTree->model().rightsString());
        // The operators page shows the same role in a tree of its own, which has to follow the
        // save made on this page.
        QCOMPARE(f.opRoleTree->model().state(staff), int(Off));
        shot(&f, QStringLiteral("qxsz_roles"));

        // Deleting the role removes it from both lists; the operator keeps the rights it got.
        dialogs.answers = {true};
        f.roleDelete->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("是否真的要删除这个角色?"));
        // The select helpers give false when the name is no longer in their list, which is how the
        // removal is checked on both pages.
        QVERIFY(!f.selectOpRole("仓管"));
        QVERIFY(!f.selectRole("仓管"));
        // An assigned role is copied into the operator's own string, so deleting the role leaves
        // that string as it was.
        QCOMPARE(db.scalar("select czyqx from sp_czyb where czybh = 'RY1'").toString(), saved);

        // Deleting the operator.
        f.pages->setCurrentIndex(0);
        QVERIFY(f.selectOperator("RY1"));
        dialogs.answers = {true};
        f.opDelete->click();
        // The row and the list entry must both be gone.
        QCOMPARE(db.scalar("select count(*) from sp_czyb where czybh = 'RY1'").toInt(), 0);
        QVERIFY(!f.selectOperator("RY1"));
    }

    void addingRoles()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        ScriptedDialogs dialogs;
        Tsp_qxsz_frm f(db);
        f.pages->setCurrentIndex(1);
        QStringList seen;
        // One dialog goes through three tries: an empty name, a name already taken and a good one.
        // It stays open after each refusal.
        whenModal<Tsp_jsadd_frm>([&](Tsp_jsadd_frm *d) {
            d->okButton->click();
            seen << dialogs.lastText();
            // The built-in role is refused as a duplicate although sp_jsqxb has no row for it in
            // this account set; the table holds just one role at the end.
            d->name->setText("管理员");
            d->okButton->click();
            seen << dialogs.lastText();
            d->name->setText("采购员");
            shot(d, QStringLiteral("jsadd"));
            d->okButton->click();
        });
        f.roleAdd->click();
        QCOMPARE(seen, (QStringList{"角色名称不能为空!", "已经存在这个角色了,请输入另外一个!"}));
        QCOMPARE(db.scalar("select count(*) from sp_jsqxb").toInt(), 1);
        // The new role is both selected in the list and shown on the right, already in edit mode
        // and with its rights off.
        QCOMPARE(f.selectedRole(), QStringLiteral("采购员"));
        QCOMPARE(f.shownRole(), QStringLiteral("采购员"));
        QVERIFY(f.roleSave->isEnabled());
        QCOMPARE(f.roleTree->model().state(0), int(Off));
        // 取消 keeps the row with an empty string.
        f.roleCancel->click();
        // isEmpty() is also true for a null value, so this accepts either form of an empty rights
        // column.
        QVERIFY(db.scalar("select jsqx from sp_jsqxb where jsmc = '采购员'").toString().isEmpty());
    }

    void passwordDialogs()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // The password is stored hashed, the way the dialog expects to find it when it checks the
        // old one.
        db.exec("insert into sp_czyb (czybh, czyxm, czymm) values ('RY1', '张三', ?)", {hashPassword("old")});
        loginAs("RY1", QString());
        // loginAs() put the number into the name as well; the dialog shows the real name, so it is
        // set here.
        CurrentUser.czyxm = "张三";
        ScriptedDialogs dialogs;
        Tsp_mmxg_frm own(db);
        QCOMPARE(own.number->text(), QStringLiteral("RY1"));
        QCOMPARE(own.name->text(), QStringLiteral("张三"));
        QVERIFY(own.number->isReadOnly());
        QCOMPARE(own.oldPassword->echoMode(), QLineEdit::Password);
        own.show();
        own.oldPassword->setText("bad");
        own.newPassword->setText("new");
        own.confirm->setText("new");
        // Each box must display exactly as many asterisks as it holds characters, so none of the
        // three shows its text.
        for (QLineEdit *e : {own.oldPassword, own.newPassword, own.confirm})
            QCOMPARE(e->displayText(), QString(e->text().size(), QLatin1Char('*')));
        shot(&own, QStringLiteral("mmxg"));
        own.okButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("输入的旧密码不正确!"));
        QVERIFY(own.isVisible());
        // The old password is right from here on, so the next refusal can only come from the new
        // one.
        own.oldPassword->setText("old");
        // Both boxes get the same eleven characters outside ASCII, which rules out a mismatch and
        // leaves the length as the reason.
        own.newPassword->setText(QString(11, QChar(0x5BC6)));
        own.confirm->setText(QString(11, QChar(0x5BC6)));
        own.okButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("新密码太长!"));
        own.newPassword->setText("new");
        own.confirm->setText("new");
        // Enter in the last box works like the OK button: it saves the password and closes the
        // dialog.
        QTest::keyClick(own.confirm, Qt::Key_Return);
        QCOMPARE(dialogs.lastText(), QStringLiteral("修改密码成功!"));
        QVERIFY(!own.isVisible());
        QVERIFY(verifyPassword("new", db.scalar("select czymm from sp_czyb where czybh = 'RY1'").toString()));

        // The administrator's reset is given the operator's number and name and has no box for the
        // old password.
        Tsp_mmxg03_frm reset(db, "RY1", "张三");
        reset.show();
        reset.newPassword->setText("new");
        reset.confirm->setText("new");
        QCOMPARE(reset.newPassword->displayText(), QStringLiteral("***"));
        QCOMPARE(reset.confirm->displayText(), QStringLiteral("***"));
        shot(&reset, QStringLiteral("mmxg03"));
        // The new password equals the one already stored, and the reset accepts it all the same.
        reset.okButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("修改密码成功!"));
        // A row deleted meanwhile: the dialog closes without a message.
        const int shown = dialogs.shown.size();
        // The row goes before the dialog is even built, so the update finds nothing to change. The
        // count taken above must not grow, which rules out both a success and an error message.
        db.exec("delete from sp_czyb");
        Tsp_mmxg03_frm gone(db, "RY1", "张三");
        gone.show();
        gone.okButton->click();
        QCOMPARE(dialogs.shown.size(), shown);
        QVERIFY(!gone.isVisible());
    }

    // Both 修改密码 dialogs open in their first password box (操作员编号 is only shown): what is
    // typed at once, sent where X sends it, lands there.
    void passwordDialogsOpenInTheFirstPasswordBox_data()
    {
        QTest::addColumn<bool>("own");
        QTest::newRow("own password, 旧密码") << true;
        QTest::newRow("administrator's reset, 新密码") << false;
    }
    void passwordDialogsOpenInTheFirstPasswordBox()
    {
        QFETCH(bool, own);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        db.exec("insert into sp_czyb (czybh, czyxm, czymm) values ('RY1', '张三', ?)", {hashPassword("old")});
        loginAs("RY1", QString());
        ScriptedDialogs dialogs;
        // The two dialogs have different types, so the owner is held as a plain QDialog. The
        // pointer to the first box belongs to the dialog and is used only while it lives.
        std::unique_ptr<QDialog> dialog;
        QLineEdit *first = nullptr;
        if (own) {
            auto *d = new Tsp_mmxg_frm(db);
            first = d->oldPassword;
            dialog.reset(d);
        } else {
            auto *d = new Tsp_mmxg03_frm(db, "RY1", "张三");
            first = d->newPassword;
            dialog.reset(d);
        }
        dialog->show();
        dialog->activateWindow();
        // There is no focus widget until the window is active, so the test has to wait before it
        // looks.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(first));
        // The keys go to whatever has the focus and not to the expected box directly. If the
        // dialog opened elsewhere, the text would land there and the last comparison would fail.
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        QCOMPARE(first->text(), QStringLiteral("abc"));
    }

    void systemSettingsDialog()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        ScriptedDialogs dialogs;
        // Opening the dialog on a new account set already gives four settings rows, with 2
        // decimals for the quantity and automatic codes switched on.
        Tsp_xtcssz_frm d(db);
        QCOMPARE(db.scalar("select count(*) from sp_szb").toInt(), 4);
        QCOMPARE(d.quantity->text(), QStringLiteral("2"));
        QVERIFY(d.autoCodes->isChecked());
        d.show();
        d.activateWindow();
        // The focus check after the refusal works only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        shot(&d, QStringLiteral("xtcssz"));
        // The price setting is a number of decimals, so it must be a whole number. 1.5 is refused
        // and the focus goes back to the price box.
        d.price->setText("1.5");
        d.okButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("您输入的不是整数类型的单价!"));
        QCOMPARE(QApplication::focusWidget(), d.price);
        // The table still says 2, so the check comes before the write.
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'dj'").toString(), QStringLiteral("2"));
        d.price->setText("4");
        // The text is stored as typed, 02, but read as the number 2.
        d.amount->setText("02");
        d.autoCodes->setChecked(false);
        d.okButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据保存成功!"));
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'ze'").toString(), QStringLiteral("02"));
        // A saved count becomes a number format at once: 2 decimals give 0.## and 4 give 0.####.
        // The session uses the new values without a restart.
        QCOMPARE(SystemSettings.ze, QStringLiteral("0.##"));
        QCOMPARE(SystemSettings.dj, QStringLiteral("0.####"));
        // Clearing the tick turns automatic codes off, stored as 0 in the session.
        QCOMPARE(SystemSettings.bh, 0);
    }

    void companyList()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        ScriptedDialogs dialogs;
        Tsp_gsxxsz_frm list(db);
        list.show();
        // On an empty list both buttons stop at a message, before a dialog or a question comes up.
        list.modifyButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("没有要修改的数据!"));
        list.deleteButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("没有要删除的数据!"));

        {
            Tsp_gsxxszadd_frm add(&list);
            add.edits[0]->setText("甲公司");
            add.edits[1]->setText("王五");
            add.remark->setPlainText("第一家");
            // The Yes answers the question whether to add more. The record is saved, the boxes are
            // emptied and the dialog goes on with the next one.
            dialogs.answers = {true};
            add.okButton->click();
            QCOMPARE(dialogs.lastText(), QStringLiteral("还要添加数据吗?"));
            QVERIFY(add.edits[0]->text().isEmpty());
            add.edits[0]->setText("甲公司");
            // The first company is now in the table, so its name is refused the second time, and
            // the dialog keeps what was typed.
            add.okButton->click();
            QCOMPARE(dialogs.lastText(), QStringLiteral("已经存在这个公司名称,请输入另外一个!"));
            add.edits[0]->setText("乙公司");
            add.show();
            shot(&add, QStringLiteral("gsxxszadd"));
            // No answer is waiting, so the question after this save counts as No and the adding
            // ends with two companies.
            add.okButton->click();
        }
        QCOMPARE(list.grid->rowCount(), 2);
        QCOMPARE(list.grid->currentValue("gsmc").toString(), QStringLiteral("乙公司"));
        shot(&list, QStringLiteral("gsxxsz"));

        // The second company is the current row after the adding, so the first has to be selected
        // by its name before it can be modified.
        for (int r = 0; r < 2; ++r)
            if (list.grid->value(r, "gsmc").toString() == "甲公司")
                list.grid->setCurrentRow(r);
        {
            Tsp_gsxxszupdate_frm upd(&list);
            QCOMPARE(upd.edits[1]->text(), QStringLiteral("王五"));
            QCOMPARE(upd.remark->toPlainText(), QStringLiteral("第一家"));
            // The name of the other company is refused on a change too. The next try uses a free
            // name.
            upd.edits[0]->setText("乙公司");
            upd.okButton->click();
            QCOMPARE(dialogs.lastText(), QStringLiteral("已经存在这个公司名称,请输入另外一个!"));
            upd.edits[0]->setText("丙公司");
            upd.okButton->click();
        }
        QCOMPARE(list.grid->currentValue("gsmc").toString(), QStringLiteral("丙公司"));
        // Only the name was changed, and the other columns of the row must come through the save
        // unaltered.
        QCOMPARE(db.scalar("select frdb from sp_gsxxb where gsmc = '丙公司'").toString(), QStringLiteral("王五"));

        {
            Tsp_gsxxszfind_frm find(&list);
            find.edits[0]->setText("丙");
            // Part of a name is enough: 丙 finds 丙公司. With the box empty the condition falls away
            // and both companies are listed again.
            find.okButton->click();
            QCOMPARE(list.grid->rowCount(), 1);
            find.edits[0]->clear();
            find.okButton->click();
            QCOMPARE(list.grid->rowCount(), 2);
            find.show();
            shot(&find, QStringLiteral("gsxxszfind"));
        }

        dialogs.answers = {true};
        list.deleteButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("真的要删除这条数据吗?"));
        // The row leaves the list and the table together, and the other company stays in both.
        QCOMPARE(list.grid->rowCount(), 1);
        QCOMPARE(db.scalar("select count(*) from sp_gsxxb").toInt(), 1);
    }

    // Another operator deletes the row while this one edits it: the save says so and keeps the
    // dialog (company) or the edit mode (rights) with what was typed; nothing is written.
    void savingARowDeletedMeanwhile()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        db.exec("insert into sp_gsxxb (gsmc, frdb) values ('甲公司', '王五')");
        db.exec("insert into sp_czyb (czybh, czyxm, czyqx) values ('RY1', '张三', '03a1z_2/')");
        ScriptedDialogs dialogs;
        {
            Tsp_gsxxsz_frm list(db);
            list.show();
            list.allButton->click();
            QCOMPARE(list.grid->rowCount(), 1);
            Tsp_gsxxszupdate_frm upd(&list);
            upd.show();
            // Deleted through the same connection, behind the open dialog's back. The list and the
            // dialog still hold the old values.
            db.exec("delete from sp_gsxxb");
            upd.edits[1]->setText("赵六");
            upd.okButton->click();
            // The message names the company by its stored name, so the operator knows which row is
            // gone.
            QCOMPARE(dialogs.lastText(), QStringLiteral("保存数据时出现错误!\n公司 甲公司 已经不存在!"));
            QVERIFY(upd.isVisible());
            QCOMPARE(upd.edits[1]->text(), QStringLiteral("赵六"));
            // The list keeps the old value: it may take over an edit only after the row has really
            // been written.
            QCOMPARE(list.grid->value(0, "frdb").toString(), QStringLiteral("王五"));
            QCOMPARE(db.scalar("select count(*) from sp_gsxxb").toInt(), 0);
        }
        Tsp_qxsz_frm f(db);
        QVERIFY(f.selectOperator("RY1"));
        f.opModify->click();
        f.opAll->click();
        // The operator is deleted after the form has entered edit mode, so the save updates a row
        // that no longer exists.
        db.exec("delete from sp_czyb where czybh = 'RY1'");
        dialogs.answers = {true};
        f.opSave->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("保存数据时出现错误!"));
        // Still in edit mode, with the ticks kept.
        QVERIFY(f.opSave->isEnabled());
        // The save must not bring the deleted operator back by inserting it.
        QCOMPARE(db.scalar("select count(*) from sp_czyb where czybh = 'RY1'").toInt(), 0);
    }

    void companyRights()
    {
        KV_FRESH_ACCOUNT_SET(a);
        // Only 09a2f2z is at 2 among the entries of the actions, so modifying is the only one left
        // enabled. The 3 of the group 09a2z does not open the others, and quitting needs no right.
        loginAs("RY1", "09a2z_3/09a2f1z_1/09a2f2z_2/09a2f3z_1/09a2f4z_1/");
        Tsp_gsxxsz_frm list(a.db());
        list.show();
        QVERIFY(!list.addButton->isEnabled());
        QVERIFY(list.modifyButton->isEnabled());
        QVERIFY(!list.deleteButton->isEnabled());
        QVERIFY(!list.allButton->isEnabled());
        QVERIFY(!list.findButton->isEnabled());
        QVERIFY(list.quitButton->isEnabled());
    }

    void operationLog()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        const QString ins = "insert into sp_czrzb (czrq, czybh, czyxm, nrms, jsjmc, ipdz) values (?, ?, ?, ?, ?, ?)";
        // 105 entries an hour apart, from 1 December 08:00 to 5 December 16:00. Even numbers, 0 to
        // 104, are 退出系统, which makes 53, and the other 52 are 登录系统.
        for (int i = 0; i < 105; ++i)
            db.exec(ins, {QDateTime(QDate(2024, 12, 1), QTime(8, 0)).addSecs(i * 3600), "RY1", "张三",
                          i % 2 ? "登录系统" : "退出系统", "PC-1", "10.0.0.1"});
        // This entry and the next are one second apart across midnight, to test where the end date
        // of the query cuts.
        db.exec(ins, {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), "00000", "管理员", "登录系统", "PC-9", "10.0.0.9"});
        db.exec(ins, {QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)), "00000", "管理员", "退出系统", "PC-9", "10.0.0.9"});
        // Only 09a8f2z is on, so exporting is allowed while listing everything and searching are
        // not.
        loginAs("RY1", "09a8z_3/09a8f1z_1/09a8f2z_2/");
        {
            Tsp_czrz_frm limited(db);
            limited.show();
            QVERIFY(!limited.allButton->isEnabled());
            QVERIFY(!limited.findButton->isEnabled());
            QVERIFY(limited.exportButton->isEnabled());
            // The form first shows 100 of the 107 entries, also to an operator who may not ask for
            // the rest.
            QCOMPARE(limited.grid->rowCount(), 100);
        }
        loginAs("00000", QString());
        ScriptedDialogs dialogs;
        Tsp_czrz_frm list(db);
        list.show();
        QCOMPARE(list.grid->rowCount(), 100);
        QCOMPARE(list.grid->value(0, "id").toInt(), 107);  // newest first
        list.allButton->click();
        QCOMPARE(list.grid->rowCount(), 107);
        shot(&list, QStringLiteral("czrz"));

        Tsp_czrzfind_frm find(&list);
        const int year = QDate::currentDate().year();
        // The dates are preset to the whole current year but have no effect until their boxes are
        // ticked.
        QCOMPARE(find.fromDate->date(), QDate(year, 1, 1));
        QCOMPARE(find.toDate->date(), QDate(year, 12, 31));
        QVERIFY(!find.fromOn->isChecked() && !find.toOn->isChecked());
        find.operatorNumber->setText("00000");
        find.toOn->setChecked(true);
        find.toDate->setDate(QDate(2024, 12, 31));
        find.okButton->click();
        // Operator 00000 has two entries. The end date covers its whole day, so 31 December
        // 23:59:59 is in and 1 January 00:00:00 is out, which leaves one.
        QCOMPARE(list.grid->rowCount(), 1);
        QCOMPARE(list.grid->value(0, "jsjmc").toString(), QStringLiteral("PC-9"));
        find.toOn->setChecked(false);
        find.operatorNumber->clear();
        // Part of the text is enough. 退出 matches the 53 entries of the loop and the one on 1
        // January, which makes 54, and Enter runs the query.
        find.content->setText("退出");
        QTest::keyClick(find.content, Qt::Key_Return);
        QCOMPARE(list.grid->rowCount(), 54);
        // Enter on a date's tick box runs the query like every other field.
        find.content->clear();
        find.fromOn->setChecked(true);
        find.fromDate->setDate(QDate(1990, 1, 1));
        QTest::keyClick(find.fromOn, Qt::Key_Return);
        // A start date in 1990 leaves nothing out, so all 107 come back. This proves that the key
        // ran the query, as the list held 54 before.
        QCOMPARE(list.grid->rowCount(), 107);
        find.fromOn->setChecked(false);
        find.content->setText("退出");
        // Narrowed to 54 again, so the export below has a list that differs from the full table.
        QTest::keyClick(find.content, Qt::Key_Return);
        QCOMPARE(list.grid->rowCount(), 54);
        find.show();
        shot(&find, QStringLiteral("czrzfind"));

        // 导出 writes the rows the list shows.
        QTemporaryDir dir;
        const QString file = dir.filePath("log.csv");
        // The file name and the filter are the answers to the save dialog, and both must be
        // waiting before the export button is clicked.
        dialogs.files = {file};
        dialogs.filterIndexes = {4};
        list.exportButton->click();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The exported text is encoded as GB18030 and has to be decoded before the Chinese
        // headings can be compared.
        const QString text = QStringDecoder("GB18030").decode(f.readAll());
        QVERIFY(text.contains(QStringLiteral("操作员编号")));
        QVERIFY(text.contains(QStringLiteral("PC-9")));
        // The file holds the 54 rows of the query and no 登录系统, so the export follows the list and
        // not the table.
        QCOMPARE(text.count(QStringLiteral("退出系统")), 54);
        QVERIFY(!text.contains(QStringLiteral("登录系统")));

        // ▼ fills only the operator number from the picked person.
        db.exec("insert into sp_ryb (rybh, ryxm, rybm, ryzw, ryty) values ('RY7', '王七', '仓库', '保管', 'N')");
        whenModal<Tsp_ryselect02_frm>([](Tsp_ryselect02_frm *p) {
            p->grid->setCurrentRow(0);
            p->chooseButton->click();
        });
        // A marker that must survive the choice, since the button may fill only the number.
        find.operatorName->setText("x");
        find.pickButton->click();
        QCOMPARE(find.operatorNumber->text(), QStringLiteral("RY7"));
        QCOMPARE(find.operatorName->text(), QStringLiteral("x"));
        QCOMPARE(PickedPerson.ryzw, QStringLiteral("保管"));
        // PickedPerson tells how the picker ended: 2 after a choice and 1 after quitting. The
        // caller takes the number over only in the first case, so the text kept stays below.
        QCOMPARE(PickedPerson.PickStatus, 2);
        whenModal<Tsp_ryselect02_frm>([](Tsp_ryselect02_frm *p) { p->quitButton->click(); });
        find.operatorNumber->setText("kept");
        find.pickButton->click();
        QCOMPARE(find.operatorNumber->text(), QStringLiteral("kept"));
        QCOMPARE(PickedPerson.PickStatus, 1);
    }

    void dataClearingForm()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        db.exec("insert into sp_czyb (czybh, czyxm) values ('RY1', '张三')");
        // Two number counters: the one for CS must go with the clearing, and the one for RYBH must
        // stay.
        db.exec("insert into sp_lsh (dh, lsh) values ('CS', '3')");
        db.exec("insert into sp_lsh (dh, lsh) values ('RYBH', '3')");
        ScriptedDialogs dialogs;
        Tsp_sjqk_frm f(db);
        f.show();
        QVERIFY(f.notes->toPlainText().startsWith(QStringLiteral("注意:请在右边的清空列表中打勾选择对应要")));
        // The form opens with every item ticked, so a test that wants a few items has to clear the
        // ticks first.
        for (int i = 0; i < f.tree->model().size(); ++i)
            QCOMPARE(f.tree->model().state(i), int(On));
        f.expandButton->click();
        shot(&f, QStringLiteral("sjqk"));
        f.noneButton->click();
        f.clearButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("至少要选择一项要清空的项目!"));
        // A partly-ticked group alone is not a choice... its ticked child is.
        f.tree->toggle(f.tree->model().findText("采购申请"));
        // Only two items are ticked now, 采购申请 and the rights item. The first answer to the warning
        // is No, and both operators are still there after it.
        f.tree->toggle(f.tree->model().findText(kRightsItem));
        f.clearButton->click();  // answered No
        QCOMPARE(dialogs.lastText(), QStringLiteral("清空后数据将不能恢复,真的要清空选择的项目吗?"));
        QCOMPARE(db.scalar("select count(*) from sp_czyb").toInt(), 2);
        dialogs.answers = {true};
        f.clearButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据清空完毕!"));
        // One of the two operators is left. Clearing the rights item does not empty the operator
        // table.
        QCOMPARE(db.scalar("select count(*) from sp_czyb").toInt(), 1);
        QCOMPARE(db.scalar("select dh from sp_lsh").toString(), QStringLiteral("RYBH"));
        // The ticks stay as they were.
        QCOMPARE(f.tree->model().state(f.tree->model().findText("采购申请")), int(On));

        // A catalogue row naming a foreign table: the clearing error, nothing done.
        db.exec("update sp_sjqkb set bm = 'sp_ryb/pg_authid/' where qkmc = '人员信息'");
        db.exec("insert into sp_ryb (rybh, ryxm, ryty) values ('RY1', '张三', 'N')");
        // A new form is needed, as the catalogue row was changed after the first one had been
        // built. Its items are all ticked by default, so the changed row is among them.
        Tsp_sjqk_frm g(db);
        dialogs.answers = {true};
        g.clearButton->click();
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据清空时出现错误!"));
        // sp_ryb is an ordinary table of the set and is named first in that row, yet its person is
        // still there: the bad name stops the clearing before any table is emptied.
        QCOMPARE(db.scalar("select count(*) from sp_ryb").toInt(), 1);
        QCOMPARE(db.scalar("select count(*) from sp_czyb").toInt(), 1);
    }

    // The form of a login that cannot finish the clearing says why, and clears nothing.
    void dataClearingFormOfALoginThatCannotFinish()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // The test needs a second login role, which only the PostgreSQL engine has.
        if (db.engine() != Engine::Postgres)
            QSKIP("the embedded server has no logins");
        db.exec("insert into sp_wldwb (wldwbh, wldwmc) values ('DW1', '甲公司')");
        db.exec("insert into sp_ckb (ckbh, ckmc) values ('CK01', '总仓')");
        // Roles belong to the whole server and not to one database, so the account set's name is
        // added to keep the role name distinct. The role is made after the tables exist, because
        // its grant covers only the tables present at that time.
        admintest::LimitedRole clerk(a, QStringLiteral("kv_clerk_") + a.name().toLower());
        QVERIFY2(clerk.open(), qPrintable(clerk.error()));
        ScriptedDialogs dialogs;
        // The form works through the second login's connection, while the tables were filled and
        // are counted through the owner's.
        Tsp_sjqk_frm f(clerk.db());
        f.show();
        dialogs.answers = {true};
        f.clearButton->click();
        const QString said = dialogs.lastText();
        // Only the start and the end of the message are compared: the login's name first, then the
        // advice to log in as the owner. The text between them is shown if the check fails.
        QVERIFY2(said.startsWith(QStringLiteral("登录名") + clerk.name() + QStringLiteral("不是数据表"))
                     && said.endsWith(QStringLiteral("所以没有清空任何数据,请用账套的所有者登录后再清空!")),
                 qPrintable(said));
        // The second login may truncate these tables, so they stay full only because the form gave
        // up before it cleared any.
        QCOMPARE(db.scalar("select count(*) from sp_wldwb").toInt(), 1);
        QCOMPARE(db.scalar("select count(*) from sp_ckb").toInt(), 1);
    }

    void progressForm()
    {
        KV_FRESH_ACCOUNT_SET(a);
        DataClearing clearing(a.db());
        CheckTreeModel tree;
        tree.build(clearing.catalogue());
        tree.setAll(Off);
        // With the rest off, a click on the group ticks it and everything below it, and the plan
        // is made from those ticks.
        tree.click(tree.findText("销售管理"));
        const DataClearing::Plan plan = clearing.plan(tree);
        // The progress form gets the clearing and its plan from outside and does the work itself
        // in runClearing(). Both are locals here and must outlive the form.
        Tsp_scjd_frm p(clearing, plan);
        p.label->setText(QStringLiteral("正在清空数据"));
        shot(&p, QStringLiteral("scjd"));
        // Called directly, so the run is over when the call returns and the bar can be read at
        // once.
        p.runClearing();
        QVERIFY(!p.failed());
        // A bar at its maximum means that each step of the plan was counted, the group's own step
        // included.
        QCOMPARE(p.bar->value(), p.bar->maximum());
        QCOMPARE(p.bar->maximum(), 5);  // the group and its four items
    }
};

QTEST_MAIN(TestAdminForms)
#include "test_admin_forms.moc"
