// Administration rules on a real account set: operators and roles, passwords, system settings,
// companies, the operation log's query and the data clearing.
#include "package/pelmaro.h"
#include "platform/password.h"
#include "schema/schema.h"
#include "shell/admin/checktree.h"
#include "shell/admin/clearing.h"
#include "shell/admin/companies.h"
#include "shell/admin/operators.h"
#include "shell/admin/oplog.h"
#include "shell/admin/passwords.h"
#include "shell/admin/systemsettings.h"
#include "shell/session.h"
#include "limitedrole.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;
using namespace kv::admin;

namespace {
// Inserts one staff row directly, without going through OperatorAdmin. The last value is the flag
// that operatorFromStaff sets to "Y" for a person who may no longer become an operator; "N" leaves
// the person usable.
void addStaff(Database &db, const QString &rybh, const QString &ryxm, const QString &ryty)
{
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, ryty) values (?, ?, ?)"), {rybh, ryxm, ryty});
}

// Reads the first value of a query as a number. QVariant::toInt turns a null into 0, so an
// aggregate such as min(id) over an empty table gives 0 and cannot be mistaken for a real id of 1.
int count(Database &db, const QString &sql, const QVariantList &params = {})
{
    return db.scalar(sql, params).toInt();
}

// Returns the stored text of the password and not the typed one. Callers either pass it to
// verifyPassword or compare it with an earlier reading to prove that nothing was rewritten.
QString storedPassword(Database &db, const QString &czybh)
{
    return db.scalar(QStringLiteral("select czymm from sp_czyb where czybh = ?"), {czybh}).toString();
}

// Creates the built-in administrator with an empty czymm. That is a state of its own:
// seededAdministratorWithoutPassword shows that it accepts the empty old password, while an empty
// password set later is stored as a non-empty hash.
void seedAdministrator(Database &db)
{
    db.exec(QStringLiteral("insert into sp_czyb (czybh, czyxm, czymm) values ('00000', '管理员', '')"));
}
} // namespace

// Lets LogCriteria be kept in a QVariant, which is how the data tables of logQuery_data and QFETCH
// carry it. The macro specialises a Qt template, so it has to stand outside every namespace and
// name the type in full.
Q_DECLARE_METATYPE(kv::admin::LogCriteria)

class TestAdminRules : public QObject {
    Q_OBJECT
private slots:
    // ---- operators and roles ----

    void operatorFromStaff()
    {
        // Each call of a test function starts from its own account set, and a data-driven function
        // is called once per row. The exact row counts and ids expected below rely on that.
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        addStaff(db, "RY000001", "张三", "N");
        addStaff(db, "RY000002", "李四", "Y");
        OperatorAdmin admin(db);

        // The refusal comes from the flag "Y" even though the password is usable. The count of two
        // operators further down also proves that this call inserted nothing.
        QCOMPARE(admin.createOperator({"RY000002", "李四", {}, {}, "Y"}, "pw"),
                 QStringLiteral("这个人员信息已经被停用,不能再用!"));
        QCOMPARE(OperatorAdmin::checkPasswordPair("abc", "abd"), QStringLiteral("两次输入的密码不符合!"));
        // Two empty passwords count as a matching pair; the check refuses only a difference and
        // does not demand a password.
        QCOMPARE(OperatorAdmin::checkPasswordPair("", ""), QString());
        QCOMPARE(admin.createOperator({"RY000001", "张三", {}, {}, "N"}, "secret"), QString());
        // The same call that succeeded a moment ago now fails, because the first one left a row
        // with this number.
        QCOMPARE(admin.createOperator({"RY000001", "张三", {}, {}, "N"}, "secret"), QStringLiteral("已经有这个操作员了!"));
        // The existence test compares as the original server did: case-insensitively.
        QCOMPARE(admin.checkStaffForOperator({"ry000001", "张三", {}, {}, "N"}), QStringLiteral("已经有这个操作员了!"));
        // Two rows are the seeded administrator and RY000001. A third would mean that one of the
        // refused calls had written something.
        QCOMPARE(count(db, "select count(*) from sp_czyb"), 2);
        // A new operator starts without any rights; they are given later through
        // saveOperatorRights.
        QVERIFY(db.scalar("select czyqx from sp_czyb where czybh = 'RY000001'").toString().isEmpty());
        QVERIFY(verifyPassword("secret", storedPassword(db, "RY000001")));

        // The table holds two operators but the list shows one, because operators() leaves the
        // administrator out.
        const QList<OperatorRow> ops = admin.operators();
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].czybh, QStringLiteral("RY000001"));
    }

    void administratorIsNeverChanged()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        // 'kept' is a marker in the rights column. If any of the refused calls below wrote to the
        // row after all, the marker would be gone at the final comparison.
        db.exec("update sp_czyb set czyqx = 'kept' where czybh = '00000'");
        OperatorAdmin admin(db);
        QCOMPARE(admin.checkModifyOperator("00000"), QStringLiteral("管理员不能被修改!"));
        QCOMPARE(admin.saveOperatorRights("00000", "03a1z_1/"), QStringLiteral("管理员不能被修改!"));
        QCOMPARE(admin.deleteOperator("00000"), QStringLiteral("管理员不能被删除!"));
        // An empty number means that nothing is selected in the list, and it gets its own message
        // instead of being looked up.
        QCOMPARE(admin.checkModifyOperator(""), QStringLiteral("没有选中要修改的操作员!"));
        QCOMPARE(admin.deleteOperator(""), QStringLiteral("没有选中要删除的操作员!"));
        QCOMPARE(db.scalar("select czyqx from sp_czyb where czybh = '00000'").toString(), QStringLiteral("kept"));

        // A 管理员 row that an older version let in stays untouched too.
        db.exec("insert into sp_jsqxb (jsmc, jsqx) values ('管理员', 'kept')");
        QCOMPARE(admin.checkModifyRole("管理员"), QStringLiteral("管理员不能被修改!"));
        QCOMPARE(admin.saveRoleRights("管理员", "03a1z_1/"), QStringLiteral("管理员不能被修改!"));
        QCOMPARE(admin.deleteRole("管理员"), QStringLiteral("管理员不能被删除!"));
        QCOMPARE(admin.deleteRole(""), QStringLiteral("没有选中要删除的角色!"));
        QCOMPARE(db.scalar("select jsqx from sp_jsqxb where jsmc = '管理员'").toString(), QStringLiteral("kept"));
        // The row exists in the table, yet roles() does not offer it, so the user has no way to
        // select it for a change.
        QVERIFY(!admin.roles().contains(QStringLiteral("管理员")));
    }

    // An administrator's row stored under another width of its number (as an older version could
    // rename it) is protected and hidden from the list all the same, and the clearing keeps it.
    void administratorInAnyWidth_data()
    {
        QTest::addColumn<QString>("number");
        // Every row holds five zeros once width is ignored and trailing blanks are dropped:
        // full-width digits, an ordinary trailing blank, and a mix that ends in an ideographic
        // blank. A plain comparison with "00000" would miss all three.
        QTest::newRow("full width") << "０００００";
        QTest::newRow("trailing blank") << "00000 ";
        QTest::newRow("widths mixed, ideographic blank") << "0０000　";
    }
    void administratorInAnyWidth()
    {
        QFETCH(QString, number);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // The number is bound as a parameter, so its width and its trailing blank reach the table
        // exactly as given.
        db.exec("insert into sp_czyb (czybh, czyxm, czyqx) values (?, '管理员', 'kept')", {number});
        db.exec("insert into sp_czyb (czybh, czyxm) values ('RY1', '张三')");
        OperatorAdmin admin(db);
        QCOMPARE(admin.checkModifyOperator(number), QStringLiteral("管理员不能被修改!"));
        QCOMPARE(admin.saveOperatorRights(number, "03a1z_1/"), QStringLiteral("管理员不能被修改!"));
        QCOMPARE(admin.deleteOperator(number), QStringLiteral("管理员不能被删除!"));
        // No row is stored under the plain spelling here, yet the number is still refused. The
        // protection therefore depends on the number itself and not on finding a row with that
        // exact text.
        QCOMPARE(admin.deleteOperator("00000"), QStringLiteral("管理员不能被删除!"));
        const QList<OperatorRow> ops = admin.operators();
        QCOMPARE(ops.size(), 1);
        QCOMPARE(ops[0].czybh, QStringLiteral("RY1"));

        DataClearing clearing(db);
        CheckTreeModel tree;
        tree.build(clearing.catalogue());
        // A freshly built tree has everything ticked, so it is emptied first; the click then ticks
        // the rights item alone.
        tree.setAll(Off);
        tree.click(tree.findText(kRightsItem));
        clearing.run(clearing.plan(tree));
        QSqlQuery q = db.exec("select czybh, czyqx from sp_czyb");
        // The clearing has to remove RY1 and keep the administrator. One row must remain, its
        // number still in the original spelling, its rights still 'kept', and no second row may
        // follow.
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), number);
        QCOMPARE(q.value(1).toString(), QStringLiteral("kept"));
        QVERIFY(!q.next());
    }

    void roleNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "角色名称不能为空!";
        // The fresh account set has no role of this name, so the refusal cannot come from a
        // lookup. The name itself is reserved.
        QTest::newRow("reserved name, no row of it") << "管理员" << "已经存在这个角色了,请输入另外一个!";
        QTest::newRow("existing") << "仓管" << "已经存在这个角色了,请输入另外一个!";
        // The test adds "sales" beforehand, so "SALES" collides only if the comparison ignores
        // case.
        QTest::newRow("existing, other case") << "SALES" << "已经存在这个角色了,请输入另外一个!";
        QTest::newRow("new") << "采购员" << "";
    }
    void roleNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        OperatorAdmin admin(db);
        // These two roles are what the "existing" rows of the data table collide with. They are
        // added through addRole itself, which also proves that ordinary names are accepted.
        QCOMPARE(admin.addRole("仓管"), QString());
        QCOMPARE(admin.addRole("sales"), QString());
        // Counted after the two roles above are in, so the last comparison measures only the call
        // under test: one more row when the expected message is empty, the same number when it is
        // a refusal.
        const int before = count(db, "select count(*) from sp_jsqxb");
        QCOMPARE(admin.addRole(name), message);
        QCOMPARE(count(db, "select count(*) from sp_jsqxb"), before + (message.isEmpty() ? 1 : 0));
    }

    void roleRightsAndDelete()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        OperatorAdmin admin(db);
        QCOMPARE(admin.addRole("仓管"), QString());
        // A role that was just added has empty rights, like a new operator.
        QVERIFY(admin.roleRights("仓管").isEmpty());
        QCOMPARE(admin.saveRoleRights("仓管", "03a1z_2/"), QString());
        QCOMPARE(admin.roleRights("仓管"), QStringLiteral("03a1z_2/"));
        QCOMPARE(admin.deleteRole("仓管"), QString());
        QVERIFY(admin.roles().isEmpty());
    }

    void rightsCatalogueBuildsEveryRow()
    {
        KV_FRESH_ACCOUNT_SET(a);
        OperatorAdmin admin(a.db());
        CheckTreeModel m;
        m.build(admin.catalogue());
        // Equal sizes prove that no catalogue row was dropped while the tree was built. The next
        // check ties the first node in display order to the first row of the catalogue.
        QCOMPARE(m.size(), kv::schema::rightsCatalogue().size());
        QCOMPARE(m.node(m.treeOrder().first()).key, kv::schema::rightsCatalogue().first().qxbh);
    }

    // ---- passwords ----

    void newPasswordLength_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        // The limit is 20 bytes, not 20 characters. An ASCII letter counts 1 and a Chinese
        // character 2, so 20 letters and 10 Chinese characters both fill it exactly, and one more
        // of either is refused.
        QTest::newRow("20 ASCII") << QString(20, QLatin1Char('a')) << true;
        QTest::newRow("21 ASCII") << QString(21, QLatin1Char('a')) << false;
        QTest::newRow("10 Chinese") << QString(10, QChar(0x5BC6)) << true;
        QTest::newRow("11 Chinese") << QString(11, QChar(0x5BC6)) << false;
        // 9 Chinese characters take 18 bytes and two letters bring that to 20, which fits. The
        // next row adds a third letter and reaches 21.
        QTest::newRow("9 Chinese and 2 ASCII") << QString(9, QChar(0x5BC6)) + "ab" << true;
        QTest::newRow("9 Chinese and 3 ASCII") << QString(9, QChar(0x5BC6)) + "abc" << false;
        QTest::newRow("empty") << QString() << true;
        // Outside GBK: counted at the UTF-8 length (Hangul 3 bytes, an emoji 4), never as one byte.
        QTest::newRow("6 Hangul") << QString(6, QChar(0xD55C)) << true;
        // 7 times 3 is 21 bytes, one too many, while the 6 of the row above take 18.
        QTest::newRow("7 Hangul") << QString(7, QChar(0xD55C)) << false;
        // 5 times 4 is exactly 20 bytes. In a QString each of these emoji takes two UTF-16 units,
        // so counting units would give 10 and let far longer passwords through.
        QTest::newRow("5 emoji") << QString::fromUtf8("😀😀😀😀😀") << true;
        QTest::newRow("6 emoji") << QString::fromUtf8("😀😀😀😀😀😀") << false;
        // Mixed text adds up both ways of counting: 18 for the Chinese characters plus 3 for the
        // Hangul one is 21 and refused. With 8 Chinese characters it is 16 plus 3, or 19, and
        // accepted.
        QTest::newRow("9 Chinese and 1 Hangul") << QString(9, QChar(0x5BC6)) + QChar(0xD55C) << false;
        QTest::newRow("8 Chinese and 1 Hangul") << QString(8, QChar(0x5BC6)) + QChar(0xD55C) << true;
    }
    void newPasswordLength()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // "old" differs from every password in the data table. A row therefore cannot fail because
        // the new password equals the old one, which leaves the length as the only reason for a
        // refusal.
        db.exec("insert into sp_czyb (czybh, czyxm, czymm) values ('RY1', '张三', ?)", {hashPassword("old")});
        const PasswordResult own = changeOwnPassword(db, "RY1", "old", password, password);
        QCOMPARE(own.outcome == PasswordResult::Changed, accepted);
        if (!accepted)
            QCOMPARE(own.message, QStringLiteral("新密码太长!"));
        else
            QVERIFY(verifyPassword(password, storedPassword(db, "RY1")));
        // The administrator's route must apply the same limit. For the accepted rows it sets the
        // password the account already has, which this route allows and changeOwnPassword does
        // not.
        const PasswordResult set = setPasswordByAdministrator(db, "RY1", password, password);
        QCOMPARE(set.outcome == PasswordResult::Changed, accepted);
    }

    void ownPasswordRefusals()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        db.exec("insert into sp_czyb (czybh, czyxm, czymm) values ('RY1', '张三', ?)", {hashPassword("old")});
        // Kept as the exact stored text. Since hashes are salted, even storing the same password
        // again would change it, so the later comparison detects any write.
        const QString before = storedPassword(db, "RY1");
        PasswordResult r = changeOwnPassword(db, "RY1", "wrong", "new", "new");
        QCOMPARE(r.message, QStringLiteral("输入的旧密码不正确!"));
        // focusOld tells the caller that the old password is the entry to correct, so the cursor
        // can go back there.
        QVERIFY(r.focusOld);
        r = changeOwnPassword(db, "RY1", "old", "new", "neu");
        QCOMPARE(r.message, QStringLiteral("新密码与确认新密码不相同!"));
        // The old password is right and the pair matches, so the only thing left to refuse is that
        // nothing would change.
        r = changeOwnPassword(db, "RY1", "old", "old", "old");
        QCOMPARE(r.message, QStringLiteral("新密码与旧密码不能相同!"));
        // Checked after three refusals in a row: wrong old password, unequal pair, unchanged
        // password. None of them may have touched the row.
        QCOMPARE(storedPassword(db, "RY1"), before);
        // An operator number without a row gives an outcome of its own, so callers can tell a
        // vanished account from a mistyped password.
        r = changeOwnPassword(db, "RY9", "old", "new", "new");
        QCOMPARE(r.outcome, PasswordResult::NoRow);
        r = changeOwnPassword(db, "RY1", "old", "new", "new");
        QCOMPARE(r.message, QStringLiteral("修改密码成功!"));
        QVERIFY(verifyPassword("new", storedPassword(db, "RY1")));
        // The old password must stop working as well; accepting the new one alone would not prove
        // that the old text was replaced.
        QVERIFY(!verifyPassword("old", storedPassword(db, "RY1")));
    }

    void seededAdministratorWithoutPassword()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        // An empty stored password does not mean that anything is accepted: typing "x" as the old
        // one is still wrong.
        QCOMPARE(changeOwnPassword(db, "00000", "x", "new", "new").message, QStringLiteral("输入的旧密码不正确!"));
        // The empty new password equals the empty old one.
        QCOMPARE(changeOwnPassword(db, "00000", "", "", "").message, QStringLiteral("新密码与旧密码不能相同!"));
        // For the seeded administrator the correct old password is the empty text. From here on
        // the row holds a hash, and the resets below work on that.
        QCOMPARE(changeOwnPassword(db, "00000", "", "new", "new").outcome, PasswordResult::Changed);
        // The administrator's reset asks no old password and takes the same one again.
        QCOMPARE(setPasswordByAdministrator(db, "00000", "new", "new").outcome, PasswordResult::Changed);
        // The administrator's route skips the old password but still compares the two entries.
        QCOMPARE(setPasswordByAdministrator(db, "00000", "a", "b").message, QStringLiteral("新密码与确认新密码不相同!"));
        QCOMPARE(setPasswordByAdministrator(db, "nobody", "a", "a").outcome, PasswordResult::NoRow);
        // An empty password set through the dialogs is still a hash that verifies.
        QCOMPARE(setPasswordByAdministrator(db, "00000", "", "").outcome, PasswordResult::Changed);
        // The stored text must not fall back to the empty one of a seeded row. The next call then
        // shows that the hash of the empty password still accepts an empty old password.
        QVERIFY(!storedPassword(db, "00000").isEmpty());
        QCOMPARE(changeOwnPassword(db, "00000", "", "x", "x").outcome, PasswordResult::Changed);
    }

    void storedPasswordsCannotBeTurnedBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("ASCII") << "secret12";
        QTest::newRow("Chinese") << "仓库密码";
        QTest::newRow("empty") << "";
    }
    void storedPasswordsCannotBeTurnedBack()
    {
        QFETCH(QString, typed);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        addStaff(db, "RY1", "张三", "N");
        addStaff(db, "RY2", "李四", "N");
        OperatorAdmin admin(db);
        // Two operators get the same password so that their stored texts can be compared for the
        // salt.
        QCOMPARE(admin.createOperator({"RY1", "张三", {}, {}, "N"}, typed), QString());
        QCOMPARE(admin.createOperator({"RY2", "李四", {}, {}, "N"}, typed), QString());
        const QString s1 = storedPassword(db, "RY1");
        const QString s2 = storedPassword(db, "RY2");
        QVERIFY(!s1.isEmpty());
        // Every string contains the empty one, so the comparison would fail for the empty password
        // without the second condition. The two checks on reversed carry the same exception.
        QVERIFY(!s1.contains(typed) || typed.isEmpty());
        // The stored text must not be the reversible encoding of pelmaro, which anyone with the
        // program could turn back into the password.
        QVERIFY(s1 != pelmaro::encrypt(typed));
        // Stays empty when decrypt throws, which is an acceptable result: the text was no valid
        // input for it. If decrypt does return something, that must neither equal nor contain the
        // typed password.
        QString reversed;
        try {
            reversed = pelmaro::decrypt(s1);
        } catch (const pelmaro::ConversionError &) {
        }
        QVERIFY(reversed != typed || typed.isEmpty());
        QVERIFY(!reversed.contains(typed) || typed.isEmpty());
        // Salted: the same password gives different stored texts.
        QVERIFY(s1 != s2);
        // Different salts must not get in the way of checking: each stored text is verified on its
        // own.
        QVERIFY(verifyPassword(typed, s1));
        QVERIFY(verifyPassword(typed, s2));
    }

    // ---- system settings ----

    void settingsFields_data()
    {
        // The index of the entry under test: 0 is sn, 1 is dj and 2 is ze. checkSettings reports a
        // failing field by the same index.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QStringList names = {"数量", "单价", "金额"};
        // Repeats the same eight values for each of the three fields, 24 rows in all. The messages
        // differ only in the field's name, which is put in front or at the end.
        for (int f = 0; f < 3; ++f) {
            const QString n = names[f];
            QTest::addRow("%s empty", qPrintable(n)) << f << "" << n + "不能为空!";
            QTest::addRow("%s abc", qPrintable(n)) << f << "abc" << "您输入的不是整数类型的" + n + "!";
            // A decimal fraction gets the same message as letters; the value has to be a whole
            // number from 0 to 9.
            QTest::addRow("%s 1.5", qPrintable(n)) << f << "1.5" << "您输入的不是整数类型的" + n + "!";
            QTest::addRow("%s -1", qPrintable(n)) << f << "-1" << n + "不能小于零!";
            QTest::addRow("%s 10", qPrintable(n)) << f << "10" << n + "不能大于9!";
            // A leading zero is accepted. settingsDefaultsAndSave shows what becomes of it: the
            // text is kept and the number 2 is used.
            QTest::addRow("%s 02", qPrintable(n)) << f << "02" << "";
            QTest::addRow("%s 0", qPrintable(n)) << f << "0" << "";
            QTest::addRow("%s 9", qPrintable(n)) << f << "9" << "";
        }
    }
    void settingsFields()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Only one field is replaced below. The others keep their defaults, which have to pass the
        // check, or the accepted rows could not expect a field of -1.
        SettingsValues v;
        (field == 0 ? v.sn : field == 1 ? v.dj : v.ze) = value;
        const SettingsCheck c = checkSettings(v);
        QCOMPARE(c.message, message);
        // -1 stands for "no field failed". For a value of 10 in the second field the result is 1
        // together with that field's message.
        QCOMPARE(c.field, message.isEmpty() ? -1 : field);
    }

    void firstFailingFieldStops()
    {
        SettingsValues v;
        v.sn = "2";
        // Both the second and the third field are wrong. The check goes through sn, dj and ze in
        // that order and stops at the first failure, so the empty third one is not mentioned.
        v.dj = "x";
        v.ze = "";
        const SettingsCheck c = checkSettings(v);
        QCOMPARE(c.field, 1);
        QCOMPARE(c.message, QStringLiteral("您输入的不是整数类型的单价!"));
    }

    void settingsDefaultsAndSave()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        const SettingsValues v = loadSettings(db);
        QCOMPARE(v.sn, QStringLiteral("2"));
        QVERIFY(v.bh);
        // Four rows, one for each of the keys sn, dj, ze and bh. The same count after saving shows
        // that the save rewrites these rows and does not add new ones.
        QCOMPARE(count(db, "select count(*) from sp_szb"), 4);
        QCOMPARE(db.scalar("select mc from sp_szb where gjz = 'bh'").toString(), QStringLiteral("自动生成编号"));
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'bh'").toString(), QStringLiteral("1"));

        SettingsValues n;
        n.sn = "02";
        n.dj = "0";
        n.ze = "9";
        n.bh = false;
        // Two separate steps: saveSettings writes the table and applySettings fills the global
        // SystemSettings that the checks below read. Loading the values back needs only the first
        // step.
        saveSettings(db, n);
        applySettings(n);
        QCOMPARE(count(db, "select count(*) from sp_szb"), 4);
        // Stored as typed, used as the number.
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'sn'").toString(), QStringLiteral("02"));
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'bh'").toString(), QStringLiteral("0"));
        // The number of decimals becomes a display pattern with that many optional places: "02" is
        // 2 and gives two # signs, "0" gives no decimal point at all, and "9" gives nine.
        QCOMPARE(SystemSettings.sn, QStringLiteral("0.##"));
        QCOMPARE(SystemSettings.dj, QStringLiteral("0"));
        QCOMPARE(SystemSettings.ze, QStringLiteral("0.#########"));
        QCOMPARE(SystemSettings.bh, 0);
        // Reading the values back returns the text as typed, so "02" is shown to the user again
        // and not turned into "2".
        const SettingsValues back = loadSettings(db);
        QCOMPARE(back.sn, QStringLiteral("02"));
        QVERIFY(!back.bh);
    }

    void failedSaveLeavesEveryRow()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        loadSettings(db);
        // The last of the four writes fails inside the server.
        if (db.engine() == Engine::Sqlite) {
            // In SQLite a trigger can refuse the statement itself. The condition on the key lets
            // the first three updates through, so there is something to undo when the fourth one
            // fails.
            db.exec("create trigger kv_fail before update on sp_szb when new.gjz = 'bh' "
                    "begin select raise(abort, 'refused'); end");
        } else {
            // PostgreSQL needs a function for the trigger. It has to return new for the other
            // keys, because a row trigger that returns null before an update silently skips the
            // row.
            db.exec("create function kv_fail() returns trigger language plpgsql as $$ "
                    "begin if new.gjz = 'bh' then raise exception 'refused'; end if; return new; end $$");
            db.exec("create trigger kv_fail before update on sp_szb for each row execute function kv_fail()");
        }
        // Every value differs from what is stored (2, 2, 2 and 1), so a write that was not rolled
        // back would show up in the comparisons below.
        SettingsValues n;
        n.sn = "3";
        n.dj = "4";
        n.ze = "5";
        n.bh = false;
        QVERIFY_THROWS_EXCEPTION(DbError, saveSettings(db, n));
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'sn'").toString(), QStringLiteral("2"));
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'dj'").toString(), QStringLiteral("2"));
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'ze'").toString(), QStringLiteral("2"));
        QCOMPARE(db.scalar("select sz from sp_szb where gjz = 'bh'").toString(), QStringLiteral("1"));
        // The failed save must also close its transaction; otherwise later statements on this
        // connection would still run inside it.
        QVERIFY(!db.inTransaction());
    }

    // ---- companies ----

    void companies()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        CompanyStore store(db);
        // The list follows the order of the company fields: index 0 is the name, which is also the
        // key, index 1 is frdb and index 8 the remark.
        QStringList c1 = {"甲公司", "王五", "010-1", "", "北京", "", "", "", "备注"};
        // As in the settings check, a field of -1 means that the row was accepted and written.
        QCOMPARE(store.add(c1).field, -1);
        // A list shorter than nine entries is accepted; here only the name is given.
        QCOMPARE(store.add({"乙公司"}).field, -1);
        CompanyCheck c = store.add(c1);
        QCOMPARE(c.message, QStringLiteral("已经存在这个公司名称,请输入另外一个!"));
        QCOMPARE(store.add({""}).message, QStringLiteral("公司名称不能为空!"));
        // Unchanged name: no lookup, the row is rewritten.
        c1[1] = "赵六";
        // The first argument is the name the row has now and the list holds the new values. Since
        // the two names are equal, the company must not be reported as a duplicate of itself.
        QCOMPARE(store.modify("甲公司", c1).field, -1);
        QCOMPARE(db.scalar("select frdb from sp_gsxxb where gsmc = '甲公司'").toString(), QStringLiteral("赵六"));
        QStringList renamed = c1;
        // Renaming to the name of another company is refused, just like adding a second one with
        // it.
        renamed[0] = "乙公司";
        QCOMPARE(store.modify("甲公司", renamed).message, QStringLiteral("已经存在这个公司名称,请输入另外一个!"));
        // Too long for its column: refused with the field named, nothing written.
        QStringList tooLong = {"丙公司", "", "", "", "", "", "", "", QString(251, QLatin1Char('x'))};
        c = store.add(tooLong);
        // Index 8 is the remark with its 251 characters. The message names the same field, so the
        // user knows which entry to shorten.
        QCOMPARE(c.field, 8);
        QVERIFY(c.message.contains(QStringLiteral("备注")));
        // Still the two companies added at the start: neither the duplicate, the empty name nor
        // the overlong remark left a row.
        QCOMPARE(count(db, "select count(*) from sp_gsxxb"), 2);
        store.remove("乙公司");
        QCOMPARE(count(db, "select count(*) from sp_gsxxb"), 1);
    }

    // ---- a save by key whose row another operator deleted meanwhile ----

    void saveOfVanishedRow_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("company modify") << "company";
        QTest::newRow("operator rights") << "operator";
        QTest::newRow("role rights") << "role";
    }
    void saveOfVanishedRow()
    {
        QFETCH(QString, what);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedAdministrator(db);
        db.exec("insert into sp_czyb (czybh, czyxm, czymm) values ('RY1', '张三', '')");
        db.exec("insert into sp_jsqxb (jsmc, jsqx) values ('仓管', '')");
        CompanyStore store(db);
        // The row is created through the store and then removed behind its back, so the later
        // modify works with a name that was valid when the user read it.
        QCOMPARE(store.add({"甲公司"}).field, -1);
        // The other operator's delete, after this one's list was read.
        db.exec("delete from sp_gsxxb");
        db.exec("delete from sp_czyb where czybh = 'RY1'");
        db.exec("delete from sp_jsqxb");
        OperatorAdmin admin(db);
        // The two classes report a vanished row differently: CompanyStore::modify throws, while
        // OperatorAdmin returns a message. In both cases nothing may be inserted in place of the
        // lost row.
        if (what == "company") {
            QVERIFY_THROWS_EXCEPTION(DbError, store.modify("甲公司", {"甲公司", "赵六"}));
            QCOMPARE(count(db, "select count(*) from sp_gsxxb"), 0);
        } else if (what == "operator") {
            QCOMPARE(admin.saveOperatorRights("RY1", "09a4z_2/"), QStringLiteral("保存数据时出现错误!"));
            // The one remaining row is the administrator. Two would mean that saving the rights
            // had created RY1 again.
            QCOMPARE(count(db, "select count(*) from sp_czyb"), 1);
        } else {
            QCOMPARE(admin.saveRoleRights("仓管", "09a4z_2/"), QStringLiteral("保存数据时出现错误!"));
            QCOMPARE(count(db, "select count(*) from sp_jsqxb"), 0);
        }
    }

    void companyQuery_data()
    {
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<QStringList>("names");
        // The expected names are in the order std::sort gives to QString: "_" comes before "x",
        // and both come before the Chinese characters.
        QTest::newRow("nothing: every company") << QStringList{} << QStringList{"a_b公司", "axb公司", "上海公司"};
        QTest::newRow("part of a name") << QStringList{"公司"} << QStringList{"a_b公司", "axb公司", "上海公司"};
        // The typed text goes into a LIKE pattern unescaped, so "_" stands for any one character
        // and "a_b" also finds "axb公司".
        QTest::newRow("underscore is a wildcard") << QStringList{"a_b"} << QStringList{"a_b公司", "axb公司"};
        QTest::newRow("percent is a wildcard") << QStringList{"上%司"} << QStringList{"上海公司"};
        // The entries are positional, so "021" is the third field, and all filled ones must match.
        // All three names contain "公司", but only one company has 021 in that field.
        QTest::newRow("two fields") << QStringList{"公司", "", "021"} << QStringList{"上海公司"};
        // The value travels as a parameter, so the quote does not end a string in the statement:
        // the query runs and finds nothing.
        QTest::newRow("quote in a value") << QStringList{"o'k"} << QStringList{};
    }
    void companyQuery()
    {
        QFETCH(QStringList, criteria);
        QFETCH(QStringList, names);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        CompanyStore store(db);
        store.add({"上海公司", "", "021-1"});
        store.add({"axb公司", "", "010-1"});
        store.add({"a_b公司", "", "010-2"});
        QStringList values = criteria;
        // The query expects a value for every one of the nine fields. An empty one does not
        // filter, which is why the row without criteria returns every company.
        while (values.size() < 9)
            values.append(QString());
        const CompanyStore::Query q = store.query(values);
        QSqlQuery rows = db.exec(q.sql, q.params);
        QStringList got;
        while (rows.next())
            got.append(rows.value("gsmc").toString());
        // The order of the query's rows is not what is checked here, so both sides are compared
        // sorted.
        std::sort(got.begin(), got.end());
        QCOMPARE(got, names);
    }

    // ---- operation log ----

    void logQuery_data()
    {
        QTest::addColumn<LogCriteria>("criteria");
        QTest::addColumn<QList<int>>("ids");
        LogCriteria all;
        // The ids follow the order of the inserts in logQuery, oldest entry first, so newest first
        // reads 4, 3, 2, 1.
        QTest::newRow("nothing: everything, newest first") << all << QList<int>{4, 3, 2, 1};
        LogCriteria to;
        to.toOn = true;
        to.to = QDate(2024, 12, 31);
        // Entry 3 is from 23:59:59 on that day and belongs to the period; entry 4, one second
        // later at midnight, does not. Comparing with the bare date would lose entries 2's
        // successors of the same day, such as entry 3.
        QTest::newRow("to 31 December includes that whole day") << to << QList<int>{3, 2, 1};
        LogCriteria from;
        from.fromOn = true;
        from.from = QDate(2024, 12, 31);
        QTest::newRow("from includes its first second") << from << QList<int>{4, 3, 2};
        // A copy that keeps the date but clears the tick, so the result shows that the tick alone
        // decides.
        LogCriteria unticked = to;
        unticked.toOn = false;
        QTest::newRow("an unticked date does not filter") << unticked << QList<int>{4, 3, 2, 1};
        LogCriteria exact;
        exact.czybh = "RY1";
        // There is also an operator "RY11". A partial match would return entry 3 as well.
        QTest::newRow("operator number matches exactly") << exact << QList<int>{2};
        LogCriteria name;
        name.czyxm = "张";
        // "张" is only the beginning of the name in entries 2 and 3, so an exact comparison finds
        // nothing.
        QTest::newRow("operator name matches exactly") << name << QList<int>{};
        LogCriteria part;
        // Both conditions must hold. Entries 2 and 4 have the description, and their computers
        // "PC-1" and "mypc" both contain "pc" when case is ignored. Entry 3 has a matching
        // computer but another description.
        part.nrms = "退出";
        part.jsjmc = "pc";
        QTest::newRow("descriptions and computers match any part") << part << QList<int>{4, 2};
    }
    void logQuery()
    {
        QFETCH(LogCriteria, criteria);
        QFETCH(QList<int>, ids);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        const QString ins = "insert into sp_czrzb (czrq, czybh, czyxm, nrms, jsjmc, ipdz) values (?, ?, ?, ?, ?, ?)";
        // The four inserts run in order of time, so a fresh table numbers them 1 to 4. The times
        // sit on both sides of each midnight around 31 December 2024.
        db.exec(ins, {QDateTime(QDate(2024, 12, 30), QTime(23, 59, 59)), "00000", "管理员", "登录系统", "host", "1.1.1.1"});
        db.exec(ins, {QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0)), "RY1", "张三", "退出系统", "PC-1", "1.1.1.2"});
        db.exec(ins, {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), "RY11", "张三", "登录系统", "PC-2", "1.1.1.3"});
        db.exec(ins, {QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0)), "RY2", "李四", "退出系统", "mypc", "1.1.1.4"});
        // The full name is needed because the test function is also called logQuery and would hide
        // the one under test inside this class.
        const LogQuery q = kv::admin::logQuery(criteria, db.dialect());
        QSqlQuery rows = db.exec(q.sql, q.params);
        QList<int> got;
        while (rows.next())
            got.append(rows.value("id").toInt());
        QCOMPARE(got, ids);
    }

    // A period may end on the last day the date boxes offer, 9999-12-31: its whole day counts, on
    // both engines (the day after falls in the year 10000).
    void logPeriodEndingOnTheLastDay_data()
    {
        QTest::addColumn<QDate>("from");  // null: no start
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("to 9999-12-31") << QDate() << QList<int>{3, 2, 1};
        // The start date drops entry 1 from 1 January 2025 and leaves the two entries of the last
        // day.
        QTest::newRow("from 2025-01-02 to 9999-12-31") << QDate(2025, 1, 2) << QList<int>{3, 2};
        // Start and end are the same day, and its first and last seconds must both be found.
        QTest::newRow("9999-12-31 alone") << QDate(9999, 12, 31) << QList<int>{3, 2};
    }
    void logPeriodEndingOnTheLastDay()
    {
        QFETCH(QDate, from);
        QFETCH(QList<int>, ids);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        const QString ins = "insert into sp_czrzb (czrq, czybh, czyxm, nrms, jsjmc, ipdz) values (?, ?, ?, ?, ?, ?)";
        db.exec(ins, {QDateTime(QDate(2025, 1, 1), QTime(8, 0, 0)), "00000", "管理员", "登录系统", "host", "1.1.1.1"});
        db.exec(ins, {QDateTime(QDate(9999, 12, 31), QTime(0, 0, 0)), "00000", "管理员", "登录系统", "host", "1.1.1.1"});
        db.exec(ins, {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), "00000", "管理员", "退出系统", "host", "1.1.1.1"});
        LogCriteria c;
        // A null QDate is not valid, so the first row of the data table leaves the start switched
        // off.
        c.fromOn = from.isValid();
        c.from = from;
        c.toOn = true;
        c.to = QDate(9999, 12, 31);
        const LogQuery q = kv::admin::logQuery(c, db.dialect());
        QSqlQuery rows = db.exec(q.sql, q.params);
        QList<int> got;
        while (rows.next())
            got.append(rows.value("id").toInt());
        QCOMPARE(got, ids);
    }

    // ---- data clearing ----

    void tableNames_data()
    {
        QTest::addColumn<QString>("bm");
        QTest::addColumn<QStringList>("names");
        // An empty list of tables gives no names at all, not one empty name.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("one with slash") << "sp_bmb/" << QStringList{"sp_bmb"};
        QTest::newRow("two with trailing slash") << "sp_cgsqb/sp_cgsqjlb/" << QStringList{"sp_cgsqb", "sp_cgsqjlb"};
        // The closing slash is optional: with or without it the same two names come out.
        QTest::newRow("two without trailing slash") << "sp_cgsqb/sp_cgsqjlb" << QStringList{"sp_cgsqb", "sp_cgsqjlb"};
    }
    void tableNames()
    {
        QFETCH(QString, bm);
        QFETCH(QStringList, names);
        QCOMPARE(DataClearing::tableNames(bm), names);
    }

    void clearingPurchaseRequests()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // Besides the rows that should disappear, the seed puts near misses next to them, such as
        // other document types and similar keys, which the second half of the checks counts.
        seedClearingData(db);
        DataClearing clearing(db);
        CheckTreeModel tree;
        tree.build(clearing.catalogue());
        tree.setAll(Off);
        // One ticked item below an otherwise unticked group leaves that group in the state Partly,
        // which the next line checks.
        tree.click(tree.findText("采购申请"));
        QCOMPARE(tree.state(tree.findText("采购管理")), int(Partly));
        const DataClearing::Plan plan = clearing.plan(tree);
        QVERIFY(plan.valid);
        QCOMPARE(plan.perNode.size(), 1);  // the partly-ticked group clears nothing of its own
        clearing.run(plan);

        QCOMPARE(count(db, "select count(*) from sp_cgsqb"), 0);
        QCOMPARE(count(db, "select count(*) from sp_cgsqjlb"), 0);
        QCOMPARE(count(db, "select count(*) from sp_lsh where dh = 'CS'"), 0);
        // "_" in this pattern stands for any one character, so it covers both 'cgsqgl_ckbh' and
        // 'cgsqglx'. The bare 'cgsqgl' has no further character and stays, as checked below.
        QCOMPARE(count(db, "select count(*) from sp_kdszb where gjz like 'cgsqgl_%'"), 0);
        // Nothing else.
        QCOMPARE(count(db, "select count(*) from sp_cgddb"), 1);
        // Three counters were seeded. CS belongs to the cleared item and is gone; CD and RYBH
        // remain.
        QCOMPARE(count(db, "select count(*) from sp_lsh"), 2);
        QCOMPARE(count(db, "select count(*) from sp_lsh where dh = 'CD'"), 1);
        // Of four seeded keys two matched the pattern. The bare 'cgsqgl' and 'cgddgl_ckbh' are
        // left.
        QCOMPARE(count(db, "select count(*) from sp_kdszb"), 2);
        QCOMPARE(count(db, "select count(*) from sp_kdszb where gjz = 'cgsqgl'"), 1);
        QCOMPARE(count(db, "select count(*) from sp_czyb"), 2);
        QCOMPARE(count(db, "select count(*) from sp_jsqxb"), 2);
        // Automatic numbers start again.
        db.exec("insert into sp_cgsqjlb (djbh) values ('CS2')");
        // The seed had used the ids 1 and 2. If the rows had been deleted without restarting the
        // numbering, the new row would get 3.
        QCOMPARE(count(db, "select min(id) from sp_cgsqjlb"), 1);
    }

    void clearingRightsKeepsTheBuiltIns()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedClearingData(db);
        DataClearing clearing(db);
        CheckTreeModel tree;
        tree.build(clearing.catalogue());
        tree.setAll(Off);
        tree.click(tree.findText(kRightsItem));
        clearing.run(clearing.plan(tree));
        // Only the rows of the built-in administrator and its role survive; RY1 and 仓管 are
        // removed. With a single row left, reading it without a condition is unambiguous.
        QCOMPARE(db.scalar("select czybh from sp_czyb").toString(), QStringLiteral("00000"));
        QCOMPARE(count(db, "select count(*) from sp_czyb"), 1);
        QCOMPARE(db.scalar("select jsmc from sp_jsqxb").toString(), QStringLiteral("管理员"));
        QCOMPARE(count(db, "select count(*) from sp_jsqxb"), 1);
        // The purchase request was not ticked and must still be there.
        QCOMPARE(count(db, "select count(*) from sp_cgsqb"), 1);
    }

    void clearingRefusesForeignTables_data()
    {
        QTest::addColumn<QString>("bm");
        // Each value begins with a valid table, so a plan that simply worked through the names
        // would empty sp_cgsqb before it reached the bad one.
        QTest::newRow("not a table of the account set") << "sp_cgsqb/sp_nosuch/";
        QTest::newRow("the server's own table") << "sp_cgsqb/sqlite_master/";
        QTest::newRow("statement in a name") << "sp_cgsqb/sp_czyb; drop table sp_xtbb/";
        QTest::newRow("quoted name") << "sp_cgsqb/\"sp_czyb\"/";
        // An empty name in the middle is refused, whereas the slash at the end of a list is
        // normal, as tableNames_data shows.
        QTest::newRow("empty name between slashes") << "sp_cgsqb//sp_cgsqjlb/";
    }
    void clearingRefusesForeignTables()
    {
        QFETCH(QString, bm);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedClearingData(db);
        // The table list comes from the catalogue row in the database, so changing that row feeds
        // the bad name into the plan. It has to happen before the catalogue is read for the tree.
        db.exec("update sp_sjqkb set bm = ? where qkmc = '采购申请'", {bm});
        DataClearing clearing(db);
        CheckTreeModel tree;
        tree.build(clearing.catalogue());
        const DataClearing::Plan plan = clearing.plan(tree);  // everything ticked
        // Planning only marks the plan as invalid and does not throw; the exception comes when
        // someone tries to run it all the same.
        QVERIFY(!plan.valid);
        QVERIFY_THROWS_EXCEPTION(DbError, clearing.run(plan));
        // Nothing ran, not even the items before the refused one.
        QCOMPARE(count(db, "select count(*) from sp_cgsqb"), 1);
        QCOMPARE(count(db, "select count(*) from sp_ryb"), 1);
        QCOMPARE(count(db, "select count(*) from sp_czyb"), 2);
        QCOMPARE(count(db, "select count(*) from sp_lsh"), 3);
        // Had the third data row been executed as text, its second statement would have dropped
        // this table.
        QVERIFY(db.tableExists("sp_xtbb"));
    }

    void clearingEverything()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        seedClearingData(db);
        DataClearing clearing(db);
        CheckTreeModel tree;
        tree.build(clearing.catalogue());
        int done = 0;
        const DataClearing::Plan plan = clearing.plan(tree);
        // The callback is called once for each node of the tree, groups included, so a progress
        // display can take tree.size() as its maximum.
        clearing.run(plan, [&] { ++done; });
        QCOMPARE(done, tree.size());
        QCOMPARE(count(db, "select count(*) from sp_cgsqb") + count(db, "select count(*) from sp_cgddb")
                     + count(db, "select count(*) from sp_ryb"), 0);
        QCOMPARE(count(db, "select count(*) from sp_lsh"), 0);
        QCOMPARE(count(db, "select count(*) from sp_kdszb"), 1);  // "cgsqgl" alone matches no pattern
        // Clearing everything includes the rights item, and that one still keeps the
        // administrator.
        QCOMPARE(count(db, "select count(*) from sp_czyb"), 1);
        // The catalogues stay.
        QCOMPARE(count(db, "select count(*) from sp_xtqxb"), kv::schema::rightsCatalogue().size());
        QCOMPARE(count(db, "select count(*) from sp_sjqkb"), kv::schema::clearingCatalogue().size());
    }

    // A clearing that cannot finish clears nothing: a later statement that fails undoes the tables
    // emptied before it, and a login that may change rows but owns no table (a second role set up
    // as the README says) is told why before anything runs.
    void clearingThatCannotFinishClearsNothing_data()
    {
        QTest::addColumn<bool>("secondRole");
        QTest::addColumn<bool>("actingAs");
        QTest::newRow("a later statement fails") << false << false;
        QTest::newRow("a login that owns no table") << true << false;
        // The refusal names the login and the role whose rights they are, as every refusal does.
        QTest::newRow("a login acting as a role that owns no table") << true << true;
    }
    void clearingThatCannotFinishClearsNothing()
    {
        QFETCH(bool, secondRole);
        QFETCH(bool, actingAs);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        // Logins and ownership exist only on PostgreSQL, so the rows that need a second role are
        // skipped with SQLite.
        if (secondRole && db.engine() != Engine::Postgres)
            QSKIP("the embedded server has no logins");
        seedClearingData(db);
        db.exec("insert into sp_wldwb (wldwbh, wldwmc) values ('DW1', '甲公司')");
        db.exec("insert into sp_wldw_lxrb (wldwbh) values ('DW1')");
        db.exec("insert into sp_ckb (ckbh, ckmc) values ('CK01', '总仓')");
        // Builds texts such as "sp_ckb=1" instead of bare numbers, so a failed comparison shows
        // which table changed. It reads through the owner's connection, whichever login runs the
        // clearing.
        auto counts = [&db] {
            QStringList out;
            for (const char *t : {"sp_wldwb", "sp_wldw_lxrb", "sp_ckb", "sp_ryb", "sp_czyb", "sp_jsqxb", "sp_cgsqb", "sp_cgsqjlb",
                                  "sp_cgddb", "sp_lsh", "sp_kdszb"})
                out << QStringLiteral("%1=%2").arg(QLatin1String(t)).arg(count(db, QStringLiteral("select count(*) from %1").arg(QLatin1String(t))));
            return out;
        };
        const QStringList before = counts();

        std::unique_ptr<admintest::LimitedRole> role;
        // The connection that does the clearing: the owner's own, or that of the limited login.
        // Counting and cleaning up stay with db.
        Database *runner = &db;
        if (secondRole) {
            role = std::make_unique<admintest::LimitedRole>(a, QStringLiteral("kv_clerk_") + a.name().toLower());
            QVERIFY2(role->open(), qPrintable(role->error()));
            runner = &role->db();
        } else if (db.engine() == Engine::Sqlite) {
            // Raises an error once a row of sp_kdszb is deleted, and the seed puts rows there.
            // Tables emptied before that must get their rows back.
            db.exec("create trigger kv_fail before delete on sp_kdszb begin select raise(abort, 'forced'); end");
        } else {
            db.exec("create function kv_fail() returns trigger language plpgsql as $$ begin raise exception 'forced'; end $$");
            // A row trigger fires for a deleted row and not for an empty table, so this too relies
            // on the seeded keys.
            db.exec("create trigger kv_fail before delete on sp_kdszb for each row execute function kv_fail()");
        }
        // A role the login belongs to and acts as: it may change every row, and owns nothing.
        const QString group = QStringLiteral("kv_group_") + a.name().toLower();
        // Removes the group role when the test function ends, also when a failed check returns
        // early. Roles belong to the whole PostgreSQL server and would outlive the account set. It
        // is declared after role, so it is destroyed first, while the owner's connection is still
        // open.
        struct Dropped {
            Database &db;
            QString role;
            ~Dropped()
            {
                // An empty name means that no group role was created and there is nothing to
                // remove. The order of the two statements matters: PostgreSQL refuses to drop a
                // role that still holds privileges, and "drop owned" takes them away.
                if (!role.isEmpty())
                    for (const char *sql : {"drop owned by %1", "drop role %1"})
                        try {
                            // Each statement has its own try, so a failure of the first does not
                            // prevent the second. An exception that left the destructor would end
                            // the program.
                            db.exec(QString::fromLatin1(sql).arg(quoteIdentifier(role)));
                        } catch (const DbError &) {
                        }
            }
        } dropped{db, {}};
        if (actingAs) {
            db.exec(QStringLiteral("create role %1 nologin").arg(quoteIdentifier(group)));
            // Set right after the role exists, so that a failure in one of the grants below still
            // leads to its removal.
            dropped.role = group;
            db.exec(QStringLiteral("grant %1 to current_user").arg(quoteIdentifier(group)));
            // Gives the group every right on the rows, even truncate, but not ownership. That
            // isolates the one thing missing: restarting an identity column is reserved to the
            // table's owner.
            db.exec(QStringLiteral("grant select, insert, update, delete, truncate on all tables in schema public to %1").arg(quoteIdentifier(group)));
            db.exec(QStringLiteral("grant %1 to %2").arg(quoteIdentifier(group), quoteIdentifier(role->name())));
            // From here on the session has the rights of the group while the login stays the same.
            // That is why the expected message has to name both.
            runner->exec(QStringLiteral("set role %1").arg(quoteIdentifier(group)));
        }

        DataClearing clearing(*runner);
        CheckTreeModel tree;
        tree.build(clearing.catalogue());  // everything ticked
        const DataClearing::Plan plan = clearing.plan(tree);
        QVERIFY(plan.valid);
        if (secondRole) {
            // The first table the plan empties whose numbering must restart.
            QString owned;
            // Works out the table the message should name from the plan itself: the first one in
            // plan.emptied that has an identity column. Tables without one need no restart and so
            // cannot cause this refusal.
            for (const QString &t : plan.emptied) {
                for (const schema::Column &c : schema::table(t)->columns)
                    if (c.type == QLatin1String("identity"))
                        owned = t;
                if (!owned.isEmpty())
                    break;
            }
            // Guards the comparison below: without such a table the expected message would carry
            // an empty name.
            QVERIFY(!owned.isEmpty());
            if (actingAs)
                QCOMPARE(clearing.checkRights(plan),
                         QStringLiteral("登录名%1以%2的身份清空数据,但%2不是数据表%3的所有者,不能让它重新开始编号,所以没有清空任何数据,"
                                        "请用账套的所有者登录后再清空!")
                             .arg(role->name(), group, owned));
            else
                QCOMPARE(clearing.checkRights(plan),
                         QStringLiteral("登录名%1不是数据表%2的所有者,不能让它重新开始编号,所以没有清空任何数据,请用账套的所有者登录后再清空!")
                             .arg(role->name(), owned));
        } else {
            // The owner passes the rights check, so the exception that follows must come from the
            // trigger in the middle of the run.
            QCOMPARE(clearing.checkRights(plan), QString());
        }
        // run must throw in all three cases, also when checkRights was not heeded by the caller.
        QVERIFY_THROWS_EXCEPTION(DbError, clearing.run(plan));
        QVERIFY(!runner->inTransaction());
        // Every table has as many rows as before, including those that were emptied before the
        // failing statement.
        QCOMPARE(counts(), before);
        if (secondRole) {
            // The owner clears it all.
            DataClearing owner(db);
            // The same plan is accepted and carried out for the owner, so the refusal was due to
            // the login and not to the plan.
            QCOMPARE(owner.checkRights(plan), QString());
            owner.run(plan);
            QCOMPARE(count(db, "select count(*) from sp_wldwb") + count(db, "select count(*) from sp_ckb"), 0);
        }
    }

private:
    // Fills one example of everything the clearing tests look at: rows that an item must remove,
    // and next to them rows it must leave alone. The expected counts in those tests are tied to
    // these inserts, so a row added here changes them.
    static void seedClearingData(Database &db)
    {
        seedAdministrator(db);
        db.exec("insert into sp_czyb (czybh, czyxm) values ('RY1', '张三')");
        db.exec("insert into sp_jsqxb (jsmc) values ('管理员')");
        db.exec("insert into sp_jsqxb (jsmc) values ('仓管')");
        addStaff(db, "RY1", "张三", "N");
        const QDateTime now(QDate(2025, 3, 1), QTime(10, 0));
        db.exec("insert into sp_cgsqb (djbh, kdrq, czrq) values ('CS1', ?, ?)", {now, now});
        // Two detail rows, so the automatic ids reach 2 and a restart of the numbering can be told
        // from a mere delete.
        db.exec("insert into sp_cgsqjlb (djbh) values ('CS1')");
        db.exec("insert into sp_cgsqjlb (djbh) values ('CS1')");
        db.exec("insert into sp_cgddb (djbh, kdrq, czrq) values ('CD1', ?, ?)", {now, now});
        db.exec("insert into sp_lsh (dh, lsh) values ('CS', '5')");
        db.exec("insert into sp_lsh (dh, lsh) values ('CD', '7')");
        db.exec("insert into sp_lsh (dh, lsh) values ('RYBH', '1')");
        // The four keys test the pattern cgsqgl_%: the first two match it, the third is one
        // character too short and the fourth belongs to another document.
        db.exec("insert into sp_kdszb (gjz, sz) values ('cgsqgl_ckbh', 'x')");
        db.exec("insert into sp_kdszb (gjz, sz) values ('cgsqglx', 'x')");
        db.exec("insert into sp_kdszb (gjz, sz) values ('cgsqgl', 'x')");
        db.exec("insert into sp_kdszb (gjz, sz) values ('cgddgl_ckbh', 'x')");
    }
};

// Supplies main and runs the private slots; a slot with a partner ending in _data runs once for
// each of its rows. The class is defined in a source file, so the generated moc file has to be
// included after it.
QTEST_MAIN(TestAdminRules)
#include "test_admin_rules.moc"
