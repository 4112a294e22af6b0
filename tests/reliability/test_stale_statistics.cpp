// Planner statistics never change what a read returns on the embedded engine: an account set whose
// statistics were taken when it held a few rows (an administrator's ANALYZE long ago, or an archive
// that carried them in) gives every read that joins on folded codes the same rows as the same set
// without statistics, and the rows the fixture is known to hold. One fixture, one table of the
// product's reads.
//
// The SQLite releases that fill a join's Bloom filter wrongly on an expression index (the account set
// turns the filter off on them) lose rows here only in the two partner pickers, as the query plans
// show: the planner builds a Bloom filter only for an inner join's loop that WHERE terms of its own
// cull, and theirs is the one such loop reached through a folded code. Every other read meets a
// folded-code index only on the right side of a LEFT JOIN, whose WHERE terms are tested after the
// join, or joins headers to lines by their plain djbh column, which that fault does not touch.
#include "analysis/analysisquery.h"
#include "schema/archive.h"
#include "shell/session.h"
#include "stock/docs/documentquery.h"
#include "stock/family/documenttype.h"
#include "stock/pickers/linepickerqueries.h"
#include "stock/posting/stockposting.h"
#include "stock/reports/reportqueries.h"
#include "stock/views/stockviewqueries.h"
#include "testdb.h"

#include <QTemporaryDir>
#include <algorithm>
#include <QtTest>
#include <functional>

using namespace kv;

namespace {

QString code(int n) { return QStringLiteral("G%1").arg(n, 3, 10, QLatin1Char('0')); }

QDateTime day(int d) { return QDateTime(QDate(2025, 3, d), QTime(9, 0)); }

// The fixture's rules, which the counts of the reads follow. Goods 1 and 2 come first; 3 to 100 later,
// the drinks the reads search (饮料61 to 饮料100) among them.
constexpr int kFirstDrink = 61, kLastDrink = 100;
bool stocked(int n) { return n >= 3 && n % 2 == 1; }  // stock n in each of kStockedIn
bool lowerLimit(int n) { return n % 3 != 0; }         // a lower limit of 50
bool upperLimit(int n) { return n % 5 == 0; }         // an upper limit of 5
const QStringList kStockedIn{QStringLiteral("CK01"), QStringLiteral("CK02")};
// The goods DW01 has customer and supplier links to: three drinks and a screw.
const QList<int> kLinked{61, 71, 81, 1};

// How many drinks `which` holds for (all of them without it).
int drinks(const std::function<bool(int)> &which = nullptr)
{
    int count = 0;
    for (int n = kFirstDrink; n <= kLastDrink; ++n)
        count += !which || which(n) ? 1 : 0;
    return count;
}

void goods(Database &db, int n, const QString &name, double lower = 0, double upper = 0)
{
    db.exec("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spkcxx, spkcsx, spcbj, spjj, spsj, spbz, spty) "
            "VALUES (?, ?, ?, 'M3', '个', '01', '五金', ?, ?, 2, 2.5, 3, '', 'N')",
            {code(n), name, QStringLiteral("69%1").arg(n), lower, upper});
}

// A stock-in (sprk) or a shipment (xsch) or a receipt (cgzh) with one line per goods.
void document(Database &db, const QString &type, const QString &djbh, const QString &partner, const QString &sfsh, const QList<int> &lines)
{
    const bool stock = type == QLatin1String("sprk");
    db.exec(stock ? QStringLiteral("INSERT INTO sp_sprkb (djbh, kdrq, czrq, wldwbh, wldwmc, sfsh, sfzf, ckbh, ckmc, rklb, ze) "
                                   "VALUES (?, ?, ?, ?, '甲公司', ?, 'N', 'CK01', '仓库1', '采购入库', 0)")
                  : QStringLiteral("INSERT INTO sp_%1b (djbh, kdrq, czrq, wldwbh, wldwmc, sfsh, sfzf, ze) VALUES (?, ?, ?, ?, '甲公司', ?, 'N', 0)").arg(type),
            {djbh, day(10), day(10), partner, sfsh});
    for (int n : lines) {
        // Lines spell the code in lower case now and then, as a typed line may.
        const QString spbh = n % 4 == 0 ? code(n).toLower() : code(n);
        if (stock)
            db.exec("INSERT INTO sp_sprkjlb (djbh, spbh, spmc, sl, dj, je, kcdw, kcsl) VALUES (?, ?, '', ?, 1, ?, '个', ?)", {djbh, spbh, n, n, n});
        else
            db.exec(QStringLiteral("INSERT INTO sp_%1jlb (djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, sl, dj, je, bz) "
                                   "VALUES (?, ?, '', '', '', '个', '01', '', ?, 1, ?, '')").arg(type),
                    {djbh, spbh, n, n * 3});
    }
}

// The account set when its statistics are taken: a few goods with many rows about them.
void fewGoods(Database &db)
{
    Transaction t(db);
    db.exec("INSERT INTO sp_dwb (dwmc) VALUES ('个'), ('箱')");
    db.exec("INSERT INTO sp_wldwb (wldwbh, wldwmc) VALUES ('DW01', '甲公司'), ('DW02', '乙公司')");
    for (int w = 1; w <= 10; ++w)
        db.exec("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)", {QStringLiteral("CK%1").arg(w, 2, 10, QLatin1Char('0')), QStringLiteral("仓库%1").arg(w)});
    goods(db, 1, QStringLiteral("螺丝"));
    goods(db, 2, QStringLiteral("螺帽"));
    db.exec("INSERT INTO sp_sp_dwb (spbh, dwmc, snone, sntwo) VALUES ('G001', '箱', 1, 12)");
    for (int w = 1; w <= 10; ++w)
        for (int n : {1, 2})
            db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, ?, 0)", {code(n), QStringLiteral("CK%1").arg(w, 2, 10, QLatin1Char('0')), w});
    for (int i = 0; i < 30; ++i) {
        db.exec("INSERT INTO sp_sp_khb (spbh, khbh, jydw, spdj, khlh, bz) VALUES ('G001', 'DW02', '个', 1, ?, '')", {QStringLiteral("K%1").arg(i)});
        db.exec("INSERT INTO sp_sp_gysb (spbh, gysbh, jydw, spdj, gyslh, bz) VALUES ('G002', 'DW02', '个', 1, ?, '')", {QStringLiteral("S%1").arg(i)});
    }
    QList<int> screws;
    for (int i = 0; i < 30; ++i)
        screws << 1 + i % 2;
    for (const char *type : {"sprk", "xsch", "cgzh"})
        document(db, QString::fromLatin1(type), QStringLiteral("E-%1").arg(QLatin1String(type)), QStringLiteral("DW02"), QStringLiteral("Y"), screws);
    t.commit();
}

// Most of its goods and the rows about them, added later: screws first, then the drinks the reads search.
void mostGoods(Database &db)
{
    Transaction t(db);
    for (int n = 3; n < kFirstDrink; ++n)
        goods(db, n, QStringLiteral("螺钉%1").arg(n));
    QList<int> drinks;
    for (int n = kFirstDrink; n <= kLastDrink; ++n) {
        goods(db, n, QStringLiteral("饮料%1").arg(n), lowerLimit(n) ? 50 : 0, upperLimit(n) ? 5 : 0);
        drinks << n;
    }
    // 客户--商品关联 and 供应商--商品关联 of DW01.
    for (int n : kLinked) {
        db.exec("INSERT INTO sp_sp_khb (spbh, khbh, jydw, spdj, khlh, bz) VALUES (?, 'DW01', '个', 4, ?, '')", {code(n), QStringLiteral("KL%1").arg(n)});
        db.exec("INSERT INTO sp_sp_gysb (spbh, gysbh, jydw, spdj, gyslh, bz) VALUES (?, 'DW01', '箱', 9, ?, '')", {code(n), QStringLiteral("SL%1").arg(n)});
    }
    for (int n = 3; n <= kLastDrink; ++n)
        if (stocked(n))
            for (const QString &w : kStockedIn)
                db.exec("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, ?, 1)", {code(n), w, n});
    document(db, QStringLiteral("sprk"), QStringLiteral("L-sprk"), QStringLiteral("DW01"), QStringLiteral("N"), drinks);
    for (const char *type : {"xsch", "cgzh"})
        document(db, QString::fromLatin1(type), QStringLiteral("L-%1").arg(QLatin1String(type)), QStringLiteral("DW01"), QStringLiteral("Y"), drinks);
    t.commit();
}

// The account set, its statistics taken (when `analyze`) before most of its rows were added.
void fill(Database &db, bool analyze)
{
    fewGoods(db);
    if (analyze)
        db.exec("ANALYZE");
    mostGoods(db);
}

int statisticsRows(Database &db)
{
    return db.tableExists(QStringLiteral("sqlite_stat1")) ? db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_stat1")).toInt() : 0;
}

// Every row of a read, every column, in the read's order.
QStringList rowsOf(Database &db, const QString &sql, const QVariantList &params)
{
    QStringList out;
    for (const QVariantList &row : db.rows(sql, params)) {
        QStringList values;
        for (const QVariant &v : row)
            values << (v.isNull() ? QStringLiteral("-") : v.toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

using Read = std::function<QStringList(Database &)>;

template <typename Q> Read reading(const std::function<Q(const SqlDialect &)> &build)
{
    return [build](Database &db) {
        const Q q = build(db.dialect());
        return rowsOf(db, q.sql, q.params);
    };
}

const QString kDrink = QStringLiteral("饮料");

// A read and the rows the fixture holds for it.
struct Reading {
    const char *name;
    Read read;
    int rows;
};

QList<Reading> reads()
{
    using namespace stockviews;
    const DocumentType &stockIn = DocumentTypes::get(QStringLiteral("sprk"));
    const DocumentType &shipment = DocumentTypes::get(QStringLiteral("xsch"));
    PartnerGoodsFilter byName;
    byName.spmc = kDrink;
    StockPickerCriteria picked;
    picked.spmc = kDrink;
    GoodsCriteria viewed;
    viewed.spmc = kDrink;
    BalanceCriteria balance;
    balance.goods.spmc = kDrink;
    balance.sfsh.clear();
    balance.from = QDate(2025, 3, 1);
    balance.to = QDate(2025, 3, 31);
    ReportCriteria reported;
    reported.spmc = kDrink;
    reported.voided.clear();
    DocumentCriteria documents;
    documents.partnerCode = QStringLiteral("dw01");
    auto analysis = [](analysis::Statement s) {
        return [s](const SqlDialect &d) {
            analysis::Conditions c(d);
            c.contains(QStringLiteral("c.spmc"), kDrink);
            return analysis::analysisStatement(s, c);
        };
    };
    // A stocked drink holds at least 2 x 61 in all, never under its lower limit and always over its upper one.
    const int linkedDrinks = int(std::count_if(kLinked.cbegin(), kLinked.cend(), [](int n) { return n >= kFirstDrink; }));
    const int stockRows = drinks(stocked) * int(kStockedIn.size());
    const int unstockedLow = drinks([](int n) { return !stocked(n) && lowerLimit(n); });
    int stockedGoods = 0;
    for (int n = 1; n <= kLastDrink; ++n)
        stockedGoods += stocked(n) ? 1 : 0;
    return {
        {"customer picker", reading<PickerSql>([=](const SqlDialect &d) { return LinePickerQueries::partnerGoods(d, PartnerSide::customer(), QStringLiteral("DW01"), byName, 0); }), linkedDrinks},
        {"supplier picker", reading<PickerSql>([=](const SqlDialect &d) { return LinePickerQueries::partnerGoods(d, PartnerSide::supplier(), QStringLiteral("DW01"), byName, 0); }), linkedDrinks},
        {"stock picker", reading<PickerSql>([=](const SqlDialect &d) { return LinePickerQueries::stockRowsFind(d, picked); }), stockRows},
        {"low-stock picker", reading<PickerSql>([=](const SqlDialect &d) { return LinePickerQueries::lowStock(d, picked, 0); }), unstockedLow},
        {"stock on hand", reading<SqlText>([=](const SqlDialect &d) { return wholeStockQuery(d, 0, viewed); }), drinks(stocked)},
        {"stock per warehouse", reading<SqlText>([=](const SqlDialect &d) { return warehouseStockQuery(d, 0, viewed); }), stockRows},
        {"stock below its limit", reading<SqlText>([=](const SqlDialect &d) { return lowStockQuery(d, 0, viewed); }), unstockedLow},
        {"stock above its limit", reading<SqlText>([=](const SqlDialect &d) { return highStockQuery(d, 0, viewed); }),
         drinks([](int n) { return stocked(n) && upperLimit(n); })},
        // Every drink is on the late stock-in.
        {"stock balance sheet", reading<SqlText>([=](const SqlDialect &d) { return balanceQuery(d, balance); }), drinks()},
        // The early and the late stock-in; DW01's is the late one.
        {"document list", [&stockIn](Database &db) { return rowsOf(db, DocumentQuery::allSql(stockIn), {}); }, 2},
        {"document query", reading<DocumentQueryText>([=, &stockIn](const SqlDialect &d) {
             DocumentCriteria c = documents;
             c.dialect = &d;
             return DocumentQuery::build(stockIn, d, c);
         }), 1},
        {"stock-in summary report", reading<ReportSql>([=, &stockIn](const SqlDialect &d) { return ReportQueries::summary(stockIn, d, reported); }), drinks()},
        // The whole month: the late shipment's drinks and the early one's two screws.
        {"shipment monthly report", reading<ReportSql>([=, &shipment](const SqlDialect &d) {
             return ReportQueries::monthly(shipment, d, QDate(2025, 3, 1), QString(), QString());
         }), drinks() + 2},
        {"goods sales summary", reading<analysis::AnalysisSql>(analysis(analysis::Statement::GoodsSalesSummary)), drinks()},
        {"goods sales detail", reading<analysis::AnalysisSql>(analysis(analysis::Statement::GoodsSalesDetail)), drinks()},
        {"purchase prices", reading<analysis::AnalysisSql>(analysis(analysis::Statement::PurchasePrices)), drinks()},
        // Posting joins the stock-in's lines to the stock rows: the stock afterwards, after the audit's
        // empty refusal. Goods 1 and 2 in ten warehouses, the stocked goods in two, and a row in CK01
        // for each drink the stock-in brings there first.
        {"posting", [&stockIn](Database &db) {
             const QString refused = posting::StatusOperations(db, stockIn).apply(posting::Op::Audit, QStringLiteral("L-sprk"));
             return QStringList{refused} + rowsOf(db, QStringLiteral("SELECT spbh, ckbh, kcsl, qcsl FROM sp_spkcb ORDER BY spbh, ckbh"), {});
         }, 1 + 2 * 10 + stockedGoods * int(kStockedIn.size()) + drinks([](int n) { return !stocked(n); })},
    };
}

} // namespace

class TestStaleStatistics : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (kvtest::wantsPostgres())
            QSKIP("the embedded engine's planner statistics");
        CurrentUser = Tsp_user{QStringLiteral("00000"), QStringLiteral("管理员"), QString()};
        SystemSettings = Tsp_sz();
    }

    void sameRows_data()
    {
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("restored");
        const auto all = reads();
        for (int i = 0; i < all.size(); ++i) {
            QTest::addRow("%s, analyzed early", all[i].name) << i << false;
            QTest::addRow("%s, restored", all[i].name) << i << true;
        }
    }
    void sameRows()
    {
        QFETCH(int, read);
        QFETCH(bool, restored);
        const Reading c = reads().at(read);
        const Read r = c.read;

        KV_FRESH_ACCOUNT_SET(plain);
        fill(plain.db(), false);
        QCOMPARE(statisticsRows(plain.db()), 0);
        const QStringList expected = r(plain.db());
        QCOMPARE(expected.size(), c.rows);

        KV_FRESH_ACCOUNT_SET(stale);
        fill(stale.db(), true);
        if (!restored) {
            QVERIFY(statisticsRows(stale.db()) > 0);
            QCOMPARE(r(stale.db()), expected);
            return;
        }
        // An archive keeps the statistics tables of the set it was taken from, and a restore brings them in.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stale.BAK"));
        archive::backup(stale.db(), path);
        KV_FRESH_ACCOUNT_SET(target);
        archive::restore(path, target.db());
        QVERIFY(statisticsRows(target.db()) > 0);
        QCOMPARE(r(target.db()), expected);
    }
};

QTEST_MAIN(TestStaleStatistics)
#include "test_stale_statistics.moc"
