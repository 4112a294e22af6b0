#pragma once
// The rows a master list or picker shows, as its dialogs see them: opened from a statement, read
// again, the current row read, rows appended, replaced and removed in place. Staff and partners
// (list and picker alike) keep their rows this way.

#include "platform/grid/listgrid.h"

#include <QPointer>
#include <QVariantMap>

namespace kv {

struct SqlText {
    QString sql;
    QVariantList params;
};

class GridDataset {
public:
    GridDataset(ListGrid *grid, Database &db, QStringList fields)
        : m_grid(grid), m_db(db), m_fields(std::move(fields)) {}
    virtual ~GridDataset() = default;
    Database &db() { return m_db; }
    ListGrid *grid() const { return m_grid; }

    // Replaces the rows by the statement's; throws DbError (the rows are then empty).
    void open(const SqlText &q);
    // Runs the last statement again (after a refused import).
    void reopen();
    SqlText lastQuery() const { return m_last; }
    bool isEmpty() const;
    QVariantMap current() const;  // empty when there is no row
    // Appends rows and makes the last one current.
    void append(const QList<QVariantMap> &rows);
    void append(const QVariantMap &row) { append(QList<QVariantMap>{row}); }
    // Writes the stored row over the current row, which keeps its place.
    void replaceCurrent(const QVariantMap &row);
    void removeCurrent();

protected:
    // After the rows or the current row changed (a partner's contacts follow it).
    virtual void changed() {}
    QPointer<ListGrid> m_grid;
    Database &m_db;

private:
    QStringList m_fields;
    SqlText m_last;
};

} // namespace kv
