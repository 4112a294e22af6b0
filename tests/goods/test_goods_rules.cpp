// Goods rules on a real account set: add and modify with links and units in one transaction,
// the row checks of the tabs, delete, and the queries of the list and the query dialog.
#include "goodsfixture.h"
#include "masterdata/goods/master/goodsrules.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;
using namespace kv::goods;
using goodstest::count;

namespace {

// Builds a link row as it is typed on a tab. The second member, the partner's name, stays empty
// because checkLinkEntry() fills it in from the partner code.
LinkEntry link(const char *partner, const char *unit, const char *price, const char *partNo = "", const char *remark = "")
{
    return LinkEntry{QString::fromUtf8(partner), QString(), QString::fromUtf8(unit), QString::fromUtf8(price),
                     QString::fromUtf8(partNo), QString::fromUtf8(remark)};
}

// Adds a checked link row to a set, as the tab's 保存 does.
void addLink(Database &db, LinkSet &set, LinkEntry e)
{
    // The check corrects the entry it is given: partner and unit take the spelling of their own
    // rows and the price is rounded with SystemSettings.dj. The entry is this function's own copy,
    // and the corrected values are what goes into the set.
    const Refusal r = checkLinkEntry(db, set.kind(), e, unitNames(db), SystemSettings.dj);
    // A Refusal counts as true when something was refused. On failure the macro marks the test as
    // failed and leaves this helper, but not the test that called it.
    QVERIFY2(!r, qPrintable(r.message));
    set.append(linkValues(set.kind(), e));
}

// Does for a unit row what addLink() does for a partner row. The stock unit is passed in because a
// goods may not list it again as an extra unit.
void addUnit(Database &db, LinkSet &set, const char *q1, const char *unit, const char *q2, const QString &stockUnit)
{
    UnitEntry e{QString::fromUtf8(q1), QString::fromUtf8(unit), QString::fromUtf8(q2)};
    // The last argument is the index of the row being changed, which is left out of the duplicate
    // search. With -1 the row is new and is compared with all rows of the set.
    const Refusal r = checkUnitEntry(e, unitNames(db), stockUnit, set, -1);
    QVERIFY2(!r, qPrintable(r.message));
    set.append(unitValues(e));
}

// Gives the least that passes the checks: code, name and the stock unit 个. Limits and prices stay
// empty, and an empty number is stored as 0. Tests that need more set it on the result.
GoodsFields fields(const char *code, const char *name)
{
    GoodsFields f;
    f.spbh = QString::fromUtf8(code);
    f.spmc = QString::fromUtf8(name);
    f.spdwmc = QStringLiteral("个");
    return f;
}

// Reads the last number issued for goods codes, as text. Tests use it to see whether a failed save
// gave its number back.
QString counter(Database &db)
{
    return db.scalar(QStringLiteral("select lsh from sp_lsh where dh = 'SPBH'")).toString();
}

} // namespace

// The tests call the rules directly, without windows, and look at the tables afterwards. The usual
// path is to fill LinkSets with checked rows, pass them with the fields to addGoods() or
// modifyGoods(), then count what was stored. init() resets SystemSettings before each of them, so
// the price mask used by addLink() starts from its default.
class TestGoodsRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }
    void init() { SystemSettings = Tsp_sz{}; }

    void addWritesGoodsLinksAndUnitsTogether()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        LinkSet customers(LinkKind::Customer), suppliers(LinkKind::Supplier), units(LinkKind::Unit);
        addLink(db, customers, link("DW1", "个", "12.345", "K-1", "首选"));
        // Partner code in lower case and no price: both are accepted, and the missing price is
        // stored as 0.
        addLink(db, customers, link("dw2", "箱", ""));
        addLink(db, suppliers, link("DW2", "个", "8"));
        addUnit(db, units, "1", "箱", "12", QStringLiteral("个"));
        GoodsFields f = fields("", "螺丝刀");
        // The code is still empty here, so the last argument turns the code check off. addGoods()
        // draws the code itself because its own flag is true.
        QVERIFY(!checkGoodsFields(db, f, unitNames(db), false));
        // Returns the stored row, which is how the caller learns the code that was drawn. The two
        // masks are for quantities first and prices second.
        const QVariantMap row = addGoods(db, f, customers, suppliers, units, true, QStringLiteral("0.##"), QStringLiteral("0.##"));
        const QString code = row.value(QStringLiteral("spbh")).toString();
        QCOMPARE(code, QStringLiteral("SP000001"));
        QCOMPARE(count(db, QStringLiteral("sp_spb"), QStringLiteral("spbh = ? and spty = 'N'"), {code}), 1);
        // The rows in the sets carry no goods code, since it was unknown when they were checked.
        // Finding them under the new code shows that the save filled it in.
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb"), QStringLiteral("spbh = ?"), {code}), 2);
        QCOMPARE(count(db, QStringLiteral("sp_sp_gysb"), QStringLiteral("spbh = ?"), {code}), 1);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb"), QStringLiteral("spbh = ? and dwmc = ? and snone = 1 and sntwo = 12"),
                       {code, QStringLiteral("箱")}), 1);
        // The price is kept as the mask shows it; an empty price is 0.
        QCOMPARE(db.scalar(QStringLiteral("select spdj from sp_sp_khb where khbh = 'DW1'")).toDouble(), 12.35);
        QCOMPARE(db.scalar(QStringLiteral("select spdj from sp_sp_khb where khbh = 'dw2'")).toDouble(), 0.0);
        QCOMPARE(db.scalar(QStringLiteral("select khlh from sp_sp_khb where khbh = 'DW1'")).toString(), QStringLiteral("K-1"));
        QCOMPARE(counter(db), QStringLiteral("1"));
    }

    // The save fails at the goods row while links, units and a drawn number are also waiting. All
    // tables and the counter must be as before, and the sets must keep their rows so that the same
    // call can be repeated.
    void failedAddWritesNothingAndKeepsPendingRows()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        // With the counter at 4 the next code would be SP000005, which the following line puts on
        // file by hand. A successful save therefore has to go on to 6.
        db.exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values ('SPBH', '4', '商品编号', 'SP000004')"));
        goodstest::insertGoods(db, QStringLiteral("SP000005"), QStringLiteral("手工编号"));
        LinkSet customers(LinkKind::Customer), suppliers(LinkKind::Supplier), units(LinkKind::Unit);
        addLink(db, customers, link("DW1", "个", "1"));
        addLink(db, customers, link("DW2", "个", "2"));
        addLink(db, suppliers, link("DW1", "箱", "3"));
        addUnit(db, units, "1", "箱", "10", QStringLiteral("个"));
        goodstest::failWrites(db, QStringLiteral("sp_spb"), QStringLiteral("INSERT"));
        GoodsFields f = fields("", "扳手");
        try {
            addGoods(db, f, customers, suppliers, units, true, QStringLiteral("0.##"), QStringLiteral("0.##"));
            // Reached when nothing was thrown. Without this line a save that wrongly succeeded
            // would pass over the catch block and its checks.
            QFAIL("the save should have failed");
        } catch (const SaveFailed &e) {
            QCOMPARE(e.message().section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存数据时出现错误!"));
            QVERIFY2(!e.message().section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(e.message()));  // and why, below it
        }
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb")), 0);
        QCOMPARE(count(db, QStringLiteral("sp_sp_gysb")), 0);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb")), 0);
        // The one goods left is the hand-made SP000005.
        QCOMPARE(count(db, QStringLiteral("sp_spb")), 1);
        // The number drawn for the failed save was rolled back with it, so the counter is at 4
        // again and not at 5 or 6.
        QCOMPARE(counter(db), QStringLiteral("4"));
        QCOMPARE(customers.size(), 2);
        QCOMPARE(suppliers.size(), 1);
        QCOMPARE(units.size(), 1);
        // The next try draws past the hand-made SP000005 and stores everything.
        goodstest::allowWrites(db, QStringLiteral("sp_spb"), QStringLiteral("INSERT"));
        const QVariantMap row = addGoods(db, f, customers, suppliers, units, true, QStringLiteral("0.##"), QStringLiteral("0.##"));
        QCOMPARE(row.value(QStringLiteral("spbh")).toString(), QStringLiteral("SP000006"));
        QCOMPARE(counter(db), QStringLiteral("6"));
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb"), QStringLiteral("spbh = 'SP000006'")), 2);
        QCOMPARE(count(db, QStringLiteral("sp_sp_gysb"), QStringLiteral("spbh = 'SP000006'")), 1);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb"), QStringLiteral("spbh = 'SP000006'")), 1);
    }

    // Two stations add "G1" and "g1 " at the same instant: both forms' checks pass, then the unique
    // code refuses the later save with the add form's own message, and one goods remains.
    void sameCodeFromTwoStationsAtOnce()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        // A second connection to the same account set plays the other station.
        std::unique_ptr<Database> other = a.openAnother();
        GoodsFields first = fields("G1", "甲"), second = fields("g1 ", "乙");
        // Both checks run before either save, which is what makes the two stations collide. If the
        // second check came after the first save, it would refuse the code itself, as the last
        // line of this test shows.
        QVERIFY(!checkGoodsFields(db, first, unitNames(db), true));
        QVERIFY(!checkGoodsFields(*other, second, unitNames(*other), true));
        const LinkSet customers(LinkKind::Customer), suppliers(LinkKind::Supplier), units(LinkKind::Unit);
        addGoods(db, first, customers, suppliers, units, false, QStringLiteral("0.##"), QStringLiteral("0.##"));
        QString message;
        // If nothing is thrown, message stays empty and the comparison after the block fails, so
        // no QFAIL is needed here.
        try {
            addGoods(*other, second, customers, suppliers, units, false, QStringLiteral("0.##"), QStringLiteral("0.##"));
        } catch (const SaveFailed &e) {
            message = e.message();
        }
        // The database's refusal of a repeated key must be turned into the wording of the form
        // check, not into the general save error.
        QCOMPARE(message, QStringLiteral("已经存在这个商品编号,请输入另外一个!"));
        QCOMPARE(count(db, QStringLiteral("sp_spb")), 1);
        // The code on file is the first station's spelling, so the later save did not overwrite
        // it.
        QCOMPARE(db.scalar(QStringLiteral("select spbh from sp_spb")).toString(), QStringLiteral("G1"));
        // The form's own check now says the same.
        QCOMPARE(checkGoodsFields(*other, second, unitNames(*other), true).message, QStringLiteral("已经存在这个商品编号,请输入另外一个!"));
    }

    void goodsFieldChecks_data()
    {
        // The columns are typed texts, as a form would hand them over, and an empty message means
        // that the fields are accepted. The rows differ from a valid goods in one respect each.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("message");
        QTest::newRow("code taken, other case") << "sp-old" << "个" << "" << "" << "" << "已经存在这个商品编号,请输入另外一个!";
        QTest::newRow("unit not listed") << "N1" << "吨" << "" << "" << "" << "没有这个库存单位,请从下拉框中选择!";
        QTest::newRow("unit other case") << "N1" << "KG" << "" << "" << "" << "";
        QTest::newRow("lower not a number") << "N1" << "个" << "abc" << "" << "" << "您输入的不是小数类型的库存下限!";
        QTest::newRow("lower negative") << "N1" << "个" << "-1" << "" << "" << "库存下限不能小于零!";
        // An empty upper limit counts as 0, so a lower limit of 1 is already above it.
        QTest::newRow("lower above empty upper") << "N1" << "个" << "1" << "" << "" << "库存下限不能大于库存上限!";
        QTest::newRow("lower above upper") << "N1" << "个" << "6" << "5" << "" << "库存下限不能大于库存上限!";
        // Equal limits are allowed: 5 and 5 pass, while 6 and 5 are refused.
        QTest::newRow("equal limits") << "N1" << "个" << "5" << "5" << "" << "";
        // A comma is not taken as a decimal sign, so 1,5 is refused as text instead of being read
        // as 1.5 or 15.
        QTest::newRow("cost not a number") << "N1" << "个" << "" << "" << "1,5" << "您输入的不是小数类型的成本价!";
        QTest::newRow("cost negative") << "N1" << "个" << "" << "" << "-0.5" << "成本价不能小于零!";
    }
    void goodsFieldChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, unit);
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QString, cost);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        goodstest::insertGoods(a.db(), QStringLiteral("SP-OLD"), QStringLiteral("旧"));
        GoodsFields f = fields("", "名称");
        f.spbh = code;
        f.spdwmc = unit;
        f.spkcxx = lower;
        f.spkcsx = upper;
        f.spcbj = cost;
        // The code check is on, so SP-OLD, inserted above, is compared with the typed code; sp-old
        // is refused as the same code.
        QCOMPARE(checkGoodsFields(a.db(), f, unitNames(a.db()), true).message, message);
    }

    void tooLongTextNamesTheField()
    {
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        GoodsFields f = fields("X1", "名称");
        // One character more than the 250 allowed.
        f.spbz = QString(251, QLatin1Char('x'));
        const Refusal r = checkGoodsFields(a.db(), f, unitNames(a.db()), true);
        QCOMPARE(r.message, QStringLiteral("备注的长度不能超过250个字符!"));
        // The refusal names the field as well as the text, so a form can lead the user to the
        // right box. The field is a plain int, hence the cast of the enum.
        QCOMPARE(r.field, int(Field::Remark));
    }

    // Rounding happens to the stored value and not just to what a grid displays. The two masks
    // differ here, so a mix-up between quantities and prices would show.
    void pricesAndLimitsRoundedByMasks()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        GoodsFields f = fields("M1", "圆整");
        f.spkcxx = QStringLiteral("1.2345");
        f.spkcsx = QStringLiteral("2.5");
        f.spcbj = QStringLiteral("3.14159");
        // Three decimals fit the price mask of this test, so 0.005 stays whole. With a two-decimal
        // mask it could not.
        f.spjj = QStringLiteral("0.005");
        f.spsj = QStringLiteral("");
        QVERIFY(!checkGoodsFields(db, f, unitNames(db), true));
        // Three empty sets: goods without links or extra units are a normal case.
        addGoods(db, f, LinkSet(LinkKind::Customer), LinkSet(LinkKind::Supplier), LinkSet(LinkKind::Unit), false,
                 QStringLiteral("0.#"), QStringLiteral("0.###"));
        QSqlQuery q = db.exec(QStringLiteral("select spkcxx, spkcsx, spcbj, spjj, spsj from sp_spb where spbh = 'M1'"));
        QVERIFY(q.next());
        // The quantity mask keeps one decimal, so 1.2345 becomes 1.2. The cost uses the price
        // mask, and 3.14159 becomes 3.142.
        QCOMPARE(q.value(0).toDouble(), 1.2);
        QCOMPARE(q.value(1).toDouble(), 2.5);
        QCOMPARE(q.value(2).toDouble(), 3.142);
        QCOMPARE(q.value(3).toDouble(), 0.005);
        QCOMPARE(q.value(4).toDouble(), 0.0);
    }

    void unitRowChecks_data()
    {
        // Columns follow the boxes of the unit tab: quantity 1, unit, quantity 2. An empty message
        // means that the row is accepted.
        QTest::addColumn<QString>("qty1");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("qty2");
        QTest::addColumn<QString>("message");
        QTest::newRow("stock unit") << "1" << "个" << "2" << "这个单位是商品的库存单位,没有必要再添加!";
        // Zero is refused for either quantity, and an empty quantity 1 has its own message instead
        // of being read as 0, unlike an empty price or limit.
        QTest::newRow("zero qty1") << "0" << "箱" << "2" << "数量1必须大于零!";
        QTest::newRow("zero qty2") << "1" << "箱" << "0" << "数量2必须大于零!";
        QTest::newRow("empty qty1") << "" << "箱" << "2" << "数量1不能为空!";
        QTest::newRow("text qty2") << "1" << "箱" << "x" << "您输入的不是小数类型的数量2!";
        QTest::newRow("unlisted") << "1" << "吨" << "2" << "没有这个单位,请从下拉框中选择!";
        QTest::newRow("already there, other case") << "1" << "KG" << "2" << "此单位已经与这个商品关联过了!";
        QTest::newRow("fine") << "1" << "盒" << "6" << "";
    }
    void unitRowChecks()
    {
        QFETCH(QString, qty1);
        QFETCH(QString, unit);
        QFETCH(QString, qty2);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        LinkSet set(LinkKind::Unit);
        // One unit is already in the set, put there by column name and without a check. The
        // duplicate row of the data table types it as KG.
        set.append({{QStringLiteral("dwmc"), QStringLiteral("kg")}, {QStringLiteral("snone"), 1}, {QStringLiteral("sntwo"), 1000}});
        UnitEntry e{qty1, unit, qty2};
        QCOMPARE(checkUnitEntry(e, unitNames(a.db()), QStringLiteral("个"), set, -1).message, message);
    }

    // A row being changed must not collide with itself. Index 0 leaves the kg row out of the
    // search, so retyping its name as KG while changing quantity 1 passes. No database is needed,
    // since the unit names are passed in as a list.
    void unitRowMayKeepItsOwnName()
    {
        LinkSet set(LinkKind::Unit);
        set.append({{QStringLiteral("dwmc"), QStringLiteral("kg")}, {QStringLiteral("snone"), 1}, {QStringLiteral("sntwo"), 1000}});
        UnitEntry e{QStringLiteral("2"), QStringLiteral("KG"), QStringLiteral("1000")};
        QVERIFY(!checkUnitEntry(e, {QStringLiteral("kg"), QStringLiteral("个")}, QStringLiteral("个"), set, 0));
        // The stock unit is compared as the database compares names.
        UnitEntry s{QStringLiteral("1"), QStringLiteral("KG"), QStringLiteral("1")};
        QCOMPARE(checkUnitEntry(s, {QStringLiteral("kg")}, QStringLiteral("kg"), LinkSet(LinkKind::Unit), -1).message,
                 QStringLiteral("这个单位是商品的库存单位,没有必要再添加!"));
    }

    // A unit or partner typed in another letter case or with trailing blanks is accepted and kept as
    // its row writes it: the goods' stock unit, a link's partner and unit, an extra unit.
    void typedNamesKeptAsTheirRows()
    {
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        const QStringList units = unitNames(a.db());
        GoodsFields f = fields("N1", "名称");
        f.spdwmc = QStringLiteral("KG ");
        // The check writes the corrected spelling back into the fields it was given, so the caller
        // should save this same object and not the text as typed.
        QVERIFY(!checkGoodsFields(a.db(), f, units, true));
        QCOMPARE(f.spdwmc, QStringLiteral("kg"));
        // The same partner code is accepted for both kinds, so one partner can be linked as
        // customer and as supplier.
        for (LinkKind kind : {LinkKind::Customer, LinkKind::Supplier}) {
            LinkEntry e{QStringLiteral("dw5 "), QString(), QStringLiteral("箱 "), QStringLiteral("1"), QString(), QString()};
            QVERIFY(!checkLinkEntry(a.db(), kind, e, units, QStringLiteral("0.##")));
            QCOMPARE(e.partner, QStringLiteral("DW5"));
            // The name was empty in the entry and came from the partner's row. Its quote mark also
            // shows that such a name passes through unchanged.
            QCOMPARE(e.partnerName, QStringLiteral("O'Neil"));
            QCOMPARE(e.unit, QStringLiteral("箱"));
        }
        // Extra units follow the same rule, and here too the entry itself is corrected.
        UnitEntry u{QStringLiteral("1"), QStringLiteral("Kg"), QStringLiteral("1000")};
        QVERIFY(!checkUnitEntry(u, units, QStringLiteral("个"), LinkSet(LinkKind::Unit), -1));
        QCOMPARE(u.unit, QStringLiteral("kg"));
    }

    void linkRowChecks_data()
    {
        // The kind travels as an int, which a test column can hold without a registered metatype
        // for LinkKind; linkRowChecks() casts it back. keptPrice is the price expected in the
        // entry after the check.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("keptPrice");
        const int c = int(LinkKind::Customer), s = int(LinkKind::Supplier);
        QTest::newRow("empty code") << c << "" << "个" << "1" << "客户编号不能为空!" << "1";
        QTest::newRow("unknown supplier") << s << "DW9" << "个" << "1" << "供应商信息中没有这个供应商编号!" << "1";
        // DW3 is stopped in the seed. The refusal is the same for both kinds, with the wording
        // changed from customer to supplier.
        QTest::newRow("stopped") << c << "DW3" << "个" << "1" << "这个客户编号已经被停用,不能再用!" << "1";
        QTest::newRow("stopped supplier") << s << "DW3" << "个" << "1" << "这个供应商编号已经被停用,不能再用!" << "1";
        // The stop mark is the capital Y. A partner marked with y still counts as in use, so this
        // comparison, unlike those of codes and names, does depend on letter case.
        QTest::newRow("lower-case y is not stopped") << c << "DW4" << "个" << "1" << "" << "1";
        QTest::newRow("no unit") << c << "DW1" << "" << "1" << "单位不能为空!" << "1";
        QTest::newRow("unlisted unit") << c << "DW1" << "吨" << "1" << "没有这个单位,请从下拉框中选择!" << "1";
        // An accepted row has its price rewritten: empty becomes 0, and 2.499 becomes 2.5 under
        // the mask 0.##.
        QTest::newRow("empty price") << c << "DW1" << "个" << "" << "" << "0";
        // A refused price stays as it was typed, so the user finds -1 or abc still there to
        // correct.
        QTest::newRow("negative price") << c << "DW1" << "个" << "-1" << "单价不能小于零!" << "-1";
        QTest::newRow("text price") << c << "DW1" << "个" << "abc" << "您输入的不是小数类型的单价!" << "abc";
        QTest::newRow("price masked") << c << "DW1" << "个" << "2.499" << "" << "2.5";
    }
    void linkRowChecks()
    {
        QFETCH(int, kind);
        QFETCH(QString, partner);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        QFETCH(QString, message);
        QFETCH(QString, keptPrice);
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        LinkEntry e{partner, QString(), unit, price, QString(), QString()};
        QCOMPARE(checkLinkEntry(a.db(), LinkKind(kind), e, unitNames(a.db()), QStringLiteral("0.##")).message, message);
        // Compared for refused rows too, because the check may change the entry only where the
        // price itself was acceptable.
        QCOMPARE(e.price, keptPrice);
    }

    void linkRemarkLongerThanColumnIsRefused()
    {
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        LinkEntry e = link("DW1", "个", "1");
        // The character takes three bytes in UTF-8, so 250 of them make 750 bytes. A limit counted
        // in bytes would refuse the shorter text that must pass below.
        e.remark = QString(251, QChar(0x5907));
        const Refusal r = checkLinkEntry(a.db(), LinkKind::Supplier, e, unitNames(a.db()), QStringLiteral("0.##"));
        QCOMPARE(r.message, QStringLiteral("备注的长度不能超过250个字符!"));
        // As with the goods fields, the refusal says which box of the row is meant.
        QCOMPARE(r.field, int(LinkRemark));
        e.remark = QString(250, QChar(0x5907));  // 250 Chinese characters fit: no cut to bytes
        QVERIFY(!checkLinkEntry(a.db(), LinkKind::Supplier, e, unitNames(a.db()), QStringLiteral("0.##")));
    }

    // The search returns the index of the row that already holds the partner, or -1 when there is
    // none. The last argument is a row to leave out, so a row under change does not find itself.
    // Codes match letter case aside: dw1 finds DW1 in row 0.
    void duplicatePartnerFound()
    {
        LinkSet set(LinkKind::Supplier);
        set.append({{QStringLiteral("gysbh"), QStringLiteral("DW1")}});
        set.append({{QStringLiteral("gysbh"), QStringLiteral("DW2")}});
        QCOMPARE(duplicatePartner(set, QStringLiteral("dw1"), -1), 0);
        QCOMPARE(duplicatePartner(set, QStringLiteral("DW1"), 0), -1);  // the row being modified
        QCOMPARE(duplicatePartner(set, QStringLiteral("DW3"), -1), -1);
    }

    // Makes one change of each sort to the stored links, lets the first save fail and repeats it
    // with the same sets. The retry works because the failed call leaves the pending changes in
    // the sets.
    void modifyAppliesChangesByIdAndRetriesAfterFailure()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        GoodsFields f = fields("G1", "原名");
        LinkSet c0(LinkKind::Customer), s0(LinkKind::Supplier), u0(LinkKind::Unit);
        addLink(db, c0, link("DW1", "个", "1"));
        addLink(db, c0, link("DW2", "个", "2"));
        addLink(db, s0, link("DW1", "个", "3"));
        addUnit(db, u0, "1", "箱", "10", QStringLiteral("个"));
        addGoods(db, f, c0, s0, u0, false, QStringLiteral("0.##"), QStringLiteral("0.##"));
        // Noted before the change. Finding the new price under the same id later proves that the
        // row was updated in place and not deleted and inserted again.
        const qlonglong keptId = db.scalar(QStringLiteral("select id from sp_sp_khb where khbh = 'DW1'")).toLongLong();

        // Reads the links back through the query and the row set, so that the sets hold rows known
        // to be on file. The sets used for adding hold new rows, which a modify would have to
        // insert.
        auto load = [&](LinkKind k) {
            LinkSet set(k);
            const SqlText q = linkQuery(db.dialect(), k, QStringLiteral("G1"));
            QSqlQuery r = db.exec(q.sql, q.params);
            set.load(RowSet::fromQuery(r));
            return set;
        };
        LinkSet customers = load(LinkKind::Customer), suppliers = load(LinkKind::Supplier), units = load(LinkKind::Unit);
        QCOMPARE(customers.size(), 2);
        QCOMPARE(customers.value(0, QStringLiteral("khmc")).toString(), QStringLiteral("甲公司"));
        // Change DW1's price, drop DW2, add DW5; drop the supplier link; change the unit and add one.
        LinkEntry changed = link("DW1", "箱", "9.999");
        // Rounds the price 9.999 to 10, the value looked up by id further down.
        QVERIFY(!checkLinkEntry(db, LinkKind::Customer, changed, unitNames(db), QStringLiteral("0.##")));
        customers.update(0, linkValues(LinkKind::Customer, changed));
        // Row 1 is DW2 and row 0 is DW1, which has just been updated. DW5 is added after the
        // removal, so three kinds of change are pending in one set.
        customers.remove(1);
        addLink(db, customers, link("DW5", "个", "5"));
        suppliers.remove(0);
        // The values go in without a check here, because the unit stays 箱 and just its quantities
        // change to 2 and 24.
        units.update(0, unitValues(UnitEntry{QStringLiteral("2"), QStringLiteral("箱"), QStringLiteral("24")}));
        addUnit(db, units, "1", "盒", "6", QStringLiteral("个"));
        f.spmc = QStringLiteral("新名");
        f.stopped = true;

        // The update of the goods row is made to fail, so whatever the save wrote to the link
        // tables has to be undone with it.
        goodstest::failWrites(db, QStringLiteral("sp_spb"), QStringLiteral("UPDATE"));
        try {
            // The first set of fields is the goods as it was when opened and the second is the
            // goods as it should become.
            modifyGoods(db, fields("G1", "原名"), f, customers, suppliers, units, QStringLiteral("0.##"), QStringLiteral("0.##"));
            QFAIL("the save should have failed");
        } catch (const SaveFailed &e) {
            QCOMPARE(e.message().section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存数据时出现错误!"));
            QVERIFY2(!e.message().section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(e.message()));  // and why, below it
        }
        // Nothing of the attempt is stored.
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb")), 2);
        QCOMPARE(count(db, QStringLiteral("sp_sp_gysb")), 1);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb")), 1);
        QCOMPARE(db.scalar(QStringLiteral("select spmc from sp_spb where spbh = 'G1'")).toString(), QStringLiteral("原名"));
        // The changes are still marked as pending. If the failed call had cleared them, the retry
        // would store the new name and lose the link changes.
        QVERIFY(customers.hasChanges());

        goodstest::allowWrites(db, QStringLiteral("sp_spb"), QStringLiteral("UPDATE"));
        modifyGoods(db, fields("G1", "原名"), f, customers, suppliers, units, QStringLiteral("0.##"), QStringLiteral("0.##"));
        QCOMPARE(db.scalar(QStringLiteral("select spmc from sp_spb where spbh = 'G1'")).toString(), QStringLiteral("新名"));
        QCOMPARE(db.scalar(QStringLiteral("select spty from sp_spb where spbh = 'G1'")).toString(), QStringLiteral("Y"));
        // Still two customers, but different ones: DW2 went and DW5 came, while DW1 kept its id.
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb")), 2);
        QCOMPARE(db.scalar(QStringLiteral("select spdj from sp_sp_khb where id = ?"), {keptId}).toDouble(), 10.0);
        QCOMPARE(db.scalar(QStringLiteral("select jydw from sp_sp_khb where id = ?"), {keptId}).toString(), QStringLiteral("箱"));
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb"), QStringLiteral("khbh = 'DW5' and spbh = 'G1'")), 1);
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb"), QStringLiteral("khbh = 'DW2'")), 0);
        QCOMPARE(count(db, QStringLiteral("sp_sp_gysb")), 0);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb"), QStringLiteral("dwmc = ? and snone = 2 and sntwo = 24"), {QStringLiteral("箱")}), 1);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb"), QStringLiteral("dwmc = ?"), {QStringLiteral("盒")}), 1);
        // After a successful save the set has nothing pending, which is what keeps the repeated
        // call below from inserting DW5 and 盒 again.
        QVERIFY(!customers.hasChanges());
        // A second save with nothing pending writes nothing twice.
        modifyGoods(db, fields("G1", "原名"), f, customers, suppliers, units, QStringLiteral("0.##"), QStringLiteral("0.##"));
        QCOMPARE(count(db, QStringLiteral("sp_sp_khb")), 2);
        QCOMPARE(count(db, QStringLiteral("sp_sp_dwb")), 2);
    }

    // Another station saves the remark and the stop flag while this form renames: all stay.
    void modifyKeepsAnotherStationsColumns()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        // The goods as this form read it. It stays unchanged, as the base against which the edited
        // fields are compared.
        const GoodsFields opened = fields("G1", "原名");
        LinkSet c(LinkKind::Customer), s(LinkKind::Supplier), u(LinkKind::Unit);
        addGoods(db, opened, c, s, u, false, QStringLiteral("0.##"), QStringLiteral("0.##"));
        auto other = a.openAnother();
        // Written over another connection after the form was opened, so the form's own copy still
        // has an empty remark and the goods in use.
        other->exec(QStringLiteral("update sp_spb set spbz = '别处改的', spty = 'Y' where spbh = 'G1'"));
        // A copy of the opened fields with a new name. Remark and stop flag are equal in both, so
        // the save must leave those columns alone. Writing all columns would put back the old
        // remark and clear the Y.
        GoodsFields f = opened;
        f.spmc = QStringLiteral("新名");
        modifyGoods(db, opened, f, c, s, u, QStringLiteral("0.##"), QStringLiteral("0.##"));
        QCOMPARE(db.scalar(QStringLiteral("select spmc from sp_spb where spbh = 'G1'")).toString(), QStringLiteral("新名"));
        QCOMPARE(db.scalar(QStringLiteral("select spbz from sp_spb where spbh = 'G1'")).toString(), QStringLiteral("别处改的"));
        QCOMPARE(db.scalar(QStringLiteral("select spty from sp_spb where spbh = 'G1'")).toString(), QStringLiteral("Y"));
    }

    // GONE is not on file, which stands for goods deleted in the meantime. Old and new fields are
    // equal, so the pending link is the one change, and the save must still notice that the goods
    // is missing. Otherwise a link without goods would be left behind.
    void modifyOfGoodsDeletedMeanwhileFails()
    {
        KV_FRESH_ACCOUNT_SET(a);
        goodstest::seed(a.db());
        GoodsFields f = fields("GONE", "名");
        LinkSet c(LinkKind::Customer), s(LinkKind::Supplier), u(LinkKind::Unit);
        addLink(a.db(), c, link("DW1", "个", "1"));
        QVERIFY_THROWS_EXCEPTION(SaveFailed, modifyGoods(a.db(), f, f, c, s, u, QStringLiteral("0.##"), QStringLiteral("0.##")));
        QCOMPARE(count(a.db(), QStringLiteral("sp_sp_khb")), 0);
    }

    void deleteRemovesLinksAndUnitsKeepsStock()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        LinkSet c(LinkKind::Customer), s(LinkKind::Supplier), u(LinkKind::Unit);
        addLink(db, c, link("DW1", "个", "1"));
        addLink(db, s, link("DW2", "个", "1"));
        addUnit(db, u, "1", "箱", "10", QStringLiteral("个"));
        // The same three sets serve for both goods. That works because a successful addGoods()
        // leaves the rows in the sets, so D1 and D2 each get one customer, one supplier and one
        // unit.
        addGoods(db, fields("D1", "删"), c, s, u, false, QStringLiteral("0.##"), QStringLiteral("0.##"));
        addGoods(db, fields("D2", "留"), c, s, u, false, QStringLiteral("0.##"), QStringLiteral("0.##"));
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('D1', 'CK01', 5, 0)"));
        // Typed in lower case, the code must still reach D1 and its links.
        deleteGoods(db, QStringLiteral("d1"));
        QCOMPARE(count(db, QStringLiteral("sp_spb"), QStringLiteral("spbh = 'D1'")), 0);
        for (const char *t : {"sp_sp_khb", "sp_sp_gysb", "sp_sp_dwb"}) {
            QCOMPARE(count(db, QString::fromLatin1(t), QStringLiteral("spbh = 'D1'")), 0);
            // D2 has the same partners and unit, so a delete that went by partner or unit instead
            // of goods code would be caught here.
            QCOMPARE(count(db, QString::fromLatin1(t), QStringLiteral("spbh = 'D2'")), 1);
        }
        // The stock row outlives the goods on purpose; the delete covers the goods, its links and
        // its units.
        QCOMPARE(count(db, QStringLiteral("sp_spkcb"), QStringLiteral("spbh = 'D1'")), 1);
        // Goods gone meanwhile: refused, nothing else removed.
        try {
            deleteGoods(db, QStringLiteral("D1"));
            QFAIL("deleting missing goods should fail");
        } catch (const SaveFailed &e) {
            // The whole message is compared, so a missing goods gives this one line, without a
            // cause below it.
            QCOMPARE(e.message(), QStringLiteral("删除数据时出现错误!"));
        }
    }

    void listQueries()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        // Codes run from A000 to A129, padded to three digits. With the three goods below there
        // are 133 in all, one of them stopped.
        for (int i = 0; i < 130; ++i)
            goodstest::insertGoods(db, QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("件%1").arg(i));
        goodstest::insertGoods(db, QStringLiteral("SCREW1"), QStringLiteral("十字螺丝"), QStringLiteral("000000010001"));
        goodstest::insertGoods(db, QStringLiteral("TOOL1"), QStringLiteral("锤子"), QStringLiteral("00000001"), QStringLiteral("Y"), QStringLiteral("69001"));
        goodstest::insertGoods(db, QStringLiteral("FAN1"), QStringLiteral("电扇"), QStringLiteral("00000002"));
        // Runs a query and collects the codes in the order they arrive, so the comparisons below
        // check the sorting as well as the selection.
        auto rows = [&](const SqlText &q) {
            QSqlQuery r = db.exec(q.sql, q.params);
            QStringList codes;
            while (r.next())
                codes << r.value(QStringLiteral("spbh")).toString();
            return codes;
        };
        const QStringList opening = rows(openingQuery());
        // The opening list stops at 100 of the 133 goods.
        QCOMPARE(opening.size(), 100);
        QVERIFY(!opening.contains(QStringLiteral("TOOL1")));
        // A category brings its sub-categories along by the start of its code: 000000010001 begins
        // with 00000001. SCREW1 is therefore found beside TOOL1, which sits in the category
        // itself.
        QCOMPARE(rows(filterQuery(db.dialect(), QStringLiteral("00000001"), Status::All)), (QStringList{QStringLiteral("SCREW1"), QStringLiteral("TOOL1")}));
        QCOMPARE(rows(filterQuery(db.dialect(), QStringLiteral("00000001"), Status::InUse)), QStringList{QStringLiteral("SCREW1")});
        QCOMPARE(rows(filterQuery(db.dialect(), QStringLiteral("0000"), Status::Stopped)), QStringList{QStringLiteral("TOOL1")});
        // All goods except the stopped TOOL1: 133 - 1 = 132. The limit of 100 belongs to the
        // opening list and not to this query.
        QCOMPARE(rows(filterQuery(db.dialect(), QStringLiteral("0000"), Status::InUse)).size(), 132);
        // A code must be given whole, though in any letter case: screw1 finds SCREW1 and SCREW
        // finds nothing. Name and barcode match on a part anywhere, so 900 finds 69001.
        QCOMPARE(rows(quickSearchQuery(db.dialect(), QStringLiteral("screw1"), QString(), QString())), QStringList{QStringLiteral("SCREW1")});
        QCOMPARE(rows(quickSearchQuery(db.dialect(), QStringLiteral("SCREW"), QString(), QString())), QStringList{});
        QCOMPARE(rows(quickSearchQuery(db.dialect(), QString(), QStringLiteral("螺丝"), QString())), QStringList{QStringLiteral("SCREW1")});
        QCOMPARE(rows(quickSearchQuery(db.dialect(), QString(), QString(), QStringLiteral("900"))), QStringList{QStringLiteral("TOOL1")});
        // Three empty boxes give everything, the stopped goods included, again without a limit.
        QCOMPARE(rows(quickSearchQuery(db.dialect(), QString(), QString(), QString())).size(), 133);
    }

    void stockListsEveryWarehouse()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        goodstest::insertGoods(db, QStringLiteral("S1"), QStringLiteral("库存"));
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('S1', 'CK01', 2, 0)"));
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('S1', 'CK03', 7.5, 0)"));
        // Stock of other goods in the one warehouse where S1 has none. CK02 must still show 0 for
        // S1 and not 100, and must not drop out of the list.
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('S2', 'CK02', 100, 0)"));
        const SqlText q = stockQuery(db.dialect(), QStringLiteral("S1"));
        QSqlQuery r = db.exec(q.sql, q.params);
        QStringList seen;
        while (r.next())
            seen << r.value(0).toString() + QLatin1Char('=') + QString::number(r.value(1).toDouble());
        // Larger quantities come first, and the warehouse without a stock row closes the list.
        QCOMPARE(seen, (QStringList{QStringLiteral("仓库CK03=7.5"), QStringLiteral("仓库CK01=2"), QStringLiteral("仓库CK02=0")}));
    }

    void queryCriteria_data()
    {
        // The first column names the GoodsCriteria member to fill and must be one of the keys in
        // the targets table of queryCriteria(), or be category. Each row fills one criterion and
        // lists the goods it should find.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("code exact") << "code" << "q2" << QStringList{"Q2"};
        QTest::newRow("code no prefix") << "code" << "Q" << QStringList{};
        QTest::newRow("name with quote") << "name" << "O'Brien" << QStringList{"Q1"};
        // The underscore is passed on as the database's wildcard for a single character, here
        // standing for the quote in O'Brien.
        QTest::newRow("name wildcard stays") << "name" << "O_B" << QStringList{"Q1"};
        QTest::newRow("barcode") << "barcode" << "123" << QStringList{"Q2"};
        QTest::newRow("spec") << "spec" << "M8" << QStringList{"Q1"};
        QTest::newRow("upper") << "upper" << "10" << QStringList{"Q2"};
        QTest::newRow("lower") << "lower" << "1.5" << QStringList{"Q1"};
        QTest::newRow("unit") << "unit" << "箱" << QStringList{"Q2"};
        // Q2 is in the category itself and Q1 in a sub-category whose code begins with it. Q3
        // belongs to 00000002 and stays out.
        QTest::newRow("category with sub-categories") << "category" << "00000001" << QStringList{"Q1", "Q2"};
        QTest::newRow("customer code") << "customerCode" << "dw1" << QStringList{"Q1"};
        QTest::newRow("customer name") << "customerName" << "乙" << QStringList{"Q2"};
        QTest::newRow("customer part no") << "customerPartNo" << "K-7" << QStringList{"Q2"};
        QTest::newRow("supplier code") << "supplierCode" << "DW5" << QStringList{"Q2"};
        QTest::newRow("supplier name with quote") << "supplierName" << "O'Neil" << QStringList{"Q2"};
        QTest::newRow("supplier part no") << "supplierPartNo" << "G'9" << QStringList{"Q2"};
        // The typed y finds the stored Y, so letter case does not matter for this criterion.
        QTest::newRow("stopped") << "stopped" << "y" << QStringList{"Q3"};
        QTest::newRow("remark") << "remark" << "备'注" << QStringList{"Q3"};
    }
    void queryCriteria()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        // Doubled quotes in these statements are SQL's way of writing one, so the stored name is
        // O'Brien扳手. Q1 has a customer, Q2 has a customer and a supplier, and Q3 has no links and
        // is stopped.
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, spbz, spty) "
                               "values ('Q1', 'O''Brien扳手', '', 'M8x20', '个', '000000010001', '螺丝', 1.5, 3, 0, 0, 0, '', 'N')"));
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, spbz, spty) "
                               "values ('Q2', '螺母', '9123', '', '箱', '00000001', '五金', 0, 10, 0, 0, 0, '', 'N')"));
        db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, spbz, spty) "
                               "values ('Q3', '电扇', '', '', '个', '00000002', '电器', 0, 0, 0, 0, 0, '有备''注', 'Y')"));
        db.exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh, spdj, khlh, jydw, bz) values ('Q1', 'DW1', 0, 'K-1', '个', '')"));
        db.exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh, spdj, khlh, jydw, bz) values ('Q2', 'DW2', 0, 'K-7', '个', '')"));
        db.exec(QStringLiteral("insert into sp_sp_gysb (spbh, gysbh, spdj, gyslh, jydw, bz) values ('Q2', 'DW5', 0, 'G''9', '个', '')"));
        GoodsCriteria c;
        // Maps the field names of the data table to the members of c. The pointers aim into c, so
        // c must not be replaced while the table is in use.
        QHash<QString, QString *> targets{{"code", &c.code}, {"name", &c.name}, {"barcode", &c.barcode}, {"spec", &c.spec},
                                        {"upper", &c.upper}, {"lower", &c.lower}, {"unit", &c.unit},
                                        {"customerCode", &c.customerCode}, {"customerName", &c.customerName},
                                        {"customerPartNo", &c.customerPartNo}, {"supplierCode", &c.supplierCode},
                                        {"supplierName", &c.supplierName}, {"supplierPartNo", &c.supplierPartNo},
                                        {"stopped", &c.stopped}, {"remark", &c.remark}};
        // A category fills two members, its code and its name, so it cannot go through the table
        // of single fields.
        if (field == QLatin1String("category")) {
            c.categoryCode = value;
            c.categoryName = QStringLiteral("五金");
        } else {
            *targets.value(field) = value;
        }
        // The limits are checked before the query is built, in the order a caller needs:
        // findQuery() then receives values that can be read as numbers.
        QVERIFY(!checkCriteria(c));
        const SqlText q = findQuery(db.dialect(), c);
        QSqlQuery r = db.exec(q.sql, q.params);
        QStringList codes;
        while (r.next())
            codes << r.value(QStringLiteral("spbh")).toString();
        QCOMPARE(codes, expected);
        // With every criterion empty: every goods, stopped ones too.
        const SqlText all = findQuery(db.dialect(), GoodsCriteria{});
        QSqlQuery allRows = db.exec(all.sql, all.params);
        int n = 0;
        while (allRows.next())
            ++n;
        // Q3 has no links at all, so a query that tied in customers or suppliers without being
        // asked for them would lose it and give fewer than three.
        QCOMPARE(n, 3);
    }

    void queryLimitChecks_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("message");
        // An empty box sets no condition and passes, so each refusal here comes from the one box
        // that is filled.
        QTest::newRow("lower text") << "abc" << "" << "您输入的不是小数类型的库存下限!";
        QTest::newRow("lower negative") << "-1" << "" << "库存下限不能小于零!";
        QTest::newRow("upper negative") << "" << "-2" << "库存上限不能小于零!";
        // A lower limit above the upper one is accepted, unlike in checkGoodsFields(). As search
        // values the two are judged separately: 10 and 5 are each valid by themselves.
        QTest::newRow("not compared") << "10" << "5" << "";
    }
    // Works on the criteria alone and needs no account set, because the check looks at nothing but
    // the two typed texts.
    void queryLimitChecks()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(QString, message);
        GoodsCriteria c;
        c.lower = lower;
        c.upper = upper;
        QCOMPARE(checkCriteria(c).message, message);
    }
};

QTEST_MAIN(TestGoodsRules)
#include "test_goods_rules.moc"
