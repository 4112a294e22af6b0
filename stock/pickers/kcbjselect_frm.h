#pragma once
// "库存报警信息" (Tsp_kcbjselect_frm): the goods whose stock over all warehouses is below their lower
// limit, and those with a limit that were never stocked; 选中 appends the goods to the purchase
// document of CallerCode[1] with a price by PriceSource (the purchase price outside "1".."4").

#include "stock/pickers/pickerui.h"

namespace kv {

class Tsp_kcbjselect_frm : public GoodsGridPicker {
    Q_OBJECT
public:
    explicit Tsp_kcbjselect_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_kcbjselect_frm() override;

public slots:
    void showAll() override;      // 全部
    void queryDialog() override;  // 查询&F

private:
    void load(int limit);
};

} // namespace kv
