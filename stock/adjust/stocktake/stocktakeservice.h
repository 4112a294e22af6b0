#pragma once
// The stock-take's own services: loading a warehouse's stock as a new count in one of the four price
// variants, and the add and modify saves. The checks of the header are the family's
// (DocumentSaveService); the number is DocumentNumber's; the lines go in with multi-row statements so
// that a warehouse of 100,000 goods saves in one short transaction.

#include "stock/adjust/stocktake/stocktakelines.h"
#include "stock/docs/documentsave.h"

#include <QString>
#include <vector>

namespace kv {

class StockTakeService {
public:
    using Clock = DocumentSaveService::Clock;
    explicit StockTakeService(Database &db, Clock clock = {});

    // Every stock row of the warehouse (by name) as a line counted as booked, in goods-code order,
    // priced by the price source ("1" cost, "2" purchase, "3" sale, "4" zero; other values cost).
    // Throws DbError.
    std::vector<StockTakeLine> loadWarehouse(const QString &ckmc, const QString &priceSource);
    // The stored lines of a stock-take, in line order. Throws DbError.
    std::vector<StockTakeLine> loadDocument(const QString &djbh);

    // The header checks of the save in their order (staff member, warehouse); `checked` receives
    // the looked-up name and warehouse code.
    SaveCheck check(const DocumentHeaderInput &in, CheckedHeader *checked);

    using Result = DocumentSaveService::Result;
    // A new stock-take: number, lines and header in one transaction. On success the lines are
    // marked stored with their new ids.
    Result saveNew(const DocumentHeaderInput &in, const CheckedHeader &checked, StockTakeLines &lines);
    // A saved, unaudited stock-take through the family's modify save: the header columns changed
    // against `opened` (the header as the form opened it), the lines changed, removed and added.
    Result saveModify(const QString &djbh, const DocumentHeaderInput &opened, const DocumentHeaderInput &in, const CheckedHeader &checked,
                      StockTakeLines &lines);

    // A line as the save stores it: every value through its mask.
    static StockTakeLine stored(const StockTakeLine &l);

private:
    QString writeLines(const QString &djbh, const StockTakeLines &lines);  // "" or the message
    std::vector<qint64> storedIds(const QString &djbh);
    QList<QPair<QString, QVariant>> headerColumns(const DocumentHeaderInput &in, const CheckedHeader &checked,
                                                  const StockTakeLines &lines, const QString &number,
                                                  const QDateTime &now);
    Database &m_db;
    DocumentSaveService m_family;
};

} // namespace kv
