// Workbooks with formula cells, written as a spreadsheet program writes them, through the staff,
// partner and goods imports: each formula imports as the result it was saved with (numbers, texts,
// booleans, errors; Excel's "empty text" for "" as an empty cell), whether the sheet goes to the
// plain reader or (an old LABEL cell elsewhere in it) to FreeXL; a formula saved without its
// result, or a workbook whose every formula carries the "empty text" that a program which does not
// calculate stores, stops the run naming a row and column, and nothing of the run stays. Dates,
// times and percentages read as they always have, also where FreeXL cannot open the workbook.
#include "formulabook.h"
#include "masterdata/goods/master/goodsimport.h"
#include "masterdata/partners/partnerimport.h"
#include "masterdata/staff/staffimport.h"
#include "platform/workbook.h"
#include "platform/xlsread.h"
#include "masterlist/listtest.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using formulabook::Cell;
using Sheet = QList<QList<Cell>>;

namespace {

// The header row, then the data rows; with `viaFreeXL` a LABEL cell right of the layout sends the
// sheet to FreeXL (the plain reader leaves old labels to it).
Sheet book(int columns, const Sheet &rows, bool viaFreeXL)
{
    Sheet s;
    QList<Cell> header;
    for (int c = 1; c <= columns; ++c)
        header << formulabook::text(QStringLiteral("列%1").arg(c));
    s << header;
    for (QList<Cell> r : rows) {
        if (viaFreeXL) {
            while (r.size() < columns)
                r << Cell{};
            r << formulabook::label(QStringLiteral("旧式文字"));
        }
        s << r;
    }
    return s;
}

QString scalar(Database &db, const QString &sql, const QVariantList &p = {})
{
    return db.scalar(sql, p).toString();
}

int count(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

// The counter rows as text, to see that a run left them as they were.
QString counters(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("select dh, lsh, zhdh from sp_lsh order by dh"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString() + QLatin1Char('/') + q.value(2).toString();
    return out.join(QLatin1Char(';'));
}

template <class Importer> auto importBook(Database &db, const QString &path, bool autoNumber)
{
    masterlist::ImportOptions o;
    o.autoNumber = autoNumber;
    o.askDuplicateName = false;
    return listtest::importFile<Importer>(db, path, o, {});
}

} // namespace

class TestFormulaImports : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }

    void readerShowsStoredResults_data();
    void readerShowsStoredResults();
    void staffImport_data() { paths(); }
    void staffImport();
    void partnerImport_data() { paths(); }
    void partnerImport();
    void goodsImport_data() { paths(); }
    void goodsImport();
    void formulaWithoutResultStopsTheRun_data();
    void formulaWithoutResultStopsTheRun();
    void emptyTextBesideCalculatedResults_data();
    void emptyTextBesideCalculatedResults();
    void uncalculatedWorkbookNamesItsFirstFormula_data();
    void uncalculatedWorkbookNamesItsFirstFormula();
    void datesTimesAndPercentages_data();
    void datesTimesAndPercentages();

private:
    // The reading paths: the plain reader, or FreeXL with the formulas read over its cells; the
    // Workbook stream padded as Excel writes it, or short in the mini stream.
    void paths()
    {
        QTest::addColumn<bool>("viaFreeXL");
        QTest::addColumn<bool>("pad");
        QTest::newRow("plain reader") << false << true;
        QTest::newRow("FreeXL with our formulas") << true << true;
        QTest::newRow("plain reader, short stream") << false << false;
        QTest::newRow("FreeXL, short stream") << true << false;
    }
};

void TestFormulaImports::readerShowsStoredResults_data()
{
    paths();
}

void TestFormulaImports::readerShowsStoredResults()
{
    QFETCH(bool, viaFreeXL);
    QFETCH(bool, pad);
    using namespace formulabook;
    // D3 is "" as Excel saves it, A6 a formula saved without a result; B6 holds "empty text" as a
    // program that does not calculate saves =1+2, but beside calculated results it is "" too.
    const Sheet rows{{formula(3), formula(QStringLiteral("甲乙")), sharedFormula(QStringLiteral("共享")), formulaBool(true)},
                     {formulaBool(false), formulaError(0x07), formulaError(0x2A), emptyString()},
                     {formula(2.5), boolean(true), error(0x0F), formula(QStringLiteral(" 两边空格 "))},
                     {formula(-1e20), formula(QStringLiteral("L").repeated(300)), text(QStringLiteral("文字")), number(7)},
                     {formulaNoResult(), uncalculated(), Cell{}, number(8)}};
    const QString path = write(m_dir.filePath(QStringLiteral("reader.xls")), book(4, rows, viaFreeXL), pad);
    // The plain reader takes the sheet unless it holds an old label; FreeXL then reads it, and the
    // formulas are read over its cells.
    std::string plain;
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QCOMPARE(readPlainWorkbook(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), plain), !viaFreeXL);
    WorkbookSheet sheet;
    QString error;
    QVERIFY2(sheet.open(path, &error), qPrintable(error));
    const QList<QStringList> expected{{QStringLiteral("3"), QStringLiteral("甲乙"), QStringLiteral("共享"), QStringLiteral("TRUE")},
                                      {QStringLiteral("FALSE"), QStringLiteral("#DIV/0!"), QStringLiteral("#N/A"), QString()},
                                      {QStringLiteral("2.5"), QStringLiteral("TRUE"), QStringLiteral("#VALUE!"), QStringLiteral("两边空格")},
                                      {QStringLiteral("-1e+20"), QStringLiteral("L").repeated(300), QStringLiteral("文字"), QStringLiteral("7")},
                                      {QString(), QString(), QString(), QStringLiteral("8")}};
    QCOMPARE(sheet.rows(), 6);
    for (int r = 0; r < expected.size(); ++r)
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(sheet.cell(r + 2, c + 1), expected[r][c]);
            // Only the formula without a result (A6) has no value the sheet shows.
            QCOMPARE(sheet.hasValue(r + 2, c + 1), !(r == 4 && c == 0));
        }
    if (viaFreeXL)
        QCOMPARE(sheet.cell(2, 5), QStringLiteral("旧式文字"));  // FreeXL's own cells stay
}

void TestFormulaImports::staffImport()
{
    QFETCH(bool, viaFreeXL);
    QFETCH(bool, pad);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    db.exec(QStringLiteral("insert into sp_bmb (bmbh, bmmc) values ('00000001', '销售部')"));
    using namespace formulabook;
    // Number, department and post from formulas; a staff row whose number and name are both formulas.
    const Sheet rows{{formula(1001), formula(2002), formula(QStringLiteral("销售部")), formulaBool(true), formulaError(0x2A)},
                     {text(QStringLiteral("X2")), formula(QStringLiteral("李四")), Cell{}, formula(3.5), Cell{}}};
    const QString path = write(m_dir.filePath(QStringLiteral("staff.xls")), book(5, rows, viaFreeXL), pad);
    const auto run = importBook<staff::StaffImporter>(db, path, false);
    QCOMPARE(run.out.message, QStringLiteral("数据导入成功!"));
    QSqlQuery q = db.exec(QStringLiteral("select rybh, ryxm, bmbh, rybm, ryzw, rybz from sp_ryb order by rybh"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1001"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("2002"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("00000001"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("销售部"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("TRUE"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("#N/A"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("X2"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("李四"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("3.5"));
    QVERIFY(!q.next());
}

void TestFormulaImports::partnerImport()
{
    QFETCH(bool, viaFreeXL);
    QFETCH(bool, pad);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    db.exec(QStringLiteral("insert into sp_wldwflb (flbh, flmc) values ('00000001', '华东客户')"));
    db.exec(QStringLiteral("insert into sp_jzfsb (jzfs) values ('现金')"));
    using namespace formulabook;
    QList<Cell> row{formula(QStringLiteral("DW9")), formula(QStringLiteral("甲公司")), formula(QStringLiteral("华东客户")),
                    formula(QStringLiteral("上海路1号")), formula(21000001), Cell{}, formula(200000)};
    row << Cell{} << Cell{} << Cell{} << Cell{} << formula(QStringLiteral("现金")) << formulaBool(false) << Cell{}
        << formulaError(0x07) << formula(QStringLiteral("王经理")) << formula(13800000000.0) << Cell{} << Cell{}
        << formula(QStringLiteral("男")) << Cell{};
    const QString path = write(m_dir.filePath(QStringLiteral("partners.xls")), book(21, {row}, viaFreeXL), pad);
    const auto run = importBook<partners::PartnerImporter>(db, path, false);
    QCOMPARE(run.out.message, QStringLiteral("数据导入成功!"));
    QSqlQuery q = db.exec(QStringLiteral("select wldwbh, wldwmc, flbh, dz, dh, yb, jzfs, jyzt, bz from sp_wldwb"));
    QVERIFY(q.next());
    const QStringList expected{QStringLiteral("DW9"), QStringLiteral("甲公司"), QStringLiteral("00000001"), QStringLiteral("上海路1号"),
                               QStringLiteral("21000001"), QStringLiteral("200000"), QStringLiteral("现金"), QStringLiteral("FALSE"),
                               QStringLiteral("#DIV/0!")};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(q.value(i).toString(), expected[i]);
    QCOMPARE(scalar(db, QStringLiteral("select lxdh from sp_wldw_lxrb where xm = '王经理' and xb = '男'")), QStringLiteral("13800000000"));
}

void TestFormulaImports::goodsImport()
{
    QFETCH(bool, viaFreeXL);
    QFETCH(bool, pad);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    using namespace formulabook;
    // Code, name and unit from formulas; cost price =1+2 saved as 3; limits and prices as numbers.
    const Sheet rows{{formula(QStringLiteral("G1")), formula(QStringLiteral("螺丝")), formula(QStringLiteral("M3")), Cell{},
                      formula(QStringLiteral("个")), formula(2), formula(10), formula(3), formula(2.25), formula(4.5),
                      formula(6901234567892.0), formulaBool(true)}};
    const QString path = write(m_dir.filePath(QStringLiteral("goods.xls")), book(12, rows, viaFreeXL), pad);
    goods::ImportOptions o;
    o.autoNumber = false;
    o.askDuplicateName = false;
    const auto run = listtest::importFile<goods::GoodsImporter>(db, path, o, {});
    QCOMPARE(run.out.message, QStringLiteral("数据导入成功!"));
    QSqlQuery q = db.exec(QStringLiteral("select spbh, spmc, spgg, spdwmc, spkcxx, spkcsx, spcbj, spjj, spsj, sptxm, spbz from sp_spb"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("G1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("螺丝"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("M3"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("个"));
    QCOMPARE(q.value(4).toDouble(), 2.0);
    QCOMPARE(q.value(5).toDouble(), 10.0);
    QCOMPARE(q.value(6).toDouble(), 3.0);
    QCOMPARE(q.value(7).toDouble(), 2.25);
    QCOMPARE(q.value(8).toDouble(), 4.5);
    QCOMPARE(q.value(9).toString(), QStringLiteral("6901234567892"));
    QCOMPARE(q.value(10).toString(), QStringLiteral("TRUE"));
}

void TestFormulaImports::formulaWithoutResultStopsTheRun_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("viaFreeXL");
    QTest::addColumn<bool>("emptyText");  // the formula saved with "empty text" (=1+2 uncalculated), else with no result
    QTest::addColumn<int>("column");      // of that formula, in the third data row
    QTest::addColumn<QString>("message");
    for (bool freexl : {false, true}) {
        for (bool empty : {false, true}) {
            const QString path = QLatin1String(freexl ? " via FreeXL" : "") + QLatin1String(empty ? ", empty text" : "");
            // The formula is the workbook's only one: with "empty text" the workbook was saved
            // uncalculated.
            auto message = [&](const char *cell, int column) {
                return QStringLiteral("Excel表第4行第%1列(%2)的公式").arg(column).arg(QLatin1String(cell))
                    + (empty ? QStringLiteral("没有计算结果,这个文件里的公式都没有计算过,请在Excel中重新计算并保存,或者把公式粘贴为数值后再导入!")
                             : QStringLiteral("没有保存计算结果,请在Excel中打开这个文件,重新计算并保存后再导入!"));
            };
            QTest::addRow("staff name%s", qPrintable(path)) << QStringLiteral("staff") << freexl << empty << 2 << message("B4", 2);
            QTest::addRow("staff post%s", qPrintable(path)) << QStringLiteral("staff") << freexl << empty << 4 << message("D4", 4);
            QTest::addRow("partner contact%s", qPrintable(path)) << QStringLiteral("partners") << freexl << empty << 16
                                                                 << message("P4", 16);
            QTest::addRow("goods cost price%s", qPrintable(path)) << QStringLiteral("goods") << freexl << empty << 8 << message("H4", 8);
            QTest::addRow("goods code and name%s", qPrintable(path)) << QStringLiteral("goods") << freexl << empty << 1
                                                                     << message("A4", 1);
        }
    }
}

void TestFormulaImports::formulaWithoutResultStopsTheRun()
{
    QFETCH(QString, member);
    QFETCH(bool, viaFreeXL);
    QFETCH(bool, emptyText);
    QFETCH(int, column);
    QFETCH(QString, message);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    using namespace formulabook;
    // Two good rows, then the one whose cell has no stored result (as the only content of the row
    // when it is column 1 of goods: code and name are then both unknown), then a good row.
    const int columns = member == QLatin1String("partners") ? 21 : member == QLatin1String("goods") ? 12 : 5;
    auto good = [&](int n) {
        QList<Cell> r{text(QStringLiteral("C%1").arg(n)), text(QStringLiteral("名称%1").arg(n))};
        if (member == QLatin1String("goods"))
            r << Cell{} << Cell{} << text(QStringLiteral("个"));
        while (r.size() < columns)
            r << Cell{};
        return r;
    };
    QList<Cell> broken = good(3);
    broken[column - 1] = emptyText ? uncalculated() : formulaNoResult();
    if (column == 1)
        broken[1] = Cell{};
    const Sheet rows{good(1), good(2), broken, good(4)};
    const QString path = write(m_dir.filePath(QStringLiteral("broken.xls")), book(columns, rows, viaFreeXL));
    const QString countersBefore = counters(db);
    QString outcome;
    // The numbers are drawn, so a run that stayed would move the counter.
    if (member == QLatin1String("staff")) {
        outcome = importBook<staff::StaffImporter>(db, path, true).out.message;
    } else if (member == QLatin1String("partners")) {
        outcome = importBook<partners::PartnerImporter>(db, path, true).out.message;
    } else {
        goods::ImportOptions o;
        o.askDuplicateName = false;
        outcome = listtest::importFile<goods::GoodsImporter>(db, path, o, {}).out.message;
    }
    QCOMPARE(outcome, message);
    QCOMPARE(count(db, QStringLiteral("sp_ryb")), 0);
    QCOMPARE(count(db, QStringLiteral("sp_wldwb")), 0);
    QCOMPARE(count(db, QStringLiteral("sp_wldw_lxrb")), 0);
    QCOMPARE(count(db, QStringLiteral("sp_spb")), 0);
    QCOMPARE(counters(db), countersBefore);
}

void TestFormulaImports::emptyTextBesideCalculatedResults_data()
{
    QTest::addColumn<bool>("viaFreeXL");
    QTest::addColumn<QString>("calculated");  // the kind of the one calculated result in the workbook
    for (bool freexl : {false, true}) {
        for (const char *kind : {"number", "text", "boolean", "error"})
            QTest::addRow("%s%s", kind, freexl ? " via FreeXL" : "") << freexl << QString::fromLatin1(kind);
    }
}

// Excel saves =IF(...,"",...) whose value is "" with the result "empty text": beside any one
// calculated result (numbers, texts, booleans, errors alike) that is an empty cell, imported as such.
void TestFormulaImports::emptyTextBesideCalculatedResults()
{
    QFETCH(bool, viaFreeXL);
    QFETCH(QString, calculated);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    using namespace formulabook;
    const Cell result = calculated == QLatin1String("number") ? formula(12)
                      : calculated == QLatin1String("text")   ? formula(QStringLiteral("经理"))
                      : calculated == QLatin1String("boolean") ? formulaBool(true)
                                                               : formulaError(0x2A);
    // Department, post and remark are "" as Excel saves it; the post of the second row is the one
    // calculated result.
    const Sheet rows{{text(QStringLiteral("R1")), text(QStringLiteral("王五")), emptyString(), emptyString(), emptyString()},
                     {text(QStringLiteral("R2")), text(QStringLiteral("李四")), emptyString(), result, emptyString()}};
    const QString path = write(m_dir.filePath(QStringLiteral("calculated.xls")), book(5, rows, viaFreeXL));
    const auto run = importBook<staff::StaffImporter>(db, path, false);
    QCOMPARE(run.out.message, QStringLiteral("数据导入成功!"));
    QSqlQuery q = db.exec(QStringLiteral("select rybh, ryxm, bmbh, rybm, ryzw, rybz from sp_ryb order by rybh"));
    const QString shown = calculated == QLatin1String("number") ? QStringLiteral("12")
                        : calculated == QLatin1String("text")   ? QStringLiteral("经理")
                        : calculated == QLatin1String("boolean") ? QStringLiteral("TRUE")
                                                                 : QStringLiteral("#N/A");
    const QList<QStringList> expected{{QStringLiteral("R1"), QStringLiteral("王五"), QString(), QString(), QString(), QString()},
                                      {QStringLiteral("R2"), QStringLiteral("李四"), QString(), QString(), shown, QString()}};
    for (const QStringList &e : expected) {
        QVERIFY(q.next());
        for (int i = 0; i < e.size(); ++i)
            QCOMPARE(q.value(i).toString(), e[i]);
    }
    QVERIFY(!q.next());
}

void TestFormulaImports::uncalculatedWorkbookNamesItsFirstFormula_data()
{
    QTest::addColumn<bool>("viaFreeXL");
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("cell");  // the one the message names
    for (bool freexl : {false, true}) {
        const char *path = freexl ? " via FreeXL" : "";
        // Code and name both uncalculated: the code comes first in the sheet, though the import
        // reads the name first.
        QTest::addRow("code before name%s", path) << freexl << 0 << QStringLiteral("第3行第1列(A3)");
        // A column the import does not read is no less a formula of the uncalculated workbook.
        QTest::addRow("right of the layout%s", path) << freexl << 1 << QStringLiteral("第2行第6列(F2)");
        // A formula saved without any result does not make the workbook a calculated one.
        QTest::addRow("beside a formula without a result%s", path) << freexl << 2 << QStringLiteral("第3行第3列(C3)");
    }
}

// A workbook whose every formula carries "empty text" was saved by a program that does not
// calculate: the run stops naming the first such formula of the sheet, and stores nothing.
void TestFormulaImports::uncalculatedWorkbookNamesItsFirstFormula()
{
    QFETCH(bool, viaFreeXL);
    QFETCH(int, layout);
    QFETCH(QString, cell);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    using namespace formulabook;
    Sheet rows{{text(QStringLiteral("R1")), text(QStringLiteral("王五")), Cell{}, Cell{}, Cell{}},
               {text(QStringLiteral("R2")), text(QStringLiteral("李四")), Cell{}, Cell{}, Cell{}},
               {text(QStringLiteral("R3")), text(QStringLiteral("赵六")), Cell{}, uncalculated(), Cell{}}};
    if (layout == 0) {
        rows[1][0] = uncalculated();
        rows[1][1] = uncalculated();
    } else if (layout == 1) {
        rows[0] << uncalculated();
        rows[1][1] = uncalculated();
    } else {
        rows[1][2] = uncalculated();
        rows[1][3] = formulaNoResult();
    }
    const QString path = write(m_dir.filePath(QStringLiteral("uncalculated.xls")), book(6, rows, viaFreeXL));
    const QString countersBefore = counters(db);
    const auto run = importBook<staff::StaffImporter>(db, path, false);
    QCOMPARE(run.out.message, QStringLiteral("Excel表") + cell
                                  + QStringLiteral("的公式没有计算结果,这个文件里的公式都没有计算过,请在Excel中重新计算并保存,"
                                                   "或者把公式粘贴为数值后再导入!"));
    QCOMPARE(count(db, QStringLiteral("sp_ryb")), 0);
    QCOMPARE(counters(db), countersBefore);
}

void TestFormulaImports::datesTimesAndPercentages_data()
{
    QTest::addColumn<bool>("pad");
    QTest::addColumn<bool>("charts");  // a chart embedded in each sheet
    QTest::addColumn<int>("damage");   // 0 none, 1 the shared strings cut short, 2 the file cut in half
    QTest::newRow("as Excel saves it") << true << false << 0;
    QTest::newRow("short stream") << false << false << 0;
    QTest::newRow("charts in the sheets") << true << true << 0;
    QTest::newRow("shared strings damaged") << true << false << 1;
    QTest::newRow("cut in half") << true << false << 2;
}

// A workbook as Excel saves it with dates, times and percentages on its first sheet, which has a
// Chinese name, among four sheets; one of its texts is empty, which FreeXL refuses (it then opens
// the file "successfully" without a handle), as it refuses a chart embedded in a sheet. It imports
// with its values; the dates and times as the reader has always given them. Damaged copies get
// the message that the file is no workbook.
void TestFormulaImports::datesTimesAndPercentages()
{
    QFETCH(bool, pad);
    QFETCH(bool, charts);
    QFETCH(int, damage);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    using namespace formulabook;
    Book b;
    b.charts = charts;
    b.sheets = QStringList{QStringLiteral("商品资料"), QStringLiteral("Sheet2"), QStringLiteral("说明"), QStringLiteral("Sheet4")};
    b.formats = {{164, QStringLiteral("yyyy\"年\"m\"月\"d\"日\"")}, {165, QStringLiteral("0.0%")},
                 {166, QStringLiteral("h\"时\"mm\"分\"")}};
    // Code, name, spec (a date), category, unit, limits, cost (a percentage), purchase and sale
    // prices (percentages), barcode, remark (a date and time, a time).
    const Sheet rows{{text(QStringLiteral("G1")), text(QStringLiteral("螺丝")), formatted(46000, 164), Cell{}, text(QStringLiteral("个")),
                      formatted(2, 0), formatted(10, 0), formatted(0.25, 9), formatted(1.25, 10), formatted(0.35, 165),
                      text(QStringLiteral("6901")), formatted(46000.75, 22)},
                     {text(QStringLiteral("G2")), text(QStringLiteral("垫片")), formatted(45658, 14), text(QString()),
                      text(QStringLiteral("个")), Cell{}, Cell{}, Cell{}, Cell{}, Cell{}, Cell{}, formatted(0.5, 166)},
                     {text(QStringLiteral("G3")), text(QStringLiteral("时间")), formatted(0.75, 20), Cell{}, text(QStringLiteral("个")),
                      Cell{}, Cell{}, Cell{}, Cell{}, Cell{}, Cell{}, formatted(60, 15)}};
    Sheet sheet{texts({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("规格"), QStringLiteral("分类"), QStringLiteral("单位"),
                       QStringLiteral("下限"), QStringLiteral("上限"), QStringLiteral("成本价"), QStringLiteral("进价"), QStringLiteral("售价"),
                       QStringLiteral("条码"), QStringLiteral("备注")})};
    sheet << rows;
    QByteArray stream = workbookStream(sheet, pad, b);
    if (damage == 1) {
        // The shared strings claim one string more than they hold.
        qsizetype at = 0;
        while (at + 4 <= stream.size() && (uchar(stream[at]) | uchar(stream[at + 1]) << 8) != 0x00FC)
            at += 4 + (uchar(stream[at + 2]) | uchar(stream[at + 3]) << 8);
        QVERIFY(at + 12 <= stream.size());
        stream[at + 8] = char(stream[at + 8] + 1);
    }
    QByteArray file = compoundFile(stream);
    if (damage == 2) {
        file.truncate(file.size() / 2);
    }
    const QString path = m_dir.filePath(QStringLiteral("dates.xls"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
    }
    // FreeXL cannot read it (the empty text): what it is read with is the plain reader.
    std::string freexl;
    QVERIFY(!readWorkbookCellsFreeXL(QFile::encodeName(path).constData(), freexl));
    goods::ImportOptions o;
    o.autoNumber = false;
    o.askDuplicateName = false;
    const auto run = listtest::importFile<goods::GoodsImporter>(db, path, o, {});
    if (damage) {
        QCOMPARE(run.out.message, kNotWorkbookMessage);
        QCOMPARE(count(db, QStringLiteral("sp_spb")), 0);
        return;
    }
    QCOMPARE(run.out.message, QStringLiteral("数据导入成功!"));
    QSqlQuery q = db.exec(QStringLiteral("select spbh, spgg, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, sptxm, spbz from sp_spb order by spbh"));
    const QList<QStringList> expected{
        {QStringLiteral("G1"), QStringLiteral("2025-12-09"), QString(), QStringLiteral("2"), QStringLiteral("10"), QStringLiteral("0.25"),
         QStringLiteral("1.25"), QStringLiteral("0.35"), QStringLiteral("6901"), QStringLiteral("2025-12-09 18:00:00")},
        {QStringLiteral("G2"), QStringLiteral("2025-01-01"), QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("0"), QStringLiteral("0"), QString(), QStringLiteral("12:00:00")},
        {QStringLiteral("G3"), QStringLiteral("18:00:00"), QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
         QStringLiteral("0"), QStringLiteral("0"), QString(), QStringLiteral("1900-02-29")}};
    for (const QStringList &e : expected) {
        QVERIFY(q.next());
        for (int i = 0; i < e.size(); ++i) {
            const QVariant v = q.value(i);
            QCOMPARE(i >= 3 && i <= 7 ? QString::number(v.toDouble()) : v.toString(), e[i]);
        }
    }
    QVERIFY(!q.next());
}

QTEST_GUILESS_MAIN(TestFormulaImports)
#include "test_formula_imports.moc"
