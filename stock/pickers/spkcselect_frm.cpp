/*
 * Fills the goods grid with stock rows, by warehouse or by the criteria of a query dialog. The
 * constructor builds the widgets but loads nothing, so the opener must follow it with a load.
 * loadForMode() goes from the global mode to the bound target and its warehouse, then hands over
 * to loadWarehouse().
 */
#include "stock/pickers/spkcselect_frm.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "shell/session.h"
#include "stock/pickers/stockfind_frm.h"

#include <QVBoxLayout>

namespace kv {

using pickerui::column;

Tsp_spkcselect_frm::Tsp_spkcselect_frm(Database &db, QWidget *parent)
    : GoodsGridPicker(LinePickerKind::Stock, db, QStringLiteral("Tsp_spkcselect_frm"), QStringLiteral("商品库存信息"), parent)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Column order matters: build() puts the footer on the first column and freezes the first two,
    // here the goods code and name.
    build(this, root, {"SpeedButton6", "SpeedButton5", "SpeedButton7", "DBGridEh2"},
          {column("spbh", "商品编号", 85), column("spmc", "商品名称", 120), column("spgg", "商品规格", 75),
           column("spflmc", "分类名称", 75), column("spdwmc", "库存单位", 60),
           column("sumkcsl", "库存数量", 70, ColumnKind::Quantity), column("ckmc", "仓库名称", 85),
           column("spkcxx", "库存下限", 65, ColumnKind::Quantity), column("spkcsx", "库存上限", 65, ColumnKind::Quantity),
           column("sptxm", "条形码", 95), column("spbz", "备注", 120), column("spty", "停用", 40)});
}

Tsp_spkcselect_frm::~Tsp_spkcselect_frm() = default;

void Tsp_spkcselect_frm::loadWarehouse(const QString &warehouse, int limit)
{
    try {
        setList(LinePickerQueries::stockRows(m_db.dialect(), warehouse, limit));
    } catch (const DbError &e) {
        // The error ends here, so the guard in openStock() sees no failure and the picker is still
        // shown.
        showDbFailure(QStringLiteral("加载商品库存信息时出现错误!"), e, this);
    }
}

void Tsp_spkcselect_frm::loadForMode(int limit)
{
    const int mode = CallerCode.CallerCode[1];
    const LinePickMode m = LinePickModes::find(LinePickerKind::Stock, mode);
    LinePickTarget *t = m_pick.target(mode);
    if (!m.valid() || !t)
        return;
    loadWarehouse(t->warehouseName(), limit);
}

void Tsp_spkcselect_frm::showAll()
{
    loadForMode(0);
}

void Tsp_spkcselect_frm::queryDialog()
{
    // The callback lets DbError through on purpose: runQuery() reports it over the dialog.
    Tsp_spkcselect_find_frm find(m_db, [this](const StockPickerCriteria &c) { setList(LinePickerQueries::stockRowsFind(m_db.dialect(), c)); },
                                 this);
    find.exec();
}

} // namespace kv
