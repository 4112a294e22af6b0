#pragma once
// "商品库存信息" (Tsp_spkcselect_frm): the stock rows of the document's warehouse, or of every
// warehouse when it has none; 选中 appends the goods with the stock unit and a price by PriceSource
// (the type's default outside "1".."4"). The target of CallerCode[1] gives the warehouse.

#include "platform/db.h"
#include "stock/pickers/linepick.h"
#include "stock/pickers/linepickerqueries.h"

#include <QDialog>
#include <QHash>

class QCheckBox;

namespace kv {

class ListGrid;

class Tsp_spkcselect_frm : public QDialog {
    Q_OBJECT
public:
    explicit Tsp_spkcselect_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_spkcselect_frm() override;

    LinePick &pick() { return m_pick; }
    ListGrid *grid() const { return m_grid; }
    QWidget *control(const QString &name) const { return m_controls.value(name); }

    // Loading the list for the target of CallerCode[1] (creation: limit 100; 全部: 0). A mode
    // outside the table, or without a bound target, loads nothing.
    void loadForMode(int limit);
    // The opener's reload when the warehouse changed: the first 100 rows of that warehouse.
    void loadWarehouse(const QString &warehouse, int limit);
    void setList(const PickerSql &sql);  // throws DbError

public slots:
    void showAll();      // 全部
    void choose();       // 选中
    void queryDialog();  // 查询&F

private:
    Database &m_db;
    LinePick m_pick{LinePickerKind::Stock};
    ListGrid *m_grid = nullptr;
    QCheckBox *m_continuous = nullptr;
    QHash<QString, QWidget *> m_controls;
};

} // namespace kv
