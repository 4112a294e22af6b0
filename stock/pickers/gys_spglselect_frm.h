#pragma once
// The supplier- and customer-goods pickers ("供应商--商品关联", "客户--商品关联"): the goods linked to
// the document's partner (PartnerGoodsCall), with the category tree, status filter, quick search,
// stock per warehouse, the goods picker to browse and a query dialog. 选中 appends the goods with
// the link's unit and agreed price. One design; the customer picker differs in its link table.

#include "masterdata/goods/picker/goodslistwindow.h"
#include "platform/db.h"
#include "stock/pickers/linepick.h"
#include "stock/pickers/linepickerqueries.h"
#include "stock/pickers/pickerui.h"

namespace kv {

class PartnerGoodsPicker : public GoodsListWindow {
    Q_OBJECT
public:
    PartnerGoodsPicker(LinePickerKind kind, Database &db, QWidget *parent = nullptr);
    ~PartnerGoodsPicker() override;

    LinePickerKind kind() const { return m_pick.kind(); }
    const PartnerSide &side() const;
    LinePick &pick() { return m_pick; }
    Database &database() { return m_db; }
    // Texts of the customer or supplier side.
    QString partText() const { return partText(kind()); }  // 供应商料号 / 客户料号
    static QString partText(LinePickerKind kind);

    QString listSql() const { return m_sql.sql; }

    // The creation list again, for another partner in PartnerGoodsCall: the first 100 linked goods.
    void loadFirst();
    // Runs a list statement; throws DbError (the list is then empty).
    void setList(const PickerSql &sql);
    // The list query with the partner in PartnerGoodsCall.
    PickerSql listQuery(const PartnerGoodsFilter &f, int limit) const;

public slots:
    void choose();        // 选中
    void showAll();       // 全部
    void filterByTree();  // radio click, tree double-click
    void quickSearch() override;  // 查询&Y
    void browseGoods();   // 商品信息
    void queryDialog();   // 查询&F

protected:
    void treeFilterRequested() override;

private:
    void readFirst();  // throws DbError
    LinePick m_pick;
    PickerSql m_sql;
};

class Tsp_gys_spglselect_frm : public PartnerGoodsPicker {
public:
    explicit Tsp_gys_spglselect_frm(Database &db, QWidget *parent = nullptr)
        : PartnerGoodsPicker(LinePickerKind::Supplier, db, parent) {}
};

class Tsp_kh_spglselect_frm : public PartnerGoodsPicker {
public:
    explicit Tsp_kh_spglselect_frm(Database &db, QWidget *parent = nullptr)
        : PartnerGoodsPicker(LinePickerKind::Customer, db, parent) {}
};

// "查询": the partner pickers' query dialog. Each 确定 replaces the picker's list; it stays open.
class PartnerGoodsFindForm : public GoodsFindDialog {
    Q_OBJECT
public:
    explicit PartnerGoodsFindForm(PartnerGoodsPicker &picker, QWidget *parent = nullptr);
    PartnerGoodsFilter filter() const;
public slots:
    void runQuery();  // 确定
protected:
    void confirmed(QObject *) override { runQuery(); }
private:
    PartnerGoodsPicker &m_picker;
};

class Tsp_gys_spglselectfind_frm : public PartnerGoodsFindForm {
public:
    using PartnerGoodsFindForm::PartnerGoodsFindForm;
};
class Tsp_kh_spglselectfind_frm : public PartnerGoodsFindForm {
public:
    using PartnerGoodsFindForm::PartnerGoodsFindForm;
};

} // namespace kv
