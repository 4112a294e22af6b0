// The line pickers on real account sets: the partner pickers list only the partner's linked goods
// and refuse an empty partner code; the stock picker follows the document's warehouse; the
// low-stock picker tests the lower limit before it takes its first rows; and the stock picker on
// the stock-in and stock-out entry forms through their 库存管理 menu. KV_PICKER_SHOTS=<dir> saves
// screenshots of each picker and dialog.
#include "entryfakes.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "stock/docs/stockdocforms.h"
#include "stock/pickers/gys_spglselect_frm.h"
#include "stock/pickers/kcbjselect_frm.h"
#include "stock/pickers/linepickers.h"
#include "stock/pickers/spkcselect_frm.h"
#include "stock/pickers/stockfind_frm.h"
#include "testdb.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

using namespace kv;
using pickfx::FakeTarget;

namespace {

// Lays the master rows the tests share: two units, three warehouses, three goods categories and
// two partners. It adds no goods and no stock, so each test states its own with addGoods and
// stock, whose unit, category and warehouse codes refer to the rows made here.
void seed(Database &db)
{
    db.exec("INSERT INTO sp_dwb (dwmc) VALUES ('个'), ('箱')");
    db.exec("INSERT INTO sp_ckb (ckbh, ckmc) VALUES ('CK01', 'A仓'), ('CK02', 'B仓'), ('CK03', 'C仓')");
    db.exec("INSERT INTO sp_rklbb (rklb) VALUES ('采购入库')");
    db.exec("INSERT INTO sp_cklbb (cklb) VALUES ('销售出库')");
    // A category's place in the tree is its code: 000000010001 starts with 00000001, so 螺丝类 lies
    // below 五金. supplierGoods depends on this when it picks the 五金 node and still expects SP01.
    db.exec("INSERT INTO sp_flb (flbh, flmc) VALUES ('00000001', '五金'), ('000000010001', '螺丝类'), ('00000002', '电料')");
    db.exec("INSERT INTO sp_wldwb (wldwbh, wldwmc, ty) VALUES ('DW01', '甲公司', 'N'), ('DW02', '乙公司', 'N')");
}

// The three prices differ on purpose of the checks: a line priced 1.5 took spcbj, 2.5 took spjj
// and 3.5 took spsj. `limit` becomes the lower stock limit spkcxx, while the upper one stays at
// 100. The category name is 五金 whatever code is passed, so a test that filters by category can
// only succeed through the code.
void addGoods(Database &db, const QString &spbh, const QString &category, double limit, const QString &spty = "N")
{
    db.exec("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, spbz, spty) "
            "VALUES (?, ?, ?, 'M3', '个', ?, '五金', ?, 100, 1.5, 2.5, 3.5, '', ?)",
            {spbh, QStringLiteral("商品") + spbh, QStringLiteral("69") + spbh, category, limit, spty});
}

// Inserts a new row and never adds to an existing one, so a test gives each pair of goods and
// warehouse once. Negative quantities are allowed and used.
void stock(Database &db, const QString &spbh, const QString &ckbh, double q)
{
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, ?, 0)", {spbh, ckbh, q});
}

// Reads the field along displayOrder(), so the expected lists describe the rows as shown, not as
// stored. A null value comes out as an empty text.
QStringList column(ListGrid *g, const QString &field)
{
    QStringList out;
    for (int r : g->displayOrder())
        out << g->value(r, field).toString();
    return out;
}

QStringList codesWithQuantity(ListGrid *g)
{
    QStringList out;
    for (int r : g->displayOrder())
        out << QStringLiteral("%1=%2").arg(g->value(r, "spbh").toString()).arg(g->value(r, "sumkcsl").toDouble());
    return out;
}

// Walks the plain row numbers, which are also what setCurrentRow takes, and stops at the first
// match. Goods that fill several rows therefore need `ckmc` to reach a certain one. Without a
// match the current row stays as it was, which is why the callers wrap the call in QVERIFY.
bool selectCode(ListGrid *g, const QString &spbh, const QString &ckmc = QString())
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->value(r, "spbh").toString() == spbh && (ckmc.isEmpty() || g->value(r, "ckmc").toString() == ckmc)) {
            g->setCurrentRow(r);
            return true;
        }
    return false;
}

// The cast is not checked at run time, so the control passed in has to exist and be a QToolButton.
// As with a user's click, a disabled button does nothing.
void click(QWidget *w) { static_cast<QToolButton *>(w)->click(); }

// Does nothing unless KV_PICKER_SHOTS is set, so normal runs write no pictures. `name` comes
// without the extension, and a failed save does not fail the test.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_PICKER_SHOTS");
    if (dir.isEmpty())
        return;
    // save() does not create directories, so the path is made first, with any missing parents.
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

// Replaces the modal show for one test: the action runs on the shown picker instead of a person.
struct ShowScript {
    // One entry for each showing, so a picker opened twice is listed twice. The pointers are not
    // owned and may outlive their dialogs; the tests look only at the count.
    QList<QDialog *> shown;
    // Left empty, the dialog is shown and hidden again at once, which suits a test that only wants
    // the picker opened or reloaded.
    std::function<void(QDialog &)> action;
    ShowScript()
    {
        // The hook captures `this`, so it may be called only while this object lives; the
        // destructor takes it out again. Because the hook returns without an event loop, the code
        // after an open call runs as soon as the action is done.
        LinePickers::showModal() = [this](QDialog &d) {
            shown << &d;
            d.show();
            if (action)
                action(d);
            // Stands in for the end of exec(). The picker is hidden, not destroyed, so a test can
            // go on driving it through a pointer it kept.
            d.hide();
        };
    }
    // Installs a plain exec() instead of whatever hook was there before, so two ShowScript objects
    // must not be nested: the inner one would end the outer one's script too.
    ~ShowScript() { LinePickers::showModal() = [](QDialog &d) { d.exec(); }; }
};

// Runs `inside` on a query dialog once it is shown modally by `open`.
template <typename D> void withDialog(QWidget *owner, const std::function<void()> &open, const std::function<void(D &)> &inside)
{
    // Without this flag a dialog that never appeared would skip the checks in `inside` and the
    // test would still pass.
    bool ran = false;
    // Queued before `open` because `open` blocks in the dialog's own event loop, and the zero
    // timer fires inside that loop. The lambda refers to locals of this function, so it has to run
    // before `open` returns.
    QTimer::singleShot(0, owner, [&] {
        // The dialog is found by type among the top-level windows. The visibility test passes over
        // a hidden instance of the same type.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->isVisible()) {
                inside(*d);
                ran = true;
                // Ends the modal loop even where `inside` left the dialog open; otherwise `open`
                // would never return.
                d->reject();
                return;
            }
    });
    open();
    // QVERIFY returns only from this helper. The calling test is marked as failed but runs on to
    // its next statement.
    QVERIFY(ran);
}

} // namespace

// Each test builds its own account set, an opener and a target, opens a picker through LinePickers
// or a real entry form, and then checks two sides: the rows the picker lists and the line it
// appends. Only the low-stock row limit is tested on a picker built directly. The tests share
// nothing but the global variables that init() resets.
class TestLinePickers : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and every data row. Pickers and forms pass the calling document,
    // price source, partner and warehouse through these globals, so a value left by one test would
    // change the next one's list or prices.
    void init()
    {
        CurrentUser = Tsp_user{"00000", QStringLiteral("管理员"), QString()};
        SystemSettings = Tsp_sz();
        CallerCode = Tsp_spbs();
        PartnerGoodsCall = Tgl_bs();
        StockPickerWarehouse = Tlszfc();
    }

    // The kind travels as an int and is cast back in the test, so the enum needs no metatype
    // declaration to serve as a data column.
    void partnerCodeRequired_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("supplier") << int(LinePickerKind::Supplier) << "cgdd" << QStringLiteral("供应商编号不能为空!");
        QTest::newRow("customer") << int(LinePickerKind::Customer) << "xsch" << QStringLiteral("客户编号不能为空!");
    }
    // The target's partner is left unset. The refusal must come before anything is built: one
    // message, no dialog shown, and no picker instance registered for the opener.
    void partnerCodeRequired()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        ScriptedDialogs dialogs;
        ShowScript script;
        QWidget opener;
        FakeTarget target(code, false);
        LinePickers::openPartnerGoods(LinePickerKind(kind), &opener, a.db(), target);
        QCOMPARE(dialogs.texts(), QStringList{message});
        QVERIFY(script.shown.isEmpty());
        QVERIFY(!LinePickers::partnerPicker(&opener, LinePickerKind(kind)));
    }

    // One picker instance runs through the whole test and each block starts from the state the
    // last one left: filters, find dialog, reopening, then refused choices. Moving a block changes
    // what the following ones should expect.
    void supplierGoods()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        addGoods(db, "SP01", "000000010001", 0);
        addGoods(db, "SP02", "00000002", 0);
        addGoods(db, "SP03", "00000001", 0, "Y");
        addGoods(db, "SP04", "00000001", 0);
        addGoods(db, "SP05", "00000001", 0);
        // The links cover the cases one by one: SP01 has a unit other than its goods row, SP02 is
        // linked twice, SP03 is stopped and its partner code is in small letters, and SP04 belongs
        // to the other partner.
        db.exec("INSERT INTO sp_sp_gysb (spbh, gysbh, jydw, spdj, gyslh, bz) VALUES "
                "('SP01', 'DW01', '箱', 8.8, 'G-01', ''), ('SP02', 'DW01', '个', 2, 'G-02', ''), ('SP02', 'DW01', '箱', 20, 'G-03', ''),"
                "('SP03', 'dw01', '个', 1, 'G-04', ''), ('SP04', 'DW02', '个', 4, 'H-01', '')");
        // A customer link of DW01 is no supplier link.
        db.exec("INSERT INTO sp_sp_khb (spbh, khbh, jydw, spdj, khlh) VALUES ('SP05', 'DW01', '个', 5, 'K-1')");
        // 7 in CK02 and 3 in CK01, entered larger first and with CK03 left out, give the expected
        // order B仓, A仓, C仓 and the footer total of 10.
        stock(db, "SP01", "CK02", 7);
        stock(db, "SP01", "CK01", 3);

        ScriptedDialogs dialogs;
        ShowScript script;
        QWidget opener;
        FakeTarget target("cgdd", false);
        target.partner = "DW01";
        CallerCode.PriceSource = "1";  // ignored by the partner pickers
        script.action = [&](QDialog &d) {
            auto &p = static_cast<PartnerGoodsPicker &>(d);
            QCOMPARE(p.windowTitle(), QStringLiteral("供应商--商品关联"));
            // One row for each link, not for each goods, hence SP02 twice. SP03 shows that a new
            // picker also lists stopped goods and that DW01 matches dw01.
            QCOMPARE(column(p.goodsGrid(), "spbh"), (QStringList{"SP01", "SP02", "SP02", "SP03"}));
            QCOMPARE(column(p.goodsGrid(), "gyslh"), (QStringList{"G-01", "G-02", "G-03", "G-04"}));
            QVERIFY(selectCode(p.goodsGrid(), "SP01"));
            // Every warehouse, largest stock first, those without stock empty and last.
            QCOMPARE(column(p.stockGrid(), "ckmc"), (QStringList{"B仓", "A仓", "C仓"}));
            QVERIFY(p.stockGrid()->value(2, "kcsl").isNull());
            QCOMPARE(p.stockGrid()->footerText("kcsl"), QStringLiteral("10"));
            shot(&p, "supplier_goods");
            // Chooses the selected SP01 row while the picker is shown. The line it appends is
            // checked after openPartnerGoods has returned.
            click(p.control("SpeedButton55"));
        };
        LinePickers::openPartnerGoods(LinePickerKind::Supplier, &opener, db, target);
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(PartnerGoodsCall.PartnerCode, QStringLiteral("DW01"));
        QCOMPARE(PartnerGoodsCall.CallerMode, 12);
        QCOMPARE(target.lines.appended.size(), 1);
        QCOMPARE(target.lines.value(0, "spbh"), QStringLiteral("SP01"));
        // The unit and price are those of the link, 箱 at 8.8, not the 个 and 2.5 of the goods row.
        QCOMPARE(target.lines.value(0, "spdwmc"), QStringLiteral("箱"));
        QCOMPARE(target.lines.value(0, "dj").toDouble(), 8.8);

        // Filters on the same picker: status, tree node, quick search by part number, the dialog.
        PartnerGoodsPicker *p = LinePickers::partnerPicker(&opener, LinePickerKind::Supplier);
        QVERIFY(p);
        // The buttons are addressed by their position among the group's children: 0 is 正常 and 2 is
        // 全部. Adding or reordering buttons in the form shifts these indexes.
        const QList<QRadioButton *> status = p->findChild<QGroupBox *>("RadioGroup1")->findChildren<QRadioButton *>();
        status[0]->click();  // 正常
        QCOMPARE(column(p->goodsGrid(), "spbh"), (QStringList{"SP01", "SP02", "SP02"}));
        QTreeWidget *tree = p->tree();
        // Item 0 is the root of the tree and its first child is category 00000001.
        QTreeWidgetItem *hardware = tree->topLevelItem(0)->child(0);
        QCOMPARE(hardware->text(0), QStringLiteral("五金"));
        tree->setCurrentItem(hardware);
        // Node and status apply together. SP01 comes in through the subcategory 000000010001 and
        // SP03 directly, while SP02 drops out because its code is 00000002, although its stored
        // category name is 五金.
        status[2]->click();  // 全部 under 五金
        QCOMPARE(column(p->goodsGrid(), "spbh"), (QStringList{"SP01", "SP03"}));
        // All four part numbers G-01 to G-04 match the small-letter text. That SP02 is among them
        // shows that the quick search does not keep to the 五金 node still selected in the tree.
        qobject_cast<QLineEdit *>(p->control("Edit4"))->setText("g-0");
        click(p->control("SpeedButton20"));
        QCOMPARE(p->goodsGrid()->rowCount(), 4);
        qobject_cast<QLineEdit *>(p->control("Edit4"))->clear();
        withDialog<PartnerGoodsFindForm>(p, [&] { click(p->control("SpeedButton2")); }, [&](PartnerGoodsFindForm &f) {
            QCOMPARE(f.windowTitle(), QStringLiteral("查询"));
            QCOMPARE(f.objectName(), QStringLiteral("Tsp_gys_spglselectfind_frm"));
            qobject_cast<QLineEdit *>(f.control("Edit16"))->setText("G-03");
            shot(&f, "supplier_goods_find");
            click(f.control("SpeedButton1"));
            // Checked while the dialog is still up. SP02 has two links, so the price 20 is
            // compared, which tells the G-03 link from the G-02 one.
            QCOMPARE(column(p->goodsGrid(), "spdj"), (QStringList{"20"}));
        });

        // Reopening for the same partner keeps the list; another partner reloads it.
        script.action = nullptr;
        // The action was cleared first: the old one would run its checks on the filtered list and
        // choose a second line. G-03 alone remains from the find dialog, which proves that nothing
        // was read again.
        LinePickers::openPartnerGoods(LinePickerKind::Supplier, &opener, db, target);
        QCOMPARE(column(p->goodsGrid(), "gyslh"), (QStringList{"G-03"}));
        target.partner = "DW02";
        LinePickers::openPartnerGoods(LinePickerKind::Supplier, &opener, db, target);
        // The same instance serves both partners; only its rows change.
        QCOMPARE(LinePickers::partnerPicker(&opener, LinePickerKind::Supplier), p);
        QCOMPARE(column(p->goodsGrid(), "spbh"), (QStringList{"SP04"}));

        // Stopped goods are refused; a duplicate asks first.
        target.partner = "DW01";
        // Going back to DW01 is again a change of partner, so the list is read anew and SP01 and
        // SP03, which the find dialog had filtered out, can be selected.
        LinePickers::openPartnerGoods(LinePickerKind::Supplier, &opener, db, target);
        QVERIFY(selectCode(p->goodsGrid(), "SP03"));
        p->choose();
        QCOMPARE(dialogs.lastText(), QStringLiteral("此商品信息已停用!!"));
        QVERIFY(selectCode(p->goodsGrid(), "SP01"));
        // Answers the coming duplicate question with no. The single line from the first choice
        // must remain the only one, which also shows that the stopped SP03 added nothing.
        dialogs.answers = {false};
        p->choose();
        QCOMPARE(dialogs.lastText(), QStringLiteral("采购订单中已经添加了这个商品编号,是否还要添加?"));
        QCOMPARE(target.lines.appended.size(), 1);

        LinePickers::freeAll(&opener);
        QVERIFY(!LinePickers::partnerPicker(&opener, LinePickerKind::Supplier));
    }

    // The mirror of supplierGoods: DW01 has a supplier link to SP01 and a customer link to SP05,
    // and only the latter may appear. The line takes the link's 箱 and 55, not the sale price 3.5,
    // and carries the number of the target document.
    void customerGoods()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        addGoods(db, "SP01", "00000001", 0);
        addGoods(db, "SP05", "00000001", 0);
        db.exec("INSERT INTO sp_sp_gysb (spbh, gysbh, jydw, spdj, gyslh) VALUES ('SP01', 'DW01', '箱', 8.8, 'G-01')");
        db.exec("INSERT INTO sp_sp_khb (spbh, khbh, jydw, spdj, khlh) VALUES ('SP05', 'DW01', '箱', 55, 'K-1')");
        ScriptedDialogs dialogs;
        ShowScript script;
        QWidget opener;
        FakeTarget target("xsth", true);
        target.partner = "DW01";
        target.lines.number = "XT2503100001";
        script.action = [&](QDialog &d) {
            auto &p = static_cast<PartnerGoodsPicker &>(d);
            QCOMPARE(p.windowTitle(), QStringLiteral("客户--商品关联"));
            QCOMPARE(column(p.goodsGrid(), "spbh"), QStringList{"SP05"});
            QCOMPARE(column(p.goodsGrid(), "khlh"), QStringList{"K-1"});
            qobject_cast<QCheckBox *>(p.control("CheckBox1"))->setChecked(false);
            shot(&p, "customer_goods");
            click(p.control("SpeedButton55"));
            QVERIFY(!p.isVisible());  // 连续选择 unticked: closed after one line
        };
        LinePickers::openPartnerGoods(LinePickerKind::Customer, &opener, db, target);
        QCOMPARE(PartnerGoodsCall.CallerMode, 15);
        QCOMPARE(target.lines.appended.size(), 1);
        QCOMPARE(target.lines.value(0, "spdwmc"), QStringLiteral("箱"));
        QCOMPARE(target.lines.value(0, "dj").toDouble(), 55.0);
        QCOMPARE(target.lines.value(0, "djbh"), QStringLiteral("XT2503100001"));
    }

    // Two link rows alike in goods and part number, either one written last (PostgreSQL then keeps
    // it last in the table): both pickers list them in the order they were added, on both engines.
    void identicalLinksKeepTheirOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("firstEdited");
        for (const auto &[kind, name] : {std::pair{LinePickerKind::Supplier, "supplier"}, std::pair{LinePickerKind::Customer, "customer"}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, second written last").arg(name))) << int(kind) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, first written last").arg(name))) << int(kind) << true;
        }
    }
    // The two links differ in price alone, so the prices 1 and 2 show which row came first. The
    // expected order is the same whether or not the first one is rewritten.
    void identicalLinksKeepTheirOrder()
    {
        QFETCH(int, kind);
        QFETCH(bool, firstEdited);
        const bool supplier = LinePickerKind(kind) == LinePickerKind::Supplier;
        const QString table = supplier ? QStringLiteral("sp_sp_gysb") : QStringLiteral("sp_sp_khb");
        const QString partner = supplier ? QStringLiteral("gysbh") : QStringLiteral("khbh");
        const QString part = supplier ? QStringLiteral("gyslh") : QStringLiteral("khlh");
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        addGoods(db, "SP01", "00000001", 0);
        const QString insert = QStringLiteral("INSERT INTO %1 (spbh, %2, jydw, spdj, %3, bz) VALUES ('SP01', 'DW01', '个', ?, 'L-1', '')")
                                   .arg(table, partner, part);
        db.exec(insert, {1});
        db.exec(insert, {2});
        // Writes the value that is already there. The contents stay equal, but PostgreSQL stores a
        // new row version, and a query without a full sort order could then return price 1 after
        // price 2.
        if (firstEdited)
            db.exec(QStringLiteral("UPDATE %1 SET bz = '' WHERE spdj = 1").arg(table));
        ScriptedDialogs dialogs;
        ShowScript script;
        QWidget opener;
        FakeTarget target(supplier ? "cgdd" : "xsch", false);
        target.partner = "DW01";
        QStringList prices;
        script.action = [&](QDialog &d) { prices = column(static_cast<PartnerGoodsPicker &>(d).goodsGrid(), "spdj"); };
        LinePickers::openPartnerGoods(LinePickerKind(kind), &opener, db, target);
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(prices, (QStringList{"1", "2"}));
        QCOMPARE(dialogs.texts(), QStringList());
        LinePickers::freeAll(&opener);
    }

    // One picker is opened four times while the target's warehouse changes, so the expectations
    // build on one another. Here the picker takes stopped goods, which the partner and low-stock
    // pickers refuse.
    void stockPickerFollowsWarehouse()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        addGoods(db, "SP01", "00000001", 0);
        addGoods(db, "SP02", "00000001", 0);
        addGoods(db, "SP03", "00000001", 0, "Y");
        // The rows go in out of the expected order, so the list cannot come out right by insertion
        // order alone.
        stock(db, "SP02", "CK02", -2);
        stock(db, "SP01", "CK02", 3);
        stock(db, "SP01", "CK01", 5);
        stock(db, "SP03", "CK01", 1);
        ScriptedDialogs dialogs;
        ShowScript script;
        QWidget opener;
        FakeTarget target("spbs", false);  // loss write-off, mode 5
        // Becomes null by itself if the picker is destroyed, so the later checks cannot read a
        // dead dialog. The action only records the picker; the test works on it after it has been
        // hidden.
        QPointer<Tsp_spkcselect_frm> picker;
        script.action = [&](QDialog &d) { picker = static_cast<Tsp_spkcselect_frm *>(&d); };

        // An empty warehouse: the stock rows of every warehouse, by warehouse and goods.
        LinePickers::openStock(&opener, db, target);
        QVERIFY(picker);
        QCOMPARE(CallerCode.CallerCode[1], 5);
        QCOMPARE(picker->windowTitle(), QStringLiteral("商品库存信息"));
        QCOMPARE(column(picker->grid(), "ckmc"), (QStringList{"A仓", "A仓", "B仓", "B仓"}));
        QCOMPARE(column(picker->grid(), "spbh"), (QStringList{"SP01", "SP03", "SP01", "SP02"}));
        // The footer counts rows, not goods: SP01 stands there for two warehouses, which makes 4
        // rows for 3 goods.
        QCOMPARE(picker->grid()->footerText("spbh", 1), QStringLiteral("4"));
        shot(picker, "stock_picker");

        // A goods held in two warehouses appends the same line from either row; stopped goods too.
        CallerCode.PriceSource = "";
        // SP01 has a row in A仓 and one in B仓, so the warehouse name is needed to reach the second.
        QVERIFY(selectCode(picker->grid(), "SP01", "B仓"));
        picker->choose();
        QVERIFY(selectCode(picker->grid(), "SP03"));
        picker->choose();
        QCOMPARE(target.lines.codes, (QStringList{"SP01", "SP03"}));
        // With an empty price source this document takes spcbj, 1.5.
        QCOMPARE(target.lines.value(0, "dj").toDouble(), 1.5);

        // A change of the document's warehouse reloads; no change keeps what the dialog left.
        target.warehouse = "B仓";
        LinePickers::openStock(&opener, db, target);
        QCOMPARE(StockPickerWarehouse.Warehouse, QStringLiteral("B仓"));
        QCOMPARE(column(picker->grid(), "spbh"), (QStringList{"SP01", "SP02"}));
        // Row 1 in display order is SP02. Its -2 shows that goods with negative stock stay in the
        // list.
        QCOMPARE(picker->grid()->value(picker->grid()->displayOrder().at(1), "sumkcsl").toDouble(), -2.0);
        withDialog<StockFindForm>(picker, [&] { click(picker->control("SpeedButton5")); }, [&](StockFindForm &f) {
            QCOMPARE(f.objectName(), QStringLiteral("Tsp_spkcselect_find_frm"));
            auto *warehouses = qobject_cast<QComboBox *>(f.control("ComboBox2"));
            QCOMPARE(warehouses->count(), 3);
            auto *stopped = qobject_cast<QComboBox *>(f.control("ComboBox3"));  // 停用: Y or N, not warehouses
            QCOMPARE((QStringList{stopped->itemText(0), stopped->itemText(1)}), (QStringList{"Y", "N"}));
            QCOMPARE(stopped->count(), 2);
            qobject_cast<QLineEdit *>(f.control("Edit21"))->setText("sp01");
            shot(&f, "stock_picker_find");
            click(f.control("SpeedButton1"));
        });
        QCOMPARE(column(picker->grid(), "ckmc"), (QStringList{"A仓", "B仓"}));  // not limited to the warehouse
        // The warehouse is still B仓, so the opener does not reload and the find result with both
        // warehouses survives.
        LinePickers::openStock(&opener, db, target);
        QCOMPARE(column(picker->grid(), "ckmc"), (QStringList{"A仓", "B仓"}));
        target.warehouse = "A仓";
        LinePickers::openStock(&opener, db, target);
        QCOMPARE(column(picker->grid(), "spbh"), (QStringList{"SP01", "SP03"}));
        // 全部 reads the warehouse of the target anew.
        target.warehouse = "";
        click(picker->control("SpeedButton1"));
        // The button alone, without reopening, takes up the emptied warehouse and lists all four
        // stock rows again.
        QCOMPARE(picker->grid()->rowCount(), 4);
        // Four openings: with no warehouse, with B仓 twice and with A仓. Neither the find dialog nor
        // 全部 goes through the show hook.
        QCOMPARE(script.shown.size(), 4);
        QCOMPARE(LinePickers::stockPicker(&opener), picker.data());
    }

    // Each goods row L1 to L8 stands for one side of the rule that the total over all warehouses
    // must lie strictly below spkcxx, with missing stock counted as 0.
    void lowStockList()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        addGoods(db, "L1", "00000001", 10);
        stock(db, "L1", "CK01", 4);
        stock(db, "L1", "CK02", 3);
        addGoods(db, "L2", "00000001", 10);  // exactly at the limit
        stock(db, "L2", "CK01", 6);
        stock(db, "L2", "CK02", 4);
        addGoods(db, "L3", "00000001", 5);   // never stocked
        addGoods(db, "L4", "00000001", 0);   // never stocked, no limit
        addGoods(db, "L5", "00000001", 0);   // below a limit of 0
        stock(db, "L5", "CK01", -2);
        addGoods(db, "L6", "00000001", 5, "Y");
        addGoods(db, "L7", "00000001", 5);   // negative rows count in the total
        stock(db, "L7", "CK01", 12);
        stock(db, "L7", "CK03", -8);
        addGoods(db, "L8", "00000001", 5);
        stock(db, "L8", "CK01", 6);
        ScriptedDialogs dialogs;
        ShowScript script;
        QWidget opener;
        FakeTarget target("cgzh", false);
        QPointer<Tsp_kcbjselect_frm> picker;
        script.action = [&](QDialog &d) { picker = static_cast<Tsp_kcbjselect_frm *>(&d); };
        LinePickers::openLowStock(&opener, db, target);
        QVERIFY(picker);
        QCOMPARE(CallerCode.CallerCode[1], 5);
        QCOMPARE(picker->windowTitle(), QStringLiteral("库存报警信息"));
        // Worked through: L1 has 4+3=7 below 10, L2 has 6+4=10, not below 10, L3 has 0 below 5, L4
        // has 0, not below 0, L5 has -2 below 0, L7 has 12-8=4 below 5, and L8 has 6, not below 5.
        // L6 is stopped but still listed; it is refused only when chosen.
        QCOMPARE(codesWithQuantity(picker->grid()), (QStringList{"L1=7", "L3=0", "L5=-2", "L6=0", "L7=4"}));
        QVERIFY(selectCode(picker->grid(), "L6"));
        shot(picker, "low_stock_picker");

        picker->choose();
        QCOMPARE(dialogs.lastText(), QStringLiteral("此商品信息已停用!!"));
        QVERIFY(target.lines.appended.isEmpty());
        QVERIFY(selectCode(picker->grid(), "L3"));
        picker->choose();
        QCOMPARE(target.lines.codes, QStringList{"L3"});
        // The price is spjj, 2.5, and the quantity starts at "0" for the user to fill in.
        QCOMPARE(target.lines.value(0, "dj").toDouble(), 2.5);
        QCOMPARE(target.lines.value(0, "sl"), QStringLiteral("0"));

        withDialog<StockFindForm>(picker, [&] { click(picker->control("SpeedButton2")); }, [&](StockFindForm &f) {
            QCOMPARE(f.objectName(), QStringLiteral("Tsp_kcbjselect_find_frm"));
            // The same form class serves both pickers, but here it has no warehouse box, so
            // ComboBox2 is the 停用 choice that the stock picker has in ComboBox3.
            QVERIFY(!f.control("ComboBox3"));
            QCOMPARE(qobject_cast<QComboBox *>(f.control("ComboBox2"))->count(), 2);  // 停用: Y and N
            qobject_cast<QComboBox *>(f.control("ComboBox2"))->setEditText("N");
            shot(&f, "low_stock_find");
            click(f.control("SpeedButton1"));
        });
        QCOMPARE(column(picker->grid(), "spbh"), (QStringList{"L1", "L3", "L5", "L7"}));

        // The opener never reloads: stock posted meanwhile shows after 全部.
        stock(db, "L3", "CK01", 9);
        LinePickers::openLowStock(&opener, db, target);
        QCOMPARE(column(picker->grid(), "spbh"), (QStringList{"L1", "L3", "L5", "L7"}));
        click(picker->control("SpeedButton1"));
        // L3 now has 9 against a limit of 5 and leaves the list. L6 is back because 全部 also drops
        // the 停用 filter set in the dialog.
        QCOMPARE(column(picker->grid(), "spbh"), (QStringList{"L1", "L5", "L6", "L7"}));
    }

    // The opening list takes its first 100 rows among the goods below their limit, not the limit
    // test among the first 100 stocked goods.
    void lowStockLimitBeforeFirstRows()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        {
            // Puts the 501 inserts into a single commit instead of one each. The block ends the
            // transaction before the picker reads the tables.
            Transaction tx(db);
            // 130 goods with 5 in stock against a limit of 1 are not low, yet they sort before the
            // B codes. If the first 100 rows were taken before the limit test, they would all be A
            // goods and no B would be listed.
            for (int i = 0; i < 130; ++i) {
                const QString code = QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'));
                addGoods(db, code, "00000001", 1);
                stock(db, code, "CK01", 5);
            }
            for (int i = 0; i < 120; ++i) {
                const QString code = QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0'));
                addGoods(db, code, "00000001", 10);
                stock(db, code, "CK01", 1);
            }
            // Below its limit without any stock row, which is a case apart from the B goods in the
            // count that follows.
            addGoods(db, "C000", "00000001", 3);
            tx.commit();
        }
        Tsp_kcbjselect_frm picker(db);
        const QStringList codes = column(picker.grid(), "spbh");
        // The 100 rows are B000 to B099, and C000 comes on top: goods that were never stocked do
        // not count towards the 100.
        QCOMPARE(codes.size(), 101);
        QCOMPARE(codes.first(), QStringLiteral("B000"));
        QCOMPARE(codes.at(99), QStringLiteral("B099"));
        QCOMPARE(codes.last(), QStringLiteral("C000"));
        picker.showAll();
        // showAll() lifts the cap: 120 B goods and C000 make 121.
        QCOMPARE(picker.grid()->rowCount(), 121);
    }

    // The stock-in and stock-out entry forms open the stock picker from their 库存管理 menu.
    void entryFormsOpenStockPicker_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("price");
        QTest::newRow("stock-in: purchase price") << "sprk" << 2.5;
        QTest::newRow("stock-out: sale price") << "spck" << 3.5;
    }
    // Runs a real form from its menu to the appended line. B仓 is set before the menu item is
    // triggered, so the picker may list only SP02.
    void entryFormsOpenStockPicker()
    {
        QFETCH(QString, code);
        QFETCH(double, price);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        addGoods(db, "SP01", "00000001", 0);
        addGoods(db, "SP02", "00000001", 0);
        stock(db, "SP01", "CK01", 5);
        stock(db, "SP02", "CK02", 4);
        // Connects the entry forms to the pickers and has to run before a form's menu or button is
        // used.
        registerLinePickers();
        ScriptedDialogs dialogs;
        ShowScript script;
        QPointer<Tsp_spkcselect_frm> picker;
        script.action = [&](QDialog &d) {
            picker = static_cast<Tsp_spkcselect_frm *>(&d);
            QCOMPARE(column(picker->grid(), "spbh"), QStringList{"SP02"});
            picker->choose();
        };
        // Declared before the form because the form is given pointers to the list; destruction in
        // reverse order then removes the form first.
        std::unique_ptr<DocumentListForm> list;
        std::unique_ptr<DocumentEntryForm> form;
        if (code == "sprk") {
            list = std::make_unique<Tsp_sprkgl_frm>(db);
            form = std::make_unique<Tsp_sprkgladd_frm>(db, list.get(), list.get());
        } else {
            list = std::make_unique<Tsp_spckgl_frm>(db);
            form = std::make_unique<Tsp_spckgladd_frm>(db, list.get(), list.get());
        }
        form->show();
        qobject_cast<QComboBox *>(form->control("ComboBox1"))->setCurrentText("B仓");
        auto *menu = qobject_cast<QMenu *>(form->control("PopupMenu3"));
        QVERIFY(menu);
        QAction *item = nullptr;
        // The entry is found by its text, so the menu may be reordered but the caption may not
        // change.
        for (QAction *a2 : menu->actions())
            if (a2->text() == QStringLiteral("商品库存信息"))
                item = a2;
        QVERIFY(item);
        item->trigger();
        QVERIFY(picker);
        // The form is the picker's parent, so Qt deletes the picker with it, as the reset at the
        // end confirms.
        QCOMPARE(picker->parent(), form.get());
        QCOMPARE(form->lines().size(), 1);
        QCOMPARE(form->lines().value(0, "spbh").toString(), QStringLiteral("SP02"));
        QCOMPARE(form->lines().value(0, "kcdw").toString(), QStringLiteral("个"));
        QCOMPARE(form->lines().value(0, "dj").toDouble(), price);
        QCOMPARE(form->lines().value(0, "sl").toDouble(), 0.0);
        shot(form.get(), "entry_form_after_stock_pick_" + code);
        // The picker lives as long as its opener.
        form.reset();
        QVERIFY(!picker);
    }

    // The purchase order's goods bar: 供应商--商品关联 and 库存报警 through the registered hooks.
    void entryFormOpensPartnerAndLowStockPickers()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        addGoods(db, "SP01", "00000001", 0);
        addGoods(db, "SP02", "00000001", 9);
        db.exec("INSERT INTO sp_sp_gysb (spbh, gysbh, jydw, spdj, gyslh) VALUES ('SP01', 'DW01', '箱', 8.8, 'G-01')");
        registerLinePickers();
        ScriptedDialogs dialogs;
        ShowScript script;
        // Both pickers come through the same show hook, so the action tells them apart by type. In
        // each, the row that is current on opening is chosen.
        script.action = [&](QDialog &d) {
            if (auto *p = qobject_cast<PartnerGoodsPicker *>(&d)) {
                QCOMPARE(column(p->goodsGrid(), "spbh"), QStringList{"SP01"});
                p->choose();
            } else if (auto *l = qobject_cast<Tsp_kcbjselect_frm *>(&d)) {
                QCOMPARE(codesWithQuantity(l->grid()), QStringList{"SP02=0"});
                l->choose();
            }
        };
        const DocumentType &order = DocumentTypes::get("cgdd");
        DocumentListForm list(order, db);
        DocumentEntryForm form(order, DocumentEntryForm::Mode::Add, db, &list, &list);
        form.show();
        // The form itself sets the price source to "2", so the test can put in its "3" only after
        // the form has been shown.
        QCOMPARE(CallerCode.PriceSource, QStringLiteral("2"));
        CallerCode.PriceSource = "3";  // the partner picker keeps the agreed price, the low-stock picker follows
        click(form.control("SpeedButton88"));
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("供应商编号不能为空!")});
        QVERIFY(script.shown.isEmpty());
        qobject_cast<QLineEdit *>(form.control("Edit3"))->setText("DW01");
        click(form.control("SpeedButton88"));
        QCOMPARE(PartnerGoodsCall.CallerMode, 12);
        click(form.control("SpeedButton9"));
        QCOMPARE(CallerCode.CallerCode[1], 3);
        // The first click was refused for want of a partner and showed nothing, so only the two
        // later openings count.
        QCOMPARE(script.shown.size(), 2);
        QCOMPARE(form.lines().size(), 2);
        QCOMPARE(form.lines().value(0, "spdwmc").toString(), QStringLiteral("箱"));
        QCOMPARE(form.lines().value(0, "dj").toDouble(), 8.8);
        QCOMPARE(form.lines().value(1, "spbh").toString(), QStringLiteral("SP02"));
        QCOMPARE(form.lines().value(1, "dj").toDouble(), 3.5);
        shot(&form, "purchase_order_after_pickers");
    }

    // A supplier link without a unit, chosen in the partner picker, reaches the real entry form's
    // line rules: the line is refused with "单位不能为空!" and the form holds no line.
    void linkWithoutUnitRefusedByTheRealForm()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seed(db);
        addGoods(db, "SP01", "00000001", 0);
        db.exec("INSERT INTO sp_sp_gysb (spbh, gysbh, jydw, spdj, gyslh) VALUES ('SP01', 'DW01', NULL, 8.8, 'G-01')");
        registerLinePickers();
        ScriptedDialogs dialogs;
        ShowScript script;
        bool stayedOpen = false;
        script.action = [&](QDialog &d) {
            if (auto *p = qobject_cast<PartnerGoodsPicker *>(&d)) {
                p->choose();
                // Read inside the action, because ShowScript hides the dialog afterwards and
                // isVisible() would then be false in any case.
                stayedOpen = p->isVisible();
                d.reject();
            }
        };
        const DocumentType &order = DocumentTypes::get("cgdd");
        DocumentListForm list(order, db);
        DocumentEntryForm form(order, DocumentEntryForm::Mode::Add, db, &list, &list);
        form.show();
        qobject_cast<QLineEdit *>(form.control("Edit3"))->setText("DW01");
        click(form.control("SpeedButton88"));
        QCOMPARE(script.shown.size(), 1);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("单位不能为空!")});
        QVERIFY(stayedOpen);
        // The refused line must not stay behind half filled in.
        QCOMPARE(form.lines().size(), 0);
    }
};

QTEST_MAIN(TestLinePickers)
#include "test_line_pickers.moc"
