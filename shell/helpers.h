#pragma once
// Small routines that many forms share.

#include "platform/db.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace kv {

// One sort marker of a grid column title, in the order the user set it.
struct SortMarker {
    QString field;
    bool up = false;  // the marker points up: descending
};
// The sort text for the grid's markers: "sl DESC, kdrq"; empty removes the sort.
QString SortGridByTitle(const QList<SortMarker> &markers);

// "0.##" for 2 decimals; "0" for anything outside 1..9.
QString DecimalsToMask(int n);
// Formats a value with a mask of that form (trailing decimal zeros dropped).
QString FormatWithMask(double value, const QString &mask);
// The value as the mask shows it, read back: what is stored and computed with.
double RoundWithMask(double value, const QString &mask);
// An amount: the amount mask applied to the masked quantity times the masked price.
double LineAmount(double quantity, double price, const QString &snMask, const QString &djMask,
                  const QString &zeMask);

// An amount in Chinese capital money words.
QString AmountInCapitals(double x);

// The server's clock on the session connection; throws DbError when the server cannot be reached.
QDateTime ServerNow();
QDateTime ServerNow(Database &db);

// The local computer's host name and address, as the log rows record them.
QString LocalHostName();
QString LocalHostAddress();

// The "退出系统" row of the operation log; never fails visibly.
void WriteLogoutLog();
void WriteLogoutLog(Database &db);

} // namespace kv
