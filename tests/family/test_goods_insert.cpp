// The goods picker's 选中 over the mode table of all 23 types, against fake line targets.
#include "masterdata/goods/picker/goodslinetarget.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "stock/family/goodslineinsert.h"

#include <QtTest>

using namespace kv;

namespace {

// An entry form's line grid as the pick sees it.
class FakeLines : public LineSet {
public:
    // A line is an ordered list of name and value pairs, which lets a test check the order of the
    // fields as well as their content.
    QList<Fields> lines;
    // -1 until a line is appended or selected.
    int current = -1;
    // Handed out by documentNumber() and expected in the djbh field of lines added to an existing
    // document.
    QString number;
    QString refuse;  // the form's line rules refuse the next line with this text
    // Returns the first line with these goods, ignoring case, so "ab01" is found by "AB01"; -1
    // means that no line has them.
    int locateGoods(const QString &spbh) const override
    {
        for (int i = 0; i < lines.size(); ++i)
            for (const auto &f : lines[i])
                if (f.first == QLatin1String("spbh") && f.second.toString().compare(spbh, Qt::CaseInsensitive) == 0)
                    return i;
        return -1;
    }
    void setCurrentLine(int line) override { current = line; }
    void appendLine(const Fields &fields) override
    {
        // Throws before anything changes, so a refused line leaves both the list and the current
        // line as they were.
        if (!refuse.isEmpty())
            throw LineRefused(refuse);
        lines << fields;
        current = lines.size() - 1;
    }
    QString documentNumber() const override { return number; }
    // A name the line does not have gives an invalid QVariant, whose text is empty and so never
    // equals an expected "0". The line index must exist.
    QVariant field(int line, const QString &name) const
    {
        for (const auto &f : lines.at(line))
            if (f.first == name) return f.second;
        return QVariant();
    }
    QStringList names(int line) const
    {
        QStringList n;
        for (const auto &f : lines.at(line)) n << f.first;
        return n;
    }
};

// Records whatever reaches it.
class RecordingTarget : public GoodsLineTarget {
public:
    // An empty list after a pick proves that the target was not called.
    QList<int> modes;
    bool insertGoods(int mode, const GoodsRow &) override { modes << mode; return true; }
};

// The three prices differ (1.5, 2.25 and 3.75), so the dj of a new line tells which of them was
// used.
GoodsRow goods(const QString &spbh = QStringLiteral("AB01"), const QString &spty = QStringLiteral("N"))
{
    GoodsRow g;
    g.values = {{"spbh", spbh}, {"spmc", "螺丝"}, {"sptxm", "690001"}, {"spgg", "M6"}, {"spdwmc", "个"},
                {"spflbh", "0101"}, {"spflmc", "五金"}, {"spcbj", 1.5}, {"spjj", 2.25}, {"spsj", 3.75}, {"spty", spty}};
    return g;
}

// The side of each type decides the fallback price, independent of the registry.
QString expectedFallback(const QString &code)
{
    // Codes in neither list, such as jrd or spdb, fall through to spcbj.
    static const QStringList purchase{"cgsq", "cgdd", "cgzh", "cgth", "cghh", "sprk"};
    static const QStringList sales{"xsdd", "xsch", "xsth", "xshh", "spck"};
    if (purchase.contains(code)) return QStringLiteral("spjj");
    if (sales.contains(code)) return QStringLiteral("spsj");
    return QStringLiteral("spcbj");
}

// The order is part of the expectation, as the tests compare whole lists. kStock is kPlain with
// kcdw after spdwmc and kcsl after sl.
const QStringList kPlain{"spbh", "spmc", "sptxm", "spgg", "spdwmc", "spflbh", "spflmc", "sl", "dj", "je"};
const QStringList kStock{"spbh", "spmc", "sptxm", "spgg", "spdwmc", "kcdw", "spflbh", "spflmc", "sl", "kcsl", "dj", "je"};
const QStringList kStockTake{"spbh", "spmc", "sptxm", "spgg", "spdwmc", "spflbh", "spflmc", "qcsl", "kcsl", "pdsl",
                             "sysl", "dj", "qcje", "kcje", "pdje", "syje"};

} // namespace

// Some tests call insertGoods on the target directly; others go through GoodsPick::pick, which
// finds the target by mode after bindTo or setTarget and also decides whether the picker closes.
class TestGoodsInsert : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test and data row. Both variables are global, so without the
    // reset a price source or picked goods from one row would leak into the next.
    void init() { CallerCode.PriceSource.clear(); PickedGoods = Tsp(); }
    void modeTable_data();
    void modeTable();
    void priceSource_data();
    void priceSource();
    void stoppedGoods_data();
    void stoppedGoods();
    void duplicateAsked_data();
    void duplicateAsked();
    void stockTakeRefusesDuplicate();
    void closeRule_data();
    void closeRule();
    void modesOutsideTheTable_data();
    void modesOutsideTheTable();
    void reportFilterMode();
    void emptyList();
    void refusedLineLeavesNothing();
    void wrongKindIgnored();
};

// Takes the rows from the registry itself. Offsets 0 and 1 from the base add to a new document and
// 2 and 3 modify one: for sprk, 87 and 88 add while 89 and 90 modify.
void TestGoodsInsert::modeTable_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("modify");
    int rows = 0;
    for (const DocumentType &t : DocumentTypes::all())
        for (int k = 0; k < 4; ++k, ++rows)
            QTest::addRow("%s-%d", qPrintable(t.code), t.goodsBase + k) << t.goodsBase + k << t.code << (k >= 2);
    QCOMPARE(rows, 92);
}

// Binds an add target and a modify target of the same type to one picker and checks that the mode
// reaches the right one and leaves the other empty.
void TestGoodsInsert::modeTable()
{
    QFETCH(int, mode);
    QFETCH(QString, code);
    QFETCH(bool, modify);
    ScriptedDialogs dialogs;
    const DocumentType &t = DocumentTypes::get(code);
    FakeLines addLines, modifyLines;
    // The add form gets no number; a djbh in one of its lines would show up in the comparison of
    // names.
    modifyLines.number = QStringLiteral("XX2501150001");
    GoodsLineInsert addTarget(t, false, addLines), modifyTarget(t, true, modifyLines);
    GoodsPick pick;
    addTarget.bindTo(pick);
    modifyTarget.bindTo(pick);
    CallerCode.PriceSource = QStringLiteral("9");  // outside "1".."4": the fallback

    pick.pick(mode, true, goods(), true, true);
    FakeLines &hit = modify ? modifyLines : addLines;
    FakeLines &other = modify ? addLines : modifyLines;
    QCOMPARE(hit.lines.size(), 1);
    QCOMPARE(other.lines.size(), 0);
    QVERIFY(dialogs.shown.isEmpty());

    QStringList expected = t.lineLayout == LineLayout::Stock ? kStock : t.lineLayout == LineLayout::StockTake ? kStockTake : kPlain;
    // Modify lines carry the document number as an additional last field.
    if (modify)
        expected << "djbh";
    QCOMPARE(hit.names(0), expected);
    if (modify)
        QCOMPARE(hit.field(0, "djbh").toString(), QStringLiteral("XX2501150001"));
    QCOMPARE(hit.field(0, "spbh").toString(), QStringLiteral("AB01"));
    QCOMPARE(hit.field(0, "spflbh").toString(), QStringLiteral("0101"));
    QCOMPARE(hit.field(0, "dj").toString(), goods().text(expectedFallback(code)));
    if (t.lineLayout == LineLayout::Stock) {
        QCOMPARE(hit.field(0, "kcdw").toString(), QStringLiteral("个"));
        QCOMPARE(hit.field(0, "kcsl").toString(), QStringLiteral("0"));
    }
    // Names that the layout does not have are skipped, so one list serves all three layouts.
    for (const char *zero : {"sl", "je", "qcsl", "pdsl", "syje"})
        if (hit.names(0).contains(QString::fromLatin1(zero)))
            QCOMPARE(hit.field(0, zero).toString(), QStringLiteral("0"));
    QVERIFY(!hit.names(0).contains("bz"));
}

// "1", "2" and "3" choose spcbj, spjj and spsj, and "4" gives a price of 0. Everything else takes
// the fallback of the type, for example 2.25 for sprk and 3.75 for spck.
void TestGoodsInsert::priceSource_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("dj");
    const QStringList codes{"sprk", "spck", "xsdd", "spdb", "sppd", "jrd"};
    for (const QString &c : codes) {
        QTest::addRow("%s-1", qPrintable(c)) << c << "1" << "1.5";
        QTest::addRow("%s-2", qPrintable(c)) << c << "2" << "2.25";
        QTest::addRow("%s-3", qPrintable(c)) << c << "3" << "3.75";
        QTest::addRow("%s-4", qPrintable(c)) << c << "4" << "0";
        const QString fallback = goods().text(expectedFallback(c));
        QTest::addRow("%s-empty", qPrintable(c)) << c << "" << fallback;
        QTest::addRow("%s-0", qPrintable(c)) << c << "0" << fallback;
        // The source is compared as it stands; with a leading blank it is no longer "1".
        QTest::addRow("%s-space1", qPrintable(c)) << c << " 1" << fallback;
        QTest::addRow("%s-5", qPrintable(c)) << c << "5" << fallback;
    }
}

// The price source is not a parameter: insertGoods reads it from the global, so it has to be set
// before the call.
void TestGoodsInsert::priceSource()
{
    QFETCH(QString, code);
    QFETCH(QString, source);
    QFETCH(QString, dj);
    const DocumentType &t = DocumentTypes::get(code);
    FakeLines lines;
    GoodsLineInsert target(t, false, lines);
    CallerCode.PriceSource = source;
    QVERIFY(target.insertGoods(t.goodsBase, goods()));
    QCOMPARE(lines.field(0, "dj").toString(), dj);
}

// Just the capital "Y" counts as stopped; a small "y" is accepted like "N" or an empty text.
void TestGoodsInsert::stoppedGoods_data()
{
    QTest::addColumn<QString>("spty");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Y") << "Y" << true;
    QTest::newRow("lower y") << "y" << false;
    QTest::newRow("N") << "N" << false;
    QTest::newRow("empty") << "" << false;
}

void TestGoodsInsert::stoppedGoods()
{
    QFETCH(QString, spty);
    QFETCH(bool, refused);
    ScriptedDialogs dialogs;
    FakeLines lines;
    GoodsLineInsert target(DocumentTypes::get("spck"), false, lines);
    // 91 is the first mode of stock-out, which the target needs in order to respond at all.
    QCOMPARE(target.insertGoods(91, goods("AB01", spty)), !refused);
    QCOMPARE(lines.lines.size(), refused ? 0 : 1);
    QCOMPARE(dialogs.texts(), refused ? QStringList{"此商品信息已停用!!"} : QStringList{});
}

void TestGoodsInsert::duplicateAsked_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("answer");
    for (const char *c : {"sprk", "spck", "cgdd", "xsch", "lyd", "spdb"}) {
        QTest::addRow("%s-yes", c) << QString::fromLatin1(c) << true;
        QTest::addRow("%s-no", c) << QString::fromLatin1(c) << false;
    }
}

void TestGoodsInsert::duplicateAsked()
{
    QFETCH(QString, code);
    QFETCH(bool, answer);
    const DocumentType &t = DocumentTypes::get(code);
    ScriptedDialogs dialogs;
    dialogs.answers << answer;
    FakeLines lines;
    GoodsLineInsert target(t, false, lines);
    QVERIFY(target.insertGoods(t.goodsBase, goods("ab01")));
    QVERIFY(target.insertGoods(t.goodsBase, goods("ZZ09")));
    QCOMPARE(lines.current, 1);
    QCOMPARE(target.insertGoods(t.goodsBase, goods("AB01")), answer);
    QCOMPARE(dialogs.shown.size(), 1);
    QVERIFY(dialogs.shown.first().question);
    QCOMPARE(dialogs.shown.first().text, t.caption + "中已经添加了这个商品编号,是否还要添加?");
    QCOMPARE(lines.lines.size(), answer ? 3 : 2);
    // No leaves the grid on the line that holds the goods.
    QCOMPARE(lines.current, answer ? 2 : 0);
}

// A stock-take may hold each goods number once, so a repeat gives a plain message and no choice.
void TestGoodsInsert::stockTakeRefusesDuplicate()
{
    ScriptedDialogs dialogs;
    // A waiting "yes" would let the line through if a question were asked; it must still be unused
    // at the end.
    dialogs.answers << true;
    FakeLines lines;
    GoodsLineInsert target(DocumentTypes::get("sppd"), false, lines);
    QVERIFY(target.insertGoods(95, goods("ab01")));
    QVERIFY(!target.insertGoods(95, goods("AB01")));
    QCOMPARE(lines.lines.size(), 1);
    QCOMPARE(dialogs.shown.size(), 1);
    QVERIFY(!dialogs.shown.first().question);
    QCOMPARE(dialogs.shown.first().text, QStringLiteral("商品盘点中已经添加了这个商品编号!"));
    QCOMPARE(dialogs.answers.size(), 1);  // nothing was asked
}

// In the button modes (offsets 0 and 2) the picker closes after a pick only when the box is shown
// and unticked. In the barcode modes (offsets 1 and 3) it closes whatever the box says.
void TestGoodsInsert::closeRule_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("close");
    for (const DocumentType &t : DocumentTypes::all()) {
        for (int k : {0, 2}) {
            const int m = t.goodsBase + k;
            QTest::addRow("%d-ticked", m) << m << true << true << false;
            QTest::addRow("%d-unticked", m) << m << true << false << true;
            QTest::addRow("%d-hidden", m) << m << false << false << false;
        }
        for (int k : {1, 3}) {
            const int m = t.goodsBase + k;
            QTest::addRow("%d-barcode", m) << m << true << true << true;
            QTest::addRow("%d-barcode-hidden", m) << m << false << false << true;
        }
    }
}

void TestGoodsInsert::closeRule()
{
    QFETCH(int, mode);
    QFETCH(bool, visible);
    QFETCH(bool, checked);
    QFETCH(bool, close);
    EntryKind kind;
    const DocumentType *t = DocumentTypes::forGoodsMode(mode, &kind);
    QVERIFY(t);
    // The picker shows 连续选择 exactly in the button modes.
    QCOMPARE(GoodsPick::continuousVisibleFor(mode), isBarcodeKind(kind) ? 0 : 1);
    FakeLines lines;
    GoodsLineInsert target(*t, isModifyKind(kind), lines);
    GoodsPick pick;
    target.bindTo(pick);
    const GoodsPick::Result r = pick.pick(mode, true, goods(), visible, checked);
    // Closing is judged for a successful insert; refusedLineLeavesNothing covers the other case.
    QVERIFY(r.inserted);
    QCOMPARE(r.close, close);
}

void TestGoodsInsert::modesOutsideTheTable_data()
{
    QTest::addColumn<int>("mode");
    // 5 is left out because it is the report filter, which has its own test below.
    for (int m : {-1, 0, 6, 7, 8, 9, 10, 99, 100, 101, 1000})
        QTest::addRow("%d", m) << m;
}

void TestGoodsInsert::modesOutsideTheTable()
{
    QFETCH(int, mode);
    ScriptedDialogs dialogs;
    RecordingTarget anything;
    GoodsPick pick;
    // The target is registered under the very mode being tried, so its silence comes from the mode
    // and not from an absent target.
    pick.setTarget(mode, &anything);
    const GoodsPick::Result r = pick.pick(mode, true, goods(), true, false);
    QVERIFY(!r.inserted);
    QVERIFY(!r.close);
    QVERIFY(anything.modes.isEmpty());
    QVERIFY(dialogs.shown.isEmpty());
    // The global result must stay untouched too, as a caller could otherwise take old goods for a
    // new choice.
    QCOMPARE(PickedGoods.PickStatus, 0);
    QVERIFY(PickedGoods.spbh.isEmpty());
}

// Mode 5 hands the goods over through the global PickedGoods and not through a target, even when
// one is registered for it.
void TestGoodsInsert::reportFilterMode()
{
    RecordingTarget anything;
    GoodsPick pick;
    pick.setTarget(5, &anything);
    pickShown(PickedGoods);
    // Stopped goods are accepted as a report filter.
    const GoodsPick::Result r = pick.pick(5, true, goods("SP7", "Y"), false, false);
    // Closes although the box is hidden, unlike the button modes of the entry forms.
    QVERIFY(r.close);
    QVERIFY(anything.modes.isEmpty());
    QCOMPARE(PickedGoods.spbh, QStringLiteral("SP7"));
    QCOMPARE(PickedGoods.spmc, QStringLiteral("螺丝"));
    QCOMPARE(PickedGoods.PickStatus, 1);
}

void TestGoodsInsert::emptyList()
{
    ScriptedDialogs dialogs;
    FakeLines lines;
    GoodsLineInsert target(DocumentTypes::get("sprk"), false, lines);
    GoodsPick pick;
    target.bindTo(pick);
    // A recognisable old value shows that an empty pick does not overwrite the global.
    PickedGoods.spbh = QStringLiteral("OLD");
    // One entry mode and the report filter: both give the message once and keep the picker open.
    for (int mode : {87, 5}) {
        const GoodsPick::Result r = pick.pick(mode, false, GoodsRow(), true, false);
        QVERIFY(!r.close);
    }
    QCOMPARE(lines.lines.size(), 0);
    QCOMPARE(PickedGoods.spbh, QStringLiteral("OLD"));
    QCOMPARE(dialogs.texts(), (QStringList{"没有选中数据!", "没有选中数据!"}));
}

// The exception from the line rules must not leave pick. It becomes a message with the same text,
// and the result says that nothing was inserted.
void TestGoodsInsert::refusedLineLeavesNothing()
{
    ScriptedDialogs dialogs;
    FakeLines lines;
    lines.refuse = QStringLiteral("必须为不能小于零的小数类型的单价!");
    GoodsLineInsert target(DocumentTypes::get("sprk"), false, lines);
    GoodsPick pick;
    target.bindTo(pick);
    // 88 is the barcode mode for adding to stock-in, which closes the picker after a successful
    // insert.
    const GoodsPick::Result r = pick.pick(88, true, goods(), false, false);
    QVERIFY(!r.inserted);
    QVERIFY(!r.close);  // not even in a barcode mode
    QCOMPARE(lines.lines.size(), 0);
    QCOMPARE(dialogs.texts(), QStringList{lines.refuse});
}

// insertGoods checks type and kind itself, so a call with a foreign mode is turned down even
// without the picker's routing.
void TestGoodsInsert::wrongKindIgnored()
{
    FakeLines lines;
    GoodsLineInsert add(DocumentTypes::get("sprk"), false, lines);
    QVERIFY(!add.insertGoods(89, goods()));   // a modify mode of the same type
    QVERIFY(!add.insertGoods(91, goods()));   // stock-out's mode
    // 88 is accepted beside 87, as an add target serves both the button and the barcode mode of
    // its type.
    QVERIFY(add.insertGoods(88, goods()));
    QCOMPARE(lines.lines.size(), 1);
    QVERIFY(!lines.names(0).contains("djbh"));
}

QTEST_MAIN(TestGoodsInsert)
#include "test_goods_insert.moc"
