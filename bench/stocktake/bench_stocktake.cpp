// The stock-take on a large warehouse: loading its whole stock into the entry form's model, and the
// audit that replaces the warehouse's stock by the count, each against hand-written SQL doing the
// same reads and writes in the same run.
//   korvane-bench-stocktake [--small] [--engine sqlite|pg|all] [--plans]
#include "benchsupport.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/stocktakemodel.h"
#include "stock/adjust/stocktake/stocktakeservice.h"
#include "stock/posting/stocktakereplace.h"
#include "platform/nextrow.h"

#include <QApplication>
#include <cstdio>

using namespace kv;
using namespace kvbench;

namespace {

QString code(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

// Two warehouses of `goods` goods each (CK1 for ours, CK2 for the hand-written twin), and in each a
// saved stock-take counting every goods, one in ten counted one more than booked.
void fill(Database &db, int goods)
{
    Transaction t(db);
    for (int w = 1; w <= 3; ++w)
        db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {QStringLiteral("CK%1").arg(w), QStringLiteral("仓库%1").arg(w)});
    Inserter spb(db, QStringLiteral("sp_spb"), {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                                QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("spcbj"),
                                                QStringLiteral("spjj"), QStringLiteral("spsj"), QStringLiteral("spty")});
    Inserter stock(db, QStringLiteral("sp_spkcb"), {QStringLiteral("spbh"), QStringLiteral("ckbh"), QStringLiteral("kcsl"), QStringLiteral("qcsl")});
    const QStringList lineColumns{QStringLiteral("djbh"), QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                  QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("qcsl"),
                                  QStringLiteral("kcsl"), QStringLiteral("pdsl"), QStringLiteral("sysl"), QStringLiteral("bz"), QStringLiteral("dj"),
                                  QStringLiteral("qcje"), QStringLiteral("kcje"), QStringLiteral("pdje"), QStringLiteral("syje")};
    Inserter lines(db, QStringLiteral("sp_sppdjlb"), lineColumns);
    for (int i = 0; i < goods; ++i) {
        const double cost = (i % 7) + 0.5;
        spb.add({code(i), QStringLiteral("商品%1").arg(i), QStringLiteral("69%1").arg(i), QStringLiteral("规格"), QStringLiteral("个"),
                 QStringLiteral("01"), QStringLiteral("分类"), cost, cost + 1, cost + 2, QStringLiteral("N")});
        const double kcsl = i % 23, qcsl = i % 5, pdsl = i % 10 == 0 ? kcsl + 1 : kcsl;
        for (const char *w : {"CK1", "CK2", "CK3"})
            stock.add({code(i), QString::fromLatin1(w), kcsl, qcsl});
        for (const char *d : {"KP0001", "KP0002"})
            lines.add({QString::fromLatin1(d), code(i), QStringLiteral("商品%1").arg(i), QStringLiteral("69%1").arg(i), QStringLiteral("规格"),
                       QStringLiteral("个"), QStringLiteral("01"), QStringLiteral("分类"), qcsl, kcsl, pdsl, pdsl - kcsl, QString(), cost,
                       qcsl * cost, kcsl * cost, pdsl * cost, (pdsl - kcsl) * cost});
    }
    spb.flush();
    stock.flush();
    lines.flush();
    for (const char *d : {"KP0001", "KP0002"}) {
        const bool ours = d == QLatin1String("KP0001");
        db.exec(QStringLiteral("INSERT INTO sp_sppdb (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, ze) VALUES (?, ?, ?, 'N', 'N', ?, ?, 0)"),
                {QString::fromLatin1(d), QDateTime::currentDateTime(), QDateTime::currentDateTime(), ours ? QStringLiteral("CK1") : QStringLiteral("CK2"),
                 ours ? QStringLiteral("仓库1") : QStringLiteral("仓库2")});
    }
    t.commit();
    statisticsAsInUse(db);
}

// The load as one would write it by hand: the warehouse's stock rows with their goods and price,
// every value read into a line.
struct HandLine {
    QString spbh, spmc, spgg, spdwmc, sptxm, spflbh, spflmc;
    double kcsl, qcsl, dj;
};
std::vector<HandLine> handLoad(Database &db, const QString &ckbh)
{
    std::vector<HandLine> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT a.spbh, a.kcsl, a.qcsl, b.spcbj, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, b.spflmc "
                                         "FROM sp_spkcb a LEFT JOIN sp_spb b ON kv_fold(b.spbh) = kv_fold(a.spbh) WHERE kv_fold(a.ckbh) = kv_fold(?) "
                                         "ORDER BY a.spbh COLLATE kv_name"),
                          {ckbh});
    while (nextRow(q))
        out.push_back({q.value(0).toString(), q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                       q.value(8).toString(), q.value(9).toString(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
    return out;
}

bool run(const QString &engine, Database &db, int goods)
{
    fill(db, goods);
    SystemSettings.sn = SystemSettings.dj = SystemSettings.ze = QStringLiteral("0.##");
    posting::setReplaceStrategy(std::make_shared<posting::StockTakeReplace>());
    bool ok = true;

    // Load: the warehouse into the entry form's lines and model, three times each.
    StockTakeService service(db);
    StockTakeLines lines;
    StockTakeModel model(lines, StockTakeModel::entryColumns());
    size_t handRows = 0;
    // One untimed run each, so that neither pays for the first read of the tables.
    lines.reset(service.loadWarehouse(QStringLiteral("仓库3"), QStringLiteral("1")));
    handRows = handLoad(db, QStringLiteral("CK3")).size();
    const double oursLoad = timed(3, [&] { lines.reset(service.loadWarehouse(QStringLiteral("仓库3"), QStringLiteral("1"))); });
    const double sqlLoad = timed(3, [&] { handRows = handLoad(db, QStringLiteral("CK3")).size(); });
    report(goods >= 100000 ? "stocktake-load-100k" : "stocktake-load", engine, oursLoad, sqlLoad);
    if (model.rowCount() != goods || int(handRows) != goods) {
        std::printf("# stocktake-load %s: %d lines in the model, %d by hand, %d goods\n", qPrintable(engine), model.rowCount(), int(handRows), goods);
        ok = false;
    }

    // Audit: ours through the list's status operation, the twin by hand.
    QString failed;
    const double oursAudit =
        timed(1, [&] { failed = posting::StatusOperations(db, DocumentTypes::get(QStringLiteral("sppd"))).apply(posting::Op::Audit, QStringLiteral("KP0001")); });
    const double sqlAudit = timed(1, [&] { handStockTakeAudit(db, QStringLiteral("KP0002"), QStringLiteral("CK2")); });
    report(goods >= 100000 ? "stocktake-audit-100k" : "stocktake-audit", engine, oursAudit, sqlAudit);
    const double ours = db.scalar(QStringLiteral("SELECT sum(kcsl) FROM sp_spkcb WHERE ckbh = 'CK1'")).toDouble();
    const double hand = db.scalar(QStringLiteral("SELECT sum(kcsl) FROM sp_spkcb WHERE ckbh = 'CK2'")).toDouble();
    if (!failed.isEmpty() || ours != hand || ours == 0) {
        std::printf("# stocktake-audit %s: '%s', stock %g ours, %g by hand\n", qPrintable(engine), qPrintable(failed), ours, hand);
        ok = false;
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        return run(engine, db, options.small ? 5000 : 100000);
    });
}
