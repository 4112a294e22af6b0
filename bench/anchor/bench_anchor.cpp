// The workloads users compare warehouse systems on, at the sizes they were measured at, each through
// the product's own services against the floor: the best hand-written SQL for the same rows on the
// same engine (set-based, batched inserts, statements finished before commit), in the same run. Both
// sides must write or return the same rows, or the program fails.
// - anchor-goods-5000: the goods import of a 5,000-row workbook (ours reads the workbook; the floor
//   inserts the rows already in memory);
// - anchor-post-100x100: 100 stock-ins of 100 lines, each saved and then audited, one by one;
// - anchor-stock-5000: the stock on hand (总仓库, 全部) of 5,000 goods in 5 warehouses;
// - anchor-stocktake-5000: a count of 5,000 goods (one in ten counted one more than booked) saved
//   and then audited, the audit replacing the warehouse's stock.
//   korvane-bench-anchor [--small] [--engine sqlite|pg|all] [--sync-full]
#include "benchsupport.h"
#include "masterdata/goods/master/goodsimport.h"
#include "package/export.h"
#include "platform/grid/listgrid.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/stocktakelines.h"
#include "stock/adjust/stocktake/stocktakeservice.h"
#include "stock/docs/documentsave.h"
#include "stock/family/goodslineinsert.h"
#include "stock/posting/stockposting.h"
#include "stock/posting/stocktakereplace.h"
#include "stock/views/stockviews.h"
#include "platform/nextrow.h"

#include <QApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kv;
using namespace kvbench;

namespace {

struct Size {
    int goods;       // goods on file, each with a stock row in every warehouse
    int warehouses;
    int imported;    // rows of the workbook
    int documents;   // stock-ins saved and audited
    int lines;       // lines per stock-in
    int stocktakeRounds;
};

QString goodsCode(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }
QString warehouseCode(int w) { return QStringLiteral("CK%1").arg(w); }
QString warehouseName(int w) { return QStringLiteral("仓库%1").arg(w); }

void fill(Database &db, const Size &s)
{
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO sp_dwb (dwmc) VALUES (?)"), {QStringLiteral("个")});
    db.exec(QStringLiteral("INSERT INTO sp_flb (flbh, flmc) VALUES (?, ?)"), {QStringLiteral("00000001"), QStringLiteral("五金")});
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES (?)"), {QStringLiteral("采购入库")});
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES (?, ?, ?)"), {QStringLiteral("RY01"), QStringLiteral("张三"), QStringLiteral("N")});
    db.exec(QStringLiteral("INSERT INTO sp_wldwb (wldwbh, wldwmc, dz, dh, cz, ty) VALUES (?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("DW01"), QStringLiteral("甲公司"), QStringLiteral("北京路1号"), QStringLiteral("010-1"), QString(), QStringLiteral("N")});
    for (int w = 1; w <= s.warehouses; ++w)
        db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {warehouseCode(w), warehouseName(w)});
    Inserter goods(db, QStringLiteral("sp_spb"), {QStringLiteral("spbh"), QStringLiteral("spmc"), QStringLiteral("sptxm"), QStringLiteral("spgg"),
                                                  QStringLiteral("spdwmc"), QStringLiteral("spflbh"), QStringLiteral("spflmc"), QStringLiteral("spkcxx"),
                                                  QStringLiteral("spkcsx"), QStringLiteral("spcbj"), QStringLiteral("spjj"), QStringLiteral("spsj"),
                                                  QStringLiteral("spbz"), QStringLiteral("spty")});
    Inserter stock(db, QStringLiteral("sp_spkcb"), {QStringLiteral("spbh"), QStringLiteral("ckbh"), QStringLiteral("kcsl"), QStringLiteral("qcsl")});
    for (int i = 1; i <= s.goods; ++i) {
        goods.add({goodsCode(i), QStringLiteral("商品%1").arg(i), QStringLiteral("69%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("规格"),
                   QStringLiteral("个"), QStringLiteral("00000001"), QStringLiteral("五金"), double(i % 7), double(i % 5 == 0 ? 0 : 40), 2.5, 2.5, 3,
                   QString(), QStringLiteral("N")});
        for (int w = 1; w <= s.warehouses; ++w)
            stock.add({goodsCode(i), warehouseCode(w), double((i * w) % 11), double(w)});
    }
    goods.flush();
    stock.flush();
    // The goods counter stands where numbering the goods on file left it.
    db.exec(QStringLiteral("INSERT INTO sp_lsh (dh, lsh, mc, zhdh) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("SPBH"), QString::number(s.goods), QStringLiteral("商品编号"), goodsCode(s.goods)});
    t.commit();
    statisticsAsInUse(db);
}

// ---- anchor-goods ----

const QStringList kImportHeader{QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("商品规格"), QStringLiteral("分类名称"),
                                QStringLiteral("库存单位"), QStringLiteral("库存下限"), QStringLiteral("库存上限"), QStringLiteral("成本价"),
                                QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("条形码"), QStringLiteral("备注")};
const QString kImportedColumns = QStringLiteral("spbh, spmc, spgg, spflbh, spflmc, spdwmc, spkcxx, spkcsx, spcbj, spjj, spsj, sptxm, spbz, spty");

// The workbook's rows; the codes are left to the counter.
QList<QStringList> importRows(int rows)
{
    QList<QStringList> out;
    for (int i = 0; i < rows; ++i)
        out << QStringList{QString(), QStringLiteral("导入商品%1").arg(i), QStringLiteral("规格%1").arg(i % 7), QStringLiteral("五金"),
                           QStringLiteral("个"), QString::number(i % 5), QString::number(10 + i % 5), QStringLiteral("2.5"), QStringLiteral("2.4"),
                           QStringLiteral("3"), QStringLiteral("69%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("备注%1").arg(i)};
    return out;
}

bool goodsScenario(const QString &engine, Database &db, const Size &s)
{
    QTemporaryDir dir;
    pelmaro::ExportTable book;
    for (const QString &h : kImportHeader)
        book.columns << pelmaro::ExportColumn{h, h.endsWith(QStringLiteral("限")) || h.endsWith(QStringLiteral("价")), 90};
    const QList<QStringList> rows = importRows(s.imported);
    for (const QStringList &r : rows)
        book.rows << r;
    const QString path = dir.filePath(QStringLiteral("goods.xls"));
    pelmaro::writeXls(path, book);

    auto reset = [&] {
        db.exec(QStringLiteral("DELETE FROM sp_spb WHERE spmc LIKE ?"), {QStringLiteral("导入商品%")});
        db.exec(QStringLiteral("UPDATE sp_lsh SET lsh = ?, zhdh = ? WHERE dh = ?"),
                {QString::number(s.goods), goodsCode(s.goods), QStringLiteral("SPBH")});
    };
    auto written = [&] {
        return rowTexts(db, QStringLiteral("SELECT %1 FROM sp_spb WHERE spmc LIKE ?").arg(kImportedColumns), {QStringLiteral("导入商品%")})
               + rowTexts(db, QStringLiteral("SELECT lsh, zhdh FROM sp_lsh WHERE dh = ?"), {QStringLiteral("SPBH")});
    };
    // The floor: the same goods, with the codes the counter gives them, in multi-row inserts and the
    // counter written once, in one transaction.
    auto floor = [&] {
        Transaction tx(db);
        Inserter in(db, QStringLiteral("sp_spb"), kImportedColumns.split(QStringLiteral(", ")));
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList &r = rows[i];
            in.add({goodsCode(s.goods + i + 1), r[1], r[2], QStringLiteral("00000001"), r[3], r[4], r[5].toDouble(), r[6].toDouble(),
                    r[7].toDouble(), r[8].toDouble(), r[9].toDouble(), r[10], r[11], QStringLiteral("N")});
        }
        in.flush();
        db.exec(QStringLiteral("UPDATE sp_lsh SET lsh = ?, zhdh = ? WHERE dh = ?"),
                {QString::number(s.goods + rows.size()), goodsCode(s.goods + int(rows.size())), QStringLiteral("SPBH")});
        tx.commit();
    };
    QString failed;
    auto ours = [&] {
        goods::XlsSheet sheet;
        QString error;
        if (!sheet.open(path, &error))
            throw DbError(error);
        goods::GoodsImporter importer(db, goods::ImportOptions{});
        importer.ask = [](const QString &) { return false; };
        const goods::ImportOutcome out = importer.run(sheet);
        if (!out.committed)
            failed = out.message;
    };
    double oursMs = 1e18, floorMs = 1e18;
    QStringList oursRows, floorRows;
    for (int round = 0; round < 3; ++round) {
        reset();
        floorMs = qMin(floorMs, timed(1, floor));
        floorRows = written();
        reset();
        oursMs = qMin(oursMs, timed(1, ours));
        oursRows = written();
    }
    reset();
    report("anchor-goods-5000", engine, oursMs, floorMs);
    const double read = timed(3, [&] {
        goods::XlsSheet sheet;
        QString error;
        if (!sheet.open(path, &error))
            throw DbError(error);
    });
    std::printf("# anchor-goods-5000 %s: reading the workbook takes %.2f ms of ours\n", qPrintable(engine), read);
    if (!failed.isEmpty()) {
        std::printf("# anchor-goods-5000 %s: the import refused: %s\n", qPrintable(engine), qPrintable(failed));
        return false;
    }
    return sameRows("anchor-goods-5000", engine, oursRows, floorRows) && oursRows.size() == rows.size() + 1;
}

// ---- anchor-post ----

// The lines of document d: distinct goods, spread over the goods on file; quantities in steps of 0.25.
std::unique_ptr<DocumentLines> documentLines(Database &db, const DocumentType &t, const Size &s, int d)
{
    auto made = std::make_unique<DocumentLines>(db, t);
    DocumentLines &lines = *made;
    QStringList codes;
    for (int i = 0; i < s.lines; ++i)
        codes << goodsCode(1 + (d * 7919 + i * (s.goods / s.lines)) % s.goods);
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE spbh IN (%1) ORDER BY spbh")
                              .arg(QStringList(codes.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                          QVariantList(codes.begin(), codes.end()));
    while (nextRow(q)) {
        GoodsRow g;
        for (int i = 0; i < q.record().count(); ++i)
            g.values.insert(q.record().fieldName(i).toLower(), q.value(i));
        lines.appendLine(GoodsLineInsert::lineFields(t, EntryKind::AddButton, g, QStringLiteral("2.5"), QString()));
        lines.edit(lines.size() - 1, QStringLiteral("sl"), QString::number(1 + (lines.size() * 3 + d) % 40 * 0.25));
    }
    return made;
}

DocumentHeaderInput headerInput(int d, int warehouses)
{
    DocumentHeaderInput in;
    in.date = QDate(2025, 2, 1);
    in.handlerCode = QStringLiteral("RY01");
    in.warehouse = warehouseName(1 + d % warehouses);
    in.typeText = QStringLiteral("采购入库");
    in.typeItems = {in.typeText};
    in.partnerCode = QStringLiteral("DW01");
    in.remark = QStringLiteral("备注%1").arg(d);
    return in;
}

QStringList stockRows(Database &db)
{
    return rowTexts(db, QStringLiteral("SELECT spbh, ckbh, kcsl, qcsl FROM sp_spkcb"));
}


bool postScenario(const QString &engine, Database &db, const Size &s)
{
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sprk"));
    DocumentSaveService save(db, t);
    posting::StatusOperations status(db, t);
    std::vector<std::unique_ptr<DocumentLines>> docs;
    QList<DocumentHeaderInput> inputs;
    for (int d = 0; d < s.documents; ++d) {
        docs.push_back(documentLines(db, t, s, d));
        inputs << headerInput(d, s.warehouses);
        if (docs.back()->size() != s.lines) {
            std::printf("# anchor-post %s: document %d has %d lines\n", qPrintable(engine), d, docs.back()->size());
            return false;
        }
    }

    // Ours: each document checked and saved by the document save, then audited by the status
    // operation, as the entry form and the list run them.
    QStringList oursNumbers;
    QString failed;
    // Where each side's time goes: the saves, and the audits.
    QElapsedTimer part;
    double oursSave = 0, floorSave = 0;
    auto oursOne = [&](int d) {
        part.start();
        CheckedHeader checked;
        const SaveCheck c = save.check(inputs[d], *docs[d], &checked);
        if (!c.ok) {
            failed = c.message;
            return;
        }
        const auto r = save.saveNew(inputs[d], checked, *docs[d]);
        if (!r.ok) {
            failed = r.message;
            return;
        }
        oursNumbers << r.number;
        oursSave += part.nsecsElapsed() / 1e6;
        const QString refused = status.apply(posting::Op::Audit, r.number);
        if (!refused.isEmpty())
            failed = refused;
    };

    // The floor writes the very values the service writes (djbh aside), prepared here untimed.
    QList<QList<QPair<QString, QVariant>>> headers;
    QList<QList<QList<QPair<QString, QVariant>>>> lineValues;
    for (int d = 0; d < s.documents; ++d) {
        CheckedHeader checked;
        if (!save.check(inputs[d], *docs[d], &checked).ok)
            return false;
        headers << save.headerColumns(inputs[d], checked, *docs[d], QDateTime::currentDateTime());
        QList<QList<QPair<QString, QVariant>>> l;
        for (int i = 0; i < docs[d]->size(); ++i)
            l << save.lineColumns(*docs[d], i, QString());
        lineValues << l;
    }
    const QStringList headerNames = columnNames(headers.first()), lineNames = columnNames(lineValues.first().first());
    const int djbhAt = lineNames.indexOf(QStringLiteral("djbh"));
    int floorNumber = 0;
    QStringList floorNumbers;
    // Per document, as ours: one transaction that draws the number and writes the header and the
    // lines (multi-row inserts), then one that audits: the header locked and checked, the stock-take
    // lock looked up, one set-based upsert of the lines summed per goods, the header stamped.
    QSqlQuery counter(db.handle()), header(db.handle()), locked(db.handle()), takes(db.handle()), upsert(db.handle()), stamp(db.handle());
    counter.prepare(QStringLiteral("UPDATE sp_lsh SET lsh = ?, zhdh = ? WHERE dh = ?"));
    header.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(t.headerTable(), headerNames.join(QStringLiteral(", ")),
                                                                      QStringList(headerNames.size(), QStringLiteral("?")).join(QStringLiteral(", "))));
    locked.prepare(QStringLiteral("SELECT sfsh, sfzf, ckbh FROM sp_sprkb WHERE kv_fold(djbh) = kv_fold(?)") + db.dialect().forUpdate());
    takes.prepare(QStringLiteral("SELECT 1 FROM sp_sppdb WHERE sfsh <> 'Y' AND kv_fold(ckbh) = kv_fold(?) LIMIT 1"));
    upsert.prepare(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) SELECT spbh, CAST(? AS TEXT), sum(kcsl), 0 FROM sp_sprkjlb "
                                  "WHERE djbh = ? GROUP BY spbh ORDER BY kv_fold(spbh) "
                                  "ON CONFLICT (kv_fold(spbh), kv_fold(ckbh)) DO UPDATE SET kcsl = sp_spkcb.kcsl + excluded.kcsl"));
    stamp.prepare(QStringLiteral("UPDATE sp_sprkb SET sfsh = 'Y', shrbh = ?, shrxm = ?, shrq = ? WHERE kv_fold(djbh) = kv_fold(?) AND sfsh <> 'Y'"));
    db.exec(QStringLiteral("INSERT INTO sp_lsh (dh, lsh, mc) VALUES (?, ?, ?)"), {QStringLiteral("HP"), QStringLiteral("0"), QStringLiteral("入库单")});
    auto run = [](QSqlQuery &q, const QVariantList &values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throw DbError(q.lastError().text());
    };
    Inserter lines(db, t.lineTable(), lineNames);
    auto floorSaveOne = [&](int d) {
        const QString djbh = QStringLiteral("HP%1").arg(++floorNumber, 10, 10, QLatin1Char('0'));
        Transaction tx(db);
        run(counter, {QString::number(floorNumber), djbh, QStringLiteral("HP")});
        QVariantList h;
        for (int i = 0; i < headers[d].size(); ++i)
            h << (i == 0 ? QVariant(djbh) : db.dialect().toDb(headers[d][i].second));
        run(header, h);
        for (const auto &line : lineValues[d]) {
            QVariantList v;
            for (int i = 0; i < line.size(); ++i)
                v << (i == djbhAt ? QVariant(djbh) : line[i].second);
            lines.add(v);
        }
        lines.flush();
        tx.commit();
        return djbh;
    };
    auto floorAuditOne = [&](const QString &djbh) {
        Transaction tx(db);
        run(locked, {djbh});
        nextRow(locked);
        const QString ckbh = locked.value(2).toString();
        locked.finish();
        run(takes, {ckbh});
        nextRow(takes);
        takes.finish();
        run(upsert, {ckbh, djbh});
        run(stamp, {CurrentUser.czybh, CurrentUser.czyxm, db.dialect().toDb(QDateTime::currentDateTime()), djbh});
        tx.commit();
    };
    auto floorOne = [&](int d) {
        part.start();
        const QString djbh = floorSaveOne(d);
        floorSave += part.nsecsElapsed() / 1e6;
        floorAuditOne(djbh);
        floorNumbers << djbh;
    };

    // Document by document in turn, so that both sides meet the same load on the machine.
    const QStringList start = stockRows(db);
    double oursMs = 0, floorMs = 0;
    for (int d = 0; d < s.documents; ++d) {
        oursMs += timed(1, [&] { oursOne(d); });
        floorMs += timed(1, [&] { floorOne(d); });
    }
    const QStringList end = stockRows(db);
    report("anchor-post-100x100", engine, oursMs, floorMs);
    std::printf("# anchor-post-100x100 %s: saves %.2f ms ours, %.2f ms floor; audits %.2f ms ours, %.2f ms floor\n", qPrintable(engine), oursSave,
                floorSave, oursMs - oursSave, floorMs - floorSave);
    if (!failed.isEmpty()) {
        std::printf("# anchor-post-100x100 %s failed: %s\n", qPrintable(engine), qPrintable(failed));
        return false;
    }
    // Same rows: the headers and lines of both sides (numbers, ids and stamps of the moment aside) and
    // the same change of the stock.
    auto written = [&](const QString &pattern) {
        const QString keep = QStringList(headerNames.mid(1)).filter(QRegularExpression(QStringLiteral("^(?!czrq$)"))).join(QStringLiteral(", h."));
        return rowTexts(db, QStringLiteral("SELECT h.%1, h.sfsh, h.shrbh, h.shrxm, (h.shrq IS NOT NULL) FROM %2 h WHERE h.djbh LIKE ?")
                                .arg(keep, t.headerTable()), {pattern})
               + rowTexts(db, QStringLiteral("SELECT %1 FROM %2 WHERE djbh LIKE ?")
                                  .arg(QStringList(lineNames).filter(QRegularExpression(QStringLiteral("^(?!djbh$)"))).join(QStringLiteral(", ")),
                                       t.lineTable()), {pattern});
    };
    bool ok = sameRows("anchor-post-100x100", engine, written(t.prefix + QLatin1Char('%')), written(QStringLiteral("HP%")));
    // Both sides posted the same lines (checked above), so each stock row changed by twice the sum of
    // one side's lines of its goods and warehouse.
    const QStringList change = quantityChange(start, end);
    const QStringList twice = rowTexts(db, QStringLiteral("SELECT l.spbh, h.ckbh, 2 * sum(l.kcsl) FROM sp_sprkb h JOIN sp_sprkjlb l ON l.djbh = h.djbh "
                                                          "WHERE h.djbh LIKE ? GROUP BY l.spbh, h.ckbh"), {t.prefix + QLatin1Char('%')});
    if (db.engine() == Engine::Sqlite) {
        // The WAL pages one save and one audit of the first document write, each side (checkpointed
        // before each, so the WAL holds only that transaction).
        const qint64 frame = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong() + 24;
        auto pages = [&](const std::function<void()> &f) {
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            f();
            return QFileInfo(db.filePath() + QStringLiteral("-wal")).size() / frame;
        };
        QString number, djbh;
        CheckedHeader checked;
        save.check(inputs[0], *docs[0], &checked);
        const qint64 oursSavePages = pages([&] { number = save.saveNew(inputs[0], checked, *docs[0]).number; });
        const qint64 oursAuditPages = pages([&] { failed += status.apply(posting::Op::Audit, number); });
        const qint64 floorSavePages = pages([&] { djbh = floorSaveOne(0); });
        const qint64 floorAuditPages = pages([&] { floorAuditOne(djbh); });
        std::printf("# anchor-post-100x100 sqlite: WAL pages per document: save %lld ours, %lld floor; audit %lld ours, %lld floor\n",
                    oursSavePages, floorSavePages, oursAuditPages, floorAuditPages);
    }
    ok &= sameRows("anchor-post-100x100 stock", engine, change, twice);
    if (oursNumbers.size() != s.documents || floorNumbers.size() != s.documents || change.isEmpty()) {
        std::printf("# anchor-post-100x100 %s: %d and %d documents posted, %d stock rows changed\n", qPrintable(engine), int(oursNumbers.size()),
                    int(floorNumbers.size()), int(change.size()));
        ok = false;
    }
    return ok;
}

// ---- anchor-stock ----

bool stockScenario(const QString &engine, Database &db)
{
    stockviews::Tsp_spkc_frm form(db);
    // By hand: the stock summed per code, then the goods through their unique code index; the
    // product's statement run by hand is the floor when it is faster.
    const QString hand = QStringLiteral(
        "SELECT k.spbh, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflmc, b.spkcxx, b.spkcsx, b.spbz, k.sumkcsl FROM "
        "(SELECT spbh, sum(kcsl) AS sumkcsl FROM sp_spkcb GROUP BY spbh) k LEFT JOIN sp_spb b ON kv_fold(b.spbh) = kv_fold(k.spbh) ORDER BY k.spbh COLLATE kv_name");
    const stockviews::SqlText product = stockviews::wholeStockQuery(db.dialect(), 0);
    QList<QVariantList> handRows;
    const Medians ms = inTurn("anchor-stock-5000", engine, 7, [&] { form.showAllWhole(); }, [&] { handRows = keepAll(db, hand); },
                              [&] { keepAll(db, product.sql, product.params); });
    report("anchor-stock-5000", engine, ms.ours, ms.floor);
    std::printf("# anchor-stock-5000 %s: hand-written %.2f ms, the form's own statement by hand %.2f ms\n", qPrintable(engine), ms.hand,
                ms.productByHand);
    const RowSet &shown = form.whole->grid->rows();
    QList<QVariantList> grid;
    for (const QVariantList &r : shown.rows) {
        QVariantList v;
        for (const char *f : {"spbh", "spmc", "spgg", "spdwmc", "sptxm", "spflmc", "spkcxx", "spkcsx", "spbz", "sumkcsl"})
            v << r.value(shown.fieldIndex(QString::fromLatin1(f)));
        grid << v;
    }
    return sameRows("anchor-stock-5000", engine, rowTexts(grid), rowTexts(handRows));
}


// ---- anchor-stocktake ----

// One round: two more warehouses with the same stock of every goods; ours counts the first, the floor
// the second, so both start from the same rows. Odd rounds time the floor first.
bool stocktakeRound(const QString &engine, Database &db, const Size &s, int round, double *oursMs, double *floorMs)
{
    const int ours = s.warehouses + 1 + 2 * round, hand = s.warehouses + 2 + 2 * round;
    {
        Transaction t(db);
        Inserter stock(db, QStringLiteral("sp_spkcb"), {QStringLiteral("spbh"), QStringLiteral("ckbh"), QStringLiteral("kcsl"), QStringLiteral("qcsl")});
        for (int w : {ours, hand}) {
            db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {warehouseCode(w), warehouseName(w)});
            for (int i = 1; i <= s.goods; ++i)
                stock.add({goodsCode(i), warehouseCode(w), double(i % 23), double(i % 5)});
        }
        stock.flush();
        t.commit();
    }
    statisticsAsInUse(db);
    const DocumentType &t = DocumentTypes::get(QStringLiteral("sppd"));
    StockTakeService service(db);
    DocumentHeaderInput in;
    in.date = QDate(2025, 3, 1);
    in.handlerCode = QStringLiteral("RY01");
    in.warehouse = warehouseName(ours);
    in.remark = QStringLiteral("年中盘点");
    CheckedHeader checked;
    if (const SaveCheck c = service.check(in, &checked); !c.ok) {
        std::printf("# anchor-stocktake-5000 %s: %s\n", qPrintable(engine), qPrintable(c.message));
        return false;
    }
    // The count as the operator leaves it in the entry form (loaded untimed).
    StockTakeLines lines;
    lines.reset(service.loadWarehouse(in.warehouse, QStringLiteral("1")));
    for (int i = 0; i < lines.size(); i += 10)
        lines.edit(i, StockTakeLines::Pdsl, lines.line(i).pdsl + 1);
    if (lines.size() != s.goods) {
        std::printf("# anchor-stocktake-5000 %s: %d lines loaded\n", qPrintable(engine), lines.size());
        return false;
    }

    // The floor writes the very values the service writes, prepared untimed: the header as the
    // family builds it, the lines through the save's masks.
    const QString handNumber = QStringLiteral("HT%1").arg(round + 1, 10, 10, QLatin1Char('0'));
    QList<QPair<QString, QVariant>> header = DocumentSaveService(db, t).headerColumns(in, checked, DocumentLines(db, t), QDateTime::currentDateTime());
    QStringList headerNames;
    QVariantList headerValues;
    for (auto &[n, v] : header) {
        if (n == QLatin1String("djbh"))
            v = handNumber;
        else if (n == QLatin1String("ckbh"))
            v = warehouseCode(hand);
        else if (n == QLatin1String("ckmc"))
            v = warehouseName(hand);
        else if (n == QLatin1String("ze"))
            v = RoundWithMask(lines.sum(StockTakeLines::PdjeSum), SystemSettings.ze);
        headerNames << n;
        headerValues << db.dialect().toDb(v);
    }
    const QStringList lineNames = QStringLiteral("djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, qcsl, kcsl, pdsl, sysl, bz, dj, "
                                                 "qcje, kcje, pdje, syje").split(QStringLiteral(", "));
    QList<QVariantList> handLines;
    for (int i = 0; i < lines.size(); ++i) {
        const StockTakeLine l = StockTakeService::stored(lines.line(i));
        handLines << QVariantList{handNumber, l.spbh, l.spmc, l.sptxm, l.spgg, l.spdwmc, l.spflbh, l.spflmc, l.qcsl, l.kcsl, l.pdsl, l.sysl,
                                  l.bz, l.dj, l.qcje, l.kcje, l.pdje, l.syje};
    }
    const QStringList start = stockRows(db);

    // Ours: the entry form's save, then the list's audit.
    QString failed, number;
    QElapsedTimer part;
    double oursSave = 0, floorSave = 0;
    auto oursRun = [&] {
        part.start();
        const StockTakeService::Result r = service.saveNew(in, checked, lines);
        oursSave = part.nsecsElapsed() / 1e6;
        if (!r.ok) {
            failed = r.message;
            return;
        }
        number = r.number;
        failed = posting::StatusOperations(db, t).apply(posting::Op::Audit, number);
    };
    // The floor: one transaction that locks the warehouse (on a server), moves the counter and
    // writes the lines in multi-row inserts and the header; then the audit by hand.
    auto floorRun = [&] {
        part.start();
        {
            Transaction tx(db);
            if (db.engine() == Engine::Postgres)
                db.exec(QStringLiteral("SELECT 1 FROM sp_ckb WHERE kv_fold(ckbh) = kv_fold(?) FOR UPDATE"), {warehouseCode(hand)});
            db.exec(QStringLiteral("UPDATE sp_lsh SET lsh = ?, zhdh = ? WHERE dh = 'HT'"), {QString::number(round + 1), handNumber});
            Inserter in(db, t.lineTable(), lineNames);
            for (const QVariantList &l : handLines)
                in.add(l);
            in.flush();
            db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(t.headerTable(), headerNames.join(QStringLiteral(", ")), QStringList(headerNames.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                    headerValues);
            tx.commit();
        }
        floorSave = part.nsecsElapsed() / 1e6;
        handStockTakeAudit(db, handNumber, warehouseCode(hand));
    };
    // Each side starts from an empty write-ahead log on SQLite, so that each pays the checkpoint of
    // its own pages: a save and an audit of 5,000 lines cross the automatic checkpoint's threshold,
    // and whoever crosses it second would otherwise also copy the other side's pages.
    auto fresh = [&](const std::function<void()> &side) {
        return [&db, side] {
            if (db.engine() == Engine::Sqlite)
                db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            return timed(1, side);
        };
    };
    if (round % 2 == 0) {
        *oursMs = fresh(oursRun)();
        *floorMs = fresh(floorRun)();
    } else {
        *floorMs = fresh(floorRun)();
        *oursMs = fresh(oursRun)();
    }
    std::printf("# anchor-stocktake-5000 %s round %d: saves %.2f ms ours, %.2f ms floor; audits %.2f ms ours, %.2f ms floor\n", qPrintable(engine),
                round + 1, oursSave, floorSave, *oursMs - oursSave, *floorMs - floorSave);
    if (!failed.isEmpty()) {
        std::printf("# anchor-stocktake-5000 %s failed: %s\n", qPrintable(engine), qPrintable(failed));
        return false;
    }
    // Same rows: the headers (number, warehouse and stamps of the moment aside), the lines, and the
    // two warehouses' stock after the audits.
    auto written = [&](const QString &djbh, int w) {
        return rowTexts(db, QStringLiteral("SELECT jbrbh, jbrxm, kdrq, bz, ze, sfsh, sfzf, shrbh, shrxm, (shrq IS NOT NULL) FROM %1 WHERE djbh = ?")
                                .arg(t.headerTable()), {djbh})
               + rowTexts(db, QStringLiteral("SELECT %1 FROM %2 WHERE djbh = ?").arg(lineNames.mid(1).join(QStringLiteral(", ")), t.lineTable()), {djbh})
               + rowTexts(db, QStringLiteral("SELECT spbh, kcsl, qcsl FROM sp_spkcb WHERE ckbh = ?"), {warehouseCode(w)});
    };
    const QStringList oursRows = written(number, ours);
    bool ok = sameRows("anchor-stocktake-5000", engine, oursRows, written(handNumber, hand));
    // The count changed the stock: one goods in ten by one more, nothing else.
    const QStringList change = quantityChange(start, stockRows(db));
    if (change.size() != 2 * ((s.goods + 9) / 10)) {
        std::printf("# anchor-stocktake-5000 %s: %d stock rows changed\n", qPrintable(engine), int(change.size()));
        ok = false;
    }
    // The header, every goods' line, and a stock row for each line, a goods counted 0 included.
    return ok && oursRows.size() == 1 + 2 * s.goods;
}

// Three rounds (one on --small), each a save and an audit of a whole warehouse on both sides; the
// median of each side, since a single round is the noisiest figure of the program.
bool stocktakeScenario(const QString &engine, Database &db, const Size &s)
{
    posting::setReplaceStrategy(std::make_shared<posting::StockTakeReplace>());
    db.exec(QStringLiteral("INSERT INTO sp_lsh (dh, lsh, mc, zhdh) VALUES ('HT', '0', ?, '')"), {QStringLiteral("盘点单")});
    QList<double> ours, floor;
    bool ok = true;
    for (int round = 0; round < s.stocktakeRounds && ok; ++round) {
        double o = 0, f = 0;
        ok = stocktakeRound(engine, db, s, round, &o, &f);
        ours << o;
        floor << f;
    }
    report("anchor-stocktake-5000", engine, median(ours), median(floor));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    return benchMain(argc, argv, [](const BenchOptions &options, const QString &engine, Database &db) {
        const Size size = options.small ? Size{500, 5, 500, 10, 100, 1} : Size{5000, 5, 5000, 100, 100, 3};
        // --sync-full: the embedded server's commits wait for the disk (synchronous=FULL), to measure
        // the workloads under that durability too.
        if (QCoreApplication::arguments().contains(QStringLiteral("--sync-full")) && db.engine() == Engine::Sqlite)
            db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        std::printf("# %s: synchronous=%s\n", qPrintable(engine),
                    db.engine() == Engine::Sqlite ? qPrintable(db.scalar(QStringLiteral("PRAGMA synchronous")).toString()) : "(server)");
        fill(db, size);
        SystemSettings.sn = QStringLiteral("0.##");
        bool ok = goodsScenario(engine, db, size);
        ok &= postScenario(engine, db, size);
        ok &= stockScenario(engine, db);
        ok &= stocktakeScenario(engine, db, size);  // last: it adds two warehouses a round
        return ok;
    }, {{QStringLiteral("sync-full"), {}, QStringLiteral("the embedded server's commits wait for the disk")}});
}
