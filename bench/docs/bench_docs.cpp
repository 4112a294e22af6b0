// Document list speed on a large account set: opening the stock-in list (the newest 100 headers and
// the lines of the first) and reloading the lines as the current header moves; and the save of a
// 1,000-line stock-in through the document save. Each against the same rows read or written by
// hand-written SQL in the same run. Prints the plans, which must read the newest headers through the
// number index without sorting the table.
//   korvane-bench-docs [--small] [--engine sqlite|pg|all]
#include "benchsupport.h"
#include "stock/docs/documentquery.h"
#include "stock/docs/documentsave.h"
#include "stock/docs/stockdocforms.h"
#include "stock/family/goodslineinsert.h"
#include "platform/nextrow.h"

#include <QApplication>
#include <QSqlRecord>
#include <cstdio>

using namespace kv;
using namespace kvbench;

namespace {

QString goodsCode(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

void fill(Database &db, int documents, int goods)
{
    Transaction t(db);
    const QDateTime day(QDate(2025, 1, 1), QTime());
    Inserter heads(db, QStringLiteral("sp_sprkb"), {QStringLiteral("djbh"), QStringLiteral("kdrq"), QStringLiteral("czrq"), QStringLiteral("sfsh"),
                                                    QStringLiteral("sfzf"), QStringLiteral("ckbh"), QStringLiteral("ckmc"), QStringLiteral("rklb"),
                                                    QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("ze"), QStringLiteral("czyxm")});
    Inserter lines(db, QStringLiteral("sp_sprkjlb"), {QStringLiteral("djbh"), QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("spdwmc"),
                                                      QStringLiteral("sl"), QStringLiteral("dj"), QStringLiteral("je"), QStringLiteral("kcdw"),
                                                      QStringLiteral("kcsl")});
    for (int i = 0; i < documents; ++i) {
        // Unique numbers: a running index after the prefix keeps them distinct.
        const QString djbh = QStringLiteral("KJ%1").arg(i + 1, 10, 10, QLatin1Char('0'));
        heads.add({djbh, day.addDays(i % 400), day.addDays(i % 400), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("CK01"),
                   QStringLiteral("一号仓"), QStringLiteral("采购入库"), QStringLiteral("DW01"), QStringLiteral("甲公司"), 12.5, QStringLiteral("管理员")});
        for (int k = 0; k < 3; ++k)
            lines.add({djbh, QStringLiteral("SP%1").arg((i * 3 + k) % 5000, 6, 10, QLatin1Char('0')), QStringLiteral("商品"), QStringLiteral("个"),
                       5, 2.5, 12.5, QStringLiteral("个"), 5});
    }
    heads.flush();
    lines.flush();
    // What a save looks up: the warehouse, type, handler, partner with its contact, and the goods.
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES (?)"), {QStringLiteral("个")});
    db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {QStringLiteral("CK01"), QStringLiteral("一号仓")});
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES (?)"), {QStringLiteral("采购入库")});
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES (?, ?, ?)"), {QStringLiteral("RY01"), QStringLiteral("张三"), QStringLiteral("N")});
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, dz, dh, cz, ty) VALUES (?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("DW01"), QStringLiteral("甲公司"), QStringLiteral("北京路1号"), QStringLiteral("010-1"), QString(), QStringLiteral("N")});
    db.exec(QStringLiteral("INSERT INTO sp_wldw_lxrb (wldwbh, xm, bm, lxdh) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("DW01"), QStringLiteral("王五"), QStringLiteral("采购部"), QStringLiteral("139")});
    Inserter g(db, QStringLiteral("sp_spb"), {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                              QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("spcbj"),
                                              QStringLiteral("spjj"), QStringLiteral("spsj"), QStringLiteral("spty")});
    for (int i = 0; i < goods; ++i)
        g.add({goodsCode(i), QStringLiteral("商品%1").arg(i), QStringLiteral("69%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("规格"),
               QStringLiteral("个"), QStringLiteral("01"), QStringLiteral("五金"), 2.5, 2.5, 3.0, QStringLiteral("N")});
    g.flush();
    t.commit();
    statisticsAsInUse(db);
}

bool listScenarios(const QString &engine, Database &db)
{
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
    const QString openPlan = plan(db, DocumentQuery::newestSql(t));
    const bool openIndexed = openPlan.contains(QStringLiteral("ux_sp_sprkb_djbh"))
        && !openPlan.contains(QStringLiteral("TEMP B-TREE")) && !openPlan.contains(QStringLiteral("Sort"));
    const QString linesPlan = plan(db, DocumentQuery::linesSql(t), {QStringLiteral("KJ0000000007")});
    const bool linesIndexed = linesPlan.contains(QStringLiteral("ix_sp_sprkjlb_djbh"));
    std::printf("# plan docs-list-open %s: %s%s\n", qPrintable(engine), qPrintable(openPlan), openIndexed ? "" : "  <-- NOT BY THE INDEX");
    std::printf("# plan docs-line-reload %s: %s%s\n", qPrintable(engine), qPrintable(linesPlan), linesIndexed ? "" : "  <-- NO INDEX");

    const auto sqlOpenOnce = [&] {
        QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM sp_sprkb ORDER BY kv_fold(djbh) DESC LIMIT 100"));
        const int columns = q.record().count();
        QString first;
        int n = 0;
        while (nextRow(q)) {
            for (int c = 0; c < columns; ++c)
                n += q.value(c).isValid() ? 1 : 0;
            if (first.isEmpty())
                first = q.value(0).toString();
        }
        readAll(db, QStringLiteral("SELECT * FROM sp_sprkjlb WHERE djbh = ? ORDER BY id"), {first});
    };
    const double sqlOpen = timed(20, sqlOpenOnce);
    // The list's opening statement into its grid, with the lines of the first header.
    Tsp_sprkgl_frm opened(db);
    const double oursOpen = timed(20, [&] { opened.runQuery(DocumentQuery::newestSql(t), {}); });
    report("docs-list-open", engine, oursOpen, sqlOpen);
    // The whole form: widgets, saved layouts, the newest 100 and the first one's lines.
    const double oursForm = timed(10, [&] { Tsp_sprkgl_frm list(db); });
    report("docs-list-open-form", engine, oursForm, sqlOpen);

    Tsp_sprkgl_frm list(db);
    bool ok = openIndexed && linesIndexed;
    if (list.headerGrid()->rowCount() != 100 || list.lineGrid()->rowCount() != 3) {
        std::printf("# docs-list-open %s showed %d headers and %d lines\n", qPrintable(engine), list.headerGrid()->rowCount(),
                    list.lineGrid()->rowCount());
        ok = false;
    }
    QStringList numbers;
    for (int i = 0; i < list.headerGrid()->rowCount(); ++i)
        numbers << list.headerGrid()->value(i, QStringLiteral("djbh")).toString();
    // Moving through the 100 headers reloads the lines of each.
    int row = 0;
    const double oursLines = timed(300, [&] { list.headerGrid()->setCurrentRow(row++ % 100); });
    int k = 0;
    const double sqlLines = timed(300, [&] {
        readAll(db, QStringLiteral("SELECT * FROM sp_sprkjlb WHERE djbh = ? ORDER BY id"), {numbers.at(k++ % 100)});
    });
    report("docs-line-reload", engine, oursLines, sqlLines);
    return ok;
}

// The save of one stock-in of `count` lines: the document save (number, header, lines in one
// transaction) against the same header and line values inserted by hand (the header by a prepared
// statement, the lines in multi-row inserts) in one transaction. The checks before the save are not
// timed; both sides must write the same lines.
bool saveScenario(const QString &engine, Database &db, int count)
{
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
    DocumentLines lines(db, t);
    QSqlQuery goods = db.exec(QStringLiteral("SELECT * FROM sp_spb ORDER BY spbh LIMIT ?"), {count});
    while (nextRow(goods)) {
        GoodsRow g;
        for (int i = 0; i < goods.record().count(); ++i)
            g.values.insert(goods.record().fieldName(i).toLower(), goods.value(i));
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::AddButton, g, QStringLiteral("2"), QString()));
        lines.edit(lines.size() - 1, QStringLiteral("sl"), QStringLiteral("3"));
    }
    DocumentHeaderInput in;
    in.date = QDate(2025, 2, 1);
    in.handlerCode = QStringLiteral("RY01");
    in.warehouse = QStringLiteral("一号仓");
    in.typeText = QStringLiteral("采购入库");
    in.typeItems = {in.typeText};
    in.partnerCode = QStringLiteral("DW01");
    in.contactText = QStringLiteral("王五【1】");
    in.contactItems = {in.contactText};
    in.remark = QStringLiteral("备注");
    DocumentSaveService save(db, t);
    CheckedHeader checked;
    const SaveCheck c = save.check(in, lines, &checked);
    if (!c.ok || lines.size() != count) {
        std::printf("# docs-save %s: %d lines, check: %s\n", qPrintable(engine), lines.size(), qPrintable(c.message));
        return false;
    }

    // The hand-written save writes the very values the service writes, under numbers of its own.
    HandDocumentSave hand = HandDocumentSave::of(db, t, save, in, checked, lines);
    auto handSave = [&] { hand.save(); };
    double ours = 1e18, sql = 1e18;
    QString failed;
    QStringList saved;
    for (int run = 0; run < 3; ++run) {
        sql = qMin(sql, timed(1, handSave));
        ours = qMin(ours, timed(1, [&] {
            const auto r = save.saveNew(in, checked, lines);
            if (!r.ok)
                failed = r.message;
            saved << r.number;
        }));
    }
    report("docs-save-1000", engine, ours, sql);
    int stored = 0;
    for (const QString &djbh : saved)
        stored += db.scalar(QStringLiteral("SELECT count(*) FROM sp_sprkjlb WHERE djbh = ?"), {djbh}).toInt();
    if (!sameRows("docs-save-1000", engine, hand.linesOf(saved.value(0)), hand.linesOf(hand.numbers().value(0))))
        return false;
    if (!failed.isEmpty() || stored != saved.size() * count) {
        std::printf("# docs-save %s: %s, %d lines stored instead of %d\n", qPrintable(engine), qPrintable(failed), stored,
                    int(saved.size()) * count);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        fill(db, options.small ? 20000 : 200000, 1000);
        return listScenarios(engine, db) && saveScenario(engine, db, 1000);
    });
}
