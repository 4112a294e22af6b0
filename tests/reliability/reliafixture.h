#pragma once
// Shared pieces of the reliability tests: a small account set whose goods and warehouses every
// worker shares, stock documents and stock-takes saved through their entry forms' services, and the
// invariants that must hold whatever happened: stock equals what the audited, unvoided documents
// say, unique numbers and stock rows, no header without lines nor lines without a header, and no
// stock-in or stock-out posted into a warehouse while a stock-take of it was pending.

#include "platform/db.h"
#include "shell/session.h"
#include "stock/adjust/stocktake/stocktakeservice.h"
#include "stock/docs/documentsave.h"
#include "stock/family/documenttype.h"
#include "stock/family/goodslineinsert.h"
#include "stock/posting/stockposting.h"

#include <QHash>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>

namespace relia {

inline constexpr int kGoods = 12;
inline constexpr int kWarehouses = 3;

inline QString goodsCode(int i) { return QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')); }
inline QString warehouseName(int i) { return QStringLiteral("%1号仓").arg(i + 1); }

// A witness inside the database: every change of a stock-in's or stock-out's audit or void state
// (the header's update, in the posting's own transaction, after its stock moved) that finds an
// unaudited stock-take of the document's warehouse writes a row into relia_violation.
inline void watchStockTakeLock(kv::Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE relia_violation (djbh VARCHAR(30), ckbh VARCHAR(30))"));
    const QString pending = QStringLiteral("EXISTS (SELECT 1 FROM sp_sppdb p WHERE p.sfsh <> 'Y' AND lower(p.ckbh) = lower(NEW.ckbh))");
    if (db.engine() == kv::Engine::Postgres)
        db.exec(QStringLiteral("CREATE FUNCTION relia_watch() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF %1 THEN "
                               "INSERT INTO relia_violation (djbh, ckbh) VALUES (NEW.djbh, NEW.ckbh); END IF; RETURN NULL; END $$").arg(pending));
    // Every change of a document's or stock-take's audit or void state, so that a worker can tell a
    // modify or delete refused by a state that another operator changed and changed back meanwhile.
    db.exec(QStringLiteral("CREATE TABLE relia_state_change (djbh VARCHAR(30))"));
    if (db.engine() == kv::Engine::Postgres)
        db.exec(QStringLiteral("CREATE FUNCTION relia_note_state() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "INSERT INTO relia_state_change (djbh) VALUES (NEW.djbh); RETURN NULL; END $$"));
    // A trigger `name` on a header for each change of its audit or void state: the function of that
    // name on PostgreSQL; on SQLite, `insert` where `also` holds too.
    auto onStateChange = [&](const QString &name, const char *table, const QString &also, const QString &insert) {
        if (db.engine() == kv::Engine::Postgres)
            db.exec(QStringLiteral("CREATE TRIGGER %1_%2 AFTER UPDATE ON %2 FOR EACH ROW WHEN "
                                   "(OLD.sfsh IS DISTINCT FROM NEW.sfsh OR OLD.sfzf IS DISTINCT FROM NEW.sfzf) EXECUTE FUNCTION %1()")
                        .arg(name, QLatin1String(table)));
        else
            db.exec(QStringLiteral("CREATE TRIGGER %1_%2 AFTER UPDATE ON %2 FOR EACH ROW WHEN (OLD.sfsh IS NOT NEW.sfsh OR OLD.sfzf IS NOT NEW.sfzf)%3 "
                                   "BEGIN %4; END").arg(name, QLatin1String(table), also, insert));
    };
    for (const char *table : {"sp_sppdb", "sp_sprkb", "sp_spckb"})
        onStateChange(QStringLiteral("relia_note_state"), table, QString(), QStringLiteral("INSERT INTO relia_state_change (djbh) VALUES (NEW.djbh)"));
    for (const char *table : {"sp_sprkb", "sp_spckb"})
        onStateChange(QStringLiteral("relia_watch"), table, QStringLiteral(" AND ") + pending,
                      QStringLiteral("INSERT INTO relia_violation (djbh, ckbh) VALUES (NEW.djbh, NEW.ckbh)"));
}

inline void seed(kv::Database &db)
{
    kv::Transaction t(db);
    for (int w = 0; w < kWarehouses; ++w)
        db.exec(QStringLiteral("INSERT INTO sp_ckb (ckbh, ckmc) VALUES (?, ?)"), {QStringLiteral("W%1").arg(w), warehouseName(w)});
    for (int g = 0; g < kGoods; ++g)
        db.exec(QStringLiteral("INSERT INTO sp_spb (spbh, spmc, spdwmc, spcbj, spjj, spsj, spty) VALUES (?, ?, '个', 1.5, 2, 3, 'N')"),
                {goodsCode(g), QStringLiteral("商品%1").arg(g)});
    db.exec(QStringLiteral("INSERT INTO sp_rklbb (rklb) VALUES ('采购入库')"));
    db.exec(QStringLiteral("INSERT INTO sp_cklbb (cklb) VALUES ('销售出库')"));
    db.exec(QStringLiteral("INSERT INTO sp_ryb (rybh, ryxm, ryty) VALUES ('RY01', '张三', 'N')"));
    db.exec(QStringLiteral("INSERT INTO sp_bmb (bmbh, bmmc) VALUES ('0001', '仓储部')"));
    t.commit();
}

inline kv::GoodsRow goodsRow(kv::Database &db, const QString &spbh)
{
    kv::GoodsRow g;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE spbh = ?"), {spbh});
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            g.values.insert(q.record().fieldName(i).toLower(), q.value(i));
    return g;
}

inline kv::DocumentHeaderInput header(const kv::DocumentType &t, int warehouse, const QString &remark = QString())
{
    kv::DocumentHeaderInput in;
    in.date = QDate::currentDate();
    in.handlerCode = QStringLiteral("RY01");
    in.warehouse = warehouseName(warehouse);
    in.typeText = t.code == QLatin1String("sprk") ? QStringLiteral("采购入库") : QStringLiteral("销售出库");
    in.typeItems = {in.typeText};
    in.remark = remark;
    return in;
}

// Saves a new document through the entry form's service; the number, or "" with the message.
inline QString saveDocument(kv::Database &db, const kv::DocumentType &t, int warehouse, const QList<QPair<int, QString>> &lines,
                            QString *message, const QString &remark = QString())
{
    kv::DocumentLines set(db, t);
    for (const auto &l : lines) {
        set.appendLine(kv::GoodsLineInsert::lineFields(t, kv::EntryKind::AddButton, goodsRow(db, goodsCode(l.first)), QStringLiteral("2"), QString()));
        set.edit(set.size() - 1, QStringLiteral("sl"), l.second);
    }
    kv::DocumentSaveService s(db, t);
    const kv::DocumentHeaderInput in = header(t, warehouse, remark);
    kv::CheckedHeader checked;
    const kv::SaveCheck c = s.check(in, set, &checked);
    if (!c.ok) {
        *message = c.message;
        return QString();
    }
    const auto r = s.saveNew(in, checked, set);
    *message = r.message;
    return r.ok ? r.number : QString();
}

// A modify save as the entry form makes it over the stored document: its header as stored then,
// with the warehouse set to `warehouse` (a change when it was another), and the lines: kind 0
// changes the first line's quantity, 1 adds a line of goods `goods`, 2 removes the first line (when
// there are two or more). False with the message when the save was refused; *stale then tells
// whether a line the form loaded was gone by then (another operator's modify took it out).
inline bool modifyDocument(kv::Database &db, const kv::DocumentType &t, const QString &djbh, int warehouse, int kind, int goods,
                           const QString &quantity, QString *message, bool *stale = nullptr)
{
    if (stale)
        *stale = false;
    kv::DocumentHeaderInput opened;
    {
        QSqlQuery h = db.exec(QStringLiteral("SELECT kdrq, jbrbh, ckmc, %1, bz FROM %2 WHERE djbh = ?").arg(t.typeColumn, t.headerTable()), {djbh});
        if (!h.next()) {
            *message = QStringLiteral("no header");
            return false;
        }
        opened.date = kv::dateTimeOf(h.value(0)).date();
        opened.handlerCode = h.value(1).toString();
        opened.warehouse = h.value(2).toString();
        opened.typeText = h.value(3).toString();
        opened.typeItems = {opened.typeText};
        opened.remark = h.value(4).toString();
    }
    QList<QVariantMap> stored;
    QSqlQuery q = db.exec(QStringLiteral("SELECT * FROM %1 WHERE djbh = ? ORDER BY id").arg(t.lineTable()), {djbh});
    while (q.next()) {
        QVariantMap line;
        for (int i = 0; i < q.record().count(); ++i)
            line.insert(q.record().fieldName(i).toLower(), q.value(i));
        stored << line;
    }
    if (stored.isEmpty()) {
        *message = QStringLiteral("no lines");
        return false;
    }
    kv::DocumentLines lines(db, t);
    lines.setDocumentNumber(djbh);
    lines.load(stored);
    if (kind == 1) {
        lines.appendLine(kv::GoodsLineInsert::lineFields(t, kv::EntryKind::ModifyButton, goodsRow(db, goodsCode(goods)), QStringLiteral("2"), djbh));
        lines.edit(lines.size() - 1, QStringLiteral("sl"), quantity);
    } else if (kind == 2 && lines.size() > 1) {
        lines.remove(0);
    } else {
        lines.edit(0, QStringLiteral("sl"), quantity);
    }
    kv::DocumentSaveService s(db, t);
    kv::DocumentHeaderInput in = opened;
    in.warehouse = warehouseName(warehouse);
    kv::CheckedHeader checked;
    const kv::SaveCheck c = s.check(in, lines, &checked);
    if (!c.ok) {
        *message = c.message;
        return false;
    }
    const auto r = s.saveModify(djbh, opened, in, checked, lines);
    *message = r.message;
    if (!r.ok && stale)
        for (const QVariantMap &line : stored)
            if (!db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE id = ?").arg(t.lineTable()), {line.value(QStringLiteral("id"))}).isValid())
                *stale = true;
    return r.ok;
}

// A count over a stock-take's lines as an operator types it: each (line, count) pair counts the
// line at index line % size anew, each goods of `added` without a line gets one, and a line whose
// book is below zero is counted 0 (a count never is). False with the line's message when refused.
inline bool recount(kv::StockTakeLines &lines, const QList<QPair<int, double>> &counts, const QList<QPair<int, double>> &added, QString *message)
{
    try {
        for (int i = 0; i < lines.size(); ++i)
            if (lines.line(i).pdsl < 0)
                lines.edit(i, kv::StockTakeLines::Pdsl, 0.0);
        for (const auto &[row, n] : counts)
            if (lines.size() > 0)
                lines.edit(row % lines.size(), kv::StockTakeLines::Pdsl, n);
        for (const auto &[goods, n] : added) {
            if (lines.locateGoods(goodsCode(goods)) >= 0)
                continue;
            lines.appendLine({{QStringLiteral("spbh"), goodsCode(goods)}, {QStringLiteral("dj"), QStringLiteral("2")}});
            lines.edit(lines.size() - 1, kv::StockTakeLines::Pdsl, n);
        }
    } catch (const kv::LineRefused &e) {
        *message = e.message();
        return false;
    }
    return true;
}

inline kv::DocumentHeaderInput stockTakeHeader(const QString &ckmc)
{
    kv::DocumentHeaderInput in;
    in.date = QDate::currentDate();
    in.handlerCode = QStringLiteral("RY01");
    in.warehouse = ckmc;
    return in;
}

// A new stock-take of the warehouse through the entry form's service: its stock loaded at cost
// price, then recounted. The number, or "" with the message.
inline QString saveStockTake(kv::Database &db, int warehouse, const QList<QPair<int, double>> &counts,
                             const QList<QPair<int, double>> &added, QString *message)
{
    kv::StockTakeService s(db);
    kv::StockTakeLines lines;
    lines.reset(s.loadWarehouse(warehouseName(warehouse), QStringLiteral("1")));
    if (!recount(lines, counts, added, message))
        return QString();
    const kv::DocumentHeaderInput in = stockTakeHeader(warehouseName(warehouse));
    kv::CheckedHeader checked;
    const kv::SaveCheck c = s.check(in, &checked);
    if (!c.ok) {
        *message = c.message;
        return QString();
    }
    const auto r = s.saveNew(in, checked, lines);
    *message = r.message;
    return r.ok ? r.number : QString();
}

// A modify save of a stored stock-take as the modify form makes it: its stored lines recounted.
inline bool modifyStockTake(kv::Database &db, const QString &djbh, const QList<QPair<int, double>> &counts,
                            const QList<QPair<int, double>> &added, QString *message)
{
    const QString ckmc = db.scalar(QStringLiteral("SELECT ckmc FROM sp_sppdb WHERE djbh = ?"), {djbh}).toString();
    if (ckmc.isEmpty()) {
        *message = QStringLiteral("no header");
        return false;
    }
    kv::StockTakeService s(db);
    kv::StockTakeLines lines;
    lines.reset(s.loadDocument(djbh));
    lines.setDocumentNumber(djbh);
    if (!recount(lines, counts, added, message))
        return false;
    const kv::DocumentHeaderInput in = stockTakeHeader(ckmc);
    kv::CheckedHeader checked;
    const kv::SaveCheck c = s.check(in, &checked);
    if (!c.ok) {
        *message = c.message;
        return false;
    }
    const auto r = s.saveModify(djbh, in, in, checked, lines);
    *message = r.message;
    return r.ok;
}

struct Figures {
    qint64 headers = 0, lines = 0, audited = 0, voided = 0, stockRows = 0;
    qint64 stockTakes = 0, stockTakesAudited = 0, stockTakesPending = 0;
    qint64 stockMismatches = 0, duplicateNumbers = 0, duplicateStockRows = 0;
    qint64 headersWithoutLines = 0, linesWithoutHeader = 0, postedWhilePending = 0;
    QStringList problems;  // the first few, for the failure message
    bool clean() const
    {
        return stockMismatches == 0 && duplicateNumbers == 0 && duplicateStockRows == 0 && headersWithoutLines == 0 && linesWithoutHeader == 0
            && postedWhilePending == 0;
    }
    QString text() const
    {
        return QStringLiteral("%1 documents (%2 lines), %3 audited of which %4 voided, %5 stock rows, "
                              "%6 stock-takes (%7 audited and standing, %8 pending); "
                              "stock mismatches %9, duplicate numbers %10, duplicate stock rows %11, headers without lines %12, "
                              "lines without header %13, postings while a stock-take was pending %14")
            .arg(headers).arg(lines).arg(audited).arg(voided).arg(stockRows).arg(stockTakes).arg(stockTakesAudited).arg(stockTakesPending)
            .arg(stockMismatches).arg(duplicateNumbers).arg(duplicateStockRows).arg(headersWithoutLines).arg(linesWithoutHeader)
            .arg(postedWhilePending);
    }
};

inline qint64 count(kv::Database &db, const QString &sql, const QVariantList &p = {}) { return db.scalar(sql, p).toLongLong(); }

// Every invariant over the stock-in, stock-out and stock-take documents and the stock table. An
// audited, unvoided stock-take is the record of what its audit changed (each line's book quantity
// refreshed then, goods without a line added as counted 0), so it adds counted - book per line;
// a reverse-audited or voided one took that back.
inline Figures check(kv::Database &db)
{
    Figures f;
    QHash<QString, double> expected;
    for (const char *code : {"sprk", "spck"}) {
        const kv::DocumentType &t = kv::DocumentTypes::get(QString::fromLatin1(code));
        const QString h = t.headerTable(), l = t.lineTable();
        f.headers += count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(h));
        f.lines += count(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(l));
        f.audited += count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sfsh = 'Y'").arg(h));
        f.voided += count(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE sfzf = 'Y'").arg(h));
        f.duplicateNumbers += count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT lower(djbh) FROM %1 GROUP BY lower(djbh) HAVING COUNT(*) > 1) d").arg(h));
        f.headersWithoutLines += count(db, QStringLiteral("SELECT COUNT(*) FROM %1 h WHERE NOT EXISTS (SELECT 1 FROM %2 l WHERE l.djbh = h.djbh)").arg(h, l));
        f.linesWithoutHeader += count(db, QStringLiteral("SELECT COUNT(*) FROM %2 l WHERE NOT EXISTS (SELECT 1 FROM %1 h WHERE h.djbh = l.djbh)").arg(h, l));
        const double sign = t.stockEffect == kv::StockEffect::Add ? 1 : -1;
        QSqlQuery q = db.exec(QStringLiteral("SELECT l.spbh, h.ckbh, l.kcsl FROM %1 h JOIN %2 l ON l.djbh = h.djbh WHERE h.sfsh = 'Y' AND h.sfzf = 'N'").arg(h, l));
        while (q.next())
            expected[(q.value(0).toString() + QLatin1Char('/') + q.value(1).toString()).toLower()] += sign * q.value(2).toDouble();
    }
    f.stockTakes = count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sppdb"));
    f.stockTakesAudited = count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sppdb WHERE sfsh = 'Y' AND sfzf = 'N'"));
    f.stockTakesPending = count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sppdb WHERE sfsh <> 'Y'"));
    f.duplicateNumbers += count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT lower(djbh) FROM sp_sppdb GROUP BY lower(djbh) HAVING COUNT(*) > 1) d"));
    // A stock-take of a warehouse without stock has no lines; lines never outlive their header.
    f.linesWithoutHeader += count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sppdjlb l WHERE NOT EXISTS (SELECT 1 FROM sp_sppdb h WHERE h.djbh = l.djbh)"));
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT l.spbh, h.ckbh, l.pdsl - l.kcsl FROM sp_sppdb h JOIN sp_sppdjlb l ON l.djbh = h.djbh "
                                             "WHERE h.sfsh = 'Y' AND h.sfzf = 'N'"));
        while (q.next())
            expected[(q.value(0).toString() + QLatin1Char('/') + q.value(1).toString()).toLower()] += q.value(2).toDouble();
    }
    if (db.tableExists(QStringLiteral("relia_violation"))) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT djbh, ckbh FROM relia_violation"));
        while (q.next()) {
            ++f.postedWhilePending;
            if (f.problems.size() < 5)
                f.problems << QStringLiteral("%1 posted into %2 while a stock-take of it was pending").arg(q.value(0).toString(), q.value(1).toString());
        }
    }
    // Numbers are unique across the two types too (they draw from different counters).
    f.duplicateNumbers += count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb a JOIN sp_spckb b ON lower(a.djbh) = lower(b.djbh)"));
    f.duplicateStockRows = count(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT lower(spbh), lower(ckbh) FROM sp_spkcb GROUP BY lower(spbh), lower(ckbh) HAVING COUNT(*) > 1) d"));
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, ckbh, kcsl FROM sp_spkcb"));
    while (q.next()) {
        ++f.stockRows;
        const QString key = (q.value(0).toString() + QLatin1Char('/') + q.value(1).toString()).toLower();
        const double want = expected.take(key);
        if (std::fabs(q.value(2).toDouble() - want) > 1e-6) {
            ++f.stockMismatches;
            if (f.problems.size() < 5)
                f.problems << QStringLiteral("%1: %2 instead of %3").arg(key).arg(q.value(2).toDouble()).arg(want);
        }
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (std::fabs(it.value()) > 1e-6) {
            ++f.stockMismatches;
            if (f.problems.size() < 5)
                f.problems << QStringLiteral("%1: no row for %2").arg(it.key()).arg(it.value());
        }
    return f;
}

// Stock-ins and stock-outs whose warehouse is no longer the one their remark names (the workers'
// saves write it there), and those whose warehouse code and name disagree.
inline qint64 movedDocuments(kv::Database &db)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM sp_sprkb WHERE ckmc <> bz"))
         + count(db, QStringLiteral("SELECT COUNT(*) FROM sp_spckb WHERE ckmc <> bz"));
}
inline qint64 warehouseMismatches(kv::Database &db)
{
    qint64 n = 0;
    for (const char *h : {"sp_sprkb", "sp_spckb"})
        n += count(db, QStringLiteral("SELECT COUNT(*) FROM %1 h LEFT JOIN sp_ckb c ON c.ckbh = h.ckbh WHERE c.ckmc IS NULL OR c.ckmc <> h.ckmc")
                           .arg(QLatin1String(h)));
    return n;
}

// The refusals of a status operation by the document's state, or by a pending stock-take of its
// warehouse: expected when operators race.
inline const QStringList &stateRefusals()
{
    static const QStringList texts = {QStringLiteral("此单据已经审核!"), QStringLiteral("此单据还没有审核,不能进行反审操作!"),
                                      QStringLiteral("此单据已经作废,不能进行反审操作!"),
                                      QStringLiteral("此单据还没有审核,不能作废,如不需要请直接删除!"), QStringLiteral("此单据已经作废!"),
                                      kv::posting::kStockTakeLockText};
    return texts;
}

} // namespace relia
