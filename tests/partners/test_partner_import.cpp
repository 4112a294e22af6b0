// The partner import from real .xls workbooks (written by the export's writer, read back through
// FreeXL): every row or none, the row refusals naming their partner, the name question, files that
// are no workbook, cut short or lacking columns, and the import form over the list's dataset.
#include "masterdata/partners/partnerimport.h"
#include "masterdata/partners/partnerpane.h"
#include "masterdata/partners/partnerrules.h"
#include "masterdata/partners/wldwdr_frm.h"
#include "package/export.h"
#include "masterlist/listtest.h"
#include "partnerfixture.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "testdb.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace kv;
using namespace kv::partners;
using namespace partnertest;

namespace {

using Rows = QList<QStringList>;

// Column order is the contract between the sheets written here and the 1-based numbers used in the
// tests: 1 is the code, 2 the name, 3 the category, 12 the settlement method, and 16 to 21 belong
// to the contact. Moving a heading means renumbering every row() call and the refusal table.
const QStringList kHeader{QStringLiteral("往来单位编号"), QStringLiteral("往来单位名称"), QStringLiteral("分类名称"), QStringLiteral("地址"),
                          QStringLiteral("电话"), QStringLiteral("传真"), QStringLiteral("邮编"), QStringLiteral("企业规模"),
                          QStringLiteral("企业性质"), QStringLiteral("所在地区"), QStringLiteral("所属行业"), QStringLiteral("结帐方式"),
                          QStringLiteral("交易状态"), QStringLiteral("经营产品"), QStringLiteral("备注"), QStringLiteral("联系人姓名"),
                          QStringLiteral("联系电话"), QStringLiteral("部门"), QStringLiteral("职位"), QStringLiteral("性别"),
                          QStringLiteral("联系人备注")};

// A sheet row from a few columns (1-based) over empty ones.
QStringList row(const QString &code, const QString &name, const QMap<int, QString> &more = {})
{
    // The size must match the 21 headings of kHeader. Code and name go in first, so an entry for 1
    // or 2 in the map would overwrite them.
    QStringList r(21);
    r[0] = code;
    r[1] = name;
    // Keys count from 1 and the list from 0, so {16, "赵六"} lands in r[15]. A key outside 1 to 21
    // would index past the list.
    for (auto it = more.begin(); it != more.end(); ++it)
        r[it.key() - 1] = it.value();
    return r;
}

// Returns the path of the workbook written into dir, ready to hand to importFile. The tests share
// one directory, so each workbook that must outlive another needs its own name.
QString writeBook(const QTemporaryDir &dir, const QString &name, const Rows &rows, const QStringList &header = kHeader)
{
    return listtest::writeBook(dir, name, rows, header);
}

using Run = listtest::ImportRun<ImportOutcome>;

// Runs one import without the form. The answers are the replies to the duplicate-name question, in
// the order it is asked, and the returned Run holds the outcome along with the questions asked and
// the progress reported.
Run importFile(Database &db, const QString &path, ImportOptions o = {}, QList<bool> answers = {})
{
    return listtest::importFile<PartnerImporter>(db, path, o, answers);
}

// Reads the codes back in code order, not in the order of import, so the expected lists have to be
// written sorted.
QStringList codes(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("select wldwbh from sp_wldwb order by wldwbh"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// The temporary directory is shared by the whole class, while every test opens its own account
// set. Row counts and counter values in one test therefore do not depend on another having run
// before it.
class TestPartnerImport : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots and runs none of them if it fails, so later
    // tests can write into m_dir without checking it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void importsEveryRowWithItsContact();
    void namesTypedInAnotherCase();
    void manualCodes();
    void headerOnly();
    // Qt Test pairs a slot with the one named like it plus _data, and runs the test once for each
    // row that one adds. Renaming either of the two breaks the pair.
    void refusedRowUndoesTheRun_data();
    void refusedRowUndoesTheRun();
    void badFiles_data();
    void badFiles();
    void narrowSheetImports();
    void duplicateNames();
    void formOverTheList();
private:
    // Deletes the directory and the workbooks in it when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestPartnerImport::importsEveryRowWithItsContact()
{
    KV_FRESH_ACCOUNT_SET(a);
    trees(a.db());
    // The counter holds the last number used, so with 5 the first imported partner gets DW000006.
    counter(a.db(), 5);
    // The first row fills both partner and contact cells. Its code cell is ignored because codes
    // are drawn by default, and the blanks around 上海电子 and 王经理 must be gone once stored. Columns
    // 6, 9 and 14 stay empty, which is no reason to refuse the row.
    const QString path = writeBook(m_dir, QStringLiteral("good.xls"),
        {row(QStringLiteral("ignored"), QStringLiteral(" 上海电子 "),
             {{3, QStringLiteral("上海客户")}, {4, QStringLiteral("上海市")}, {5, QStringLiteral("021-1")}, {7, QStringLiteral("200000")},
              {8, QStringLiteral("特大型")}, {10, QStringLiteral("华东")}, {11, QStringLiteral("电子")}, {12, QStringLiteral("月结")},
              {13, QStringLiteral("成交")}, {15, QStringLiteral("备注一")}, {16, QStringLiteral(" 王经理 ")}, {17, QStringLiteral("139")},
              {18, QStringLiteral("采购部")}, {19, QStringLiteral("经理")}, {20, QStringLiteral("男")}, {21, QStringLiteral("联系人备注")}}),
         row(QString(), QString()),  // an empty row is skipped
         row(QString(), QStringLiteral("杭州机械")),
         row(QString(), QStringLiteral("北京贸易"), {{16, QStringLiteral("赵六")}})});
    const Run r = importFile(a.db(), path);
    QVERIFY2(r.out.committed, qPrintable(r.out.message));
    QCOMPARE(r.out.message, QStringLiteral("数据导入成功!"));
    // Four sheet rows lie below the header, the empty one included, so the run starts with 4. Only
    // the three rows that hold a partner are stepped through.
    QCOMPARE(r.started, 4);
    QCOMPARE(r.steps, 3);
    // The numbers are consecutive from 6 to 8: the empty row between the first and second partner
    // uses none up.
    QCOMPARE(codes(a.db()), (QStringList{QStringLiteral("DW000006"), QStringLiteral("DW000007"), QStringLiteral("DW000008")}));
    QCOMPARE(r.out.rows.size(), 3);
    // 杭州机械 has no contact cells, so three partners bring in only two contacts.
    QCOMPARE(r.out.contacts, 2);
    Database &db = a.db();
    // The sheet gives only names, and the import looks up their numbers: 上海客户 becomes
    // 000000010001, 华东 and 电子 become 00000001 in their own tables. Joining with || also guards
    // against NULL, since one NULL column would make the whole text NULL.
    QCOMPARE(text(db, QStringLiteral("select wldwmc || '|' || flbh || '|' || flmc || '|' || dqbh || '|' || hybh || '|' || jzfs || '|' || qygm || '|' || ty "
                                     "from sp_wldwb where wldwbh = 'DW000006'")),
             QStringLiteral("上海电子|000000010001|上海客户|00000001|00000001|月结|特大型|N"));
    QCOMPARE(text(db, QStringLiteral("select xm || '|' || lxdh || '|' || bm || '|' || zw || '|' || xb || '|' || bz from sp_wldw_lxrb "
                                     "where wldwbh = 'DW000006'")),
             QStringLiteral("王经理|139|采购部|经理|男|联系人备注"));
    QCOMPARE(contactsOf(db, QStringLiteral("DW000007")), 0);
    QCOMPARE(contactsOf(db, QStringLiteral("DW000008")), 1);
    // Started at 5 and drew three codes, so the counter must be stored as 8. Otherwise the next
    // partner would be offered a code already in use.
    QCOMPARE(text(db, QStringLiteral("select lsh from sp_lsh where dh = 'WLDWBH'")), QStringLiteral("8"));
}

// Category, region and industry typed in another letter case are found and stored as their rows
// write them; the settlement method, found the same way, is stored as written.
void TestPartnerImport::namesTypedInAnotherCase()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    trees(db);
    counter(db, 0);
    db.exec(QStringLiteral("insert into sp_wldwflb (flbh, flmc) values ('00000003', 'VIP Client')"));
    db.exec(QStringLiteral("insert into sp_dqb (dqbh, dqmc) values ('00000002', 'East')"));
    db.exec(QStringLiteral("insert into sp_hyb (hybh, hymc) values ('00000003', 'IT')"));
    db.exec(QStringLiteral("insert into sp_jzfsb (jzfs) values ('Net30')"));
    // Each of the four cells differs from its table row in letter case only, so an exact
    // comparison would refuse this row as naming an unknown category, region, industry or
    // settlement method.
    const QString path = writeBook(m_dir, QStringLiteral("cases.xls"),
        {row(QString(), QStringLiteral("外企"),
             {{3, QStringLiteral("vip CLIENT")}, {10, QStringLiteral("EAST")}, {11, QStringLiteral("it")}, {12, QStringLiteral("NET30")}})});
    const Run r = importFile(db, path);
    QVERIFY2(r.out.committed, qPrintable(r.out.message));
    // "vip CLIENT" comes back as number 00000003 with the table's spelling "VIP Client", and
    // region and industry do the same. Only the settlement method keeps the sheet's NET30 although
    // its table says Net30.
    QCOMPARE(text(db, QStringLiteral("select flbh || '|' || flmc || '|' || dqbh || '|' || dqmc || '|' || hybh || '|' || hymc || '|' || jzfs "
                                     "from sp_wldwb where wldwmc = '外企'")),
             QStringLiteral("00000003|VIP Client|00000002|East|00000003|IT|NET30"));
}

void TestPartnerImport::manualCodes()
{
    KV_FRESH_ACCOUNT_SET(a);
    addPartner(a.db(), QStringLiteral("KH001"), QStringLiteral("老客户"));
    ImportOptions o;
    // With numbering off, the code column counts: it must be filled and unused. The name question
    // is switched off too, so these runs need no scripted answers.
    o.autoNumber = false;
    o.askDuplicateName = false;
    const Run ok = importFile(a.db(), writeBook(m_dir, QStringLiteral("manual.xls"),
                                                {row(QStringLiteral("KH002"), QStringLiteral("二")), row(QStringLiteral("KH003"), QStringLiteral("三"))}),
                              o);
    QVERIFY2(ok.out.committed, qPrintable(ok.out.message));
    QCOMPARE(codes(a.db()), (QStringList{QStringLiteral("KH001"), QStringLiteral("KH002"), QStringLiteral("KH003")}));
    // A code repeated further down the same workbook counts as existing: nothing of the run stays.
    const Run twice = importFile(a.db(), writeBook(m_dir, QStringLiteral("twice.xls"),
                                                   {row(QStringLiteral("KH010"), QStringLiteral("十")), row(QStringLiteral("kh010"), QStringLiteral("又十"))}),
                                 o);
    // KH010 is new when its row is reached, then kh010 collides with it because codes are compared
    // without regard to case. The message quotes the code as the second row typed it.
    QVERIFY(!twice.out.committed);
    QCOMPARE(twice.out.message, QStringLiteral("系统已经存在一个往来单位编号为:kh010的信息了!"));
    // Still the three partners from before, so KH010 was taken back together with the refused row.
    QCOMPARE(codes(a.db()).size(), 3);
    // A row with a name but no code is not an empty row, so it is refused instead of skipped.
    // Having no code to show, the message identifies the row by its name.
    const Run noCode = importFile(a.db(), writeBook(m_dir, QStringLiteral("nocode.xls"), {row(QString(), QStringLiteral("无编号"))}), o);
    QCOMPARE(noCode.out.message, QStringLiteral("往来单位名称为:无编号的往来单位编号不能为空!"));
}

void TestPartnerImport::headerOnly()
{
    KV_FRESH_ACCOUNT_SET(a);
    // A workbook with headings and no rows is neither a success nor an error: nothing is committed
    // and there is no message to show. Progress is never started, which leaves started at -1 where
    // the good run reports 4.
    const Run r = importFile(a.db(), writeBook(m_dir, QStringLiteral("header.xls"), {}));
    QVERIFY(!r.out.committed);
    QVERIFY(r.out.message.isEmpty());
    QCOMPARE(r.started, -1);
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 0);
}

void TestPartnerImport::refusedRowUndoesTheRun_data()
{
    // The column is the 1-based sheet column to spoil and the value is what goes into it. An empty
    // message stands for a text that is checked only in part.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown category") << 3 << "西部客户"
                                      << "往来单位名称为:坏单位的分类名称:西部客户不存在,请先将此分类名称加到往来单位分类界面中去!";
    QTest::newRow("unknown region") << 10 << "西藏" << "往来单位名称为:坏单位的所在地区:西藏不存在,请先将此所在地区加到地区信息界面中去!";
    QTest::newRow("unknown industry") << 11 << "化工" << "往来单位名称为:坏单位的所属行业:化工不存在,请先将此所属行业加到行业信息界面中去!";
    QTest::newRow("unknown settlement") << 12 << "支票" << "往来单位名称为:坏单位的结帐方式:支票不存在,请先将此结帐方式加到结帐方式界面中去!";
    QTest::newRow("bracket in contact") << 16 << "张【三" << "往来单位名称为:坏单位的联系人姓名不能有特殊字符【或】!";
    QTest::newRow("contact sex") << 20 << "M" << "往来单位名称为:坏单位的联系人性别不正确!";
    // Without a name the message has nothing to call the row by except its code, so this case
    // expects X9 in the text where the others expect 坏单位.
    QTest::newRow("empty name") << 2 << "" << "往来单位编号为:X9的往来单位名称不能为空!";
    // An address of 101 characters is refused. The expected message is left empty, and the test
    // then looks only for the row's name at the start and for 地址 somewhere in the text.
    QTest::newRow("text too long") << 4 << QString(101, QLatin1Char('x')) << "";
}

void TestPartnerImport::refusedRowUndoesTheRun()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    KV_FRESH_ACCOUNT_SET(a);
    trees(a.db());
    counter(a.db(), 0);
    // Apart from the one cell replaced below, this row would be accepted. It carries a named
    // contact with a valid sex, so the two contact cases fail on their own cell and not for want
    // of a name.
    QStringList bad = row(QStringLiteral("x"), QStringLiteral("坏单位"), {{16, QStringLiteral("张三")}, {20, QStringLiteral("女")}});
    bad[column - 1] = value;
    if (column == 2)
        bad[0] = QStringLiteral("X9");  // ignored for the code, but it names the row
    // Two good rows stand ahead of the bad one and one behind it. The first two have passed their
    // checks by the time of the refusal, which is what makes the empty tables below a test of
    // undoing and not just of stopping.
    const Rows rows{row(QString(), QStringLiteral("好一"), {{16, QStringLiteral("甲")}}), row(QString(), QStringLiteral("好二")), bad,
                    row(QString(), QStringLiteral("好三"))};
    const Run r = importFile(a.db(), writeBook(m_dir, QStringLiteral("bad.xls"), rows));
    QVERIFY(!r.out.committed);
    if (message.isEmpty())
        QVERIFY2(r.out.message.startsWith(QStringLiteral("往来单位名称为:坏单位的")) && r.out.message.contains(QStringLiteral("地址")),
                 qPrintable(r.out.message));
    else
        QCOMPARE(r.out.message, message);
    // Partners, contacts and the number counter all have to return to their state before the run.
    // A counter left at 2 would mean the codes of the two good rows had been lost.
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 0);
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 0);
    QCOMPARE(text(a.db(), QStringLiteral("select lsh from sp_lsh where dh = 'WLDWBH'")), QStringLiteral("0"));
}

void TestPartnerImport::badFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Both kinds of damage give the same message: a file that never was a workbook and one that
    // was cut off are not told apart for the user.
    QTest::newRow("text file named .xls") << "text" << QString(kNotWorkbookMessage);
    QTest::newRow("truncated workbook") << "truncated" << QString(kNotWorkbookMessage);
}

void TestPartnerImport::badFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    KV_FRESH_ACCOUNT_SET(a);
    QString path;
    if (kind == QLatin1String("text")) {
        path = m_dir.filePath(QStringLiteral("text.xls"));
        // The file object lives only in this block. Leaving the block closes it and flushes the
        // text to disk, which has to happen before the import opens the same path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("wldwbh,wldwmc\nKH1,客户\n");
    } else {
        Rows rows;
        // Each row gets a different name, 单位0 to 单位199, so the workbook holds 200 distinct
        // partners and no duplicate names.
        for (int i = 0; i < 200; ++i)
            rows << row(QString(), QStringLiteral("单位%1").arg(i));
        const QString whole = writeBook(m_dir, QStringLiteral("whole.xls"), rows);
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        path = m_dir.filePath(QStringLiteral("cut.xls"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Keeps the first half of the bytes. The start of the file is that of a genuine workbook,
        // so looking at the beginning alone would not reveal that the rest is gone.
        out.write(bytes.left(bytes.size() / 2));
    }
    const Run r = importFile(a.db(), path);
    QVERIFY(!r.out.committed);
    QCOMPARE(r.out.message, message);
    // Rows that might still be readable in the first half must not be imported either.
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 0);
}

// A sheet of fifteen columns reads the contact's cells as empty: the partners go in without one.
void TestPartnerImport::narrowSheetImports()
{
    KV_FRESH_ACCOUNT_SET(a);
    trees(a.db());
    // The first row has all fifteen partner cells, the second only code and name. That covers both
    // a sheet without the contact columns and a row that ends before the sheet does.
    const QString path = writeBook(m_dir, QStringLiteral("narrow.xls"),
                                   {row(QString(), QStringLiteral("窄表")).mid(0, 15), row(QString(), QStringLiteral("窄表二")).mid(0, 2)},
                                   kHeader.mid(0, 15));
    const Run r = importFile(a.db(), path);
    QVERIFY2(r.out.committed, qPrintable(r.out.message));
    QCOMPARE(r.out.message, QString(kImportDone));
    QCOMPARE(r.out.contacts, 0);
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 2);
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 0);
    // The remark is column 15, which the two-cell row never reaches. An empty QString equals a
    // null one, so the check holds whether the column was stored as NULL or as empty text.
    QCOMPARE(a.db().scalar(QStringLiteral("select bz from sp_wldwb where wldwmc = ?"), {QStringLiteral("窄表二")}).toString(), QString());
}

void TestPartnerImport::duplicateNames()
{
    KV_FRESH_ACCOUNT_SET(a);
    addPartner(a.db(), QStringLiteral("KH001"), QStringLiteral("老客户"));
    const QString path = writeBook(m_dir, QStringLiteral("dups.xls"),
                                   {row(QString(), QStringLiteral("老客户")), row(QString(), QStringLiteral("新客户")),
                                    row(QString(), QStringLiteral("新客户")), row(QString(), QStringLiteral("新客户"))});
    // Yes skips the first (on file already) and the third; No imports the fourth all the same.
    const Run r = importFile(a.db(), path, {}, {true, true, false});
    QVERIFY2(r.out.committed, qPrintable(r.out.message));
    // Four rows raise three questions. The second row is the first 新客户 and nothing matches it yet;
    // once it is in, the third and fourth rows both match it, so names added by the same run count
    // as well.
    QCOMPARE(r.asked.size(), 3);
    QCOMPARE(r.asked.first(), QStringLiteral("系统已经存在一个往来单位名称为:老客户的信息了,系统将省略这条往来单位信息,确定吗?"));
    QCOMPARE(r.asked.last(), QStringLiteral("系统已经存在一个往来单位名称为:新客户的信息了,系统将省略这条往来单位信息,确定吗?"));
    // The second and the fourth row, the latter imported because its question was answered with
    // No.
    QCOMPARE(a.db().scalar(QStringLiteral("select count(*) from sp_wldwb where wldwmc = '新客户'")).toInt(), 2);
    // Skipped rows draw no code.
    QCOMPARE(codes(a.db()), (QStringList{QStringLiteral("DW000001"), QStringLiteral("DW000002"), QStringLiteral("KH001")}));
    // Without the question every row goes in.
    ImportOptions quiet;
    quiet.askDuplicateName = false;
    const Run q = importFile(a.db(), path, quiet);
    QVERIFY(q.out.committed);
    QVERIFY(q.asked.isEmpty());
    // One partner at the start, two from the first run and all four rows of the second make 7.
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 7);
}

void TestPartnerImport::formOverTheList()
{
    KV_FRESH_ACCOUNT_SET(a);
    // Takes the place of the real message and file dialogs, keeping what was shown and supplying
    // scripted answers. It has to exist before the pane and the form, as either could open a
    // dialog that would block the test.
    ScriptedDialogs dialogs;
    trees(a.db());
    addPartner(a.db(), QStringLiteral("KH001"), QStringLiteral("老客户"));
    PartnerPane pane(a.db());
    pane.openList();
    QCOMPARE(pane.grid->rowCount(), 1);
    // The form works on the pane's own dataset, which is how imported rows reach the grid without
    // the list being opened again.
    Tsp_wldwdr_frm dlg(pane.dataset());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("导入往来单位信息"));
    QVERIFY(dlg.autoNumberCheck->isChecked());
    QVERIFY(dlg.duplicateNameCheck->isChecked());
    QVERIFY(dialogs.shown.isEmpty());  // the tree loaded without a complaint
    // Path checks first.
    QVERIFY(!dlg.runImport());
    QCOMPARE(dialogs.lastText(), QStringLiteral("文件所在路径不能为空!"));
    dlg.pathEdit->setText(m_dir.filePath(QStringLiteral("missing.xls")));
    QVERIFY(!dlg.runImport());
    QCOMPARE(dialogs.lastText(), QStringLiteral("路径所指向的文件不存在!"));
    // A refused row leaves the list as it was.
    const QString bad = writeBook(m_dir, QStringLiteral("formbad.xls"),
                                  {row(QString(), QStringLiteral("好")), row(QString(), QStringLiteral("坏"), {{12, QStringLiteral("支票")}})});
    dlg.pathEdit->setText(bad);
    QVERIFY(!dlg.runImport());
    QCOMPARE(dialogs.lastText(), QStringLiteral("往来单位名称为:坏的结帐方式:支票不存在,请先将此结帐方式加到结帐方式界面中去!"));
    QCOMPARE(pane.grid->rowCount(), 1);
    // The browse button fills the path; a good workbook appends its rows to the list.
    const QString good = writeBook(m_dir, QStringLiteral("formgood.xls"),
                                   {row(QString(), QStringLiteral("甲"), {{16, QStringLiteral("联系人甲")}}), row(QString(), QStringLiteral("乙"))});
    // Queues the path that the next file dialog returns. Without it the click below would have no
    // file to put into the path field.
    dialogs.files << good;
    dlg.browseButton->click();
    QCOMPARE(dlg.pathEdit->text(), good);
    QCOMPARE(dialogs.fileDialogs.last().title, QStringLiteral("打开"));
    QCOMPARE(dialogs.fileDialogs.last().filter, QStringLiteral("Microsoft Excel(*.xls)|*.xls"));
    QVERIFY(dlg.runImport());
    QCOMPARE(dialogs.lastText(), QStringLiteral("数据导入成功!"));
    // The one partner listed at the start plus the two imported. The dataset then stands on the
    // last appended row, 乙.
    QCOMPARE(pane.grid->rowCount(), 3);
    QCOMPARE(pane.dataset().current().value(QStringLiteral("wldwmc")).toString(), QStringLiteral("乙"));
    // Row 0 is 老客户 and the imported rows follow in sheet order, so row 1 is 甲, the one that
    // brought a contact.
    pane.grid->setCurrentRow(1);
    QCOMPARE(pane.contactGrid->rowCount(), 1);  // the contacts follow the current partner
    QCOMPARE(pane.contactGrid->value(0, QStringLiteral("xm")).toString(), QStringLiteral("联系人甲"));
}

// Supplies main() with an application object, which the form test needs for its widgets. The class
// is declared in this source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestPartnerImport)
#include "test_partner_import.moc"
