// A write the database refuses says why: the save's (delete's, import's) own message first, then the
// cause in the system's words on the next line, and nothing is written. On PostgreSQL a second login whose INSERT or UPDATE
// on one table was revoked (the office's clerk after the owner's restore, before the grants were run
// again); on the embedded server, which has no rights, a trigger that refuses the same statement.
#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/lists/codetree.h"
#include "masterdata/lists/flatlist.h"
#include "masterdata/partners/partnerrules.h"
#include "masterdata/staff/staffimport.h"
#include "masterdata/staff/staffrules.h"
#include "masterlist/listtest.h"
#include "platform/actingas.h"
#include "reliafixture.h"
#include "secondlogin.h"
#include "stock/docs/documentlist.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace kv;

namespace {

// The save as the form runs it, on the refused connection: "" when it went through, else the message
// the form shows.
using Save = std::function<QString(Database &)>;

const QString kDocument = QStringLiteral("RK-OWNER");  // the owner's stored stock-in, to modify, audit and delete
const QString kPartner = QStringLiteral("DW01");       // the owner's partner with a contact, to delete

// A statement run on its own, or inside a transaction committed when it goes through: "" then, else
// what it told.
QString thrown(Database &db, bool inTransaction, const QString &sql, const QVariantList &params)
{
    try {
        if (!inTransaction) {
            db.exec(sql, params);
            return QString();
        }
        Transaction t(db);
        db.exec(sql, params);
        t.commit();
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

const QHash<QString, Save> &saves()
{
    static const QHash<QString, Save> all = {
        {QStringLiteral("new document"),
         [](Database &db) {
             QString message;
             const QString number = relia::saveDocument(db, DocumentTypes::get(QStringLiteral("sprk")), 0, {{1, QStringLiteral("3")}}, &message);
             return number.isEmpty() ? message : QString();
         }},
        {QStringLiteral("modify"),
         [](Database &db) {
             QString message;
             // The first line's quantity and the warehouse change: the header and a line are written.
             const bool ok = relia::modifyDocument(db, DocumentTypes::get(QStringLiteral("sprk")), kDocument, 1, 0, 0, QStringLiteral("7"), &message);
             return ok ? QString() : message;
         }},
        {QStringLiteral("audit"),
         [](Database &db) { return posting::StatusOperations(db, DocumentTypes::get(QStringLiteral("sprk"))).apply(posting::Op::Audit, kDocument); }},
        {QStringLiteral("unit"),
         [](Database &db) {
             const FlatListService::Result r = FlatListService(db, flatListSpec(FlatList::Units)).add(QStringLiteral("台"));
             return r.ok ? QString() : r.message;
         }},
        {QStringLiteral("goods"),
         [](Database &db) {
             goods::GoodsFields f;
             f.spbh = QStringLiteral("SP000001");
             f.spmc = QStringLiteral("新商品");
             f.spdwmc = QStringLiteral("个");
             try {
                 goods::addGoods(db, f, goods::LinkSet(goods::LinkKind::Customer), goods::LinkSet(goods::LinkKind::Supplier),
                                 goods::LinkSet(goods::LinkKind::Unit), false,
                          QStringLiteral("0.##"), QStringLiteral("0.##"));
             } catch (const DbError &e) {
                 return e.message();
             }
             return QString();
         }},
        {QStringLiteral("staff"),
         [](Database &db) {
             staff::StaffEntry e;
             e.rybh = QStringLiteral("RY02");
             e.ryxm = QStringLiteral("李四");
             const staff::SaveResult r = staff::StaffRules(db).add(e, false);
             return r.ok ? QString() : r.message;
         }},
        // Statements on their own, as the screens run them: one that reads the table it changes, alone
        // and inside a transaction that its caller rolls back.
        {QStringLiteral("UPDATE ... WHERE"),
         [](Database &db) { return thrown(db, false, QStringLiteral("UPDATE sp_dwb SET dwmc = ? WHERE dwmc = ?"), {QStringLiteral("台"), QStringLiteral("个")}); }},
        {QStringLiteral("UPDATE ... WHERE in a transaction"),
         [](Database &db) { return thrown(db, true, QStringLiteral("UPDATE sp_dwb SET dwmc = ? WHERE dwmc = ?"), {QStringLiteral("台"), QStringLiteral("个")}); }},
        {QStringLiteral("DELETE ... WHERE"),
         [](Database &db) { return thrown(db, true, QStringLiteral("DELETE FROM sp_dwb WHERE dwmc = ?"), {QStringLiteral("个")}); }},
        {QStringLiteral("INSERT ... RETURNING"),
         [](Database &db) {
             return thrown(db, false, QStringLiteral("INSERT INTO sp_wldw_lxrb (wldwbh, xm) VALUES (?, ?) RETURNING id"), {kPartner, QStringLiteral("王五")});
         }},
        {QStringLiteral("delete document"),
         [](Database &db) { return DocumentListService(db, DocumentTypes::get(QStringLiteral("sprk"))).remove(kDocument, QStringLiteral("N")).message; }},
        {QStringLiteral("delete partner"), [](Database &db) { return partners::PartnerRules(db).remove(kPartner).message; }},
        {QStringLiteral("delete unit"),
         [](Database &db) { return FlatListService(db, flatListSpec(FlatList::Units)).remove(QStringLiteral("个"), QString()).message; }},
        {QStringLiteral("import staff"),
         [](Database &db) {
             QTemporaryDir dir;
             const QString book = listtest::writeBook(dir, QStringLiteral("staff.xls"), {{QStringLiteral("RY09"), QStringLiteral("王五"), QString(), QString(), QString()}},
                                                      {QStringLiteral("人员编号"), QStringLiteral("人员姓名"), QStringLiteral("所在部门"),
                                                       QStringLiteral("职位名称"), QStringLiteral("备注")});
             const auto run = listtest::importFile<staff::StaffImporter>(db, book, staff::ImportOptions{}, {});
             return run.out.committed ? QString() : run.out.message;
         }},
    };
    return all;
}

// The login's sessions act as `role` by the server's own setting (session_user the login,
// current_user the role), the login not inheriting the role's rights. Checked on a session of the
// login's, so that a server that ignores the setting fails the test here.
QString actByServersSetting(Database &owner, const kvtest::SecondLogin &login, const QString &role, const QString &set)
{
    const QString who = quoteIdentifier(login.name());
    owner.exec(QStringLiteral("GRANT %1 TO %2").arg(quoteIdentifier(role), who));
    owner.exec(QStringLiteral("ALTER ROLE %1 NOINHERIT").arg(who));
    owner.exec(QStringLiteral("ALTER ROLE %1 SET role = %2").arg(who, quoteIdentifier(role)));
    Database db;
    QString error;
    if (!db.open(login.server(), set, &error))
        return error;
    const QVariantList users = db.firstRow(QStringLiteral("SELECT session_user, current_user"), {});
    if (users != QVariantList{login.name(), role})
        return QStringLiteral("the session is %1 acting as %2").arg(users.value(0).toString(), users.value(1).toString());
    return QString();
}

// What the owner has before a save: the goods and warehouses, a unit, a partner with a contact, and
// its stock-in of two goods, unaudited, under a number of its own. "" or why it could not be made.
QString seedOwner(Database &owner)
{
    relia::seed(owner);
    owner.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES ('个')"));
    owner.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, ty) VALUES (?, '华东公司', 'N')"), {kPartner});
    owner.exec(QStringLiteral("INSERT INTO sp_wldw_lxrb (wldwbh, xm) VALUES (?, '李四')"), {kPartner});
    QString message;
    const QString number = relia::saveDocument(owner, DocumentTypes::get(QStringLiteral("sprk")), 0,
                                               {{0, QStringLiteral("2")}, {1, QStringLiteral("4")}}, &message);
    if (number.isEmpty())
        return message;
    owner.exec(QStringLiteral("UPDATE sp_sprkjlb SET djbh = ? WHERE djbh = ?"), {kDocument, number});
    owner.exec(QStringLiteral("UPDATE sp_sprkb SET djbh = ? WHERE djbh = ?"), {kDocument, number});
    return QString();
}

// What the saves could have changed: the rows of every table they write, the stored quantities and
// warehouse, and the audit state.
QString state(Database &db)
{
    QStringList out;
    for (const char *table : {"sp_sprkb", "sp_sprkjlb", "sp_spkcb", "sp_dwb", "sp_spb", "sp_ryb", "sp_lsh", "sp_wldwb", "sp_wldw_lxrb"})
        out << QStringLiteral("%1:%2").arg(QLatin1String(table)).arg(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toLongLong());
    out << db.scalar(QStringLiteral("SELECT SUM(sl) FROM sp_sprkjlb")).toString();
    for (const QVariantList &r : db.rows(QStringLiteral("SELECT djbh, ckbh, sfsh FROM sp_sprkb ORDER BY djbh"), {}))
        out << r.value(0).toString() + QLatin1Char('/') + r.value(1).toString() + QLatin1Char('/') + r.value(2).toString();
    for (const QVariantList &r : db.rows(QStringLiteral("SELECT dh, lsh FROM sp_lsh ORDER BY dh"), {}))
        out << r.value(0).toString() + QLatin1Char('=') + r.value(1).toString();
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestRefusedWrites : public QObject {
    Q_OBJECT
private slots:
    void init() { CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()}; }

    void saveSaysWhy_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("table");   // the table whose statement is refused
        QTest::addColumn<QString>("verb");    // INSERT or UPDATE
        QTest::addColumn<QString>("failed");  // the save's own message, the first line
        const QString saveFailed = QStringLiteral("保存数据时出现错误!");
        QTest::newRow("new document: its header") << "new document" << "sp_sprkb" << "INSERT" << saveFailed;
        QTest::newRow("new document: its lines") << "new document" << "sp_sprkjlb" << "INSERT" << "保存商品编号G01时出现错误!";
        QTest::newRow("modify: the header") << "modify" << "sp_sprkb" << "UPDATE" << saveFailed;
        QTest::newRow("modify: a line") << "modify" << "sp_sprkjlb" << "UPDATE" << "保存商品入库记录时出现错误!";
        QTest::newRow("audit: the stock rows") << "audit" << "sp_spkcb" << "INSERT" << "保存商品编号G00时出现错误!";
        QTest::newRow("audit: the header") << "audit" << "sp_sprkb" << "UPDATE" << saveFailed;
        QTest::newRow("master data: a unit") << "unit" << "sp_dwb" << "INSERT" << saveFailed;
        QTest::newRow("master data: a goods") << "goods" << "sp_spb" << "INSERT" << saveFailed;
        QTest::newRow("master data: a person") << "staff" << "sp_ryb" << "INSERT" << saveFailed;
        const QString deleteFailed = QStringLiteral("删除数据时出现错误!");
        QTest::newRow("delete: a document's header") << "delete document" << "sp_sprkb" << "DELETE" << deleteFailed;
        QTest::newRow("delete: a document's lines") << "delete document" << "sp_sprkjlb" << "DELETE" << deleteFailed;
        QTest::newRow("delete: a partner") << "delete partner" << "sp_wldwb" << "DELETE" << deleteFailed;
        QTest::newRow("delete: a unit") << "delete unit" << "sp_dwb" << "DELETE" << deleteFailed;
        QTest::newRow("import: staff") << "import staff" << "sp_ryb" << "INSERT" << "导入数据时出现错误!";
    }

    void saveSaysWhy()
    {
        QFETCH(QString, save);
        QFETCH(QString, table);
        QFETCH(QString, verb);
        QFETCH(QString, failed);
        KV_FRESH_ACCOUNT_SET(a);
        Database &owner = a.db();
        const QString seeded = seedOwner(owner);
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));
        const Save run = saves().value(save);
        QVERIFY(run);

        std::unique_ptr<kvtest::SecondLogin> clerk;
        Database refused;
        QString cause;
        if (owner.engine() == Engine::Postgres) {
            clerk = std::make_unique<kvtest::SecondLogin>(a);
            QVERIFY2(clerk->made(), qPrintable(clerk->error()));
            owner.exec(QStringLiteral("REVOKE %1 ON %2 FROM %3").arg(verb, table, quoteIdentifier(clerk->name())));
            QString error;
            QVERIFY2(refused.open(clerk->server(), a.name(), &error), qPrintable(error));
            cause = QStringLiteral("登录名%1没有修改数据表%2的权限,请数据库管理员授予权限!").arg(clerk->name(), table);
        } else {
            owner.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(verb, table));
            cause = QStringLiteral("修改数据表%1时数据库服务器报告了错误(错误代码19)!").arg(table);
        }
        Database &db = refused.isOpen() ? refused : owner;

        const QString before = state(owner);
        QCOMPARE(run(db), failed + QLatin1Char('\n') + cause);
        QCOMPARE(state(owner), before);
    }

    // A statement that reads the table it changes or locks needs both rights, and the server's text
    // does not say which it found missing: the one the role lacks is named, the right to read when
    // only that was revoked (the clerk's grants run again without SELECT), the right to change when
    // that is missing too. The role is the one the statement ran as: the login, or the role its
    // sessions act as by the server's setting (a login with no rights of its own, not inheriting the
    // role's), which is named and asked. The transaction refused is rolled back as ever, and the
    // connection goes on.
    void refusedReadOfAChangedTable_data()
    {
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("revoked");
        QTest::addColumn<QString>("failed");      // the save's own message, the first line; empty for a statement
        QTest::addColumn<QString>("right");       // the right named
        QTest::addColumn<bool>("serversRole");    // revoked from the role the login acts as by the server's setting
        const QString numberFailed = QStringLiteral("生成单据编号时出现错误!");
        const QString read = QStringLiteral("读取");
        const QString change = QStringLiteral("修改");
        QTest::newRow("the counter's locking read") << "new document" << "sp_lsh" << "SELECT" << numberFailed << read << false;
        QTest::newRow("the counter, neither right") << "new document" << "sp_lsh" << "SELECT, UPDATE" << numberFailed << change << false;
        QTest::newRow("audit: the stock upsert") << "audit" << "sp_spkcb" << "SELECT" << "保存商品编号G00时出现错误!" << read << false;
        QTest::newRow("UPDATE ... WHERE") << "UPDATE ... WHERE" << "sp_dwb" << "SELECT" << "" << read << false;
        QTest::newRow("UPDATE ... WHERE in a transaction") << "UPDATE ... WHERE in a transaction" << "sp_dwb" << "SELECT" << "" << read << false;
        QTest::newRow("UPDATE ... WHERE, no update") << "UPDATE ... WHERE in a transaction" << "sp_dwb" << "UPDATE" << "" << change << false;
        QTest::newRow("DELETE ... WHERE in a transaction") << "DELETE ... WHERE" << "sp_dwb" << "SELECT" << "" << read << false;
        QTest::newRow("INSERT ... RETURNING") << "INSERT ... RETURNING" << "sp_wldw_lxrb" << "SELECT" << "" << read << false;
        QTest::newRow("the server's role: the counter's locking read") << "new document" << "sp_lsh" << "SELECT" << numberFailed << read << true;
        QTest::newRow("the server's role: the counter, neither right")
            << "new document" << "sp_lsh" << "SELECT, UPDATE" << numberFailed << change << true;
        QTest::newRow("the server's role: the stock upsert") << "audit" << "sp_spkcb" << "SELECT" << "保存商品编号G00时出现错误!" << read << true;
        QTest::newRow("the server's role: UPDATE ... WHERE in a transaction")
            << "UPDATE ... WHERE in a transaction" << "sp_dwb" << "SELECT" << "" << read << true;
    }

    void refusedReadOfAChangedTable()
    {
        QFETCH(QString, save);
        QFETCH(QString, table);
        QFETCH(QString, revoked);
        QFETCH(QString, failed);
        QFETCH(QString, right);
        QFETCH(bool, serversRole);
        if (!kvtest::wantsPostgres())
            QSKIP("the embedded server has no rights");
        KV_FRESH_ACCOUNT_SET(a);
        Database &owner = a.db();
        const QString seeded = seedOwner(owner);
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));
        const Save run = saves().value(save);
        QVERIFY(run);
        std::unique_ptr<kvtest::SecondLogin> role;
        if (serversRole) {
            role = std::make_unique<kvtest::SecondLogin>(a);
            QVERIFY2(role->made(), qPrintable(role->error()));
        }
        // The login: with the README's grants, or with none when it acts as the role.
        const std::unique_ptr<kvtest::SecondLogin> clerk = role ? std::make_unique<kvtest::SecondLogin>(owner) : std::make_unique<kvtest::SecondLogin>(a);
        QVERIFY2(clerk->made(), qPrintable(clerk->error()));
        if (role) {
            const QString acting = actByServersSetting(owner, *clerk, role->name(), a.name());
            QVERIFY2(acting.isEmpty(), qPrintable(acting));
        }
        const QString refusedRole = role ? role->name() : clerk->name();
        owner.exec(QStringLiteral("REVOKE %1 ON %2 FROM %3").arg(revoked, table, quoteIdentifier(refusedRole)));
        Database db;
        QString error;
        QVERIFY2(db.open(clerk->server(), a.name(), &error), qPrintable(error));

        const QString before = state(owner);
        // The login is named, and with it the role it acts as, whose right it is.
        const QString cause = role ? QStringLiteral("登录名%1以%2的身份访问数据库,但%2没有%3数据表%4的权限,请数据库管理员授予权限!")
                                         .arg(clerk->name(), refusedRole, right, table)
                                   : QStringLiteral("登录名%1没有%2数据表%3的权限,请数据库管理员授予权限!").arg(refusedRole, right, table);
        QCOMPARE(run(db), failed.isEmpty() ? cause : failed + QLatin1Char('\n') + cause);
        QCOMPARE(state(owner), before);
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sp_ckb")).toInt(), relia::kWarehouses);
    }

    // A statement run as another role (ActingAs, as the owner's jobs run) is refused for that role,
    // whatever the session's own role may do: the login is named, and with it the role and the right
    // the server says that role lacks. The login does not inherit the role's rights, so the two differ. Once the role is left, a
    // refusal is the session's own role's again: the login's, or the role its sessions act as by the
    // server's setting. Acting as the login itself, from the role the server's setting has its sessions
    // act as, runs as the login: the server's role may do what the login may not.
    void refusedUnderAnotherRole_data()
    {
        QTest::addColumn<QString>("roleLacks");   // revoked from the role acted as on sp_dwb
        QTest::addColumn<QString>("ownLacks");    // revoked from the session's own role on sp_dwb
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<QString>("right");       // the right named for the role
        QTest::addColumn<bool>("serversRole");    // the session's own role is one the login acts as by the server's setting
        QTest::addColumn<bool>("asLogin");        // the role acted as is the login itself
        QTest::newRow("the role may not read, the login may") << "SELECT" << "" << false << "读取" << false << false;
        QTest::newRow("the role may not change, the login may not read") << "UPDATE" << "SELECT" << true << "修改" << false << false;
        QTest::newRow("from the server's role: the role may not read, the server's may") << "SELECT" << "" << true << "读取" << true << false;
        QTest::newRow("from the server's role: the role may not change, the server's may not read")
            << "UPDATE" << "SELECT" << false << "修改" << true << false;
        QTest::newRow("from the server's role: the login itself may not read, the server's may")
            << "SELECT" << "" << false << "读取" << true << true;
        QTest::newRow("from the server's role: the login itself may not change, the server's may not read")
            << "UPDATE" << "SELECT" << true << "修改" << true << true;
    }

    void refusedUnderAnotherRole()
    {
        QFETCH(QString, roleLacks);
        QFETCH(QString, ownLacks);
        QFETCH(bool, inTransaction);
        QFETCH(QString, right);
        QFETCH(bool, serversRole);
        QFETCH(bool, asLogin);
        if (!kvtest::wantsPostgres())
            QSKIP("the embedded server has no roles");
        KV_FRESH_ACCOUNT_SET(a);
        Database &owner = a.db();
        const QString seeded = seedOwner(owner);
        QVERIFY2(seeded.isEmpty(), qPrintable(seeded));
        kvtest::SecondLogin role(a);
        QVERIFY2(role.made(), qPrintable(role.error()));
        std::unique_ptr<kvtest::SecondLogin> servers;
        if (serversRole) {
            servers = std::make_unique<kvtest::SecondLogin>(a);
            QVERIFY2(servers->made(), qPrintable(servers->error()));
        }
        kvtest::SecondLogin clerk(a);
        QVERIFY2(clerk.made(), qPrintable(clerk.error()));
        owner.exec(QStringLiteral("GRANT %1 TO %2").arg(quoteIdentifier(role.name()), quoteIdentifier(clerk.name())));
        owner.exec(QStringLiteral("ALTER ROLE %1 NOINHERIT").arg(quoteIdentifier(clerk.name())));
        if (servers) {
            const QString acting = actByServersSetting(owner, clerk, servers->name(), a.name());
            QVERIFY2(acting.isEmpty(), qPrintable(acting));
        }
        const QString own = servers ? servers->name() : clerk.name();
        const QString actedAs = asLogin ? clerk.name() : role.name();
        owner.exec(QStringLiteral("REVOKE %1 ON sp_dwb FROM %2").arg(roleLacks, quoteIdentifier(actedAs)));
        if (!ownLacks.isEmpty())
            owner.exec(QStringLiteral("REVOKE %1 ON sp_dwb FROM %2").arg(ownLacks, quoteIdentifier(own)));
        Database db;
        QString error;
        QVERIFY2(db.open(clerk.server(), a.name(), &error), qPrintable(error));

        const QString sql = QStringLiteral("UPDATE sp_dwb SET dwmc = ? WHERE dwmc = ?");
        const QVariantList params{QStringLiteral("台"), QStringLiteral("没有的单位")};
        const QString before = state(owner);
        {
            ActingAs acting(db, actedAs);
            QCOMPARE(thrown(db, inTransaction, sql, params),
                     asLogin ? QStringLiteral("登录名%1没有%2数据表sp_dwb的权限,请数据库管理员授予权限!").arg(actedAs, right)
                             : QStringLiteral("登录名%1以%2的身份访问数据库,但%2没有%3数据表sp_dwb的权限,请数据库管理员授予权限!")
                                   .arg(clerk.name(), actedAs, right));
        }
        QCOMPARE(thrown(db, inTransaction, sql, params),
                 ownLacks.isEmpty() ? QString()
                 : servers          ? QStringLiteral("登录名%1以%2的身份访问数据库,但%2没有读取数据表sp_dwb的权限,请数据库管理员授予权限!")
                                          .arg(clerk.name(), own)
                                    : QStringLiteral("登录名%1没有读取数据表sp_dwb的权限,请数据库管理员授予权限!").arg(own));
        QCOMPARE(state(owner), before);
    }
};

QTEST_MAIN(TestRefusedWrites)
#include "test_refused_writes.moc"
