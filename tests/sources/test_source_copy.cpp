// SourcePickerCopy into fake targets: the refusal order, the mode tables from the descriptors, the
// line fields (stock units for stock targets, the number of modify targets), the partner only into
// an empty box, the duplicate question of 选中 and none in 选中全部, 连续选择, and the sales order's
// header copy into a shipment.
#include "entryfakes.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;
using srcfx::FakeTarget;

namespace {

// SP02 deliberately has no unit row of its own, so converting any unit of it has to fall back to
// the plain quantity. The unit rows read as snone of dwmc equal sntwo of the stock unit.
void seedGoods(Database &db)
{
    // Both goods hold 个 in spdwmc, and that is the stock unit the conversion tests expect back as
    // kcdw whatever unit the source line uses.
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spty) VALUES "
                           "('SP01', '螺丝', '6901', 'M3', '个', '01', '五金', 'N'), ('SP02', '螺母', '6902', 'M4', '个', '01', '五金', 'N')"));
    // 1 箱 of SP01 is 12 stock units, 3 包 are 2; goods GONE was deleted but its unit row stayed.
    db.exec(QStringLiteral("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('SP01', '箱', 1, 12), ('SP01', '包', 3, 2), "
                           "('GONE', '箱', 1, 6)"));
}

// The defaults pass the checks: audited and not voided. Tests about lines call it bare, while the
// refusal tests override one or both flags.
QVariantMap header(const QString &sfsh = QStringLiteral("Y"), const QString &sfzf = QStringLiteral("N"))
{
    return {{"djbh", "CJ001"}, {"sfsh", sfsh}, {"sfzf", sfzf}, {"wldwbh", "DW01"}, {"kdrq", QDateTime(QDate(2024, 5, 2), QTime(0, 0))},
            {"bz", "整单备注"}};
}

// The amount follows from the arguments, so 2 at 2.5 gives je 5. Every line has id 1 and number
// CJ001; lines of one test differ in goods, unit and quantity only.
QVariantMap line(const QString &spbh, const QString &unit, double sl, double dj = 2.5)
{
    // QVariantMap sorts by key, so the order written here is lost. The field order the tests
    // expect comes from lineFields, not from this map.
    return {{"id", 1},           {"djbh", "CJ001"}, {"spbh", spbh},       {"spmc", "名称" + spbh}, {"sptxm", "69"},
            {"spgg", "规格"},    {"spdwmc", unit},  {"spflbh", "01"},     {"spflmc", "五金"},      {"sl", sl},
            {"dj", dj},          {"je", sl * dj},   {"bz", "行备注"}};
}

} // namespace

// The copying tests bind a FakeTarget to a mode, call copyLine or copyAll and read what the fake
// recorded; no window opens. Refusals and routes are static functions of SourcePickerCopy and need
// no database.
class TestSourceCopy : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The three globals are shared
    // by the whole program, so without the reset the mask set in stockUnitConversion would still
    // round quantities in later tests.
    void init()
    {
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        SystemSettings = Tsp_sz();
        CallerCode = Tsp_spbs();
    }

    // Several rows have more than one reason to refuse, so the message shows which check comes
    // first: missing header, unaudited, voided, no lines. The "no header" row is also unaudited,
    // voided and without lines, yet only the first reason is told.
    void refusalOrder_data()
    {
        QTest::addColumn<bool>("hasHeader");
        QTest::addColumn<QString>("sfsh");
        QTest::addColumn<QString>("sfzf");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("no header") << false << "N" << "Y" << 0 << "没有选中数据!";
        QTest::newRow("unaudited before voided") << true << "N" << "Y" << 0 << "此单据还没有审核!";
        QTest::newRow("unaudited before no lines") << true << "N" << "N" << 0 << "此单据还没有审核!";
        QTest::newRow("voided although audited") << true << "Y" << "Y" << 3 << "此单据已经被作废!";
        QTest::newRow("voided before no lines") << true << "Y" << "Y" << 0 << "此单据已经被作废!";
        QTest::newRow("no lines") << true << "Y" << "N" << 0 << "没有选中数据!";
        // The flags are compared exactly: only a capital N in sfsh counts as unaudited and only a
        // capital Y in sfzf as voided. An empty flag, or the lower-case pair in the next row,
        // therefore passes.
        QTest::newRow("empty sfsh passes") << true << "" << "N" << 1 << "";
        QTest::newRow("lower-case n passes") << true << "n" << "y" << 1 << "";
        QTest::newRow("audited with lines") << true << "Y" << "N" << 2 << "";
    }
    void refusalOrder()
    {
        QFETCH(bool, hasHeader);
        QFETCH(QString, sfsh);
        QFETCH(QString, sfzf);
        QFETCH(int, lines);
        QFETCH(QString, message);
        // An empty message means the copy may go on. The last argument is just the number of
        // lines, so no line data is needed.
        QCOMPARE(SourcePickerCopy::refusal(hasHeader, header(sfsh, sfzf), lines), message);
    }

    // A mode number has meaning only together with its source: 5 leads from xsch to spck but
    // nowhere from cgzh, and 3 leads from cgzh to sprk but nowhere from xsch. An empty target
    // stands for a route that is not valid.
    void routesFromDescriptors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<bool>("stock");
        // The enum travels as int, which QTest can store and print without a registered type.
        QTest::addColumn<int>("header");
        QTest::newRow("request into order add") << "cgsq" << 1 << "cgdd" << false << false << int(HeaderCopy::Partner);
        QTest::newRow("order into receipt modify") << "cgdd" << 2 << "cgzh" << true << false << int(HeaderCopy::Partner);
        QTest::newRow("receipt into return add") << "cgzh" << 1 << "cgth" << false << false << int(HeaderCopy::Partner);
        QTest::newRow("receipt into stock-in add") << "cgzh" << 3 << "sprk" << false << true << int(HeaderCopy::Partner);
        QTest::newRow("receipt into stock-in modify") << "cgzh" << 4 << "sprk" << true << true << int(HeaderCopy::Partner);
        QTest::newRow("receipt mode 5") << "cgzh" << 5 << "" << false << false << int(HeaderCopy::None);
        QTest::newRow("receipt mode 0") << "cgzh" << 0 << "" << false << false << int(HeaderCopy::None);
        QTest::newRow("sales order into shipment") << "xsdd" << 1 << "xsch" << false << false << int(HeaderCopy::WholeHeader);
        QTest::newRow("sales order into shipment modify") << "xsdd" << 2 << "xsch" << true << false << int(HeaderCopy::WholeHeader);
        QTest::newRow("shipment into sales return") << "xsch" << 2 << "xsth" << true << false << int(HeaderCopy::Partner);
        QTest::newRow("shipment into stock-out add") << "xsch" << 5 << "spck" << false << true << int(HeaderCopy::Partner);
        QTest::newRow("shipment into stock-out modify") << "xsch" << 6 << "spck" << true << true << int(HeaderCopy::Partner);
        QTest::newRow("shipment mode 3") << "xsch" << 3 << "" << false << false << int(HeaderCopy::None);
        QTest::newRow("requisition into stock-out") << "lyd" << 5 << "spck" << false << true << int(HeaderCopy::None);
        QTest::newRow("transfer into stock-in") << "spdb" << 3 << "sprk" << false << true << int(HeaderCopy::Warehouse);
    }
    void routesFromDescriptors()
    {
        QFETCH(QString, source);
        QFETCH(int, mode);
        QFETCH(QString, target);
        QFETCH(bool, modify);
        QFETCH(bool, stock);
        QFETCH(int, header);
        const SourceRoute r = SourcePickerCopy::route(DocumentTypes::get(source), mode);
        // Validity is compared first because target is followed as a pointer below. For rows
        // without a target the test ends here, so their modify, stock and header columns are not
        // compared.
        QCOMPARE(r.valid(), !target.isEmpty());
        if (!r.valid())
            return;
        QCOMPARE(r.target->code, target);
        QCOMPARE(r.modify, modify);
        QCOMPARE(r.stockColumns(), stock);
        QCOMPARE(int(r.header), header);
    }

    // The expected kcsl is sl * sntwo / snone of the row matching goods and unit, or sl itself
    // when there is none. kcdw comes from the goods row, so it is empty for goods missing from
    // sp_spb.
    void stockUnitConversion_data()
    {
        QTest::addColumn<QString>("spbh");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("sl");
        QTest::addColumn<QString>("kcdw");
        QTest::addColumn<double>("kcsl");
        QTest::newRow("stock unit keeps the quantity") << "SP01" << "个" << 7.0 << "个" << 7.0;
        QTest::newRow("2 boxes at 1:12") << "SP01" << "箱" << 2.0 << "个" << 24.0;
        // 3 * 2 / 3 = 2; a conversion with the ratio turned round would give 4.5.
        QTest::newRow("3 packs at 3:2") << "SP01" << "包" << 3.0 << "个" << 2.0;
        QTest::newRow("unit without a row") << "SP01" << "盒" << 5.0 << "个" << 5.0;
        // SP01 has a row for 箱 but SP02 has none. The look-up must match goods and unit together,
        // or this would become 24.
        QTest::newRow("unit row of another goods") << "SP02" << "箱" << 2.0 << "个" << 2.0;
        QTest::newRow("goods code in other case") << "sp01" << "箱" << 1.0 << "个" << 12.0;
        QTest::newRow("deleted goods") << "XX" << "个" << 4.0 << "" << 4.0;
        // The unit row alone is enough to convert, 2 * 6 / 1 = 12, although the missing goods row
        // leaves kcdw empty.
        QTest::newRow("deleted goods, unit row left") << "GONE" << "箱" << 2.0 << "" << 12.0;
        // Under the mask 0.00 the quantity 1.234 becomes 1.23, and 1.23 * 12 = 14.76. Converting
        // first would give 14.808, which rounds to 14.81.
        QTest::newRow("quantity masked before converting") << "SP01" << "箱" << 1.234 << "个" << 14.76;
    }
    void stockUnitConversion()
    {
        QFETCH(QString, spbh);
        QFETCH(QString, unit);
        QFETCH(double, sl);
        QFETCH(QString, kcdw);
        QFETCH(double, kcsl);
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        // Set in the test itself because init has just put the settings back to their defaults.
        // Only the row with 1.234 has decimals that this mask cuts.
        SystemSettings.sn = QStringLiteral("0.00");
        SourcePickerCopy copy(a.db(), DocumentTypes::get("cgzh"));
        // Mode 3 of cgzh leads to the stock-in add form, which gives the stock columns. An add
        // target passes an empty number, and no djbh field is expected.
        const LineSet::Fields f = copy.lineFields(SourcePickerCopy::route(copy.source(), 3), line(spbh, unit, sl), QString());
        QStringList names;
        for (const auto &p : f)
            names << p.first;
        // This also guards the fixed positions used below: kcdw is at 5, sl at 8 and kcsl at 12.
        // QCOMPARE leaves the function when it fails, so at() is not reached with a shorter list.
        QCOMPARE(names, QStringList({"spbh", "spmc", "sptxm", "spgg", "spdwmc", "kcdw", "spflbh", "spflmc", "sl", "dj", "je", "bz", "kcsl"}));
        QCOMPARE(f.at(5).second.toString(), kcdw);
        // QCOMPARE compares doubles with a tolerance, so 14.76 need not match to the last bit.
        QCOMPARE(f.at(12).second.toDouble(), kcsl);
        // The source's own numbers go over unmasked; the target's post masks them.
        QCOMPARE(f.at(8).second.toDouble(), sl);
    }

    // A stock target gets kcdw right after spdwmc and kcsl after bz; a modify target gets djbh at
    // the very end. The stock-out modify row has both additions at once.
    void lineFieldsOfTargets_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("names");
        const QStringList plain{"spbh", "spmc", "sptxm", "spgg", "spdwmc", "spflbh", "spflmc", "sl", "dj", "je", "bz"};
        QTest::newRow("order add") << "cgsq" << 1 << plain;
        QTest::newRow("order modify") << "cgsq" << 2 << (plain + QStringList{"djbh"});
        QTest::newRow("stock-out modify")
            << "xsch" << 6
            << QStringList{"spbh", "spmc", "sptxm", "spgg", "spdwmc", "kcdw", "spflbh", "spflmc", "sl", "dj", "je", "bz", "kcsl", "djbh"};
    }
    void lineFieldsOfTargets()
    {
        QFETCH(QString, source);
        QFETCH(int, mode);
        QFETCH(QStringList, names);
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        SourcePickerCopy copy(a.db(), DocumentTypes::get(source));
        // The number is handed over in all rows, including the add one, whose expected names end
        // with bz. So it is the route that decides whether djbh is written, not whether a number
        // was given.
        const LineSet::Fields f = copy.lineFields(SourcePickerCopy::route(copy.source(), mode), line("SP02", "个", 3), "XX0001");
        QStringList got;
        for (const auto &p : f)
            got << p.first;
        QCOMPARE(got, names);
        if (names.last() == QLatin1String("djbh"))
            QCOMPARE(f.last().second.toString(), QStringLiteral("XX0001"));
    }

    // One SourcePickerCopy serves two forms here, and the mode passed to each call picks the form.
    // The steps build on each other, since the second line relies on the partner box filled by the
    // first.
    void chooseIntoAddAndModify()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        ScriptedDialogs dialogs;
        SourcePickerCopy copy(a.db(), DocumentTypes::get("cgzh"));
        FakeTarget add("sprk", false), modify("sprk", true);
        // Number and partner differ from the source's CJ001 and DW01, so a value wrongly taken
        // from the source would show.
        modify.lines.number = QStringLiteral("KJ0009");
        modify.partner = QStringLiteral("DW09");
        copy.setTarget(3, &add);
        copy.setTarget(4, &modify);
        const QList<QVariantMap> lines{line("SP01", "箱", 2), line("SP02", "个", 1)};

        // Into the add form: the partner fills the empty box, the line carries stock units, no number.
        SourcePickerCopy::Result r = copy.copyLine(3, true, header(), lines, 0, true, true);
        QCOMPARE(r.copied, 1);
        // The last two arguments are whether the 连续选择 box is visible and whether it is ticked;
        // ticked, the picker stays open after a copied line.
        QVERIFY(!r.close);
        QCOMPARE(add.partner, QStringLiteral("DW01"));
        QCOMPARE(add.partnerExits, 1);
        // 2 箱 at 12 each.
        QCOMPARE(add.lines.value(0, "kcsl").toDouble(), 24.0);
        QVERIFY(!add.lines.names(0).contains("djbh"));
        // The partner box is filled now: the next line leaves it alone.
        copy.copyLine(3, true, header(), lines, 1, true, true);
        QCOMPARE(add.partnerExits, 1);
        QCOMPARE(add.lines.appended.size(), 2);

        // Into the modify form: another partner stays, every line carries the form's number.
        r = copy.copyAll(4, true, header(), lines);
        QCOMPARE(r.copied, 2);
        // copyAll takes no 连续选择 arguments: it closes the picker once the lines are over.
        QVERIFY(r.close);
        QCOMPARE(modify.partner, QStringLiteral("DW09"));
        QCOMPARE(modify.partnerExits, 0);
        QCOMPARE(modify.lines.value(0, "djbh"), QStringLiteral("KJ0009"));
        QCOMPARE(modify.lines.value(1, "djbh"), QStringLiteral("KJ0009"));
        // No question so far, because each form received SP01 and SP02 only once.
        QVERIFY(dialogs.shown.isEmpty());
        // A mode outside the table copies nothing and leaves the picker open.
        r = copy.copyLine(1, true, header(), lines, 0, true, false);
        // Mode 1 of cgzh has a route, but no form was bound to it in this test. The box is visible
        // and unticked, which would close the picker after a copied line, so it stays open because
        // nothing was copied.
        QCOMPARE(r.copied, 0);
        QVERIFY(!r.close);
    }

    // 选中全部 with a CallerCode[1] the picker serves no target in: nothing is copied and the picker
    // closes all the same (选中 leaves it open); refused checks still keep it open.
    void chooseAllWithoutTargetCloses_data()
    {
        QTest::addColumn<int>("mode");
        // Rows with bound set give a form to a mode without a route, and the last row has a route
        // but no form. Copying needs both.
        QTest::addColumn<bool>("bound");
        QTest::newRow("mode 0") << 0 << false;
        QTest::newRow("mode outside the table") << 50 << true;
        QTest::newRow("mode 99") << 99 << true;
        QTest::newRow("mode of the table, no form open") << 4 << false;
    }
    void chooseAllWithoutTargetCloses()
    {
        QFETCH(int, mode);
        QFETCH(bool, bound);
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        ScriptedDialogs dialogs;
        SourcePickerCopy copy(a.db(), DocumentTypes::get("cgzh"));
        FakeTarget add("sprk", false);
        if (bound)
            copy.setTarget(mode, &add);
        const QList<QVariantMap> lines{line("SP01", "个", 1), line("SP02", "个", 1)};
        const SourcePickerCopy::Result r = copy.copyAll(mode, true, header(), lines);
        QCOMPARE(r.copied, 0);
        QVERIFY(r.close);
        QVERIFY(add.lines.appended.isEmpty());
        QVERIFY(dialogs.shown.isEmpty());
        // The visible, unticked box would close the picker after a copied line, so this shows that
        // copyLine closes only when something was copied.
        QVERIFY(!copy.copyLine(mode, true, header(), lines, 0, true, false).close);
        // The same mode without a usable target now gets an unaudited header. The message and the
        // open picker show that the refusal is checked before the target is looked up.
        QVERIFY(!copy.copyAll(mode, true, header("N", "N"), lines).close);
        QCOMPARE(dialogs.lastText(), QStringLiteral("此单据还没有审核!"));
    }

    // All four calls go to a bound target on a valid route, so only the refusal checks can stop
    // them. Both the lines and the partner are inspected at the end, because the header must not
    // be copied ahead of a refusal either.
    void refusedCopyWritesNothing()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        ScriptedDialogs dialogs;
        SourcePickerCopy copy(a.db(), DocumentTypes::get("cgzh"));
        FakeTarget t("cgth", false);
        copy.setTarget(1, &t);
        const QList<QVariantMap> lines{line("SP01", "个", 1)};
        QCOMPARE(copy.copyAll(1, true, header("N", "Y"), lines).close, false);
        QCOMPARE(copy.copyLine(1, true, header("Y", "Y"), lines, 0, true, false).close, false);
        // With no lines there is no current one, hence the index -1. The refusal has to come
        // before the index is used.
        QCOMPARE(copy.copyLine(1, true, header(), {}, -1, true, false).close, false);
        QCOMPARE(copy.copyAll(1, false, {}, {}).close, false);
        QCOMPARE(dialogs.texts(), QStringList({"此单据还没有审核!", "此单据已经被作废!", "没有选中数据!", "没有选中数据!"}));
        QVERIFY(t.lines.appended.isEmpty());
        QVERIFY(t.partner.isEmpty());
    }

    // The picker closes only when the line was added and the box is visible and unticked.
    // Answering No keeps it open even when unticked, and a hidden box counts as ticked.
    void duplicateQuestionAndContinuous_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("close");
        QTest::newRow("yes, ticked") << QList<bool>{true} << true << true << 2 << false;
        QTest::newRow("yes, unticked") << QList<bool>{true} << true << false << 2 << true;
        QTest::newRow("no, unticked stays open") << QList<bool>{false} << true << false << 1 << false;
        QTest::newRow("yes, box hidden") << QList<bool>{true} << false << false << 2 << false;
    }
    void duplicateQuestionAndContinuous()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, visible);
        QFETCH(bool, ticked);
        QFETCH(int, lines);
        QFETCH(bool, close);
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        ScriptedDialogs dialogs;
        SourcePickerCopy copy(a.db(), DocumentTypes::get("cgsq"));
        FakeTarget t("cgdd", false);
        // The duplicate sits at index 1 and is written in lower case, so the check has to ignore
        // case and report the position it found.
        t.lines.codes << QStringLiteral("SP05") << QStringLiteral("sp01");
        // Two empty lines keep appended as long as codes. One is subtracted below, so No leaves 2
        // - 1 = 1 and Yes gives 3 - 1 = 2.
        t.lines.appended << LineSet::Fields{} << LineSet::Fields{};
        copy.setTarget(1, &t);
        dialogs.answers = answers;
        const SourcePickerCopy::Result r = copy.copyLine(1, true, header(), {line("SP01", "个", 1)}, 0, visible, ticked);
        // The question names the target's caption, 采购订单, and not that of the source.
        QCOMPARE(dialogs.texts(), QStringList{"采购订单中已经添加了这个商品编号,是否还要添加?"});
        // The target's current line moves to the duplicate, whichever answer is given.
        QCOMPARE(t.lines.current, 1);
        QCOMPARE(t.lines.appended.size() - 1, lines);
        QCOMPARE(r.close, close);
    }

    // Duplicates occur within one batch, where SP01 appears twice, and again across the two calls;
    // all six lines are added in order.
    void chooseAllAppendsDuplicatesWithoutAsking()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        ScriptedDialogs dialogs;
        SourcePickerCopy copy(a.db(), DocumentTypes::get("xsch"));
        FakeTarget t("xsth", false);
        copy.setTarget(1, &t);
        const QList<QVariantMap> lines{line("SP01", "个", 1), line("SP01", "个", 2), line("SP02", "个", 3)};
        QVERIFY(copy.copyAll(1, true, header(), lines).close);
        QVERIFY(copy.copyAll(1, true, header(), lines).close);
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(t.lines.codes, QStringList({"SP01", "SP01", "SP02", "SP01", "SP01", "SP02"}));
        // The second call finds the partner box filled by the first, so it is not filled again.
        QCOMPARE(t.partnerExits, 1);
        // The second SP01 keeps its own quantity 2 as a separate line instead of being added to
        // the first.
        QCOMPARE(t.lines.value(1, "sl").toDouble(), 2.0);
    }

    // The fake turns down each line with this text. One message for two lines shows that copying
    // stops at the first refusal, and unlike a missing target a refused line keeps the picker
    // open.
    void refusedLineStopsAndStaysOpen()
    {
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        ScriptedDialogs dialogs;
        SourcePickerCopy copy(a.db(), DocumentTypes::get("cgzh"));
        FakeTarget t("sprk", false);
        t.lines.refuse = QStringLiteral("必须为不能小于零的小数类型的数量!");
        copy.setTarget(3, &t);
        const SourcePickerCopy::Result r = copy.copyAll(3, true, header(), {line("SP01", "个", 1), line("SP02", "个", 1)});
        QCOMPARE(r.copied, 0);
        QVERIFY(!r.close);
        QCOMPARE(dialogs.texts(), QStringList{"必须为不能小于零的小数类型的数量!"});
    }

    // calls lists the setters in the order they must run. The contact comes after the partner
    // because filling the partner does a look-up that can change the contact box, which would undo
    // an earlier contact.
    void salesOrderHeader_data()
    {
        QTest::addColumn<QString>("filledPartner");
        QTest::addColumn<QVariant>("fkqx");
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QDate>("term");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("shownContact");
        const QStringList all{"date", "term", "partner", "contact", "remark"};
        QTest::newRow("term and contact") << "" << QVariant(QDateTime(QDate(2024, 5, 31), QTime(15, 20))) << "王五" << all
                                          << QDate(2024, 5, 31) << true << "王五【12】";
        // Without a term the date box still gets a valid date, today, and the cleared tick is what
        // marks the term as not set.
        QTest::newRow("no term: today, unticked") << "" << QVariant() << "王五" << all << QDate::currentDate() << false << "王五【12】";
        // An empty contact name skips the contact step altogether, so department and phone are not
        // written either, though the header holds both.
        QTest::newRow("no contact: left as the look-up left it")
            << "" << QVariant() << "" << QStringList{"date", "term", "partner", "remark"} << QDate::currentDate() << false << "";
        QTest::newRow("filled customer: header untouched") << "KH09" << QVariant(QDateTime(QDate(2024, 5, 31), QTime()))
                                                           << "王五" << QStringList{} << QDate() << false << "";
    }
    void salesOrderHeader()
    {
        QFETCH(QString, filledPartner);
        QFETCH(QVariant, fkqx);
        QFETCH(QString, contact);
        QFETCH(QStringList, calls);
        QFETCH(QDate, term);
        QFETCH(bool, ticked);
        QFETCH(QString, shownContact);
        KV_FRESH_ACCOUNT_SET(a);
        seedGoods(a.db());
        ScriptedDialogs dialogs;
        SourcePickerCopy copy(a.db(), DocumentTypes::get("xsdd"));
        FakeTarget t("xsch", false);
        t.partner = filledPartner;
        copy.setTarget(1, &t);
        // The contact is shown as name and lxr_bh together, 王五【12】. bz is empty on purpose: remark
        // is still expected among the calls, so an empty remark is written as well.
        QVariantMap h{{"djbh", "XD001"}, {"sfsh", "Y"}, {"sfzf", "N"}, {"wldwbh", "KH01"}, {"kdrq", QDateTime(QDate(2024, 5, 2), QTime(0, 0))},
                      {"fkqx", fkqx}, {"lxr_xm", contact}, {"lxr_bh", "12"}, {"lxr_bm", "采购部"}, {"lxr_lxdh", "139"}, {"bz", ""},
                      {"jbrbh", "RY01"}, {"wldwmc", "不复制的名称"}};
        // 选中全部: the header once, before the first line.
        QVERIFY(copy.copyAll(1, true, h, {line("SP01", "个", 1), line("SP02", "个", 2)}).close);
        QCOMPARE(t.calls, calls);
        QCOMPARE(t.lines.appended.size(), 2);
        // An invalid date is how the fake shows that the header was never written. The checks
        // further down describe a copied header, so they are skipped for this row.
        if (!filledPartner.isEmpty()) {
            QCOMPARE(t.partner, filledPartner);
            QVERIFY(!t.date.isValid());
            return;
        }
        QCOMPARE(t.partner, QStringLiteral("KH01"));
        QCOMPARE(t.date.date(), QDate(2024, 5, 2));
        QCOMPARE(t.term, term);
        QCOMPARE(t.termTicked, ticked);
        QCOMPARE(t.contact, shownContact);
        QCOMPARE(t.department, contact.isEmpty() ? QString() : QStringLiteral("采购部"));
        QCOMPARE(t.phone, contact.isEmpty() ? QString() : QStringLiteral("139"));
        QCOMPARE(t.remark, QString());
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included after it, as
// on the next line.
QTEST_MAIN(TestSourceCopy)
#include "test_source_copy.moc"
