#pragma once
// Small fixtures of the posting tests: stored headers and lines of any document type, stock rows.

#include "platform/db.h"
#include "stock/family/documenttype.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace postingtest {

struct LineSpec {
    QString spbh;
    QVariant kcsl;  // null for a line whose quantity is missing
};

// A header in the given state (sfsh, sfzf) with its lines; stock documents also get the warehouse.
inline void addDocument(kv::Database &db, const kv::DocumentType &t, const QString &djbh, const QString &ckbh,
                        const QList<LineSpec> &lines, const QString &sfsh = QStringLiteral("N"),
                        const QString &sfzf = QStringLiteral("N"))
{
    const QDateTime day(QDate(2025, 3, 10), QTime());
    const bool stock = t.lineLayout == kv::LineLayout::Stock;
    if (t.stockEffect != kv::StockEffect::None)
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf, ckbh, ckmc, ze) VALUES (?, ?, ?, ?, ?, ?, ?, 0)").arg(t.headerTable()),
                {djbh, day, day, sfsh, sfzf, ckbh, QStringLiteral("仓库") + ckbh});
    else
        db.exec(QStringLiteral("INSERT INTO %1 (djbh, kdrq, czrq, sfsh, sfzf) VALUES (?, ?, ?, ?, ?)").arg(t.headerTable()),
                {djbh, day, day, sfsh, sfzf});
    for (const LineSpec &l : lines) {
        if (stock)
            db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, sl, dj, je, kcdw, kcsl) VALUES (?, ?, ?, 1, ?, '个', ?)").arg(t.lineTable()),
                    {djbh, l.spbh, l.kcsl.isNull() ? QVariant(1.0) : l.kcsl, l.kcsl.isNull() ? QVariant(1.0) : l.kcsl,
                     l.kcsl.isNull() ? QVariant(QMetaType(QMetaType::Double)) : l.kcsl});
        else if (t.lineLayout == kv::LineLayout::StockTake)
            db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, pdsl) VALUES (?, ?, ?)").arg(t.lineTable()), {djbh, l.spbh, l.kcsl});
        else
            db.exec(QStringLiteral("INSERT INTO %1 (djbh, spbh, sl, dj, je) VALUES (?, ?, ?, 1, ?)").arg(t.lineTable()),
                    {djbh, l.spbh, l.kcsl, l.kcsl});
    }
}

// kcsl of the (spbh, ckbh) row; -1e99 when there is none.
inline double stock(kv::Database &db, const QString &spbh, const QString &ckbh, double *qcsl = nullptr)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT kcsl, qcsl FROM sp_spkcb WHERE lower(spbh) = lower(?) AND lower(ckbh) = lower(?)"),
                          {spbh, ckbh});
    if (!q.next())
        return -1e99;
    if (qcsl)
        *qcsl = q.value(1).toDouble();
    return q.value(0).toDouble();
}

inline void setStock(kv::Database &db, const QString &spbh, const QString &ckbh, double kcsl, double qcsl = 0)
{
    db.exec(QStringLiteral("INSERT INTO sp_spkcb (spbh, ckbh, kcsl, qcsl) VALUES (?, ?, ?, ?)"), {spbh, ckbh, kcsl, qcsl});
}

// A quantity as its short decimal ("0.3"), or, when the stored double is not exactly that decimal's,
// with all its digits after it ("0.3~0.30000000000000004"): binary residue never hides.
inline QString quantityText(double v)
{
    const QString shortText = QString::number(v, 'g', 12);
    return shortText.toDouble() == v ? shortText : shortText + QLatin1Char('~') + QString::number(v, 'g', 17);
}

// Every stock row as "spbh/ckbh=kcsl/qcsl", for comparing before and after.
inline QStringList stockRows(kv::Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT spbh, ckbh, kcsl, qcsl FROM sp_spkcb ORDER BY spbh, ckbh"));
    while (q.next())
        out << QStringLiteral("%1/%2=%3/%4").arg(q.value(0).toString(), q.value(1).toString(), quantityText(q.value(2).toDouble()),
                                                 quantityText(q.value(3).toDouble()));
    return out;
}

// Makes every write of a stock row of goods `spbh` (a fixed test code) fail, as a full disk or a
// server error would, until dropStockRowFailure.
inline void failStockRowsOf(kv::Database &db, const QString &spbh)
{
    if (db.engine() == kv::Engine::Sqlite) {
        for (const char *event : {"INSERT", "UPDATE"})
            db.exec(QStringLiteral("CREATE TRIGGER kv_fail_%1 BEFORE %1 ON sp_spkcb WHEN NEW.spbh = '%2' BEGIN SELECT RAISE(ABORT, 'forced'); END")
                        .arg(QString::fromLatin1(event), spbh));
    } else {
        db.exec(QStringLiteral("CREATE FUNCTION kv_fail_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF NEW.spbh = '%1' THEN "
                               "RAISE EXCEPTION 'forced'; END IF; RETURN NEW; END $$").arg(spbh));
        db.exec(QStringLiteral("CREATE TRIGGER kv_fail BEFORE INSERT OR UPDATE ON sp_spkcb FOR EACH ROW EXECUTE FUNCTION kv_fail_row()"));
    }
}

inline void dropStockRowFailure(kv::Database &db)
{
    if (db.engine() == kv::Engine::Sqlite) {
        db.exec(QStringLiteral("DROP TRIGGER kv_fail_INSERT"));
        db.exec(QStringLiteral("DROP TRIGGER kv_fail_UPDATE"));
    } else {
        db.exec(QStringLiteral("DROP TRIGGER kv_fail ON sp_spkcb"));
        db.exec(QStringLiteral("DROP FUNCTION kv_fail_row()"));
    }
}

// The status columns of a header, joined with "|".
inline QString headerStamp(kv::Database &db, const kv::DocumentType &t, const QString &djbh)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT sfsh, sfzf, shrbh, shrxm, shrq, zfrbh, zfrxm, zfrq FROM %1 WHERE djbh = ?").arg(t.headerTable()), {djbh});
    if (!q.next())
        return QStringLiteral("<none>");
    QStringList parts;
    for (int i = 0; i < 8; ++i) {
        const QVariant v = q.value(i);
        parts << (v.isNull() ? QStringLiteral("-") : (i == 4 || i == 7) ? QStringLiteral("t") : v.toString());
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace postingtest
