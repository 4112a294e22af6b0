// Codes and names as the original server compared them, and the goods picker against the goods
// list, as a table of cases:
// - the picker's query and tree are the goods list's (a link's partner code joined letter case
//   aside; a category without its parent refused by the code-tree loader);
// - codes and names compare without trailing blanks in uniqueness checks and look-ups;
// - the partner import stores the settlement method as written, and imports trim blanks only.
#include "formulabook.h"
#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/goods/picker/spselectfind_frm.h"
#include "masterdata/lists/flatlist.h"
#include "masterdata/partners/partnerimport.h"
#include "masterdata/partners/partnerrules.h"
#include "masterdata/staff/staffimport.h"
#include "masterdata/staff/staffrules.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "testdb.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace kv;

namespace {

// Partner DW1 甲公司, goods G1 (unit 个) linked to it as customer and supplier under the code "dw1",
// staff RY000001, department 销售部 stored with a trailing blank, settlement method Cash.
void seed(Database &db)
{
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values ('个')"));
    // The second partner is stored as 'DW7 ' and later looked up as dw7, so that look-up has to
    // disregard both the stored blank and the letter case.
    db.exec(QStringLiteral("insert into sp_wldwb (wldwbh, wldwmc, ty) values ('DW1', '甲公司', 'N'), ('DW7 ', '乙公司', 'N')"));
    // G2 gets no partner link, so a search by partner name must leave it out. Both goods have an
    // empty category and still have to appear when the picker lists from the root.
    db.exec(QStringLiteral("insert into sp_spb (spbh, spmc, spdwmc, spflbh, spkcxx, spkcsx, spcbj, spjj, spsj, spty) "
                           "values ('G1', '螺丝', '个', '', 0, 0, 0, 0, 0, 'N'), ('G2', '螺母', '个', '', 0, 0, 0, 0, 0, 'N')"));
    // The link says dw1 where the partner row says DW1. A join that minded letter case would lose
    // the partner's name and with it G1.
    db.exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh, jydw, spdj) values ('G1', 'dw1', '个', 1)"));
    db.exec(QStringLiteral("insert into sp_sp_gysb (spbh, gysbh, jydw, spdj) values ('G1', 'dw1', '个', 1)"));
    // 'RY000009 ' carries the blank on the stored side, 'RY000001' does not, so the cases can put
    // the blank on either side of the comparison.
    db.exec(QStringLiteral("insert into sp_ryb (rybh, ryxm, ryty) values ('RY000001', '张三', 'N'), ('RY000009 ', '李四', 'N')"));
    db.exec(QStringLiteral("insert into sp_bmb (bmbh, bmmc) values ('00000001', '销售部 ')"));
    db.exec(QStringLiteral("insert into sp_jzfsb (jzfs) values ('Cash')"));
}

// Runs a goods query and returns its spbh values. Sorting makes the result independent of row
// order, while duplicates stay in, so a join that doubled a row would fail the comparison.
QStringList codes(Database &db, const QString &sql, const QVariantList &params)
{
    QStringList out;
    QSqlQuery q = db.exec(sql, params);
    while (q.next())
        out << q.value(QStringLiteral("spbh")).toString();
    out.sort();
    return out;
}

QString scalar(Database &db, const QString &sql, const QVariantList &p = {})
{
    return db.scalar(sql, p).toString();
}

} // namespace

// Each table row opens its own account set, seeds it and runs the one branch chosen by its name,
// so no case sees rows another has added. The temporary directory is shared and holds the workbook
// of the last case.
class TestMasterTexts : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(kvtest::engineName())); }
    // QtTest calls this before each table row, so every case starts with the same global session
    // user.
    void init() { CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()}; }
    void cases_data();
    void cases();
};

// Each text serves as both the row's tag and its data. It must match the text tested in cases()
// exactly, or start with "picker query"; otherwise the row ends in the failing last branch.
void TestMasterTexts::cases_data()
{
    QTest::addColumn<QString>("name");
    for (const char *c : {"picker query joins the link's partner code letter case aside (customer)",
                          "picker query joins the link's partner code letter case aside (supplier)",
                          "picker tree refuses a category without its parent",
                          "staff number with a trailing blank exists",
                          "partner code with a trailing blank exists",
                          "goods code with a trailing blank exists",
                          "unit name with a trailing blank exists",
                          "a stored code with a trailing blank is found",
                          "a link's partner is found by a code with a trailing blank",
                          "import: a typed code on file with a trailing blank",
                          "import: a department stored with a trailing blank is found",
                          "partner import stores the settlement method as written",
                          "imports trim blanks, not full-width spaces"})
        QTest::newRow(c) << QString::fromUtf8(c);
}

void TestMasterTexts::cases()
{
    QFETCH(QString, name);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    seed(db);
    auto is = [&](const char *c) { return name == QString::fromUtf8(c); };

    // Two rows share this branch by their prefix, and the ending decides between the customer and
    // the supplier side.
    if (name.startsWith(QLatin1String("picker query"))) {
        // The picker's 查询 finds what the goods list's finds.
        const bool customer = name.endsWith(QLatin1String("(customer)"));
        // These are two different types: the unqualified one belongs to the picker, the one in
        // goods to the goods list. Their fields have different names, so the same search text is
        // set in each separately.
        GoodsCriteria picker;
        goods::GoodsCriteria list;
        (customer ? picker.khmc : picker.gysmc) = QStringLiteral("甲");
        (customer ? list.customerName : list.supplierName) = QStringLiteral("甲");
        QString sql, message, field;
        QVariantList params;
        QVERIFY(GoodsQuery::build(picker, db.dialect(), &sql, &params, &message, &field));
        const goods::SqlText l = goods::findQuery(db.dialect(), list);
        // G1 is reached through dw1 to DW1, whose name 甲公司 contains 甲. Both queries must give
        // exactly this one row.
        QCOMPARE(codes(db, sql, params), QStringList{QStringLiteral("G1")});
        QCOMPARE(codes(db, l.sql, l.params), QStringList{QStringLiteral("G1")});
    } else if (is("picker tree refuses a category without its parent")) {
        // No row holds 00000002, the code that 000000020001 begins with, so the second category is
        // an orphan.
        db.exec(QStringLiteral("insert into sp_flb (flbh, flmc) values ('00000001', '五金'), ('000000020001', '孤儿')"));
        // Must exist before the picker is built, because the tree is loaded, and its error shown,
        // during construction.
        ScriptedDialogs dialogs;
        Tsp_spselect_frm picker(db);
        QCOMPARE(dialogs.texts(), QStringList{QStringLiteral("加载商品分类信息时出现错误!")});
        // The valid category 五金 is absent too: one orphan empties the whole tree, it is not merely
        // skipped.
        QCOMPARE(picker.tree()->topLevelItemCount(), 0);
        // The status filter then lists from the root, as the goods list does.
        picker.filterByTree();
        QCOMPARE(picker.goodsGrid()->rowCount(), 2);
    } else if (is("staff number with a trailing blank exists")) {
        staff::StaffEntry e;
        e.rybh = QStringLiteral("RY000001 ");
        e.ryxm = QStringLiteral("新人");
        const staff::SaveResult r = staff::StaffRules(db).add(e, false);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("已经存在这个人员编号,请输入另外一个!"));
    } else if (is("partner code with a trailing blank exists")) {
        partners::PartnerEntry e;
        // Differs from the stored DW1 in letter case and by a blank, and is still the same code.
        // The name is new, so only the code can clash.
        e.wldwbh = QStringLiteral("dw1 ");
        e.wldwmc = QStringLiteral("新公司");
        const partners::SaveResult r = partners::PartnerRules(db).add(e, {}, false);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("已经存在这个往来单位编号,请输入另外一个!"));
    } else if (is("goods code with a trailing blank exists")) {
        goods::GoodsFields f;
        // Two blanks here, so the number of trailing blanks makes no difference either. Name and
        // unit are acceptable, which leaves the code as the ground for refusal.
        f.spbh = QStringLiteral("G1  ");
        f.spmc = QStringLiteral("新商品");
        f.spdwmc = QStringLiteral("个");
        const goods::Refusal r = goods::checkGoodsFields(db, f, goods::unitNames(db), true);
        QCOMPARE(r.message, QStringLiteral("已经存在这个商品编号,请输入另外一个!"));
    } else if (is("unit name with a trailing blank exists")) {
        FlatListService units(db, flatListSpec(FlatList::Units));
        const FlatListService::Result r = units.add(QStringLiteral("个 "));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("已经存在这个单位名称,请输入另外一个!"));
        // Still the one seeded unit: the refused name was not stored.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from sp_dwb")), QStringLiteral("1"));
    } else if (is("a stored code with a trailing blank is found")) {
        const partners::PartnerLookup p = partners::PartnerCodeExit(db, QStringLiteral("dw7"));
        QVERIFY(p.found);
        QCOMPARE(p.wldwmc, QStringLiteral("乙公司"));
        QVERIFY(staff::StaffRules(db).numberExists(QStringLiteral("RY000009")));
    } else if (is("a link's partner is found by a code with a trailing blank")) {
        QCOMPARE(goods::partnerName(db, QStringLiteral("DW1 ")), QStringLiteral("甲公司"));
        const goods::SqlText q = goods::linkQuery(db.dialect(), goods::LinkKind::Customer, QStringLiteral("G1"));
        QSqlQuery r = db.exec(q.sql, q.params);
        QVERIFY(r.next());
        QCOMPARE(r.value(QStringLiteral("khmc")).toString(), QStringLiteral("甲公司"));
    } else if (is("import: a typed code on file with a trailing blank")) {
        masterlist::ImportOptions o;
        // With automatic numbering off, the number typed in the sheet is the one checked. The
        // other imports leave the number cell empty.
        o.autoNumber = false;
        staff::StaffImporter imp(db, o);
        const auto out = imp.run(WorkbookSheet::fromRows({{QStringLiteral("编号"), QStringLiteral("姓名")},
                                                          {QStringLiteral("RY000009"), QStringLiteral("王五")}}));
        QCOMPARE(out.message, QStringLiteral("系统已经存在一个人员编号为:RY000009的信息了!"));
        // Only the two seeded staff remain, so the refused row was not written.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from sp_ryb")), QStringLiteral("2"));
    } else if (is("import: a department stored with a trailing blank is found")) {
        staff::StaffImporter imp(db, masterlist::ImportOptions{});
        const auto out = imp.run(WorkbookSheet::fromRows({{QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("部门")},
                                                          {QString(), QStringLiteral("王五"), QStringLiteral("销售部")}}));
        QCOMPARE(out.message, QStringLiteral("数据导入成功!"));
        QCOMPARE(scalar(db, QStringLiteral("select bmbh from sp_ryb where ryxm = '王五'")), QStringLiteral("00000001"));
        // QCOMPARE minds blanks, so the staff row holds the name without the blank that the
        // department row carries.
        QCOMPARE(scalar(db, QStringLiteral("select rybm from sp_ryb where ryxm = '王五'")), QStringLiteral("销售部"));
    } else if (is("partner import stores the settlement method as written")) {
        QStringList row{QString(), QStringLiteral("丙公司")};
        // Pads the row to eleven cells so that the settlement method lands in the twelfth. The
        // heading row names only two columns, so the cell is found by its position.
        while (row.size() < 11)
            row << QString();
        row << QStringLiteral("cash");
        partners::PartnerImporter imp(db, masterlist::ImportOptions{});
        const auto out = imp.run(WorkbookSheet::fromRows({{QStringLiteral("编号"), QStringLiteral("名称")}, row}));
        QCOMPARE(out.message, QStringLiteral("数据导入成功!"));
        // The method on file is Cash, yet cash is kept: the import does not replace it with the
        // stored spelling.
        QCOMPARE(scalar(db, QStringLiteral("select jzfs from sp_wldwb where wldwmc = '丙公司'")), QStringLiteral("cash"));
    } else if (is("imports trim blanks, not full-width spaces")) {
        using namespace formulabook;
        // Goes through a real workbook file, unlike the cases built from rows in memory, so the
        // cell texts also pass through the file reader.
        const QString path = write(m_dir.filePath(QStringLiteral("blanks.xls")),
                                   {texts({QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("职位")}),
                                    texts({QString(), QStringLiteral("\u3000王五\u3000"), QString(), QStringLiteral(" \t经理 ")}),
                                    texts({QString(), QStringLiteral(" 赵六\u00A0"), QString(), QString()})});
        WorkbookSheet sheet;
        QVERIFY(sheet.open(path));
        masterlist::ImportOptions o;
        o.askDuplicateName = false;
        staff::StaffImporter imp(db, o);
        QCOMPARE(imp.run(sheet).message, QStringLiteral("数据导入成功!"));
        // The name is found only with its full-width spaces intact, while the post has lost its
        // ordinary blanks and tab.
        QCOMPARE(scalar(db, QStringLiteral("select ryzw from sp_ryb where ryxm = ?"), {QStringLiteral("\u3000王五\u3000")}),
                 QStringLiteral("经理"));
        // The leading ordinary blank is gone and the no-break space stays. QString::trimmed()
        // would strip both, and the full-width spaces above as well.
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from sp_ryb where ryxm = ?"), {QStringLiteral("赵六\u00A0")}), QStringLiteral("1"));
    } else {
        // A row whose name matches no branch fails here instead of passing without a check.
        QFAIL("no such case");
    }
}

QTEST_MAIN(TestMasterTexts)
#include "test_master_texts.moc"
