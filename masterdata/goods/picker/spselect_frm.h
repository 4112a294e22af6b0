#pragma once
// The goods picker "商品信息" (Tsp_spselect_frm): goods list with category tree, status filter,
// quick search, stock per warehouse, goods add/modify/delete/query, and 选中 by CallerCode[0].
// Closing only hides it; each opener keeps its own instance (GoodsPickerSlot) and frees it when it
// closes.

#include "masterdata/goods/picker/goodsforms.h"
#include "masterdata/goods/picker/goodslinetarget.h"
#include "masterdata/goods/picker/goodslistwindow.h"
#include "platform/db.h"

#include <memory>

class QLineEdit;
class QToolButton;

namespace kv {

class Tsp_spselect_frm : public GoodsListWindow, public GoodsListTarget {
    Q_OBJECT
public:
    explicit Tsp_spselect_frm(Database &db, QWidget *parent = nullptr);
    ~Tsp_spselect_frm() override;

    // Targets of the document modes: the opener binds its GoodsLineTarget for its modes.
    GoodsPick &pick() { return m_pick; }

    // The barcode search of the entry forms: only the goods whose barcode holds the fragment.
    void showBarcodeMatches(const QString &fragment);

    // GoodsListTarget, for the goods forms opened from here.
    Database &database() override { return m_db; }
    void replaceList(const QString &sql, const QVariantList &params) override;
    QVariantMap currentGoods() const override;
    void goodsSaved(const QString &spbh) override;

public slots:
    void choose();         // 选中
    void showAll();        // 全部
    void quickSearch() override;  // 查询&Y
    void filterByTree();   // radio click, tree double-click
    void addGoods();
    void modifyGoods();
    void deleteGoods();
    void queryGoods();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;
    void treeFilterRequested() override { filterByTree(); }

private:
    void setList(const QString &sql, const QVariantList &params = {});
    GoodsRow currentRow() const;

    GoodsPick m_pick;
    QToolButton *m_choose = nullptr;
};

// An opener's picker: created on first use, kept between uses, freed with the opener.
class GoodsPickerSlot {
public:
    GoodsPickerSlot() = default;
    ~GoodsPickerSlot();
    GoodsPickerSlot(const GoodsPickerSlot &) = delete;
    GoodsPickerSlot &operator=(const GoodsPickerSlot &) = delete;
    Tsp_spselect_frm &get(Database &db, QWidget *opener);
    bool exists() const { return m_picker != nullptr; }
    Tsp_spselect_frm *picker() const { return m_picker.get(); }
    void free();
    // A 商品编号 box's ▼: the picker in mode 5; the picked code goes in `box`. Failures stay silent,
    // leaving the box as it was.
    void pickCodeInto(Database &db, QWidget *opener, QLineEdit *box);
private:
    std::unique_ptr<Tsp_spselect_frm> m_picker;
};

} // namespace kv
