#pragma once
// Small fixtures of the stock-take tests: warehouses, goods with their three prices, and a saved
// stock-take written through the entry form's own save service.

#include "posting/postingfixture.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/stocktakeservice.h"

namespace stocktaketest {

inline void addWarehouse(kv::Database &db, const QString &ckbh, const QString &ckmc)
{
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {ckbh, ckmc});
}

// Goods G with cost price c, purchase price c + 1 and sale price c + 2.
inline void addGoods(kv::Database &db, const QString &spbh, double cost, const QString &spty = QStringLiteral("N"))
{
    db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, spcbj, spjj, spsj, spty) "
                           "VALUES (?, ?, ?, '', '个', '01', '分类', ?, ?, ?, ?)"),
            {spbh, QStringLiteral("商品") + spbh, QStringLiteral("69") + spbh, cost, cost + 1, cost + 2, spty});
}

inline void standardSettings()
{
    kv::CurrentUser = kv::Tsp_user{QStringLiteral("007"), QStringLiteral("张三"), QString()};
    kv::SystemSettings.sn = QStringLiteral("0.##");
    kv::SystemSettings.dj = QStringLiteral("0.##");
    kv::SystemSettings.ze = QStringLiteral("0.##");
}

// Saves a count of warehouse W1 (仓库1): its stock loaded, then the given counts set, then the
// hand-added goods appended; returns the number (empty on failure, with the message in *failed).
struct Count {
    QList<QPair<QString, double>> counts;   // spbh -> pdsl of loaded lines
    QList<QPair<QString, double>> added;    // goods added by hand with their count
    QStringList removed;                     // loaded lines deleted before the save
};
inline QString saveCount(kv::Database &db, const Count &c, const QString &ckmc = QStringLiteral("仓库1"), QString *failed = nullptr)
{
    kv::StockTakeService s(db);
    kv::StockTakeLines lines;
    lines.reset(s.loadWarehouse(ckmc, QStringLiteral("1")));
    for (const auto &[spbh, n] : c.counts)
        lines.edit(lines.locateGoods(spbh), kv::StockTakeLines::Pdsl, n);
    for (const QString &spbh : c.removed)
        lines.remove(lines.locateGoods(spbh));
    for (const auto &[spbh, n] : c.added) {
        lines.appendLine({{QStringLiteral("spbh"), spbh}, {QStringLiteral("dj"), QStringLiteral("2")}});
        lines.edit(lines.size() - 1, kv::StockTakeLines::Pdsl, n);
    }
    kv::DocumentHeaderInput in;
    in.date = QDate(2025, 3, 10);
    in.warehouse = ckmc;
    kv::CheckedHeader checked;
    const kv::SaveCheck check = s.check(in, &checked);
    if (!check.ok) {
        if (failed) *failed = check.message;
        return {};
    }
    const auto r = s.saveNew(in, checked, lines);
    if (failed) *failed = r.message;
    return r.number;
}

} // namespace stocktaketest
