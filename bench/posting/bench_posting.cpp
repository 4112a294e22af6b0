// Stock posting and stock views on a large stock table: auditing (and reverse-auditing) one stock-in
// of 10,000 lines against 100,000 stock rows, and opening the stock views over that table, each
// against hand-written SQL doing the same reads and writes in the same run.
//   korvane-bench-posting [--small] [--engine sqlite|pg|all] [--plans]
#include "benchsupport.h"
#include "platform/grid/listgrid.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/posting/stockposting.h"
#include "stock/views/stockviews.h"
#include "platform/nextrow.h"

#include <QApplication>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>

using namespace kv;
using namespace kvbench;

namespace {

// The two sizes used give 2,000 x 5 = 10,000 and 20,000 x 5 = 100,000 stock rows. Lines are half
// the number of goods in both, which lets a document that takes every second goods name each one
// only once.
struct Size {
    int goods;       // goods in sp_spb; each has a stock row in every warehouse
    int warehouses;
    int lines;       // lines of the posted document
};

// Pads to six digits, so the codes sort as text in the order of their numbers: SP000002 comes
// before SP000010. Numbering starts at SP000000.
QString code(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

// Writes goods, stock and two unaudited documents in one transaction. The quantities follow from
// the index alone, so each engine gets the same stock and the row counts checked later can be
// worked out from the size.
void fill(Database &db, const Size &s)
{
    Transaction t(db);
    for (int w = 1; w <= s.warehouses; ++w)
        db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {QStringLiteral("CK%1").arg(w), QStringLiteral("仓库%1").arg(w)});
    Inserter goods(db, QStringLiteral("sp_spb"), {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                                  QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("spkcxx"),
                                                  QStringLiteral("spkcsx"), QStringLiteral("spcbj"), QStringLiteral("spjj"), QStringLiteral("spsj"),
                                                  QStringLiteral("spbz"), QStringLiteral("spty")});
    Inserter stock(db, QStringLiteral("sp_spkcb"), {QStringLiteral("spbh"), QStringLiteral("ckbh"), QStringLiteral("kcsl"), QStringLiteral("qcsl")});
    for (int i = 0; i < s.goods; ++i) {
        // The lower limit spkcxx runs from 0 to 6, and the upper limit spkcsx is 40, or 0 for
        // every fifth goods. Goods 11 has lower limit 4 and, since (11 * w) % 11 is 0 in every
        // warehouse, no stock, so it belongs in the low-stock list.
        goods.add({code(i), QStringLiteral("商品%1").arg(i), QString(), QString(), QStringLiteral("个"), QStringLiteral("01"), QStringLiteral("分类"),
                   double(i % 7), double(i % 5 == 0 ? 0 : 40), 2, 2, 3, QString(), QStringLiteral("N")});
        for (int w = 1; w <= s.warehouses; ++w)
            stock.add({code(i), QStringLiteral("CK%1").arg(w), double((i * w) % 11), double(w)});
    }
    goods.flush();
    stock.flush();
    // One stock-in of s.lines lines into CK1 (every other goods, so half the lines meet rows of
    // other documents' goods), and a second one for the hand-written run.
    Inserter lines(db, QStringLiteral("sp_sprkjlb"), {QStringLiteral("djbh"), QStringLiteral("spbh"), QStringLiteral("sl"), QStringLiteral("dj"),
                                                      QStringLiteral("je"), QStringLiteral("kcdw"), QStringLiteral("kcsl")});
    // The twins carry the same lines, so the product posts KJ0001 and the hand-written code KJ0002
    // with equal work. Both start with sfsh 'N', as the first audit of each needs.
    for (const QString &djbh : {QStringLiteral("KJ0001"), QStringLiteral("KJ0002")}) {
        db.exec(QStringLiteral("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, ze) VALUES (?, ?, ?, 'N', 'N', 'CK1', '仓库1', 0)"),
                {djbh, QDateTime::currentDateTime(), QDateTime::currentDateTime()});
        // Lines take goods 0, 2, 4 and so on; 10,000 lines over 20,000 goods end at SP019998
        // without a repeat. Each goods already has a row in CK1, so posting changes existing stock
        // rows and adds none. The posted quantity is kcsl, 1.25, not sl.
        for (int i = 0; i < s.lines; ++i)
            lines.add({djbh, code((i * 2) % s.goods), 1, 1, 1, QStringLiteral("个"), 1.25});
    }
    lines.flush();
    t.commit();
    statisticsAsInUse(db);
}

// The posting as one would write it by hand: lock the header, check the stock-take, one set-based
// upsert of the document's lines summed per goods, the header, commit. Every statement is finished
// before the commit (an open read keeps SQLite from checkpointing its WAL).
void handPosting(Database &db, const QString &djbh, bool audit)
{
    Transaction t(db);
    QString ckbh;
    {
        // The dialect adds its own row-lock clause, so the header stays locked until the commit
        // where the engine has such locks. The inner block destroys the query before the commit.
        QSqlQuery h = db.exec(QStringLiteral("SELECT sfsh, sfzf, ckbh FROM sp_sprkb WHERE kv_fold(djbh) = kv_fold(?)") + db.dialect().forUpdate(), {djbh});
        nextRow(h);
        ckbh = h.value(2).toString();
    }
    // Run for the cost of the read alone: its result is not used and does not steer the posting.
    db.scalar(QStringLiteral("SELECT 1 FROM sp_sppdb WHERE sfsh <> 'Y' AND kv_fold(ckbh) = kv_fold(?) LIMIT 1"), {ckbh});
    // The placeholder %1 becomes a minus sign for a reverse audit, so the same upsert takes the
    // quantity out again. SP000002 starts with 2 in CK1, goes to 3.25 on audit and returns to 2.
    // The conflict target is the folded code pair, so codes that fold alike share one stock row,
    // and an existing row keeps its qcsl.
    db.execAffected(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, CAST(? AS TEXT), %1sum(kcsl), 0 FROM sp_sprkjlb "
                                   "WHERE djbh = ? GROUP BY spbh ORDER BY kv_fold(spbh) "
                                   "ON CONFLICT (kv_fold(spbh), kv_fold(ckbh)) DO UPDATE SET kcsl = sp_spkcb.kcsl + excluded.kcsl")
                        .arg(audit ? QString() : QStringLiteral("-")),
                    {ckbh, djbh});
    // The header changes in the same transaction as the stock, so neither can be stored without
    // the other. The reverse also clears who audited and when, leaving the document ready for the
    // next round.
    if (audit)
        db.exec(QStringLiteral("UPDATE sp_sprkb SET sfsh = 'Y', shrbh = ?, shrxm = ?, shrq = ? WHERE kv_fold(djbh) = kv_fold(?) AND sfsh <> 'Y'"),
                {QStringLiteral("00000"), QStringLiteral("管理员"), ServerNow(db), djbh});
    else
        db.exec(QStringLiteral("UPDATE sp_sprkb SET sfsh = 'N', shrbh = NULL, shrxm = NULL, shrq = NULL WHERE kv_fold(djbh) = kv_fold(?) AND sfsh <> 'N'"),
                {djbh});
    t.commit();
}

// Set from the options in main before each run and read only by the plan helper below.
bool gPlans = false;



// With --plans: the server's plan of a statement, run once.
void plan(Database &db, const char *scenario, const QString &sql, const QVariantList &params)
{
    // The check sits here so that callers can ask for a plan unconditionally. This helper prints;
    // the qualified kvbench::plan used further down is a different function that returns text.
    if (gPlans)
        printPlan(db, scenario, sql, params);
}

// Posts first and opens the views afterwards, since the rounds of posting end with the stock as
// fill left it. A failed comparison sets the result to false but does not stop the run, so the
// later scenarios still report their times.
bool run(const QString &engine, Database &db, const Size &size)
{
    fill(db, size);
    SystemSettings.sn = QStringLiteral("0.##");
    bool ok = true;

    // Posting: audit and reverse audit of one document, ours and by hand on a twin document.
    const DocumentType &sprk = DocumentTypes::get(QStringLiteral("sprk"));
    posting::StatusOperations ops(db, sprk);
    // Collects what apply returns over all rounds. Any text in it after the last round fails the
    // scenario, so a refused posting cannot pass as a fast one.
    QString failed;
    // Rounds of: ours audits, the hand-written audit of the twin document, ours reverses, the hand
    // reverses; the median of each. The stock must move the same way on both sides.
    const QString stockSql = QStringLiteral("SELECT spbh, ckbh, kcsl, qcsl FROM sp_spkcb");
    // The stock before any posting, which the first round is measured against and must return to.
    const QStringList start = rowTexts(db, stockSql);
    QList<double> oursAudit, sqlAudit, oursReverse, sqlReverse;
    // Each round audits and reverses both twins, so the next round finds the same stock and the
    // same statuses. The stock is compared only in the first round and outside the timed calls,
    // because reading it means fetching the whole table.
    for (int round = 0; round < 5; ++round) {
        oursAudit << timed(1, [&] { failed += ops.apply(posting::Op::Audit, QStringLiteral("KJ0001")); });
        const QStringList afterOurs = round == 0 ? rowTexts(db, stockSql) : QStringList();
        sqlAudit << timed(1, [&] { handPosting(db, QStringLiteral("KJ0002"), true); });
        // Compares movements, not stocks, because the hand-written audit comes on top of the
        // product's. SP000002 in CK1 goes from 2 to 3.25 and then to 4.5, and both steps must show
        // the same change of 1.25.
        if (round == 0)
            ok &= sameRows("posting-audit", engine, quantityChange(afterOurs, rowTexts(db, stockSql)), quantityChange(start, afterOurs));
        oursReverse << timed(1, [&] { failed += ops.apply(posting::Op::ReverseAudit, QStringLiteral("KJ0001")); });
        sqlReverse << timed(1, [&] { handPosting(db, QStringLiteral("KJ0002"), false); });
        // Both documents are reversed by now, so the whole table must read as at the start. The
        // quantity 1.25 is exact in binary floating point, so adding and subtracting it leaves no
        // rounding remainder.
        if (round == 0)
            ok &= sameRows("posting-reverse", engine, rowTexts(db, stockSql), start);
    }
    report("posting-audit", engine, median(oursAudit), median(sqlAudit));
    report("posting-reverse", engine, median(oursReverse), median(sqlReverse));
    if (!failed.isEmpty()) {
        std::printf("# posting %s failed: %s\n", qPrintable(engine), qPrintable(failed));
        ok = false;
    }
    const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sp_spkcb")).toInt();
    // Every posted goods already had a row in CK1, so a different count means that posting added
    // or removed stock rows instead of updating them. The count is used again below for the view
    // per warehouse.
    if (rows != size.goods * size.warehouses) {
        std::printf("# posting %s left %d stock rows instead of %d\n", qPrintable(engine), rows, size.goods * size.warehouses);
        ok = false;
    }

    // Views: the forms' statements into their grids, against the same rows read by hand-written SQL.
    // By hand the stock is summed per code before the goods are joined (the join then meets one row
    // per goods) through the goods' unique code index. Each hand-written statement is also held
    // against the product's own statement run by hand, and the faster is the floor. Both keep the rows they read, as a
    // program that shows them must; ours, the hand-written and the product's statement run in turn.
    const int repeats = 3;
    stockviews::Tsp_spkc_frm spkc(db);
    // Used as it stands for all rows and with LIMIT 100 for the opening view. The left join keeps
    // stock whose code has no goods row. The column order must match the grid's, because the rows
    // are compared as texts.
    const QString wholeSql = QStringLiteral("SELECT a.spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, a.sumkcsl "
                                            "FROM (SELECT spbh, sum(kcsl) AS sumkcsl FROM sp_spkcb GROUP BY spbh) a "
                                            "LEFT JOIN sp_spb b ON kv_fold(b.spbh) = kv_fold(a.spbh) ORDER BY a.spbh COLLATE kv_name");
    const stockviews::SqlText wholeOpen = stockviews::wholeStockQuery(db.dialect(), 100);
    // The first function runs the form, the second the hand-written SQL and the third the
    // product's statement without the form. The third tells the cost of the grid apart from the
    // cost of the statement.
    const Medians wholeOpenMs = inTurn("view-spkc-whole-open", engine, repeats, [&] { spkc.whole->run(db, wholeOpen, &spkc); },
                                       [&] { keepAll(db, wholeSql + QStringLiteral(" LIMIT 100")); },
                                       [&] { keepAll(db, wholeOpen.sql, wholeOpen.params); });
    // Checks the rows that the last run left in the grid. This read is outside the timing, as are
    // the row comparisons of the other views.
    ok &= sameRows("view-spkc-whole-open", engine, rowTexts(spkc.whole->grid->rows().rows), rowTexts(db, wholeSql + QStringLiteral(" LIMIT 100")));
    report("view-spkc-whole-open", engine, wholeOpenMs.ours, wholeOpenMs.floor);
    std::printf("# plan view-spkc-whole-open %s: %s\n", qPrintable(engine), qPrintable(kvbench::plan(db, wholeOpen.sql, wholeOpen.params)));
    plan(db, "view-spkc-whole-open ours", wholeOpen.sql, wholeOpen.params);
    plan(db, "view-spkc-whole-open sql", wholeSql + QStringLiteral(" LIMIT 100"), {});
    // The limit 0 asks for all rows, where the opening view above asks for 100.
    const stockviews::SqlText wholeAll = stockviews::wholeStockQuery(db.dialect(), 0);
    const Medians wholeAllMs = inTurn("view-spkc-whole-all", engine, repeats, [&] { spkc.showAllWhole(); }, [&] { keepAll(db, wholeSql); },
                                      [&] { keepAll(db, wholeAll.sql, wholeAll.params); });
    ok &= sameRows("view-spkc-whole-all", engine, rowTexts(spkc.whole->grid->rows().rows), rowTexts(db, wholeSql));
    report("view-spkc-whole-all", engine, wholeAllMs.ours, wholeAllMs.floor);
    // Gives one row per stock row, without summing. Stock whose warehouse is not in sp_ckb has no
    // name and sorts first; within a warehouse the rows follow the goods code.
    const QString subSql = QStringLiteral("SELECT a.spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, c.ckmc, "
                                          "a.kcsl AS sumkcsl FROM sp_spkcb a LEFT JOIN sp_spb b ON kv_fold(b.spbh) = kv_fold(a.spbh) "
                                          "LEFT JOIN sp_ckb c ON kv_fold(c.ckbh) = kv_fold(a.ckbh) "
                                          "ORDER BY c.ckmc COLLATE kv_name NULLS FIRST, a.spbh COLLATE kv_name");
    const stockviews::SqlText subAll = stockviews::warehouseStockQuery(db.dialect(), 0);
    const Medians subAllMs = inTurn("view-spkc-sub-all", engine, repeats, [&] { spkc.showAllPerWarehouse(); }, [&] { keepAll(db, subSql); },
                                    [&] { keepAll(db, subAll.sql, subAll.params); });
    ok &= sameRows("view-spkc-sub-all", engine, rowTexts(spkc.perWarehouse->grid->rows().rows), rowTexts(db, subSql));
    report("view-spkc-sub-all", engine, subAllMs.ours, subAllMs.floor);
    // Reading without keeping the rows shows how much of the time above goes into storing them.
    std::printf("# view-spkc-sub-all %s: the product's statement read without keeping its rows takes %.2f ms\n", qPrintable(engine),
                timed(repeats, [&] { readAll(db, subAll.sql, subAll.params); }));
    plan(db, "view-spkc-sub-all ours", subAll.sql, subAll.params);
    // Each stock row meets at most one goods and one warehouse, and left joins drop none, so the
    // grid must show exactly as many rows as the table holds.
    if (spkc.perWarehouse->grid->rowCount() != rows) {
        std::printf("# view-spkc-sub-all %s showed %d rows instead of %d\n", qPrintable(engine), spkc.perWarehouse->grid->rowCount(), rows);
        ok = false;
    }

    // A derived table named p with one row per goods, shared by the low-stock and high-stock
    // statements. Both filter on p.sumkcsl, so the limits apply to the stock of all warehouses
    // together, not to that of one.
    const QString grouped = QStringLiteral("(SELECT a.spbh, a.sumkcsl, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, b.spkcxx, "
                                           "b.spkcsx, b.spbz, b.spty FROM (SELECT spbh, sum(kcsl) AS sumkcsl FROM sp_spkcb GROUP BY spbh) a "
                                           "LEFT JOIN sp_spb b ON kv_fold(b.spbh) = kv_fold(a.spbh)) p");
    stockviews::Tsp_kcbj_frm kcbj(db);
    // The second half adds goods that have a lower limit but no stock row at all, with 0 as their
    // stock; the grouped half cannot contain them. UNION ALL matches columns by position, so its
    // list must keep the order of the columns in p.
    const QString lowSql = QStringLiteral("SELECT * FROM (SELECT p.* FROM ") + grouped + QStringLiteral(" WHERE p.sumkcsl < p.spkcxx UNION ALL "
                           "SELECT spbh, 0, spmc, spgg, spdwmc, sptxm, spflbh, spflmc, spkcxx, spkcsx, spbz, spty FROM sp_spb g "
                           "WHERE spkcxx > 0 AND NOT EXISTS (SELECT 1 FROM sp_spkcb k WHERE k.spbh = g.spbh)) q ORDER BY q.spbh COLLATE kv_name");
    const stockviews::SqlText lowAll = stockviews::lowStockQuery(db.dialect(), 0);
    const Medians lowMs = inTurn("view-kcbj-low-all", engine, repeats, [&] { kcbj.showAllLow(); }, [&] { keepAll(db, lowSql); },
                                 [&] { keepAll(db, lowAll.sql, lowAll.params); });
    ok &= sameRows("view-kcbj-low-all", engine, rowTexts(kcbj.low->grid->rows().rows), rowTexts(db, lowSql));
    report("view-kcbj-low-all", engine, lowMs.ours, lowMs.floor);
    // An upper limit of 0 means no limit. Goods 5 holds 5 + 10 + 4 + 9 + 3 = 31 against a limit of
    // 0 and would be listed without the second condition.
    const QString highSql = QStringLiteral("SELECT p.* FROM ") + grouped + QStringLiteral(" WHERE p.sumkcsl > p.spkcsx AND p.spkcsx > 0 ORDER BY p.spbh COLLATE kv_name");
    const stockviews::SqlText highAll = stockviews::highStockQuery(db.dialect(), 0);
    const Medians highMs = inTurn("view-kcbj-high-all", engine, repeats, [&] { kcbj.showAllHigh(); }, [&] { keepAll(db, highSql); },
                                  [&] { keepAll(db, highAll.sql, highAll.params); });
    ok &= sameRows("view-kcbj-high-all", engine, rowTexts(kcbj.high->grid->rows().rows), rowTexts(db, highSql));
    report("view-kcbj-high-all", engine, highMs.ours, highMs.floor);

    stockviews::Tsp_kcjcd_frm kcjcd(db);
    stockviews::BalanceCriteria c;
    c.from = QDate::currentDate().addDays(-30);
    c.to = QDate::currentDate();
    // The period is half-open: it ends at the start of the day after c.to, so documents written at
    // any time today still fall inside.
    const QDateTime from = c.from.startOfDay(), to = c.to.addDays(1).startOfDay();
    // UNION collects each goods once from the stock and from the audited documents of the period.
    // Stock, stock-ins and stock-outs are each summed to one row per goods before the join; joined
    // unsummed, a goods with five stock rows would count every document line five times. Opening
    // and current amounts are valued at spcbj: quantities 1 to 5 in qcsl add up to 15, at 2 each
    // 30.
    const QString balanceSql = QStringLiteral(
        "SELECT a.spbh, coalesce(b.sumqcsl, 0), coalesce(b.sumqcje, 0), coalesce(c.sumrksl, 0), coalesce(c.sumrkje, 0), "
        "coalesce(d.sumcksl, 0), coalesce(d.sumckje, 0), coalesce(b.sumkcsl, 0), coalesce(b.sumkcje, 0), e.spmc, e.sptxm, e.spgg, "
        "e.spdwmc, e.spflmc, e.spbz FROM (SELECT spbh FROM sp_spkcb UNION SELECT l.spbh FROM sp_sprkb h JOIN sp_sprkjlb l ON l.djbh = h.djbh "
        "WHERE h.sfsh = ? AND h.kdrq >= ? AND h.kdrq < ? UNION SELECT l.spbh FROM sp_spckb h JOIN sp_spckjlb l ON l.djbh = h.djbh "
        "WHERE h.sfsh = ? AND h.kdrq >= ? AND h.kdrq < ?) a "
        "LEFT JOIN (SELECT k.spbh, sum(k.qcsl) AS sumqcsl, sum(k.qcsl * g.spcbj) AS sumqcje, sum(k.kcsl) AS sumkcsl, sum(k.kcsl * g.spcbj) AS sumkcje "
        "FROM sp_spkcb k LEFT JOIN sp_spb g ON kv_fold(g.spbh) = kv_fold(k.spbh) GROUP BY k.spbh) b ON b.spbh = a.spbh "
        "LEFT JOIN (SELECT l.spbh, sum(l.je) AS sumrkje, sum(l.kcsl) AS sumrksl FROM sp_sprkb h JOIN sp_sprkjlb l ON l.djbh = h.djbh "
        "WHERE h.sfsh = ? AND h.kdrq >= ? AND h.kdrq < ? GROUP BY l.spbh) c ON c.spbh = a.spbh "
        "LEFT JOIN (SELECT l.spbh, sum(l.je) AS sumckje, sum(l.kcsl) AS sumcksl FROM sp_spckb h JOIN sp_spckjlb l ON l.djbh = h.djbh "
        "WHERE h.sfsh = ? AND h.kdrq >= ? AND h.kdrq < ? GROUP BY l.spbh) d ON d.spbh = a.spbh "
        "LEFT JOIN sp_spb e ON kv_fold(e.spbh) = kv_fold(a.spbh) ORDER BY a.spbh COLLATE kv_name");
    // Four groups of status, start and end, bound by position: stock-ins and stock-outs of the
    // goods list, then stock-ins and stock-outs of the sums. A change in the order of the
    // subqueries needs the same change here.
    const QVariantList balanceParams{QStringLiteral("Y"), from, to, QStringLiteral("Y"), from, to, QStringLiteral("Y"), from, to, QStringLiteral("Y"), from, to};
    const stockviews::SqlText balance = stockviews::balanceQuery(db.dialect(), c);
    const Medians balanceMs = inTurn("view-kcjcd-period", engine, repeats, [&] { kcjcd.runQuery(c, &kcjcd); },
                                     [&] { keepAll(db, balanceSql, balanceParams); }, [&] { keepAll(db, balance.sql, balance.params); });
    ok &= sameRows("view-kcjcd-period", engine, rowTexts(kcjcd.sheet->grid->rows().rows), rowTexts(db, balanceSql, balanceParams));
    report("view-kcjcd-period", engine, balanceMs.ours, balanceMs.floor);
    // Every goods has stock rows, so each appears once whether or not a document moved it: 20,000
    // rows at full size, not the 100,000 of the stock table.
    if (kcjcd.sheet->grid->rowCount() != size.goods) {
        std::printf("# view-kcjcd-period %s showed %d rows instead of %d\n", qPrintable(engine), kcjcd.sheet->grid->rowCount(), size.goods);
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        // Must come before run, which asks for plans while it measures the views.
        gPlans = options.plans;
        return run(engine, db, options.small ? Size{2000, 5, 1000} : Size{20000, 5, 10000});
    });
}
