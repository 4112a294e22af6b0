#pragma once
// How every read of rows steps through them.

#include <QSqlQuery>

namespace kv {

// The next row of a read, false at its end. Every loop over a read's rows steps through here: a read
// that fails partway (a damaged page, a value that cannot be computed, the session ended or the
// connection lost after the first rows) throws the failure as DbError (db.h), as a failed statement
// does, instead of ending as if its rows were all there were.
bool nextRow(QSqlQuery &q);

} // namespace kv
