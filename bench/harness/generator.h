#pragma once
// A large, realistic account set for the benchmarks: goods with extra units, partners with
// contacts, warehouses, staff, departments and two years of documents of every type in the shares a
// trading business writes them, with lines, numbers, statuses and counters as the saves and audits
// leave them; a stock-take of every warehouse at each year's end. The stock table holds exactly what
// the audited, unvoided stock-ins, stock-outs and stock-takes posted (stock-outs never take more than
// the warehouse holds). Rows go in through reused multi-row prepared inserts inside one transaction.

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <functional>

namespace kvbench {

struct GenerateSize {
    int goods = 50000;
    int partners = 2000;
    int contactsPerPartner = 2;
    int warehouses = 20;
    int staff = 500;
    int headers = 200000;   // spread over every document type that posts or records goods
    int linesPerHeader = 10;  // on average; each document has 1 .. 2*average-1 lines
    QDate lastDay;          // the newest document date (default: the last day of the previous month)
    int days = 730;
    // The full size times the factor, never below a handful of each.
    static GenerateSize scaled(double factor);
};

struct GenerateResult {
    qint64 goods = 0, units = 0, partners = 0, contacts = 0, warehouses = 0, staff = 0;
    qint64 headers = 0, lines = 0, stockRows = 0, audited = 0, voided = 0, stockTakes = 0;
    QStringList types;  // the document types generated
};

// Fills an empty account set; throws kv::DbError (nothing is kept then). `progress` receives a
// short text per stage.
GenerateResult generate(kv::Database &db, const GenerateSize &size,
                        const std::function<void(const QString &)> &progress = {});

// Rows of sp_spkcb whose kcsl differs from what the audited, unvoided stock-ins, stock-outs and
// stock-takes say, plus quantities posted into no stock row; 0 when the stock matches the documents.
qint64 stockMismatches(kv::Database &db);

} // namespace kvbench
