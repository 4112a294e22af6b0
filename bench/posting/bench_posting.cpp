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

#include <QApplication>
#include <QSqlRecord>
#include <cstdio>

using namespace kv;
using namespace kvbench;

namespace {

struct Size {
    int goods;       // goods in sp_spb; each has a stock row in every warehouse
    int warehouses;
    int lines;       // lines of the posted document
};

QString code(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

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
    for (const QString &djbh : {QStringLiteral("KJ0001"), QStringLiteral("KJ0002")}) {
        db.exec(QStringLiteral("INSERT INTO sp_sprkb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, ze) VALUES (?, ?, ?, 'N', 'N', 'CK1', '仓库1', 0)"),
                {djbh, QDateTime::currentDateTime(), QDateTime::currentDateTime()});
        for (int i = 0; i < s.lines; ++i)
            lines.add({djbh, code((i * 2) % s.goods), 1, 1, 1, QStringLiteral("个"), 1.25});
    }
    lines.flush();
    t.commit();
    db.exec(QStringLiteral("ANALYZE"));
}

// The posting as one would write it by hand: lock the header, check the stock-take, read the lines,
// one prepared upsert per line, the header, commit.
void handPosting(Database &db, const QString &djbh, bool audit)
{
    Transaction t(db);
    QSqlQuery h = db.exec(QStringLiteral("SELECT sfsh, sfzf, ckbh FROM sp_sprkb WHERE lower(djbh) = lower(?)") + db.dialect().forUpdate(), {djbh});
    h.next();
    const QString ckbh = h.value(2).toString();
    db.scalar(QStringLiteral("SELECT 1 FROM sp_sppdb WHERE sfsh <> 'Y' AND lower(ckbh) = lower(?) LIMIT 1"), {ckbh});
    QSqlQuery l = db.exec(QStringLiteral("SELECT id, spbh, kcsl FROM sp_sprkjlb WHERE djbh = ? ORDER BY id"), {djbh});
    QList<QPair<QString, double>> lines;
    while (l.next())
        lines.append({l.value(1).toString(), l.value(2).toDouble()});
    QSqlQuery up(db.handle());
    up.prepare(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, CAST(? AS %1), 0) "
                              "ON CONFLICT (lower(spbh), lower(ckbh)) DO UPDATE SET spbh = excluded.spbh, ckbh = excluded.ckbh, "
                              "kcsl = round(sp_spkcb.kcsl, CAST(? AS INTEGER)) + excluded.kcsl").arg(db.dialect().decimalType()));
    for (const auto &line : lines) {
        up.bindValue(0, line.first);
        up.bindValue(1, ckbh);
        up.bindValue(2, QString::number(audit ? line.second : -line.second));
        up.bindValue(3, 2);
        up.exec();
    }
    if (audit)
        db.exec(QStringLiteral("UPDATE sp_sprkb SET sfsh = 'Y', shrbh = ?, shrxm = ?, shrq = ? WHERE lower(djbh) = lower(?) AND sfsh <> 'Y'"),
                {QStringLiteral("00000"), QStringLiteral("管理员"), ServerNow(db), djbh});
    else
        db.exec(QStringLiteral("UPDATE sp_sprkb SET sfsh = 'N', shrbh = NULL, shrxm = NULL, shrq = NULL WHERE lower(djbh) = lower(?) AND sfsh <> 'N'"),
                {djbh});
    t.commit();
}

bool gPlans = false;

// With --plans: the server's plan of a statement, run once.
void plan(Database &db, const char *scenario, const QString &sql, const QVariantList &params)
{
    if (gPlans)
        printPlan(db, scenario, sql, params);
}

bool run(const QString &engine, Database &db, const Size &size)
{
    fill(db, size);
    SystemSettings.sn = QStringLiteral("0.##");
    bool ok = true;

    // Posting: audit and reverse audit of one document, ours and by hand on a twin document.
    const DocumentType &sprk = DocumentTypes::get(QStringLiteral("sprk"));
    posting::StatusOperations ops(db, sprk);
    QString failed;
    const double oursAudit = timed(1, [&] { failed += ops.apply(posting::Op::Audit, QStringLiteral("KJ0001")); });
    const double oursReverse = timed(1, [&] { failed += ops.apply(posting::Op::ReverseAudit, QStringLiteral("KJ0001")); });
    const double sqlAudit = timed(1, [&] { handPosting(db, QStringLiteral("KJ0002"), true); });
    const double sqlReverse = timed(1, [&] { handPosting(db, QStringLiteral("KJ0002"), false); });
    report("posting-audit", engine, oursAudit, sqlAudit);
    report("posting-reverse", engine, oursReverse, sqlReverse);
    if (!failed.isEmpty()) {
        std::printf("# posting %s failed: %s\n", qPrintable(engine), qPrintable(failed));
        ok = false;
    }
    const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sp_spkcb")).toInt();
    if (rows != size.goods * size.warehouses) {
        std::printf("# posting %s left %d stock rows instead of %d\n", qPrintable(engine), rows, size.goods * size.warehouses);
        ok = false;
    }

    // Views: the forms' statements into their grids, against the same rows read by hand-written SQL.
    const int repeats = 3;
    stockviews::Tsp_spkc_frm spkc(db);
    const double oursWholeOpen = timed(repeats, [&] { spkc.whole->run(db, stockviews::wholeStockQuery(db.dialect(), 100), &spkc); });
    const QString wholeSql = QStringLiteral("SELECT a.spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, sum(a.kcsl) AS sumkcsl "
                                            "FROM sp_spkcb a LEFT JOIN sp_spb b ON b.spbh = a.spbh GROUP BY a.spbh, b.spmc, b.spgg, b.spdwmc, "
                                            "b.sptxm, b.spflmc, b.spkcxx, b.spkcsx, b.spbz ORDER BY a.spbh");
    const double sqlWholeOpen = timed(repeats, [&] { readAll(db, wholeSql + QStringLiteral(" LIMIT 100")); });
    report("view-spkc-whole-open", engine, oursWholeOpen, sqlWholeOpen);
    const stockviews::SqlText wholeOpen = stockviews::wholeStockQuery(db.dialect(), 100);
    plan(db, "view-spkc-whole-open ours", wholeOpen.sql, wholeOpen.params);
    plan(db, "view-spkc-whole-open sql", wholeSql + QStringLiteral(" LIMIT 100"), {});
    const double oursWholeAll = timed(repeats, [&] { spkc.showAllWhole(); });
    const double sqlWholeAll = timed(repeats, [&] { readAll(db, wholeSql); });
    report("view-spkc-whole-all", engine, oursWholeAll, sqlWholeAll);
    const double oursSubAll = timed(repeats, [&] { spkc.showAllPerWarehouse(); });
    const double sqlSubAll = timed(repeats, [&] {
        readAll(db, QStringLiteral("SELECT a.spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, c.ckmc, "
                                   "a.kcsl AS sumkcsl FROM sp_spkcb a LEFT JOIN sp_spb b ON b.spbh = a.spbh LEFT JOIN sp_ckb c ON c.ckbh = a.ckbh "
                                   "ORDER BY c.ckmc, a.spbh"));
    });
    report("view-spkc-sub-all", engine, oursSubAll, sqlSubAll);
    const stockviews::SqlText subAll = stockviews::warehouseStockQuery(db.dialect(), 0);
    plan(db, "view-spkc-sub-all ours", subAll.sql, subAll.params);
    if (spkc.perWarehouse->grid->rowCount() != rows) {
        std::printf("# view-spkc-sub-all %s showed %d rows instead of %d\n", qPrintable(engine), spkc.perWarehouse->grid->rowCount(), rows);
        ok = false;
    }

    const QString grouped = QStringLiteral("(SELECT a.spbh, sum(a.kcsl) AS sumkcsl, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, b.spkcxx, "
                                           "b.spkcsx, b.spbz, b.spty FROM sp_spkcb a LEFT JOIN sp_spb b ON b.spbh = a.spbh GROUP BY a.spbh, b.spmc, "
                                           "b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, b.spty) p");
    stockviews::Tsp_kcbj_frm kcbj(db);
    const double oursLow = timed(repeats, [&] { kcbj.showAllLow(); });
    const double sqlLow = timed(repeats, [&] {
        readAll(db, QStringLiteral("SELECT p.* FROM ") + grouped + QStringLiteral(" WHERE p.sumkcsl < p.spkcxx UNION ALL "
                    "SELECT spbh, 0, spmc, spgg, spdwmc, sptxm, spflbh, spflmc, spkcxx, spkcsx, spbz, spty FROM sp_spb "
                    "WHERE spkcxx > 0 AND spbh NOT IN (SELECT spbh FROM sp_spkcb) ORDER BY 1"));
    });
    report("view-kcbj-low-all", engine, oursLow, sqlLow);
    const double oursHigh = timed(repeats, [&] { kcbj.showAllHigh(); });
    const double sqlHigh = timed(repeats, [&] {
        readAll(db, QStringLiteral("SELECT p.* FROM ") + grouped + QStringLiteral(" WHERE p.sumkcsl > p.spkcsx AND p.spkcsx > 0 ORDER BY p.spbh"));
    });
    report("view-kcbj-high-all", engine, oursHigh, sqlHigh);

    stockviews::Tsp_kcjcd_frm kcjcd(db);
    stockviews::BalanceCriteria c;
    c.from = QDate::currentDate().addDays(-30);
    c.to = QDate::currentDate();
    const double oursBalance = timed(repeats, [&] { kcjcd.runQuery(c, &kcjcd); });
    const QDateTime from = c.from.startOfDay(), to = c.to.addDays(1).startOfDay();
    const double sqlBalance = timed(repeats, [&] {
        readAll(db, QStringLiteral(
            "SELECT a.spbh, b.sumqcsl, b.sumqcje, c.sumrksl, c.sumrkje, d.sumcksl, d.sumckje, b.sumkcsl, b.sumkcje, e.spmc, e.sptxm, e.spgg, "
            "e.spdwmc, e.spflmc, e.spbz FROM (SELECT spbh FROM sp_spkcb UNION SELECT l.spbh FROM sp_sprkb h JOIN sp_sprkjlb l ON l.djbh = h.djbh "
            "WHERE h.sfsh = ? AND h.kdrq >= ? AND h.kdrq < ? UNION SELECT l.spbh FROM sp_spckb h JOIN sp_spckjlb l ON l.djbh = h.djbh "
            "WHERE h.sfsh = ? AND h.kdrq >= ? AND h.kdrq < ?) a "
            "LEFT JOIN (SELECT k.spbh, sum(k.qcsl) AS sumqcsl, sum(k.qcsl * g.spcbj) AS sumqcje, sum(k.kcsl) AS sumkcsl, sum(k.kcsl * g.spcbj) AS sumkcje "
            "FROM sp_spkcb k LEFT JOIN sp_spb g ON g.spbh = k.spbh GROUP BY k.spbh) b ON b.spbh = a.spbh "
            "LEFT JOIN (SELECT l.spbh, sum(l.je) AS sumrkje, sum(l.kcsl) AS sumrksl FROM sp_sprkb h JOIN sp_sprkjlb l ON l.djbh = h.djbh "
            "WHERE h.sfsh = ? AND h.kdrq >= ? AND h.kdrq < ? GROUP BY l.spbh) c ON c.spbh = a.spbh "
            "LEFT JOIN (SELECT l.spbh, sum(l.je) AS sumckje, sum(l.kcsl) AS sumcksl FROM sp_spckb h JOIN sp_spckjlb l ON l.djbh = h.djbh "
            "WHERE h.sfsh = ? AND h.kdrq >= ? AND h.kdrq < ? GROUP BY l.spbh) d ON d.spbh = a.spbh "
            "LEFT JOIN sp_spb e ON e.spbh = a.spbh ORDER BY a.spbh"),
            {QStringLiteral("Y"), from, to, QStringLiteral("Y"), from, to, QStringLiteral("Y"), from, to, QStringLiteral("Y"), from, to});
    });
    report("view-kcjcd-period", engine, oursBalance, sqlBalance);
    if (kcjcd.sheet->grid->rowCount() != size.goods) {
        std::printf("# view-kcjcd-period %s showed %d rows instead of %d\n", qPrintable(engine), kcjcd.sheet->grid->rowCount(), size.goods);
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchOptions options = benchOptions(app.arguments());
    gPlans = options.plans;
    const Size size = options.small ? Size{2000, 5, 1000} : Size{20000, 5, 10000};
    return runOnEngines(options, [&](const QString &engine, Database &db) { return run(engine, db, size); });
}
