/*
 * Ties a grid to the statement that filled it. The rows live only in the grid's RowSet: an edit
 * writes there through rowsRef, has the grid rebuild its order, then picks the current row and
 * ends in the changed hook. Row numbers are stored positions, not display positions.
 */
#include "griddataset.h"

namespace kv {

void GridDataset::open(const SqlText &q)
{
    m_last = q;
    if (!m_grid)
        return;
    try {
        m_grid->load(m_db, q.sql, q.params);
    } catch (const DbError &) {
        // The grid's own failure path leaves rows without field names; this set still names
        // m_fields. The hook runs before the rethrow, so followers see the empty rows.
        RowSet empty;
        empty.fields = m_fields;
        m_grid->setRows(empty);
        changed();
        throw;
    }
    changed();
}

void GridDataset::reopen()
{
    if (!m_last.sql.isEmpty())
        open(m_last);
}

bool GridDataset::isEmpty() const
{
    return !m_grid || m_grid->rowCount() == 0 || m_grid->currentRow() < 0;
}

QVariantMap GridDataset::current() const
{
    QVariantMap out;
    if (isEmpty())
        return out;
    const int r = m_grid->currentRow();
    for (const QString &f : m_fields)
        out.insert(f, m_grid->value(r, f));
    return out;
}

void GridDataset::append(const QList<QVariantMap> &rows)
{
    if (!m_grid || rows.isEmpty())
        return;
    RowSet &set = m_grid->rowsRef();
    if (set.fields.isEmpty())
        set.fields = m_fields;
    int last = -1;
    for (const QVariantMap &r : rows)
        last = set.append(r);
    m_grid->refreshRows();
    m_grid->setCurrentRow(last);
    changed();
}

void GridDataset::replaceCurrent(const QVariantMap &row)
{
    if (isEmpty())
        return;
    const int r = m_grid->currentRow();
    RowSet &set = m_grid->rowsRef();
    for (auto it = row.begin(); it != row.end(); ++it)
        set.setValue(r, it.key(), it.value());
    m_grid->refreshRows();
    m_grid->setCurrentRow(r);
    changed();
}

void GridDataset::removeCurrent()
{
    if (isEmpty())
        return;
    const int r = m_grid->currentRow();
    m_grid->rowsRef().remove(r);
    m_grid->refreshRows();
    // With 5 rows, removing row 4 selects min(4, 3) = 3, while removing row 1 selects the row that
    // moved into 1.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentRow(qMin(r, m_grid->rowCount() - 1));
    changed();
}

} // namespace kv
