// The goods list and its add and modify dialogs driven offscreen, with the dialog service
// answering; screenshots go to KORVANE_SHOTS when it is set.
#include "goodsfixture.h"
#include "masterdata/goods/master/goodsedit_frm.h"
#include "masterdata/goods/master/goodsimport.h"
#include "masterdata/goods/master/goodslinktabs.h"
#include "masterdata/goods/master/sp_frm.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QAction>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using namespace kv::goods;
using goodstest::count;

namespace {

// Grabs the widget as a PNG named after the second argument. With KORVANE_SHOTS unset or empty it
// does nothing. The result of save() is not looked at, so a folder that does not exist costs the
// picture and not the test.
void shot(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("KORVANE_SHOTS");
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

// Opens a new row with add() and types into it, but leaves the row in editing. The caller decides
// whether save() should pass or be refused, and must end a refused row with a corrected save or
// with cancel().
void typeLink(LinkTabPage *page, const char *partner, const char *unit, const char *price)
{
    page->add();
    page->partnerEdit->setText(QString::fromUtf8(partner));
    // The text goes into the combo's edit line instead of picking an item, so a name outside the
    // drop-down can reach the page's own check as well.
    page->unitCombo->setEditText(QString::fromUtf8(unit));
    page->priceEdit->setText(QString::fromUtf8(price));
}

} // namespace

// Every test builds its own account set and windows. What they share is global: CurrentUser,
// SystemSettings and the KORVANE_HOME variable. Qt Test runs init() before each test function and
// again before each data row.
class TestGoodsForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }
    void init()
    {
        // Set before a window exists, so a KORVANE_HOME from the developer's environment is not
        // the one in use.
        qputenv("KORVANE_HOME", QDir::tempPath().toUtf8() + "/goods-forms-home");
        // Puts user 00000 back each time, so the restricted user that rightsGateTheToolBar sets
        // does not carry over into another test.
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    }

    // The seed leaves the goods table empty but gives three warehouses. The stock grid must still
    // list all three, with a total of 0, because its rows come from the warehouses and not from
    // stock on file.
    void emptyListAnswersAndShowsEveryWarehouse()
    {
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        // Declared ahead of the window, so it is destroyed after it. It records the message texts
        // in the order they appear and takes the replies to questions from answers.
        ScriptedDialogs dialogs;
        Tsp_sp_frm list(a.db());
        list.resize(1000, 600);
        list.show();
        QCOMPARE(list.goodsGrid->rowCount(), 0);
        QCOMPARE(list.stockGrid->rowCount(), 3);
        QCOMPARE(list.stockGrid->footerText(QStringLiteral("kcsl")), QStringLiteral("0"));
        // Neither command has a current row to work on. Each must stop with its own message, and
        // the comparison below also fixes their order.
        list.openModify();
        list.deleteCurrent();
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("没有要修改的数据!"), QStringLiteral("没有要删除的数据!")}));
    }

    // Codes are keys letter case aside: stock kept under "ck03" and "s1" is the stock of warehouse
    // CK03 and goods S1, in the goods list and in the goods picker alike.
    void stockPerWarehouseMatchesCodesInAnyCase_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::newRow("goods list") << false;
        QTest::newRow("goods picker") << true;
    }

    void stockPerWarehouseMatchesCodesInAnyCase()
    {
        QFETCH(bool, picker);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        goodstest::insertGoods(db, QStringLiteral("S1"), QStringLiteral("库存"));
        // Neither row matches the master codes letter for letter: the first differs in both codes,
        // the second in the warehouse code. A comparison by exact case would show 0 for both
        // warehouses.
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('s1', 'ck03', 7.5, 0), ('S1', 'Ck01', 2, 0)"));
        // The smart pointer owns whichever window is built. The two grid pointers are borrowed
        // from that window and are valid as long as it lives, which lets one set of checks serve
        // both classes.
        std::unique_ptr<QWidget> window;
        ListGrid *goods = nullptr, *stock = nullptr;
        if (picker) {
            auto *f = new Tsp_spselect_frm(db);
            window.reset(f);
            goods = f->goodsGrid();
            stock = f->stockGrid();
        } else {
            auto *f = new Tsp_sp_frm(db);
            window.reset(f);
            goods = f->goodsGrid;
            stock = f->stockGrid;
        }
        QCOMPARE(goods->rowCount(), 1);
        goods->setCurrentRow(0);
        QCOMPARE(stock->rowCount(), 3);
        // The larger stock comes first: CK03 with 7.5, then CK01 with 2, then the warehouse
        // without stock. Order by warehouse code would have put CK01 on top. The footer is 7.5 + 2
        // + 0 = 9.5.
        QCOMPARE(stock->value(0, QStringLiteral("ckmc")).toString(), QStringLiteral("仓库CK03"));
        QCOMPARE(stock->value(0, QStringLiteral("kcsl")).toDouble(), 7.5);
        QCOMPARE(stock->value(1, QStringLiteral("ckmc")).toString(), QStringLiteral("仓库CK01"));
        QCOMPARE(stock->footerText(QStringLiteral("kcsl")), QStringLiteral("9.5"));
    }

    // Follows one new goods from typing to the list. Rows saved on a tab wait in that tab's set,
    // dlg.save() stores them together with the goods, and the list then moves to the new row.
    void addThroughTheDialogShowsTheGoodsInTheList()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        goodstest::insertGoods(db, QStringLiteral("OLD1"), QStringLiteral("停用品"), QString(), QStringLiteral("Y"));
        // With this setting the dialog numbers the goods itself. That is why the code box is
        // read-only below and why SP000001 appears in it after the save.
        SystemSettings.bh = 1;
        ScriptedDialogs dialogs;
        Tsp_sp_frm list(db);
        list.resize(1100, 650);
        list.show();
        // The list is narrowed to stopped goods on purpose. Only OLD1 matches, so the new goods,
        // which is in use, could not show up here through the filter alone.
        list.setStatus(Status::Stopped);
        list.applyFilter();
        QCOMPARE(list.goodsGrid->rowCount(), 1);

        Tsp_spadd_frm dlg(list.target(), &list);
        dlg.show();
        QVERIFY(dlg.codeEdit->isReadOnly());
        dlg.nameEdit->setText(QStringLiteral("活动扳手"));
        dlg.unitCombo->setEditText(QStringLiteral("个"));
        dlg.lowerEdit->setText(QStringLiteral("2"));
        dlg.upperEdit->setText(QStringLiteral("20"));
        dlg.costEdit->setText(QStringLiteral("12.345"));
        typeLink(dlg.tabs->customers(), "DW1", "个", "15");
        QVERIFY(dlg.tabs->customers()->save());
        QCOMPARE(dlg.tabs->customers()->partnerNameEdit->text(), QStringLiteral("甲公司"));
        typeLink(dlg.tabs->customers(), "DW3", "个", "1");
        QVERIFY(!dlg.tabs->customers()->save());  // stopped partner
        // A refused row stays in editing, and a tab still editing blocks dlg.save(), as the units
        // tab shows below. Cancelling clears the way.
        dlg.tabs->customers()->cancel();
        typeLink(dlg.tabs->suppliers(), "DW2", "箱", "");
        QVERIFY(dlg.tabs->suppliers()->save());
        LinkTabPage *units = dlg.tabs->units();
        units->add();
        units->unitCombo->setEditText(QStringLiteral("个"));
        // Quantity 1 is not typed. An empty one would be refused, so the accepted save further
        // down also shows that add() fills in a usable value.
        units->qty2Edit->setText(QStringLiteral("12"));
        QVERIFY(!units->save());  // the stock unit
        QVERIFY(!dlg.save());     // a tab still editing
        units->unitCombo->setEditText(QStringLiteral("箱"));
        QVERIFY(units->save());
        dlg.tabs->setCurrentIndex(0);
        shot(&dlg, "goods_add");
        // One reply is enough, since the three earlier texts are refusals and not questions. No
        // keeps the saved goods in the dialog, so its code can be read below.
        dialogs.answers = {false};  // 还要添加数据吗? No
        QVERIFY(dlg.save());
        QCOMPARE(dialogs.texts(), (QStringList{QStringLiteral("这个客户编号已经被停用,不能再用!"),
                                               QStringLiteral("这个单位是商品的库存单位,没有必要再添加!"),
                                               QStringLiteral("商品单位没有保存!"), QStringLiteral("还要添加数据吗?")}));
        QCOMPARE(dlg.codeEdit->text(), QStringLiteral("SP000001"));
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb"), QStringLiteral("spbh = 'SP000001'")), 1);
        QCOMPARE(count(db, QStringLiteral("sp_sp_gysb"), QStringLiteral("spbh = 'SP000001'")), 1);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb"), QStringLiteral("spbh = 'SP000001'")), 1);
        // The new goods is the list's current row although the list shows stopped goods.
        QCOMPARE(list.goodsGrid->rowCount(), 2);
        QCOMPARE(list.goodsGrid->currentValue(QStringLiteral("spbh")).toString(), QStringLiteral("SP000001"));
        // The typed cost 12.345 is shown with two decimals, the half rounded up to 12.35.
        QCOMPARE(list.goodsGrid->displayText(list.goodsGrid->currentRow(), QStringLiteral("spcbj")), QStringLiteral("12.35"));
        QCOMPARE(list.customerGrid->rowCount(), 1);
        QCOMPARE(list.customerGrid->value(0, QStringLiteral("khmc")).toString(), QStringLiteral("甲公司"));
        shot(&list, "goods_list");
    }

    // 添加商品信息's look-ups: F1 in the box shows the grid inside the dialog, the box's field first,
    // the focus kept in the box (the keys in the grid are the suggestion lists' own).
    void lookUpShowsItsGridInTheDialog_data()
    {
        QTest::addColumn<bool>("barcode");
        QTest::newRow("条形码") << true;
        QTest::newRow("商品名称") << false;
    }
    void lookUpShowsItsGridInTheDialog()
    {
        QFETCH(bool, barcode);
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        goodstest::insertGoods(a.db(), QStringLiteral("G7"), QStringLiteral("扳手"), QString(), QStringLiteral("N"), QStringLiteral("690123"));
        ScriptedDialogs dialogs;
        Tsp_sp_frm list(a.db());
        Tsp_spadd_frm dlg(list.target(), &list);
        dlg.show();
        dlg.activateWindow();
        // Without an active window QApplication::focusWidget() can be null, and both the key press
        // and the focus check below depend on it.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QLineEdit *box = barcode ? dlg.barcodeEdit : dlg.nameEdit;
        GoodsLookup *lookup = barcode ? dlg.barcodeLookup : dlg.nameLookup;
        box->setFocus();
        // 0123 lies inside 690123, so the barcode look-up must match a part that is not at the
        // start. For the name, the first character of 扳手 is typed.
        box->setText(barcode ? QStringLiteral("0123") : QStringLiteral("扳"));  // as an input method commits it
        // The key goes to whatever holds the focus and not straight to the box, so a box that
        // failed to take the focus is noticed.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QVERIFY(lookup->visible());
        QTableWidget *grid = nullptr;
        // The look-up grids are direct children of the dialog, which leaves out tables nested
        // deeper, such as those on the tabs. Visibility then picks the one that F1 opened.
        for (QTableWidget *t : dlg.findChildren<QTableWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (t->isVisible())
                grid = t;
        QVERIFY(grid);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), barcode ? QStringLiteral("条形码") : QStringLiteral("商品名称"));
        // A child widget is clipped at its parent's edge, so rows past the dialog could not be
        // seen. The grid's corner is mapped to dialog coordinates before the comparison.
        QVERIFY2(dlg.rect().contains(QRect(grid->mapTo(&dlg, QPoint(0, 0)), grid->size())), "the grid runs past the dialog");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
        dlg.grab().save(barcode ? QStringLiteral("goods_add_barcode_lookup.png") : QStringLiteral("goods_add_name_lookup.png"));
        QCOMPARE(grid->item(0, 0)->text(), barcode ? QStringLiteral("690123") : QStringLiteral("扳手"));
        QVERIFY(dialogs.shown.isEmpty());
    }

    // The form's checks pass and the database then refuses the insert. The list must gain no row
    // and the typed customer link must stay pending, so that the same dialog can be saved again
    // once writes work.
    void failedAddKeepsTheDialogAndNoPhantomRow()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        ScriptedDialogs dialogs;
        Tsp_sp_frm list(db);
        Tsp_spadd_frm dlg(list.target(), &list);
        dlg.show();
        dlg.codeEdit->setText(QStringLiteral("F1"));
        dlg.nameEdit->setText(QStringLiteral("失败"));
        dlg.unitCombo->setEditText(QStringLiteral("个"));
        typeLink(dlg.tabs->customers(), "DW1", "个", "1");
        QVERIFY(dlg.tabs->customers()->save());
        goodstest::failWrites(db, QStringLiteral("sp_spb"), QStringLiteral("INSERT"));
        QVERIFY(!dlg.save());
        // The text before the first line break is the general message, and what follows it is the
        // cause.
        QCOMPARE(dialogs.lastText().section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存数据时出现错误!"));
        QVERIFY2(!dialogs.lastText().section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(dialogs.lastText()));  // and why, below it
        QCOMPARE(list.goodsGrid->rowCount(), 0);
        QCOMPARE(dlg.tabs->customers()->set().size(), 1);
        goodstest::allowWrites(db, QStringLiteral("sp_spb"), QStringLiteral("INSERT"));
        dialogs.answers = {true};  // 还要添加数据吗? Yes: the dialog empties for the next goods
        QVERIFY(dlg.save());
        QCOMPARE(list.goodsGrid->rowCount(), 1);
        // Exactly one link: the failed attempt left none behind and the retry did not store it
        // twice.
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb"), QStringLiteral("spbh = 'F1'")), 1);
        QCOMPARE(dlg.nameEdit->text(), QString());
        QCOMPARE(dlg.tabs->customers()->set().size(), 0);
    }

    // Loads the links of M1 into three sets, hands them to the dialog and saves a rename, a stop,
    // an added unit and a removed customer in one go. The list must update its existing row
    // instead of adding another.
    void modifyThroughTheListChangesTheRowInPlace()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        goodstest::insertGoods(db, QStringLiteral("M1"), QStringLiteral("旧名"));
        db.exec(QStringLiteral("insert into sp_sp_dwb (spbh, dwmc, snone, sntwo) values ('M1', 'kg', 1, 1000)"));
        db.exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh, spdj, khlh, jydw, bz) values ('M1', 'DW1', 3, '', '个', '')"));
        ScriptedDialogs dialogs;
        Tsp_sp_frm list(db);
        QCOMPARE(list.goodsGrid->rowCount(), 1);
        LinkSet c(LinkKind::Customer), s(LinkKind::Supplier), u(LinkKind::Unit);
        QString message;
        QVERIFY(loadGoodsLinks(db, QStringLiteral("M1"), c, s, u, &message));
        Tsp_spupdate_frm dlg(list.target(), &list);
        dlg.setLinks(c, s, u);
        dlg.show();
        QCOMPARE(dlg.nameEdit->text(), QStringLiteral("旧名"));
        QVERIFY(!dlg.codeEdit->isEnabled());
        dlg.nameEdit->setText(QStringLiteral("新名"));
        dlg.stoppedCheck->setChecked(true);
        LinkTabPage *units = dlg.tabs->units();
        units->add();
        // kg is already linked to M1, and KG counts as the same unit. The refused row stays open,
        // so changing its unit to 盒 and saving again is enough.
        units->unitCombo->setEditText(QStringLiteral("KG"));
        units->qty2Edit->setText(QStringLiteral("5"));
        QVERIFY(!units->save());
        QCOMPARE(dialogs.lastText(), QStringLiteral("此单位已经与这个商品关联过了!"));
        units->unitCombo->setEditText(QStringLiteral("盒"));
        QVERIFY(units->save());
        // Removing a link asks first. The reply must be in place before remove() runs, and the
        // database row goes when dlg.save() is called.
        dialogs.answers = {true};
        dlg.tabs->customers()->remove();
        QVERIFY(dlg.save());
        QCOMPARE(list.goodsGrid->rowCount(), 1);
        QCOMPARE(list.goodsGrid->currentValue(QStringLiteral("spmc")).toString(), QStringLiteral("新名"));
        QCOMPARE(list.goodsGrid->currentValue(QStringLiteral("spty")).toString(), QStringLiteral("Y"));
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb"), QStringLiteral("spbh = 'M1'")), 2);
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb")), 0);
    }

    void deleteFromTheList()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        goodstest::insertGoods(db, QStringLiteral("D1"), QStringLiteral("删"));
        goodstest::insertGoods(db, QStringLiteral("D2"), QStringLiteral("留"));
        db.exec(QStringLiteral("insert into sp_sp_dwb (spbh, dwmc, snone, sntwo) values ('D1', '箱', 1, 10)"));
        ScriptedDialogs dialogs;
        Tsp_sp_frm list(db);
        list.goodsGrid->setCurrentRow(0);
        // The code is read from the chosen row instead of being assumed, so the check does not
        // depend on how the list sorts D1 and D2.
        const QString code = list.goodsGrid->currentValue(QStringLiteral("spbh")).toString();
        // No must leave both goods on file. The reply is then set to Yes for the second call,
        // which removes the goods of the current row along with its units.
        dialogs.answers = {false};
        list.deleteCurrent();
        QCOMPARE(count(db, QStringLiteral("sp_spb")), 2);
        dialogs.answers = {true};
        list.deleteCurrent();
        QCOMPARE(count(db, QStringLiteral("sp_spb")), 1);
        QCOMPARE(count(db, QStringLiteral("sp_spb"), QStringLiteral("spbh = ?"), {code}), 0);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb"), QStringLiteral("spbh = ?"), {code}), 0);
        QCOMPARE(list.goodsGrid->rowCount(), 1);
    }

    // The file dialog is answered with a path and a filter index, and the written file is read
    // back with the reader the import uses. Cells count from 1 and row 1 holds the titles, so the
    // goods starts in row 2.
    void exportWritesTheGridAsShown()
    {
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        goodstest::insertGoods(a.db(), QStringLiteral("E1"), QStringLiteral("导出品"));
        ScriptedDialogs dialogs;
        Tsp_sp_frm list(a.db());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("goods.xls"));
        dialogs.files = {path};
        dialogs.filterIndexes = {1};
        list.exportList();
        XlsSheet sheet;
        QVERIFY(sheet.open(path));
        QCOMPARE(sheet.cell(1, 1), QStringLiteral("商品编号"));
        QCOMPARE(sheet.cell(2, 1), QStringLiteral("E1"));
        QCOMPARE(sheet.cell(2, 2), QStringLiteral("导出品"));
    }

    void rightsGateTheToolBar()
    {
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        // The user is replaced before the list is built, so the tool bar is set up with these
        // rights from the start. Printing is checked twice because the button can be enabled while
        // its print action is not.
        CurrentUser = Tsp_user{QStringLiteral("00007"), QStringLiteral("张三"), QStringLiteral("03b6f1z_2/03b6f2z_1/03b6f7z_3/")};
        ScriptedDialogs dialogs;
        Tsp_sp_frm list(a.db());
        list.show();
        QVERIFY(list.addButton->isEnabled());
        QVERIFY(list.importButton->isEnabled());
        QVERIFY(!list.modifyButton->isEnabled());
        QVERIFY(!list.deleteButton->isEnabled());
        QVERIFY(!list.queryButton->isEnabled());
        QVERIFY(list.exportButton->isEnabled());
        QVERIFY(list.printButton->isEnabled());
        QVERIFY(!list.printAction->isEnabled());
    }
};

// The macro supplies main(). The .moc include after it is needed because a class with Q_OBJECT is
// defined in this .cpp and not in a header.
QTEST_MAIN(TestGoodsForms)
#include "test_goods_forms.moc"
