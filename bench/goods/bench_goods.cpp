// Goods list speed on a large account set: opening the list (first 100 goods in use, stock and
// link panes), the quick search by exact code, and the import of goods from a workbook, each
// against the same rows read or written by hand-written SQL in the same run. Also prints the plans
// of the list's statements, which must use the code index.
//   korvane-bench-goods [--small] [--engine sqlite|pg|all]
#include "benchsupport.h"
#include "masterdata/goods/master/goodsimport.h"
#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/goods/master/sp_frm.h"
#include "package/export.h"
#include "platform/grid/listgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

using namespace kv;
using namespace kvbench;

namespace {

QString goodsCode(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

void fill(Database &db, int goods)
{
    Transaction t(db);
    db.exec(QStringLiteral("insert into sp_dwb (dwmc) values (?)"), {QStringLiteral("个")});
    for (int c = 1; c <= 5; ++c)
        db.exec(QStringLiteral("insert into sp_ckb (ckbh, ckmc) values (?, ?)"),
                {QStringLiteral("CK%1").arg(c, 2, 10, QLatin1Char('0')), QStringLiteral("仓库%1").arg(c)});
    Inserter g(db, QStringLiteral("sp_spb"), {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                              QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("spkcxx"),
                                              QStringLiteral("spkcsx"), QStringLiteral("spcbj"), QStringLiteral("spjj"), QStringLiteral("spsj"),
                                              QStringLiteral("spbz"), QStringLiteral("spty")});
    Inserter s(db, QStringLiteral("sp_spkcb"), {QStringLiteral("spbh"), QStringLiteral("ckbh"), QStringLiteral("kcsl"), QStringLiteral("qcsl")});
    for (int i = 0; i < goods; ++i) {
        g.add({goodsCode(i + 1), QStringLiteral("商品%1").arg(i), QStringLiteral("69%1").arg(i, 8, 10, QLatin1Char('0')), QString(),
               QStringLiteral("个"), QString(), QString(), 0, 0, 1, 1, 1, QString(), i % 10 == 0 ? QStringLiteral("Y") : QStringLiteral("N")});
        if (i % 3 == 0)
            s.add({goodsCode(i + 1), QStringLiteral("CK01"), 5, 0});
    }
    g.flush();
    s.flush();
    t.commit();
    statisticsAsInUse(db);
}

bool listScenarios(const QString &engine, Database &db, int goods)
{
    // A code in the middle of the list, typed in lower case as an operator might.
    const QString code = goodsCode(goods / 2 + 321).toLower();
    const goods::SqlText open = goods::openingQuery();
    const QString openPlan = plan(db, open.sql, open.params);
    const goods::SqlText byCode = goods::quickSearchQuery(db.dialect(), code, QString(), QString());
    const QString codePlan = plan(db, byCode.sql, byCode.params);
    const bool openIndexed = openPlan.contains(QStringLiteral("ux_sp_spb_spbh"));
    const bool codeIndexed = codePlan.contains(QStringLiteral("ux_sp_spb_spbh"));
    std::printf("# plan goods-open %s: %s%s\n", qPrintable(engine), qPrintable(openPlan), openIndexed ? "" : "  <-- NO INDEX");
    std::printf("# plan goods-code-search %s: %s%s\n", qPrintable(engine), qPrintable(codePlan), codeIndexed ? "" : "  <-- NO INDEX");
    // The opening order is the name collation's, which the fold's code index does not give: a top-100 sort.
    bool ok = codeIndexed;

    const int repeats = 20;
    goods::Tsp_sp_frm list(db);
    // The list's opening statement into its grid, with the stock and link panes of the first goods.
    const double oursOpen = timed(repeats, [&] { list.target().replaceList(open.sql, open.params); });
    const double sqlOpen = timed(repeats, [&] { readAll(db, QStringLiteral("select * from sp_spb where spty <> 'Y' limit 100")); });
    report("goods-open", engine, oursOpen, sqlOpen);
    if (list.goodsGrid->rowCount() != 100) {
        std::printf("# goods-open %s showed %d rows instead of 100\n", qPrintable(engine), list.goodsGrid->rowCount());
        ok = false;
    }
    // The whole form: widgets, category tree, first 100 goods and their panes.
    const double oursForm = timed(5, [&] { goods::Tsp_sp_frm another(db); });
    report("goods-open-form", engine, oursForm, sqlOpen);

    // By hand: the same case-insensitive match, through the code index.
    list.codeSearch->setText(code);
    const double oursCode = timed(repeats * 5, [&] { list.quickSearch(); });
    int found = 0;
    const double sqlCode = timed(repeats * 5, [&] {
        found = readAll(db, QStringLiteral("select * from sp_spb where kv_fold(spbh) = kv_fold(?)"), {code}) > 0 ? 1 : 0;
    });
    report("goods-code-search", engine, oursCode, sqlCode);
    if (list.goodsGrid->rowCount() != 1 || found != 1) {
        std::printf("# goods-code-search %s found %d rows (by hand %d) instead of 1\n", qPrintable(engine), list.goodsGrid->rowCount(), found);
        ok = false;
    }
    return ok;
}

const QString kImportedColumns = QStringLiteral("spbh, spmc, spgg, spflbh, spflmc, spdwmc, spkcxx, spkcsx, spcbj, spjj, spsj, sptxm, spbz, spty");

const QStringList kImportHeader{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"), QStringLiteral("分类名称"),
                                QStringLiteral("库存单位"), QStringLiteral("库存下限"), QStringLiteral("库存上限"), QStringLiteral("成本价"),
                                QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("条形码"), QStringLiteral("备注")};

// The import of `rows` new goods from a workbook through the goods import (workbook read, checks,
// codes drawn from the counter, one transaction), against the same goods, with the codes the counter
// gives them, inserted by hand-written SQL in multi-row inserts in one transaction. Best of three runs
// each; both sides must write the same rows.
bool importScenario(const QString &engine, Database &db, int rows)
{
    QTemporaryDir dir;
    pelmaro::ExportTable t;
    for (const QString &h : kImportHeader)
        t.columns << pelmaro::ExportColumn{h, h.endsWith(QStringLiteral("限")) || h.endsWith(QStringLiteral("价")), 90};
    for (int i = 0; i < rows; ++i)
        t.rows << QStringList{QString(), QStringLiteral("导入商品%1").arg(i), QStringLiteral("规格%1").arg(i % 7), QStringLiteral("五金"),
                              QStringLiteral("个"), QString::number(i % 5), QString::number(10 + i % 5), QStringLiteral("2.5"),
                              QStringLiteral("2.4"), QStringLiteral("3"), QStringLiteral("69%1").arg(i, 10, 10, QLatin1Char('0')),
                              QStringLiteral("备注%1").arg(i)};
    const QString book = dir.filePath(QStringLiteral("goods.xls"));
    pelmaro::writeXls(book, t);
    db.exec(QStringLiteral("insert into sp_flb (flbh, flmc) values (?, ?)"), {QStringLiteral("00000001"), QStringLiteral("五金")});
    // The counter stands where numbering the fixture's goods would have left it.
    const int before = db.scalar(QStringLiteral("select count(*) from sp_spb")).toInt();
    db.exec(QStringLiteral("delete from sp_lsh where dh = ?"), {QStringLiteral("SPBH")});
    db.exec(QStringLiteral("insert into sp_lsh (dh, lsh, mc, zhdh) values (?, ?, ?, ?)"),
            {QStringLiteral("SPBH"), QString::number(before), QStringLiteral("商品编号"), goodsCode(before)});
    auto clear = [&] {
        db.exec(QStringLiteral("delete from sp_spb where spmc like ?"), {QStringLiteral("导入商品%")});
        db.exec(QStringLiteral("update sp_lsh set lsh = ?, zhdh = ? where dh = ?"), {QString::number(before), goodsCode(before), QStringLiteral("SPBH")});
    };
    // What an import wrote: the imported goods and the counter.
    auto imported = [&] {
        return rowTexts(db, QStringLiteral("select %1 from sp_spb where spmc like ?").arg(kImportedColumns), {QStringLiteral("导入商品%")})
               + rowTexts(db, QStringLiteral("select lsh, zhdh from sp_lsh where dh = ?"), {QStringLiteral("SPBH")});
    };
    QStringList handRows;
    double ours = 1e18, sql = 1e18;
    bool ok = true;
    for (int run = 0; run < 3; ++run) {
        clear();
        sql = qMin(sql, timed(1, [&] {
            Transaction tx(db);
            Inserter in(db, QStringLiteral("sp_spb"), kImportedColumns.split(QStringLiteral(", ")));
            for (int i = 0; i < rows; ++i) {
                const QStringList &r = t.rows[i];
                in.add({goodsCode(before + i + 1), r[1], r[2], QStringLiteral("00000001"), r[3], r[4], r[5].toDouble(), r[6].toDouble(),
                        r[7].toDouble(), r[8].toDouble(), r[9].toDouble(), r[10], r[11], QStringLiteral("N")});
            }
            in.flush();
            db.exec(QStringLiteral("update sp_lsh set lsh = ?, zhdh = ? where dh = ?"),
                    {QString::number(before + rows), goodsCode(before + rows), QStringLiteral("SPBH")});
            tx.commit();
        }));
        handRows = imported();
        clear();
        goods::ImportOutcome out;
        ours = qMin(ours, timed(1, [&] {
            goods::XlsSheet sheet;
            QString error;
            if (!sheet.open(book, &error))
                throw DbError(error);
            goods::GoodsImporter importer(db, goods::ImportOptions{});
            importer.ask = [](const QString &) { return false; };
            out = importer.run(sheet);
        }));
        const int stored = db.scalar(QStringLiteral("select count(*) from sp_spb")).toInt() - before;
        ok &= sameRows("goods-import", engine, imported(), handRows);
        if (!out.committed || stored != rows) {
            std::printf("# goods-import %s: %s, %d goods stored instead of %d\n", qPrintable(engine), qPrintable(out.message), stored, rows);
            ok = false;
        }
    }
    report("goods-import", engine, ours, sql);
    // How much of ours is reading the workbook (FreeXL in a child process), which the hand side skips.
    const double read = timed(3, [&] {
        goods::XlsSheet sheet;
        QString error;
        if (!sheet.open(book, &error))
            throw DbError(error);
    });
    std::printf("# goods-import %s: reading the workbook takes %.2f ms of ours\n", qPrintable(engine), read);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        fill(db, options.small ? 10000 : 100000);
        bool ok = listScenarios(engine, db, options.small ? 10000 : 100000);
        return importScenario(engine, db, options.small ? 2000 : 10000) && ok;
    });
}
