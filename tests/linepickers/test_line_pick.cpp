// What 选中 of the line pickers writes into the target that the mode selects: the modes of each
// picker, the columns and prices per layout, the partner pickers' link unit and price, stopped
// goods, duplicates, refusals by the target's line rules and 连续选择. Targets are fakes.
#include "entryfakes.h"
#include "platform/dialogs.h"
#include "shell/session.h"

#include <QtTest>

using namespace kv;
using pickfx::FakeTarget;

namespace {

// Names are compared as one comma-joined string, so both the set of columns and the order in which
// the picker appends them are pinned. A new or moved column has to be changed here too.
const QString kPlain = QStringLiteral("spbh,spmc,sptxm,spgg,spdwmc,spflbh,spflmc,sl,dj,je");
// Differs from kPlain by kcdw after spdwmc and kcsl after sl. Only the sprk and spck rows of
// stockModes expect it.
const QString kStock = QStringLiteral("spbh,spmc,sptxm,spgg,spdwmc,kcdw,spflbh,spflmc,sl,kcsl,dj,je");

// Builds the row a picker would hand over. Every price differs (spcbj 1.5, spjj 2.5, spsj 3.5,
// spdj 8.8), and so do the units 个 and 箱, so the value found in a written line tells which column
// it was read from. Keep them distinct when changing the numbers.
GoodsRow goods(const QString &spbh = QStringLiteral("SP01"), const QString &spty = QStringLiteral("N"))
{
    GoodsRow g;
    g.values = {{"spbh", spbh}, {"spmc", QStringLiteral("螺丝")}, {"sptxm", "6901"}, {"spgg", "M3"},
                {"spdwmc", QStringLiteral("个")}, {"spflbh", "01"}, {"spflmc", QStringLiteral("五金")},
                {"spcbj", 1.5}, {"spjj", 2.5}, {"spsj", 3.5}, {"spty", spty},
                // the partner pickers' link columns
                {"jydw", QStringLiteral("箱")}, {"spdj", 8.8}, {"gyslh", "G-1"}};
    return g;
}

} // namespace

class TestLinePick : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every data row, not just once per test. CallerCode is shared state,
    // so without the reset a PriceSource set by one row would still apply to the next and to tests
    // that never set it.
    void init() { CallerCode = Tsp_spbs(); }

    void modeTables_data()
    {
        // The picker kind travels as an int and is cast back in the test, so the enum needs no
        // metatype declaration to serve as a data column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");  // mode:caption:a|m, in mode order
        QTest::newRow("supplier") << int(LinePickerKind::Supplier)
            << "10:采购申请:a 11:采购申请:m 12:采购订单:a 13:采购订单:m 14:采购进货:a 15:采购进货:m 16:采购退货:a 17:采购退货:m 18:采购换货:a 19:采购换货:m";
        QTest::newRow("customer") << int(LinePickerKind::Customer)
            << "10:销售订单:a 11:销售订单:m 12:销售出货:a 13:销售出货:m 14:销售退货:a 15:销售退货:m 16:销售换货:a 17:销售换货:m";
        QTest::newRow("stock") << int(LinePickerKind::Stock)
            << "3:商品调拨:a 4:商品调拨:m 5:商品报损:a 6:商品报损:m 7:商品报溢:a 8:商品报溢:m 9:商品入库:a 10:商品入库:m 11:商品出库:a 12:商品出库:m";
        QTest::newRow("low stock") << int(LinePickerKind::LowStock)
            << "1:采购申请:a 2:采购申请:m 3:采购订单:a 4:采购订单:m 5:采购进货:a 6:采购进货:m";
    }
    void modeTables()
    {
        QFETCH(int, kind);
        QFETCH(QString, table);
        QStringList got;
        for (const LinePickMode &m : LinePickModes::all(LinePickerKind(kind))) {
            // The two-argument arg() fills %2 and %3 in one pass, so a percent sign in a caption
            // would not be taken as a placeholder. The first supplier mode gives "10:采购申请:a".
            got << QStringLiteral("%1:%2:%3").arg(m.mode).arg(m.type->caption, m.modify ? "m" : "a");
            // The form side finds its own mode back.
            QCOMPARE(LinePickModes::modeOf(LinePickerKind(kind), *m.type, m.modify), m.mode);
        }
        // Comparing the joined text catches a missing, extra or reordered mode as well as a wrong
        // caption or side.
        QCOMPARE(got.join(' '), table);
        // The bounds come from the text before the first colon of the outer entries. For the stock
        // picker they are 3 and 12, so the lookups below probe 2 and 13, and both must come back
        // invalid.
        const int first = got.first().section(':', 0, 0).toInt(), last = got.last().section(':', 0, 0).toInt();
        QVERIFY(!LinePickModes::find(LinePickerKind(kind), first - 1).valid());
        QVERIFY(!LinePickModes::find(LinePickerKind(kind), last + 1).valid());
    }

    // The stock picker's modes 3-12: the Part's columns, the type's default price and djbh on modify.
    void stockModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("priceSource");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("dj");
        // Modify rows expect djbh as the very last column, so it is simply added to the end of the
        // list.
        const QString m = QStringLiteral(",djbh");
        // With an empty PriceSource the document type decides the price: spdb, spbs and spby take
        // spcbj (1.5), sprk takes spjj (2.5) and spck takes spsj (3.5).
        QTest::newRow("3 transfer add") << 3 << "spdb" << false << "" << kPlain << "1.5";
        QTest::newRow("4 transfer modify") << 4 << "spdb" << true << "" << kPlain + m << "1.5";
        QTest::newRow("5 loss add") << 5 << "spbs" << false << "" << kPlain << "1.5";
        QTest::newRow("6 loss modify") << 6 << "spbs" << true << "" << kPlain + m << "1.5";
        QTest::newRow("7 overage add") << 7 << "spby" << false << "" << kPlain << "1.5";
        QTest::newRow("8 overage modify") << 8 << "spby" << true << "" << kPlain + m << "1.5";
        QTest::newRow("9 stock-in add") << 9 << "sprk" << false << "" << kStock << "2.5";
        QTest::newRow("10 stock-in modify") << 10 << "sprk" << true << "" << kStock + m << "2.5";
        QTest::newRow("11 stock-out add") << 11 << "spck" << false << "" << kStock << "3.5";
        QTest::newRow("12 stock-out modify") << 12 << "spck" << true << "" << kStock + m << "3.5";
        // From here on PriceSource is set. "7" selects nothing and leaves the spck default of 3.5,
        // while "1" to "3" override the default of the type, as with sprk dropping from 2.5 to
        // 1.5.
        QTest::newRow("outside 1-4: default") << 11 << "spck" << false << "7" << kStock << "3.5";
        QTest::newRow("1 cost") << 9 << "sprk" << false << "1" << kStock << "1.5";
        QTest::newRow("2 purchase") << 3 << "spdb" << false << "2" << kPlain << "2.5";
        QTest::newRow("3 sale") << 10 << "sprk" << true << "3" << kStock + m << "3.5";
        QTest::newRow("4 zero") << 12 << "spck" << true << "4" << kStock + m << "0";
    }
    void stockModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, code);
        QFETCH(bool, modify);
        QFETCH(QString, priceSource);
        QFETCH(QString, fields);
        QFETCH(QString, dj);
        ScriptedDialogs dialogs;
        FakeTarget target(code, modify);
        // Set for add rows as well. Their expected column list has no djbh, which shows that the
        // number is not written on the add side.
        target.lines.number = "KB2503100007";
        CallerCode.PriceSource = priceSource;
        // The target is declared before the picker and so is destroyed after it, which keeps the
        // address passed to setTarget() valid for the picker's whole life.
        LinePick pick(LinePickerKind::Stock);
        pick.setTarget(mode, &target);
        // Stopped goods are taken like any other.
        const LinePick::Result r = pick.pick(mode, true, goods("SP01", "Y"), true, true);
        QVERIFY(r.inserted);
        QVERIFY(!r.close);
        QVERIFY(dialogs.shown.isEmpty());
        // QCOMPARE leaves the test on failure, so this check also guards the at(0) calls behind
        // names(0) and value(0, ...) below against an empty list.
        QCOMPARE(target.lines.appended.size(), 1);
        QCOMPARE(target.lines.names(0).join(','), fields);
        // value() returns the text of the variant, or "<absent>" when the column was not written,
        // so a missing column cannot pass for an empty or zero one.
        QCOMPARE(target.lines.value(0, "dj"), dj);
        QCOMPARE(target.lines.value(0, "spdwmc"), QStringLiteral("个"));
        QCOMPARE(target.lines.value(0, "sl"), QStringLiteral("0"));
        QCOMPARE(target.lines.value(0, "je"), QStringLiteral("0"));
        if (fields.contains("kcdw")) {
            QCOMPARE(target.lines.value(0, "kcdw"), QStringLiteral("个"));
            QCOMPARE(target.lines.value(0, "kcsl"), QStringLiteral("0"));
        }
        if (modify)
            QCOMPARE(target.lines.value(0, "djbh"), QStringLiteral("KB2503100007"));
    }

    // The partner pickers write the link's unit and agreed price whatever PriceSource says.
    void partnerLinkUnitAndPrice_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("priceSource");
        // Each row uses another PriceSource, yet all must end with 8.8. If the setting were
        // applied, "1" would give 1.5 and "4" would give 0.
        QTest::newRow("supplier 10 request add") << int(LinePickerKind::Supplier) << 10 << "cgsq" << false << "1";
        QTest::newRow("supplier 13 order modify") << int(LinePickerKind::Supplier) << 13 << "cgdd" << true << "2";
        QTest::newRow("supplier 19 exchange modify") << int(LinePickerKind::Supplier) << 19 << "cghh" << true << "4";
        QTest::newRow("customer 12 shipment add") << int(LinePickerKind::Customer) << 12 << "xsch" << false << "3";
        QTest::newRow("customer 17 exchange modify") << int(LinePickerKind::Customer) << 17 << "xshh" << true << "";
    }
    void partnerLinkUnitAndPrice()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QString, code);
        QFETCH(bool, modify);
        QFETCH(QString, priceSource);
        ScriptedDialogs dialogs;
        CallerCode.PriceSource = priceSource;
        FakeTarget target(code, modify);
        target.lines.number = "CD2503100001";
        // The braces matter: with parentheses, LinePick pick(LinePickerKind(kind)) would be parsed
        // as the declaration of a function named pick.
        LinePick pick{LinePickerKind(kind)};
        pick.setTarget(mode, &target);
        QVERIFY(pick.pick(mode, true, goods(), true, true).inserted);
        QCOMPARE(target.lines.names(0).join(','), modify ? kPlain + ",djbh" : kPlain);
        QCOMPARE(target.lines.value(0, "spdwmc"), QStringLiteral("箱"));
        QCOMPARE(target.lines.value(0, "dj"), QStringLiteral("8.8"));
        if (modify)
            QCOMPARE(target.lines.value(0, "djbh"), QStringLiteral("CD2503100001"));
    }

    void partnerLinkWithoutUnitOrPrice()
    {
        FakeTarget target("cgzh", false);
        LinePick pick(LinePickerKind::Supplier);
        pick.setTarget(14, &target);
        GoodsRow g = goods();
        // The keys stay in the row but hold invalid variants, as for a link with neither unit nor
        // price. The picker must not fall back to 个 or to one of the goods' own prices.
        g.values["jydw"] = QVariant();
        g.values["spdj"] = QVariant();
        QVERIFY(pick.pick(14, true, g, true, true).inserted);
        // An empty result means the column was written without a value; had it been left out,
        // value() would return "<absent>" and the comparison would fail.
        QCOMPARE(target.lines.value(0, "spdwmc"), QString());
        QCOMPARE(target.lines.value(0, "dj"), QString());
    }

    void lowStockPrices_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("priceSource");
        QTest::addColumn<QString>("dj");
        // Without a usable PriceSource these modes take spjj, 2.5. The last row shows that a
        // non-numeric "x" counts as unusable too.
        QTest::newRow("1 request, none") << 1 << "cgsq" << "" << "2.5";
        QTest::newRow("2 request modify, cost") << 2 << "cgsq" << "1" << "1.5";
        QTest::newRow("4 order modify, sale") << 4 << "cgdd" << "3" << "3.5";
        QTest::newRow("5 receipt, zero") << 5 << "cgzh" << "4" << "0";
        QTest::newRow("6 receipt modify, outside") << 6 << "cgzh" << "x" << "2.5";
    }
    void lowStockPrices()
    {
        QFETCH(int, mode);
        QFETCH(QString, code);
        QFETCH(QString, priceSource);
        QFETCH(QString, dj);
        CallerCode.PriceSource = priceSource;
        // In this picker's table odd modes are the add side and even ones the modify side, so the
        // side is derived from the mode instead of having a column. The supplier and customer
        // tables run the other way round.
        FakeTarget target(code, mode % 2 == 0);
        target.lines.number = "CS1";
        LinePick pick(LinePickerKind::LowStock);
        pick.setTarget(mode, &target);
        QVERIFY(pick.pick(mode, true, goods(), true, true).inserted);
        QCOMPARE(target.lines.names(0).join(','), mode % 2 == 0 ? kPlain + ",djbh" : kPlain);
        QCOMPARE(target.lines.value(0, "spdwmc"), QStringLiteral("个"));
        QCOMPARE(target.lines.value(0, "dj"), dj);
    }

    void stoppedGoods_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("taken");
        QTest::newRow("supplier refuses") << int(LinePickerKind::Supplier) << 12 << "cgdd" << false;
        QTest::newRow("customer refuses") << int(LinePickerKind::Customer) << 10 << "xsdd" << false;
        QTest::newRow("low stock refuses") << int(LinePickerKind::LowStock) << 3 << "cgdd" << false;
        QTest::newRow("stock takes") << int(LinePickerKind::Stock) << 5 << "spbs" << true;
    }
    void stoppedGoods()
    {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QString, code);
        QFETCH(bool, taken);
        ScriptedDialogs dialogs;
        FakeTarget target(code, false);
        LinePick pick{LinePickerKind(kind)};
        pick.setTarget(mode, &target);
        // The row carries spty "Y". Where it is refused, nothing may be appended and exactly one
        // message appears; where it is taken, there must be no message at all.
        QCOMPARE(pick.pick(mode, true, goods("SP03", "Y"), true, false).inserted, taken);
        QCOMPARE(target.lines.appended.size(), taken ? 1 : 0);
        QCOMPARE(dialogs.texts(), taken ? QStringList() : QStringList{QStringLiteral("此商品信息已停用!!")});
    }

    void duplicateAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes adds a second line") << true;
        QTest::newRow("no leaves the lines") << false;
    }
    void duplicateAsks()
    {
        QFETCH(bool, yes);
        ScriptedDialogs dialogs;
        dialogs.answers = {yes};
        FakeTarget target("spck", false);
        // The existing code is in lower case and second in the list, so the duplicate is found
        // only by a lookup that ignores case, and its index 1 differs from both the initial -1 and
        // the first line.
        target.lines.codes = {"SP02", "sp01"};
        target.lines.appended = {{}, {}};
        LinePick pick(LinePickerKind::Stock);
        pick.setTarget(11, &target);
        QCOMPARE(pick.pick(11, true, goods("SP01"), true, true).inserted, yes);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("商品出库中已经添加了这个商品编号,是否还要添加?")});
        // Holds for both answers: the line is made current even when the user then declines to add
        // another.
        QCOMPARE(target.lines.current, 1);  // the existing line is located
        QCOMPARE(target.lines.codes.size(), yes ? 3 : 2);
    }

    void nothingForOtherModes()
    {
        ScriptedDialogs dialogs;
        FakeTarget target("sprk", false);
        LinePick pick(LinePickerKind::Stock);
        // Only mode 9 gets a target. Mode 13 is not in the table, and mode 11 is but has no form
        // bound, so both picks must end without a line or a message.
        pick.setTarget(9, &target);
        // Outside the table; in the table without an open form; a target of another mode.
        QVERIFY(!pick.pick(13, true, goods(), true, true).inserted);
        QVERIFY(!pick.pick(11, true, goods(), true, true).inserted);
        pick.setTarget(10, &target);  // an add form bound for the modify mode
        QVERIFY(!pick.pick(10, true, goods(), true, true).inserted);
        QVERIFY(target.lines.appended.isEmpty());
        QVERIFY(dialogs.shown.isEmpty());
        // An empty list says so, whatever the mode.
        QVERIFY(!pick.pick(13, false, GoodsRow(), true, true).inserted);
        // A single entry also proves that the three picks above stayed silent. The missing
        // selection is reported even for mode 13, so it has to be checked before the mode.
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("没有选中数据!")});
    }

    void refusedLineStaysOpen()
    {
        ScriptedDialogs dialogs;
        FakeTarget target("sprk", false);
        // Makes appendLine() throw LineRefused before it records anything. The picker has to catch
        // it and show its text.
        target.lines.refuse = QStringLiteral("数量不能小于零!");
        LinePick pick(LinePickerKind::Stock);
        pick.setTarget(9, &target);
        // The box is passed as visible and unticked, which closes the picker after a successful
        // pick. Here it must stay open because the line was refused.
        const LinePick::Result r = pick.pick(9, true, goods(), true, false);
        QVERIFY(!r.inserted);
        QVERIFY(!r.close);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("数量不能小于零!")});
    }

    void continuousChoice_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("close");
        QTest::newRow("ticked stays") << true << true << false;
        QTest::newRow("unticked closes") << true << false << true;
        // An unticked box closes the picker only while it is visible; when hidden, its state is
        // ignored.
        QTest::newRow("hidden stays") << false << false << false;
    }
    void continuousChoice()
    {
        QFETCH(bool, visible);
        QFETCH(bool, checked);
        QFETCH(bool, close);
        FakeTarget target("cgsq", false);
        LinePick pick(LinePickerKind::LowStock);
        pick.setTarget(1, &target);
        QCOMPARE(pick.pick(1, true, goods(), visible, checked).close, close);
        // Unbinding goes by the form, not by the mode, and afterwards mode 1 must no longer yield
        // a target.
        pick.clearTarget(&target);
        QVERIFY(!pick.target(1));
    }
};

// Supplies main() with an application object and runs the private slots. As the Q_OBJECT class
// lives in a .cpp file, its moc output has to be included after the class.
QTEST_MAIN(TestLinePick)
#include "test_line_pick.moc"
