// The goods import over real .xls workbooks (written by pelmaro's xls writer, read back through
// FreeXL): all rows or none, checks per row, masks, and bad workbooks.
#include "goodsfixture.h"
#include "masterdata/goods/master/goodsimport.h"
#include "package/export.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kv;
using namespace kv::goods;
using goodstest::count;

namespace {

// The order of these titles is the column order of the workbook. row() fills its twelve texts by
// position, so a change here has to be made there too.
const QStringList kHeader{"商品编号", "商品名称", "商品规格", "分类名称", "库存单位", "库存下限", "库存上限",
                          "成本价",   "进价",     "售价",     "条形码",   "备注"};

// Writes a workbook: the header and the given rows (twelve texts each; numbers stay numbers).
QString workbook(const QTemporaryDir &dir, const QString &name, const QList<QStringList> &rows)
{
    // Builds the table column by column from the header, adds the rows as they are, writes the
    // file into the test's temporary folder and returns its path for importFile().
    pelmaro::ExportTable t;
    for (const QString &h : kHeader) {
        pelmaro::ExportColumn c;
        c.title = h;
        // Limits and prices are marked as numeric, while codes and barcodes stay text. A text such
        // as abc in a numeric column must still reach the importer, because the "lower text" row
        // expects to be refused for it.
        c.numeric = h == QStringLiteral("库存下限") || h == QStringLiteral("库存上限") || h == QStringLiteral("成本价")
                 || h == QStringLiteral("进价") || h == QStringLiteral("售价");
        t.columns << c;
    }
    t.rows = rows;
    const QString path = dir.filePath(name);
    pelmaro::writeXls(path, t);
    return path;
}

// Gives one sheet row in header order. Specification, barcode and remark are fixed, and the three
// prices may be left out and are then empty cells.
QStringList row(const char *code, const char *name, const char *category, const char *unit, const char *lower,
                const char *upper, const char *cost = "", const char *buy = "", const char *sell = "")
{
    return {QString::fromUtf8(code), QString::fromUtf8(name), QStringLiteral("规格"), QString::fromUtf8(category),
            QString::fromUtf8(unit), QString::fromUtf8(lower), QString::fromUtf8(upper), QString::fromUtf8(cost),
            QString::fromUtf8(buy), QString::fromUtf8(sell), QStringLiteral("690"), QStringLiteral("备注")};
}

// Opens the workbook and runs the importer over it. A file that cannot be opened comes back as an
// outcome carrying the reader's error, so a test can look at message in both cases. Questions are
// copied to asked if the caller passes a list.
ImportOutcome importFile(Database &db, const QString &path, bool autoNumber, QStringList *asked = nullptr,
                         QList<bool> answers = {})
{
    XlsSheet sheet;
    QString error;
    if (!sheet.open(path, &error)) {
        ImportOutcome o;
        o.message = error;
        return o;
    }
    ImportOptions o;
    o.autoNumber = autoNumber;
    // snMask rounds quantities and djMask rounds prices, so 1.26 as a limit becomes 1.3 and 2.345
    // as a cost becomes 2.35.
    o.snMask = QStringLiteral("0.#");
    o.djMask = QStringLiteral("0.##");
    GoodsImporter importer(db, o);
    // The lambda holds references to this function's parameters, so the importer must finish
    // before the function returns. Replies are taken from the front, one per question, out of a
    // local copy of the list.
    importer.ask = [&](const QString &q) {
        if (asked)
            *asked << q;
        // With no replies left the answer is No, which for the duplicate name question means that
        // the row is imported after all.
        return answers.isEmpty() ? false : answers.takeFirst();
    };
    return importer.run(sheet);
}

} // namespace

// Tests that touch the database start from a fresh account set, so automatic codes begin at
// SP000001 again. Workbooks live in a QTemporaryDir, which deletes its folder when the test ends.
class TestGoodsImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }

    // Three rows go in and two goods come out. The blank row in the middle neither ends the import
    // nor uses up a number, since the row after it receives SP000002.
    void importsRowsRoundedAndNumbered()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        QTemporaryDir dir;
        const QString path = workbook(dir, QStringLiteral("goods.xls"),
                                      {row("", "螺钉", "螺丝", "个", "1.26", "5", "2.345", "", "7"),
                                       row("", "", "", "", "9", "9"),  // empty code and name: skipped
                                       row("X9", "锤", "", "KG", "", "", "", "3.999", "")});
        const ImportOutcome out = importFile(db, path, true);
        QCOMPARE(out.message, QStringLiteral("数据导入成功!"));
        QVERIFY(out.committed);
        QCOMPARE(out.rows.size(), 2);
        // Sorted by code, which with automatic numbering is also the order of the sheet, so the
        // two q.next() steps meet the rows in the order they were written.
        QSqlQuery q = db.exec(QStringLiteral("select spbh, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, sptxm, spbz, spty, spdwmc "
                                             "from sp_spb order by spbh"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("SP000001"));
        // The sheet names the category and the importer looks up its code. Both are stored with
        // the goods.
        QCOMPARE(q.value(1).toString(), QStringLiteral("000000010001"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("螺丝"));
        QCOMPARE(q.value(3).toDouble(), 1.3);   // quantity mask 0.#
        QCOMPARE(q.value(5).toDouble(), 2.35);  // price mask 0.##, halves away from zero
        QCOMPARE(q.value(6).toDouble(), 0.0);   // empty price
        QCOMPARE(q.value(7).toDouble(), 7.0);
        QCOMPARE(q.value(8).toString(), QStringLiteral("690"));
        QCOMPARE(q.value(10).toString(), QStringLiteral("N"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("SP000002"));  // column 1 ignored
        QCOMPARE(q.value(1).toString(), QString());
        QCOMPARE(q.value(6).toDouble(), 4.0);
        QCOMPARE(q.value(11).toString(), QStringLiteral("kg"));  // the unit's row as it writes it, not as typed
        QVERIFY(!q.next());
        // The counter keeps the last number issued as plain text without the prefix or leading
        // zeros, so SP000002 leaves 2.
        QCOMPARE(db.scalar(QStringLiteral("select lsh from sp_lsh where dh = 'SPBH'")).toString(), QStringLiteral("2"));
    }

    // Codes on file are skipped wherever they fall, letter case aside, also past the first few
    // hundred codes of the run; the counter ends on the last code issued.
    void autoNumberingSkipsCodesOnFile()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        // Counted before anything is inserted, so the later total does not depend on what the seed
        // holds.
        const int before = count(db, QStringLiteral("sp_spb"));
        for (const char *code : {"SP000003", "sp000510", "Sp000700"})
            db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, '个', 'N')"),
                    {QString::fromUtf8(code), QStringLiteral("在册") + QString::fromUtf8(code)});
        QList<QStringList> rows;
        // The names differ by their number, so no row raises the duplicate name question. The
        // pointer from qPrintable() is valid until the end of the statement, and row() copies the
        // text before that.
        for (int i = 0; i < 700; ++i)
            rows << row("", qPrintable(QStringLiteral("新货%1").arg(i)), "", "个", "", "");
        QTemporaryDir dir;
        const ImportOutcome out = importFile(db, workbook(dir, QStringLiteral("many.xls"), rows), true);
        QCOMPARE(out.message, QStringLiteral("数据导入成功!"));
        QCOMPARE(count(db, QStringLiteral("sp_spb")), before + 3 + 700);
        QCOMPARE(out.rows.first().value(QStringLiteral("spbh")).toString(), QStringLiteral("SP000001"));
        // The third row would have been SP000003, which is taken, so it moves on to 4. Over the
        // run 3, 510 and 700 are passed over: 700 rows plus 3 skipped codes end at 703.
        QCOMPARE(out.rows.at(2).value(QStringLiteral("spbh")).toString(), QStringLiteral("SP000004"));
        QCOMPARE(out.rows.last().value(QStringLiteral("spbh")).toString(), QStringLiteral("SP000703"));
        QCOMPARE(db.scalar(QStringLiteral("select lsh from sp_lsh where dh = 'SPBH'")).toString(), QStringLiteral("703"));
    }

    void refusedRowUndoesTheRun_data()
    {
        // Each data row breaks one rule and gives the exact message. The goods is named in it by
        // its name, or by its code when the name is what is missing.
        QTest::addColumn<QStringList>("bad");
        QTest::addColumn<bool>("autoNumber");
        QTest::addColumn<QString>("message");
        QTest::newRow("lower above upper") << row("", "坏", "", "个", "6", "5") << true << "商品名称为:坏的库存下限不能大于库存上限!";
        QTest::newRow("lower text") << row("", "坏", "", "个", "abc", "5") << true << "商品名称为:坏的库存下限不是小数类型!";
        QTest::newRow("negative price") << row("", "坏", "", "个", "", "", "", "-1") << true << "商品名称为:坏的进价不能小于零!";
        QTest::newRow("unknown unit") << row("", "坏", "", "吨", "", "") << true
                                      << "商品名称为:坏的库存单位:吨不存在,请先将此库存单位加到商品单位信息界面中去!";
        QTest::newRow("no unit") << row("", "坏", "", "", "", "") << true << "商品名称为:坏的库存单位不能为空!";
        QTest::newRow("unknown category") << row("", "坏", "家具", "个", "", "") << true
                                          << "商品名称为:坏的分类名称:家具不存在,请先将此分类名称加到商品分类信息界面中去!";
        // The code alone keeps this from counting as a blank row. With both code and name empty it
        // would have been skipped without a message.
        QTest::newRow("no name") << row("C1", "", "", "个", "", "") << true << "商品编号为:C1的商品名称不能为空!";
        // Automatic numbering is off for this row and the next, because with it on the code column
        // is ignored and neither refusal could occur.
        QTest::newRow("no code") << row("", "坏", "", "个", "", "") << false << "商品名称为:坏的商品编号不能为空!";
        // A1 is not on file beforehand; it comes from the first row of the same workbook. The
        // check must therefore see rows of the running import, letter case aside.
        QTest::newRow("code taken") << row("a1", "坏", "", "个", "", "") << false << "系统已经存在一个商品编号为:a1的信息了!";
    }
    void refusedRowUndoesTheRun()
    {
        QFETCH(QStringList, bad);
        QFETCH(bool, autoNumber);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        QTemporaryDir dir;
        // The refused row is the last one: every row before it is undone with it.
        const QString path = workbook(dir, QStringLiteral("bad.xls"),
                                      {row("A1", "好一", "", "个", "5", "5"), row("A2", "好二", "", "盒", "", ""), bad});
        const ImportOutcome out = importFile(db, path, autoNumber);
        QCOMPARE(out.message, message);
        QVERIFY(!out.committed);
        QCOMPARE(count(db, QStringLiteral("sp_spb")), 0);
        // The counter is part of the undo as well: numbers drawn for the two good rows leave no
        // trace.
        QCOMPARE(count(db, QStringLiteral("sp_lsh")), 0);
    }

    // The first row has no namesake yet, so three equal names raise two questions. Yes skips the
    // second row and No imports the third, which leaves two goods.
    void duplicateNameAsksAndSkips()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        QTemporaryDir dir;
        const QString path = workbook(dir, QStringLiteral("dup.xls"),
                                      {row("", "同名", "", "个", "", ""), row("", "同名", "", "个", "", ""), row("", "同名", "", "个", "", "")});
        QStringList asked;
        const ImportOutcome out = importFile(db, path, true, &asked, {true, false});
        QVERIFY(out.committed);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.first(), QStringLiteral("系统已经存在一个商品名称为:同名的信息了,系统将省略这条商品信息,确定吗?"));
        QCOMPARE(count(db, QStringLiteral("sp_spb")), 2);
    }

    // Names already on file are found without regard to case, among many other goods; a name
    // that only resembles one on file is imported without a question.
    void duplicateNameOnFileAsks()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        goodstest::seed(db);
        // Fills the table with fifty names, of which number 37 is Box箱. That also puts 旧7 on file,
        // which the last workbook row repeats.
        for (int i = 0; i < 50; ++i)
            db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spty) values (?, ?, '个', 'N')"),
                    {QStringLiteral("OLD%1").arg(i), i == 37 ? QStringLiteral("Box箱") : QStringLiteral("旧%1").arg(i)});
        const int before = count(db, QStringLiteral("sp_spb"));
        QTemporaryDir dir;
        const QString path = workbook(dir, QStringLiteral("onfile.xls"),
                                      {row("", "box箱", "", "个", "", ""), row("", "BOX箱", "", "个", "", ""),
                                       row("", "Box箱子", "", "个", "", ""), row("", "旧7", "", "个", "", "")});
        QStringList asked;
        // Three replies for three expected questions. All of them are Yes, so the three matching
        // rows are skipped, and a question about Box箱子 would show up in asked as a fourth.
        const ImportOutcome out = importFile(db, path, true, &asked, {true, true, true});
        QVERIFY(out.committed);
        QCOMPARE(asked, (QStringList{QStringLiteral("系统已经存在一个商品名称为:box箱的信息了,系统将省略这条商品信息,确定吗?"),
                                     QStringLiteral("系统已经存在一个商品名称为:BOX箱的信息了,系统将省略这条商品信息,确定吗?"),
                                     QStringLiteral("系统已经存在一个商品名称为:旧7的信息了,系统将省略这条商品信息,确定吗?")}));
        QCOMPARE(count(db, QStringLiteral("sp_spb")), before + 1);  // only Box箱子 is new
    }

    // No goods row means no commit and no message either, so an empty import can be told apart
    // from a refused one. The seed is left out because no row needs units or categories.
    void headerOnlyImportsNothing()
    {
        KV_FRESH_ACCOUNT_SET(a);
        QTemporaryDir dir;
        const ImportOutcome out = importFile(a.db(), workbook(dir, QStringLiteral("empty.xls"), {}), true);
        QVERIFY(!out.committed);
        QCOMPARE(out.message, QString());
        QCOMPARE(count(a.db(), QStringLiteral("sp_spb")), 0);
    }

    void badWorkbooksRefused()
    {
        KV_FRESH_ACCOUNT_SET(a);
        QTemporaryDir dir;
        // The name ends in .xls but the content is comma-separated text, so the refusal has to
        // come from reading the file and not from its extension.
        QFile f(dir.filePath(QStringLiteral("fake.xls")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("商品编号,商品名称\nA1,假\n");
        // Closing writes out the buffer; until then the reader could find the file empty.
        f.close();
        XlsSheet sheet;
        QString error;
        QVERIFY(!sheet.open(f.fileName(), &error));
        QCOMPARE(error, kv::kNotWorkbookMessage);
        QCOMPARE(count(a.db(), QStringLiteral("sp_spb")), 0);
    }

    void pathChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("message");
        // An empty message stands for an accepted path. The create column makes the file exist, so
        // that the extension rows are not answered with the missing file message.
        QTest::newRow("empty") << "" << false << "文件所在路径不能为空!";
        QTest::newRow("missing") << "none.xls" << false << "路径所指向的文件不存在!";
        QTest::newRow("xlsx") << "a.xlsx" << true << "路径所指向的文件不是Excel表!";
        QTest::newRow("csv") << "a.csv" << true << "路径所指向的文件不是Excel表!";
        QTest::newRow("no dot") << "axls" << true << "路径所指向的文件不是Excel表!";
        // The extension counts in capitals too. The file is empty and still accepted, since this
        // check looks at the path and not at the content.
        QTest::newRow("capitals") << "A.XLS" << true << "";
    }
    void pathChecks()
    {
        QFETCH(QString, name);
        QFETCH(bool, create);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // An empty name must stay an empty path. Joined to the folder it would no longer be empty
        // and would miss the first check.
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        if (create) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(checkImportPath(path), message);
    }
};

QTEST_MAIN(TestGoodsImport)
#include "test_goods_import.moc"
