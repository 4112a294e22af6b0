/*
 * Shows the goods whose stock is under their lower limit, in a grid whose picking is left to the
 * base class. The first rows, the full list and the dialog's results all come from
 * LinePickerQueries::lowStock and reach the grid through setList; they differ in criteria and row
 * limit.
 */
#include "stock/pickers/kcbjselect_frm.h"

#include "platform/dialogs.h"
#include "stock/pickers/stockfind_frm.h"

#include <QFrame>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv {

using pickerui::column;

Tsp_kcbjselect_frm::Tsp_kcbjselect_frm(Database &db, QWidget *parent)
    : GoodsGridPicker(LinePickerKind::LowStock, db, QStringLiteral("Tsp_kcbjselect_frm"), QStringLiteral("库存报警信息"), parent)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    pages->setDocumentMode(true);
    auto *tab = new QWidget(pages);
    tab->setObjectName(QStringLiteral("TabSheet1"));
    auto *tl = new QVBoxLayout(tab);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    auto *bevel = new QFrame(tab);
    bevel->setObjectName(QStringLiteral("Bevel2"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    tl->addWidget(bevel);
    // The first name in each column must match a result column of lowStock, such as sumkcsl for
    // the summed stock. The grid has to exist before load() below fills it.
    build(tab, tl, {"SpeedButton3", "SpeedButton2", "SpeedButton6", "DBGridEh1"},
          {column("spbh", "商品编号", 85), column("spmc", "商品名称", 120), column("spgg", "商品规格", 75),
           column("spflmc", "分类名称", 75), column("spdwmc", "库存单位", 60),
           column("sumkcsl", "库存数量", 70, ColumnKind::Quantity), column("spkcxx", "库存下限", 65, ColumnKind::Quantity),
           column("spkcsx", "库存上限", 65, ColumnKind::Quantity), column("sptxm", "条形码", 95),
           column("spbz", "备注", 120), column("spty", "停用", 40)});
    pages->addTab(tab, QStringLiteral("     库存数量小于库存下限     "));
    root->addWidget(pages);

    load(100);
}

Tsp_kcbjselect_frm::~Tsp_kcbjselect_frm() = default;

// A limit of 0 leaves out the LIMIT clause. The error is caught here because the constructor calls
// this too: an escaping DbError would abort construction, whereas now the window still opens.
void Tsp_kcbjselect_frm::load(int limit)
{
    try {
        setList(LinePickerQueries::lowStock(m_db.dialect(), LowStockCriteria(), limit));
    } catch (const DbError &e) {
        // No message of its own: the error's text, as the default error display shows it.
        showInfo(e.message(), this);
    }
}

void Tsp_kcbjselect_frm::showAll()
{
    load(0);
}

void Tsp_kcbjselect_frm::queryDialog()
{
    // The callback captures this window, which outlives the stack-allocated dialog. It searches
    // without a row limit and does not catch DbError, so a failure surfaces in the dialog code
    // that invoked it.
    Tsp_kcbjselect_find_frm find(m_db, [this](const LowStockCriteria &c) { setList(LinePickerQueries::lowStock(m_db.dialect(), c, 0)); },
                                 this);
    find.exec();
}

} // namespace kv
