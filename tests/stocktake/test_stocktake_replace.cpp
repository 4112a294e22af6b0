// The stock-take's audit replaces its warehouse's stock and records what it changed; reverse audit
// and void take that change back; an unaudited stock-take blocks the postings of its warehouse.
#include "stocktakefixture.h"
#include "testdb.h"

#include "platform/dialogs.h"
#include "stock/pickers/linepickerqueries.h"
#include "stock/posting/stocktakereplace.h"
#include "stock/views/stockviewqueries.h"

#include <QThread>
#include <QtTest>
#include <atomic>

using namespace kv;
using namespace kv::posting;
using namespace postingtest;
using namespace stocktaketest;

Q_DECLARE_METATYPE(kv::posting::Op)

namespace {

const double kNone = -1e99;

const DocumentType &sppd() { return DocumentTypes::get(QStringLiteral("sppd")); }
const DocumentType &sprk() { return DocumentTypes::get(QStringLiteral("sprk")); }

// W1 仓库1 holds G1..G4 (kcsl/qcsl 10/1, 10/2, 10/3, 7/4); W2 仓库2 holds G1 5/0. G5 has no stock.
void standardStock(Database &db)
{
    addWarehouse(db, "W1", "仓库1");
    addWarehouse(db, "W2", "仓库2");
    for (int i = 1; i <= 7; ++i)
        addGoods(db, QStringLiteral("G%1").arg(i), i);
    setStock(db, "G1", "W1", 10, 1);
    setStock(db, "G2", "W1", 10, 2);
    setStock(db, "G3", "W1", 10, 3);
    setStock(db, "G4", "W1", 7, 4);
    setStock(db, "G1", "W2", 5, 0);
}

// More, less (rounded by the mask), equal, one loaded line deleted (not counted), one added by hand.
Count standardCount()
{
    Count c;
    c.counts = {{"G1", 12}, {"G2", 8.456}};
    c.removed = {"G4"};
    c.added = {{"G5", 3}};
    return c;
}

QString audit(Database &db, const QString &djbh, Op op = Op::Audit) { return StatusOperations(db, sppd()).apply(op, djbh); }

struct LineRow { double qcsl, kcsl, pdsl, sysl, kcje, syje; bool exists; };
LineRow line(Database &db, const QString &djbh, const QString &spbh)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT qcsl, kcsl, pdsl, sysl, kcje, syje FROM sp_sppdjlb WHERE djbh = ? AND spbh = ?"), {djbh, spbh});
    if (!q.next())
        return {0, 0, 0, 0, 0, 0, false};
    return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(), q.value(4).toDouble(),
            q.value(5).toDouble(), true};
}

} // namespace

class TestStockTakeReplace : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        standardSettings();
        setReplaceStrategy(std::make_shared<StockTakeReplace>());
    }
    void auditReplaces_data();
    void auditReplaces();
    void reverseAuditRestoresExactly();
    void countedZeroKeepsItsRow_data();
    void countedZeroKeepsItsRow();
    void voidKeepsLaterPostings();
    void bookRefreshedAtAudit();
    void emptyCount();
    void maskAtAuditTime();
    void takenBackToItsLimit_data();
    void takenBackToItsLimit();
    void failingStockRowNamesItsGoods_data();
    void failingStockRowNamesItsGoods();
    void questionsNameTheChange();
    void lockRefusesPostingsOfItsWarehouse();
    void lockSeesStockTakeSavedDuringPosting();
};

void TestStockTakeReplace::auditReplaces_data()
{
    QTest::addColumn<QString>("spbh");
    QTest::addColumn<double>("stockAfter");  // kcsl = qcsl of W1 after the audit; kNone: no row
    QTest::addColumn<double>("kcsl");        // the line's book quantity after the audit
    QTest::addColumn<double>("pdsl");
    QTest::addColumn<double>("sysl");
    QTest::newRow("counted more") << "G1" << 12.0 << 10.0 << 12.0 << 2.0;
    QTest::newRow("counted less, rounded by the mask") << "G2" << 8.46 << 10.0 << 8.46 << -1.54;
    QTest::newRow("counted as booked") << "G3" << 10.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("not counted: row gone, recorded as 0") << "G4" << kNone << 7.0 << 0.0 << -7.0;
    QTest::newRow("added by hand") << "G5" << 3.0 << 0.0 << 3.0 << 3.0;
}

void TestStockTakeReplace::auditReplaces()
{
    QFETCH(QString, spbh);
    QFETCH(double, stockAfter);
    QFETCH(double, kcsl);
    QFETCH(double, pdsl);
    QFETCH(double, sysl);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    QString failed;
    const QString djbh = saveCount(db, standardCount(), QStringLiteral("仓库1"), &failed);
    QVERIFY2(!djbh.isEmpty(), qPrintable(failed));
    QCOMPARE(audit(db, djbh), QString());
    double qcsl = 0;
    QCOMPARE(stock(db, spbh, "W1", &qcsl), stockAfter);
    if (stockAfter != kNone)
        QCOMPARE(qcsl, stockAfter);
    const LineRow l = line(db, djbh, spbh);
    QVERIFY(l.exists);
    QCOMPARE(l.kcsl, kcsl);
    QCOMPARE(l.pdsl, pdsl);
    QCOMPARE(l.sysl, sysl);
    // The other warehouse is untouched, and the header is audited.
    QCOMPARE(stock(db, "G1", "W2"), 5.0);
    QCOMPARE(headerStamp(db, sppd(), djbh).left(3), QStringLiteral("Y|N"));
}

void TestStockTakeReplace::reverseAuditRestoresExactly()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    const QStringList before = stockRows(db);
    const QString djbh = saveCount(db, standardCount());
    QCOMPARE(audit(db, djbh), QString());
    const QStringList audited = stockRows(db);
    QVERIFY(audited != before);
    QCOMPARE(audit(db, djbh, Op::ReverseAudit), QString());
    // Every row as it was, opening quantities too, and G5 (counted by hand, never stocked) at 0.
    QStringList expected = before;
    expected << QStringLiteral("G5/W1=0/0");
    expected.sort();
    QStringList after = stockRows(db);
    after.sort();
    QCOMPARE(after, expected);
    QCOMPARE(headerStamp(db, sppd(), djbh), QStringLiteral("N|N|||-|-|-|-"));  // the auditor emptied, no date
    // Audited again, the count (now holding G4 counted 0) replaces the stock once more: the first
    // audit's rows, and G4, a line of the count now, with its row of 0.
    QCOMPARE(audit(db, djbh), QString());
    QStringList again = audited;
    again << QStringLiteral("G4/W1=0/0");
    again.sort();
    QCOMPARE(stockRows(db), again);
    QCOMPARE(stock(db, "G1", "W1"), 12.0);
    QCOMPARE(stock(db, "G4", "W1"), 0.0);
}

namespace {

// The stock rows of W1 and, for comparison, one row per line of the count as the audit writes it
// (kcsl = qcsl = the counted quantity).
QStringList rowsOf(Database &db, const QString &ckbh)
{
    QStringList out;
    for (const QString &r : stockRows(db))
        if (r.section(QLatin1Char('='), 0, 0).section(QLatin1Char('/'), 1) == ckbh)
            out << r;
    return out;
}
QStringList countedRows(Database &db, const QString &djbh, const QString &ckbh)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, pdsl FROM sp_sppdjlb WHERE djbh = ? ORDER BY spbh"), {djbh});
    while (q.next()) {
        const QString n = quantityText(q.value(1).toDouble());
        out << QStringLiteral("%1/%2=%3/%3").arg(q.value(0).toString(), ckbh, n);
    }
    return out;
}

} // namespace

void TestStockTakeReplace::countedZeroKeepsItsRow_data()
{
    QTest::addColumn<bool>("voidAtEnd");
    QTest::newRow("audit, reverse audit, audit again") << false;
    QTest::newRow("audit, reverse audit, audit again, void") << true;
}

// Goods counted 0 (loaded from the stock, below the mask's last place, added by hand) keep a stock
// row of 0 at every audit, so they are loaded into the warehouse's next count; the rows are the
// same at the first audit and after a reverse audit at the next, one per line.
void TestStockTakeReplace::countedZeroKeepsItsRow()
{
    QFETCH(bool, voidAtEnd);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    const QStringList before = stockRows(db);
    Count c;
    c.counts = {{"G1", 0}, {"G2", 8.456}, {"G3", 0.004}};  // G4 stays as loaded, 7
    c.added = {{"G5", 0}};
    const QString djbh = saveCount(db, c);
    QVERIFY(!djbh.isEmpty());
    const QStringList expected{QStringLiteral("G1/W1=0/0"), QStringLiteral("G2/W1=8.46/8.46"), QStringLiteral("G3/W1=0/0"),
                               QStringLiteral("G4/W1=7/7"), QStringLiteral("G5/W1=0/0")};
    QCOMPARE(countedRows(db, djbh, "W1"), expected);

    QCOMPARE(audit(db, djbh), QString());
    QCOMPARE(rowsOf(db, "W1"), expected);
    QCOMPARE(stock(db, "G1", "W2"), 5.0);
    QCOMPARE(audit(db, djbh, Op::ReverseAudit), QString());
    QStringList restored = before;
    restored << QStringLiteral("G5/W1=0/0");  // counted by hand, never stocked: its book quantity 0
    restored.sort();
    QCOMPARE(stockRows(db), restored);
    QCOMPARE(audit(db, djbh), QString());
    QCOMPARE(rowsOf(db, "W1"), expected);
    QCOMPARE(countedRows(db, djbh, "W1"), expected);  // the audit added no line: every goods was counted
    if (voidAtEnd) {
        QCOMPARE(audit(db, djbh, Op::Void), QString());
        QCOMPARE(stockRows(db), restored);
        return;
    }

    // The next count of the warehouse loads every goods of the last one, those counted 0 too.
    StockTakeService s(db);
    StockTakeLines next;
    next.reset(s.loadWarehouse(QStringLiteral("仓库1"), QStringLiteral("1")));
    QCOMPARE(next.size(), expected.size());
    for (const char *spbh : {"G1", "G2", "G3", "G4", "G5"})
        QVERIFY2(next.locateGoods(QString::fromLatin1(spbh)) >= 0, spbh);
}

void TestStockTakeReplace::voidKeepsLaterPostings()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    const QString djbh = saveCount(db, standardCount());
    QCOMPARE(audit(db, djbh), QString());
    // A stock-in after the audit: G1 +5 and G7, which the count never saw.
    addDocument(db, sprk(), "I1", "W1", {{"G1", 5.0}, {"G7", 4.0}});
    QCOMPARE(StatusOperations(db, sprk()).apply(Op::Audit, "I1"), QString());
    QCOMPARE(stock(db, "G1", "W1"), 17.0);
    QCOMPARE(audit(db, djbh, Op::Void), QString());
    double qcsl = 0;
    QCOMPARE(stock(db, "G1", "W1", &qcsl), 15.0);  // 17 - 12 + 10: the stock-in's 5 stay
    QCOMPARE(qcsl, 1.0);
    QCOMPARE(stock(db, "G7", "W1"), 4.0);
    QCOMPARE(stock(db, "G2", "W1"), 10.0);
    QCOMPARE(stock(db, "G4", "W1", &qcsl), 7.0);
    QCOMPARE(qcsl, 4.0);
    QCOMPARE(stock(db, "G5", "W1"), 0.0);
    QCOMPARE(headerStamp(db, sppd(), djbh), QStringLiteral("Y|Y|007|张三|t|007|张三|t"));
    // Final: nothing more goes.
    QCOMPARE(audit(db, djbh, Op::ReverseAudit), QStringLiteral("此单据已经作废,不能进行反审操作!"));
}

void TestStockTakeReplace::bookRefreshedAtAudit()
{
    // Stock posted between loading the count and saving it: the audit records the book it replaced.
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    StockTakeService s(db);
    StockTakeLines lines;
    lines.reset(s.loadWarehouse(QStringLiteral("仓库1"), QStringLiteral("1")));
    db.exec(QStringLiteral("UPDATE sp_spkcb SET kcsl = 13 WHERE spbh = 'G1' AND ckbh = 'W1'"));
    lines.edit(lines.locateGoods("G1"), StockTakeLines::Pdsl, 12);
    DocumentHeaderInput in;
    in.date = QDate(2025, 3, 10);
    in.warehouse = QStringLiteral("仓库1");
    CheckedHeader checked;
    QVERIFY(s.check(in, &checked).ok);
    const QString djbh = s.saveNew(in, checked, lines).number;
    QCOMPARE(line(db, djbh, "G1").kcsl, 10.0);
    QCOMPARE(audit(db, djbh), QString());
    const LineRow l = line(db, djbh, "G1");
    QCOMPARE(l.kcsl, 13.0);
    QCOMPARE(l.sysl, -1.0);
    QCOMPARE(l.kcje, 13.0);  // price 1
    QCOMPARE(l.syje, -1.0);
    QCOMPARE(audit(db, djbh, Op::ReverseAudit), QString());
    QCOMPARE(stock(db, "G1", "W1"), 13.0);
}

void TestStockTakeReplace::emptyCount()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    addWarehouse(db, "W3", "仓库3");
    // A warehouse without stock: a count without lines, audited without effect.
    const QString empty = saveCount(db, {}, QStringLiteral("仓库3"));
    QVERIFY(!empty.isEmpty());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_sppdjlb WHERE djbh = ?", {empty}).toInt(), 0);
    QCOMPARE(audit(db, empty), QString());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_spkcb WHERE ckbh = 'W3'").toInt(), 0);
    // Every line of a stocked warehouse deleted: the audit empties it and records every goods as 0.
    Count none;
    none.removed = {"G1", "G2", "G3", "G4"};
    const QStringList before = stockRows(db);
    const QString all = saveCount(db, none);
    QCOMPARE(audit(db, all), QString());
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_spkcb WHERE ckbh = 'W1'").toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM sp_sppdjlb WHERE djbh = ? AND pdsl = 0", {all}).toInt(), 4);
    QCOMPARE(audit(db, all, Op::ReverseAudit), QString());
    QCOMPARE(stockRows(db), before);
}

void TestStockTakeReplace::maskAtAuditTime()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    Count c;
    c.counts = {{"G1", 2.36}};
    const QString djbh = saveCount(db, c);
    SystemSettings.sn = QStringLiteral("0.#");
    QCOMPARE(audit(db, djbh), QString());
    QCOMPARE(stock(db, "G1", "W1"), 2.4);
}

void TestStockTakeReplace::questionsNameTheChange()
{
    QCOMPARE(question(sppd(), Op::Audit), QStringLiteral("审核过后,商品的库存数量将会相应的变化,单据将不能修改与删除,真的要审核吗?"));
    QCOMPARE(question(sppd(), Op::ReverseAudit), QStringLiteral("反审过后,商品的库存数量将会相应的变化,单据将可以修改与删除,真的要反审吗?"));
    QCOMPARE(question(sppd(), Op::Void), QStringLiteral("作废过后,商品的库存数量将会相应的变化,单据将不能反审,真的要作废吗?"));
}

void TestStockTakeReplace::lockRefusesPostingsOfItsWarehouse()
{
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    addDocument(db, sprk(), "I1", "W1", {{"G1", 5.0}});
    addDocument(db, sprk(), "I2", "W2", {{"G1", 5.0}});
    const QString djbh = saveCount(db, standardCount());
    QVERIFY(!djbh.isEmpty());
    // Another operator's computer.
    std::unique_ptr<Database> other = a.openAnother();
    QVERIFY(other);
    const QStringList before = stockRows(db);
    QCOMPARE(StatusOperations(*other, sprk()).apply(Op::Audit, "I1"), kStockTakeLockText);
    QCOMPARE(headerStamp(db, sprk(), "I1"), QStringLiteral("N|N|-|-|-|-|-|-"));
    QCOMPARE(stockRows(db), before);
    // Another warehouse posts as usual.
    QCOMPARE(StatusOperations(*other, sprk()).apply(Op::Audit, "I2"), QString());
    QCOMPARE(stock(db, "G1", "W2"), 10.0);
    // Once audited, the stock-take no longer blocks.
    QCOMPARE(audit(db, djbh), QString());
    QCOMPARE(StatusOperations(*other, sprk()).apply(Op::Audit, "I1"), QString());
    QCOMPARE(stock(db, "G1", "W1"), 17.0);
}

namespace {

class Poster : public QThread {
public:
    Poster(const ServerAddress &s, const QString &name) : m_server(s), m_name(name) {}
    QString result = QStringLiteral("<not run>");
protected:
    void run() override
    {
        Database db;
        if (!db.open(m_server, m_name, &result))
            return;
        result = StatusOperations(db, sprk()).apply(Op::Audit, "I1");
    }
private:
    ServerAddress m_server;
    QString m_name;
};

} // namespace

void TestStockTakeReplace::lockSeesStockTakeSavedDuringPosting()
{
    // A stock-take being saved on one computer while a stock-in of its warehouse is audited on
    // another: the posting waits for the save and then refuses, instead of slipping in between.
    if (!kvtest::wantsPostgres())
        QSKIP("the embedded server lets one writer at a time in; the window exists only on PostgreSQL");
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    addDocument(db, sprk(), "I1", "W1", {{"G1", 5.0}});
    const QStringList before = stockRows(db);
    db.begin();
    lockWarehouse(db, "W1", true);
    addDocument(db, sppd(), "P1", "W1", {}, "N", "N");
    Poster poster(a.server(), a.name());
    poster.start();
    // Wait (bounded) until the posting is queued behind the save's lock.
    std::unique_ptr<Database> watch = a.openAnother();
    bool waiting = false;
    for (int i = 0; i < 500 && !waiting; ++i) {
        waiting = watch->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                               "AND wait_event_type = 'Lock'")).toInt() > 0;
        if (!waiting)
            QThread::msleep(10);
    }
    QVERIFY(waiting);
    db.commit();
    QVERIFY(poster.wait(30000));
    QCOMPARE(poster.result, kStockTakeLockText);
    QCOMPARE(stockRows(db), before);
    QCOMPARE(headerStamp(db, sprk(), "I1"), QStringLiteral("N|N|-|-|-|-|-|-"));
}

// Book quantities whose take-back, on binary doubles, misses them by a hair (0.09 counted as 7.82
// comes back as 0.08999999999999986): the row holds its book quantity exactly, and a goods back at
// its lower limit is not below it, in the stock alarm nor in the low-stock picker.
void TestStockTakeReplace::takenBackToItsLimit_data()
{
    QTest::addColumn<double>("book");
    QTest::addColumn<double>("counted");
    QTest::addColumn<Op>("op");
    QTest::newRow("0.09 counted 7.82, reversed") << 0.09 << 7.82 << Op::ReverseAudit;
    QTest::newRow("0.64 counted 7.82, voided") << 0.64 << 7.82 << Op::Void;
    QTest::newRow("0.3 counted 12.71, reversed") << 0.3 << 12.71 << Op::ReverseAudit;
    QTest::newRow("0.8 counted 3.33, voided") << 0.8 << 3.33 << Op::Void;
}

void TestStockTakeReplace::takenBackToItsLimit()
{
    QFETCH(double, book);
    QFETCH(double, counted);
    QFETCH(Op, op);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    addWarehouse(db, "W1", "仓库1");
    addGoods(db, "G1", 1);
    db.exec("UPDATE sp_spb SET spkcxx = ? WHERE spbh = 'G1'", {book});
    setStock(db, "G1", "W1", book, book);
    Count c;
    c.counts = {{"G1", counted}};
    const QString djbh = saveCount(db, c);
    QCOMPARE(audit(db, djbh), QString());
    QCOMPARE(audit(db, djbh, op), QString());
    QCOMPARE(QString::number(stock(db, "G1", "W1"), 'g', 17), QString::number(book, 'g', 17));
    const stockviews::SqlText low = stockviews::lowStockQuery(db.dialect(), 0);
    QCOMPARE(db.rows(low.sql, low.params).size(), 0);
    const PickerSql picker = LinePickerQueries::lowStock(db.dialect(), LowStockCriteria(), 0);
    QCOMPARE(db.rows(picker.sql, picker.params).size(), 0);
}

// A stock row that cannot be written names its goods, at the audit and at the take-back alike, and
// leaves the warehouse and the header as they were.
void TestStockTakeReplace::failingStockRowNamesItsGoods_data()
{
    QTest::addColumn<Op>("op");
    QTest::newRow("audit") << Op::Audit;
    QTest::newRow("reverse audit") << Op::ReverseAudit;
    QTest::newRow("void") << Op::Void;
}

void TestStockTakeReplace::failingStockRowNamesItsGoods()
{
    QFETCH(Op, op);
    KV_FRESH_ACCOUNT_SET(a);
    Database &db = a.db();
    standardStock(db);
    const QString djbh = saveCount(db, standardCount());
    if (op != Op::Audit)
        QCOMPARE(audit(db, djbh), QString());
    const QStringList before = stockRows(db);
    const QString stamp = headerStamp(db, sppd(), djbh);
    failStockRowsOf(db, "G3");
    ScriptedDialogs dialogs;
    dialogs.answers = {true};
    QVERIFY(!StatusOperations(db, sppd()).run(op, djbh));
    QCOMPARE(dialogs.texts().last().section(QLatin1Char('\n'), 0, 0), QStringLiteral("保存商品编号G3时出现错误!"));
    QVERIFY2(!dialogs.texts().last().section(QLatin1Char('\n'), 1).isEmpty(), qPrintable(dialogs.texts().last()));  // and why, below it
    QCOMPARE(stockRows(db), before);
    QCOMPARE(headerStamp(db, sppd(), djbh), stamp);
    dropStockRowFailure(db);
    QCOMPARE(audit(db, djbh, op), QString());
}

QTEST_GUILESS_MAIN(TestStockTakeReplace)
#include "test_stocktake_replace.moc"
