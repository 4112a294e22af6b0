// Staff rules on a real account set: the list's filters, the query's criteria, numbering, the
// "00000" refusal, the operator rename inside the save and saves that fail leaving nothing.
#include "masterdata/lists/codetree.h"
#include "masterdata/staff/staffrules.h"
#include "platform/textfold.h"
#include "stafffixture.h"
#include "testdb.h"

#include <QSet>
#include <QtTest>

using namespace kv;
using namespace kv::staff;
using namespace stafftest;

namespace {

// Runs a query built by the staff rules with its bound parameters and collects the first column,
// which has to be the staff number. The order of the query is kept.
QStringList numbers(Database &db, const SqlText &q)
{
    QStringList out;
    QSqlQuery r = db.exec(q.sql, q.params);
    while (r.next())
        out << r.value(0).toString();
    return out;
}

// For queries whose order is not under test. A number returned twice would go unnoticed here, so
// tests that count rows use numbers instead.
QSet<QString> numberSet(Database &db, const SqlText &q)
{
    const QStringList l = numbers(db, q);
    return QSet<QString>(l.begin(), l.end());
}

// Turns an expected list such as A1,E5 into a set. Empty parts are skipped so that an empty text
// means nobody; without that it would give a set holding one empty number.
QSet<QString> setOf(const QString &csv)
{
    QSet<QString> s;
    for (const QString &p : csv.split(QLatin1Char(','), Qt::SkipEmptyParts))
        s.insert(p);
    return s;
}

// Fills only the fields most tests need. The others keep the defaults of StaffEntry, so a test
// that needs a post, a remark or the stop flag sets it on the result.
StaffEntry entry(const QString &rybh, const QString &ryxm, const QString &bmbh = QString(), const QString &rybm = QString())
{
    StaffEntry e;
    e.rybh = rybh;
    e.ryxm = ryxm;
    e.bmbh = bmbh;
    e.rybm = rybm;
    return e;
}

// The row as the table holds it, keyed by column name, and an empty map if the number is not
// there. The names come from staffFields by position, so the select has to list its columns in the
// same order; a change to one needs the same change to the other.
QVariantMap storedRow(Database &db, const QString &rybh)
{
    QVariantMap m;
    QSqlQuery q = db.exec(QStringLiteral("select rybh, ryxm, bmbh, rybm, ryzw, ryty, rybz from sp_ryb where rybh = ?"), {rybh});
    if (q.next())
        for (int i = 0; i < staffFields().size(); ++i)
            m.insert(staffFields()[i], q.value(i));
    return m;
}

// Makes every later update of sp_ryb fail inside the database.
void failStaffUpdates(Database &db)
{
    // SQLite can raise the error in the trigger itself, while the other engine needs a plpgsql
    // function to raise it. The trigger fires per row and only for updates, so people can still be
    // added and deleted, and an update that matches no row does not fail.
    if (db.engine() == Engine::Sqlite) {
        db.exec(QStringLiteral("create trigger kv_fail before update on sp_ryb begin select raise(abort, 'forced'); end"));
    } else {
        db.exec(QStringLiteral("create function kv_fail() returns trigger language plpgsql as $$ begin raise exception 'forced'; end $$"));
        db.exec(QStringLiteral("create trigger kv_fail before update on sp_ryb for each row execute function kv_fail()"));
    }
}

} // namespace

// Each test works on its own fresh account set, so nothing carries over from one to the next. The
// people A1 to E5 come from fivePeople, and the expected lists rest on their departments, posts
// and stop flags.
class TestStaffRules : public QObject {
    Q_OBJECT
private slots:
    void filters_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected");
        // The status travels through the data table as an int and is cast back to Status in the
        // test.
        const int inUse = int(Status::InUse), stopped = int(Status::Stopped), all = int(Status::All);
        QTest::newRow("root 正常") << kRootCode << inUse << "A1,C3,E5";
        QTest::newRow("root 停用") << kRootCode << stopped << "B2,D4";
        QTest::newRow("root 全部") << kRootCode << all << "A1,B2,C3,D4,E5";
        // A department takes in the ones below it: B2 and E5 belong to 000000010001, yet 00000001
        // lists them with A1. The root has a code of its own and lists everybody.
        QTest::newRow("销售部 正常") << "00000001" << inUse << "A1,E5";
        QTest::newRow("销售部 停用") << "00000001" << stopped << "B2";
        QTest::newRow("销售部 全部") << "00000001" << all << "A1,B2,E5";
        QTest::newRow("销售一组 全部") << "000000010001" << all << "B2,E5";
        // An empty result is a valid answer: the stopped D4 shows up under the root but not here.
        QTest::newRow("仓库部 停用") << "00000002" << stopped << "";
    }
    void filters()
    {
        QFETCH(QString, department);
        QFETCH(int, status);
        QFETCH(QString, expected);
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        QCOMPARE(numberSet(a.db(), filterQuery(department, Status(status))), setOf(expected));
    }

    // Checks which people the list opens with and their order. The names run against the numbers,
    // so N000 is 人119 and N119 is 人000, and an order by number would be caught at once.
    void openingShowsHundredInUseByDepartmentAndName()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        Transaction t(db);
        // Even numbers go to 甲部 and odd ones to 乙部, 60 people each. The first hundred therefore
        // hold all of 甲部 and 40 of 乙部, so the cut falls inside the second department.
        for (int i = 0; i < 120; ++i)
            addStaff(db, QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("人%1").arg(119 - i, 3, 10, QLatin1Char('0')),
                     QString(), i % 2 ? QStringLiteral("乙部") : QStringLiteral("甲部"));
        // Stopped people must not take up any of the hundred places. The list of everybody at the
        // end still counts them: 120 and 5 make 125.
        for (int i = 0; i < 5; ++i)
            addStaff(db, QStringLiteral("S%1").arg(i), QStringLiteral("停%1").arg(i), QString(), QString(), QStringLiteral("Y"));
        t.commit();
        const SqlText q = openingQuery();
        QSqlQuery r = db.exec(q.sql, q.params);
        int n = 0;
        QString lastDepartment, lastName;
        while (r.next()) {
            ++n;
            QCOMPARE(r.value(5).toString(), QStringLiteral("N"));
            // In the name order: 甲部 (jia) before 乙部 (yi), names ascending within a department.
            const QString department = r.value(3).toString(), name = r.value(1).toString();
            // Compares neighbouring rows with the program's own name order, so the order that
            // comes from the database has to agree with it. The first row has no neighbour above
            // and is let through by n == 1.
            const int byDepartment = kv::compareNames(lastDepartment, department);
            QVERIFY2(n == 1 || byDepartment < 0 || (byDepartment == 0 && kv::compareNames(lastName, name) < 0),
                     qPrintable(department + QLatin1Char('|') + name));
            if (n == 1)
                QCOMPARE(department, QStringLiteral("甲部"));
            lastDepartment = department;
            lastName = name;
        }
        QCOMPARE(n, 100);
        QCOMPARE(numbers(db, allQuery()).size(), 125);
    }

    void findCriteria_data()
    {
        QTest::addColumn<QStringList>("criteria");  // rybh, ryxm, department code, ryzw, ryty, rybz
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing: everybody") << QStringList{"", "", "", "", "", ""} << "A1,B2,C3,D4,E5";
        // A number is matched whole but without regard to case: c3 finds C3, while the next row's
        // C finds nobody.
        QTest::newRow("number exact, any case") << QStringList{"c3", "", "", "", "", ""} << "C3";
        QTest::newRow("part of a number") << QStringList{"C", "", "", "", "", ""} << "";
        QTest::newRow("one character of a name") << QStringList{"", "三", "", "", "", ""} << "A1,E5";
        QTest::newRow("wildcard typed") << QStringList{"", "张_三", "", "", "", ""} << "E5";
        QTest::newRow("department and below") << QStringList{"", "", "00000001", "", "", ""} << "A1,B2,E5";
        QTest::newRow("post") << QStringList{"", "", "", "业务", "", ""} << "B2,E5";
        QTest::newRow("stopped Y") << QStringList{"", "", "", "", "Y", ""} << "B2,D4";
        QTest::newRow("stopped N") << QStringList{"", "", "", "", "N", ""} << "A1,C3,E5";
        // A flag that is neither Y nor N is still a criterion. It matches nobody, and is not
        // dropped in a way that would list everybody.
        QTest::newRow("stopped typed") << QStringList{"", "", "", "", "X", ""} << "";
        QTest::newRow("remark") << QStringList{"", "", "", "", "", "新"} << "E5";
        // The criteria narrow each other. B2 has the department and the post but is stopped, and
        // A1 has the name but not the post, so only E5 is left.
        QTest::newRow("all together") << QStringList{"", "张", "00000001", "业务", "N", "新"} << "E5";
    }
    void findCriteria()
    {
        QFETCH(QStringList, criteria);
        QFETCH(QString, expected);
        KV_FRESH_ACCOUNT_SET(a);
        fivePeople(a.db());
        FindCriteria c;
        c.rybh = criteria[0];
        c.ryxm = criteria[1];
        c.departmentCode = criteria[2];
        // The text is a filler that names none of the departments, so the expected people can only
        // be found through the code. It is set only together with a code, as an empty department
        // means no criterion.
        c.department = criteria[2].isEmpty() ? QString() : QStringLiteral("部门");
        c.ryzw = criteria[3];
        c.ryty = criteria[4];
        c.rybz = criteria[5];
        QCOMPARE(numberSet(a.db(), findQuery(a.db().dialect(), c)), setOf(expected));
    }

    void automaticNumbersFromTheCounter()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        StaffRules rules(db);
        // With automatic numbering the number in the entry is passed over, so the text typed here
        // must not reach the table. The number actually used comes back in the row of the result.
        SaveResult r = rules.add(entry(QStringLiteral("ignored"), QStringLiteral("甲")), true);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.row.value(QStringLiteral("rybh")).toString(), QStringLiteral("RY000001"));
        addStaff(db, QStringLiteral("RY000002"), QStringLiteral("手工"));  // typed earlier: skipped
        r = rules.add(entry(QString(), QStringLiteral("乙")), true);
        QVERIFY(r.ok);
        QCOMPARE(r.row.value(QStringLiteral("rybh")).toString(), QStringLiteral("RY000003"));
        // Two people were added through the rules, but the counter stands at 3 because the number
        // found in use counts as drawn.
        QCOMPARE(scalarText(db, QStringLiteral("select lsh from sp_lsh where dh = 'RYBH'")), QStringLiteral("3"));
        QCOMPARE(scalarText(db, QStringLiteral("select ryxm from sp_ryb where rybh = 'RY000003'")), QStringLiteral("乙"));
        QCOMPARE(scalarText(db, QStringLiteral("select ryty from sp_ryb where rybh = 'RY000003'")), QStringLiteral("N"));
    }

    // Each row gives the message and the field that should get the focus. The administrator's
    // number is the one refusal here that names no field.
    void addRefusals_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("department");  // edit text; code "9999" does not exist
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::newRow("empty number") << "" << "甲" << "" << "人员编号不能为空!" << int(Field::Number);
        // A1 is on file from fivePeople, so the check for a number in use has to ignore case.
        QTest::newRow("number in use, other case") << "a1" << "甲" << "" << "已经存在这个人员编号,请输入另外一个!" << int(Field::Number);
        QTest::newRow("empty name") << "X9" << "" << "" << "人员名称不能为空!" << int(Field::Name);
        QTest::newRow("unknown department") << "X9" << "甲" << "不存在的部门" << "没有这个所在部门!" << int(Field::Department);
        QTest::newRow("administrator's number") << "00000" << "甲" << "" << QString(kAdminNumberMessage) << int(Field::None);
        // 101 characters against a limit of 100. They are Chinese characters, so the limit counts
        // characters and not bytes.
        QTest::newRow("name too long") << "X9" << QString(101, QChar(0x4e00)) << "" << "人员姓名的长度不能超过100个字符!" << int(Field::Name);
    }
    void addRefusals()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, department);
        QFETCH(QString, message);
        QFETCH(int, focus);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        const int before = count(db, QStringLiteral("sp_ryb"));
        // The code 9999 goes along with each row, but only the one that also has a department text
        // is refused for its department. The last argument turns automatic numbering off, without
        // which the number checks would have nothing to check.
        const SaveResult r = StaffRules(db).add(entry(number, name, QStringLiteral("9999"), department), false);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, message);
        QCOMPARE(int(r.focus), focus);
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), before);
        QVERIFY(!db.inTransaction());
    }

    // The administrator's number is compared as every code is: in any width and with trailing blanks
    // no person takes it, and a person an older version stored with it cannot be renamed, which would
    // rename the administrator's operator row.
    void administratorNumberInEveryForm_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("as written") << "00000";
        QTest::newRow("trailing blank") << "00000 ";
        QTest::newRow("trailing blanks") << "00000   ";
        QTest::newRow("full width") << "０００００";
        QTest::newRow("full width, ideographic space") << "０００００　";
        QTest::newRow("widths mixed, trailing blank") << "00０0０ ";
    }
    void administratorNumberInEveryForm()
    {
        QFETCH(QString, number);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        addOperator(db, kAdministrator, QStringLiteral("管理员"));
        StaffRules rules(db);
        // Counted before the first attempt, so the test does not depend on how many people the
        // fixture adds.
        const int before = count(db, QStringLiteral("sp_ryb"));
        SaveResult r = rules.add(entry(number, QStringLiteral("甲")), false);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("管理员的编号为00000,为了不重复,人员编号不能为00000!"));
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), before);
        QVERIFY(!db.inTransaction());

        // Written straight to the table, past the rules that have just refused the same number;
        // this is how the older record comes about.
        addStaff(db, number, QStringLiteral("旧人"));
        const QVariantMap stored = storedRow(db, number);
        // Keeps the number and changes only the name, which is what would carry over to an
        // operator with that number. Both the staff row and the operator row below must come out
        // unchanged.
        r = rules.modify(stored, entry(number, QStringLiteral("改名")));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("管理员的编号为00000,为了不重复,人员编号不能为00000!"));
        QCOMPARE(storedRow(db, number), stored);
        QVERIFY(!db.inTransaction());
        // The administrator's row as the login finds it: its number decides the full rights.
        QSqlQuery q = db.exec(QStringLiteral("select czybh, czyxm from sp_czyb"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("00000"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("管理员"));
        QVERIFY(!q.next());
    }

    // Only a name of no characters is refused. Two blanks are accepted and stored as typed, with
    // no trimming on the way, unlike the cells of an imported sheet. A person without a department
    // is stored with an empty code.
    void blankNameAndRootDepartmentAccepted()
    {
        KV_FRESH_ACCOUNT_SET(a);
        const SaveResult r = StaffRules(a.db()).add(entry(QStringLiteral("X1"), QStringLiteral("  ")), false);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(storedRow(a.db(), QStringLiteral("X1")).value(QStringLiteral("ryxm")).toString(), QStringLiteral("  "));
        QCOMPARE(storedRow(a.db(), QStringLiteral("X1")).value(QStringLiteral("bmbh")).toString(), QString());
    }

    // The first add creates the counter row, which is then spoiled. The second must fail with the
    // numbering message, leave the spoiled value as it is and add nobody.
    void failedAddKeepsTheCounter()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        StaffRules rules(db);
        QVERIFY(rules.add(entry(QString(), QStringLiteral("甲")), true).ok);
        // A counter that is not a whole number refuses the draw; the save rolls back.
        db.exec(QStringLiteral("update sp_lsh set lsh = 'x' where dh = 'RYBH'"));
        const SaveResult r = rules.add(entry(QString(), QStringLiteral("乙")), true);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("生成人员编号时出现错误!"));
        QCOMPARE(scalarText(db, QStringLiteral("select lsh from sp_lsh where dh = 'RYBH'")), QStringLiteral("x"));
        QCOMPARE(count(db, QStringLiteral("sp_ryb")), 1);
    }

    // The operator's name follows the person's only when the person's name changes in this save.
    // A1 is called 张三, so saving that name again with a new post leaves 老张 alone, though the two
    // differ.
    void modifyRenamesTheOperatorInTheSameSave_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<QString>("newPost");
        QTest::addColumn<QString>("operatorName");
        QTest::newRow("name changed") << "张三丰" << "经理" << "张三丰";
        QTest::newRow("only the post") << "张三" << "总经理" << "老张";
    }
    void modifyRenamesTheOperatorInTheSameSave()
    {
        QFETCH(QString, newName);
        QFETCH(QString, newPost);
        QFETCH(QString, operatorName);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        addOperator(db, QStringLiteral("A1"), QStringLiteral("老张"));  // out of step before: untouched unless renamed
        // A second operator whose name must stay, to catch a rename that is not limited to the
        // number being saved.
        addOperator(db, QStringLiteral("C3"), QStringLiteral("王五"));
        StaffEntry e = entry(QStringLiteral("A1"), newName, QStringLiteral("00000001"), QStringLiteral("销售部"));
        e.ryzw = newPost;
        // Ends up as Y in ryty. The flag is saved together with the name and the post, and does
        // not keep the operator from being renamed.
        e.stopped = true;
        const SaveResult r = StaffRules(db).modify(storedRow(db, QStringLiteral("A1")), e);
        QVERIFY2(r.ok, qPrintable(r.message));
        const QVariantMap stored = storedRow(db, QStringLiteral("A1"));
        QCOMPARE(stored.value(QStringLiteral("ryxm")).toString(), newName);
        QCOMPARE(stored.value(QStringLiteral("ryzw")).toString(), newPost);
        QCOMPARE(stored.value(QStringLiteral("ryty")).toString(), QStringLiteral("Y"));
        QCOMPARE(scalarText(db, QStringLiteral("select czyxm from sp_czyb where czybh = 'A1'")), operatorName);
        QCOMPARE(scalarText(db, QStringLiteral("select czyxm from sp_czyb where czybh = 'C3'")), QStringLiteral("王五"));
    }

    void failedModifyLeavesBothTables_data()
    {
        QTest::addColumn<bool>("deletedMeanwhile");
        QTest::newRow("the staff row fails to be written") << false;
        QTest::newRow("another station deleted the person") << true;
    }
    // The rename of the operator and the write of the staff row stand or fall together. The new
    // name would reach the operator A1 if the rename were kept after the staff row could not be
    // written.
    void failedModifyLeavesBothTables()
    {
        QFETCH(bool, deletedMeanwhile);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        addOperator(db, QStringLiteral("A1"), QStringLiteral("张三"));
        // Taken before the row is deleted or blocked, as a form would hold it: modify gets the
        // state it was opened with and has to find out for itself that the row is gone.
        const QVariantMap before = storedRow(db, QStringLiteral("A1"));
        if (deletedMeanwhile) {
            // Goes through a second connection, so the delete is already in the database when this
            // one saves. The update then matches no row, which the database does not report as an
            // error, so the save has to notice it.
            auto other = a.openAnother();
            QVERIFY(other);
            other->exec(QStringLiteral("delete from sp_ryb where rybh = 'A1'"));
        } else {
            failStaffUpdates(db);
        }
        const SaveResult r = StaffRules(db).modify(before, entry(QStringLiteral("A1"), QStringLiteral("张三丰")));
        QVERIFY(!r.ok);
        // Only the first line is fixed text. What may follow it comes from the database and
        // differs between engines, so the test asks only whether there is anything there.
        QCOMPARE(r.message.section(QLatin1Char('\n'), 0, 0), kStaffSaveError);
        // A refused write says why below it; a row that is gone is no failure of the server's.
        QCOMPARE(r.message.section(QLatin1Char('\n'), 1).isEmpty(), deletedMeanwhile);
        QCOMPARE(scalarText(db, QStringLiteral("select czyxm from sp_czyb where czybh = 'A1'")), QStringLiteral("张三"));
        // In the other case the row has been deleted, so there is nothing to compare.
        if (!deletedMeanwhile)
            QCOMPARE(storedRow(db, QStringLiteral("A1")), before);
        QVERIFY(!db.inTransaction());
    }

    // Another station saves one column while this form changes another: both stay.
    void modifyKeepsAnotherStationsColumns_data()
    {
        QTest::addColumn<QString>("otherColumn");
        QTest::addColumn<QString>("otherValue");
        QTest::newRow("remark") << "rybz" << "别处改的备注";
        QTest::newRow("stop flag") << "ryty" << "Y";
        QTest::newRow("department") << "rybm" << "仓库部";
    }
    // The entry is built from the opened row and differs from it in the name alone. Writing back
    // all columns would restore the old remark, flag or department and lose the other station's
    // change, so only what differs from the opened row may be written.
    void modifyKeepsAnotherStationsColumns()
    {
        QFETCH(QString, otherColumn);
        QFETCH(QString, otherValue);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        const QVariantMap opened = storedRow(db, QStringLiteral("A1"));
        StaffEntry e = entryOf(opened);
        e.ryxm = QStringLiteral("张三丰");
        auto other = a.openAnother();
        QVERIFY(other);
        // The column name is put into the text because a placeholder can stand only for a value;
        // the value itself is bound. This runs after the row was opened and before it is saved,
        // and that order is what the test is about.
        other->exec(QStringLiteral("update sp_ryb set %1 = ? where rybh = 'A1'").arg(otherColumn), {otherValue});
        const SaveResult r = StaffRules(db).modify(opened, e);
        QVERIFY2(r.ok, qPrintable(r.message));
        const QVariantMap stored = storedRow(db, QStringLiteral("A1"));
        QCOMPARE(stored.value(QStringLiteral("ryxm")).toString(), QStringLiteral("张三丰"));
        QCOMPARE(stored.value(otherColumn).toString(), otherValue);
    }

    // The checks of a new person hold for a change too, with the same texts for name and
    // department. All three attempts start from the same opened row, and the last line shows that
    // none of them wrote anything.
    void modifyRefusals()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        StaffRules rules(db);
        const QVariantMap cur = storedRow(db, QStringLiteral("A1"));
        SaveResult r = rules.modify(cur, entry(QStringLiteral("A1"), QString()));
        QCOMPARE(r.message, QStringLiteral("人员名称不能为空!"));
        r = rules.modify(cur, entry(QStringLiteral("A1"), QStringLiteral("张"), QStringLiteral("7777"), QStringLiteral("某部")));
        QCOMPARE(r.message, QStringLiteral("没有这个所在部门!"));
        StaffEntry longRemark = entry(QStringLiteral("A1"), QStringLiteral("张"));
        // One character more than the 250 allowed. The focus goes to the remark, so a form can
        // take the user to the field at fault.
        longRemark.rybz = QString(251, QLatin1Char('x'));
        r = rules.modify(cur, longRemark);
        QCOMPARE(r.message, QStringLiteral("备注的长度不能超过250个字符!"));
        QCOMPARE(int(r.focus), int(Field::Remark));
        QCOMPARE(storedRow(db, QStringLiteral("A1")), cur);
    }

    // Deleting a person does not reach into the operators: the operator with the same number keeps
    // the row and the name, unlike a rename, which is passed on.
    void deleteLeavesTheOperator()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        fivePeople(db);
        addOperator(db, QStringLiteral("C3"), QStringLiteral("王五"));
        StaffRules(db).remove(QStringLiteral("C3"));
        QVERIFY(storedRow(db, QStringLiteral("C3")).isEmpty());
        QCOMPARE(scalarText(db, QStringLiteral("select czyxm from sp_czyb where czybh = 'C3'")), QStringLiteral("王五"));
    }

    // Eight names begin with 刘, so the limit of five is really reached. Each suggestion is a pair
    // of name and number, in that order.
    void suggestionsAtMostFive()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        for (int i = 0; i < 8; ++i)
            addStaff(db, QStringLiteral("P%1").arg(i), QStringLiteral("刘%1").arg(i));
        addStaff(db, QStringLiteral("Q1"), QStringLiteral("陈一"));
        StaffRules rules(db);
        const auto found = rules.suggestions(QStringLiteral("刘"));
        QCOMPARE(found.size(), 5);
        for (const auto &p : found)
            QVERIFY(p.first.startsWith(QStringLiteral("刘")) && p.second.startsWith(QLatin1Char('P')));
        // value(0) gives an empty pair if nothing was found, so a failure here shows up as a
        // failed comparison and not as an access past the end of the list.
        QCOMPARE(rules.suggestions(QStringLiteral("陈")).value(0).second, QStringLiteral("Q1"));
        QVERIFY(rules.suggestions(QStringLiteral("无此人")).isEmpty());
    }
};

QTEST_MAIN(TestStaffRules)
#include "test_staff_rules.moc"
