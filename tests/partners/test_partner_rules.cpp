// Partner rules on a real account set: add with contacts in one transaction, the refusals, code
// draws, modify applying the contact buffer by id, delete against goods links, the list's
// statements, the 16 query criteria one by one, and the documents' code look-up.
#include "masterdata/partners/partnerpick.h"
#include "masterdata/partners/partnerrules.h"
#include "partnerfixture.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;
using namespace kv::partners;
using namespace partnertest;

namespace {

// Fills department, position and remark with fixed texts and builds the remark from the name, so
// contacts can be told apart. The id is not set, which is how a contact not yet stored looks to
// the rules.
Contact contact(const QString &xm, const QString &lxdh = QString(), const QString &xb = QString())
{
    Contact c;
    c.xm = xm;
    c.lxdh = lxdh;
    c.bm = QStringLiteral("采购部");
    c.zw = QStringLiteral("经理");
    c.xb = xb;
    c.bz = QStringLiteral("备注") + xm;
    return c;
}

// The smallest entry that can be saved: a code and a name. Tests set further fields on top of it,
// so a refusal can be traced to the field they changed.
PartnerEntry entry(const QString &code, const QString &name)
{
    PartnerEntry e;
    e.wldwbh = code;
    e.wldwmc = name;
    return e;
}

// Runs a list statement with its bound values and takes the first column as the code, so each
// statement must select wldwbh first. The result is sorted here, which means the tests check which
// partners are listed but not their order.
QStringList codes(Database &db, const SqlText &q)
{
    QStringList out;
    QSqlQuery r = db.exec(q.sql, q.params);
    while (r.next())
        out << r.value(0).toString();
    out.sort();
    return out;
}

// Sorting is left to the database, so the expected names must be in the order it gives: 张三, 李四,
// 王五.
QStringList contactNames(Database &db, const QString &code)
{
    QStringList out;
    QSqlQuery r = db.exec(QStringLiteral("select xm from sp_wldw_lxrb where wldwbh = ? order by xm"), {code});
    while (r.next())
        out << r.value(0).toString();
    return out;
}

// Three partners that differ in every criterion; the third is stopped and has quotes in its texts.
void threePartners(Database &db)
{
    trees(db);
    // Category and region are both 000000010001, which lies below 00000001 because the longer
    // number begins with the shorter one. The tests that search a category or region with all
    // below it rely on this.
    addPartner(db, QStringLiteral("KH001"), QStringLiteral("上海电子"),
               {{QStringLiteral("flbh"), QStringLiteral("000000010001")}, {QStringLiteral("flmc"), QStringLiteral("上海客户")},
                {QStringLiteral("dz"), QStringLiteral("上海市浦东")}, {QStringLiteral("dh"), QStringLiteral("021-1111")},
                {QStringLiteral("cz"), QStringLiteral("021-2222")}, {QStringLiteral("yb"), QStringLiteral("200000")},
                {QStringLiteral("qygm"), QStringLiteral("大型企业")}, {QStringLiteral("qyxz"), QStringLiteral("私营企业")},
                {QStringLiteral("dqbh"), QStringLiteral("000000010001")}, {QStringLiteral("dqmc"), QStringLiteral("上海")},
                {QStringLiteral("hybh"), QStringLiteral("00000001")}, {QStringLiteral("hymc"), QStringLiteral("电子")},
                {QStringLiteral("jzfs"), QStringLiteral("现金")}, {QStringLiteral("jyzt"), QStringLiteral("成交")},
                {QStringLiteral("jycp"), QStringLiteral("芯片")}, {QStringLiteral("bz"), QStringLiteral("老客户")}});
    // Sits directly in 00000001, the parent of the first partner's category and region. A search
    // there must find both partners, while one for 000000010001 must leave this one out.
    addPartner(db, QStringLiteral("KH002"), QStringLiteral("杭州机械"),
               {{QStringLiteral("flbh"), QStringLiteral("00000001")}, {QStringLiteral("flmc"), QStringLiteral("华东客户")},
                {QStringLiteral("dz"), QStringLiteral("杭州市")}, {QStringLiteral("dh"), QStringLiteral("0571-333")},
                {QStringLiteral("cz"), QStringLiteral("0571-444")}, {QStringLiteral("yb"), QStringLiteral("310000")},
                {QStringLiteral("qygm"), QStringLiteral("中型企业")}, {QStringLiteral("qyxz"), QStringLiteral("国营企业")},
                {QStringLiteral("dqbh"), QStringLiteral("00000001")}, {QStringLiteral("dqmc"), QStringLiteral("华东")},
                {QStringLiteral("hybh"), QStringLiteral("00000002")}, {QStringLiteral("hymc"), QStringLiteral("机械")},
                {QStringLiteral("jzfs"), QStringLiteral("月结")}, {QStringLiteral("jyzt"), QStringLiteral("未成交")},
                {QStringLiteral("jycp"), QStringLiteral("机床")}});
    // Has no region, industry or settlement method, so searches on those must not pick it up. The
    // apostrophes in name, address and remark would break a statement that pasted the search text
    // between quotes.
    addPartner(db, QStringLiteral("GY001"), QStringLiteral("O'Brien贸易"),
               {{QStringLiteral("flbh"), QStringLiteral("00000002")}, {QStringLiteral("flmc"), QStringLiteral("供应商")},
                {QStringLiteral("dz"), QStringLiteral("Baker's街")}, {QStringLiteral("dh"), QStringLiteral("888")},
                {QStringLiteral("cz"), QStringLiteral("999")}, {QStringLiteral("yb"), QStringLiteral("100000")},
                {QStringLiteral("qygm"), QStringLiteral("小型企业")}, {QStringLiteral("qyxz"), QStringLiteral("外资企业")},
                {QStringLiteral("jyzt"), QStringLiteral("终止")}, {QStringLiteral("jycp"), QStringLiteral("进口")},
                {QStringLiteral("bz"), QStringLiteral("it's ok")}, {QStringLiteral("ty"), QStringLiteral("Y")}});
}

} // namespace

// Every test works on its own account set through PartnerRules or the list statements, with no
// form involved, and then reads the tables directly, so a wrong success report from the rules
// would be noticed.
class TestPartnerRules : public QObject {
    Q_OBJECT
private slots:
    void addWritesPartnerAndContactsTogether();
    void failedAddWritesNothing();
    void contactNamesWithBrackets_data();
    void contactNamesWithBrackets();
    void addRefusals_data();
    void addRefusals();
    void drawsPastHandMadeCode();
    void modifyAppliesContactsById();
    void modifyOfContactRemovedElsewhere();
    void modifyStopsPartner();
    void modifyKeepsAnotherStationsColumns_data();
    void modifyKeepsAnotherStationsColumns();
    void deleteAgainstGoodsLinks_data();
    void deleteAgainstGoodsLinks();
    void listStatements();
    void findCriteria_data();
    void findCriteria();
    void codeLookUpForDocuments();
};

void TestPartnerRules::addWritesPartnerAndContactsTogether()
{
    KV_FRESH_ACCOUNT_SET(a);
    // Supplies the category 00000001 and the settlement method 月结 used below. Without them the
    // entry would be refused as naming unknown ones.
    trees(a.db());
    PartnerEntry e = entry(QStringLiteral("KH100"), QStringLiteral("新客户"));
    e.flbh = QStringLiteral("00000001");
    e.flmc = QStringLiteral("华东客户");
    e.jzfs = QStringLiteral("月结");
    e.qygm = QStringLiteral("超大型企业");  // typed freely: stored as typed
    // The last argument says whether a code is to be drawn. With false the typed KH100 is kept and
    // must be unused.
    const SaveResult r = PartnerRules(a.db()).add(e, {contact(QStringLiteral("张三")), contact(QStringLiteral("李四")),
                                                      contact(QStringLiteral("王五"), QStringLiteral("139"), QStringLiteral("女"))},
                                                  false);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 1);
    QCOMPARE(contactNames(a.db(), QStringLiteral("KH100")), (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 3);
    // The entry never mentions the stop flag, so a new partner is stored as N and is in use.
    QCOMPARE(text(a.db(), QStringLiteral("select ty from sp_wldwb where wldwbh = 'KH100'")), QStringLiteral("N"));
    QCOMPARE(text(a.db(), QStringLiteral("select qygm from sp_wldwb where wldwbh = 'KH100'")), QStringLiteral("超大型企业"));
    QCOMPARE(text(a.db(), QStringLiteral("select xb from sp_wldw_lxrb where xm = '王五'")), QStringLiteral("女"));
    // The stored contacts come back with their ids, as the list shows them.
    QCOMPARE(r.contacts.size(), 3);
    // Looks each returned id up in the table and expects the same name there. Ids that were
    // missing or mixed up would make a later modify change the wrong contact.
    for (const Contact &c : r.contacts)
        QCOMPARE(text(a.db(), QStringLiteral("select xm from sp_wldw_lxrb where id = ?"), {c.id}), c.xm);
}

void TestPartnerRules::failedAddWritesNothing()
{
    KV_FRESH_ACCOUNT_SET(a);
    // The last number used is 7, so the draw inside the failing add would give 8. The checks below
    // show whether that number is lost.
    counter(a.db(), 7);
    // From here on inserting a partner fails in the database itself, after the entry has passed
    // the rules' own checks. Only the transaction can then keep contacts and counter unchanged.
    failPartnerInserts(a.db());
    const QList<Contact> three{contact(QStringLiteral("甲")), contact(QStringLiteral("乙")), contact(QStringLiteral("丙"))};
    const SaveResult r = PartnerRules(a.db()).add(entry(QString(), QStringLiteral("失败客户")), three, true);
    QVERIFY(!r.ok);
    // The message has two parts: a fixed first line for the user and the reason from the second
    // line on. Only the first line can be compared exactly.
    QCOMPARE(r.message.section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存数据时出现错误!"));
    QVERIFY2(!r.message.section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(r.message));  // and why, below it
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 0);
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 0);
    // The draw belongs to the same transaction as the inserts, so the counter is back at 7 and no
    // gap appears in the codes.
    QCOMPARE(text(a.db(), QStringLiteral("select lsh from sp_lsh where dh = 'WLDWBH'")), QStringLiteral("7"));
    // The next try, with the fault gone, writes all four rows and draws the number the failure did not keep.
    dropFailure(a.db());
    const SaveResult again = PartnerRules(a.db()).add(entry(QString(), QStringLiteral("失败客户")), three, true);
    QVERIFY2(again.ok, qPrintable(again.message));
    QCOMPARE(again.row.value(QStringLiteral("wldwbh")).toString(), QStringLiteral("DW000008"));
    QCOMPARE(contactsOf(a.db(), QStringLiteral("DW000008")), 3);
}

void TestPartnerRules::contactNamesWithBrackets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // The wide brackets 【 and 】 are reserved because a document shows a contact as its name
    // followed by the id between them. A name holding either one could not be split again without
    // doubt; ASCII brackets do no harm.
    QTest::newRow("opening") << QStringLiteral("张【三") << false;
    QTest::newRow("closing at the end") << QStringLiteral("张三】") << false;
    QTest::newRow("item form") << QStringLiteral("张三【12】") << false;
    QTest::newRow("plain") << QStringLiteral("张三") << true;
    QTest::newRow("ascii brackets") << QStringLiteral("张三[12]") << true;
}

void TestPartnerRules::contactNamesWithBrackets()
{
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    // The same rule is tested twice, first through the check of a single contact and then through
    // add, so a contact that never went through the single check is still stopped.
    const ContactCheck k = checkContact(contact(name));
    QCOMPARE(k.ok(), accepted);
    if (!accepted)
        QCOMPARE(k.message, QStringLiteral("姓名不能有特殊字符【或】!"));
    KV_FRESH_ACCOUNT_SET(a);
    const SaveResult r = PartnerRules(a.db()).add(entry(QStringLiteral("KH1"), QStringLiteral("客户")), {contact(name)}, false);
    QCOMPARE(r.ok, accepted);
    // A refused contact keeps the partner out as well, because both are saved together or not at
    // all.
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), accepted ? 1 : 0);
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), accepted ? 1 : 0);
}

void TestPartnerRules::addRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // The field the form should move the cursor to, carried as an int and compared after a cast.
    // Contact errors point at the contact list as a whole, not at one of its cells.
    QTest::addColumn<int>("focus");
    QTest::newRow("empty code") << "wldwbh" << "" << "往来单位编号不能为空!" << int(Field::Code);
    // The test stores KH001 beforehand, so kh001 must count as the same code. Two partners
    // differing only in case could not be told apart by the look-ups, which ignore case.
    QTest::newRow("code in use, other case") << "wldwbh" << "kh001" << "已经存在这个往来单位编号,请输入另外一个!" << int(Field::Code);
    QTest::newRow("empty name") << "wldwmc" << "" << "往来单位名称不能为空!" << int(Field::Name);
    QTest::newRow("unknown category") << "flbh" << "00000009" << "没有这个分类名称!" << int(Field::Category);
    QTest::newRow("unknown region") << "dqbh" << "00000009" << "没有这个所在地区!" << int(Field::Region);
    QTest::newRow("unknown industry") << "hybh" << "00000009" << "没有这个所属行业!" << int(Field::Industry);
    QTest::newRow("unknown settlement") << "jzfs" << "支票" << "没有这个结帐方式,请从下拉框中选择!" << int(Field::Settlement);
    // No exact text is expected here, so the message column is empty and the test only requires
    // the field's name, 地址, to appear.
    QTest::newRow("address too long") << "dz" << QString(101, QLatin1Char('x')) << "" << int(Field::Address);
    QTest::newRow("contact sex") << "xb" << "未知" << "没有这个性别,请从下拉框中选择!" << int(Field::Contacts);
    QTest::newRow("contact without name") << "xm" << "" << "姓名不能为空!" << int(Field::Contacts);
}

void TestPartnerRules::addRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(int, focus);
    KV_FRESH_ACCOUNT_SET(a);
    trees(a.db());
    addPartner(a.db(), QStringLiteral("KH001"), QStringLiteral("老客户"));
    // Entry and contact are valid as they stand, and each row of the table spoils one of them. A
    // refusal can therefore only come from the field under test.
    PartnerEntry e = entry(QStringLiteral("KH200"), QStringLiteral("新客户"));
    Contact c = contact(QStringLiteral("张三"));
    if (field == QLatin1String("wldwbh")) e.wldwbh = value;
    if (field == QLatin1String("wldwmc")) e.wldwmc = value;
    // Number and name are set together for category, region and industry. The name is filled in,
    // so what gets refused is the number 00000009, which none of the trees contains, and not an
    // empty choice.
    if (field == QLatin1String("flbh")) { e.flbh = value; e.flmc = QStringLiteral("某分类"); }
    if (field == QLatin1String("dqbh")) { e.dqbh = value; e.dqmc = QStringLiteral("某地区"); }
    if (field == QLatin1String("hybh")) { e.hybh = value; e.hymc = QStringLiteral("某行业"); }
    if (field == QLatin1String("jzfs")) e.jzfs = value;
    if (field == QLatin1String("dz")) e.dz = value;
    if (field == QLatin1String("xb")) c.xb = value;
    if (field == QLatin1String("xm")) c.xm = value;
    const SaveResult r = PartnerRules(a.db()).add(e, {c}, false);
    QVERIFY(!r.ok);
    if (!message.isEmpty())
        QCOMPARE(r.message, message);
    else
        QVERIFY2(r.message.contains(QStringLiteral("地址")), qPrintable(r.message));  // names the field
    QCOMPARE(int(r.focus), focus);
    // The one partner left is KH001, stored before the attempt.
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 1);
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 0);
}

void TestPartnerRules::drawsPastHandMadeCode()
{
    KV_FRESH_ACCOUNT_SET(a);
    // The next number would be 42, but that code has already been given by hand. The draw has to
    // move on to 43 instead of failing on the duplicate.
    counter(a.db(), 41);
    addPartner(a.db(), QStringLiteral("DW000042"), QStringLiteral("手工编号"));
    // The typed code "ignored" is dropped because the last argument asks for a drawn one.
    const SaveResult r = PartnerRules(a.db()).add(entry(QStringLiteral("ignored"), QStringLiteral("自动编号")), {contact(QStringLiteral("张三"))}, true);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.row.value(QStringLiteral("wldwbh")).toString(), QStringLiteral("DW000043"));
    // The counter must record the number really used. Had it been stored as 42, the next add would
    // run into DW000043. The last code given out is kept beside it in zhdh.
    QCOMPARE(text(a.db(), QStringLiteral("select lsh from sp_lsh where dh = 'WLDWBH'")), QStringLiteral("43"));
    QCOMPARE(text(a.db(), QStringLiteral("select zhdh from sp_lsh where dh = 'WLDWBH'")), QStringLiteral("DW000043"));
    QCOMPARE(contactsOf(a.db(), QStringLiteral("DW000043")), 1);
    QCOMPARE(text(a.db(), QStringLiteral("select wldwmc from sp_wldwb where wldwbh = 'DW000042'")), QStringLiteral("手工编号"));
}

void TestPartnerRules::modifyAppliesContactsById()
{
    KV_FRESH_ACCOUNT_SET(a);
    trees(a.db());
    addPartner(a.db(), QStringLiteral("KH1"), QStringLiteral("客户一"));
    addPartner(a.db(), QStringLiteral("KH2"), QStringLiteral("客户二"));
    // Three contacts for three outcomes: one left alone, one edited and one removed. Their ids are
    // kept because the name of the edited one changes, so it could not be found by name
    // afterwards.
    const qint64 keep = addContact(a.db(), QStringLiteral("KH1"), QStringLiteral("不变"), QStringLiteral("111"));
    const qint64 change = addContact(a.db(), QStringLiteral("KH1"), QStringLiteral("要改"), QStringLiteral("222"));
    const qint64 drop = addContact(a.db(), QStringLiteral("KH1"), QStringLiteral("要删"), QStringLiteral("333"));
    // The same name under another partner is not touched by anything below.
    const qint64 other = addContact(a.db(), QStringLiteral("KH2"), QStringLiteral("要删"), QStringLiteral("444"));
    PartnerRules rules(a.db());
    // The state before editing. The rules compare it with the edited list to work out which
    // contacts to delete, change or insert, so it has to be read before the buffer is built.
    const QList<Contact> original = rules.contactsOf(QStringLiteral("KH1"));
    QCOMPARE(original.size(), 3);
    QList<Contact> buffer;
    // Plays the part of the form: a contact missing from the buffer is a deletion, one with a
    // known id and other values a change.
    for (Contact c : original) {
        if (c.id == drop)
            continue;
        if (c.id == change) {
            c.xm = QStringLiteral("改过");
            c.lxdh = QStringLiteral("999");
            c.xb = QStringLiteral("男");
        }
        buffer << c;
    }
    // Has no id from the database, which marks it as a contact to insert.
    buffer << contact(QStringLiteral("新来"), QStringLiteral("555"));
    PartnerEntry e = entryOf(QVariantMap{{QStringLiteral("wldwbh"), QStringLiteral("KH1")}, {QStringLiteral("wldwmc"), QStringLiteral("客户一改")}});
    e.jzfs = QStringLiteral("现金");
    const QVariantMap current{{QStringLiteral("wldwbh"), QStringLiteral("KH1")}};
    const SaveResult r = rules.modify(current, e, original, buffer);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(text(a.db(), QStringLiteral("select xm from sp_wldw_lxrb where id = ?"), {keep}), QStringLiteral("不变"));
    QCOMPARE(text(a.db(), QStringLiteral("select xm || '/' || lxdh || '/' || xb from sp_wldw_lxrb where id = ?"), {change}),
             QStringLiteral("改过/999/男"));
    // scalar() gives an invalid value when there is no row, so this proves that the contact is
    // gone and not merely emptied.
    QVERIFY(!a.db().scalar(QStringLiteral("select id from sp_wldw_lxrb where id = ?"), {drop}).isValid());
    QCOMPARE(text(a.db(), QStringLiteral("select xm from sp_wldw_lxrb where id = ?"), {other}), QStringLiteral("要删"));
    QCOMPARE(contactNames(a.db(), QStringLiteral("KH1")), (QStringList{QStringLiteral("不变"), QStringLiteral("改过"), QStringLiteral("新来")}));
    // KH1 goes from three contacts to two by the deletion and back to three by the new one. The
    // untouched contact of KH2 makes 4.
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 4);
    QCOMPARE(text(a.db(), QStringLiteral("select wldwmc from sp_wldwb where wldwbh = 'KH1'")), QStringLiteral("客户一改"));
    QCOMPARE(text(a.db(), QStringLiteral("select jzfs from sp_wldwb where wldwbh = 'KH1'")), QStringLiteral("现金"));
    // A modify that changes no contact writes none (the ids stay).
    const QList<Contact> now = rules.contactsOf(QStringLiteral("KH1"));
    // Passing the same list as original and buffer means nothing was edited. Deleting and
    // inserting the contacts again would give them new ids, and the comparison below would fail.
    QVERIFY(rules.modify(current, e, now, now).ok);
    QCOMPARE(rules.contactsOf(QStringLiteral("KH1")), now);
}

void TestPartnerRules::modifyOfContactRemovedElsewhere()
{
    KV_FRESH_ACCOUNT_SET(a);
    addPartner(a.db(), QStringLiteral("KH1"), QStringLiteral("客户一"));
    addContact(a.db(), QStringLiteral("KH1"), QStringLiteral("甲"));
    PartnerRules rules(a.db());
    const QList<Contact> original = rules.contactsOf(QStringLiteral("KH1"));
    QList<Contact> buffer = original;
    // Changing the telephone number makes the rules write to this contact's row. An unedited
    // contact would give them no reason to touch it, and its absence could go unnoticed.
    buffer[0].lxdh = QStringLiteral("123");
    buffer << contact(QStringLiteral("乙"));
    // Another station deletes the contact this form is changing.
    auto other = a.openAnother();
    other->exec(QStringLiteral("delete from sp_wldw_lxrb where wldwbh = 'KH1'"));
    const SaveResult r = rules.modify({{QStringLiteral("wldwbh"), QStringLiteral("KH1")}},
                                      entry(QStringLiteral("KH1"), QStringLiteral("改名")), original, buffer);
    QVERIFY(!r.ok);
    // The change finds no row with that id, and this is treated as a failure instead of being
    // passed over, so the user learns that the contact was not saved.
    QCOMPARE(r.message, QStringLiteral("保存联系人时出现错误!"));
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldw_lxrb")), 0);  // 乙 rolled back too
    // The new partner name 改名 must be undone too, since partner and contacts form one transaction.
    QCOMPARE(text(a.db(), QStringLiteral("select wldwmc from sp_wldwb")), QStringLiteral("客户一"));
}

void TestPartnerRules::modifyStopsPartner()
{
    KV_FRESH_ACCOUNT_SET(a);
    addPartner(a.db(), QStringLiteral("KH1"), QStringLiteral("客户一"));
    PartnerEntry e = entry(QStringLiteral("KH1"), QStringLiteral("客户一"));
    e.stopped = true;
    // Stopping a partner is an ordinary modify with the flag set. Two empty contact lists mean
    // there is nothing to do for contacts.
    QVERIFY(PartnerRules(a.db()).modify({{QStringLiteral("wldwbh"), QStringLiteral("KH1")}}, e, {}, {}).ok);
    QCOMPARE(text(a.db(), QStringLiteral("select ty from sp_wldwb")), QStringLiteral("Y"));
    // The opening view lists partners in use only, so once its single partner is stopped it is
    // empty.
    QCOMPARE(codes(a.db(), openingQuery()), QStringList());
    // A partner deleted elsewhere is not written back.
    a.db().exec(QStringLiteral("delete from sp_wldwb"));
    // An update that meets no row must be reported as an error. Inserting the partner instead
    // would bring back one that somebody else has deleted.
    const SaveResult gone = PartnerRules(a.db()).modify({{QStringLiteral("wldwbh"), QStringLiteral("KH1")}}, e, {}, {});
    QVERIFY(!gone.ok);
    QCOMPARE(gone.message, QStringLiteral("保存数据时出现错误!"));
    QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 0);
}

// Another station saves one column while this form changes another: both stay.
void TestPartnerRules::modifyKeepsAnotherStationsColumns_data()
{
    QTest::addColumn<QString>("otherColumn");
    QTest::addColumn<QString>("otherValue");
    QTest::newRow("remark") << "bz" << "别处改的备注";
    // The form was opened while the partner was in use and still says so when it saves. Writing
    // every field back would silently undo the other station's stop.
    QTest::newRow("stop flag") << "ty" << "Y";
    QTest::newRow("address") << "dz" << "新地址";
}

void TestPartnerRules::modifyKeepsAnotherStationsColumns()
{
    QFETCH(QString, otherColumn);
    QFETCH(QString, otherValue);
    KV_FRESH_ACCOUNT_SET(a);
    threePartners(a.db());
    QVariantMap opened;
    {
        // The query lives in its own block, so it is closed before the second connection writes to
        // the same table. The values are copied into the map first and stay available afterwards.
        QSqlQuery q = a.db().exec(QStringLiteral("select * from sp_wldwb where wldwbh = 'KH001'"));
        QVERIFY(q.next());
        for (const QString &f : partnerFields())
            opened.insert(f, q.value(f));
    }
    // The entry starts out equal to the opened row and then differs from it in the name alone.
    // That difference is all modify should write.
    PartnerEntry e = entryOf(opened);
    e.wldwmc = QStringLiteral("上海电子集团");
    auto other = a.openAnother();
    // A column name cannot be bound as a parameter, so it is put into the text with arg() from the
    // fixed names in the table above; the value itself is bound.
    other->exec(QStringLiteral("update sp_wldwb set %1 = ? where wldwbh = 'KH001'").arg(otherColumn), {otherValue});
    // The row as it was opened goes in beside the edited entry. Comparing the entry with the
    // current table row instead would make the other station's value look like an edit of this
    // form and overwrite it.
    const SaveResult r = PartnerRules(a.db()).modify(opened, e, {}, {});
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(text(a.db(), QStringLiteral("select wldwmc from sp_wldwb where wldwbh = 'KH001'")), QStringLiteral("上海电子集团"));
    QCOMPARE(text(a.db(), QStringLiteral("select %1 from sp_wldwb where wldwbh = 'KH001'").arg(otherColumn)), otherValue);
}

void TestPartnerRules::deleteAgainstGoodsLinks_data()
{
    // Names the link table to fill. The suffix "lower" is not part of the table name: it asks for
    // the link to be stored under kh1 instead of KH1.
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("refused");
    QTest::newRow("customer link") << "sp_sp_khb" << true;
    QTest::newRow("supplier link") << "sp_sp_gysb" << true;
    QTest::newRow("customer link, other case") << "sp_sp_khb lower" << true;
    QTest::newRow("no link") << "" << false;
}

void TestPartnerRules::deleteAgainstGoodsLinks()
{
    QFETCH(QString, link);
    QFETCH(bool, refused);
    KV_FRESH_ACCOUNT_SET(a);
    addPartner(a.db(), QStringLiteral("KH1"), QStringLiteral("客户一"));
    addPartner(a.db(), QStringLiteral("KH2"), QStringLiteral("客户二"));
    addContact(a.db(), QStringLiteral("KH1"), QStringLiteral("甲"));
    addContact(a.db(), QStringLiteral("KH1"), QStringLiteral("乙"));
    addContact(a.db(), QStringLiteral("KH2"), QStringLiteral("丙"));
    const QString code = link.endsWith(QLatin1String("lower")) ? QStringLiteral("kh1") : QStringLiteral("KH1");
    // Tested by prefix because two rows use this table, one of them with the suffix. An empty link
    // matches neither branch and leaves the partner free.
    if (link.startsWith(QLatin1String("sp_sp_khb")))
        a.db().exec(QStringLiteral("insert into sp_sp_khb (spbh, khbh) values ('SP1', ?)"), {code});
    else if (link == QLatin1String("sp_sp_gysb"))
        a.db().exec(QStringLiteral("insert into sp_sp_gysb (spbh, gysbh) values ('SP1', ?)"), {code});
    // A document naming the partner never blocks.
    PartnerRules rules(a.db());
    // The question and the deletion must agree, so a form asking beforehand gets the same answer
    // that remove() would give.
    QCOMPARE(rules.linkedToGoods(QStringLiteral("KH1")), refused);
    const SaveResult r = rules.remove(QStringLiteral("KH1"));
    QCOMPARE(r.ok, !refused);
    if (refused) {
        QCOMPARE(r.message, QStringLiteral("此往来单位信息已经在商品信息中使用了,不能删除!"));
        // A refused deletion must leave the contacts in place too. Had they been removed ahead of
        // the check, the partner would remain without them.
        QCOMPARE(contactsOf(a.db(), QStringLiteral("KH1")), 2);
        QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 2);
    } else {
        QCOMPARE(contactsOf(a.db(), QStringLiteral("KH1")), 0);
        QCOMPARE(count(a.db(), QStringLiteral("sp_wldwb")), 1);
    }
    // Holds in both outcomes: the other partner's contact must survive whether or not KH1 is
    // deleted.
    QCOMPARE(contactsOf(a.db(), QStringLiteral("KH2")), 1);
}

void TestPartnerRules::listStatements()
{
    KV_FRESH_ACCOUNT_SET(a);
    threePartners(a.db());
    Database &db = a.db();
    const QStringList inUse{QStringLiteral("KH001"), QStringLiteral("KH002")};
    const QStringList all{QStringLiteral("GY001"), QStringLiteral("KH001"), QStringLiteral("KH002")};
    QCOMPARE(codes(db, openingQuery()), inUse);
    QCOMPARE(codes(db, allQuery()), all);
    // 0000 is the start of every category number here, so filtering by it covers the whole tree
    // and only the status makes a difference.
    QCOMPARE(codes(db, filterQuery(QStringLiteral("0000"), Status::InUse)), inUse);
    QCOMPARE(codes(db, filterQuery(QStringLiteral("0000"), Status::Stopped)), QStringList{QStringLiteral("GY001")});
    QCOMPARE(codes(db, filterQuery(QStringLiteral("0000"), Status::All)), all);
    // Finds KH002 in the category itself and KH001 in 000000010001 below it. The next line asks
    // for the lower category and must no longer find KH002.
    QCOMPARE(codes(db, filterQuery(QStringLiteral("00000001"), Status::All)), inUse);
    QCOMPARE(codes(db, filterQuery(QStringLiteral("000000010001"), Status::InUse)), QStringList{QStringLiteral("KH001")});
    // The only partner in this category is stopped, so asking for those in use gives an empty
    // list. Category and status must both hold.
    QCOMPARE(codes(db, filterQuery(QStringLiteral("00000002"), Status::InUse)), QStringList());
    QCOMPARE(codes(db, filterQuery(QStringLiteral("00000002"), Status::Stopped)), QStringList{QStringLiteral("GY001")});
    // The quick search finds stopped partners too; both fields empty list everybody.
    QCOMPARE(codes(db, quickSearch(db.dialect(), QString(), QString())), all);
    QCOMPARE(codes(db, quickSearch(db.dialect(), QStringLiteral("gy001"), QString())), QStringList{QStringLiteral("GY001")});
    // Matches part of the name, in another letter case and with an apostrophe in it.
    QCOMPARE(codes(db, quickSearch(db.dialect(), QString(), QStringLiteral("o'brien"))), QStringList{QStringLiteral("GY001")});
    // Both fields are filled and both must match. KH001 exists and so does a partner with 机械 in
    // its name, but they are not the same one.
    QCOMPARE(codes(db, quickSearch(db.dialect(), QStringLiteral("KH001"), QStringLiteral("机械"))), QStringList());
    // The opening view stops at 100 partners.
    for (int i = 0; i < 105; ++i)
        addPartner(db, QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("批量"));
    QCOMPARE(codes(db, openingQuery()).size(), 100);
    QCOMPARE(codes(db, filterQuery(QStringLiteral("0000"), Status::InUse)).size(), 107);
}

void TestPartnerRules::findCriteria_data()
{
    QTest::addColumn<QString>("criterion");
    // The value is the text shown in the criterion's field. For category, region and industry the
    // next column adds the number picked in the tree; elsewhere it is empty.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    const QString kh1 = QStringLiteral("KH001"), kh2 = QStringLiteral("KH002"), gy = QStringLiteral("GY001");
    // No criterion means no restriction, stopped partners included, unlike the opening view.
    QTest::newRow("none") << "" << "" << "" << QStringList{gy, kh1, kh2};
    QTest::newRow("1 code, other case") << "wldwbh" << "kh001" << "" << QStringList{kh1};
    QTest::newRow("2 name") << "wldwmc" << "电子" << "" << QStringList{kh1};
    QTest::newRow("2 name with a quote") << "wldwmc" << "O'Brien" << "" << QStringList{gy};
    // Searching by the number 00000001 finds KH001 as well, although its category text is 上海客户.
    // Going by the text alone would find only KH002.
    QTest::newRow("3 category and below") << "category" << "华东客户" << "00000001" << QStringList{kh1, kh2};
    QTest::newRow("3 sub-category") << "category" << "上海客户" << "000000010001" << QStringList{kh1};
    QTest::newRow("4 address") << "dz" << "市" << "" << QStringList{kh1, kh2};
    QTest::newRow("4 address with a quote") << "dz" << "Baker's" << "" << QStringList{gy};
    QTest::newRow("5 telephone") << "dh" << "0571" << "" << QStringList{kh2};
    QTest::newRow("6 fax") << "cz" << "2222" << "" << QStringList{kh1};
    QTest::newRow("7 postcode") << "yb" << "310" << "" << QStringList{kh2};
    QTest::newRow("8 size") << "qygm" << "小型企业" << "" << QStringList{gy};
    QTest::newRow("9 type") << "qyxz" << "国营企业" << "" << QStringList{kh2};
    QTest::newRow("10 region and below") << "region" << "华东" << "00000001" << QStringList{kh1, kh2};
    QTest::newRow("10 sub-region") << "region" << "上海" << "000000010001" << QStringList{kh1};
    QTest::newRow("11 industry") << "industry" << "机械" << "00000002" << QStringList{kh2};
    QTest::newRow("12 settlement") << "jzfs" << "现金" << "" << QStringList{kh1};
    // A settlement method that does not exist is no error in a search, as it would be in add; it
    // just finds nobody.
    QTest::newRow("12 settlement typed freely") << "jzfs" << "支票" << "" << QStringList{};
    QTest::newRow("13 trading state") << "jyzt" << "终止" << "" << QStringList{gy};
    QTest::newRow("14 products") << "jycp" << "床" << "" << QStringList{kh2};
    QTest::newRow("15 remark with a quote") << "bz" << "it's" << "" << QStringList{gy};
    QTest::newRow("16 stopped") << "ty" << "Y" << "" << QStringList{gy};
    QTest::newRow("16 in use") << "ty" << "N" << "" << QStringList{kh1, kh2};
}

void TestPartnerRules::findCriteria()
{
    QFETCH(QString, criterion);
    QFETCH(QString, value);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    KV_FRESH_ACCOUNT_SET(a);
    threePartners(a.db());
    FindCriteria c;
    // Maps each plain criterion to the member of c it fills, so the table can name it as text. The
    // pointers refer to the local c and are valid only as long as it lives.
    QHash<QString, QString *> texts{{QStringLiteral("wldwbh"), &c.wldwbh}, {QStringLiteral("wldwmc"), &c.wldwmc},
                                   {QStringLiteral("dz"), &c.dz},         {QStringLiteral("dh"), &c.dh},
                                   {QStringLiteral("cz"), &c.cz},         {QStringLiteral("yb"), &c.yb},
                                   {QStringLiteral("qygm"), &c.qygm},     {QStringLiteral("qyxz"), &c.qyxz},
                                   {QStringLiteral("jzfs"), &c.jzfs},     {QStringLiteral("jyzt"), &c.jyzt},
                                   {QStringLiteral("jycp"), &c.jycp},     {QStringLiteral("bz"), &c.bz},
                                   {QStringLiteral("ty"), &c.ty}};
    // Category, region and industry are not in the map because each needs a text and a number. The
    // empty criterion matches nothing at all and leaves c untouched.
    if (texts.contains(criterion))
        *texts[criterion] = value;
    if (criterion == QLatin1String("category")) { c.category = value; c.flbh = code; }
    if (criterion == QLatin1String("region")) { c.region = value; c.dqbh = code; }
    if (criterion == QLatin1String("industry")) { c.industry = value; c.hybh = code; }
    const SqlText q = findQuery(a.db().dialect(), c);
    // Every placeholder needs exactly one bound value. The rows with O'Brien and Baker's pass
    // through here as well, their text carried among the values and not in the statement.
    QCOMPARE(q.sql.count(QLatin1Char('?')), int(q.params.size()));
    QCOMPARE(codes(a.db(), q), expected);
}

void TestPartnerRules::codeLookUpForDocuments()
{
    KV_FRESH_ACCOUNT_SET(a);
    threePartners(a.db());
    const qint64 id1 = addContact(a.db(), QStringLiteral("KH001"), QStringLiteral("王经理"));
    const qint64 id2 = addContact(a.db(), QStringLiteral("KH001"), QStringLiteral("李会计"));
    // The user may type the code in any letter case. The result carries it as stored, KH001, so
    // that is what a document gets to keep.
    const PartnerLookup p = PartnerCodeExit(a.db(), QStringLiteral("kh001"));
    QVERIFY(p.found);
    QCOMPARE(p.wldwbh, QStringLiteral("KH001"));
    QCOMPARE(p.wldwmc, QStringLiteral("上海电子"));
    QCOMPARE(p.dz, QStringLiteral("上海市浦东"));
    QCOMPARE(p.dh, QStringLiteral("021-1111"));
    QCOMPARE(p.cz, QStringLiteral("021-2222"));
    QVERIFY(!p.stopped);
    // 李会计 is listed first although it was added second, so the items do not simply follow the
    // order of entry.
    QCOMPARE(p.contactItems, (QStringList{contactItem(QStringLiteral("李会计"), id2), contactItem(QStringLiteral("王经理"), id1)}));
    QCOMPARE(p.contactItems.last(), QStringLiteral("王经理【%1】").arg(id1));
    QString xm;
    qint64 id = 0;
    // Turns the item back into name and id. This works because contact names may not contain the
    // two brackets, so the pair found in an item always surrounds the id.
    QVERIFY(splitContactItem(p.contactItems.last(), &xm, &id));
    QCOMPARE(xm, QStringLiteral("王经理"));
    QCOMPARE(id, id1);
    // Text that does not have the form of an item is rejected: the first has no brackets, the
    // second has something other than a number between them.
    QVERIFY(!splitContactItem(QStringLiteral("王经理"), &xm, &id));
    QVERIFY(!splitContactItem(QStringLiteral("王经理【x】"), &xm, &id));
    // A stopped partner is flagged instead of being reported as missing, which leaves it to the
    // document how to treat it.
    QVERIFY(PartnerCodeExit(a.db(), QStringLiteral("GY001")).stopped);
    QVERIFY(!PartnerCodeExit(a.db(), QStringLiteral("NONE")).found);
    // An empty code finds nobody, the same as an unknown one, so leaving the field blank does not
    // pick some partner by chance.
    QVERIFY(!PartnerCodeExit(a.db(), QString()).found);
}

// Supplies main() for this test program. The generated moc code is included below because the test
// class is declared in this source file and not in a header.
QTEST_MAIN(TestPartnerRules)
#include "test_partner_rules.moc"
