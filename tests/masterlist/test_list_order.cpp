// Every master list's statement keeps one order on both engines, as a table of cases: rows are
// added out of code order, one is edited (the server may move an updated row to the end of its
// table), and each statement of the list (the opening rows, 全部, the tree and status filter, the
// quick search, the query form) still lists them in the order its Part gives, else in the code's
// order, with the edited row in its place.
#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/lists/codetree.h"
#include "masterdata/masterlist/mastertable.h"
#include "masterdata/partners/partnerrules.h"
#include "masterdata/staff/staffrules.h"
#include "testdb.h"

#include <QtTest>
#include <functional>

using namespace kv;

namespace {

struct ListCase {
    const char *name;
    QString codeColumn;
    std::function<void(Database &)> seed;   // rows out of code order
    QString edit;                           // changes the row listed first
    std::function<SqlText(const SqlDialect &)> statement;
    QStringList order;                      // the codes as the list shows them
};

QStringList codes(Database &db, const SqlText &q, const QString &column)
{
    QStringList out;
    QSqlQuery r = db.exec(q.sql, q.params);
    while (r.next())
        out << r.value(column).toString();
    return out;
}

// Partners C3, A1, B2 (in that order) under category 0001, and D4 under none.
void partners(Database &db)
{
    db.exec(QStringLiteral("insert into sp_wldwflb (flbh, flmc) values ('0001', '客户')"));
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, flbh, flmc, dh, ty) values "
                           "('C3', '丙公司', '0001', '客户', '1', 'N'), ('A1', '甲公司', '0001', '客户', '1', 'N'), "
                           "('D4', '丁公司', '', '', '1', 'N'), ('B2', '乙公司', '0001', '客户', '1', 'N')"));
}

// Staff of one department with one name, so that only the code tells them apart.
void staff(Database &db)
{
    db.exec(QStringLiteral("insert into sp_bmb (bmbh, bmmc) values ('0001', '销售部')"));
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, bmbh, rybm, ryzw, ryty) values "
                           "('RY3', '王伟', '0001', '销售部', '职员', 'N'), ('RY1', '王伟', '0001', '销售部', '职员', 'N'), "
                           "('RY4', '王伟', '0001', '销售部', '职员', 'N'), ('RY2', '王伟', '0001', '销售部', '职员', 'N')"));
}

void goods(Database &db)
{
    db.exec(QStringLiteral("insert into sp_flb (flbh, flmc) values ('0001', '五金')"));
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, sptxm, spdwmc, spflbh, spflmc, spty) values "
                           "('SP3', '螺丝', '693', '个', '0001', '五金', 'N'), ('SP1', '螺母', '691', '个', '0001', '五金', 'N'), "
                           "('SP4', '垫片', '694', '个', '', '', 'N'), ('SP2', '螺栓', '692', '个', '0001', '五金', 'N')"));
}

partners::FindCriteria partnerNamed(const QString &name)
{
    partners::FindCriteria c;
    c.wldwmc = name;
    return c;
}

staff::FindCriteria staffNamed(const QString &name)
{
    staff::FindCriteria c;
    c.ryxm = name;
    return c;
}

goods::GoodsCriteria goodsNamed(const QString &name)
{
    goods::GoodsCriteria c;
    c.name = name;
    return c;
}

QList<ListCase> cases()
{
    using masterlist::Status;
    const QString wl = QStringLiteral("wldwbh"), ry = QStringLiteral("rybh"), sp = QStringLiteral("spbh");
    const QString editPartner = QStringLiteral("update sp_wldwb set dh = '0571-80000001' where wldwbh = 'A1'");
    const QString editStaff = QStringLiteral("update sp_ryb set ryzw = '经理' where rybh = 'RY1'");
    const QString editGoods = QStringLiteral("update sp_spb set spbz = '常用' where spbh = 'SP1'");
    const QStringList allPartners{"A1", "B2", "C3", "D4"}, category{"A1", "B2", "C3"};
    const QStringList allStaff{"RY1", "RY2", "RY3", "RY4"};
    const QStringList allGoods{"SP1", "SP2", "SP3", "SP4"}, bolts{"SP1", "SP2", "SP3"};
    return {
        {"partners opening", wl, partners, editPartner, [](const SqlDialect &) { return partners::openingQuery(); }, allPartners},
        {"partners all", wl, partners, editPartner, [](const SqlDialect &) { return partners::allQuery(); }, allPartners},
        {"partners category in use", wl, partners, editPartner,
         [](const SqlDialect &) { return partners::filterQuery(QStringLiteral("0001"), Status::InUse); }, category},
        {"partners root all", wl, partners, editPartner,
         [](const SqlDialect &) { return partners::filterQuery(kRootCode, Status::All); }, allPartners},
        {"partners quick search", wl, partners, editPartner,
         [](const SqlDialect &d) { return partners::quickSearch(d, QString(), QStringLiteral("公司")); }, allPartners},
        {"partners query", wl, partners, editPartner,
         [](const SqlDialect &d) { return partners::findQuery(d, partnerNamed(QStringLiteral("公司"))); }, allPartners},
        {"staff opening", ry, staff, editStaff, [](const SqlDialect &) { return staff::openingQuery(); }, allStaff},
        {"staff all", ry, staff, editStaff, [](const SqlDialect &) { return staff::allQuery(); }, allStaff},
        {"staff department", ry, staff, editStaff,
         [](const SqlDialect &) { return staff::filterQuery(QStringLiteral("0001"), Status::All); }, allStaff},
        {"staff query", ry, staff, editStaff, [](const SqlDialect &d) { return staff::findQuery(d, staffNamed(QStringLiteral("王"))); },
         allStaff},
        {"goods opening", sp, goods, editGoods, [](const SqlDialect &) { return goods::openingQuery(); }, allGoods},
        {"goods all", sp, goods, editGoods, [](const SqlDialect &) { return goods::allGoodsQuery(); }, allGoods},
        {"goods category in use", sp, goods, editGoods,
         [](const SqlDialect &d) { return goods::filterQuery(d, QStringLiteral("0001"), Status::InUse); }, bolts},
        {"goods root all", sp, goods, editGoods,
         [](const SqlDialect &d) { return goods::filterQuery(d, QStringLiteral("0000"), Status::All); }, allGoods},
        {"goods quick search by name", sp, goods, editGoods,
         [](const SqlDialect &d) { return goods::quickSearchQuery(d, QString(), QStringLiteral("螺"), QString()); },
         QStringList{"SP1", "SP2", "SP3"}},
        {"goods quick search, nothing typed", sp, goods, editGoods,
         [](const SqlDialect &d) { return goods::quickSearchQuery(d, QString(), QString(), QString()); }, allGoods},
        {"goods query", sp, goods, editGoods, [](const SqlDialect &d) { return goods::findQuery(d, goodsNamed(QStringLiteral("螺"))); },
         QStringList{"SP1", "SP2", "SP3"}},
    };
}

} // namespace

class TestListOrder : public QObject {
    Q_OBJECT
private slots:
    void codeOrderKept_data()
    {
        QTest::addColumn<int>("index");
        const QList<ListCase> all = cases();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i;
    }

    void codeOrderKept()
    {
        QFETCH(int, index);
        const ListCase c = cases().at(index);
        KV_FRESH_ACCOUNT_SET(a);
        c.seed(a.db());
        const SqlText q = c.statement(a.db().dialect());
        QCOMPARE(codes(a.db(), q, c.codeColumn), c.order);
        QCOMPARE(a.db().execAffected(c.edit), 1);
        QCOMPARE(codes(a.db(), q, c.codeColumn), c.order);
    }

    // The goods list's tabs: two links to one partner keep the order they were made in, one of them
    // edited to name it, and
    // warehouses with equal stock (or none) come in their codes' order.
    void goodsTabsKeepOrder()
    {
        KV_FRESH_ACCOUNT_SET(a);
        Database &db = a.db();
        db.exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh, jydw, spdj, khlh) values "
                               "('SP1', 'K9', '个', 1, 'first'), ('SP1', 'K1', '个', 1, 'k1'), ('SP1', 'K2', '个', 1, 'second')"));
        db.exec(QStringLiteral("update sp_sp_khb set khbh = 'K2' where khlh = 'first'"));
        QCOMPARE(codes(db, goods::linkQuery(db.dialect(), goods::LinkKind::Customer, QStringLiteral("SP1")), QStringLiteral("khlh")),
                 (QStringList{"k1", "first", "second"}));
        db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('CK3', '三号库'), ('CK1', '一号库'), ('CK4', '四号库'), ('CK2', '二号库')"));
        db.exec(QStringLiteral("insert into sp_spkcb (spbh, ckbh, kcsl, qcsl) values ('SP1', 'CK4', 5, 0), ('SP1', 'CK3', 5, 0)"));
        db.exec(QStringLiteral("update sp_ckb set ckmc = '一号仓库' where ckbh = 'CK1'"));
        db.exec(QStringLiteral("update sp_spkcb set qcsl = 1 where ckbh = 'CK3'"));
        QCOMPARE(codes(db, goods::stockQuery(db.dialect(), QStringLiteral("SP1")), QStringLiteral("ckmc")),
                 (QStringList{"三号库", "四号库", "一号仓库", "二号库"}));
    }
};

QTEST_MAIN(TestListOrder)
#include "test_list_order.moc"
