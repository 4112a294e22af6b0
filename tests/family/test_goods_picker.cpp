// The goods picker window offscreen: lists, filters, rights, modes, stock grid, delete, query form.
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/goods/picker/spselectfind_frm.h"
#include "masterdata/lists/codetree.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "stock/family/goodslineinsert.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace kv;

namespace {

void seed(Database &db, int inUse = 110, int stopped = 10)
{
    db.begin();
    for (int i = 0; i < inUse + stopped; ++i) {
        const bool isStopped = i >= inUse;
        // i % 3 picks the category: 0 gives the nested 000000010001, 1 its parent 00000001, 2 the
        // separate 00000002. The barcode is 69 and the index in six digits, so SP0011 has
        // 69000011.
        db.exec("INSERT INTO sp_spb (spbh, spmc, sptxm, spdwmc, spflbh, spflmc, spcbj, spjj, spsj, spty) VALUES (?, ?, ?, '个', ?, ?, 1, 2, 3, ?)",
                {QStringLiteral("SP%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("商品%1").arg(i),
                 QStringLiteral("69%1").arg(i, 6, 10, QLatin1Char('0')), i % 3 == 0 ? "000000010001" : i % 3 == 1 ? "00000001" : "00000002",
                 i % 3 == 2 ? "电器" : "五金", isStopped ? "Y" : "N"});
    }
    // The doubled quote is SQL for a single one, so the name is O'Brien 扳手. Q1 has no category and
    // no barcode: it counts in unfiltered lists but falls out of a category or barcode filter.
    db.exec("INSERT INTO sp_spb (spbh, spmc, spty) VALUES ('Q1', 'O''Brien 扳手', 'N')");
    // Category codes as the code trees make them (the picker's tree loader refuses others).
    db.exec("INSERT INTO sp_flb (flbh, flmc) VALUES ('00000001', '五金'), ('000000010001', '螺丝'), ('00000002', '电器')");
    // 空库 gets no stock row below, which gives the stock grid a warehouse without a quantity.
    db.exec("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('01', '成品库'), ('02', '原料库'), ('03', '空库')");
    // Warehouse 02 goes in before 01, so the order checked in stockPerWarehouse() cannot come from
    // the order of insertion. The two quantities add up to 17.
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES ('SP0000', '02', 5, 0), ('SP0000', '01', 12, 0)");
    db.commit();
}

// Gives the codes in the order the grid shows them; tests that check just which goods are listed
// sort the result first.
QStringList codes(const ListGrid *g)
{
    QStringList c;
    for (int i = 0; i < g->rowCount(); ++i) c << g->value(i, "spbh").toString();
    return c;
}

// Searches every level of the tree, not just the top one, and gives null when no item has the
// code.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &code)
{
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it)
        if (treeItemCode(*it) == code) return *it;
    return nullptr;
}

// Stands in for a document's line grid: it keeps the appended lines in memory, so a test can count
// what the picker delivered.
class Lines : public LineSet {
public:
    QList<Fields> lines;
    int locateGoods(const QString &spbh) const override
    {
        // The goods code is taken from the first field of each line whatever that field is called,
        // so appended lines must not be empty and must start with the code. Letter case is
        // ignored; -1 means the goods is not on the document yet.
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].first().second.toString().compare(spbh, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    void setCurrentLine(int) override {}
    void appendLine(const Fields &f) override { lines << f; }
    QString documentNumber() const override { return QString(); }
};

} // namespace

class TestGoodsPicker : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and every data row. The user and the caller code are
    // globals, so without the reset a mode such as 87 set by one test would still hold in the
    // next.
    void init() { CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()}; CallerCode = Tsp_spbs(); }
    void firstList();
    void quickSearch();
    void treeAndStatus();
    void stockPerWarehouse();
    void rights_data();
    void rights();
    void browseMode();
    void reportMode();
    void documentModeContinuous();
    void barcodeMatches();
    void deleteGoods();
    void queryForm_data();
    void queryForm();
    void querySanitised();
    void screenshot();
};

void TestGoodsPicker::firstList()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    Tsp_spselect_frm f(a.db());
    // 111 goods are in use (110 and Q1), so 100 rows show that the first list is cut off there.
    // The loop below shows that the 10 stopped ones are left out.
    QCOMPARE(f.goodsGrid()->rowCount(), 100);
    for (int i = 0; i < 100; ++i)
        QCOMPARE(f.goodsGrid()->value(i, "spty").toString(), QStringLiteral("N"));
    QCOMPARE(f.windowTitle(), QStringLiteral("商品信息"));
    QCOMPARE(f.size(), QSize(755, 453));
    // Two footer rows under the code column: the caption over the row count.
    QCOMPARE(f.goodsGrid()->footerText("spbh", 0), QStringLiteral("记录数"));
    // The footer counts the rows loaded, not the 111 goods that would qualify.
    QCOMPARE(f.goodsGrid()->footerText("spbh", 1), QStringLiteral("100"));
}

void TestGoodsPicker::quickSearch()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db());
    ScriptedDialogs dialogs;
    Tsp_spselect_frm f(a.db());
    auto *code = static_cast<QLineEdit *>(f.control("Edit1"));
    auto *name = static_cast<QLineEdit *>(f.control("Edit2"));
    auto *barcode = static_cast<QLineEdit *>(f.control("Edit3"));
    f.quickSearch();  // all empty: every goods, stopped ones too
    // 110 + 10 + Q1 = 121, so the limit of 100 rows on the first list does not hold for a search.
    QCOMPARE(f.goodsGrid()->rowCount(), 121);
    code->setText("sp0005");  // exact code, any letter case
    f.quickSearch();
    QCOMPARE(codes(f.goodsGrid()), QStringList{"SP0005"});
    // The boxes are combined, so the code has to go before a search by name alone can find Q1.
    code->clear();
    name->setText("O'Brien");
    f.quickSearch();
    QCOMPARE(codes(f.goodsGrid()), QStringList{"Q1"});
    // The name alone fits eleven goods, 商品11 and 商品110 to 商品119. The barcode part is found in
    // 69000011 but not in 69000110, so SP0011 is left only if both conditions must hold.
    name->setText("商品11");
    barcode->setText("000011");
    f.quickSearch();
    QCOMPARE(codes(f.goodsGrid()), QStringList{"SP0011"});
    QVERIFY(dialogs.shown.isEmpty());
}

void TestGoodsPicker::treeAndStatus()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 9, 3);
    Tsp_spselect_frm f(a.db());
    QTreeWidget *tree = f.tree();
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("商品分类信息"));
    QCOMPARE(node(tree, "000000010001")->parent(), node(tree, "00000001"));
    // click() sends the signals a user's click would, so the list is filtered again without a call
    // to filterByTree(). Item 1 is 停用 and item 2 is 全部.
    auto radio = [&](int i) { static_cast<QRadioButton *>(f.control("RadioGroup1")->findChildren<QRadioButton *>().at(i))->click(); };
    // 00000001 takes in 000000010001; 正常 leaves out the stopped ones (SP0009..SP0011).
    tree->setCurrentItem(node(tree, "00000001"));
    f.filterByTree();
    QStringList got = codes(f.goodsGrid());
    got.sort();
    // Of SP0000..SP0008, numbers 2, 5 and 8 are in 00000002, and Q1 has no category; six remain.
    QCOMPARE(got, (QStringList{"SP0000", "SP0001", "SP0003", "SP0004", "SP0006", "SP0007"}));
    radio(1);  // 停用
    got = codes(f.goodsGrid());
    got.sort();
    // Stopped are 9, 10 and 11, but 11 % 3 is 2, which puts SP0011 in the other category.
    QCOMPARE(got, (QStringList{"SP0009", "SP0010"}));
    // The root has the code 0000 and sets no category condition: even Q1, which has no category,
    // is in the 9 + 3 + 1 = 13 rows expected next.
    tree->setCurrentItem(node(tree, "0000"));
    radio(2);  // 全部 at the root
    QCOMPARE(f.goodsGrid()->rowCount(), 13);
    radio(1);
    QCOMPARE(f.goodsGrid()->rowCount(), 3);
    // 全部 lists everything and keeps the radio item.
    f.showAll();
    QCOMPARE(f.goodsGrid()->rowCount(), 13);
    QVERIFY(static_cast<QRadioButton *>(f.control("RadioGroup1")->findChildren<QRadioButton *>().at(1))->isChecked());
}

void TestGoodsPicker::stockPerWarehouse()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 3, 0);
    Tsp_spselect_frm f(a.db());
    // Changing the current row is all it takes to fill the stock grid. The row is looked up by
    // code, so the test does not depend on how the goods list is sorted.
    f.goodsGrid()->setCurrentRow(codes(f.goodsGrid()).indexOf("SP0000"));
    ListGrid *s = f.stockGrid();
    // One row for each warehouse, not one for each stock record, of which SP0000 has two.
    QCOMPARE(s->rowCount(), 3);
    QCOMPARE(s->value(0, "ckmc").toString(), QStringLiteral("成品库"));
    QCOMPARE(s->value(1, "ckmc").toString(), QStringLiteral("原料库"));
    QVERIFY(s->value(2, "kcsl").isNull());  // a warehouse without a row comes last
    QCOMPARE(s->footerText("kcsl"), QStringLiteral("17"));
    f.goodsGrid()->setCurrentRow(codes(f.goodsGrid()).indexOf("SP0001"));
    QCOMPARE(s->rowCount(), 3);
    // SP0001 has no stock record at all: the warehouses are still listed, and the sum reads 0
    // rather than staying blank.
    QCOMPARE(s->footerText("kcsl"), QStringLiteral("0"));
}

// Operator 00000 may do everything with an empty rights string, while for 00001 a missing code
// means no. Entries end in a slash and carry their state after the underscore: states 2 and 3
// switch the button on, state 1 leaves it off.
void TestGoodsPicker::rights_data()
{
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("add");
    QTest::addColumn<bool>("modify");
    QTest::addColumn<bool>("remove");
    QTest::newRow("administrator") << "00000" << "" << true << true << true;
    QTest::newRow("no codes") << "00001" << "" << false << false << false;
    QTest::newRow("state 1 off") << "00001" << "03b6f1z_2/03b6f2z_3/03b6f3z_1/" << true << true << false;
}

void TestGoodsPicker::rights()
{
    QFETCH(QString, operatorCode);
    QFETCH(QString, rights);
    QFETCH(bool, add);
    QFETCH(bool, modify);
    QFETCH(bool, remove);
    KV_FRESH_ACCOUNT_SET(a);
    // Replaces the administrator from init() before the form is built and shown, so that either
    // step finds this row's rights.
    CurrentUser = Tsp_user{operatorCode, QStringLiteral("操作员"), rights};
    Tsp_spselect_frm f(a.db());
    f.show();
    // seed() is not called here, so the modify and delete buttons are expected to follow the
    // rights even without seeded goods to select.
    QCOMPARE(f.control("SpeedButton2")->isEnabled(), add);
    QCOMPARE(f.control("SpeedButton3")->isEnabled(), modify);
    QCOMPARE(f.control("SpeedButton4")->isEnabled(), remove);
    // These two buttons stay on in every row, even for the operator without a single right.
    QVERIFY(f.control("SpeedButton1")->isEnabled());
    QVERIFY(f.control("SpeedButton55")->isEnabled());
}

void TestGoodsPicker::browseMode()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 3, 0);
    CallerCode.CallerCode[0] = 0;
    Tsp_spselect_frm f(a.db());
    // A child of a hidden window reports isVisible() as false, so without show() the two checks
    // below would pass whatever the mode did.
    f.show();
    QVERIFY(!f.control("SpeedButton55")->isVisible());
    QVERIFY(!f.control("CheckBox1")->isVisible());
    QVERIFY(f.control("SpeedButton5")->x() < f.control("SpeedButton7")->x());
    // With SpeedButton55 hidden, SpeedButton5 has to stand exactly 50 pixels to the right of
    // SpeedButton4.
    QCOMPARE(f.control("SpeedButton5")->x(), f.control("SpeedButton4")->x() + 50);
}

// The answer travels through the global PickedGoods: PickStatus is 0 once the form is shown, 2
// after a choice and 1 after leaving with 退出. A caller must test the status and not the code,
// since spbh keeps the earlier choice after 退出.
void TestGoodsPicker::reportMode()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 3, 0);
    CallerCode.CallerCode[0] = 5;
    Tsp_spselect_frm f(a.db());
    f.show();
    QCOMPARE(PickedGoods.PickStatus, 0);
    QVERIFY(!f.control("CheckBox1")->isVisible());
    f.goodsGrid()->setCurrentRow(1);
    const QString code = f.goodsGrid()->value(1, "spbh").toString();
    f.choose();
    QVERIFY(!f.isVisible());
    QCOMPARE(PickedGoods.PickStatus, 2);
    QCOMPARE(PickedGoods.spbh, code);
    // Shown again and closed with 退出: 1, and the code stays.
    f.show();
    static_cast<QToolButton *>(f.control("SpeedButton7"))->click();
    QCOMPARE(PickedGoods.PickStatus, 1);
    QCOMPARE(PickedGoods.spbh, code);
}

void TestGoodsPicker::documentModeContinuous()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 3, 0);
    ScriptedDialogs dialogs;
    Lines lines;
    // The target works on lines, so lines is declared first and outlives it.
    GoodsLineInsert target(DocumentTypes::get("sprk"), false, lines);
    GoodsPickerSlot slot;
    Tsp_spselect_frm &f = slot.get(a.db(), nullptr);
    target.bindTo(f.pick());
    // The form was built by slot.get() above, so these values can reach it only if it reads them
    // when shown or later.
    CallerCode.CallerCode[0] = 87;
    CallerCode.PriceSource = "3";
    f.show();
    auto *continuous = static_cast<QCheckBox *>(f.control("CheckBox1"));
    QVERIFY(continuous->isVisible());
    QVERIFY(continuous->isChecked());
    // The rows hold different goods, so no duplicate question comes up. With 连续选择 checked,
    // choose() adds a line and leaves the window open for the next one.
    for (int i = 0; i < 3; ++i) {
        f.goodsGrid()->setCurrentRow(i);
        f.choose();
    }
    QVERIFY(f.isVisible());
    QCOMPARE(lines.lines.size(), 3);
    continuous->setChecked(false);
    f.goodsGrid()->setCurrentRow(0);
    // The question is asked inside choose(), so the answer must be queued before the call.
    dialogs.answers << true;
    f.choose();  // a duplicate: asked, then added, then closed
    // A single text in the record also proves that the first three choices asked nothing.
    QCOMPARE(dialogs.texts(), QStringList{"商品入库中已经添加了这个商品编号,是否还要添加?"});
    QCOMPARE(lines.lines.size(), 4);
    QVERIFY(!f.isVisible());
    // The slot keeps the instance and its 连续选择 state until the opener frees it.
    QCOMPARE(&slot.get(a.db(), nullptr), &f);
    QVERIFY(!continuous->isChecked());
    // From here on f and continuous refer to a form the slot has given up and must not be used.
    slot.free();
    QVERIFY(!slot.exists());
}

void TestGoodsPicker::barcodeMatches()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 30, 0);
    Lines lines;
    GoodsLineInsert target(DocumentTypes::get("spck"), true, lines);
    GoodsPickerSlot slot;
    Tsp_spselect_frm &f = slot.get(a.db(), nullptr);
    target.bindTo(f.pick());
    f.showBarcodeMatches("0002");
    // The text may stand anywhere in the barcode: 69000002 and 69000020 to 69000029 contain 0002,
    // 69000012 does not. The result is not sorted here, so ascending code order is checked too.
    QCOMPARE(codes(f.goodsGrid()), (QStringList{"SP0002", "SP0020", "SP0021", "SP0022", "SP0023", "SP0024", "SP0025", "SP0026", "SP0027", "SP0028", "SP0029"}));
    CallerCode.CallerCode[0] = 94;
    f.show();
    QVERIFY(!f.control("CheckBox1")->isVisible());
    // No row is selected beforehand, so loading the matches must itself leave one current. In this
    // mode a single choice adds the line and closes the window.
    f.choose();
    QCOMPARE(lines.lines.size(), 1);
    QVERIFY(!f.isVisible());
}

void TestGoodsPicker::deleteGoods()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 3, 0);
    a.db().exec("INSERT INTO sp_sp_gysb (spbh, gysbh) VALUES ('SP0000', 'W1')");
    a.db().exec("INSERT INTO sp_sp_khb (spbh, khbh) VALUES ('SP0000', 'W2')");
    a.db().exec("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP0000', '箱', 1, 12)");
    ScriptedDialogs dialogs;
    // Answers are used up in order: the first call to deleteGoods() gets No, the second Yes.
    dialogs.answers << false << true;
    Tsp_spselect_frm f(a.db());
    f.goodsGrid()->setCurrentRow(codes(f.goodsGrid()).indexOf("SP0000"));
    f.deleteGoods();  // No
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_spb WHERE spbh = 'SP0000'").toInt(), 1);
    // The row is not selected again, so a refused delete has to leave it current.
    f.deleteGoods();  // Yes
    QCOMPARE(dialogs.texts(), (QStringList{"真的要删除这条数据吗?", "真的要删除这条数据吗?"}));
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_spb WHERE spbh = 'SP0000'").toInt(), 0);
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_sp_gysb").toInt(), 0);
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_sp_khb").toInt(), 0);
    // The goods list's delete: the extra units go with the goods, the stock rows stay.
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_sp_dwb").toInt(), 0);
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_spkcb").toInt(), 2);
    QVERIFY(!codes(f.goodsGrid()).contains("SP0000"));
}

// The first column names the control to fill, and a lone * stands for all the goods. The
// lower-case y and w1 check that codes are found whatever their letter case, and the supplier and
// customer rows go through the link tables filled in queryForm().
void TestGoodsPicker::queryForm_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");  // empty with a message means refused
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing: every goods") << "" << "" << QStringList{"*"} << "";
    QTest::newRow("stopped y") << "spty" << "y" << QStringList{"SP0003"} << "";
    QTest::newRow("name contains quote") << "spmc" << "'Bri" << QStringList{"Q1"} << "";
    QTest::newRow("supplier code") << "gysbh" << "w1" << QStringList{"SP0001"} << "";
    QTest::newRow("customer name") << "khmc" << "华通" << QStringList{"SP0002"} << "";
    QTest::newRow("lower limit text") << "spkcxx" << "abc" << QStringList{} << "您输入的不是小数类型的库存下限!";
    QTest::newRow("upper limit negative") << "spkcsx" << "-1" << QStringList{} << "库存上限不能小于零!";
    QTest::newRow("lower limit exact") << "spkcxx" << "5" << QStringList{"SP0000"} << "";
}

void TestGoodsPicker::queryForm()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QFETCH(QString, message);
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 3, 1);
    a.db().exec("UPDATE sp_spb SET spkcxx = 5 WHERE spbh = 'SP0000'");
    a.db().exec("INSERT INTO sp_wldwb (wldwbh, wldwmc) VALUES ('W1', '甲'), ('W2', '华通公司')");
    a.db().exec("INSERT INTO sp_sp_gysb (spbh, gysbh) VALUES ('SP0001', 'W1')");
    a.db().exec("INSERT INTO sp_sp_khb (spbh, khbh) VALUES ('SP0002', 'W2')");
    ScriptedDialogs dialogs;
    Tsp_spselect_frm f(a.db());
    // Kept because a refused query must leave the list exactly as it was, order included.
    const QStringList before = codes(f.goodsGrid());
    // Declared after f and so destroyed before it, while the picker it works on still exists.
    Tsp_spselectfind_frm find(f, &f);
    QCOMPARE(find.windowTitle(), QStringLiteral("查询商品信息"));
    // The criteria are line edits or combo boxes, and setEditText() works only on an editable
    // combo box. If the name yields neither, nothing is typed, which suits the first data row with
    // its empty name.
    if (auto *e = qobject_cast<QLineEdit *>(find.control(field)))
        e->setText(text);
    else if (auto *c = qobject_cast<QComboBox *>(find.control(field)))
        c->setEditText(text);
    static_cast<QToolButton *>(find.control("SpeedButton1"))->click();
    if (!message.isEmpty()) {
        QCOMPARE(dialogs.texts(), QStringList{message});
        QCOMPARE(codes(f.goodsGrid()), before);
        return;
    }
    QVERIFY(dialogs.shown.isEmpty());
    QStringList got = codes(f.goodsGrid());
    got.sort();
    // Three goods in use, one stopped and Q1 make five.
    if (found == QStringList{"*"})
        QCOMPARE(got.size(), 5);
    else
        QCOMPARE(got, found);
}

// Needs no database: GoodsQuery::build() gets just the dialect and returns the SQL and its
// parameters separately.
void TestGoodsPicker::querySanitised()
{
    // The criteria reach the server as values, never as SQL text.
    GoodsCriteria c;
    c.spmc = QStringLiteral("x' OR '1'='1");
    c.gysbh = QStringLiteral("W1");
    QString sql, message, field;
    QVariantList params;
    QVERIFY(GoodsQuery::build(c, SqlDialect(Engine::Postgres), &sql, &params, &message, &field));
    QVERIFY(!sql.contains("OR '1'"));
    // The name is wrapped in % to match anywhere, while the supplier code is passed as typed. The
    // order of the list matters, since each value belongs to the placeholder at the same position.
    QCOMPARE(params, (QVariantList{QStringLiteral("%x' OR '1'='1%"), QStringLiteral("W1")}));
}

// Compares no pixels: it passes once both windows are exposed and their pictures are saved. The
// files have fixed names in the temporary folder, so each run overwrites the last.
void TestGoodsPicker::screenshot()
{
    KV_FRESH_ACCOUNT_SET(a);
    seed(a.db(), 30, 3);
    // Mode 87 is the one in which the 连续选择 box is visible, so the picture includes it.
    CallerCode.CallerCode[0] = 87;
    Tsp_spselect_frm f(a.db());
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QVERIFY(f.grab().save(QDir::temp().filePath("spselect.png")));
    Tsp_spselectfind_frm find(f, &f);
    find.show();
    QVERIFY(QTest::qWaitForWindowExposed(&find));
    QVERIFY(find.grab().save(QDir::temp().filePath("spselectfind.png")));
}

// The forms are widgets and need the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestGoodsPicker)
#include "test_goods_picker.moc"
