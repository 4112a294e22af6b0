// The document lists' status hook runs stock posting for every type once it is registered.
#include "platform/dialogs.h"
#include "postingfixture.h"
#include "shell/session.h"
#include "stock/docs/documentstatus.h"
#include "stock/posting/statusadapter.h"
#include "stock/posting/stockposting.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;
using namespace postingtest;

class TestStatusHook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerStockPosting();
        CurrentUser = Tsp_user{QStringLiteral("007"), QStringLiteral("张三"), QString()};
        SystemSettings.sn = QStringLiteral("0.##");
    }
    void everyTypeHasTheService();
    void listAuditPostsFromTheDatabase();
    void listServiceChecksTheListRow_data();
    void listServiceChecksTheListRow();
};

void TestStatusHook::everyTypeHasTheService()
{
    for (const DocumentType &t : DocumentTypes::all())
        QVERIFY2(DocumentStatusServices::forType(t) != nullptr, qPrintable(t.code));
}

void TestStatusHook::listAuditPostsFromTheDatabase()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get("spck");
    addDocument(db, t, "D1", "W1", {{"G1", 2.0}});
    auto service = DocumentStatusServices::forType(t);
    ScriptedDialogs dialogs;
    dialogs.answers = {true, true};
    // The list's copy says "N"/"N"; the stored row decides, the lines are read from the table.
    StatusRow row{true, "D1", "N", "N", "W1"};
    QCOMPARE(service->question(t, StatusOp::Audit), QStringLiteral("审核过后,商品的库存数量将会相应的减少,单据将不能修改与删除,真的要审核吗?"));
    QVERIFY(service->run(db, t, StatusOp::Audit, row));
    QCOMPARE(stock(db, "G1", "W1"), -2.0);
    // A stale copy cannot post twice.
    QVERIFY(!service->run(db, t, StatusOp::Audit, row));
    QCOMPARE(dialogs.texts().last(), QStringLiteral("此单据已经审核!"));
    QCOMPARE(stock(db, "G1", "W1"), -2.0);
    // An empty list.
    QVERIFY(!service->run(db, t, StatusOp::Void, StatusRow{}));
    QCOMPARE(dialogs.texts().last(), QStringLiteral("没有要作废的数据!"));
}

void TestStatusHook::listServiceChecksTheListRow_data()
{
    // The list's 审核 of D1 through the type's status service, the list's row saying `copy`; at
    // the question another computer does `meanwhile` (audit, delete or nothing). A type that posts
    // nothing checks the list's row before the question and lets the guarded write decide by the
    // stored row; a stock document reads the stored row before the question.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("stored");    // before the run: "N" or "Y" (audited by another)
    QTest::addColumn<QString>("copy");      // the list's sfsh
    QTest::addColumn<QString>("meanwhile"); // at the question: "", "audit" or "delete"
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("ours");         // the stored row carries this operator's audit

    const QString order = QStringLiteral("审核过后,单据将不能修改与删除,真的要审核吗?");
    const QString out = QStringLiteral("审核过后,商品的库存数量将会相应的减少,单据将不能修改与删除,真的要审核吗?");
    const QString already = QStringLiteral("此单据已经审核!");
    QTest::newRow("order open") << "cgdd" << "N" << "N" << "" << QStringList{order} << true;
    QTest::newRow("order shown audited") << "cgdd" << "N" << "Y" << "" << QStringList{already} << false;
    QTest::newRow("order audited before") << "cgdd" << "Y" << "N" << "" << QStringList{order, already} << false;
    QTest::newRow("order audited at the question") << "cgdd" << "N" << "N" << "audit" << QStringList{order, already} << false;
    QTest::newRow("order deleted at the question") << "cgdd" << "N" << "N" << "delete" << QStringList{order, QStringLiteral("没有要审核的数据!")} << false;
    QTest::newRow("stock-out audited before") << "spck" << "Y" << "N" << "" << QStringList{already} << false;
    QTest::newRow("stock-out open") << "spck" << "N" << "N" << "" << QStringList{out} << true;
}

void TestStatusHook::listServiceChecksTheListRow()
{
    QFETCH(QString, code);
    QFETCH(QString, stored);
    QFETCH(QString, copy);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, shown);
    QFETCH(bool, ours);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get(code);
    addDocument(db, t, "D1", "W1", {{"G1", 3.0}});
    auto other = a.openAnother();
    const Tsp_user me = CurrentUser;
    auto auditElsewhere = [&] {
        CurrentUser = Tsp_user{QStringLiteral("008"), QStringLiteral("李四"), QString()};
        QCOMPARE(kv::posting::StatusOperations(*other, t).apply(kv::posting::Op::Audit, "D1"), QString());
        CurrentUser = me;
    };
    if (stored == QLatin1String("Y"))
        auditElsewhere();
    class AtTheQuestion : public ScriptedDialogs {
    public:
        std::function<void()> act;
        bool question(QWidget *p, const QString &text, const QString &caption) override
        {
            if (act)
                act();
            return ScriptedDialogs::question(p, text, caption);
        }
    } dialogs;
    if (meanwhile == QLatin1String("audit"))
        dialogs.act = auditElsewhere;
    else if (meanwhile == QLatin1String("delete"))
        dialogs.act = [&] { other->exec(QStringLiteral("DELETE FROM %1 WHERE djbh = 'D1'").arg(t.headerTable())); };
    dialogs.answers = {true};
    const StatusRow row{true, QStringLiteral("D1"), copy, QStringLiteral("N"), QString()};
    QCOMPARE(DocumentStatusServices::forType(t)->run(db, t, StatusOp::Audit, row), ours);
    QCOMPARE(dialogs.texts(), shown);
    const QString auditor = db.scalar(QStringLiteral("SELECT shrbh FROM %1 WHERE djbh = 'D1'").arg(t.headerTable())).toString();
    if (ours)
        QCOMPARE(auditor, QStringLiteral("007"));
    else if (stored == QLatin1String("Y") || meanwhile == QLatin1String("audit"))
        QCOMPARE(auditor, QStringLiteral("008"));  // the other's audit stands, not overwritten
    else
        QVERIFY(auditor.isEmpty());
}

QTEST_GUILESS_MAIN(TestStatusHook)
#include "test_status_hook.moc"
