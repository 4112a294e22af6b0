// The staff import from real .xls workbooks (written by the export's writer, read back through
// FreeXL): all rows or none, the row-by-row refusals, the name question, files that are no
// workbook or are cut short, and sheets narrower than the layout.
#include "masterdata/staff/rydr_frm.h"
#include "masterdata/staff/staffimport.h"
#include "masterdata/staff/staffpane.h"
#include "masterdata/staff/staffrules.h"
#include "package/export.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/jd_frm.h"
#include "masterlist/listtest.h"
#include "stafffixture.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace kv;
using namespace kv::staff;
using namespace stafftest;

namespace {

using Rows = QList<QStringList>;

// Column order of the import layout. The rows in these tests list their cells in this order, and
// narrowSheetImports cuts the header to its first three columns, so a change of order here would
// touch each test's rows as well.
const QStringList kHeader{QStringLiteral("人员编号"), QStringLiteral("人员姓名"), QStringLiteral("所在部门"), QStringLiteral("职位名称"),
                          QStringLiteral("备注")};

QString writeBook(const QTemporaryDir &dir, const QString &name, const Rows &rows, const QStringList &header = kHeader)
{
    return listtest::writeBook(dir, name, rows, header);
}

using Run = listtest::ImportRun<ImportOutcome>;

// Runs the import of one workbook and returns its outcome together with the questions asked and
// the steps counted on the way. The answers belong to the duplicate-name question, in the order it
// comes up: true leaves the row out, false imports it anyway.
Run importFile(Database &db, const QString &path, ImportOptions o = {}, QList<bool> answers = {})
{
    return listtest::importFile<StaffImporter>(db, path, o, answers);
}

// Names in the order of their staff numbers, so the expected lists depend on how the numbers sort:
// OLD1 comes before RY000001, which puts a person added by hand ahead of the imported ones.
QStringList names(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("select ryxm from sp_ryb order by rybh"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// The temporary directory is shared by all tests of the class, so each test picks its own file
// names; the database is fresh for each test and each data row. A workbook written under a used
// name replaces the earlier one, as bad.xls is for each row of badRowAddsNothing.
class TestStaffImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
private slots:
    // Follows a good sheet from its cells to the stored rows and the counter. Automatic numbering
    // is on by default, so the typed X1 and X3 are dropped in favour of drawn numbers, and the
    // department name in the sheet is turned into its code.
    void validWorkbookAddsEveryRow()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        departments(db);
        addStaff(db, QStringLiteral("RY000002"), QStringLiteral("早已在册"));  // a drawn number in use is skipped
        const QString path = writeBook(m_dir, QStringLiteral("ok.xls"),
                                       {{QStringLiteral("X1"), QStringLiteral(" 张三 "), QStringLiteral("销售部"), QStringLiteral("经理"), QStringLiteral("备注一")},
                                        {QString(), QStringLiteral("李四"), QStringLiteral("销售一组"), QString(), QString()},
                                        {QString(), QString(), QString(), QString(), QString()},  // blank: skipped
                                        {QStringLiteral("X3"), QStringLiteral("王五"), QString(), QStringLiteral("保管员"), QString()}});
        const Run run = importFile(db, path);
        QVERIFY(run.out.committed);
        QCOMPARE(run.out.message, QStringLiteral("数据导入成功!"));
        // The start count is the number of data rows, the blank one included, while the steps
        // count only rows that were taken up: 4 against 3. A progress display fed from both
        // therefore need not reach its end.
        QCOMPARE(run.started, 4);
        QCOMPARE(run.steps, 3);
        QCOMPARE(run.out.rows.size(), 3);
        // The draw starts at 1, finds RY000002 in use and goes on, so the three people get 1, 3
        // and 4. The blank row between them uses up no number.
        QCOMPARE(run.out.rows[0].value(QStringLiteral("rybh")).toString(), QStringLiteral("RY000001"));
        QCOMPARE(run.out.rows[1].value(QStringLiteral("rybh")).toString(), QStringLiteral("RY000003"));
        QCOMPARE(run.out.rows[2].value(QStringLiteral("rybh")).toString(), QStringLiteral("RY000004"));
        // Reads the row back from the table, because the rows in the outcome are only what the
        // importer reports. The code 00000001 was not in the sheet; it was looked up from 销售部, and
        // ryty is N although the layout has no column for it.
        QSqlQuery q = db.exec(QStringLiteral("select ryxm, bmbh, rybm, ryzw, ryty, rybz from sp_ryb where rybh = 'RY000001'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("张三"));  // cells trimmed
        QCOMPARE(q.value(1).toString(), QStringLiteral("00000001"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("销售部"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("经理"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("N"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("备注一"));
        // A department below another one is found by its name alone. Its code begins with the code
        // of its parent: 00000001 followed by 0001.
        QCOMPARE(scalarText(db, QStringLiteral("select bmbh from sp_ryb where rybh = 'RY000003'")), QStringLiteral("000000010001"));
        // The counter row holds the last number drawn in two forms, plain in lsh and complete in
        // zhdh. It stands at 4 after three people because the skipped number counts as drawn.
        QCOMPARE(scalarText(db, QStringLiteral("select lsh from sp_lsh where dh = 'RYBH'")), QStringLiteral("4"));
        QCOMPARE(scalarText(db, QStringLiteral("select zhdh from sp_lsh where dh = 'RYBH'")), QStringLiteral("RY000004"));
    }

    void numbersContinueTheCounter()
    {
        // As drawing each number alone: lsh 4 with RY000005 typed by hand gives RY000006 on.
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        db.exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values ('RYBH', '4', '人员编号', 'RY000004')"));
        // Typed in small letters on purpose: the check for a number in use ignores case, so
        // ry000005 blocks RY000005.
        addStaff(db, QStringLiteral("ry000005"), QStringLiteral("手工"));
        addStaff(db, QStringLiteral("RY000007"), QStringLiteral("手工二"));
        const QString path = writeBook(m_dir, QStringLiteral("counter.xls"),
                                       {{QString(), QStringLiteral("甲"), QString(), QString(), QString()},
                                        {QString(), QStringLiteral("乙"), QString(), QString(), QString()},
                                        {QString(), QStringLiteral("丙"), QString(), QString(), QString()}});
        const Run run = importFile(db, path);
        QVERIFY(run.out.committed);
        QStringList got;
        for (const QVariantMap &r : run.out.rows)
            got << r.value(QStringLiteral("rybh")).toString();
        // From lsh 4 the draw tries 5 (taken in small letters), gives 6, tries 7 (taken), gives 8
        // and then 9. The check is made again for each row, not just for the first number.
        QCOMPARE(got, (QStringList{QStringLiteral("RY000006"), QStringLiteral("RY000008"), QStringLiteral("RY000009")}));
        QCOMPARE(scalarText(db, QStringLiteral("select lsh from sp_lsh where dh = 'RYBH'")), QStringLiteral("9"));
        QCOMPARE(scalarText(db, QStringLiteral("select zhdh from sp_lsh where dh = 'RYBH'")), QStringLiteral("RY000009"));
        // A counter that is not a whole number refuses the import, which leaves nothing.
        db.exec(QStringLiteral("update sp_lsh set lsh = 'x' where dh = 'RYBH'"));
        // The three names are on file since the first run, so the duplicate-name question can come
        // up for each. Answering No keeps the rows in the import, which then has to draw a number
        // and meets the spoiled counter.
        const Run refused = importFile(db, path, {}, {false, false, false});
        QCOMPARE(refused.out.message, QStringLiteral("生成人员编号时出现错误!"));
        // Two people added by hand and three from the first run; the refused run adds none.
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), 5);
    }

    // One refusal per row, each with its exact text. The rows about the number turn automatic
    // numbering off, since a typed number matters only then; the others leave it on to show that
    // the remaining checks do not depend on it.
    void badRowAddsNothing_data()
    {
        QTest::addColumn<bool>("autoNumber");
        QTest::addColumn<QStringList>("bad");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown department") << true << QStringList{"", "钱七", "财务部", "", ""}
                                            << "人员姓名为:钱七的所在部门:财务部不存在,请先将此部门加到部门信息中去!";
        // With no number to go by, the message names the person by name. The row without a name
        // does the reverse and uses the number typed in the sheet, even though automatic numbering
        // is on there.
        QTest::newRow("number missing") << false << QStringList{"", "钱七", "", "", ""} << "人员姓名为:钱七的人员编号不能为空!";
        QTest::newRow("number on file") << false << QStringList{"OLD1", "钱七", "", "", ""} << "系统已经存在一个人员编号为:OLD1的信息了!";
        // The clash is with M1 in the first row of the same sheet, which is not in the table
        // beforehand, so the check has to cover the rows already taken up in this run. It ignores
        // case as well.
        QTest::newRow("number twice in the sheet") << false << QStringList{"m1", "钱七", "", "", ""}
                                                   << "系统已经存在一个人员编号为:m1的信息了!";
        QTest::newRow("administrator's number") << false << QStringList{"00000", "钱七", "", "", ""} << QString(kAdminNumberMessage);
        // Full-width digits, mixed widths and a trailing ideographic blank all count as the same
        // number as 00000. A plain string comparison would let these forms through.
        QTest::newRow("administrator's number, full width") << false << QStringList{"０００００", "钱七", "", "", ""}
                                                            << QString(kAdminNumberMessage);
        QTest::newRow("administrator's number, ideographic blank") << false << QStringList{"０００００　", "钱七", "", "", ""}
                                                                   << QString(kAdminNumberMessage);
        QTest::newRow("administrator's number, widths mixed") << false << QStringList{"00０0０", "钱七", "", "", ""}
                                                              << QString(kAdminNumberMessage);
        QTest::newRow("name missing") << true << QStringList{"Z9", "", "", "", ""} << "人员编号为:Z9的人员姓名不能为空!";
        // One character over the limit of 100, so the limit itself is the last length accepted.
        QTest::newRow("post too long") << true << QStringList{"", "钱七", "", QString(101, QLatin1Char('p')), ""}
                                       << "人员姓名为:钱七的职位名称的长度不能超过100个字符!";
    }
    // Puts the bad row third, between good ones. The two rows before it show that work already
    // done is undone, and the row after it shows that the run does not carry on past a refusal.
    void badRowAddsNothing()
    {
        QFETCH(bool, autoNumber);
        QFETCH(QStringList, bad);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        departments(db);
        addStaff(db, QStringLiteral("OLD1"), QStringLiteral("老人"));
        const Rows rows{{QStringLiteral("M1"), QStringLiteral("甲"), QStringLiteral("销售部"), QString(), QString()},
                        {QStringLiteral("M2"), QStringLiteral("乙"), QString(), QString(), QString()},
                        bad,
                        {QStringLiteral("M4"), QStringLiteral("丁"), QString(), QString(), QString()}};
        const QString path = writeBook(m_dir, QStringLiteral("bad.xls"), rows);
        ImportOptions o;
        o.autoNumber = autoNumber;
        const Run run = importFile(db, path, o);
        QVERIFY(!run.out.committed);
        QCOMPARE(run.out.message, message);
        QCOMPARE(run.steps, 2);  // stopped at the bad row
        QVERIFY(run.out.rows.isEmpty());
        // M1 and M2 passed their checks before the stop, yet only the person added by hand is
        // left. The counter has no entry either, so a refused run uses up no numbers, and the
        // transaction must be closed so that the connection can be used again.
        QCOMPARE(names(db), QStringList{QStringLiteral("老人")});
        QVERIFY(scalarText(db, QStringLiteral("select lsh from sp_lsh where dh = 'RYBH'")).isEmpty());
        QVERIFY(!db.inTransaction());
    }

    // A sheet with no data rows is neither a success nor a refusal: nothing is committed and the
    // message stays empty. A caller has to look at both to tell this case from a refusal, which
    // brings a text.
    void headerOnlyDoesNothing()
    {
        KV_FRESH_ACCOUNT_SET(a);
        const Run run = importFile(a.db(), writeBook(m_dir, QStringLiteral("header.xls"), {}));
        QVERIFY(!run.out.committed);
        QVERIFY(run.out.message.isEmpty());
        QCOMPARE(run.started, -1);
        QCOMPARE(count(a.db(), QStringLiteral("sp_ryb")), 0);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a workbook") << "text" << QString(kNotWorkbookMessage);
        QTest::newRow("truncated workbook") << "truncated" << QString(kNotWorkbookMessage);
        QTest::newRow("empty file") << "empty" << QString(kNotWorkbookMessage);
    }
    // Builds a file of each kind under a proper .xls name, so that the path check lets it pass and
    // the refusal has to come from reading the contents.
    void unreadableFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        QString path = m_dir.filePath(kind + QStringLiteral(".xls"));
        Rows rows;
        // Enough rows to make the workbook long, so that cutting it in half loses a real part of
        // it.
        for (int i = 0; i < 300; ++i)
            rows << QStringList{QString(), QStringLiteral("人员%1").arg(i), QString(), QStringLiteral("职位"), QStringLiteral("备注%1").arg(i)};
        if (kind == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("人员编号,人员姓名\nX1,张三\n");
        } else if (kind == QLatin1String("empty")) {
            // Opening for writing creates the file, and nothing is written, which leaves it at
            // zero bytes.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("truncated")) {
            path = writeBook(m_dir, QStringLiteral("whole.xls"), rows);
            QFile whole(path);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            // The cut file is a local of this branch, so it is flushed and closed when the branch
            // ends, before the import opens the same path.
            QFile cut(m_dir.filePath(QStringLiteral("truncated.xls")));
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(bytes.left(bytes.size() / 2));
            path = cut.fileName();
        }
        // Shows that the earlier check finds no fault with any of the three files: it goes by the
        // path and does not open the workbook.
        QCOMPARE(checkImportPath(path), QString());
        const Run run = importFile(db, path);
        QVERIFY(!run.out.committed);
        QCOMPARE(run.out.message, message);
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), 0);
        QCOMPARE(count(db, QStringLiteral("sp_lsh")), 0);
    }

    // A sheet narrower than the five columns reads the missing cells as empty and imports.
    void narrowSheetImports()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        departments(db);
        // The rows are as short as the header, so post and remark do not exist in the sheet at
        // all, which differs from cells that are present but empty.
        const QString path = writeBook(m_dir, QStringLiteral("narrow.xls"),
                                       {{QString(), QStringLiteral("张三"), QStringLiteral("销售部")}, {QString(), QStringLiteral("李四"), QString()}},
                                       kHeader.mid(0, 3));
        const Run run = importFile(db, path);
        QVERIFY2(run.out.committed, qPrintable(run.out.message));
        QCOMPARE(run.out.message, QStringLiteral("数据导入成功!"));
        QCOMPARE(names(db), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
        QSqlQuery q = db.exec(QStringLiteral("select rybm, ryzw, rybz, ryty from sp_ryb order by rybh"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("销售部"));
        QCOMPARE(q.value(1).toString(), QString());
        QCOMPARE(q.value(2).toString(), QString());
        QCOMPARE(q.value(3).toString(), QStringLiteral("N"));
    }

    // The question is asked for a name in the table and also for one that came up earlier in the
    // same sheet. 张三 is of the first kind, the second 新人 of the second.
    void duplicateNamesAsk()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        addStaff(db, QStringLiteral("OLD1"), QStringLiteral("张三"));
        const QString path = writeBook(m_dir, QStringLiteral("dupe.xls"),
                                       {{QString(), QStringLiteral("张三"), QString(), QString(), QString()},
                                        {QString(), QStringLiteral("新人"), QString(), QString(), QString()},
                                        {QString(), QStringLiteral("新人"), QString(), QString(), QString()}});
        // Yes skips the person on file; No imports the second 新人 anyway.
        const Run run = importFile(db, path, {}, {true, false});
        QVERIFY(run.out.committed);
        QCOMPARE(run.asked, (QStringList{QStringLiteral("系统已经存在一个人员姓名为:张三的信息了,系统将省略这条人员信息,确定吗?"),
                                         QStringLiteral("系统已经存在一个人员姓名为:新人的信息了,系统将省略这条人员信息,确定吗?")}));
        // Three rows in the sheet, one left out by the answer Yes, two taken up. A row left out
        // this way does not stop the others from being committed.
        QCOMPARE(run.steps, 2);
        QCOMPARE(names(db), (QStringList{QStringLiteral("张三"), QStringLiteral("新人"), QStringLiteral("新人")}));
        // With the question turned off, duplicates are imported without asking and none is left
        // out: the three people from the first part become six.
        ImportOptions quiet;
        quiet.askDuplicateName = false;
        const Run again = importFile(db, path, quiet);
        QVERIFY(again.asked.isEmpty());
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), 6);
    }

    void typedNumbersKept()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        ImportOptions o;
        o.autoNumber = false;
        const QString path = writeBook(m_dir, QStringLiteral("typed.xls"),
                                       {{QStringLiteral("1001"), QStringLiteral("甲"), QString(), QString(), QString()},
                                        {QStringLiteral("1002"), QStringLiteral("乙"), QString(), QString(), QString()}});
        QVERIFY(importFile(db, path, o).out.committed);
        QCOMPARE(scalarText(db, QStringLiteral("select ryxm from sp_ryb where rybh = '1002'")), QStringLiteral("乙"));
        // With typed numbers the counter is never touched; the import does not even create its
        // row.
        QCOMPARE(count(db, QStringLiteral("sp_lsh")), 0);
    }

    void realLastRowRead()
    {
        // Many rows, several insert batches, and data far below the first rows.
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        Rows rows;
        // Each seventh row, from the fourth on, is wholly empty: 64 of the 450. With the last
        // person added below, 387 people are expected. The gaps make sure that reading does not
        // end at the first empty row.
        for (int i = 0; i < 450; ++i)
            rows << QStringList{QString(), i % 7 == 3 ? QString() : QStringLiteral("人%1").arg(i), QString(), QString(), QString()};
        rows << QStringList{QString(), QStringLiteral("最后一个"), QString(), QString(), QString()};
        const Run run = importFile(db, writeBook(m_dir, QStringLiteral("long.xls"), rows));
        QVERIFY(run.out.committed);
        int expected = 0;
        for (const QStringList &r : rows)
            expected += r[1].isEmpty() ? 0 : 1;
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), expected);
        QCOMPARE(run.out.rows.size(), expected);
        QCOMPARE(run.out.rows.last().value(QStringLiteral("ryxm")).toString(), QStringLiteral("最后一个"));
        // Blank rows draw no number, so the last person's number equals the count of people: 387,
        // padded to six digits, is RY000387.
        QCOMPARE(scalarText(db, QStringLiteral("select ryxm from sp_ryb where rybh = ?"),
                            {QStringLiteral("RY%1").arg(expected, 6, 10, QLatin1Char('0'))}),
                 QStringLiteral("最后一个"));
    }

    void pathChecks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "文件所在路径不能为空!";
        QTest::newRow("missing") << "missing.xls" << "路径所指向的文件不存在!";
        QTest::newRow("xlsx") << "book.xlsx" << "路径所指向的文件不是Excel表!";
        QTest::newRow("no dot") << "bookxls" << "路径所指向的文件不是Excel表!";
        QTest::newRow("capitals") << "BOOK.XLS" << "";
    }
    void pathChecks()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        // These files have to exist, because otherwise the refusal could be for a missing file and
        // not for the extension. The file for the "missing" row is left out on purpose.
        for (const QString &f : {QStringLiteral("book.xlsx"), QStringLiteral("bookxls"), QStringLiteral("BOOK.XLS")}) {
            QFile touch(m_dir.filePath(f));
            QVERIFY(touch.open(QIODevice::WriteOnly));
        }
        // The empty case passes an empty string itself: joining an empty name to the directory
        // would give the path of the directory.
        QCOMPARE(checkImportPath(file.isEmpty() ? QString() : m_dir.filePath(file)), message);
    }

    // Drives the dialog against a real list: a good run, a refused run, a path that fails its
    // check, an unreadable file and the file choice. The steps build on each other, as the row
    // count of 3 from the first run is what the later ones must leave alone.
    void dialogAppendsOrReopens()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        departments(db);
        addStaff(db, QStringLiteral("OLD1"), QStringLiteral("老人"));
        StaffPane pane(db);
        ListGrid &grid = *pane.grid;
        StaffDataset &target = pane.dataset();
        target.open(allQuery());
        QCOMPARE(grid.rowCount(), 1);
        ScriptedDialogs dialogs;
        Tsp_rydr_frm dlg(target);
        QVERIFY(dlg.autoNumberCheck->isChecked() && dlg.duplicateNameCheck->isChecked());

        dlg.pathEdit->setText(writeBook(m_dir, QStringLiteral("d-ok.xls"),
                                        {{QString(), QStringLiteral("甲"), QStringLiteral("销售部"), QString(), QString()},
                                         {QString(), QStringLiteral("乙"), QString(), QString(), QString()}}));
        QVERIFY(dlg.runImport());
        QCOMPARE(dialogs.lastText(), QStringLiteral("数据导入成功!"));
        QCOMPARE(grid.rowCount(), 3);
        // The list stands on the last person imported, not on the one selected before.
        QCOMPARE(target.current().value(QStringLiteral("ryxm")).toString(), QStringLiteral("乙"));
        // The progress window has to be gone, not just hidden, once the run is over, since a
        // hidden top-level window would still be listed here.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<Tsp_jd_frm *>(w), "the progress window was left behind");

        // A refused run: the list shows the table again, nothing of the run in it.
        dlg.pathEdit->setText(writeBook(m_dir, QStringLiteral("d-bad.xls"),
                                        {{QString(), QStringLiteral("丙"), QString(), QString(), QString()},
                                         {QString(), QStringLiteral("丁"), QStringLiteral("无此部门"), QString(), QString()}}));
        QVERIFY(!dlg.runImport());
        QCOMPARE(dialogs.lastText(), QStringLiteral("人员姓名为:丁的所在部门:无此部门不存在,请先将此部门加到部门信息中去!"));
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), 3);

        // The path's own checks and an unreadable file say so and change nothing.
        dlg.pathEdit->clear();
        QVERIFY(!dlg.runImport());
        QCOMPARE(dialogs.lastText(), QStringLiteral("文件所在路径不能为空!"));
        QFile junk(m_dir.filePath(QStringLiteral("junk.xls")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a workbook");
        // The file object lives on to the end of the test, so it is closed by hand; the text might
        // otherwise still sit in its buffer when the import reads the file.
        junk.close();
        dlg.pathEdit->setText(junk.fileName());
        QVERIFY(!dlg.runImport());
        QCOMPARE(dialogs.lastText(), QString(kNotWorkbookMessage));

        // ▼ puts the chosen file into the path edit.
        dialogs.files << m_dir.filePath(QStringLiteral("d-ok.xls"));
        // The path edit holds junk.xls at this point, so finding d-ok.xls in it afterwards proves
        // that the choice replaced the text.
        dlg.browseButton->click();
        QCOMPARE(dlg.pathEdit->text(), m_dir.filePath(QStringLiteral("d-ok.xls")));
        QCOMPARE(dialogs.fileDialogs.last().title, QStringLiteral("打开"));
        QCOMPARE(dialogs.fileDialogs.last().filter, QStringLiteral("Microsoft Excel(*.xls)|*.xls"));
    }
};

// Supplies main with an application object for the widget test. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestStaffImport)
#include "test_staff_import.moc"
