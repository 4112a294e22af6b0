// The partner list, its add/modify/query dialogs and the partner picker driven offscreen, with the
// dialog service answering; screenshots go to KORVANE_SHOTS when it is set.
#include "masterdata/goods/picker/goodsforms.h"
#include "masterdata/partners/partnerpick.h"
#include "masterdata/partners/registerpartners.h"
#include "masterdata/partners/wldw_frm.h"
#include "masterdata/partners/wldwedit_frm.h"
#include "masterdata/partners/wldwselect_frm.h"
#include "gridkit/gridwhole.h"
#include "masterlist/listtest.h"
#include "partnerfixture.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridprint.h"
#include "shell/session.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTableWidget>
#include <QtTest>

using namespace kv;
using namespace kv::partners;
using namespace partnertest;

namespace {

using listtest::shot;

// Sorted, so a test compares which partners are shown and not the order the grid has them in.
QStringList shown(const ListGrid *g)
{
    QStringList out = listtest::shownCodes(g, QStringLiteral("wldwbh"));
    out.sort();
    return out;
}

bool selectRow(ListGrid *g, const QString &code) { return listtest::selectRow(g, QStringLiteral("wldwbh"), code); }

// Reads the colour the model gives the first cell of the partner's row. value() takes the grid's
// row number while the model wants its own, hence displayRow(). A code that is not shown yields an
// invalid colour, which equals none of the expected ones.
QColor textColour(ListGrid *g, const QString &code)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, QStringLiteral("wldwbh")).toString() == code)
            return g->model()->data(g->model()->index(g->model()->displayRow(r), 0), Qt::ForegroundRole).value<QColor>();
    return {};
}

// Starts a new contact and fills it in but does not save it, so the editor is still editing on
// return. The caller saves it by saveContact() or Enter, or checks that saving is refused.
void enterContact(ContactEditor *c, const QString &name, const QString &phone = QString(), const QString &sex = QString())
{
    c->addButton->click();
    c->nameEdit->setText(name);
    c->phoneEdit->setText(phone);
    c->sexCombo->setEditText(sex);
}

// 上海电子 (成交, one contact), 杭州机械 (终止), O'Brien贸易 (stopped).
void fixture(Database &db)
{
    trees(db);
    addPartner(db, QStringLiteral("KH001"), QStringLiteral("上海电子"),
               {{QStringLiteral("jyzt"), QStringLiteral("成交")}, {QStringLiteral("dz"), QStringLiteral("上海市浦东新区")},
                {QStringLiteral("dh"), QStringLiteral("021-5555")}, {QStringLiteral("cz"), QStringLiteral("021-6666")},
                {QStringLiteral("flbh"), QStringLiteral("00000001")}, {QStringLiteral("flmc"), QStringLiteral("华东客户")}});
    addPartner(db, QStringLiteral("KH002"), QStringLiteral("杭州机械"), {{QStringLiteral("jyzt"), QStringLiteral("终止")}});
    // The only partner with ty = Y, so it tells the stopped filter from the others; its quote also
    // tests how a search builds its SQL.
    addPartner(db, QStringLiteral("GY001"), QStringLiteral("O'Brien贸易"), {{QStringLiteral("ty"), QStringLiteral("Y")}});
    addContact(db, QStringLiteral("KH001"), QStringLiteral("王经理"), QStringLiteral("13900000000"));
}

} // namespace

// Apart from registration, each test makes a fresh account set, fills it by fixture() and works
// the real forms on it. ScriptedDialogs stands in for message boxes: a test queues its yes/no
// answers before the action that asks, then reads the wording from lastText(). The forms are
// checked from both sides, by what the widgets show and by what the tables hold.
class TestPartnerForms : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before every test function. The user and settings are globals that tests
    // change (one logs in as 00001, another sets bh to 1), so they are put back here and no test
    // depends on the one before.
    void init()
    {
        CurrentUser.czybh = QStringLiteral("00000");
        SystemSettings.bh = 0;
    }
    void listOpensAndFilters();
    void addWithThreeContacts();
    void failedAddKeepsTheForm();
    void modifyDialog();
    void deleteFromTheList();
    void queryDialog();
    void pickerFillsPickedPartner();
    void pickerDialogsWriteIntoThePicker();
    void registration();
    void phonesShowWholeInListAndPicker();
};

void TestPartnerForms::listOpensAndFilters()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    Tsp_wldw_frm list(a.db());
    list.resize(1100, 560);
    list.show();
    QCOMPARE(list.windowTitle(), QStringLiteral("往来单位信息"));
    // A fresh list leaves out stopped partners: GY001 has ty = Y, so 2 of the 3 fixture partners
    // show. KH002 is 终止 but not stopped, and stays.
    QCOMPARE(shown(list.pane->grid), (QStringList{QStringLiteral("KH001"), QStringLiteral("KH002")}));
    QCOMPARE(list.pane->grid->footerText(QStringLiteral("wldwbh"), 1), QStringLiteral("2"));
    QCOMPARE(list.pane->tree->topLevelItem(0)->text(0), QStringLiteral("往来单位分类"));
    QCOMPARE(list.pane->grid->frozenColumns(), 2);
    QVERIFY(dialogs.shown.isEmpty());
    // Contacts follow the current partner.
    QVERIFY(selectRow(list.pane->grid, QStringLiteral("KH001")));
    QCOMPARE(list.pane->contactGrid->rowCount(), 1);
    QCOMPARE(list.pane->contactGrid->value(0, QStringLiteral("xm")).toString(), QStringLiteral("王经理"));
    QVERIFY(selectRow(list.pane->grid, QStringLiteral("KH002")));
    QCOMPARE(list.pane->contactGrid->rowCount(), 0);
    // 全部, colours.
    list.allButton->click();
    QCOMPARE(shown(list.pane->grid).size(), 3);
    // Blue is for 成交, green for 终止 and red for stopped. GY001 has no jyzt, so this does not show
    // which colour wins when both apply; modifyDialog does.
    QCOMPARE(textColour(list.pane->grid, QStringLiteral("KH001")), QColor(Qt::blue));
    QCOMPARE(textColour(list.pane->grid, QStringLiteral("KH002")), QColor(0, 128, 0));
    QCOMPARE(textColour(list.pane->grid, QStringLiteral("GY001")), QColor(Qt::red));
    // Status radio and tree.
    list.pane->stoppedRadio->click();
    QCOMPARE(shown(list.pane->grid), QStringList{QStringLiteral("GY001")});
    QVERIFY(list.pane->selectCategory(QStringLiteral("00000001")));
    // The category chosen above stays in force when the radio changes. KH001 is the only partner
    // filed under 00000001, so 全部 here gives one row and not three.
    list.pane->allRadio->click();
    QCOMPARE(shown(list.pane->grid), QStringList{QStringLiteral("KH001")});
    // Quick search by a name with a quote, Enter in the field.
    list.pane->nameSearch->setText(QStringLiteral("O'Brien"));
    // GY001 has no category, yet it is found while 00000001 was the last one chosen: the quick
    // search looks beyond the tree's category. The quote in the name must reach the query as data.
    QTest::keyClick(list.pane->nameSearch, Qt::Key_Return);
    QCOMPARE(shown(list.pane->grid), QStringList{QStringLiteral("GY001")});
    list.pane->nameSearch->clear();
    list.pane->searchButton->click();
    // A search with empty fields brings back all 3 partners, the stopped one included.
    QCOMPARE(shown(list.pane->grid).size(), 3);
    QVERIFY(selectRow(list.pane->grid, QStringLiteral("KH001")));
    // The print menu holds both templates' print and design.
    const QStringList items{list.printAction->text(), list.contactPrintAction->text(), list.designAction->text(),
                            list.contactDesignAction->text()};
    QCOMPARE(items, (QStringList{QStringLiteral("往来单位打印"), QStringLiteral("往来单位-联系人打印"), QStringLiteral("往来单位设计"),
                                 QStringLiteral("往来单位-联系人设计")}));
    const report::Data d = list.contactPrint()->printData();
    const int xm = d.fieldIndex(QStringLiteral("lxr_xm"));
    // The index is checked before use because QStringList::value() gives an empty string for a bad
    // index, which would look like a missing contact.
    QVERIFY(xm >= 0);
    int withContact = 0;
    for (const QStringList &r : d.rows)
        withContact += r.value(xm) == QStringLiteral("王经理");
    QCOMPARE(withContact, 1);
    // Partners without contacts still get a row: KH001 gives one row for its single contact, and
    // KH002 and GY001 one each, 3 in all.
    QCOMPARE(d.rows.size(), 3);
    QVERIFY(list.contactPrint()->templateFile().readPath().endsWith(QStringLiteral("sp_wldwxx_lxr.frf")));
    shot(&list, "partner_list");
    // Rights: without 03b3f3z the delete stays off.
    list.hide();
    // The form is hidden while the user changes and shown again afterwards, so the buttons are
    // checked as they stand after a new show. With this rights string add stays on, while modify,
    // delete and export are off.
    CurrentUser.czybh = QStringLiteral("00001");
    CurrentUser.czyqx = QStringLiteral("03b3f4z_2/03b3f1z_2/03b3f2z_1/03b3f3z_1/");
    list.show();
    QVERIFY(list.addButton->isEnabled());
    QVERIFY(!list.modifyButton->isEnabled());
    QVERIFY(!list.deleteButton->isEnabled());
    QVERIFY(!list.exportButton->isEnabled());
    CurrentUser.czybh = QStringLiteral("00000");
}

void TestPartnerForms::addWithThreeContacts()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    // The counter stands at 41, so the next number is 42, but DW000042 is taken by the partner
    // added below. The dialog therefore has to step on to DW000043.
    counter(a.db(), 41);
    addPartner(a.db(), QStringLiteral("DW000042"), QStringLiteral("手工"));
    // Set before the dialog is built; with 1 the code field is read-only and the code comes from
    // the counter.
    SystemSettings.bh = 1;
    Tsp_wldw_frm list(a.db());
    // The dialog works on the list's own dataset, which is why the saved partner can be the list's
    // current row without a reload.
    Tsp_wldwadd_frm dlg(list.dataset(), &list);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("添加往来单位信息"));
    QVERIFY(dlg.codeEdit->isReadOnly());
    QCOMPARE(dlg.settlementCombo->count(), 2);
    // Similar names: the grid shows 往来单位名称 and 往来单位编号.
    dlg.nameEdit->setText(QStringLiteral("手"));
    // F1 opens the list of partners whose names match the text typed so far; 手 matches only 手工. F2
    // closes it again.
    QTest::keyClick(dlg.nameEdit, Qt::Key_F1);
    QVERIFY(dlg.suggestionList->isVisible());
    QCOMPARE(dlg.suggestionList->horizontalHeaderItem(0)->text(), QStringLiteral("往来单位名称"));
    QCOMPARE(dlg.suggestionList->horizontalHeaderItem(1)->text(), QStringLiteral("往来单位编号"));
    QCOMPARE(dlg.suggestionList->rowCount(), 1);
    QCOMPARE(dlg.suggestionList->item(0, 1)->text(), QStringLiteral("DW000042"));
    QTest::keyClick(dlg.nameEdit, Qt::Key_F2);
    QVERIFY(!dlg.suggestionList->isVisible());
    dlg.nameEdit->setText(QStringLiteral("新客户"));
    dlg.setCategory(QStringLiteral("00000002"), QStringLiteral("供应商"));
    dlg.sizeCombo->setEditText(QStringLiteral("中型企业"));
    dlg.settlementCombo->setEditText(QStringLiteral("月结"));
    dlg.addressEdit->setText(QStringLiteral("南京路1号"));
    ContactEditor *c = dlg.contacts;
    enterContact(c, QStringLiteral("张【三"));
    // The refused contact stays in the editor, still being edited. The next check relies on that:
    // the dialog will not save over an unfinished contact.
    QVERIFY(!c->saveContact());
    QCOMPARE(dialogs.lastText(), QStringLiteral("姓名不能有特殊字符【或】!"));
    // 确定 while a contact is being edited is refused, nothing written.
    QVERIFY(!dlg.save());
    QCOMPARE(dialogs.lastText(), QStringLiteral("联系人没有保存!"));
    c->nameEdit->setText(QStringLiteral("张三"));
    c->sexCombo->setEditText(QStringLiteral("男"));
    QTest::keyClick(c->nameEdit, Qt::Key_Return);  // Enter saves the contact
    QVERIFY(!c->editing());
    enterContact(c, QStringLiteral("李四"), QStringLiteral("138"));
    QVERIFY(c->saveContact());
    enterContact(c, QStringLiteral("王五"), QString(), QStringLiteral("不详"));
    // An empty sex was accepted for 李四 just above; only a text that is not among the choices is
    // refused.
    QVERIFY(!c->saveContact());
    QCOMPARE(dialogs.lastText(), QStringLiteral("没有这个性别,请从下拉框中选择!"));
    c->sexCombo->setEditText(QStringLiteral("女"));
    QVERIFY(c->saveContact());
    QCOMPARE(c->contacts().size(), 3);
    QCOMPARE(c->grid->rowCount(), 3);
    shot(&dlg, "partner_add");
    // The three contacts are still only in the editor's buffer, so the table holds just the
    // fixture's 王经理.
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 1);  // nothing before the partner is saved
    // Queued before save() because the question is asked inside that call. No closes the dialog as
    // accepted; failedAddKeepsTheForm covers Yes.
    dialogs.answers << false;  // 还要添加数据吗? No
    QVERIFY(dlg.save());
    QCOMPARE(dialogs.lastText(), QStringLiteral("还要添加数据吗?"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.codeEdit->text(), QStringLiteral("DW000043"));
    QCOMPARE(contactsOf(a.db(), QStringLiteral("DW000043")), 3);
    // Joining the columns checks four values in one comparison. In SQL a null in any of them makes
    // the whole result null, so a column left unset fails the test too.
    QCOMPARE(text(a.db(), QStringLiteral("select flmc || jzfs || qygm || dz from sp_wldwb where wldwbh = 'DW000043'")),
             QStringLiteral("供应商月结中型企业南京路1号"));
    // The new row is the list's current row at once, with its contacts under it.
    QCOMPARE(list.dataset().current().value(QStringLiteral("wldwbh")).toString(), QStringLiteral("DW000043"));
    QCOMPARE(list.pane->contactGrid->rowCount(), 3);
}

void TestPartnerForms::failedAddKeepsTheForm()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    Tsp_wldw_frm list(a.db());
    // Taken before the dialog opens; 2 rows here, as the stopped partner is left out.
    const int before = list.pane->grid->rowCount();
    Tsp_wldwadd_frm dlg(list.dataset(), &list);
    dlg.show();
    dlg.codeEdit->setText(QStringLiteral("KH009"));
    dlg.nameEdit->setText(QStringLiteral("重试客户"));
    for (const char *n : {"甲", "乙", "丙"}) {
        enterContact(dlg.contacts, QString::fromUtf8(n));
        QVERIFY(dlg.contacts->saveContact());
    }
    // Put on after the contacts are in the buffer, so what fails is the partner's own insert
    // during save() and nothing earlier.
    failPartnerInserts(a.db());
    QVERIFY(!dlg.save());
    // The first line of the message is fixed text. The reason below it comes from the failure, so
    // it is only checked for being there.
    QCOMPARE(dialogs.lastText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存数据时出现错误!"));
    QVERIFY2(!dialogs.lastText().section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(dialogs.lastText()));  // and why, below it
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 1);  // the fixture's only
    QCOMPARE(list.pane->grid->rowCount(), before);              // no phantom row
    QCOMPARE(dlg.contacts->contacts().size(), 3);               // the buffer stays for the next try
    QCOMPARE(dlg.nameEdit->text(), QStringLiteral("重试客户"));
    QVERIFY(dlg.isVisible());
    // The trigger has to go before the retry. The second save() then uses what is still in the
    // form: code KH009, the name and the three contacts, with nothing typed again.
    dropFailure(a.db());
    dialogs.answers << true;  // 还要添加数据吗? Yes: the form is emptied for the next partner
    QVERIFY(dlg.save());
    QCOMPARE(contactsOf(a.db(), QStringLiteral("KH009")), 3);
    // Exactly one more row after a failed and a successful try, so the first attempt left nothing
    // behind in the grid.
    QCOMPARE(list.pane->grid->rowCount(), before + 1);
    QVERIFY(dlg.nameEdit->text().isEmpty());
    QVERIFY(dlg.contacts->contacts().isEmpty());
    // A manual code already on file (other case) is refused before anything is written.
    dlg.codeEdit->setText(QStringLiteral("kh009"));
    dlg.nameEdit->setText(QStringLiteral("又一个"));
    QVERIFY(!dlg.save());
    QCOMPARE(dialogs.lastText(), QStringLiteral("已经存在这个往来单位编号,请输入另外一个!"));
    // Settlement methods not in the list are refused.
    dlg.codeEdit->setText(QStringLiteral("KH010"));
    dlg.settlementCombo->setEditText(QStringLiteral("赊账"));
    QVERIFY(!dlg.save());
    QCOMPARE(dialogs.lastText(), QStringLiteral("没有这个结帐方式,请从下拉框中选择!"));
    // A widget has focus only while its window is active, which an offscreen run may not give; the
    // focus is then not tested.
    QVERIFY(dlg.settlementCombo->hasFocus() || !dlg.isActiveWindow());
}

void TestPartnerForms::modifyDialog()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    // With the fixture's 王经理 this makes two contacts, one to change and one to delete.
    addContact(a.db(), QStringLiteral("KH001"), QStringLiteral("李会计"));
    Tsp_wldw_frm list(a.db());
    QVERIFY(selectRow(list.pane->grid, QStringLiteral("KH001")));
    QCOMPARE(list.pane->contactGrid->rowCount(), 2);
    {
        // Deleting a contact in the buffer and leaving by 退出 keeps it.
        Tsp_wldwupdate_frm dlg(list.dataset(), &list);
        dlg.show();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("修改往来单位信息"));
        // The code is what contacts and goods links refer to the partner by, so it cannot be
        // edited here.
        QVERIFY(!dlg.codeEdit->isEnabled());
        QCOMPARE(dlg.nameEdit->text(), QStringLiteral("上海电子"));
        QCOMPARE(dlg.categoryEdit->text(), QStringLiteral("华东客户"));
        QCOMPARE(dlg.contacts->contacts().size(), 2);
        // Answers the question that deleting a contact asks; it must be queued first.
        dialogs.answers << true;
        dlg.contacts->deleteContact();
        QCOMPARE(dlg.contacts->contacts().size(), 1);
        dlg.quitButton->click();
    }
    // The deletion took the buffer from 2 to 1, but leaving by 退出 drops the buffer, so the table
    // still holds both.
    QCOMPARE(contactsOf(a.db(), QStringLiteral("KH001")), 2);
    Tsp_wldwupdate_frm dlg(list.dataset(), &list);
    dlg.show();
    // Change the first contact, delete the second, add a third; stop the partner.
    dlg.contacts->setCurrentIndex(0);
    dlg.contacts->modifyButton->click();
    QVERIFY(dlg.contacts->editing());
    dlg.contacts->phoneEdit->setText(QStringLiteral("010-1"));
    QVERIFY(dlg.contacts->saveContact());
    // Noted so the table can be asked for this very row after saving. Had the save deleted and
    // reinserted the contact, the new row would have another id and the lookup below would come
    // back empty.
    const qint64 changedId = dlg.contacts->contacts().at(0).id;
    dlg.contacts->setCurrentIndex(1);
    dialogs.answers << true;
    dlg.contacts->deleteButton->click();
    enterContact(dlg.contacts, QStringLiteral("赵新"));
    QVERIFY(dlg.contacts->saveContact());
    dlg.stoppedCheck->setChecked(true);
    dlg.nameEdit->setText(QStringLiteral("上海电子有限公司"));
    shot(&dlg, "partner_modify");
    QVERIFY(dlg.save());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(text(a.db(), QStringLiteral("select lxdh from sp_wldw_lxrb where id = ?"), {changedId}), QStringLiteral("010-1"));
    // Two contacts, less the deleted one, plus 赵新: 2 again.
    QCOMPARE(contactsOf(a.db(), QStringLiteral("KH001")), 2);
    QCOMPARE(text(a.db(), QStringLiteral("select ty || wldwmc from sp_wldwb where wldwbh = 'KH001'")), QStringLiteral("Y上海电子有限公司"));
    QCOMPARE(list.dataset().current().value(QStringLiteral("wldwmc")).toString(), QStringLiteral("上海电子有限公司"));
    // The partner's jyzt is still 成交, which alone would be blue, so stopped takes precedence. The
    // row also stays in the list after being stopped, although a fresh list would leave it out.
    QCOMPARE(textColour(list.pane->grid, QStringLiteral("KH001")), QColor(Qt::red));
    QCOMPARE(list.pane->contactGrid->rowCount(), 2);
    // Modify on an empty list.
    list.pane->codeSearch->setText(QStringLiteral("NONE"));
    list.pane->searchButton->click();
    list.modifyButton->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("没有要修改的数据!"));
}

void TestPartnerForms::deleteFromTheList()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    // Links KH002 to a goods item as supplier, which must block its deletion.
    a.db().exec(QStringLiteral("insert into sp_sp_gysb (spbh, gysbh) values ('SP1', 'KH002')"));
    Tsp_wldw_frm list(a.db());
    QVERIFY(selectRow(list.pane->grid, QStringLiteral("KH002")));
    list.deleteButton->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("此往来单位信息已经在商品信息中使用了,不能删除!"));
    // The refusal came without a queued answer and the row is still there; 2 is the list without
    // the stopped GY001.
    QCOMPARE(list.pane->grid->rowCount(), 2);
    QVERIFY(selectRow(list.pane->grid, QStringLiteral("KH001")));
    // No must leave the row alone; the same click is then repeated with Yes.
    dialogs.answers << false;
    list.deleteButton->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("真的要删除这条数据吗?"));
    QCOMPARE(list.pane->grid->rowCount(), 2);
    dialogs.answers << true;
    list.deleteButton->click();
    QCOMPARE(shown(list.pane->grid), QStringList{QStringLiteral("KH002")});
    QCOMPARE(contactsOf(a.db(), QStringLiteral("KH001")), 0);
    // Counted in the table, 3 less 1 is 2: GY001 is hidden in the list but still on file.
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 2);
}

void TestPartnerForms::queryDialog()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    Tsp_wldw_frm list(a.db());
    Tsp_wldwfind_frm dlg(list.dataset(), &list);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("查询往来单位信息"));
    dlg.stoppedCombo->setEditText(QStringLiteral("Y"));
    // Enter in a field runs the query just as the button does. Asking for Y finds GY001, which the
    // freshly opened list leaves out.
    QTest::keyClick(dlg.codeEdit, Qt::Key_Return);
    QCOMPARE(shown(list.pane->grid), QStringList{QStringLiteral("GY001")});
    QVERIFY(dlg.isVisible());  // stays open for the next criteria
    // Cleared because the criteria combine: KH001 has ty = N, so a leftover Y would leave the
    // address query empty.
    dlg.stoppedCombo->setEditText(QString());
    // Part of the address is enough: 浦东 is found inside 上海市浦东新区.
    dlg.addressEdit->setText(QStringLiteral("浦东"));
    dlg.okButton->click();
    QCOMPARE(shown(list.pane->grid), QStringList{QStringLiteral("KH001")});
    dlg.addressEdit->clear();
    dlg.setCategory(QStringLiteral("00000001"), QStringLiteral("华东客户"));
    QVERIFY(dlg.runQuery());
    QCOMPARE(shown(list.pane->grid), QStringList{QStringLiteral("KH001")});
    shot(&dlg, "partner_query");
}

void TestPartnerForms::pickerFillsPickedPartner()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    // Owner of the picker. PickPartner makes the picker a child of this widget, which is how the
    // timers below find it.
    QWidget caller;
    // PickedPartner is global and outlives a call, so an old value is planted to see that a choice
    // overwrites it.
    PickedPartner.fields[3] = QStringLiteral("旧地址");
    // Choose 上海电子.
    QTimer::singleShot(0, [&] {
        // PickPartner does not return until the picker closes, so the steps inside it are queued
        // by a zero timer beforehand and run from the picker's event loop.
        auto *p = caller.findChild<Tsp_wldwselect_frm *>();
        QVERIFY(p);
        QCOMPARE(p->windowTitle(), QStringLiteral("往来单位信息"));
        QCOMPARE(PickedPartner.PickStatus, 0);
        QVERIFY(selectRow(p->pane->grid, QStringLiteral("KH001")));
        shot(p, "partner_picker");
        p->chooseButton->click();
    });
    QVERIFY(PickPartner(&caller, &a.db()));
    // PickStatus is 0 while the picker is open, 2 after a choice and 1 after closing without one.
    QCOMPARE(PickedPartner.PickStatus, 2);
    QCOMPARE(PickedPartner.wldwbh(), QStringLiteral("KH001"));
    QCOMPARE(PickedPartner.wldwmc(), QStringLiteral("上海电子"));
    QCOMPARE(PickedPartner.dz(), QStringLiteral("上海市浦东新区"));
    QCOMPARE(PickedPartner.dh(), QStringLiteral("021-5555"));
    QCOMPARE(PickedPartner.cz(), QStringLiteral("021-6666"));
    // The same picker again, its filter kept; a stopped partner can be chosen, and an empty address
    // replaces the previous choice's.
    QTimer::singleShot(0, [&] {
        auto *p = caller.findChild<Tsp_wldwselect_frm *>();
        p->pane->stoppedRadio->click();
        QVERIFY(selectRow(p->pane->grid, QStringLiteral("GY001")));
        // A double-click: the grid tells both signals, the picker chooses on the row's activation.
        emit p->pane->grid->activated(p->pane->grid->currentRow());
        // Sent after the activation has already made the choice, as in a real double-click; the
        // outcome must still be a single choice of GY001.
        emit p->pane->grid->doubleClicked(p->pane->grid->currentRow());
    });
    QVERIFY(PickPartner(&caller, &a.db()));
    QCOMPARE(PickedPartner.wldwbh(), QStringLiteral("GY001"));
    // GY001 has no address, so 上海市浦东新区 from the first choice must be gone and not carried over.
    QCOMPARE(PickedPartner.dz(), QString());
    // Two calls, one child: the picker is reused and not built again.
    QCOMPARE(caller.findChildren<Tsp_wldwselect_frm *>().size(), 1);
    // Closing without a choice: PickStatus 1, the record keeps the last choice.
    QTimer::singleShot(0, [&] {
        auto *p = caller.findChild<Tsp_wldwselect_frm *>();
        // Still checked from the previous call, since the same picker keeps its filter.
        QVERIFY(p->pane->stoppedRadio->isChecked());
        p->quitButton->click();
    });
    QVERIFY(!PickPartner(&caller, &a.db()));
    QCOMPARE(PickedPartner.PickStatus, 1);
    QCOMPARE(PickedPartner.wldwbh(), QStringLiteral("GY001"));
    // 选中 on an empty grid: the message, and closing afterwards yields 1.
    QTimer::singleShot(0, [&] {
        auto *p = caller.findChild<Tsp_wldwselect_frm *>();
        p->pane->codeSearch->setText(QStringLiteral("NONE"));
        p->pane->searchButton->click();
        p->chooseButton->click();
        QVERIFY(p->isVisible());
        // The message leaves the picker open, so it has to be closed here or PickPartner would
        // never return. Escape is sent to the grid's view, where focus usually is.
        QTest::keyClick(p->pane->grid->view(), Qt::Key_Escape);
    });
    QVERIFY(!PickPartner(&caller, &a.db()));
    QCOMPARE(dialogs.lastText(), QStringLiteral("没有选中数据!"));
    QCOMPARE(PickedPartner.PickStatus, 1);
    FreePartnerPicker(&caller);
    // Looked up right after the call with no event loop in between, so the picker must be gone at
    // once and not deleted later.
    QVERIFY(caller.findChildren<Tsp_wldwselect_frm *>().isEmpty());
}

void TestPartnerForms::pickerDialogsWriteIntoThePicker()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    Tsp_wldwselect_frm picker(a.db());
    Tsp_wldw_frm list(a.db());
    // Picker and list share one database but have their own datasets; this count shows that adding
    // in one leaves the other's rows alone.
    const int listRows = list.pane->grid->rowCount();
    // The picker's add twin appends to the picker's grid, where it can be chosen at once.
    {
        Tsp_wldwselectadd_frm add(picker.dataset(), &picker);
        add.codeEdit->setText(QStringLiteral("KH050"));
        add.nameEdit->setText(QStringLiteral("选择器里新加"));
        QVERIFY(add.save());
    }
    QCOMPARE(picker.dataset().current().value(QStringLiteral("wldwbh")).toString(), QStringLiteral("KH050"));
    QCOMPARE(list.pane->grid->rowCount(), listRows);
    // Called directly, without opening the picker, because the new row is already current.
    picker.choose();
    QCOMPARE(PickedPartner.wldwbh(), QStringLiteral("KH050"));
    // Its query twin filters the picker.
    {
        Tsp_wldwselectfind_frm find(picker.dataset(), &picker);
        find.nameEdit->setText(QStringLiteral("机械"));
        QVERIFY(find.runQuery());
    }
    // 机械 matches part of 杭州机械 only; KH050 and the others drop out.
    QCOMPARE(shown(picker.pane->grid), QStringList{QStringLiteral("KH002")});
    // Its delete refuses a linked partner as the list's does.
    a.db().exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh) values ('SP1', 'KH002')"));
    // KH002 is the only row left, so it is the one deleted. The link here is in the customer table
    // sp_sp_khb, while deleteFromTheList uses the supplier table, so between them both are
    // covered.
    picker.deleteButton->click();
    QCOMPARE(dialogs.lastText(), QStringLiteral("此往来单位信息已经在商品信息中使用了,不能删除!"));
    QCOMPARE(picker.pane->grid->rowCount(), 1);
}

void TestPartnerForms::registration()
{
    // The hook is global and may already be set, so it is cleared first; finding it set afterwards
    // proves that registerPartnerForms did it.
    GoodsForms::partnerPicker() = nullptr;
    registerPartnerForms();
    const FormEntry *e = FormRegistry::instance().find(311);
    QVERIFY(e);
    QCOMPARE(e->className, QStringLiteral("Tsp_wldw_frm"));
    QCOMPARE(int(e->kind), int(OpenKind::MdiChild));
    QVERIFY(bool(GoodsForms::partnerPicker()));
}

// Telephone and fax numbers show whole in the list and in the picker, as codes do.
void TestPartnerForms::phonesShowWholeInListAndPicker()
{
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    fixture(a.db());
    // Much longer numbers than the fixture's: dh holds two numbers and an extension in one field,
    // so a column of ordinary width would cut it off.
    addPartner(a.db(), QStringLiteral("KH003"), QStringLiteral("杭州电子"),
               {{QStringLiteral("dh"), QStringLiteral("0571-80000000, 0571-80000001 转 8888")}, {QStringLiteral("cz"), QStringLiteral("0571-800000009")}});
    const QStringList phones{QStringLiteral("dh"), QStringLiteral("cz")};
    Tsp_wldw_frm list(a.db());
    list.resize(1100, 560);
    list.show();
    QVERIFY(shown(list.pane->grid).contains(QStringLiteral("KH003")));
    // gridFault returns a description of what is wrong, or an empty string; the text doubles as
    // the failure message.
    QString fault = gridwhole::gridFault(list.pane->grid, phones);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    shot(&list, "partner_list_phones");
    QWidget caller;
    QTimer::singleShot(0, [&] {
        auto *p = caller.findChild<Tsp_wldwselect_frm *>();
        QVERIFY(p);
        QVERIFY(selectRow(p->pane->grid, QStringLiteral("KH003")));
        // Kept in the outer variable and checked after PickPartner returns: a failing QVERIFY
        // inside the lambda leaves only the lambda, not the test.
        fault = gridwhole::gridFault(p->pane->grid, phones);
        shot(p, "partner_picker_phones");
        p->reject();
    });
    QVERIFY(!PickPartner(&caller, &a.db()));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Supplies main() with a QApplication and runs the test slots. As the Q_OBJECT class is declared
// in this .cpp, its moc output has to be included below.
QTEST_MAIN(TestPartnerForms)
#include "test_partner_forms.moc"
