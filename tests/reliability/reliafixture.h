#pragma once
// Shared pieces of the reliability tests: a small account set whose goods and warehouses every
// worker shares, a stock document saved through the document service, and the invariants that must
// hold whatever happened: stock equals the audited, unvoided lines, unique numbers and stock rows,
// no header without lines nor lines without a header.

#include "platform/db.h"
#include "shell/session.h"
#include "stock/docs/documentsave.h"
#include "stock/family/documenttype.h"
#include "stock/family/goodslineinsert.h"

#include <QHash>
#include <QSqlRecord>
#include <QStringList>
#include <cmath>

namespace relia {

inline constexpr int kGoods = 12;
inline constexpr int kWarehouses = 3;

inline QString goodsCode(int i) { return QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')); }
inline QString warehouseName(int i) { return QStringLiteral("%1号仓").arg(i + 1); }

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

// A modify save as the entry form makes it over the stored lines: kind 0 changes the first line's
// quantity, 1 adds a line of goods `goods`, 2 removes the first line (when there are two or more).
// False with the message when the save was refused.
inline bool modifyDocument(kv::Database &db, const kv::DocumentType &t, const QString &djbh, int warehouse, int kind, int goods,
                           const QString &quantity, QString *message)
{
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
    const kv::DocumentHeaderInput in = header(t, warehouse);
    kv::CheckedHeader checked;
    const kv::SaveCheck c = s.check(in, lines, &checked);
    if (!c.ok) {
        *message = c.message;
        return false;
    }
    const auto r = s.saveModify(djbh, in, checked, lines);
    *message = r.message;
    return r.ok;
}

struct Figures {
    qint64 headers = 0, lines = 0, audited = 0, voided = 0, stockRows = 0;
    qint64 stockMismatches = 0, duplicateNumbers = 0, duplicateStockRows = 0;
    qint64 headersWithoutLines = 0, linesWithoutHeader = 0;
    QStringList problems;  // the first few, for the failure message
    bool clean() const
    {
        return stockMismatches == 0 && duplicateNumbers == 0 && duplicateStockRows == 0 && headersWithoutLines == 0 && linesWithoutHeader == 0;
    }
    QString text() const
    {
        return QStringLiteral("%1 documents (%2 lines), %3 audited of which %4 voided, %5 stock rows; "
                              "stock mismatches %6, duplicate numbers %7, duplicate stock rows %8, headers without lines %9, lines without header %10")
            .arg(headers).arg(lines).arg(audited).arg(voided).arg(stockRows).arg(stockMismatches).arg(duplicateNumbers)
            .arg(duplicateStockRows).arg(headersWithoutLines).arg(linesWithoutHeader);
    }
};

inline qint64 count(kv::Database &db, const QString &sql, const QVariantList &p = {}) { return db.scalar(sql, p).toLongLong(); }

// Every invariant over the stock-in and stock-out documents and the stock table.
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

// The refusals of a status operation by the document's state: expected when operators race.
inline const QStringList &stateRefusals()
{
    static const QStringList texts = {QStringLiteral("此单据已经审核!"), QStringLiteral("此单据还没有审核,不能进行反审操作!"),
                                      QStringLiteral("此单据已经作废,不能进行反审操作!"),
                                      QStringLiteral("此单据还没有审核,不能作废,如不需要请直接删除!"), QStringLiteral("此单据已经作废!")};
    return texts;
}

} // namespace relia
