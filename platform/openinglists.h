#pragma once
// The lists a form's boxes offer when it opens: warehouses, stock-in and stock-out types, units,
// settlement methods. A box offers its list read whole or not at all, and a form whose list cannot
// be read does not stay open: the failure is told as the opening's ("打开窗口时出现错误!" and the
// cause below it) and the form closes, as one whose other opening reads fail does; the form it was
// opened from goes on. Read before the form shows, the failure is told when it shows; read while it
// shows, at once. One failure is told per opening, the first.

#include "platform/db.h"

#include <QStringList>
#include <QVariantList>

class QWidget;

namespace kv {

// The first column of `sql`'s rows, for a box of the dialog `on` belongs to (`on` may be the dialog
// itself). A failed read gives no rows and closes that dialog as above.
QStringList openingList(QWidget *on, Database &db, const QString &sql, const QVariantList &params = {});

// Whether a list of `form`'s opening (the one showing or about to show) could not be read: the
// form is closing, and reads nothing more for this opening (openingList reads no other list).
bool openingFailed(const QWidget *form);

} // namespace kv
