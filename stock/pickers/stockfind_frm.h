#pragma once
// "查询": the query dialog of the stock picker (Tsp_spkcselect_find_frm) and of the low-stock picker
// (Tsp_kcbjselect_find_frm); the low-stock one has no 仓库名称. Each 确定 replaces the picker's list
// through the callback; the dialog stays open until 退出.

#include "masterdata/goods/picker/spselect_frm.h"
#include "platform/db.h"
#include "stock/pickers/linepickerqueries.h"
#include "stock/pickers/pickerui.h"

#include <functional>

namespace kv {

class StockFindForm : public GoodsFindDialog {
    Q_OBJECT
public:
    using Run = std::function<void(const StockPickerCriteria &)>;  // throws DbError
    StockFindForm(Database &db, bool withWarehouse, Run run, QWidget *parent = nullptr);
    ~StockFindForm() override;
    StockPickerCriteria criteria() const;
public slots:
    void runQuery();  // 确定
    void pickGoods();
protected:
    void confirmed(QObject *) override { runQuery(); }
private:
    Database &m_db;
    bool m_warehouse;
    Run m_run;
    GoodsPickerSlot m_goodsPicker;
};

class Tsp_spkcselect_find_frm : public StockFindForm {
public:
    Tsp_spkcselect_find_frm(Database &db, Run run, QWidget *parent = nullptr) : StockFindForm(db, true, std::move(run), parent)
    {
        setObjectName(QStringLiteral("Tsp_spkcselect_find_frm"));
    }
};

class Tsp_kcbjselect_find_frm : public StockFindForm {
public:
    Tsp_kcbjselect_find_frm(Database &db, Run run, QWidget *parent = nullptr) : StockFindForm(db, false, std::move(run), parent)
    {
        setObjectName(QStringLiteral("Tsp_kcbjselect_find_frm"));
    }
};

} // namespace kv
