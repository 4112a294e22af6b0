// The document lists' status hook runs stock posting for every type once it is registered.
#include "platform/dialogs.h"
#include "postingfixture.h"
#include "shell/session.h"
#include "stock/docs/documentstatus.h"
#include "stock/posting/statusadapter.h"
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

QTEST_GUILESS_MAIN(TestStatusHook)
#include "test_status_hook.moc"
