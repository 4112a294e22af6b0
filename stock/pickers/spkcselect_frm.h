#pragma once
// "商品库存信息" (Tsp_spkcselect_frm): the stock rows of the document's warehouse, or of every
// warehouse when it has none; 选中 appends the goods with the stock unit and a price by PriceSource
// (the type's default outside "1".."4"). The target of CallerCode[1] gives the warehouse.

#include "stock/pickers/pickerui.h"

namespace kv {

class Tsp_spkcselect_frm : public GoodsGridPicker {
    Q_OBJECT
public:
    explicit Tsp_spkcselect_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_spkcselect_frm() override;

    // Loading the list for the target of CallerCode[1] (creation: limit 100; 全部: 0). A mode
    // outside the table, or without a bound target, loads nothing.
    void loadForMode(int limit);
    // The opener's reload when the warehouse changed: the first 100 rows of that warehouse.
    void loadWarehouse(const QString &warehouse, int limit);

public slots:
    void showAll() override;      // 全部
    void queryDialog() override;  // 查询&F
};

} // namespace kv
