/*
 * Builds the goods list window and keeps its side panes in step with one main grid. The opening
 * read, 全部, the status and tree filter, the quick search and the query form all put their rows in
 * through m_target, which remembers the last statement so that it can be read again. The spbh of
 * the current row then drives currentChanged, which reads the stock grid and the link tab on show.
 * Deleting and importing change the grid's rows directly and call currentChanged themselves. The
 * end of the code registers the window and the goods forms for the menu and the picker.
 */
#include "sp_frm.h"
#include "platform/dbfailure.h"
#include "registergoods.h"
#include "goodsdr_frm.h"
#include "goodsedit_frm.h"
#include "goodsfind_frm.h"
#include "goodslinktabs.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "masterdata/masterlist/masterlistform.h"
#include "masterdata/masterlist/masterpane.h"
#include "platform/focus.h"
#include "platform/grid/listgrid.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridkit.h"
#include "masterdata/goods/picker/goodslistwindow.h"
#include "shell/gridkit/pickerwindow.h"
#include "shell/gridkit/toolrow.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::goods {

namespace {

using namespace pickerui;

QList<GridColumn> listColumns()
{
    QList<GridColumn> cols = goodsGridColumns(140, 60);
    // The footer goes on column 0, which is 商品编号 as long as goodsGridColumns keeps its order.
    countFooters(cols[0]);
    return cols;
}

} // namespace

// The order of the steps matters: the grids and the tree come first, then m_target with its
// callback, then the connections, and openList last, because the first read already goes through
// all of them.
Tsp_sp_frm::Tsp_sp_frm(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("sp_sp_frm"));
    setWindowTitle(QStringLiteral("商品信息"));
    setWithoutBorderIcons(this);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);

    auto *bar = new QToolBar(this);
    addTo(bar);
    overflowMenu(bar);
    // The quick search at the bar's right end, or on a row of its own in a narrow window: never in
    // the bar's overflow, since the list opens in 商品名称%.
    auto *strip = new SearchStrip(0, this);
    strip->layout()->setContentsMargins(8, 0, 0, 0);  // off the window's edge when it stands on its own row
    auto searchBox = [&](const QString &caption) {
        auto *label = new QLabel(caption + QStringLiteral(" "), strip);
        auto *e = new QLineEdit(strip);
        e->setFixedWidth(100);
        strip->addBox(label, e);
        return e;
    };
    codeSearch = searchBox(QStringLiteral("商品编号"));
    nameSearch = searchBox(QStringLiteral(" 商品名称%"));
    barcodeSearch = searchBox(QStringLiteral(" 条形码%"));
    searchButton = new QToolButton(strip);
    searchButton->setText(QStringLiteral("查询&Y"));
    searchButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    searchButton->setAutoRaise(true);
    noFocus({searchButton});  // Enter in the boxes searches; the focus stays there
    strip->addButton(searchButton);
    auto *row = new ToolRow(bar, this);
    row->setSearch(strip);
    lay->addWidget(row);

    auto *split = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(split, 1);

    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    // The form owns the choice; the three public radio pointers below only point into it.
    m_status = std::make_unique<masterlist::StatusChoice>(left);
    inUseRadio = m_status->inUse;
    stoppedRadio = m_status->stopped;
    allRadio = m_status->all;
    ll->addWidget(m_status->box);
    auto *leftSplit = new QSplitter(Qt::Vertical, left);
    tree = new QTreeWidget(leftSplit);
    tree->setHeaderHidden(true);
    stockTabs = new QTabWidget(leftSplit);
    stockGrid = new ListGrid(stockTabs);
    stockGrid->setColumns(stockColumns(100, 80));
    // Called after setColumns, since the fitting measures the headers at once and does nothing
    // with fewer than two columns.
    fitStockColumns(stockGrid);
    stockTabs->addTab(stockGrid, QStringLiteral("库存信息"));
    leftSplit->setStretchFactor(0, 3);
    leftSplit->setStretchFactor(1, 2);
    ll->addWidget(leftSplit, 1);

    auto *rightSplit = new QSplitter(Qt::Vertical, split);
    goodsGrid = new ListGrid(rightSplit);
    goodsGrid->setColumns(listColumns());
    // 商品编号 and 商品名称 stay in sight while the grid scrolls sideways.
    goodsGrid->setFrozenColumns(2);
    colourStopped(goodsGrid);
    // The saved column layout (table/spxx), written back when the form closes; 导出, 网格列, 打印.
    m_kit = new ListKit(this, goodsGrid, QStringLiteral("spxx"), QStringLiteral("商品信息"), 2);
    m_print = m_kit->addPrint(printButton, QStringLiteral("spxx"), QStringLiteral("商品"));
    // Kept as members because the rights are attached to these two actions further down.
    printAction = m_print->printAction();
    designAction = m_print->designAction();
    linkTabs = new QTabWidget(rightSplit);
    customerGrid = new ListGrid(linkTabs);
    supplierGrid = new ListGrid(linkTabs);
    unitGrid = new ListGrid(linkTabs);
    customerGrid->setColumns(linkGridColumns(LinkKind::Customer));
    supplierGrid->setColumns(linkGridColumns(LinkKind::Supplier));
    unitGrid->setColumns(linkGridColumns(LinkKind::Unit, 70, 80));
    customerGrid->setFrozenColumns(2);
    supplierGrid->setFrozenColumns(2);
    // The order of these tabs is the index that reloadTab uses to choose its query and grid.
    linkTabs->addTab(customerGrid, QStringLiteral("客户--商品关联"));
    linkTabs->addTab(supplierGrid, QStringLiteral("供应商--商品关联"));
    linkTabs->addTab(unitGrid, QStringLiteral("商品单位"));
    rightSplit->setStretchFactor(0, 3);
    rightSplit->setStretchFactor(1, 1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setSizes({200, 800});

    m_target = std::make_unique<GridGoodsTarget>(goodsGrid, m_db);
    // Set before openList, so the first rows already bring their stock and links with them.
    m_target->changed = [this] { currentChanged(); };

    connect(allButton, &QToolButton::clicked, this, &Tsp_sp_frm::showAll);
    connect(importButton, &QToolButton::clicked, this, &Tsp_sp_frm::openImport);
    connect(addButton, &QToolButton::clicked, this, &Tsp_sp_frm::openAdd);
    connect(modifyButton, &QToolButton::clicked, this, &Tsp_sp_frm::openModify);
    connect(deleteButton, &QToolButton::clicked, this, &Tsp_sp_frm::deleteCurrent);
    connect(queryButton, &QToolButton::clicked, this, &Tsp_sp_frm::openQuery);
    connect(exportButton, &QToolButton::clicked, this, &Tsp_sp_frm::exportList);
    connect(columnsButton, &QToolButton::clicked, m_kit, &ListKit::chooseColumns);
    connect(quitButton, &QToolButton::clicked, this, &QWidget::close);
    connect(searchButton, &QToolButton::clicked, this, [this] { quickSearch(); });
    // The clicked signal comes from the user's click and not from setChecked, so setting the
    // status in code does not read the list again, and one click gives one read instead of one for
    // each radio that changes.
    for (QRadioButton *r : m_status->radios())
        connect(r, &QRadioButton::clicked, this, &Tsp_sp_frm::applyFilter);
    // Only a double-click filters. Selecting a node, by hand or through selectCategory, leaves the
    // rows alone.
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { applyFilter(); });
    connect(goodsGrid, &ListGrid::currentRowChanged, this, [this] { currentChanged(); });
    // A double-click does not pass through 修改, so the button's enabled state is checked here;
    // otherwise it would open the form while the button is disabled.
    connect(goodsGrid, &ListGrid::activated, this, [this] {
        if (modifyButton->isEnabled())
            openModify();
    });
    // Connected after the tabs were added, because adding the first tab already emits
    // currentChanged, before there is a target or a goods row.
    connect(linkTabs, &QTabWidget::currentChanged, this, &Tsp_sp_frm::reloadTab);
    // The grid's inner view is watched, not the ListGrid around it, because the view is what
    // receives the keys.
    for (QWidget *w : std::initializer_list<QWidget *>{codeSearch, nameSearch, barcodeSearch, tree, goodsGrid->view()})
        w->installEventFilter(this);

    // The rights are only gathered here; showEvent applies them. Number 5 covers printing and 6
    // the print design.
    m_gating = std::make_unique<RightsGating>();
    const auto right = [](int n) { return QStringLiteral("03b6f%1z").arg(n); };
    gate(*m_gating, right);
    m_gating->add(right(5), {printAction}).add(right(6), {designAction});

    openList();
    // The list opens in 商品名称%, whenever its sub-window is activated.
    openWithFocus(nameSearch);
}

// Defined here because the header only forward-declares StatusChoice and RightsGating, and
// unique_ptr needs the complete types to delete them.
Tsp_sp_frm::~Tsp_sp_frm() = default;

void Tsp_sp_frm::openList()
{
    // Back to the customer tab before the read, so that currentChanged loads the tab the user will
    // see.
    linkTabs->setCurrentIndex(0);
    const SqlText q = openingQuery();
    // The lambda holds q by reference, so the read has to run within this call.
    masterlist::openListWithTree(tree, m_db, CodeTree::Category, [&] { m_target->replaceList(q.sql, q.params); },
                                 kGoodsLoadFailed, this);
}

ReadsAgain::Outcome Tsp_sp_frm::readAgain()
{
    // Category and goods are noted before the read, which replaces both the tree and the rows. The
    // goods code stays empty when no row is current.
    const QString category = selectedCategory();
    const QString spbh = goodsGrid->currentRow() >= 0 ? goodsGrid->currentValue(QStringLiteral("spbh")).toString() : QString();
    // Repeats the target's last statement, be it a filter, a search or the opening one, and not
    // openingQuery.
    const Outcome read = masterlist::openListWithTree(tree, m_db, CodeTree::Category, [this] { m_target->readAgain(); },
                                                      QStringLiteral("查询过程中出现错误!"), this);
    // Selecting the node does not filter, so the rows just read stay as they are.
    if (!category.isEmpty())
        selectCategory(category);
    // The row is found again by its code, since its number may have changed. An empty code skips
    // the loop, and a goods that is gone leaves the current row as the read set it.
    for (int row = 0; !spbh.isEmpty() && row < goodsGrid->rowCount(); ++row)
        if (goodsGrid->value(row, QStringLiteral("spbh")).toString() == spbh) {
            goodsGrid->setCurrentRow(row);
            break;
        }
    return read;
}

void Tsp_sp_frm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The rights are applied at the first show only; later shows stop here.
    if (m_shown)
        return;
    m_shown = true;
    m_gating->apply();
}

void Tsp_sp_frm::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);  // the kit writes table/spxx
}

bool Tsp_sp_frm::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Escape closes the window from every watched widget, while Enter is taken only in the
        // three search boxes and otherwise goes on to the tree or the grid. Returning true keeps
        // the widget from handling the key as well.
        if (k->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && (o == codeSearch || o == nameSearch || o == barcodeSearch)) {
            quickSearch();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

Status Tsp_sp_frm::status() const { return m_status->status(); }
void Tsp_sp_frm::setStatus(Status s) { m_status->setStatus(s); }
QString Tsp_sp_frm::selectedCategory() const { return masterlist::selectedTreeNode(tree); }
bool Tsp_sp_frm::selectCategory(const QString &code) { return masterlist::selectTreeNode(tree, code); }

// Ignores both the category and the status choice. The tree goes back to its root even when the
// read failed, while the radios keep their setting.
void Tsp_sp_frm::showAll()
{
    try {
        const SqlText q = allGoodsQuery();
        m_target->replaceList(q.sql, q.params);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
    masterlist::selectTreeRoot(tree);
}

// Category and status are read together at each call, so a click on a radio keeps the chosen node
// and a double-click on a node keeps the chosen status. The search boxes play no part.
void Tsp_sp_frm::applyFilter()
{
    // With an empty tree (the loader refused the rows) the root is meant: no category condition.
    QString code = selectedCategory();
    if (code.isEmpty())
        code = kRootCode;
    try {
        const SqlText q = filterQuery(m_db.dialect(), code, status());
        m_target->replaceList(q.sql, q.params);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
}

// Searches by the three boxes as typed, without the tree or the status choice. False means that
// the read failed and the user has been told.
bool Tsp_sp_frm::quickSearch()
{
    try {
        const SqlText q = quickSearchQuery(m_db.dialect(), codeSearch->text(), nameSearch->text(), barcodeSearch->text());
        m_target->replaceList(q.sql, q.params);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
        return false;
    }
    return true;
}

namespace {

// The rows of the current goods in a grid beside the list. A failed read is not told (the list's own
// failure is, when the connection went); the grid is left empty, so the previous goods' rows never
// stand beside another goods or an empty list.
void loadCurrentGoodsRows(ListGrid *grid, Database &db, const SqlText &q)
{
    try {
        grid->load(db, q.sql, q.params);
    } catch (const DbError &) {
    }
}

} // namespace

// Reads the stock and only the link tab on show. The other two tabs keep their old rows until they
// are chosen and reloadTab reads them for the goods current by then.
void Tsp_sp_frm::currentChanged()
{
    const QString spbh = goodsGrid->currentValue(QStringLiteral("spbh")).toString();
    loadCurrentGoodsRows(stockGrid, m_db, stockQuery(m_db.dialect(), spbh));
    reloadTab(linkTabs->currentIndex());
}

void Tsp_sp_frm::reloadTab(int index)
{
    // A tab widget without a current tab reports -1, which must not index the arrays.
    if (index < 0)
        return;
    // Both arrays follow the order of the tabs: index 1 takes LinkKind::Supplier and supplierGrid.
    // A tab added or moved needs the same change in both.
    static const LinkKind kinds[] = {LinkKind::Customer, LinkKind::Supplier, LinkKind::Unit};
    ListGrid *grids[] = {customerGrid, supplierGrid, unitGrid};
    const QString spbh = goodsGrid->currentValue(QStringLiteral("spbh")).toString();
    loadCurrentGoodsRows(grids[index], m_db, linkQuery(m_db.dialect(), kinds[index], spbh));
}

void Tsp_sp_frm::openAdd()
{
    // The last argument is false from the list and true from the picker's openers in
    // registerGoodsForms.
    guarded(this, [&] { openGoodsAdd(this, *m_target, false); });
}

void Tsp_sp_frm::openModify()
{
    openGoodsModify(this, *m_target, false);
}

void Tsp_sp_frm::deleteCurrent()
{
    const int row = goodsGrid->currentRow();
    if (goodsGrid->rowCount() == 0 || row < 0) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除这条数据吗?"), this))
        return;
    // The database goes first; the row leaves the grid only once the delete has succeeded, so a
    // refusal changes nothing on screen.
    try {
        deleteGoods(m_db, goodsGrid->value(row, QStringLiteral("spbh")).toString());
    } catch (const DbError &e) {
        showInfo(e.message(), this);
        return;
    }
    goodsGrid->rowsRef().remove(row);
    goodsGrid->refreshRows();
    // The next goods moves up into the place of the deleted one. Of 5 rows, deleting row 1 leaves
    // row 1 current, and deleting row 4 gives qMin(4, 3) = 3, the new last row.
    if (goodsGrid->rowCount() > 0)
        goodsGrid->setCurrentRow(qMin(row, goodsGrid->rowCount() - 1));
    // Called directly because the row number may be the same as before though the goods is
    // another, and because a list now empty has no row to set.
    currentChanged();
}

void Tsp_sp_frm::openQuery()
{
    Tsp_spfind_frm dlg(*m_target, this);
    dlg.exec();
    // Runs after the form has closed, whether it was confirmed or cancelled.
    FreeCodeTreePicker(CodeTree::Category);
}

void Tsp_sp_frm::openImport()
{
    Tsp_spdr_frm dlg(m_db, this);
    // Puts the imported rows at the end of the list without reading it again. The callbacks
    // capture this form and end with the dialog, which lives on the stack.
    dlg.appended = [this](const QList<QVariantMap> &rows) {
        RowSet &set = goodsGrid->rowsRef();
        // A row set without fields takes the goods columns first, so that the appended values have
        // columns to go to.
        if (set.fields.isEmpty())
            set.fields = goodsColumns();
        // Stays -1 when no rows came, and the current row is then left alone.
        int last = -1;
        for (const QVariantMap &r : rows)
            last = set.append(r);
        goodsGrid->refreshRows();
        if (last >= 0)
            goodsGrid->setCurrentRow(last);
        currentChanged();
    };
    dlg.reopen = [this] { m_target->reopen(); };
    // The flag is turned round: suspend(true) stops the grid's painting and suspend(false) starts
    // it again.
    dlg.suspend = [this](bool on) { goodsGrid->setUpdatesEnabled(!on); };
    dlg.exec();
}

void Tsp_sp_frm::exportList()
{
    try {
        m_kit->exportRows();
    } catch (...) {
        // The export writes the rows on screen to a file, no database: exportGrid tells its own
        // failures ("数据导出时发生错误!"); the list's guard swallows whatever else the toolkit throws.
    }
}

void Tsp_sp_frm::printList(bool design)
{
    // The grid's redraws are held off while the template reads its rows.
    goodsGrid->setUpdatesEnabled(false);
    design ? m_print->design() : m_print->print();
    // Turning updates on again also makes Qt repaint the grid, so whatever changed meanwhile
    // shows.
    goodsGrid->setUpdatesEnabled(true);
}

void registerGoodsForms()
{
    // SessionDb() is called when the form is opened, not at registration.
    FormRegistry::instance().add(314, QStringLiteral("Tsp_sp_frm"), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Tsp_sp_frm(SessionDb(), parent); });
    // Fills the slots that the picker opens its forms from; registering again would replace the
    // openers.
    GoodsForms::add() = [](QWidget *parent, GoodsListTarget &target) { openGoodsAdd(parent, target, true); };
    GoodsForms::modify() = [](QWidget *parent, GoodsListTarget &target) { openGoodsModify(parent, target, true); };
}

} // namespace kv::goods
