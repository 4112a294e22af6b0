#pragma once
// The goods list's own target for the goods forms, the link loading that the list and the picker
// do before a modify, and the pickers the goods forms open.

#include "goodsrules.h"
#include "masterdata/goods/picker/goodsforms.h"
#include "platform/grid/listgrid.h"

#include <QPointer>
#include <QVariantMap>
#include <functional>

class QWidget;

namespace kv::goods {

// A target over a goods grid (the list's).
class GridGoodsTarget : public GoodsListTarget {
public:
    GridGoodsTarget(ListGrid *grid, Database &db) : m_grid(grid), m_db(db) {}
    Database &database() override { return m_db; }
    void replaceList(const QString &sql, const QVariantList &params) override;
    QVariantMap currentGoods() const override;
    // Re-reads the stored row and shows it as the current row, appended when the grid lacks it.
    void goodsSaved(const QString &spbh) override;
    // Opens the statement the grid was last opened with again (after a refused import).
    void reopen();
    // The same, its failure thrown (DbError), the grid then empty.
    void readAgain() { replaceList(m_sql, m_params); }
    // Runs after every change of the grid's rows (dependent panes follow the current row).
    std::function<void()> changed;
private:
    QString m_sql;
    QVariantList m_params;
    QPointer<ListGrid> m_grid;
    Database &m_db;
};

// The category picker; true when confirmed, with the code and name (the root gives empty ones).
bool pickCategory(QWidget *parent, QString *code, QString *name);
// The partner picker; true when confirmed, with the partner's code and name.
bool pickPartner(QWidget *parent, QString *code, QString *name);

// Reads the three link and unit sets of a goods, customer links first; false with the message of
// the set that could not be read.
bool loadGoodsLinks(Database &db, const QString &spbh, LinkSet &customers, LinkSet &suppliers, LinkSet &units,
                    QString *message);

} // namespace kv::goods
