// The document lists' status hook runs stock posting for every type once it is registered.
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "postingfixture.h"
#include "shell/session.h"
#include "stock/docs/documentlistform.h"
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
    void deletedDocumentLeavesTheList_data();
    void deletedDocumentLeavesTheList();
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
    QTest::newRow("order deleted at the question") << "cgdd" << "N" << "N" << "delete" << QStringList{order, QStringLiteral("此单据已经不存在!")} << false;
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

void TestStatusHook::deletedDocumentLeavesTheList_data()
{
    // 审核, 反审 or 作废 in a list of D1 and D2, D1 current, after another computer deleted D1 (before
    // the click, or while the question is open). A stock document is read before the question; a
    // type that posts nothing asks on the list's row and finds it gone at the write.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("op");
    QTest::addColumn<bool>("atQuestion");
    QTest::addColumn<bool>("asked");  // the question came before the message
    const char *ops[] = {"审核", "反审", "作废"};
    for (const char *code : {"spck", "cgdd"})
        for (int op = 0; op < 3; ++op)
            for (const bool atQuestion : {false, true})
                QTest::addRow("%s %s, deleted %s", code, ops[op], atQuestion ? "at the question" : "before")
                    << QString::fromLatin1(code) << op << atQuestion << (atQuestion || QLatin1String(code) == QLatin1String("cgdd"));
}

void TestStatusHook::deletedDocumentLeavesTheList()
{
    QFETCH(QString, code);
    QFETCH(int, op);
    QFETCH(bool, atQuestion);
    QFETCH(bool, asked);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get(code);
    // Audited for 反审 and 作废, open for 审核.
    const QString sfsh = op == 0 ? QStringLiteral("N") : QStringLiteral("Y");
    addDocument(db, t, "D1", "W1", {{"G1", 3.0}}, sfsh);
    addDocument(db, t, "D2", "W1", {{"G2", 1.0}, {"G3", 1.0}}, sfsh);
    const QString d2 = headerStamp(db, t, QStringLiteral("D2"));
    auto other = a.openAnother();
    const auto remove = [&] {
        other->exec(QStringLiteral("DELETE FROM %1 WHERE djbh = 'D1'").arg(t.lineTable()));
        other->exec(QStringLiteral("DELETE FROM %1 WHERE djbh = 'D1'").arg(t.headerTable()));
    };
    class AtTheQuestion : public ScriptedDialogs {
    public:
        std::function<void()> act;
        bool question(QWidget *p, const QString &text, const QString &caption) override
        {
            if (act)
                std::exchange(act, nullptr)();
            return ScriptedDialogs::question(p, text, caption);
        }
    } dialogs;
    dialogs.answers = {true};
    DocumentListForm list(t, db);
    list.showAll();
    ListGrid *headers = list.headerGrid();
    QCOMPARE(headers->rowCount(), 2);
    for (int r = 0; r < headers->rowCount(); ++r)
        if (headers->value(r, QStringLiteral("djbh")).toString() == QLatin1String("D1"))
            headers->setCurrentRow(r);
    QCOMPARE(list.currentHeader().value(QStringLiteral("djbh")).toString(), QStringLiteral("D1"));
    if (atQuestion)
        dialogs.act = remove;
    else
        remove();

    (op == 0 ? list.audit() : op == 1 ? list.reverseAudit() : list.voidDocument());

    QStringList shown = dialogs.texts();
    if (asked) {
        QCOMPARE(shown.size(), 2);
        shown.removeFirst();  // the question
    }
    QCOMPARE(shown, QStringList{QStringLiteral("此单据已经不存在!")});
    // The row is gone as 删除 takes one off: D2 current, with its lines.
    QCOMPARE(headers->rowCount(), 1);
    QCOMPARE(list.currentHeader().value(QStringLiteral("djbh")).toString(), QStringLiteral("D2"));
    QCOMPARE(list.lineGrid()->rowCount(), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sp_spkcb")).toInt(), 0);
    QCOMPARE(headerStamp(db, t, QStringLiteral("D2")), d2);
}

QTEST_MAIN(TestStatusHook)
#include "test_status_hook.moc"
