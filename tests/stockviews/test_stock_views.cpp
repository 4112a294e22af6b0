// The stock views on real data: stock on hand per goods and per warehouse (sums, colours, quantity
// filter, searches, the warehouse multi-value filter), the alarm lists and the balance sheet over a
// period; forms driven offscreen.
#include "masterdata/goods/picker/spselect_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "shell/gridkit/gridprint.h"
#include "stock/pickers/linepickerqueries.h"
#include "stock/views/stockviews.h"
#include "icuset.h"
#include "testdb.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

using namespace kv;
using namespace kv::stockviews;

namespace {

// Compares the stock view queries and forms with figures worked out by hand. The helpers insert
// goods, warehouses, stock rows and documents by plain SQL, so no posting runs: a document here
// does not move stock, and a test that needs both states both. Query tests flatten results to text
// with rowsOf or exactColumn; form tests drive the widgets and read what the grid shows with
// gridColumn. The operator and the number masks are shared by the whole process and are set again
// before each test.
void goods(Database &db, const QString &spbh, const QString &spmc, double lower, double upper, const QString &spty = "N",
           const QString &category = "01", double cost = 2)
{
    // lower goes to spkcxx and upper to spkcsx, the two limits the alarm lists test; an upper
    // limit of 0 means none. The barcode is made from the code, so it differs between goods.
    db.exec("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, spbz, spty) "
            "VALUES (?, ?, ?, '', '个', ?, '分类', ?, ?, ?, 0, 0, '', ?)",
            {spbh, spmc, "69" + spbh, category, lower, upper, cost, spty});
}
void warehouse(Database &db, const QString &ckbh, const QString &ckmc)
{
    db.exec("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)", {ckbh, ckmc});
}
// Nothing here asks whether the goods or the warehouse exists. Several tests rely on that to leave
// stock behind for deleted goods, or to skip creating a warehouse that does not matter.
void stock(Database &db, const QString &spbh, const QString &ckbh, double kcsl, double qcsl = 0)
{
    db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, ?, ?)", {spbh, ckbh, kcsl, qcsl});
}
// A stock-in or stock-out with one line, dated `day` at `time`.
void document(Database &db, const QString &type, const QString &djbh, const QDate &day, const QString &ckmc, const QString &spbh,
              double kcsl, double je, const QString &sfsh = "Y", const QString &sfzf = "N", const QString &kind = QString(),
              const QTime &time = QTime())
{
    // Any type other than "sprk" goes to the stock-out tables.
    const QString h = type == "sprk" ? "sp_sprkb" : "sp_spckb";
    const QString l = type == "sprk" ? "sp_sprkjlb" : "sp_spckjlb";
    const QString kindColumn = type == "sprk" ? "rklb" : "cklb";
    // The warehouse is stored by name with an empty code, so a warehouse filter can find these
    // documents by name only. QDateTime turns a null time into midnight, the default for a
    // document's day.
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, %2, ze) VALUES (?, ?, ?, ?, ?, '', ?, ?, ?)").arg(h, kindColumn),
            {djbh, QDateTime(day, time), QDateTime(day, time), sfsh, sfzf, ckmc, kind, je});
    // The line's amount is stored as given while the price stays 1, so expected amounts follow je
    // and not price times quantity.
    db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, sl, dj, je, kcdw, kcsl) VALUES (?, ?, ?, 1, ?, '个', ?)").arg(l),
            {djbh, spbh, kcsl, je, kcsl});
}

// The rows of a query as "field=value" texts of the named fields, in order.
QStringList rowsOf(Database &db, const SqlText &q, const QStringList &fields)
{
    QStringList out;
    QSqlQuery r = db.exec(q.sql, q.params);
    const RowSet rows = RowSet::fromQuery(r);
    for (int i = 0; i < rows.size(); ++i) {
        QStringList parts;
        for (const QString &f : fields) {
            const QVariant v = rows.value(i, f);
            // A sum may arrive from the driver as text, so fields whose names start with "sum" are
            // converted to numbers in any case; other texts are kept as they are.
            const bool text = v.typeId() == QMetaType::QString && !f.startsWith(QLatin1String("sum"));
            // Null reads "-", which tells a missing name from an empty one. Ten significant digits
            // hide the last-digit noise of doubles; exactColumn is there for tests where that
            // noise matters.
            parts << (v.isNull() ? QStringLiteral("-") : text ? v.toString() : QString::number(v.toDouble(), 'g', 10));
        }
        out << parts.join(QLatin1Char(' '));
    }
    return out;
}

// Walks the rows as displayed now, so rows hidden by the quantity filter are absent and the order
// is the one on screen.
QStringList gridColumn(ListGrid *g, const QString &field)
{
    QStringList out;
    for (int r : g->displayOrder())
        out << g->displayText(r, field);
    return out;
}

} // namespace

class TestStockViews : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and not just once: stockOnHandForm ends with a restricted operator
    // signed in, and the tests after it need full rights again.
    void init()
    {
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        // Texts expected from the grids, such as 113 or 4, are as this mask prints them, without
        // trailing zeros.
        SystemSettings.sn = QStringLiteral("0.##");
        SystemSettings.ze = QStringLiteral("0.##");
    }
    void stockOnHand();
    void warehouseFilter_data();
    void warehouseFilter();
    void alarms();
    void alarmFirstRowsMissNoGoods();
    void alarmSearchLimitsBothBranches();
    void balanceSheet_data();
    void balanceSheet();
    void balanceRefusals_data();
    void balanceRefusals();
    void stockOnHandForm();
    void alarmAndBalanceForms();
    void findFormGoodsCode_data();
    void findFormGoodsCode();
    void equalQuantitiesCompareEqual();
    void oneGoodsWhateverTheCase();
    void deletedGoodsCodeWhateverTheCollation();
};

namespace {

// A number read back, as its seventeen significant digits: two values print alike only when they
// are the same double.
QString exact(const QVariant &v) { return QString::number(v.toDouble(), 'g', 17); }

// Expects the goods code as the first column of the query and returns texts such as "A=0.5".
QStringList exactColumn(Database &db, const QString &sql, const QVariantList &params, const QString &field)
{
    QStringList out;
    QSqlQuery r = db.exec(sql, params);
    while (r.next())
        out << r.value(0).toString() + QLatin1Char('=') + exact(r.value(field));
    return out;
}

} // namespace

// Stock rows that sum, on binary doubles, to a hair beside a limit: 0.7 + 0.1 is 0.7999999999999999,
// 0.1 + 0.2 is 0.30000000000000004, 0.1 + 0.2 - 0.3 is 5.6e-17. Summed as the quantity mask shows
// them, a goods at its limit is neither below nor above it, and a goods at 0 is exactly 0 for the
// quantity filter and the colours; the low-stock picker judges the same way.
void TestStockViews::equalQuantitiesCompareEqual()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    warehouse(db, "W1", "一号库");
    warehouse(db, "W2", "二号库");
    warehouse(db, "W3", "三号库");
    // A and D hold the same stock, 0.7 + 0.1. A's limit equals that sum and D's is 0.01 higher, so
    // D shows that the alarm still works where A must stay quiet.
    goods(db, "A", "at the lower limit", 0.8, 0);
    goods(db, "B", "at the upper limit", 0, 0.3);
    goods(db, "C", "zero", 0, 0);
    goods(db, "D", "below", 0.81, 0);
    stock(db, "A", "W1", 0.7);
    stock(db, "A", "W2", 0.1);
    stock(db, "B", "W1", 0.1);
    stock(db, "B", "W2", 0.2);
    stock(db, "C", "W1", 0.1);
    stock(db, "C", "W2", 0.2);
    // Brings C to zero only after rounding: 0.1 + 0.2 - 0.3 leaves a tiny positive remainder in
    // binary.
    stock(db, "C", "W3", -0.3);
    stock(db, "D", "W1", 0.7);
    stock(db, "D", "W2", 0.1);
    // The last number limits the rows fetched; 0 means no limit.
    const SqlText whole = wholeStockQuery(db.dialect(), 0);
    // Compared to the last bit. Unrounded, A would read 0.79999999999999993 and C would not read
    // 0.
    QCOMPARE(exactColumn(db, whole.sql, whole.params, "sumkcsl"),
             (QStringList{"A=" + exact(0.8), "B=" + exact(0.3), "C=0", "D=" + exact(0.8)}));
    // D is below with 0.8 against 0.81; A with 0.8 against 0.8 is not.
    QCOMPARE(rowsOf(db, lowStockQuery(db.dialect(), 0), {"spbh"}), QStringList{"D"});
    // B's 0.3 is not above 0.3, and the other goods have no upper limit.
    QCOMPARE(rowsOf(db, highStockQuery(db.dialect(), 0), {"spbh"}), QStringList());
    const PickerSql picker = LinePickerQueries::lowStock(db.dialect(), LowStockCriteria(), 0);
    QCOMPARE(exactColumn(db, picker.sql, picker.params, "sumkcsl"), QStringList{"D=" + exact(0.8)});

    ScriptedDialogs dialogs;
    Tsp_spkc_frm form(db);
    form.show();
    form.showAllWhole();
    ListGrid *g = form.whole->grid;
    // Gives the text colour of a fetched row's first cell. displayRow turns the row number into
    // the model's current one; where the model sets no colour, the conversion yields an invalid
    // QColor.
    auto colour = [&](int row) { return g->model()->data(g->model()->index(g->model()->displayRow(row), 0), Qt::ForegroundRole).value<QColor>(); };
    QVERIFY(!colour(0).isValid());  // A: not green
    QVERIFY(!colour(1).isValid());  // B: not blue
    // D is the one goods below its lower limit, which the list shows in green.
    QCOMPARE(colour(3), QColor(0, 128, 0));
    // The comparison with 0 finds C only because its sum was rounded.
    form.whole->quantityFilter->setCurrentText("=0");
    QCOMPARE(gridColumn(g, "spbh"), QStringList{"C"});
    form.whole->quantityFilter->setCurrentText(">0");
    QCOMPARE(gridColumn(g, "spbh"), (QStringList{"A", "B", "D"}));
    // 全部 again after C was stocked: the filter works on the rows fetched last, not on the earlier ones.
    db.exec("UPDATE sp_spkcb SET kcsl = ? WHERE spbh = ? AND ckbh = ?", {0.6, QStringLiteral("C"), QStringLiteral("W1")});
    // C now sums to 0.6 + 0.2 - 0.3 = 0.5, so it has to move from "=0" to ">0".
    form.showAllWhole();
    // Fetching again also sets the filter back to its blank first item.
    QCOMPARE(form.whole->quantityFilter->currentIndex(), 0);
    form.whole->quantityFilter->setCurrentText("=0");
    QCOMPARE(gridColumn(g, "spbh"), QStringList());
    form.whole->quantityFilter->setCurrentText(">0");
    QCOMPARE(gridColumn(g, "spbh"), (QStringList{"A", "B", "C", "D"}));
    Tsp_kcbj_frm alarms(db);
    alarms.show();
    alarms.showAllLow();
    alarms.showAllHigh();
    QCOMPARE(gridColumn(alarms.low->grid, "spbh"), QStringList{"D"});
    QCOMPARE(alarms.high->grid->rowCount(), 0);
}

// Posting keeps one stock row per goods and warehouse whatever the letter case of the line's code:
// stock posted as "sp01" in one warehouse and "SP01" in another is one goods in every view, the
// low-stock picker and the balance sheet, under the code its master data gives it.
void TestStockViews::oneGoodsWhateverTheCase()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    warehouse(db, "W1", "一号库");
    warehouse(db, "W2", "二号库");
    // The limits are chosen so that a split by letter case would show. Taken apart, 2 and 1 are
    // both below 2.5 and would raise the low alarm; together 3 lies above 2.9 and raises only the
    // high one.
    goods(db, "SP01", "螺丝", 2.5, 2.9);
    stock(db, "sp01", "W1", 2, 2);
    stock(db, "SP01", "W2", 1);
    document(db, "sprk", "RK1", QDate(2025, 3, 5), "一号库", "sp01", 2, 8);
    // A third spelling, so the documents' codes must be matched without case as well.
    document(db, "sprk", "RK2", QDate(2025, 3, 6), "二号库", "Sp01", 1, 4);
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 0), {"spbh", "sumkcsl"}), QStringList{"SP01 3"});
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 100), {"spbh", "sumkcsl"}), QStringList{"SP01 3"});
    GoodsCriteria code;
    // Searching with the lower-case code must still sum both rows, not just the one spelled that
    // way.
    code.spbh = "sp01";
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 0, code), {"spbh", "sumkcsl"}), QStringList{"SP01 3"});
    QCOMPARE(rowsOf(db, lowStockQuery(db.dialect(), 0), {"spbh"}), QStringList());
    QCOMPARE(rowsOf(db, highStockQuery(db.dialect(), 0), {"spbh", "sumkcsl"}), QStringList{"SP01 3"});
    const PickerSql picker = LinePickerQueries::lowStock(db.dialect(), LowStockCriteria(), 0);
    QCOMPARE(exactColumn(db, picker.sql, picker.params, "sumkcsl"), QStringList());
    BalanceCriteria c;
    c.from = QDate(2025, 3, 1);
    c.to = QDate(2025, 3, 31);
    // One row for all spellings: opening 2 + 0, received 2 + 1 = 3, stock 2 + 1 = 3, with the name
    // taken from the goods record.
    QCOMPARE(rowsOf(db, balanceQuery(db.dialect(), c), {"spbh", "sumqcsl", "sumrksl", "sumkcsl", "spmc"}), QStringList{"SP01 2 3 3 螺丝"});
}

// Stock left by a deleted goods under two letter cases shows one code, the first in byte order, on
// both engines and whatever the PostgreSQL database's default collation (an ICU zh-CN one orders
// "del1" before "DEL1").
void TestStockViews::deletedGoodsCodeWhateverTheCollation()
{
    KV_FRESH_ACCOUNT_SET(a);
    // The same checks serve two databases. QCOMPARE inside a lambda leaves only the lambda, so the
    // caller has to ask whether the test has failed.
    auto check = [](Database &db) {
        warehouse(db, "W1", "一号库");
        warehouse(db, "W2", "二号库");
        // No goods record is inserted for either spelling, so there is no master code to show and
        // one of the two must be picked. In byte order "D" comes before "d", hence DEL1.
        stock(db, "del1", "W1", 2);
        stock(db, "DEL1", "W2", 1);
        document(db, "sprk", "RK1", QDate(2025, 3, 5), "一号库", "del1", 2, 8);
        document(db, "sprk", "RK2", QDate(2025, 3, 6), "二号库", "DEL1", 1, 4);
        QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 0), {"spbh", "sumkcsl"}), QStringList{"DEL1 3"});
        QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 100), {"spbh", "sumkcsl"}), QStringList{"DEL1 3"});
        GoodsCriteria code;
        // A spelling that no row has, so the search cannot succeed by an exact match.
        code.spbh = "Del1";
        QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 0, code), {"spbh", "sumkcsl"}), QStringList{"DEL1 3"});
        BalanceCriteria c;
        c.from = QDate(2025, 3, 1);
        c.to = QDate(2025, 3, 31);
        QCOMPARE(rowsOf(db, balanceQuery(db.dialect(), c), {"spbh", "sumrksl", "sumkcsl"}), QStringList{"DEL1 3 3"});
    };
    check(a.db());
    // Ends here after a failure, and on other engines, for which the ICU collation does not apply.
    if (QTest::currentTestFailed() || a.server().engine != Engine::Postgres)
        return;
    // A second account set, named after the first with a suffix so that the two do not clash.
    kvtest::IcuAccountSet icu(a.server(), a.name() + QStringLiteral("icu"));
    QVERIFY2(icu.ok(), qPrintable(icu.error()));
    // Proves the premise: under this database's default collation the smallest is "del1". If it
    // were "DEL1", the second run would show nothing the first had not.
    QCOMPARE(icu.db().scalar(QStringLiteral("select min(x) from (values ('DEL1'), ('del1')) v(x)")).toString(), QStringLiteral("del1"));
    check(icu.db());
}

void TestStockViews::stockOnHand()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    warehouse(db, "W1", "一号库");
    warehouse(db, "W2", "二号库");
    goods(db, "G1", "螺丝", 5, 0);
    goods(db, "G2", "螺母", 0, 10, "N", "0102");
    stock(db, "G1", "W1", 2);
    stock(db, "G1", "W2", 1.5);
    stock(db, "G2", "W1", 12);
    stock(db, "GX", "W9", -1);  // goods and warehouse deleted since
    const QStringList f{"spbh", "spmc", "sumkcsl"};
    // G1 sums over its warehouses, 2 + 1.5 = 3.5. GX has no goods record, so its name is null, yet
    // its stock still counts.
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 100), f), (QStringList{"G1 螺丝 3.5", "G2 螺母 12", "GX - -1"}));
    // Per warehouse: by warehouse name in pinyin (er before yi; missing ones first), then goods code.
    QCOMPARE(rowsOf(db, warehouseStockQuery(db.dialect(), 100), {"spbh", "ckmc", "sumkcsl"}),
             (QStringList{"GX - -1", "G1 二号库 1.5", "G1 一号库 2", "G2 一号库 12"}));
    // The first rows only, by code.
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 2), {"spbh"}), (QStringList{"G1", "G2"}));
    // Searches select stock rows before they are summed; sub-categories by code prefix.
    GoodsCriteria c;
    // A category code is a prefix: "01" takes in G2's "0102" as well, while "0102" leaves out G1,
    // whose category is just "01".
    c.categoryCode = "01";
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 0, c), {"spbh"}), (QStringList{"G1", "G2"}));
    c.categoryCode = "0102";
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 0, c), {"spbh"}), (QStringList{"G2"}));
    // Both conditions must hold: 螺 is in both names, and the code then leaves G1 only.
    GoodsCriteria byName;
    byName.spmc = "螺";
    byName.spbh = "g1";  // codes compare without case
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 0, byName), f), (QStringList{"G1 螺丝 3.5"}));
    GoodsCriteria quote;
    // The text is looked for as a name and matches none; read as part of the SQL it would be true
    // for every row.
    quote.spmc = "x' OR '1'='1";
    QCOMPARE(rowsOf(db, wholeStockQuery(db.dialect(), 0, quote), f), QStringList{});
}

void TestStockViews::warehouseFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");  // spbh/ckmc, or the refusal
    // An empty text means no filter. The order is by pinyin: er, san, yi.
    QTest::newRow("none") << "" << QStringList{"G1/二号库", "G1/三号库", "G1/一号库"};
    QTest::newRow("one name") << "二号库" << QStringList{"G1/二号库"};
    // Slashes at both ends make a list of wanted names; backslashes at both ends, as in the next
    // row, a list of excluded ones.
    QTest::newRow("any of") << "/一号库/三号库/" << QStringList{"G1/三号库", "G1/一号库"};
    QTest::newRow("none of") << "\\一号库\\三号库\\" << QStringList{"G1/二号库"};
    QTest::newRow("empty items skipped") << "//二号库//" << QStringList{"G1/二号库"};
    // A list without any name is still a filter, and nothing can match it; an empty text, by
    // contrast, lets every warehouse through.
    QTest::newRow("slash alone matches nothing") << "/" << QStringList{};
    QTest::newRow("no name between slashes matches nothing") << "///" << QStringList{};
    // A separator at one end only is refused and not read as part of a name.
    QTest::newRow("trailing slash only") << "一号库/" << QStringList{"仓库名称不规范!"};
    QTest::newRow("leading slash only") << "/一号库" << QStringList{"仓库名称不规范!"};
    QTest::newRow("backslash not closed") << "\\一号库" << QStringList{"仓库名称不规范!"};
    // The odd item is just a name that no warehouse has, so the other name in the list decides the
    // result.
    QTest::newRow("quote in a name") << "/一号库/x')or('1'='1/" << QStringList{"G1/一号库"};
}

void TestStockViews::warehouseFilter()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    warehouse(db, "W1", "一号库");
    warehouse(db, "W2", "二号库");
    warehouse(db, "W3", "三号库");
    goods(db, "G1", "螺丝", 0, 0);
    for (const char *w : {"W1", "W2", "W3"})
        stock(db, "G1", w, 1);
    GoodsCriteria c;
    c.warehouse = text;
    QStringList got;
    // Both outcomes land in one list, so a single data column can hold rows or a refusal. The
    // refusal arrives as an exception, whose text becomes the only entry.
    try {
        const SqlText q = warehouseStockQuery(db.dialect(), 0, c);
        // rowsOf joins fields with a space. Splitting at the first one turns "G1 二号库" into
        // "G1/二号库" and would keep further spaces inside a name.
        for (const QString &r : rowsOf(db, q, {"spbh", "ckmc"}))
            got << r.section(' ', 0, 0) + '/' + r.section(' ', 1);
    } catch (const FilterRefused &r) {
        got << r.text();
    }
    QCOMPARE(got, rows);
}

void TestStockViews::alarms()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    // Low alarm means stock below the lower limit, with no stock row counting as 0. A1: 0 < 5,
    // listed. A2: 0 < 0, not. A3: 3 + 1 = 4, not below 4. A4: -2 < 0, listed although its limit is
    // 0. A5: 6 < 10, listed although its spty is "Y".
    goods(db, "A1", "下限5无库存", 5, 0);
    goods(db, "A2", "下限0无库存", 0, 0);
    goods(db, "A3", "正好下限", 4, 0);
    goods(db, "A4", "负库存下限0", 0, 0);
    goods(db, "A5", "低于下限", 10, 0, "Y");
    // High alarm means stock above an upper limit that is not 0. B1 has 1000 but no limit, B2 has
    // 5.5 against 5 and is listed, B3 stands exactly at 5, and B4 has a limit but no stock row.
    goods(db, "B1", "上限0", 0, 0);
    goods(db, "B2", "高于上限", 0, 5);
    goods(db, "B3", "正好上限", 0, 5);
    goods(db, "B4", "上限无库存", 0, 1);
    stock(db, "A3", "W1", 3);
    stock(db, "A3", "W2", 1);
    stock(db, "A4", "W1", -2);
    stock(db, "A5", "W1", 6);
    stock(db, "B1", "W1", 1000);
    stock(db, "B2", "W1", 5.5);
    stock(db, "B3", "W1", 5);
    const QStringList f{"spbh", "sumkcsl"};
    // Run with a row limit and without one: both ways must give the same goods and show A1's
    // missing stock as 0.
    QCOMPARE(rowsOf(db, lowStockQuery(db.dialect(), 100), f), (QStringList{"A1 0", "A4 -2", "A5 6"}));
    QCOMPARE(rowsOf(db, lowStockQuery(db.dialect(), 0), f), (QStringList{"A1 0", "A4 -2", "A5 6"}));
    QCOMPARE(rowsOf(db, highStockQuery(db.dialect(), 100), f), (QStringList{"B2 5.5"}));
    QCOMPARE(rowsOf(db, highStockQuery(db.dialect(), 0), f), (QStringList{"B2 5.5"}));
}

void TestStockViews::alarmFirstRowsMissNoGoods()
{
    // 150 stocked goods above their lower limit, then two below it: the opening list still shows
    // both, since the limit is tested before the first rows are taken.
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    // One transaction around the 304 inserts spares a commit for each of them.
    Transaction tx(db);
    for (int i = 0; i < 150; ++i) {
        // Padded to three digits, A000 to A149, so that all of them sort before Z1 and Z2.
        const QString code = QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'));
        goods(db, code, "够", 1, 0);
        stock(db, code, "W1", 5);
    }
    goods(db, "Z1", "不够", 10, 0);
    stock(db, "Z1", "W1", 2);
    goods(db, "Z2", "不够", 10, 0);
    stock(db, "Z2", "W1", 3);
    tx.commit();
    // If the first 100 goods were taken before the test, they would be A000 to A099, none of them
    // below its limit, and the list would be empty.
    QCOMPARE(rowsOf(db, lowStockQuery(db.dialect(), 100), {"spbh"}), (QStringList{"Z1", "Z2"}));
}

void TestStockViews::alarmSearchLimitsBothBranches()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    // S1 and S2 have no stock row and S3 has one, so the low-stock list reaches them by different
    // branches. A search condition missing from one branch would let a wrong goods through.
    goods(db, "S1", "停用无库存", 5, 0, "Y");
    goods(db, "S2", "在用无库存", 5, 0, "N");
    goods(db, "S3", "停用低库存", 5, 0, "Y");
    stock(db, "S3", "W1", 1);
    GoodsCriteria c;
    c.spty = "Y";
    // S1 comes from the goods without stock, S3 from those with it; S2 fails the condition on
    // spty.
    QCOMPARE(rowsOf(db, lowStockQuery(db.dialect(), 0, c), {"spbh"}), (QStringList{"S1", "S3"}));
    // Cleared so that the code is the only condition; S2 would not pass "Y".
    c.spty.clear();
    c.spbh = "s2";
    QCOMPARE(rowsOf(db, lowStockQuery(db.dialect(), 0, c), {"spbh"}), (QStringList{"S2"}));
}

void TestStockViews::balanceSheet_data()
{
    QTest::addColumn<QString>("setting");  // which criteria to change from the default
    QTest::addColumn<QStringList>("rows");   // spbh qcsl qcje rksl rkje cksl ckje kcsl kcje (no figure: 0)
    // Fixture: G1 stock W1 8 (opening 10), W2 2; G2 no stock row; G3 stock only.
    // March: in 5 (je 50) on 3-01, in 2 (20) on 3-31 23:30 voided, out 3 (36) on 3-15 type 销售 in W2,
    // in 4 (40) unaudited on 3-10 for G2, in 1 (10) on 4-01 (outside), in 7 (70) type 退货 on 3-05 for G1.
    QTest::newRow("March, audited") << "" << QStringList{"G1 10 20 14 140 3 36 10 20", "G3 1 5 0 0 0 0 1 5"};
    // Without dates the April receipt joins in: 14 + 1 = 15 pieces and 140 + 10 = 150.
    QTest::newRow("no period") << "noperiod" << QStringList{"G1 10 20 15 150 3 36 10 20", "G3 1 5 0 0 0 0 1 5"};
    // Adds the unaudited receipt, and with it G2, which has no stock row and appears through its
    // document alone.
    QTest::newRow("audit filter cleared") << "allstates" << QStringList{"G1 10 20 14 140 3 36 10 20", "G2 0 0 4 40 0 0 0 0", "G3 1 5 0 0 0 0 1 5"};
    // G1 and G3 stay listed for their stock although none of their documents passes the filter.
    QTest::newRow("unaudited only") << "unaudited" << QStringList{"G1 10 20 0 0 0 0 10 20", "G2 0 0 4 40 0 0 0 0", "G3 1 5 0 0 0 0 1 5"};
    // Leaves out I2 of the 31st: 14 - 2 = 12 pieces, 140 - 20 = 120.
    QTest::newRow("to-day whole: up to 3-30 drops the 31st") << "to30" << QStringList{"G1 10 20 12 120 3 36 10 20", "G3 1 5 0 0 0 0 1 5"};
    // Leaves out I1 of 1 March: 14 - 5 = 9 pieces, 140 - 50 = 90.
    QTest::newRow("from 3-02") << "from02" << QStringList{"G1 10 20 9 90 3 36 10 20", "G3 1 5 0 0 0 0 1 5"};
    // Leaves I5 alone on the receiving side, 7 pieces for 70; the issue of 3 is untouched.
    QTest::newRow("stock-in type limits receipts only") << "intype" << QStringList{"G1 10 20 7 70 3 36 10 20", "G3 1 5 0 0 0 0 1 5"};
    // The only issue has the excluded type, so the issued figures drop to 0 while receipts stay.
    QTest::newRow("stock-out type none-of") << "outtype" << QStringList{"G1 10 20 14 140 0 0 10 20", "G3 1 5 0 0 0 0 1 5"};
    // Stock is now W1's 8 at cost 2 = 16. The issue was made from W2 and drops out.
    QTest::newRow("warehouse W1: stock by name now, documents by stored name") << "w1"
        << QStringList{"G1 10 20 14 140 0 0 8 16", "G3 1 5 0 0 0 0 1 5"};
    QTest::newRow("goods code") << "g3" << QStringList{"G3 1 5 0 0 0 0 1 5"};
    QTest::newRow("goods name: stock rows and lines of that goods only") << "name" << QStringList{"G1 10 20 14 140 3 36 10 20"};
    // In W2, G1 has no opening stock and no receipts, only the issue of 3 for 36 and a stock of 2
    // at cost 2 = 4.
    QTest::newRow("goods name and warehouse W2") << "namew2" << QStringList{"G1 0 0 0 0 3 36 2 4"};
}

// setting names one change to the default criteria. The default of 14 received is 5 + 2 + 7, so
// the voided I2 is counted. Stock is the quantity stored now, not a computed balance: opening 10 +
// 14 - 3 would give 21, while the sheet shows 10.
void TestStockViews::balanceSheet()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, rows);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    warehouse(db, "W1", "一号库");
    warehouse(db, "W2", "二号库");
    goods(db, "G1", "螺丝", 0, 0);
    goods(db, "G2", "螺母", 0, 0);
    goods(db, "G3", "垫片", 0, 0, "N", "01", 5);
    // The opening quantity is given by hand and need not agree with the stock or the documents;
    // each figure can thus be traced to its own source.
    stock(db, "G1", "W1", 8, 10);
    stock(db, "G1", "W2", 2, 0);
    stock(db, "G3", "W1", 1, 1);
    document(db, "sprk", "I1", QDate(2025, 3, 1), "一号库", "G1", 5, 50);
    // Half past eleven at night on the last day: a to-date compared as midnight would lose it.
    document(db, "sprk", "I2", QDate(2025, 3, 31), "一号库", "G1", 2, 20, "Y", "Y", QString(), QTime(23, 30));
    document(db, "spck", "O1", QDate(2025, 3, 15), "二号库", "G1", 3, 36, "Y", "N", "销售");
    // G2's only trace. It is unaudited, so G2 shows up just in the rows that admit unaudited
    // documents.
    document(db, "sprk", "I3", QDate(2025, 3, 10), "一号库", "G2", 4, 40, "N");
    document(db, "sprk", "I4", QDate(2025, 4, 1), "一号库", "G1", 1, 10);
    document(db, "sprk", "I5", QDate(2025, 3, 5), "一号库", "G1", 7, 70, "Y", "N", "退货");
    BalanceCriteria c;
    c.from = QDate(2025, 3, 1);
    c.to = QDate(2025, 3, 31);
    // Bounds are switched off by their flags; the dates set above stay in place.
    if (setting == "noperiod") c.fromOn = c.toOn = false;
    if (setting == "allstates") c.sfsh.clear();
    if (setting == "unaudited") c.sfsh = "N";
    if (setting == "to30") c.to = QDate(2025, 3, 30);
    if (setting == "from02") c.from = QDate(2025, 3, 2);
    if (setting == "intype") c.stockInTypes = "/退货/";
    if (setting == "outtype") c.stockOutTypes = "\\销售\\";
    if (setting == "w1") c.warehouses = "一号库";
    if (setting == "g3") c.goods.spbh = "G3";
    // "namew2" matches here and on the next condition, so it combines the goods name with the
    // warehouse.
    if (setting == "name" || setting == "namew2") c.goods.spmc = "螺丝";
    if (setting == "namew2") c.warehouses = "二号库";
    // G1 at cost 2, G3 at cost 5.
    QCOMPARE(rowsOf(db, balanceQuery(db.dialect(), c),
                    {"spbh", "sumqcsl", "sumqcje", "sumrksl", "sumrkje", "sumcksl", "sumckje", "sumkcsl", "sumkcje"}),
             rows);
}

void TestStockViews::balanceRefusals_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("wh");
    QTest::addColumn<QString>("message");
    // All three texts are malformed and only the stock-in message is expected, which fixes the
    // order of checking: stock-in type, stock-out type, warehouse.
    QTest::newRow("stock-in type first") << "/a" << "b/" << "c/" << "入库类别不规范!";
    QTest::newRow("stock-out type") << "" << "b/" << "c/" << "出库类别不规范!";
    QTest::newRow("warehouse") << "" << "" << "\\c" << "仓库名称不规范!";
}

void TestStockViews::balanceRefusals()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QString, wh);
    QFETCH(QString, message);
    KV_FRESH_ACCOUNT_SET(a);
    BalanceCriteria c;
    c.stockInTypes = in;
    c.stockOutTypes = out;
    c.warehouses = wh;
    // A valid one-day period, so that nothing but the three texts can cause the refusal.
    c.from = c.to = QDate(2025, 3, 1);
    ScriptedDialogs dialogs;
    Tsp_kcjcd_frm form(a.db());
    // Goes through the form and not the query builder, to see the refusal become a single message
    // and a false result, with the sheet left empty.
    QVERIFY(!form.runQuery(c, &form));
    QCOMPARE(dialogs.texts(), QStringList{message});
    QCOMPARE(form.sheet->grid->rowCount(), 0);
}

void TestStockViews::stockOnHandForm()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    warehouse(db, "W1", "一号库");
    warehouse(db, "W2", "二号库");
    goods(db, "G1", "螺丝", 5, 0);     // below: green
    goods(db, "G2", "螺母", 0, 10);    // above: blue
    goods(db, "G3", "垫片", 0, 0);     // upper 0: never blue
    goods(db, "G4", "销钉", 0, 0);
    stock(db, "G1", "W1", 2);
    stock(db, "G2", "W1", 12);
    stock(db, "G3", "W2", 99);
    stock(db, "G4", "W2", 0);
    ScriptedDialogs dialogs;
    Tsp_spkc_frm form(db);
    form.resize(1100, 420);
    form.show();
    ListGrid *g = form.whole->grid;
    // Showing the form is enough to fill the 总仓库 tab; no search has been run.
    QCOMPARE(gridColumn(g, "spbh"), (QStringList{"G1", "G2", "G3", "G4"}));
    QCOMPARE(g->footerText("spbh", 1), QStringLiteral("4"));
    // 2 + 12 + 99 + 0 = 113.
    QCOMPARE(g->footerText("sumkcsl", 1), QStringLiteral("113"));
    auto colour = [&](int row) { return g->model()->data(g->model()->index(g->model()->displayRow(row), 0), Qt::ForegroundRole).value<QColor>(); };
    QCOMPARE(colour(0), QColor(0, 128, 0));
    QCOMPARE(colour(1), QColor(0, 0, 255));
    QVERIFY(!colour(2).isValid());
    // The quantity filter works on the fetched rows; the blank item shows them all again.
    form.whole->quantityFilter->setCurrentText("=0");
    // G4 has a stock row holding 0, so it is listed and found by this filter.
    QCOMPARE(gridColumn(g, "spbh"), QStringList{"G4"});
    form.whole->quantityFilter->setCurrentIndex(0);
    QCOMPARE(g->rowCount(), 4);
    form.grab().save(QDir::temp().filePath("kv_spkc_whole.png"));

    // 总仓库打印: the shipped template over the grid's rows, company and operator filled in.
    CurrentCompany.gsmc = QStringLiteral("科瓦公司");
    report::Template printed;
    report::Data data;
    // The hook copies both arguments, because they are looked at after print() has returned.
    report::ReportUi::instance().preview = [&](const report::Template &t, const report::Data &d) { printed = t; data = d; };
    form.whole->print->print();
    // Cleared before the checks, which may leave the function while the hook still refers to its
    // locals.
    report::ReportUi::instance().preview = nullptr;
    // The template starts out empty, so columns prove that the preview was reached.
    QVERIFY(!printed.columns.isEmpty());
    QCOMPARE(data.rows.size(), 4);
    QCOMPARE(data.memos.value("Memo100"), QStringLiteral("科瓦公司"));
    QCOMPARE(data.memos.value("Memo18"), QStringLiteral("管理员"));
    QCOMPARE(report::Renderer(printed, data).pageCount(), 1);

    // 导出 writes the tab's rows where the save dialog points.
    QTemporaryDir out;
    const QString csv = out.filePath("stock.csv");
    // Answers for the save dialog, set before the click: the path and the chosen file type.
    dialogs.files = {csv};
    dialogs.filterIndexes = {3};
    form.whole->exportButton->click();
    // Looks for exactly one file in the fresh directory; if that fails, the messages shown so far
    // explain why.
    QVERIFY2(QDir(out.path()).entryList(QDir::Files).size() == 1, qPrintable(dialogs.texts().join(" | ")));
    // Dropped so that the next comparison sees the warehouse refusal alone.
    dialogs.shown.clear();

    // 子仓库 opens when first shown; a malformed warehouse text is refused with nothing run.
    form.tabs->setCurrentIndex(1);
    QCOMPARE(form.perWarehouse->grid->rowCount(), 4);
    // The find form knows nothing of the tab: it hands its criteria to the callback, and confirm()
    // returns false when the search is refused.
    Tsp_spkc2_find_frm find(db, {false, true}, [&](const GoodsCriteria &c) { return form.searchPerWarehouse(c); }, &form);
    find.warehouseCombo->setCurrentText("一号库/");
    QVERIFY(!find.confirm());
    QCOMPARE(dialogs.texts(), QStringList{"仓库名称不规范!"});
    QCOMPARE(form.perWarehouse->grid->rowCount(), 4);
    find.warehouseCombo->setCurrentText("/二号库/");
    QVERIFY(find.confirm());
    // With both slashes the same kind of text is a valid list, and G3 and G4 are the goods kept in
    // 二号库.
    QCOMPARE(gridColumn(form.perWarehouse->grid, "spbh"), (QStringList{"G3", "G4"}));
    find.grab().save(QDir::temp().filePath("kv_spkc2_find.png"));
    form.grab().save(QDir::temp().filePath("kv_spkc_sub.png"));

    // An operator without rights: 全部, 查询 and 导出 disabled on both tabs.
    CurrentUser = Tsp_user{QStringLiteral("007"), QStringLiteral("张三"), QStringLiteral("06b6f4z_0/")};
    Tsp_spkc_frm limited(db);
    limited.show();
    QVERIFY(!limited.whole->allButton->isEnabled());
    QVERIFY(!limited.perWarehouse->findButton->isEnabled());
    // Rights are judged button by button: with this rights text the 子仓库 tab keeps its export while
    // its search is disabled.
    QVERIFY(limited.perWarehouse->exportButton->isEnabled());
    QVERIFY(!limited.whole->print->printAction()->isEnabled());
}

void TestStockViews::alarmAndBalanceForms()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    warehouse(db, "W1", "一号库");
    goods(db, "A1", "螺丝", 5, 0, "Y");
    goods(db, "A2", "螺母", 0, 3);
    stock(db, "A2", "W1", 4);
    // Dated today, because the find form opens on the current month.
    document(db, "sprk", "I1", QDate::currentDate(), "一号库", "A2", 4, 8);
    ScriptedDialogs dialogs;
    Tsp_kcbj_frm alarms(db);
    alarms.resize(1000, 360);
    alarms.show();
    // A1 has no stock row and still falls below its limit of 5.
    QCOMPARE(gridColumn(alarms.low->grid, "spbh"), QStringList{"A1"});
    QCOMPARE(alarms.low->grid->model()->data(alarms.low->grid->model()->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    // A2 holds 4 against an upper limit of 3.
    alarms.tabs->setCurrentIndex(1);
    QCOMPARE(gridColumn(alarms.high->grid, "spbh"), QStringList{"A2"});
    alarms.grab().save(QDir::temp().filePath("kv_kcbj.png"));

    Tsp_kcjcd_frm sheet(db);
    sheet.resize(1200, 360);
    sheet.show();
    // Unlike the stock lists, the balance sheet opens empty and waits for a query.
    QCOMPARE(sheet.sheet->grid->rowCount(), 0);
    Tsp_kcjcdfind_frm find(&sheet, &sheet);
    find.show();  // this month, both bounds ticked, 审核 "Y"
    QCOMPARE(find.auditCombo->currentText(), QStringLiteral("Y"));
    find.grab().save(QDir::temp().filePath("kv_kcjcd_find.png"));
    QVERIFY(find.confirm());
    QCOMPARE(gridColumn(sheet.sheet->grid, "spbh"), QStringList{"A2"});
    QCOMPARE(sheet.sheet->grid->displayText(0, "sumrksl"), QStringLiteral("4"));
    QCOMPARE(sheet.sheet->grid->footerText("sumrkje", 1), QStringLiteral("8"));
    find.hide();
    sheet.grab().save(QDir::temp().filePath("kv_kcjcd.png"));
    // Nothing above may have raised a message, not even one without effect on the rows.
    QVERIFY(dialogs.texts().isEmpty());
}

void TestStockViews::findFormGoodsCode_data()
{
    QTest::addColumn<bool>("balance");  // the balance sheet's find form, else 商品库存信息's
    QTest::addColumn<bool>("choose");   // 选中 on A2, else the picker closed without a choice
    QTest::addColumn<QString>("expected");
    // The same two outcomes are tried on both find forms, which share pickGoods through their
    // common base.
    QTest::newRow("stock on hand, chosen") << false << true << "A2";
    QTest::newRow("stock on hand, closed") << false << false << "typed";
    QTest::newRow("balance sheet, chosen") << true << true << "A2";
    QTest::newRow("balance sheet, closed") << true << false << "typed";
}

// 商品编号's ▼: the goods picker in mode 5 puts the chosen code in the box; closed, the box keeps
// what was typed. Each showing of the form starts without a category.
void TestStockViews::findFormGoodsCode()
{
    QFETCH(bool, balance);
    QFETCH(bool, choose);
    QFETCH(QString, expected);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    goods(db, "A1", "螺丝", 0, 0);
    goods(db, "A2", "螺母", 0, 0);
    ScriptedDialogs dialogs;
    Tsp_kcjcd_frm sheet(db);
    std::unique_ptr<ViewFindForm> find;
    if (balance)
        find = std::make_unique<Tsp_kcjcdfind_frm>(&sheet, &sheet);
    else
        find = std::make_unique<Tsp_spkc1_find_frm>(db, GoodsFindForm::Options{}, [](const GoodsCriteria &) { return true; }, &sheet);
    find->show();
    find->codeEdit->setText("typed");
    bool picked = false;
    // Queued before pickGoods, which blocks while the picker is open; the timer fires inside the
    // picker's own event loop and acts as the operator there.
    QTimer::singleShot(0, [&] {
        auto *picker = find->findChild<Tsp_spselect_frm *>();
        // Closes whatever else is open so that pickGoods returns; the test then fails on its
        // checks and does not hang.
        if (!picker) {
            QApplication::activeModalWidget()->close();
            return;
        }
        if (!choose) {
            picker->reject();
            return;
        }
        for (int row = 0; row < picker->goodsGrid()->rowCount(); ++row)
            if (picker->goodsGrid()->value(row, "spbh").toString() == "A2")
                picker->goodsGrid()->setCurrentRow(row);
        picker->choose();
        // Choosing must also close the picker, so this is true only once it is hidden.
        picked = !picker->isVisible();
    });
    find->pickGoods();
    // The picker is hidden after use, not destroyed: it can still be found as a child of the find
    // form.
    QVERIFY(find->findChild<Tsp_spselect_frm *>());
    QCOMPARE(picked, choose);
    // The mode is handed over in the shared CallerCode array, whose first element still holds it
    // after the picker has closed.
    QCOMPARE(CallerCode.CallerCode[0], 5);
    QCOMPARE(find->codeEdit->text(), expected);

    // Sets a category so that hiding and showing the form has something to clear.
    find->setCategory("01", "五金");
    find->hide();
    find->show();
    QVERIFY(find->categoryEdit->text().isEmpty());
    QVERIFY(dialogs.texts().isEmpty());
}

QTEST_MAIN(TestStockViews)
#include "test_stock_views.moc"
