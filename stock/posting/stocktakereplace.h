#pragma once
// StockTakeReplace: the stock-take's audit replaces its warehouse's stock by the counted quantities;
// reverse audit and void take that change back from the current stock. And the warehouse lock that
// makes a stock-take and the stock-in/stock-out postings of its warehouse wait for each other.
//
// Audit, in the operation's transaction: every line's book and opening quantity is refreshed from
// its stock row (with its difference and amounts), every goods that holds a stock row in the
// warehouse but has no line gets one counted 0, then the warehouse's rows are deleted and one row per
// line of the count is written with kcsl = qcsl = R(pdsl), a goods counted 0 included; a goods left
// out of the count keeps no row (the line the audit added for it gets one only at a later audit of
// the same document, as one of its lines). So the document holds exactly what the audit changed, and
// reverse audit and void set each row to R(R(current) - R(pdsl) + R(kcsl)) with qcsl back to the
// line's, keeping whatever was posted after the audit.

#include "stock/posting/stockposting.h"

namespace kv::posting {

class StockTakeReplace : public StockEffectStrategy {
public:
    // Its own unaudited state never blocks it.
    bool honoursStockTakeLock() const override { return false; }
    void post(Database &db, const DocumentType &type, Op op, const HeaderState &header) override;
    void postGoodsByGoods(Database &db, const DocumentType &type, Op op, const HeaderState &header) override;

    // The steps, for the benchmark and the tests. priceSource: the price of the goods added as
    // counted 0 ("1".."4" as the entry settings name it). Returns the id of the last line the
    // document held before the goods were added (0: none).
    static qint64 refreshAndComplete(Database &db, const QString &djbh, const QString &ckbh, const QString &priceSource);
    // The warehouse's rows replaced by the lines up to lastCounted. goodsByGoods: the rows written
    // line by line in id order (see postGoodsByGoods).
    static void replaceStock(Database &db, const QString &djbh, const QString &ckbh, qint64 lastCounted, bool goodsByGoods = false);
    static void takeBack(Database &db, const QString &djbh, const QString &ckbh, bool goodsByGoods = false);

private:
    static void write(Database &db, const DocumentType &type, Op op, const HeaderState &header, bool goodsByGoods);
};

// Holds the warehouse row of sp_ckb until the transaction ends: exclusively for whatever creates or
// replaces a stock-take of it (save, audit, reverse audit, void), shared for a posting into it. On
// SQLite the transaction's write lock already serialises every writer.
void lockWarehouse(Database &db, const QString &ckbh, bool exclusive);

// StockTakeLock inside a posting's transaction: waits for a stock-take of the warehouse being saved
// elsewhere, then tells whether an unaudited one exists.
bool stockTakeLockHolds(Database &db, const QString &ckbh);

} // namespace kv::posting
