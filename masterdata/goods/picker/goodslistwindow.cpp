/*
 * Lays out the goods picker's window and supplies the goods columns and the stock column fitting
 * that the goods list uses too. The search button and Enter lead to quickSearch, the status radios
 * and a double-click in the tree to treeFilterRequested. Rows come in through readGoods, and both
 * a new current row and a finished read lead to loadStock. The constructor reads nothing; the tree
 * and the first list come with openWithTree.
 */
#include "masterdata/goods/picker/goodslistwindow.h"
#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/lists/codetree.h"
#include "masterdata/lists/dialogkeys.h"
#include "masterdata/masterlist/masterpane.h"
#include "platform/grid/columnfit.h"
#include "platform/grid/footerstrip.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kv {

using namespace pickerui;

// The order is relied on: both goods windows freeze the first two columns, and the goods list puts
// its footer on the first. The number width serves five columns, so the list's 60 makes 300 pixels
// of prices and limits.
QList<GridColumn> goodsGridColumns(int nameWidth, int numberWidth)
{
    const int n = numberWidth;
    return {column("spbh", "商品编号", 90),   column("spmc", "商品名称", nameWidth), column("spgg", "商品规格", 80),
            column("spflmc", "分类名称", 80), column("spdwmc", "库存单位", 60),
            column("spcbj", "成本价", n, ColumnKind::Price),   column("spjj", "进价", n, ColumnKind::Price),
            column("spsj", "售价", n, ColumnKind::Price),      column("spkcxx", "库存下限", n, ColumnKind::Quantity),
            column("spkcsx", "库存上限", n, ColumnKind::Quantity), column("sptxm", "条形码", 100),
            column("spbz", "备注", 120),      column("spty", "停用", 40)};
}

namespace {

// Keeps the two stock columns filling the pane: the quantity takes what it needs and the name the
// rest. It is a child of the grid and is freed with it.
class StockFit : public QObject {
public:
    explicit StockFit(ListGrid *grid) : QObject(grid), m_grid(grid)
    {
        QTableView *view = grid->view();
        // The viewport is watched rather than the view, since its width is what the columns share
        // and it also shrinks when a scroll bar appears.
        view->viewport()->installEventFilter(this);
        // A quantity column the user widened keeps its width until the grid is sized again.
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical) {
            // Reacting to the quantity column alone keeps fit from chasing itself. Its own change
            // of the quantity comes back here once as fit(false), which finds the width sufficient
            // and sets only the name; the change of the name is ignored.
            if (logical == kQuantity)
                fit(false);
        });
        connect(grid, &ListGrid::widened, this, [this] { fit(true); });
        // Another goods' stock: its own figures size the column.
        connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { fit(true); });
        fit(true);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit(true);
        // The event is only observed; the viewport must still handle its own resize.
        return false;
    }

private:
    static constexpr int kName = 0, kQuantity = 1;
    // `sizeQuantity`: 库存数量 as wide as its title, its figures and its sum need, no wider.
    void fit(bool sizeQuantity)
    {
        QTableView *view = m_grid->view();
        QHeaderView *titles = view->horizontalHeader();
        // Before the columns are set there is nothing to measure.
        if (titles->count() <= kQuantity)
            return;
        int quantity = titles->sectionSizeHint(kQuantity);
        if (sizeQuantity) {
            const auto *footer = m_grid->findChild<FooterStrip *>();
            quantity = std::max({quantity, numberCellsWidth(view, kQuantity), footer ? footer->footerWidth(kQuantity) : 0});
        }
        // A full sizing sets the exact width, the other one only a lower limit. With a title
        // needing 70 and figures needing 95, fit(true) gives 95. If the user then drags the column
        // to 120 it stays, and if he drags it to 40 it goes back to 70.
        if (sizeQuantity ? view->columnWidth(kQuantity) != quantity : view->columnWidth(kQuantity) < quantity)
            view->setColumnWidth(kQuantity, quantity);
        // A viewport of 180 with a quantity of 70 leaves 110 for the name. When less than the
        // header's minimum is left, the minimum holds and the columns run past the viewport.
        const int name = std::max(titles->minimumSectionSize(), view->viewport()->width() - view->columnWidth(kQuantity));
        if (view->columnWidth(kName) != name)
            view->setColumnWidth(kName, name);
    }
    ListGrid *m_grid;
};

} // namespace

// Call it once for each grid, after its columns are set; every call adds another fitter.
void fitStockColumns(ListGrid *stock)
{
    new StockFit(stock);
}

void GoodsListWindow::showEvent(QShowEvent *e)
{
    PickerWindow::showEvent(e);
    // The second search box takes the focus at each show. With fewer than two boxes value(1) gives
    // null and the focus stays where it is.
    if (QLineEdit *name = m_search.value(1))
        name->setFocus(Qt::OtherFocusReason);
}

GoodsListWindow::GoodsListWindow(Database &db, const QString &objectName, const QString &title, const Layout &layout, QWidget *parent)
    : PickerWindow(objectName, title, parent), m_db(db)
{
    tabInReadingOrder(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    PickerBar bar(this, controls(), 4);
    bar.addButtons(layout.buttons);
    bar.layout()->addSpacing(layout.continuousGap);
    m_continuous = bar.addContinuous();
    bar.layout()->addStretch();
    // The position in m_search matters, since showEvent takes entry 1. The object names count from
    // 1, so that entry is Edit2.
    for (int i = 0; i < layout.searches.size(); ++i)
        m_search << bar.addSearch(layout.searches[i].caption, QStringLiteral("Edit%1").arg(i + 1), layout.searches[i].width, this);
    QToolButton *search = bar.addButton({"查询&Y", "SpeedButton20"});
    root->addWidget(bar.widget());

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);

    // Left column: status radio, category tree, stock per warehouse.
    auto *left = new QWidget(this);
    left->setFixedWidth(185);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    auto *radioBox = new QGroupBox(left);
    radioBox->setObjectName(QStringLiteral("RadioGroup1"));
    auto *radioLayout = new QHBoxLayout(radioBox);
    radioLayout->setContentsMargins(4, 2, 4, 2);
    m_status = new QButtonGroup(this);
    const QStringList statusItems{QStringLiteral("正常"), QStringLiteral("停用"), QStringLiteral("全部")};
    for (int i = 0; i < statusItems.size(); ++i) {
        auto *rb = new QRadioButton(statusItems[i], radioBox);
        // The button ids are the positions in the list: 0 正常, 1 停用, 2 全部.
        m_status->addButton(rb, i);
        radioLayout->addWidget(rb);
    }
    // Checked before the signal is connected, and idClicked answers only to clicks, so the preset
    // starts no read.
    m_status->button(0)->setChecked(true);
    addControl(radioBox);
    leftLayout->addWidget(radioBox);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->installEventFilter(this);
    leftLayout->addWidget(m_tree, layout.treeStretch);
    auto *pages = new QTabWidget(left);
    pages->setObjectName(QStringLiteral("PageControl1"));
    // A height of 0 leaves the size of the stock pane to the two stretch factors.
    if (layout.stockHeight > 0)
        pages->setFixedHeight(layout.stockHeight);
    m_stock = new ListGrid(pages);
    m_stock->setObjectName(QStringLiteral("DBGridEh4"));
    m_stock->setColumns(stockColumns(layout.stockNameWidth, layout.stockQuantityWidth));
    fitStockColumns(m_stock);
    pages->addTab(m_stock, QStringLiteral("库存信息"));
    leftLayout->addWidget(pages, layout.stockStretch);
    body->addWidget(left);

    m_goods = new ListGrid(this);
    m_goods->setObjectName(QStringLiteral("DBGridEh1"));
    m_goods->setColumns(layout.columns);
    m_goods->setFrozenColumns(2);
    colourStopped(m_goods);
    m_goods->view()->installEventFilter(this);
    body->addWidget(m_goods, 1);
    root->addLayout(body, 1);

    connect(search, &QToolButton::clicked, this, [this] { quickSearch(); });
    connect(m_status, &QButtonGroup::idClicked, this, [this] { treeFilterRequested(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { treeFilterRequested(); });
    connect(m_goods, &ListGrid::currentRowChanged, this, &GoodsListWindow::loadStock);
}

// Lists every warehouse, also those without a stock row for the goods. The goods condition stands
// inside the subquery because outside it would drop those warehouses from the left join.
// Quantities of 5, NULL and 12 come out as 12, 5, NULL, with equal ones in the order of the
// warehouse code.
void GoodsListWindow::stockStatement(const QString &spbh, QString *sql, QVariantList *params) const
{
    *sql = QStringLiteral("SELECT a.ckmc, b.kcsl FROM sp_ckb a LEFT JOIN (SELECT ckbh, kcsl FROM sp_spkcb WHERE %1) b "
                          "ON %2 ORDER BY CASE WHEN b.kcsl IS NULL THEN 1 ELSE 0 END, b.kcsl DESC, %3")
               .arg(m_db.dialect().ciEquals(QStringLiteral("spbh")), m_db.dialect().ciSame(QStringLiteral("b.ckbh"), QStringLiteral("a.ckbh")),
                    SqlDialect::ciOrder(QStringLiteral("a.ckbh")));
    *params = {spbh};
}

void GoodsListWindow::loadStock()
{
    const int row = m_goods->currentRow();
    // Without a current goods the pane is emptied, so it does not keep the stock of the previous
    // one.
    if (row < 0) {
        m_stock->setRows(RowSet());
        return;
    }
    try {
        QString sql;
        QVariantList params;
        stockStatement(m_goods->value(row, QStringLiteral("spbh")).toString(), &sql, &params);
        m_stock->load(m_db, sql, params);
    } catch (const DbError &) {
        // Left empty.
    }
}

void GoodsListWindow::readGoods(const QString &sql, const QVariantList &params)
{
    // The guard reloads the stock on success and when load throws, while the DbError still reaches
    // the caller. It is needed because the new list may have the same current row number with
    // another goods. loadStock must keep its DbError to itself, since the guard runs in a
    // destructor.
    const auto stock = qScopeGuard([this] { loadStock(); });
    m_goods->load(m_db, sql, params);
}

void GoodsListWindow::openWithTree(const std::function<void()> &readList)
{
    masterlist::openListWithTree(m_tree, m_db, CodeTree::Category, readList, goods::kGoodsLoadFailed, this);
}

bool GoodsListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // For a watched object that is not a line edit the cast gives null, which is not among the
        // search boxes.
        const bool edit = m_search.contains(qobject_cast<QLineEdit *>(watched));
        // Enter is used up here, so it does not go on to press a button of the window.
        if (edit && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            quickSearch();
            return true;
        }
        // Escape from a search box, the tree or the goods grid leaves the picker without a choice;
        // keys not handled here go to the base class.
        if (k->key() == Qt::Key_Escape && (edit || watched == m_tree || watched == m_goods->view())) {
            reject();
            return true;
        }
    }
    return PickerWindow::eventFilter(watched, event);
}

} // namespace kv
