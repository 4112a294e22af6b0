// The list's data work: the newest 100 headers through the number index, lines by header, delete
// decided by the stored row, and the status operations of a type without stock effect.
#include "docfixture.h"
#include "platform/dialogs.h"
#include "stock/docs/documentlist.h"
#include "stock/docs/documentquery.h"
#include "stock/docs/documentstatus.h"
#include "testdb.h"

#include <QtTest>

using namespace kv;

namespace {

// Numbers are the prefix, the day 250301 and i padded to four digits, so i = 7 under "KJ" gives
// KJ2503010007. The padding makes text order equal to insertion order, which the newest-first
// checks rely on. All headers share one kdrq, so the number is what tells them apart. Each header
// gets two lines, SP01 and SP02.
void insertHeaders(Database &db, const DocumentType &t, int n, const QString &sfsh = QStringLiteral("N"))
{
    Transaction tx(db);
    for (int i = 1; i <= n; ++i) {
        const QString djbh = t.prefix + QStringLiteral("250301%1").arg(i, 4, 10, QLatin1Char('0'));
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, ckbh) VALUES (?, ?, ?, ?, 'N', 'CK01')").arg(t.headerTable()),
                {djbh, QDateTime(QDate(2025, 3, 1), QTime()), QDateTime::currentDateTime(), sfsh});
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, sl, kcsl) VALUES (?, 'SP01', 1, 1), (?, 'SP02', 2, 2)").arg(t.lineTable()),
                {djbh, djbh});
    }
    tx.commit();
}

// Returns the engine's own description of how it would run the statement, with the steps joined
// into one text for substring checks. SQLite puts the readable part in the fourth column of
// EXPLAIN QUERY PLAN, PostgreSQL in the first of EXPLAIN. No values are bound here, so the
// statement must not contain placeholders.
QString plan(Database &db, QString sql)
{
    QSqlQuery q = db.exec((db.engine() == Engine::Sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql);
    QStringList lines;
    while (q.next())
        lines << q.value(db.engine() == Engine::Sqlite ? 3 : 0).toString();
    return lines.join(QStringLiteral(" | "));
}

} // namespace

class TestDocumentList : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and again before each data row. A test that
    // needs a particular operator therefore assigns CurrentUser in its own body, after this has
    // run.
    void init() { docfx::asAdministrator(); }

    void newestHundredThroughIndex()
    {
        KV_FRESH_ACCOUNT_SET(a);
        const DocumentType &t = DocumentTypes::get("sprk");
        insertHeaders(a.db(), t, 150);
        DocumentListService s(a.db(), t);
        const RowSet rows = s.newest();
        // With 150 headers and a limit of 100 the rows run from 0150 down to 150 - 100 + 1 = 0051.
        // all() has no such limit and returns the full 150.
        QCOMPARE(rows.size(), 100);
        QCOMPARE(rows.value(0, "djbh").toString(), QStringLiteral("KJ2503010150"));
        QCOMPARE(rows.value(99, "djbh").toString(), QStringLiteral("KJ2503010051"));
        QCOMPARE(s.all().size(), 150);
        QCOMPARE(s.lines("KJ2503010007").size(), 2);
        // A null number must give an empty set, not an error and not the lines of other documents.
        QCOMPARE(s.lines(QString()).size(), 0);
        // The number index serves the order, so the others are never read (no sort step).
        if (a.db().engine() == Engine::Postgres)
            a.db().exec("SET enable_seqscan = off");  // a small table would be scanned; the plan must be able to use the index
        const QString p = plan(a.db(), DocumentQuery::newestSql(t));
        QVERIFY2(p.contains("ux_sp_sprkb_djbh"), qPrintable(p));
        // SQLite reports an extra sort as a "TEMP B-TREE" step, PostgreSQL as a "Sort" node.
        // Neither word occurs in the other engine's plan of an indexed read, so one check serves
        // both.
        QVERIFY2(!p.contains("TEMP B-TREE") && !p.contains("Sort"), qPrintable(p));
        // plan() binds nothing, so the placeholder is replaced by a quoted literal before the
        // statement is explained.
        const QString lp = plan(a.db(), DocumentQuery::linesSql(t).replace("?", "'KJ2503010007'"));
        QVERIFY2(lp.contains("ix_sp_sprkjlb_djbh"), qPrintable(lp));
    }

    // listSfsh is the audit flag the list still holds and hands to remove(). meanwhile is a
    // statement run on a second connection before the delete, so the stored row can differ from
    // what the list shows.
    void deleteDecidedByStoredRow_data()
    {
        QTest::addColumn<QString>("listSfsh");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("unaudited") << "N" << "" << true << "";
        QTest::newRow("audited in the list") << "Y" << "" << false << "审核过的单据不能删除!";
        QTest::newRow("audited from another connection") << "N" << "UPDATE sp_sprkb SET sfsh = 'Y' WHERE djbh = 'KJ2503010001'"
                                                         << false << "审核过的单据不能删除!";
        // A voided document keeps sfsh = 'Y', so it meets the same refusal as an audited one;
        // there is no separate message for it.
        QTest::newRow("voided from another connection") << "N" << "UPDATE sp_sprkb SET sfsh = 'Y', sfzf = 'Y' WHERE djbh = 'KJ2503010001'"
                                                        << false << "审核过的单据不能删除!";
        QTest::newRow("deleted from another connection") << "N" << "DELETE FROM sp_sprkb WHERE djbh = 'KJ2503010001'"
                                                         << false << "删除数据时出现错误!";
    }

    void deleteDecidedByStoredRow()
    {
        QFETCH(QString, listSfsh);
        QFETCH(QString, meanwhile);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        KV_FRESH_ACCOUNT_SET(a);
        const DocumentType &t = DocumentTypes::get("sprk");
        insertHeaders(a.db(), t, 2);
        if (!meanwhile.isEmpty())
            a.openAnother()->exec(meanwhile);
        // Counted after the other connection's statement, so it is the state remove() starts from.
        // In the "deleted from another connection" row that is 1 rather than 2, and the orphaned
        // lines of the deleted header are still expected to number 2 afterwards.
        const int headersBefore = docfx::count(a.db(), "SELECT count(*) FROM sp_sprkb");
        DocumentListService s(a.db(), t);
        const auto r = s.remove("KJ2503010001", listSfsh);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.message, message);
        const int lines = docfx::count(a.db(), "SELECT count(*) FROM sp_sprkjlb WHERE djbh = 'KJ2503010001'");
        if (ok) {
            QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkb"), 1);
            QCOMPARE(lines, 0);
        } else {
            QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkb"), headersBefore);
            QCOMPARE(lines, 2);
        }
        // The neighbouring document must keep its two lines in every case, which shows that the
        // line delete is bound to the one number.
        QCOMPARE(docfx::count(a.db(), "SELECT count(*) FROM sp_sprkjlb WHERE djbh = 'KJ2503010002'"), 2);
    }

    // op is cast to StatusOp in the test: 0 audits, 1 reverses the audit, 2 voids. The states are
    // two letters, sfsh then sfzf, so "YN" is audited but not voided. The refused rows still
    // script the answer Yes, so an unchanged state there comes from the refusal and not from a No.
    void statusWithoutStockEffect_data()
    {
        QTest::addColumn<QString>("stored");    // sfsh+sfzf stored and listed
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("shown");     // the refusal or the question
        QTest::addColumn<QString>("after");     // sfsh+sfzf stored afterwards
        QTest::newRow("audit") << "NN" << 0 << true << "审核过后,单据将不能修改与删除,真的要审核吗?" << "YN";
        QTest::newRow("audit answered No") << "NN" << 0 << false << "审核过后,单据将不能修改与删除,真的要审核吗?" << "NN";
        QTest::newRow("audit twice") << "YN" << 0 << true << "此单据已经审核!" << "YN";
        QTest::newRow("reverse audit") << "YN" << 1 << true << "反审过后,单据将可以修改与删除,真的要反审吗?" << "NN";
        QTest::newRow("reverse unaudited") << "NN" << 1 << true << "此单据还没有审核,不能进行反审操作!" << "NN";
        QTest::newRow("reverse voided") << "YY" << 1 << true << "此单据已经作废,不能进行反审操作!" << "YY";
        QTest::newRow("void") << "YN" << 2 << true << "作废过后,单据将不能反审,真的要作废吗?" << "YY";
        QTest::newRow("void unaudited") << "NN" << 2 << true << "此单据还没有审核,不能作废,如不需要请直接删除!" << "NN";
        QTest::newRow("void twice") << "YY" << 2 << true << "此单据已经作废!" << "YY";
    }

    void statusWithoutStockEffect()
    {
        QFETCH(QString, stored);
        QFETCH(int, op);
        QFETCH(bool, answer);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        KV_FRESH_ACCOUNT_SET(a);
        const DocumentType &t = DocumentTypes::get("cgdd");  // purchase order: no stock effect
        // The rest depends on this: a type with a stock effect gets no service until a posting is
        // registered, as the last test shows, and forType() would return null.
        QCOMPARE(t.stockEffect, StockEffect::None);
        a.db().exec("INSERT INTO sp_cgddb (djbh, kdrq, czrq, sfsh, sfzf) VALUES ('CD1', ?, ?, ?, ?)",
                    {QDateTime::currentDateTime(), QDateTime::currentDateTime(), stored.left(1), stored.mid(1)});
        CurrentUser = Tsp_user{"RY01", "张三", QString()};
        auto service = DocumentStatusServices::forType(t);
        QVERIFY(service);
        // Stands in for the message boxes: it gives the scripted answer to a question and
        // remembers the text last shown. That text is the refusal when the operation is not
        // allowed, otherwise the question.
        ScriptedDialogs dialogs;
        dialogs.answers = {answer};
        // The row repeats the stored state, so no conflict between list and database arises here;
        // that case has its own test below.
        StatusRow row{true, "CD1", stored.left(1), stored.mid(1), QString()};
        const bool changed = service->run(a.db(), t, static_cast<StatusOp>(op), row);
        QCOMPARE(dialogs.lastText(), shown);
        // run() returns true exactly when the state moved. "NN" to "YN" is a change; a refusal or
        // the answer No leaves both texts equal and must return false.
        QCOMPARE(changed, after != stored);
        QSqlQuery q = a.db().exec("SELECT sfsh, sfzf, shrbh, shrq, zfrbh, shrxm FROM sp_cgddb");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString() + q.value(1).toString(), after);
        if (changed && op == 0) {
            QCOMPARE(q.value(2).toString(), QStringLiteral("RY01"));
            QVERIFY(dateTimeOf(q.value(3)).isValid());
        }
        // Columns 2 and 5 of the select are shrbh and shrxm, the auditor's code and name; column 3
        // is shrq, the audit time.
        if (changed && op == 1) {
            // The auditor becomes the empty text, not NULL; the date is cleared.
            for (int c : {2, 5}) {
                QVERIFY(!q.value(c).isNull());
                QCOMPARE(q.value(c).toString(), QString());
            }
            QVERIFY(q.value(3).isNull());
        }
        if (changed && op == 2)
            QCOMPARE(q.value(4).toString(), QStringLiteral("RY01"));
    }

    // The listed "N" passes the refusal checks and the question is answered Yes, so the stored 'Y'
    // is met at the write itself. The last text is then the save error instead of the question,
    // and shrbh still holds the first auditor, X.
    void statusDecidedByStoredRow()
    {
        KV_FRESH_ACCOUNT_SET(a);
        const DocumentType &t = DocumentTypes::get("cgdd");
        a.db().exec("INSERT INTO sp_cgddb (djbh, kdrq, czrq, sfsh, sfzf) VALUES ('CD1', ?, ?, 'N', 'N')",
                    {QDateTime::currentDateTime(), QDateTime::currentDateTime()});
        // The list read it unaudited; another operator audits it before this one does.
        a.openAnother()->exec("UPDATE sp_cgddb SET sfsh = 'Y', shrbh = 'X'");
        ScriptedDialogs dialogs;
        dialogs.answers = {true};
        auto service = DocumentStatusServices::forType(t);
        QVERIFY(!service->run(a.db(), t, StatusOp::Audit, {true, "CD1", "N", "N", QString()}));
        QCOMPARE(dialogs.lastText(), QStringLiteral("保存数据时出现错误!"));
        QCOMPARE(a.db().scalar("SELECT shrbh FROM sp_cgddb").toString(), QStringLiteral("X"));
    }

    void stockTypesWaitForTheirPosting()
    {
        // Without a registered posting service a stock document cannot change its state here.
        QVERIFY(!DocumentStatusServices::forType(DocumentTypes::get("sprk")));
        QVERIFY(!DocumentStatusServices::forType(DocumentTypes::get("spck")));
        // The wording does not need a registered posting: the service can be built directly and
        // asked for its question for any type and operation.
        DocumentStatusService s;
        QCOMPARE(s.question(DocumentTypes::get("sprk"), StatusOp::Audit),
                 QStringLiteral("审核过后,商品的库存数量将会相应的增加,单据将不能修改与删除,真的要审核吗?"));
        // The direction follows the type and the operation together. Auditing a stock-in raises
        // the stock, and so does voiding or reversing a stock-out, because the goods that went out
        // come back.
        QCOMPARE(s.question(DocumentTypes::get("spck"), StatusOp::Void),
                 QStringLiteral("作废过后,商品的库存数量将会相应的增加,单据将不能反审,真的要作废吗?"));
        QCOMPARE(s.question(DocumentTypes::get("spck"), StatusOp::ReverseAudit),
                 QStringLiteral("反审过后,商品的库存数量将会相应的增加,单据将可以修改与删除,真的要反审吗?"));
        // A default-built row stands for an empty selection. Each operation answers it with its
        // own "nothing to work on" text, ahead of any question.
        QCOMPARE(DocumentStatusService::refusal(StatusOp::Audit, StatusRow{}), QStringLiteral("没有要审核的数据!"));
        QCOMPARE(DocumentStatusService::refusal(StatusOp::ReverseAudit, StatusRow{}), QStringLiteral("没有要反审的数据!"));
        QCOMPARE(DocumentStatusService::refusal(StatusOp::Void, StatusRow{}), QStringLiteral("没有要作废的数据!"));
    }
};

QTEST_MAIN(TestDocumentList)
#include "test_document_list.moc"
