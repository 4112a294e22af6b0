// Lists ordered by a name or code sort as the original server's Chinese collation did, on both
// engines: letter case and width aside, Latin before Chinese, Chinese by pinyin, NULL first; the
// grids' title sort agrees with the SQL order.
#include "masterdata/lists/flatlist.h"
#include "package/pelmaro.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/settings.h"
#include "platform/textfold.h"
#include "schema/schema.h"
#include "secondlogin.h"
#include "shell/admin/qxsz_frm.h"
#include "shell/session.h"
#include "shell/startup/login.h"
#include "shell/startup/startup.h"
#include "stock/views/stockviews.h"
#include "testdb.h"

#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

using namespace kv;

namespace {

enum class List { Sql, Operators, StaffPicker, Warehouses, LowAlarm, HighAlarm, GridTitle };

const QString kNull = QStringLiteral("<NULL>");

QStringList gridColumn(ListGrid *g, const QString &field)
{
    QStringList out;
    for (int r : g->displayOrder())
        out << g->displayText(r, field);
    return out;
}

void goods(Database &db, const QString &spbh, double lower, double upper)
{
    db.exec("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, spbz, spty) "
            "VALUES (?, ?, '', '', '个', '01', '分类', ?, ?, 1, 0, 0, '', 'N')",
            {spbh, spbh, lower, upper});
}

QStringList sqlOrder(Database &db, const QString &table, const QString &column)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("select %1 from %2 order by %3").arg(column, table, SqlDialect::ciOrder(column)));
    while (q.next())
        out << (q.value(0).isNull() ? kNull : q.value(0).toString());
    return out;
}


// Names whose order the lists below show: Latin before Chinese, Chinese by pinyin, case and width
// aside (texts equal that way follow their characters).
const QStringList kWarehouses{"仓储库", "B库", "采购库", "a库", "财务库", "Ｃ库"};
const QStringList kWarehouseOrder{"a库", "B库", "Ｃ库", "财务库", "采购库", "仓储库"};
const QStringList kOperators{"张伟", "bob", "管理员", "Alice", "阿强", "ｃarl"};
const QStringList kOperatorOrder{"Alice", "bob", "ｃarl", "阿强", "管理员", "张伟"};
const QStringList kTies{"b库", "ａ库", "B库", "a库", "Ａ库", "A库"};
const QStringList kTieOrder{"A库", "a库", "Ａ库", "ａ库", "B库", "b库"};

void fillNames(Database &db)
{
    for (int i = 0; i < kWarehouses.size(); ++i)
        db.exec("insert into sp_ckb (ckbh, ckmc) values (?, ?)", {QStringLiteral("CK%1").arg(i), kWarehouses[i]});
    for (int i = 0; i < kOperators.size(); ++i)
        db.exec("insert into sp_czyb (czybh, czyxm, czymm) values (?, ?, '')",
                {kOperators[i] == "管理员" ? QStringLiteral("00000") : QStringLiteral("RY%1").arg(i, 4, 10, QLatin1Char('0')), kOperators[i]});
}

// The warehouse list, the login's operators and names that tie but for case and width (a table of
// the session's own), each as its own statement reads them on db.
QList<QStringList> namesAsListed(Database &db)
{
    QStringList warehouses, operators;
    const RowSet rows = FlatListService(db, flatListSpec(FlatList::Warehouses)).allRows();
    for (int i = 0; i < rows.size(); ++i)
        warehouses << rows.value(i, "ckmc").toString();
    startup::LoginService login(db);
    for (const startup::OperatorItem &o : login.loadOperators())
        operators << o.czyxm;
    db.exec("create temporary table kvties (x varchar(20))");
    for (const QString &v : kTies)
        db.exec("insert into kvties (x) values (?)", {v});
    return {warehouses, operators, sqlOrder(db, "kvties", "x")};
}

} // namespace

class TestNameOrder : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
    }

    void nameOrders_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("values");    // as stored, in this order
        QTest::addColumn<QStringList>("expected");  // as the list shows them
        const auto row = [](const char *name, List l, const QStringList &values, const QStringList &expected) {
            QTest::newRow(name) << int(l) << values << expected;
        };
        // The rules themselves: width and case are ties broken by the characters, accents count.
        row("case and width", List::Sql, {"b库", "ａ库", "B库", "a库", "Ａ库", "A库"}, {"A库", "a库", "Ａ库", "ａ库", "B库", "b库"});
        row("latin before chinese, pinyin", List::Sql, {"仓储库", "B库", "采购库", "a库", "财务库"}, {"a库", "B库", "财务库", "采购库", "仓储库"});
        row("null and empty first, digits as text", List::Sql, {"9", "１０", "x", "", kNull, "10"}, {kNull, "", "10", "１０", "9", "x"});
        // Pinyin's tone marks come before the plain vowel; punctuation before digits.
        row("accents and punctuation", List::Sql, {"e", "é", "f", "SP001", "SP_01", "E"}, {"é", "E", "e", "f", "SP_01", "SP001"});
        // The login's operators by name, then number.
        row("login operators", List::Operators, {"张伟2", "管理员", "李四", "bob", "Alice"}, {"Alice", "bob", "管理员", "李四", "张伟2"});
        // The staff picker by department, then name.
        row("staff picker", List::StaffPicker, {"仓储部|王五", "财务部|赵六", "采购部|钱七", "财务部|Ann", "仓储部|安八", "财务部|zed"},
            {"财务部|Ann", "财务部|zed", "财务部|赵六", "采购部|钱七", "仓储部|安八", "仓储部|王五"});
        row("warehouses", List::Warehouses, {"B库", "a库", "仓储库", "财务库", "采购库"}, {"a库", "B库", "财务库", "采购库", "仓储库"});
        // The alarm lists' goods codes, stocked and never stocked alike.
        row("low stock codes", List::LowAlarm, {"sp002", "SP_01", "仓A", "Sp003", "SP001"}, {"SP_01", "SP001", "sp002", "Sp003", "仓A"});
        row("high stock codes", List::HighAlarm, {"sp002", "SP_01", "仓A", "Sp003", "SP001"}, {"SP_01", "SP001", "sp002", "Sp003", "仓A"});
        // A title click on the staff picker's name column.
        row("grid title sort", List::GridTitle, {"张伟", "bob", "管理员", "Alice", "阿强", "ｂen"}, {"Alice", "ｂen", "bob", "阿强", "管理员", "张伟"});
    }

    void nameOrders()
    {
        QFETCH(int, list);
        QFETCH(QStringList, values);
        QFETCH(QStringList, expected);
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        ScriptedDialogs dialogs;
        QStringList seen;
        switch (List(list)) {
        case List::Sql: {
            // The program's own comparison (the grids') sorts as the SQL does.
            QStringList sorted = values;
            std::stable_sort(sorted.begin(), sorted.end(), [](const QString &x, const QString &y) {
                if (x == kNull || y == kNull)
                    return x == kNull && y != kNull;
                return compareNames(x, y) < 0;
            });
            QCOMPARE(sorted, expected);
            // Names that fold alike: a table without the schema's unique keys.
            db.exec("create temporary table kvnames (x varchar(20))");
            for (const QString &v : values)
                db.exec("insert into kvnames (x) values (?)", {v == kNull ? QVariant(QMetaType(QMetaType::QString)) : QVariant(v)});
            seen = sqlOrder(db, "kvnames", "x");
            break;
        }
        case List::Operators: {
            for (int i = 0; i < values.size(); ++i)
                db.exec("insert into sp_czyb (czybh, czyxm, czymm) values (?, ?, '')",
                        {values[i] == "管理员" ? QStringLiteral("00000") : QStringLiteral("RY%1").arg(i, 4, 10, QLatin1Char('0')), values[i]});
            startup::LoginService login(db);
            for (const startup::OperatorItem &o : login.loadOperators())
                seen << o.czyxm;
            break;
        }
        case List::StaffPicker:
        case List::GridTitle: {
            for (int i = 0; i < values.size(); ++i) {
                const QStringList parts = values[i].split('|');
                db.exec("insert into sp_ryb (rybh, ryxm, rybm, ryty) values (?, ?, ?, 'N')",
                        {QStringLiteral("R%1").arg(i), parts.value(1, parts[0]), parts.size() > 1 ? parts[0] : QStringLiteral("部")});
            }
            admin::Tsp_ryselect02_frm picker(db, nullptr);
            picker.show();
            if (List(list) == List::StaffPicker) {
                const QStringList depts = gridColumn(picker.grid, "rybm"), names = gridColumn(picker.grid, "ryxm");
                for (int i = 0; i < depts.size(); ++i)
                    seen << depts[i] + '|' + names[i];
                break;
            }
            // A real click on the title, as the user sorts the grid.
            QHeaderView *header = picker.grid->view()->horizontalHeader();
            const int section = picker.grid->columnIndex("ryxm");
            QVERIFY(section >= 0);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
            QCOMPARE(picker.grid->sortText(), QStringLiteral("ryxm"));
            seen = gridColumn(picker.grid, "ryxm");
            QCOMPARE(seen, sqlOrder(db, "sp_ryb", "ryxm"));
            picker.reject();
            break;
        }
        case List::Warehouses: {
            for (int i = 0; i < values.size(); ++i)
                db.exec("insert into sp_ckb (ckbh, ckmc) values (?, ?)", {QStringLiteral("CK%1").arg(i), values[i]});
            FlatListService service(db, flatListSpec(FlatList::Warehouses));
            for (const RowSet &rows : {service.firstRows(), service.allRows()}) {
                QStringList names;
                for (int i = 0; i < rows.size(); ++i)
                    names << rows.value(i, "ckmc").toString();
                QCOMPARE(names, expected);
            }
            seen = sqlOrder(db, "sp_ckb", "ckmc");
            break;
        }
        case List::LowAlarm:
        case List::HighAlarm: {
            db.exec("insert into sp_ckb (ckbh, ckmc) values ('CK1', '库')");
            const bool low = List(list) == List::LowAlarm;
            for (int i = 0; i < values.size(); ++i) {
                goods(db, values[i], low ? 10 : 0, low ? 0 : 1);
                // Every other goods never stocked: the low list's second branch.
                if (!low || i % 2)
                    db.exec("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values (?, 'CK1', ?, 0)", {values[i], low ? 1 : 5});
            }
            stockviews::Tsp_kcbj_frm alarms(db);
            alarms.show();
            if (low) {
                alarms.showAllLow();
                seen = gridColumn(alarms.low->grid, "spbh");
            } else {
                alarms.showAllHigh();
                seen = gridColumn(alarms.high->grid, "spbh");
            }
            break;
        }
        }
        QCOMPARE(seen, expected);
    }

    // A login that may create nothing in the database (the README's second role) logs in to a
    // server whose master database lacks the name collation, opens an account set that lacks it too
    // (made before it, or restored from a dump without it), and its lists come in the embedded
    // engine's order; the collation is not left behind. Without even the right to a session's own
    // copy, the login says so instead of blaming the password.
    void secondLoginListsInNameOrder_data()
    {
        QTest::addColumn<bool>("temporaryRight");
        QTest::newRow("lists in the name order") << true;
        QTest::newRow("no right for the collation") << false;
    }

    void secondLoginListsInNameOrder()
    {
        QFETCH(bool, temporaryRight);
        // The embedded engine's order of the same names, through the same statements.
        QTemporaryDir liteDir;
        Database lite;
        QString error;
        QVERIFY2(lite.open(ServerAddress::embedded(liteDir.path()), "kvorder", &error, true), qPrintable(error));
        schema::createAccountSet(lite);
        fillNames(lite);
        const QList<QStringList> embedded = namesAsListed(lite);
        QCOMPARE(embedded, (QList<QStringList>{kWarehouseOrder, kOperatorOrder, kTieOrder}));
        if (!kvtest::wantsPostgres())
            return;  // the embedded engine has one login, and its collation lives in the program

        KV_FRESH_ACCOUNT_SET(a);
        Database &owner = a.db();
        fillNames(owner);
        // The set serves as the server's master database too, so that the shared one stays untouched.
        schema::ensureMasterTable(owner);
        owner.exec("insert into sp_qrn_ztxxb (sjkmc, ztmc, yycx, bbh, bz) values (?, ?, ?, ?, '')",
                   {a.name(), QStringLiteral("测试账套"), schema::kApplicationId, schema::kApplicationVersion});
        // As an earlier version made it, or a dump without the collation restores it.
        owner.exec(QStringLiteral("drop collation ") + kNameCollation);
        if (!temporaryRight)
            owner.exec(QStringLiteral("revoke temporary on database %1 from public").arg(a.name()));
        kvtest::SecondLogin clerk(a);
        QVERIFY2(clerk.made(), qPrintable(clerk.error()));

        QTemporaryDir home;
        qputenv("KORVANE_HOME", home.filePath("home").toUtf8());
        qputenv("KORVANE_SETTINGS", home.filePath("Sarveloc.ini").toUtf8());
        struct Unset {
            ~Unset() { qunsetenv("KORVANE_SETTINGS"); qunsetenv("KORVANE_HOME"); }
        } unset;
        ConnectionSettings settings;
        settings.login = clerk.name();
        settings.initialCatalog = QStringLiteral("测试账套");
        settings.showing = QStringLiteral("N");
        QVERIFY(SettingsFile::save(settings));

        // 服务器设置 as the clerk's computer fills it in.
        startup::ServerInput in;
        in.server = clerk.server().host;
        in.password = clerk.server().password;
        in.portTicked = true;
        in.port = QString::number(clerk.server().port);
        Database master, session;
        const startup::ServerOutcome out = startup::applyServerSettings(in, master, a.name());
        if (!temporaryRight) {
            QVERIFY(!out.ok);
            QVERIFY2(out.message.contains("TEMPORARY") && out.message.contains(clerk.name()), qPrintable(out.message));
            QCOMPARE(master.openFailure(), OpenFailure::NameOrder);
            return;
        }
        QVERIFY2(out.ok, qPrintable(out.message));
        // The next start: the saved set looked up in the master list (ordered by name) and opened.
        const startup::Route route = startup::routeStartup(true, SettingsFile::load(), master, session, a.name());
        QVERIFY2(route.form == startup::PreLoginForm::Login, qPrintable(route.reason));
        QCOMPARE(session.server().login, clerk.name());
        QCOMPARE(namesAsListed(session), embedded);
        QVERIFY2(owner.scalar(QStringLiteral("select to_regcollation(?) is null"), {kNameCollation}).toBool(),
                 "the second login made the collation in the account set");
        // The owner's next open makes it there for everyone.
        QVERIFY(a.openAnother());
        QVERIFY2(owner.scalar(QStringLiteral("select to_regcollation(?) is not null"), {kNameCollation}).toBool(),
                 "the owner's open did not make the collation");
    }
};

QTEST_MAIN(TestNameOrder)
#include "test_name_order.moc"
