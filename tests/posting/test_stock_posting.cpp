// 审核, 反审 and 作废 of the document family: the state table with its messages for a stock-in, a
// stock-out and a type without stock effect; posting into sp_spkcb (rounding, missing rows, negative
// stock, a failing line, the stock-take lock); two connections auditing one document at once.
#include "platform/dialogs.h"
#include "postingfixture.h"
#include "shell/session.h"
#include "stock/family/documentnumber.h"
#include "stock/posting/stockposting.h"
#include "testdb.h"

#include <QThread>
#include <QtTest>
#include <atomic>

using namespace kv;
using namespace kv::posting;
using namespace postingtest;

// Op travels through test tables as a column type and comes back through QFETCH, which stores it
// in a QVariant. That needs the enum known to the meta-type system, and the macro has to stand at
// global scope, outside the namespaces.
Q_DECLARE_METATYPE(kv::posting::Op)

namespace {

// Header stamps compared with headerStamp(): audit flag, void flag, then code, name and date of
// the auditor, then the same three for whoever voided it. A dash is a NULL column and t a date
// that is set. These first three are headers as addDocument() stores them, flags only, so a stamp
// with 007 in it can only come from the operation under test.
const QString kNew = QStringLiteral("N|N|-|-|-|-|-|-");
const QString kAudited = QStringLiteral("Y|N|-|-|-|-|-|-");
const QString kVoided = QStringLiteral("Y|Y|-|-|-|-|-|-");
const QString kReversed = QStringLiteral("N|N|||-|-|-|-");  // the auditor emptied (text, not NULL), no date
// The void case keeps dashes in the auditor fields because its document was inserted as audited,
// without an auditor. A document that is audited and then voided by the code carries both groups,
// as the stock-take hook test expects.
const QString kAfterAudit = QStringLiteral("Y|N|007|张三|t|-|-|-");
const QString kAfterVoid = QStringLiteral("Y|Y|-|-|-|007|张三|t");

// A stock-take strategy that only records what it was asked to do.
class RecordingReplace : public StockEffectStrategy {
public:
    // Answering false exempts the stock-take from the lock. Its own header is still unaudited
    // while it is being audited, so with true it would block itself.
    bool honoursStockTakeLock() const override { return false; }
    // Each call leaves one string of operation number and warehouse, such as the number of
    // Op::Audit followed by ":W1". No stock is written, so the test sees only that the strategy
    // was reached, in which order and with which header.
    void post(Database &, const DocumentType &, Op op, const HeaderState &h) override { calls << QStringLiteral("%1:%2").arg(int(op)).arg(h.ckbh); }
    QStringList calls;
};

} // namespace

// Every test opens a fresh account set, so tests and data rows don't depend on each other's
// documents or stock. They use two entry points: run() checks, asks the question and shows its
// messages through the scripted dialogs, while apply() asks nothing and returns the error text,
// empty on success.
class TestStockPosting : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. It is more than setup: posting() changes
    // the quantity mask and stockTakeStrategyHook() installs a strategy, both global, and either
    // would leak into the next test without this reset. The user set here is the 007 that the
    // expected stamps name.
    void init()
    {
        CurrentUser = Tsp_user{QStringLiteral("007"), QStringLiteral("张三"), QString()};
        SystemSettings.sn = QStringLiteral("0.##");
        setReplaceStrategy(nullptr);
    }
    void stateTable_data();
    void stateTable();
    void noRows_data();
    void noRows();
    void posting_data();
    void posting();
    void failingLineChangesNothing();
    void postsTheConvertedStockQuantity();
    void textQuantityRefused();
    void stockTakeLocksOnlyItsWarehouse_data();
    void stockTakeLocksOnlyItsWarehouse();
    void lockAppearingAfterTheQuestion();
    void staleListState_data();
    void staleListState();
    void stockTakeStrategyHook();
    void twoConnectionsAuditOneDocument();
    void exactAfterEveryPosting();
    void failingStockRowNamesItsGoods();
};

// Each row starts from stock 10 and one line of 3, so a stock-in gives 13 when audited and 7 when
// an audited one is reversed or voided; a stock-out gives 7 and 13. Any refused or declined
// operation must leave 10.
void TestStockPosting::stateTable_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sfsh");
    QTest::addColumn<QString>("sfzf");
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("shown");     // the one text shown
    QTest::addColumn<QString>("stamp");     // header afterwards
    QTest::addColumn<double>("stockAfter"); // G1/W1, which starts at 10; the document's line is 3

    // The question states which way stock will move, so the type and the operation decide its
    // wording together. Reversing and voiding share a direction, opposite to auditing, and a
    // stock-out swaps both against a stock-in.
    const QString qInAudit = QStringLiteral("审核过后,商品的库存数量将会相应的增加,单据将不能修改与删除,真的要审核吗?");
    const QString qInReverse = QStringLiteral("反审过后,商品的库存数量将会相应的减少,单据将可以修改与删除,真的要反审吗?");
    const QString qInVoid = QStringLiteral("作废过后,商品的库存数量将会相应的减少,单据将不能反审,真的要作废吗?");
    const QString qOutAudit = QStringLiteral("审核过后,商品的库存数量将会相应的减少,单据将不能修改与删除,真的要审核吗?");
    const QString qOutReverse = QStringLiteral("反审过后,商品的库存数量将会相应的增加,单据将可以修改与删除,真的要反审吗?");
    const QString qOutVoid = QStringLiteral("作废过后,商品的库存数量将会相应的增加,单据将不能反审,真的要作废吗?");
    const QString already = QStringLiteral("此单据已经审核!");
    const QString notAuditedReverse = QStringLiteral("此单据还没有审核,不能进行反审操作!");
    const QString notAuditedVoid = QStringLiteral("此单据还没有审核,不能作废,如不需要请直接删除!");
    const QString voidedReverse = QStringLiteral("此单据已经作废,不能进行反审操作!");
    const QString voidedVoid = QStringLiteral("此单据已经作废!");

    struct Row { const char *name; const char *type; const char *sfsh; const char *sfzf; Op op; bool yes; QString shown; QString stamp; double stock; };
    // Refused cells still carry yes = true. Should a check be missed and the question appear, the
    // scripted yes lets the operation through, and the text, stamp and stock comparisons all
    // notice it.
    const QList<Row> rows = {
        // stock-in: the nine cells of the state table
        {"in new audit", "sprk", "N", "N", Op::Audit, true, qInAudit, kAfterAudit, 13},
        {"in new reverse", "sprk", "N", "N", Op::ReverseAudit, true, notAuditedReverse, kNew, 10},
        {"in new void", "sprk", "N", "N", Op::Void, true, notAuditedVoid, kNew, 10},
        {"in audited audit", "sprk", "Y", "N", Op::Audit, true, already, kAudited, 10},
        {"in audited reverse", "sprk", "Y", "N", Op::ReverseAudit, true, qInReverse, kReversed, 7},
        {"in audited void", "sprk", "Y", "N", Op::Void, true, qInVoid, kAfterVoid, 7},
        {"in voided audit", "sprk", "Y", "Y", Op::Audit, true, already, kVoided, 10},
        {"in voided reverse", "sprk", "Y", "Y", Op::ReverseAudit, true, voidedReverse, kVoided, 10},
        {"in voided void", "sprk", "Y", "Y", Op::Void, true, voidedVoid, kVoided, 10},
        // stock-out: the other sign
        {"out new audit", "spck", "N", "N", Op::Audit, true, qOutAudit, kAfterAudit, 7},
        {"out new reverse", "spck", "N", "N", Op::ReverseAudit, true, notAuditedReverse, kNew, 10},
        {"out new void", "spck", "N", "N", Op::Void, true, notAuditedVoid, kNew, 10},
        {"out audited audit", "spck", "Y", "N", Op::Audit, true, already, kAudited, 10},
        {"out audited reverse", "spck", "Y", "N", Op::ReverseAudit, true, qOutReverse, kReversed, 13},
        {"out audited void", "spck", "Y", "N", Op::Void, true, qOutVoid, kAfterVoid, 13},
        {"out voided audit", "spck", "Y", "Y", Op::Audit, true, already, kVoided, 10},
        {"out voided reverse", "spck", "Y", "Y", Op::ReverseAudit, true, voidedReverse, kVoided, 10},
        {"out voided void", "spck", "Y", "Y", Op::Void, true, voidedVoid, kVoided, 10},
        // a purchase order: same checks, no stock clause, no stock change
        {"order new audit", "cgdd", "N", "N", Op::Audit, true, QStringLiteral("审核过后,单据将不能修改与删除,真的要审核吗?"), kAfterAudit, 10},
        {"order new reverse", "cgdd", "N", "N", Op::ReverseAudit, true, notAuditedReverse, kNew, 10},
        {"order new void", "cgdd", "N", "N", Op::Void, true, notAuditedVoid, kNew, 10},
        {"order audited audit", "cgdd", "Y", "N", Op::Audit, true, already, kAudited, 10},
        {"order audited reverse", "cgdd", "Y", "N", Op::ReverseAudit, true, QStringLiteral("反审过后,单据将可以修改与删除,真的要反审吗?"), kReversed, 10},
        {"order audited void", "cgdd", "Y", "N", Op::Void, true, QStringLiteral("作废过后,单据将不能反审,真的要作废吗?"), kAfterVoid, 10},
        {"order voided audit", "cgdd", "Y", "Y", Op::Audit, true, already, kVoided, 10},
        {"order voided reverse", "cgdd", "Y", "Y", Op::ReverseAudit, true, voidedReverse, kVoided, 10},
        {"order voided void", "cgdd", "Y", "Y", Op::Void, true, voidedVoid, kVoided, 10},
        // answering No changes nothing
        {"in audit answered no", "sprk", "N", "N", Op::Audit, false, qInAudit, kNew, 10},
        {"out void answered no", "spck", "Y", "N", Op::Void, false, qOutVoid, kAudited, 10},
        // only exactly "Y"/"N" refuse: other contents pass the tests
        {"in blank state audits", "sprk", "", "N", Op::Audit, true, qInAudit, kAfterAudit, 13},
        {"in odd state voids", "sprk", "x", "", Op::Void, true, qInVoid, QStringLiteral("x|Y|-|-|-|007|张三|t"), 7},
    };
    // The literals are turned into QString here because the type streamed into a data row has to
    // match the type its column was declared with.
    for (const Row &r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.type) << QString::fromLatin1(r.sfsh) << QString::fromLatin1(r.sfzf)
                              << r.op << r.yes << r.shown << r.stamp << r.stock;
}

void TestStockPosting::stateTable()
{
    QFETCH(QString, type);
    QFETCH(QString, sfsh);
    QFETCH(QString, sfzf);
    QFETCH(Op, op);
    QFETCH(bool, yes);
    QFETCH(QString, shown);
    QFETCH(QString, stamp);
    QFETCH(double, stockAfter);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get(type);
    // The stock is set on its own and stays 10 even for documents inserted as audited or voided:
    // their flags are written directly and nothing has been posted for them. Reversing the audited
    // stock-in of 3 therefore ends at 7, not at 10.
    setStock(db, "G1", "W1", 10);
    addDocument(db, t, "D1", "W1", {{"G1", 3.0}}, sfsh, sfzf);

    // Taken before the run so that the expected return value can be derived: run() must report
    // true exactly when the stamp the row expects differs from this one. A refused audit of an
    // audited document expects the same stamp, hence false.
    const QString before = headerStamp(db, t, "D1");
    ScriptedDialogs dialogs;
    dialogs.answers = {yes};
    StatusOperations ops(db, t);
    const bool changed = ops.run(op, "D1");
    // Comparing the whole list also proves that nothing else was shown: a refusal comes without a
    // question, and a question that was answered is not followed by a further message.
    QCOMPARE(dialogs.texts(), QStringList{shown});
    QCOMPARE(changed, stamp != before);
    QCOMPARE(headerStamp(db, t, "D1"), stamp);
    QCOMPARE(stock(db, "G1", "W1"), stockAfter);
    // Posting has to update the existing row for G1 in W1; a second row for the same goods and
    // warehouse would escape the quantity check above.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_spkcb").toInt(), 1);
}

// An empty document number stands for a list without a current row and gets a message per
// operation. A number that has no stored header gets the message for a vanished document instead.
void TestStockPosting::noRows_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("djbh");
    QTest::addColumn<QString>("shown");
    QTest::newRow("audit, empty list") << Op::Audit << "" << "没有要审核的数据!";
    QTest::newRow("reverse, empty list") << Op::ReverseAudit << "" << "没有要反审的数据!";
    QTest::newRow("void, empty list") << Op::Void << "" << "没有要作废的数据!";
    QTest::newRow("audit, document deleted meanwhile") << Op::Audit << "GONE" << "此单据已经不存在!";
}

void TestStockPosting::noRows()
{
    QFETCH(Op, op);
    QFETCH(QString, djbh);
    QFETCH(QString, shown);
    KV_FRESH_ACCOUNT_SET(a);
    ScriptedDialogs dialogs;
    // A yes is at hand, yet only the message may appear, so the missing document has to be noticed
    // before the question.
    dialogs.answers = {true};
    QVERIFY(!StatusOperations(a.db(), DocumentTypes::get("sprk")).run(op, djbh));
    QCOMPARE(dialogs.texts(), QStringList{shown});
    QCOMPARE(a.db().scalar("SELECT COUNT(*) FROM sp_spkcb").toInt(), 0);
}

void TestStockPosting::posting_data()
{
    // Operations run in order on one document of warehouse W1; the stock rows are then compared.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("mask");
    // The stock quantity may be followed by a slash and the opening quantity, as in "G1/W1=10/6";
    // without it the opening quantity is 0. The expected rows in the last column always spell out
    // both.
    QTest::addColumn<QStringList>("before");  // spbh/ckbh=kcsl
    QTest::addColumn<QStringList>("lines");   // spbh=kcsl
    QTest::addColumn<QList<int>>("ops");      // Op values
    QTest::addColumn<QStringList>("after");   // spbh/ckbh=kcsl/qcsl

    using L = QList<int>;
    // The column holds plain ints, so the enum values are converted here and cast back to Op when
    // the operations are run.
    const int audit = int(Op::Audit), reverse = int(Op::ReverseAudit), voidOp = int(Op::Void);
    QTest::newRow("missing row created with opening 0") << "sprk" << "0.##" << QStringList{} << QStringList{"G1=5"} << L{audit}
                                                        << QStringList{"G1/W1=5/0"};
    QTest::newRow("stock-out without a row goes negative") << "spck" << "0.##" << QStringList{} << QStringList{"G1=4"} << L{audit}
                                                           << QStringList{"G1/W1=-4/0"};
    QTest::newRow("stock-out larger than stock goes negative") << "spck" << "0.##" << QStringList{"G1/W1=3"} << QStringList{"G1=4.5"} << L{audit}
                                                               << QStringList{"G1/W1=-1.5/0"};
    // The stored 1.004 becomes 1 and the line's 2.006 becomes 2.01 under the two-decimal mask,
    // which gives 3.01.
    QTest::newRow("each operand rounded: 1.004 + 2.006") << "sprk" << "0.##" << QStringList{"G1/W1=1.004"} << QStringList{"G1=2.006"} << L{audit}
                                                         << QStringList{"G1/W1=3.01/0"};
    // With one decimal, 1.25 becomes 1.3 and 0.05 becomes 0.1, and 1.3 - 0.1 leaves 1.2.
    QTest::newRow("halves round away from zero") << "spck" << "0.#" << QStringList{"G1/W1=1.25"} << QStringList{"G1=0.05"} << L{audit}
                                                 << QStringList{"G1/W1=1.2/0"};
    QTest::newRow("whole-number mask") << "sprk" << "0" << QStringList{"G1/W1=2.5"} << QStringList{"G1=1.4"} << L{audit}
                                       << QStringList{"G1/W1=4/0"};
    // G2 has no row at first. The audit creates it with 3 and the void takes it back to 0, but the
    // row itself stays, so undoing a posting restores quantities and not the set of rows.
    QTest::newRow("audit then void brings stock back") << "sprk" << "0.##" << QStringList{"G1/W1=7"} << QStringList{"G1=2", "G2=3"}
                                                       << L{audit, voidOp} << QStringList{"G1/W1=7/0", "G2/W1=0/0"};
    QTest::newRow("stock-out audit, reverse, audit again") << "spck" << "0.##" << QStringList{"G1/W1=10"} << QStringList{"G1=2"}
                                                           << L{audit, reverse, audit} << QStringList{"G1/W1=8/0"};
    QTest::newRow("two lines of one goods") << "sprk" << "0.##" << QStringList{} << QStringList{"G1=1.5", "G1=2.25"} << L{audit}
                                            << QStringList{"G1/W1=3.75/0"};
    // The stored row g1 is found for the line's G1 and brought to 2, and it takes over the
    // spelling of the line. A case-sensitive lookup would leave g1 at 1 and add a second row.
    QTest::newRow("goods code case ignored, code rewritten") << "sprk" << "0.##" << QStringList{"g1/W1=1"} << QStringList{"G1=1"} << L{audit}
                                                             << QStringList{"G1/W1=2/0"};
    QTest::newRow("other warehouses untouched") << "sprk" << "0.##" << QStringList{"G1/W2=9"} << QStringList{"G1=1"} << L{audit}
                                                << QStringList{"G1/W1=1/0", "G1/W2=9/0"};
    QTest::newRow("document without lines") << "sprk" << "0.##" << QStringList{"G1/W1=4"} << QStringList{} << L{audit, voidOp}
                                            << QStringList{"G1/W1=4/0"};
    QTest::newRow("opening quantity kept") << "spck" << "0.##" << QStringList{"G1/W1=10/6"} << QStringList{"G1=1"} << L{audit}
                                           << QStringList{"G1/W1=9/6"};
    // A document's lines of one goods meet its stock row once, as the sum of their rounded quantities,
    // and the row ends with the code of the document's last line of that goods.
    QTest::newRow("lines of one goods rounded before summing") << "sprk" << "0.#" << QStringList{} << QStringList{"G1=0.05", "G1=0.05"} << L{audit}
                                                               << QStringList{"G1/W1=0.2/0"};
    // The three G1 lines add up to 5, so 10 falls to 5; G2 goes from 1 to 0, and G3, which had no
    // row, to -2. The reversal in the middle cancels the first audit, so the result is that of one
    // posting.
    QTest::newRow("stock-out, one goods on several lines among others") << "spck" << "0.##" << QStringList{"G1/W1=10", "G2/W1=1"}
                                                                        << QStringList{"G1=1.5", "G2=1", "G1=2.5", "G3=2", "G1=1"} << L{audit, reverse, audit}
                                                                        << QStringList{"G1/W1=5/0", "G2/W1=0/0", "G3/W1=-2/0"};
    QTest::newRow("one goods in two letter cases, last line's code kept") << "sprk" << "0.##" << QStringList{"G1/W1=1"} << QStringList{"G1=1", "g1=2"}
                                                                          << L{audit} << QStringList{"g1/W1=4/0"};
    QTest::newRow("warehouse code case rewritten") << "sprk" << "0.##" << QStringList{"G1/w1=1", "G2/W1=1"} << QStringList{"G1=1", "G2=1"} << L{audit}
                                                   << QStringList{"G1/W1=2/0", "G2/W1=2/0"};
    // The lookup ignores case but keeps to the document's warehouse: g1 in W2 matches the goods
    // code, yet neither its quantity nor its spelling may change.
    QTest::newRow("other warehouse's row keeps its code") << "spck" << "0.##" << QStringList{"G1/W1=3", "g1/W2=3"} << QStringList{"G1=1"}
                                                          << L{audit, voidOp} << QStringList{"G1/W1=3/0", "g1/W2=3/0"};
}

void TestStockPosting::posting()
{
    QFETCH(QString, type);
    QFETCH(QString, mask);
    QFETCH(QStringList, before);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, ops);
    QFETCH(QStringList, after);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    // Set before anything is posted, since the mask decides how the operands are rounded.
    SystemSettings.sn = mask;
    for (const QString &b : before) {
        // For "G1/W1=10/6" the part after the equals sign splits into 10 and 6. For "G1/W1=3"
        // there is no second element, and value(1) then returns an empty string that converts to
        // 0, where an index would be out of range.
        const QStringList v = b.section('=', 1).split('/');
        setStock(db, b.section('/', 0, 0), b.section('/', 1).section('=', 0, 0), v[0].toDouble(), v.value(1).toDouble());
    }
    QList<LineSpec> specs;
    for (const QString &l : lines)
        specs.append({l.section('=', 0, 0), l.section('=', 1).toDouble()});
    const DocumentType &t = DocumentTypes::get(type);
    addDocument(db, t, "D1", "W1", specs);
    StatusOperations s(db, t);
    // An empty result means success, so a failed step stops the row here with its message instead
    // of showing up later as wrong stock. The same StatusOperations object serves all steps and
    // has to see the state that the previous step stored.
    for (int op : ops)
        QCOMPARE(s.apply(Op(op), "D1"), QString());
    QCOMPARE(stockRows(db), after);
}

void TestStockPosting::failingLineChangesNothing()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get("sprk");
    setStock(db, "G1", "W1", 1);
    setStock(db, "G2", "W1", 2);
    // Lines post in goods-code order: G1, G2 and G3 would be written before G4's missing quantity.
    addDocument(db, t, "D1", "W1", {{"G1", 1.0}, {"G2", 2.0}, {"G3", 3.0}, {"G4", QVariant()}, {"G5", 5.0}});
    const QStringList rowsBefore = stockRows(db);
    ScriptedDialogs dialogs;
    dialogs.answers = {true};
    // G4's quantity is NULL, so the posting breaks after other goods have had their turn. Stock
    // rows and header belong to one transaction: the rows for G1 and G2 keep their old quantities,
    // none appears for G3, and the document stays unaudited and can be tried again.
    QVERIFY(!StatusOperations(db, t).run(Op::Audit, "D1"));
    QCOMPARE(dialogs.texts().last(), QStringLiteral("保存商品编号G4时出现错误!"));
    QCOMPARE(stockRows(db), rowsBefore);
    QCOMPARE(headerStamp(db, t, "D1"), kNew);

    // Mended, the same document posts every line.
    db.exec("UPDATE sp_sprkjlb SET kcsl = 4 WHERE spbh = 'G4'");
    QCOMPARE(StatusOperations(db, t).apply(Op::Audit, "D1"), QString());
    // G1 goes from 1 to 2 and G2 from 2 to 4, which also shows that the failed attempt left
    // nothing behind; otherwise G1 would now be 3.
    QCOMPARE(stockRows(db), (QStringList{"G1/W1=2/0", "G2/W1=4/0", "G3/W1=3/0", "G4/W1=4/0", "G5/W1=5/0"}));
}

void TestStockPosting::postsTheConvertedStockQuantity()
{
    // A line entered in cartons carries its quantity in the stock unit (kcsl); that is what posts.
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get("sprk");
    addDocument(db, t, "D1", "W1", {});
    // Inserted by hand so that the entered quantity sl and the stock quantity kcsl can differ. G1
    // has 2 cartons counted as 24 pieces plus 5 single pieces, so 29 must be posted; adding up sl
    // would give 7.
    db.exec("INSERT INTO sp_sprkjlb (djbh, spbh, spdwmc, sl, dj, je, kcdw, kcsl) VALUES ('D1', 'G1', '箱', 2, 24, 48, '个', 24), "
            "('D1', 'G2', '个', 3, 1, 3, '个', 3), ('D1', 'G1', '个', 5, 2, 10, '个', 5)");
    QCOMPARE(StatusOperations(db, t).apply(Op::Audit, "D1"), QString());
    QCOMPARE(stockRows(db), (QStringList{"G1/W1=29/0", "G2/W1=3/0"}));
}

void TestStockPosting::textQuantityRefused()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    // SQLite keeps a text that isn't a number as text even in a numeric column, while the other
    // engines would already refuse the UPDATE below.
    if (db.engine() != Engine::Sqlite)
        QSKIP("only SQLite can store a text in a quantity column");
    const DocumentType &t = DocumentTypes::get("spck");
    setStock(db, "G1", "W1", 5);
    addDocument(db, t, "D1", "W1", {{"G1", 1.0}, {"G2", 2.0}, {"G3", 3.0}});
    db.exec("UPDATE sp_spckjlb SET kcsl = '三' WHERE spbh = 'G2'");
    // The text must not be read as 0 and posted silently. It is reported under its goods code, and
    // G1, which is valid and comes first, keeps its 5 instead of dropping to 4.
    QCOMPARE(StatusOperations(db, t).apply(Op::Audit, "D1"), QStringLiteral("保存商品编号G2时出现错误!"));
    QCOMPARE(stockRows(db), QStringList{"G1/W1=5/0"});
    QCOMPARE(headerStamp(db, t, "D1"), kNew);
}

// The lock needs three things at once: a document type that moves stock, a stock-take for the same
// warehouse with letter case ignored, and that stock-take still unaudited. The last three rows
// each take one of them away.
void TestStockPosting::stockTakeLocksOnlyItsWarehouse_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("sfsh");
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("takeWarehouse");
    QTest::addColumn<QString>("takeState");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("in audit, same warehouse") << "sprk" << "N" << Op::Audit << "W1" << "N" << true;
    QTest::newRow("in reverse, same warehouse") << "sprk" << "Y" << Op::ReverseAudit << "W1" << "N" << true;
    QTest::newRow("out void, same warehouse") << "spck" << "Y" << Op::Void << "W1" << "N" << true;
    QTest::newRow("code case ignored") << "spck" << "N" << Op::Audit << "w1" << "N" << true;
    QTest::newRow("other warehouse") << "sprk" << "N" << Op::Audit << "W2" << "N" << false;
    QTest::newRow("audited stock-take") << "sprk" << "N" << Op::Audit << "W1" << "Y" << false;
    QTest::newRow("no stock effect, same warehouse") << "cgdd" << "N" << Op::Audit << "W1" << "N" << false;
}

void TestStockPosting::stockTakeLocksOnlyItsWarehouse()
{
    QFETCH(QString, type);
    QFETCH(QString, sfsh);
    QFETCH(Op, op);
    QFETCH(QString, takeWarehouse);
    QFETCH(QString, takeState);
    QFETCH(bool, blocked);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get(type);
    setStock(db, "G1", "W1", 10);
    addDocument(db, t, "D1", "W1", {{"G1", 3.0}}, sfsh, "N");
    // The stock-take has no lines, so its header alone must be enough to lock the warehouse.
    addDocument(db, DocumentTypes::get("sppd"), "P1", takeWarehouse, {}, takeState, "N");
    const QString stampBefore = headerStamp(db, t, "D1");
    ScriptedDialogs dialogs;
    dialogs.answers = {true};
    const bool changed = StatusOperations(db, t).run(op, "D1");
    QCOMPARE(changed, !blocked);
    if (blocked) {
        // Refused before the question, nothing asked, nothing changed.
        QCOMPARE(dialogs.texts(), QStringList{kStockTakeLockText});
        QCOMPARE(headerStamp(db, t, "D1"), stampBefore);
        QCOMPARE(stock(db, "G1", "W1"), 10.0);
    } else {
        // When nothing blocks, the question is the only dialog. The stamp is compared just for
        // having changed, because the resulting states are covered by the state table.
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown.first().question);
        QVERIFY(headerStamp(db, t, "D1") != stampBefore);
    }
}

void TestStockPosting::lockAppearingAfterTheQuestion()
{
    // A stock-take saved by another computer while the question is open still blocks the posting.
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get("sprk");
    addDocument(db, t, "D1", "W1", {{"G1", 3.0}});
    class SaveStockTakeOnQuestion : public ScriptedDialogs {
    public:
        Database *db = nullptr;
        bool question(QWidget *p, const QString &text, const QString &caption) override
        {
            // By the time the question appears the first lock check has passed. Saving the
            // stock-take here, before the answer is returned, leaves it to the check made after
            // the yes to stop the posting.
            addDocument(*db, DocumentTypes::get("sppd"), "P1", "W1", {}, "N", "N");
            return ScriptedDialogs::question(p, text, caption);
        }
    } dialogs;
    dialogs.db = &db;
    dialogs.answers = {true};
    QVERIFY(!StatusOperations(db, t).run(Op::Audit, "D1"));
    QCOMPARE(dialogs.texts().last(), kStockTakeLockText);
    QCOMPARE(headerStamp(db, t, "D1"), kNew);
    // The warehouse had no stock rows to begin with, so a single row here would mean that part of
    // the posting survived the refusal.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_spkcb").toInt(), 0);
}

void TestStockPosting::staleListState_data()
{
    // A stock document, and an order that posts nothing (its guarded write alone decides).
    QTest::addColumn<QString>("code");
    QTest::newRow("stock-out") << "spck";
    QTest::newRow("purchase order") << "cgdd";
}

void TestStockPosting::staleListState()
{
    // Another computer audits between this list's check and the question: the stored state decides.
    QFETCH(QString, code);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get(code);
    addDocument(db, t, "D1", "W1", {{"G1", 3.0}});
    // A second connection to the same account set plays the other computer, so its audit is
    // committed independently of what the first connection has read.
    auto other = a.openAnother();
    class AuditElsewhereOnQuestion : public ScriptedDialogs {
    public:
        Database *other = nullptr;
        const DocumentType *type = nullptr;
        bool question(QWidget *p, const QString &text, const QString &caption) override
        {
            // The number is given in lower case on purpose: D1 must be found all the same, and the
            // checks below read the result under D1. The first connection has already seen the
            // document as open at this point.
            QString r = StatusOperations(*other, *type).apply(Op::Audit, "d1");
            // The Qt Test checks return without a value when they fail, which a function returning
            // bool can't do, so a failure is only logged here. The stored audit date checked after
            // the run reveals it.
            if (!r.isEmpty())
                qWarning() << r;
            return ScriptedDialogs::question(p, text, caption);
        }
    } dialogs;
    dialogs.other = other.get();
    dialogs.type = &t;
    dialogs.answers = {true};
    const QString before = db.scalar(QStringLiteral("SELECT shrq FROM %1 WHERE djbh = 'D1'").arg(t.headerTable())).toString();
    QVERIFY(!StatusOperations(db, t).run(Op::Audit, "D1"));
    QCOMPARE(dialogs.texts().last(), QStringLiteral("此单据已经审核!"));
    QVERIFY(before.isEmpty());
    QVERIFY(!db.scalar(QStringLiteral("SELECT shrq FROM %1 WHERE djbh = 'D1'").arg(t.headerTable())).toString().isEmpty());
    // A second posting would give -6. The purchase order is left out because it has no stock row
    // to compare.
    if (t.stockEffect != StockEffect::None)
        QCOMPARE(stock(db, "G1", "W1"), -3.0);  // posted once, by the other computer
    // Nothing left to do: a document gone meanwhile is named as such.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE djbh = 'D1'").arg(t.headerTable()));
    QCOMPARE(StatusOperations(db, t).apply(Op::Void, "D1"), QStringLiteral("此单据已经不存在!"));
}

void TestStockPosting::stockTakeStrategyHook()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get("sppd");
    addDocument(db, t, "P1", "W1", {{"G1", 3.0}});
    ScriptedDialogs dialogs;
    dialogs.answers = {true, true};
    // Without its strategy a stock-take is never audited half-way.
    QVERIFY(!StatusOperations(db, t).run(Op::Audit, "P1"));
    // The save error is the only text, so a missing strategy is noticed before the question.
    // Auditing the header alone would mark a stock-take as done although its quantities never
    // reached the stock.
    QCOMPARE(dialogs.texts(), QStringList{kSaveFailed});
    QCOMPARE(headerStamp(db, t, "P1"), kNew);

    // The test keeps its own shared pointer next to the registered one, so it can read the
    // recorded calls afterwards. init() removes the registration before the next test.
    auto replace = std::make_shared<RecordingReplace>();
    setReplaceStrategy(replace);
    // Its own unaudited header does not lock it; the strategy runs inside the transaction.
    QCOMPARE(StatusOperations(db, t).apply(Op::Audit, "P1"), QString());
    QCOMPARE(StatusOperations(db, t).apply(Op::Void, "P1"), QString());
    QCOMPARE(replace->calls, (QStringList{QStringLiteral("%1:W1").arg(int(Op::Audit)), QStringLiteral("%1:W1").arg(int(Op::Void))}));
    // Voiding adds its own user and date and leaves those of the audit in place, whereas a
    // reversal empties the auditor.
    QCOMPARE(headerStamp(db, t, "P1"), QStringLiteral("Y|Y|007|张三|t|007|张三|t"));
}

namespace {

// One of two competing computers. Its results are in the order of the document list, one string
// per document, and are read by the test only after the thread has been waited for. The counter is
// shared and belongs to the test.
class Auditor : public QThread {
public:
    Auditor(const ServerAddress &s, const QString &name, const QStringList &docs, std::atomic<int> *ready)
        : m_server(s), m_name(name), m_docs(docs), m_ready(ready) {}
    QStringList results;
    QString error;
protected:
    void run() override
    {
        // Opened inside run() so that the connection is created and used in this thread and shared
        // with no other.
        Database db;
        if (!db.open(m_server, m_name, &error))
            return;
        // Each thread reports its open connection and then spins until both have done so. Without
        // this the first could be through many documents before the second has connected, and the
        // two would hardly meet.
        m_ready->fetch_add(1);
        while (m_ready->load() < 2)
            QThread::yieldCurrentThread();
        for (const QString &d : m_docs)
            results << StatusOperations(db, DocumentTypes::get(d.startsWith('I') ? "sprk" : "spck")).apply(Op::Audit, d);
    }
private:
    ServerAddress m_server;
    QString m_name;
    QStringList m_docs;
    std::atomic<int> *m_ready;
};

} // namespace

void TestStockPosting::twoConnectionsAuditOneDocument()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    // Stock-ins and stock-outs sharing goods, lines in opposite orders.
    QStringList docs;
    // Even numbers are stock-ins, odd ones stock-outs, with quantity i + goods + 1. I000 brings G0
    // 1 and O001 takes 2, so each pair of neighbours nets -1 for each goods, and the 20 pairs end
    // at -20. Any document posted twice or lost shifts that sum.
    double expected[3] = {0, 0, 0};
    for (int i = 0; i < 40; ++i) {
        const bool in = i % 2 == 0;
        const QString d = QStringLiteral("%1%2").arg(in ? 'I' : 'O').arg(i, 3, 10, QLatin1Char('0'));
        QList<LineSpec> lines;
        for (int g = 0; g < 3; ++g) {
            // Every third document lists G0, G1, G2 and the others run backwards. Transactions
            // that locked stock rows in line order could then end up waiting for each other.
            const int goods = (i % 3 == 0) ? g : 2 - g;
            lines.append({QStringLiteral("G%1").arg(goods), double(i + goods + 1)});
            expected[goods] += (in ? 1 : -1) * double(i + goods + 1);
        }
        addDocument(db, DocumentTypes::get(in ? "sprk" : "spck"), d, "W1", lines);
        docs << d;
    }
    std::atomic<int> ready{0};
    Auditor one(a.server(), a.name(), docs, &ready);
    Auditor two(a.server(), a.name(), docs, &ready);
    one.start();
    two.start();
    // Five minutes at most for each thread, so that two connections blocking each other fail the
    // test instead of hanging it.
    QVERIFY(one.wait(300000));
    QVERIFY(two.wait(300000));
    // Checked before the results: a thread that couldn't connect has none, and value() would
    // return empty strings for it, which count as successful audits.
    QVERIFY2(one.error.isEmpty(), qPrintable(one.error));
    QVERIFY2(two.error.isEmpty(), qPrintable(two.error));
    for (int i = 0; i < docs.size(); ++i) {
        // Exactly one of the two audits went through; the other saw the stored state.
        const QStringList pair{one.results.value(i), two.results.value(i)};
        QVERIFY2(pair.count(QString()) == 1, qPrintable(docs[i] + ": " + pair.join(" / ")));
        QVERIFY2(pair.contains(QStringLiteral("此单据已经审核!")), qPrintable(pair.join(" / ")));
    }
    for (int g = 0; g < 3; ++g)
        QCOMPARE(stock(db, QStringLiteral("G%1").arg(g), "W1"), expected[g]);
    // Both threads may meet a goods that has no row yet, and still only one row per goods may come
    // into being.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_spkcb").toInt(), 3);
}

// Each stored quantity is exactly the decimal the mask shows, after every posting: on binary doubles
// 0.1 + 0.2 is 0.30000000000000004 and 0.7 + 0.1 is 0.7999999999999999 unless the sum is rounded.
void TestStockPosting::exactAfterEveryPosting()
{
    // Reverse and void steps carry no lines. They act on the document of the latest audit step, so
    // a case has to begin with an audit.
    struct Step {
        const char *what;  // "sprk" or "spck" audited with the lines, or "reverse"/"void" of the last one
        QList<double> lines;
        const char *after;
    };
    struct Case {
        const char *name;
        double start;  // -1: no row
        QList<Step> steps;
    };
    // In the fourth case 1 - 0.3 - 0.7 gives 0, the reversal restores 1, and 0.9 out leaves 0.1,
    // where plain doubles give 0.09999999999999998. The last case ends by voiding the document
    // with 0.01 and 0.02, which brings 0.1 back to 0.07.
    const QList<Case> cases{
        {"0.1 and a stock-in of 0.2", 0.1, {{"sprk", {0.2}, "0.3"}}},
        {"0.7 and 0.1, the 0.1 voided", 0.7, {{"sprk", {0.1}, "0.8"}, {"void", {}, "0.7"}}},
        {"two lines of one goods on a new row", -1, {{"sprk", {0.1, 0.2}, "0.3"}, {"reverse", {}, "0"}}},
        {"a stock-out to zero and back", 1, {{"spck", {0.3, 0.7}, "0"}, {"reverse", {}, "1"}, {"spck", {0.9}, "0.1"}}},
        {"each operand rounded first", 1.004, {{"sprk", {2.006}, "3.01"}}},
        {"many small steps", 0, {{"sprk", {0.1}, "0.1"}, {"sprk", {0.2}, "0.3"}, {"spck", {0.3}, "0"}, {"sprk", {0.07}, "0.07"},
                                 {"sprk", {0.01, 0.02}, "0.1"}, {"void", {}, "0.07"}}},
    };
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    // Counts through all cases, because they share one account set and document numbers must not
    // repeat. Each case has its own goods code for the same reason, so no case sees another's
    // stock.
    int number = 0;
    for (int c = 0; c < cases.size(); ++c) {
        const Case &k = cases[c];
        const QString spbh = QStringLiteral("G%1").arg(c + 1);
        // A start of 0 creates a row holding 0, while -1 creates none and leaves that to the first
        // posting.
        if (k.start >= 0)
            setStock(db, spbh, "W1", k.start);
        QString last, lastType;
        for (const Step &st : k.steps) {
            const QString what = QString::fromLatin1(st.what);
            Op op = Op::Audit;
            if (what == QLatin1String("sprk") || what == QLatin1String("spck")) {
                last = QStringLiteral("D%1").arg(++number);
                lastType = what;
                QList<LineSpec> lines;
                for (double q : st.lines)
                    lines.append({spbh, q});
                addDocument(db, DocumentTypes::get(what), last, "W1", lines);
            } else {
                op = what == QLatin1String("void") ? Op::Void : Op::ReverseAudit;
            }
            const QString where = QStringLiteral("%1, %2 %3").arg(QString::fromLatin1(k.name), what, last);
            QVERIFY2(StatusOperations(db, DocumentTypes::get(lastType)).apply(op, last).isEmpty(), qPrintable(where));
            const double wanted = QString::fromLatin1(st.after).toDouble();
            // QCOMPARE on doubles is tolerant and would accept 0.30000000000000004 for 0.3.
            // Seventeen significant digits tell any two doubles apart, so the texts are compared
            // instead. The step is appended to both sides only to name it in a failure message.
            QCOMPARE(QString::number(stock(db, spbh, "W1"), 'g', 17) + QLatin1Char(' ') + where,
                     QString::number(wanted, 'g', 17) + QLatin1Char(' ') + where);
            // The engine itself finds the row by its value.
            QCOMPARE(db.scalar("SELECT count(*) FROM sp_spkcb WHERE spbh = ? AND kcsl = ?", {spbh, wanted}).toInt(), 1);
        }
    }
}

// A stock row that cannot be written is named, whether the row is new or updated; nothing of the
// posting stays, and once the cause is gone the same document posts.
void TestStockPosting::failingStockRowNamesItsGoods()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    const DocumentType &t = DocumentTypes::get("sprk");
    setStock(db, "G1", "W1", 1);
    setStock(db, "G4", "W1", 4);
    addDocument(db, t, "D1", "W1", {{"G1", 1.0}, {"G2", 2.0}, {"G3", 3.0}, {"G4", 4.0}});
    const QStringList before = stockRows(db);
    // Writing the stock row of G3 now fails. G3 has no row yet, so this is the insert case, and it
    // strikes after G1 was to be updated and G2 to be created, both of which must be undone.
    failStockRowsOf(db, "G3");
    ScriptedDialogs dialogs;
    dialogs.answers = {true};
    QVERIFY(!StatusOperations(db, t).run(Op::Audit, "D1"));
    // The message has two parts: the first line names the goods, the rest gives the cause. The
    // cause differs between database engines, so it is only required not to be empty.
    QCOMPARE(dialogs.texts().last().section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存商品编号G3时出现错误!"));
    QVERIFY2(!dialogs.texts().last().section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(dialogs.texts().last()));  // and why, below it
    QCOMPARE(stockRows(db), before);
    QCOMPARE(headerStamp(db, t, "D1"), kNew);
    dropStockRowFailure(db);
    QCOMPARE(StatusOperations(db, t).apply(Op::Audit, "D1"), QString());
    // The updated row fails the same way on the way back.
    failStockRowsOf(db, "G4");
    const QString back = StatusOperations(db, t).apply(Op::ReverseAudit, "D1");
    QCOMPARE(back.section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存商品编号G4时出现错误!"));
    QVERIFY2(!back.section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(back));  // and why, below it
    // These are the quantities after the successful audit: G1 1 + 1, G2 2 and G3 3 as new rows, G4
    // 4 + 4. The reversal fails at G4 and so may not have lowered the three before it, and the
    // header stays audited.
    QCOMPARE(stockRows(db), (QStringList{"G1/W1=2/0", "G2/W1=2/0", "G3/W1=3/0", "G4/W1=8/0"}));
    QCOMPARE(headerStamp(db, t, "D1"), kAfterAudit);
    dropStockRowFailure(db);
}

// A core application without a GUI is enough, since the scripted dialogs take the place of message
// boxes.
QTEST_GUILESS_MAIN(TestStockPosting)
#include "test_stock_posting.moc"
