// Every length check counts characters, as the columns do, not the UTF-16 units of QString::size():
// a text of exactly its limit in characters beyond the BMP (emoji, rare ideographs, two units each)
// is taken and stored whole, one character more is refused naming the field. mendrel's create and
// modify dialogs and the account-set list, the staff and partner dialogs and imports, and the
// schema's own check, on the run's engine.

#include "acctmgr/fixture.h"
#include "masterdata/partners/partnerimport.h"
#include "masterdata/partners/partnerrules.h"
#include "masterdata/staff/staffimport.h"
#include "masterdata/staff/staffrules.h"
#include "rules.h"
#include "schema/archive.h"
#include "schema/schema.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;

namespace {

// What a check made of a text: the refusal it said (empty when taken), and the text as stored
// afterwards when it stores one.
struct Result {
    QString refusal;
    QString stored;
    bool storing = false;
};

Result refusalOnly(const QString &message)
{
    return {message, QString(), false};
}

QString readBack(Database &db, const QString &sql)
{
    return db.scalar(sql).toString();
}

// The mendrel checks, on a server of their own (the list of account sets).
Result mendrel(const QString &check, const QString &text, kvtest::TestServer &s)
{
    using accountsets::AccountSet;
    const QString other = QStringLiteral("名称") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (check == QLatin1String("create name"))
        return refusalOnly(acctmgr::checkCreate(s.master, {s.newName(), text, QString()}).message);
    if (check == QLatin1String("create memo"))
        return refusalOnly(acctmgr::checkCreate(s.master, {s.newName(), other, text}).message);
    if (check == QLatin1String("modify name"))
        return refusalOnly(acctmgr::checkModify(s.master, {s.newName(), text, QString()}).message);
    if (check == QLatin1String("modify memo"))
        return refusalOnly(acctmgr::checkModify(s.master, {s.newName(), other, text}).message);
    // The list itself: the row create() adds last, and modify().
    const QString sjkmc = s.newName();
    const bool memo = check.endsWith(QLatin1String("memo"));
    const AccountSet set{sjkmc, memo ? other : text, memo ? text : QString()};
    Result r;
    r.storing = true;
    try {
        if (check.startsWith(QLatin1String("list modify"))) {
            accountsets::addToList(s.master, {sjkmc, other + QStringLiteral("旧"), QString()});
            accountsets::modify(s.master, set);
        } else {
            accountsets::addToList(s.master, set);
        }
    } catch (const schema::TextTooLong &e) {
        r.refusal = e.message();
        return r;
    }
    r.stored = s.master.scalar(QStringLiteral("select %1 from sp_qrn_ztxxb where sjkmc = ?").arg(memo ? "bz" : "ztmc"), {sjkmc}).toString();
    return r;
}

// The master lists' checks, in an account set.
Result masterList(const QString &check, const QString &text, Database &db)
{
    Result r;
    r.storing = true;
    const QString name = QStringLiteral("名") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const bool memo = check.endsWith(QLatin1String("memo"));
    if (check.startsWith(QLatin1String("staff dialog"))) {
        staff::StaffEntry e;
        e.ryxm = memo ? name : text;
        e.rybz = memo ? text : QString();
        const staff::SaveResult saved = staff::StaffRules(db).add(e, true);
        r.refusal = saved.ok ? QString() : saved.message;
        r.stored = readBack(db, QStringLiteral("select %1 from sp_ryb").arg(memo ? "rybz" : "ryxm"));
    } else if (check.startsWith(QLatin1String("partner dialog"))) {
        partners::PartnerEntry e;
        e.wldwmc = memo ? name : text;
        e.bz = memo ? text : QString();
        const partners::SaveResult saved = partners::PartnerRules(db).add(e, {}, true);
        r.refusal = saved.ok ? QString() : saved.message;
        r.stored = readBack(db, QStringLiteral("select %1 from sp_wldwb").arg(memo ? "bz" : "wldwmc"));
    } else if (check.startsWith(QLatin1String("staff import"))) {
        // 人员编号, 人员姓名, 所在部门, 职位名称, 备注
        const WorkbookSheet sheet = WorkbookSheet::fromRows(
            {{"人员编号", "人员姓名", "所在部门", "职位名称", "备注"}, {QString(), memo ? name : text, QString(), QString(), memo ? text : QString()}});
        const masterlist::ImportOutcome out = staff::StaffImporter(db, {}).run(sheet);
        r.refusal = out.committed ? QString() : out.message;
        r.stored = readBack(db, QStringLiteral("select %1 from sp_ryb").arg(memo ? "rybz" : "ryxm"));
    } else if (check.startsWith(QLatin1String("partner import"))) {
        QStringList header, row;
        for (int c = 1; c <= 21; ++c) {
            header << QStringLiteral("列%1").arg(c);
            row << QString();
        }
        row[1] = memo ? name : text;
        if (memo)
            row[14] = text;  // 备注, column 15
        const WorkbookSheet sheet = WorkbookSheet::fromRows({header, row});
        const masterlist::ImportOutcome out = partners::PartnerImporter(db, {}).run(sheet);
        r.refusal = out.committed ? QString() : out.message;
        r.stored = readBack(db, QStringLiteral("select %1 from sp_wldwb").arg(memo ? "bz" : "wldwmc"));
    } else {
        // The schema's own check before a write of any table.
        try {
            schema::checkTextLengths(QStringLiteral("sp_ckb"), {{QStringLiteral("ckmc"), text}});
        } catch (const schema::TextTooLong &e) {
            r.refusal = e.message();
            return r;
        }
        db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values ('01', ?)"), {text});
        r.stored = readBack(db, QStringLiteral("select ckmc from sp_ckb"));
    }
    return r;
}

} // namespace

class TestTextLengths : public QObject {
    Q_OBJECT
private slots:
    void limitInCharacters_data()
    {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("character");
        QTest::addColumn<bool>("accepted");
        struct Check {
            const char *check;
            const char *caption;
            int limit;
        };
        const Check checks[] = {
            {"create name", "账套名称", 50},        {"create memo", "备注", 250},
            {"modify name", "账套名称", 50},        {"modify memo", "备注", 250},
            {"list name", "账套名称", 50},          {"list memo", "备注", 250},
            {"list modify name", "账套名称", 50},   {"list modify memo", "备注", 250},
            {"staff dialog name", "人员姓名", 100}, {"staff dialog memo", "备注", 250},
            {"staff import name", "人员姓名", 100}, {"staff import memo", "备注", 250},
            {"partner dialog name", "往来单位名称", 100}, {"partner dialog memo", "备注", 250},
            {"partner import name", "往来单位名称", 100}, {"partner import memo", "备注", 250},
            {"schema warehouse name", "仓库名称", 100},
        };
        // An emoji and an ideograph of CJK extension B: two UTF-16 units each.
        const QString characters[] = {QStringLiteral("😀"), QStringLiteral("𠀀")};
        int i = 0;
        for (const Check &c : checks) {
            const QString ch = characters[i++ % 2];
            // An import names a refused row by the start of its name: cut in either kind of character.
            QStringList chars{ch};
            if (QByteArray(c.check).endsWith("import name"))
                chars << characters[i % 2];
            for (const QString &x : chars)
                for (const bool accepted : {true, false})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2 %3").arg(QLatin1String(c.check)).arg(c.limit + (accepted ? 0 : 1)).arg(x)))
                        << QString::fromLatin1(c.check) << QString::fromUtf8(c.caption) << c.limit << x << accepted;
        }
    }
    void limitInCharacters()
    {
        QFETCH(QString, check);
        QFETCH(QString, caption);
        QFETCH(int, limit);
        QFETCH(QString, character);
        QFETCH(bool, accepted);
        const QString text = character.repeated(limit + (accepted ? 0 : 1));
        QCOMPARE(text.size(), 2 * (limit + (accepted ? 0 : 1)));
        const bool onMendrel = check.startsWith(QLatin1String("create")) || check.startsWith(QLatin1String("modify"))
                            || check.startsWith(QLatin1String("list"));
        Result r;
        if (onMendrel) {
            KV_TEST_SERVER(s);
            r = mendrel(check, text, s);
        } else {
            KV_FRESH_ACCOUNT_SET(a);
            r = masterList(check, text, a.db());
        }
        if (accepted) {
            QCOMPARE(r.refusal, QString());
            if (r.storing)
                QCOMPARE(r.stored, text);  // whole, on either engine
        } else {
            QVERIFY2(r.refusal.contains(schema::tooLongMessage(caption, limit)), qPrintable(r.refusal));
            // An import names the row by the start of its name: whole characters, never half of one.
            if (check.endsWith(QLatin1String("import name")))
                QVERIFY2(r.refusal.contains(character.repeated(20) + QStringLiteral("的")), qPrintable(r.refusal));
            if (r.storing)
                QCOMPARE(r.stored, QString());  // nothing written
        }
    }
};

QTEST_MAIN(TestTextLengths)
#include "test_text_lengths.moc"
