#include "stock/adjust/stocktake/stocktakeservice.h"

#include "platform/dbfailure.h"
#include "shell/helpers.h"
#include "shell/session.h"
#include "stock/family/documentnumber.h"
#include "stock/family/goodslineinsert.h"
#include "stock/posting/stocktakereplace.h"
#include "platform/nextrow.h"

namespace kv {

namespace {

const DocumentType &sppd() { return DocumentTypes::get(QStringLiteral("sppd")); }

const QString kLineColumns = QStringLiteral("djbh, spbh, spmc, sptxm, spgg, spdwmc, spflbh, spflmc, qcsl, kcsl, pdsl, sysl, bz, dj, "
                                            "qcje, kcje, pdje, syje");
constexpr int kLineColumnCount = 18;
constexpr int kBatch = 36;  // rows per INSERT: 648 values; binding grows faster than linearly with a statement's values

QString lineFailed(const QString &spbh) { return QStringLiteral("保存商品编号") + spbh + QStringLiteral("时出现错误!"); }

} // namespace

StockTakeService::StockTakeService(Database &db, Clock clock) : m_db(db), m_family(db, sppd(), std::move(clock)) {}

std::vector<StockTakeLine> StockTakeService::loadWarehouse(const QString &ckmc, const QString &priceSource)
{
    // The goods' price column the source names; "4" prices every line at a decimal zero.
    const QString column = GoodsLineInsert::priceColumn(priceSource, QStringLiteral("spcbj"));
    const QString price = column.isEmpty() ? QStringLiteral("0.0") : QStringLiteral("b.") + column;
    // The warehouse's code first, so that its stock rows are found through their warehouse index.
    std::vector<StockTakeLine> out;
    const QVariant ckbh = m_db.scalar(QStringLiteral("SELECT ckbh FROM sp_ckb WHERE %1 LIMIT 1").arg(m_db.dialect().ciEquals(QStringLiteral("ckmc"))),
                                      {ckmc});
    if (!ckbh.isValid())
        return out;
    // Each line under its goods' own code (the stock row's for a goods deleted since).
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT coalesce(b.spbh, a.spbh), a.kcsl, a.qcsl, %1 AS dj, b.spmc, b.spgg, b.spdwmc, b.sptxm, b.spflbh, "
                                           "b.spflmc FROM sp_spkcb a LEFT JOIN sp_spb b ON %2 "
                                           "WHERE kv_fold(a.ckbh) = kv_fold(?) ORDER BY %3")
                                .arg(price, m_db.dialect().ciSame(QStringLiteral("a.spbh"), QStringLiteral("b.spbh")), SqlDialect::ciOrder(QStringLiteral("a.spbh"))),
                            {ckbh});
    if (q.size() > 0)
        out.reserve(q.size());
    while (nextRow(q)) {
        StockTakeLine l;
        l.spbh = q.value(0).toString();
        l.kcsl = q.value(1).toDouble();
        l.qcsl = q.value(2).toDouble();
        l.pdsl = l.kcsl;
        // A goods deleted since its stock row was written, or without the price, has no price.
        const QVariant dj = q.value(3);
        l.priced = !dj.isNull();
        l.dj = dj.toDouble();
        l.kcje = l.pdje = l.kcsl * l.dj;
        l.qcje = l.qcsl * l.dj;
        l.spmc = q.value(4).toString();
        l.spgg = q.value(5).toString();
        l.spdwmc = q.value(6).toString();
        l.sptxm = q.value(7).toString();
        l.spflbh = q.value(8).toString();
        l.spflmc = q.value(9).toString();
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<StockTakeLine> StockTakeService::loadDocument(const QString &djbh)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT id, %1 FROM sp_sppdjlb WHERE kv_fold(djbh) = kv_fold(?) ORDER BY id").arg(kLineColumns), {djbh});
    std::vector<StockTakeLine> out;
    while (nextRow(q)) {
        StockTakeLine l;
        l.id = q.value(0).toLongLong();
        QString *texts[] = {&l.spbh, &l.spmc, &l.sptxm, &l.spgg, &l.spdwmc, &l.spflbh, &l.spflmc};
        for (int i = 0; i < 7; ++i)
            *texts[i] = q.value(2 + i).toString();
        double *numbers[] = {&l.qcsl, &l.kcsl, &l.pdsl, &l.sysl};
        for (int i = 0; i < 4; ++i)
            *numbers[i] = q.value(9 + i).toDouble();
        l.bz = q.value(13).toString();
        l.dj = q.value(14).toDouble();
        double *amounts[] = {&l.qcje, &l.kcje, &l.pdje, &l.syje};
        for (int i = 0; i < 4; ++i)
            *amounts[i] = q.value(15 + i).toDouble();
        out.push_back(std::move(l));
    }
    return out;
}

SaveCheck StockTakeService::check(const DocumentHeaderInput &in, CheckedHeader *checked)
{
    // The family's header checks; the stock-take's lines have no quantity test there.
    const DocumentLines none(m_db, sppd());
    return m_family.check(in, none, checked);
}

StockTakeLine StockTakeService::stored(const StockTakeLine &l) { return StockTakeLines::masked(l); }

QString StockTakeService::writeLines(const QString &djbh, const StockTakeLines &lines)
{
    // The counts are checked again here, inside the transaction, before anything is written.
    for (int i = 0; i < lines.size(); ++i)
        if (RoundWithMask(lines.line(i).pdsl, SystemSettings.sn) < 0)
            return QStringLiteral("商品编号") + lines.line(i).spbh + QStringLiteral("的盘点数量不能小于0!");
    QString row = QStringLiteral("(?") + QStringLiteral(", ?").repeated(kLineColumnCount - 1) + QStringLiteral(")");
    for (int start = 0; start < lines.size(); start += kBatch) {
        const int n = std::min(kBatch, lines.size() - start);
        QVariantList values;
        values.reserve(n * kLineColumnCount);
        for (int i = start; i < start + n; ++i) {
            // A loaded line whose goods has no price cannot be stored until it is edited.
            if (!lines.line(i).priced)
                return lineFailed(lines.line(i).spbh);
            const StockTakeLine s = stored(lines.line(i));
            values << djbh << s.spbh << s.spmc << s.sptxm << s.spgg << s.spdwmc << s.spflbh << s.spflmc << s.qcsl << s.kcsl
                   << s.pdsl << s.sysl << s.bz << s.dj << s.qcje << s.kcje << s.pdje << s.syje;
        }
        QStringList rows;
        for (int i = 0; i < n; ++i)
            rows << row;
        try {
            m_db.exec(QStringLiteral("INSERT INTO sp_sppdjlb (%1) VALUES %2").arg(kLineColumns, rows.join(QStringLiteral(", "))), values);
        } catch (const DbError &e) {
            return dbFailureText(lineFailed(lines.line(start).spbh), e);
        }
    }
    return {};
}

std::vector<qint64> StockTakeService::storedIds(const QString &djbh)
{
    const QList<qint64> ids = storedLineIds(m_db, sppd(), djbh);
    return std::vector<qint64>(ids.cbegin(), ids.cend());
}

QList<QPair<QString, QVariant>> StockTakeService::headerColumns(const DocumentHeaderInput &in, const CheckedHeader &checked,
                                                                const StockTakeLines &lines, const QString &number, const QDateTime &now)
{
    // ze is the 盘点金额 footer.
    return m_family.headerColumns(in, checked, number, lines.sum(StockTakeLines::PdjeSum), now);
}

StockTakeService::Result StockTakeService::saveNew(const DocumentHeaderInput &in, const CheckedHeader &checked, StockTakeLines &lines)
{
    std::vector<qint64> ids;
    const Result r = runSave(m_db, [&](QString &failure) -> QString {
        // Postings into the warehouse wait until this stock-take is committed, and then see it.
        posting::lockWarehouse(m_db, checked.warehouseCode, true);
        QString number;
        DocumentNumber numbers(m_db);
        try {
            number = numbers.issue(sppd());
        } catch (const DbError &e) {
            failure = e.message();
            return {};
        }
        if (const QString failed = writeLines(number, lines); !failed.isEmpty()) {
            failure = failed;
            return {};
        }
        const auto cols = headerColumns(in, checked, lines, number, numbers.drawnAt());
        QVariantList values;
        for (const auto &c : cols)
            values << c.second;
        m_db.exec(QStringLiteral("INSERT INTO sp_sppdb (%1) VALUES (?%2)")
                      .arg(columnNames(cols).join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(cols.size() - 1)),
                  values);
        storeTotalFromLines(m_db, sppd(), number, QStringLiteral("pdje"));
        ids = storedIds(number);
        return number;
    });
    if (r.ok)
        lines.markStored(ids);
    return r;
}

StockTakeService::Result StockTakeService::saveModify(const QString &djbh, const DocumentHeaderInput &opened, const DocumentHeaderInput &in,
                                                      const CheckedHeader &checked, StockTakeLines &lines)
{
    // The counts the save writes are checked again before anything is written; then the family's
    // modify save merges the header and the lines as it does for every type.
    QList<int> written = lines.changedRows();
    written << lines.addedRows();
    for (int row : written) {
        if (RoundWithMask(lines.line(row).pdsl, SystemSettings.sn) < 0)
            return {false, QStringLiteral("商品编号") + lines.line(row).spbh + QStringLiteral("的盘点数量不能小于0!"), {}};
        if (!lines.line(row).priced)
            return {false, sppd().applyError(), {}};
    }
    const Result r = m_family.saveModify(djbh, opened, in, checked, lines);
    if (r.ok)
        lines.markStored();
    return r;
}

} // namespace kv
