/*
 * Runs the goods picker window and the slot through which an opener keeps it. Opening, 全部, quick
 * search, tree filter, barcode search and query dialog each build a statement and send it through
 * setList, which refills the goods grid and the stock. The mode in the global
 * CallerCode.CallerCode[0] is read at each show and again at each choice, so the opener sets it
 * before showing the window. A choice goes to GoodsPick, whose result decides about closing. A
 * saved goods is patched into the loaded rows by goodsSaved instead of running the list's
 * statement again.
 */
#include "masterdata/goods/picker/spselect_frm.h"

#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/goods/picker/spselectfind_frm.h"
#include "masterdata/lists/codetree.h"
#include "masterdata/masterlist/masterpane.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/rights.h"
#include "shell/session.h"
#include "platform/nextrow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLayout>
#include <QLineEdit>
#include <QSqlRecord>
#include <QToolButton>
#include <QTreeWidget>

namespace kv {

namespace {

QList<GridColumn> goodsColumns()
{
    // The columns are addressed by position from here on, so a changed order in goodsGridColumns
    // has to be followed in these indexes.
    QList<GridColumn> c = goodsGridColumns(120, 70);
    pickerui::countFooters(c[0]);  // "记录数" over the row count, as in the goods list
    // The picker never shows cost or purchase price.
    c[5].visible = false;
    c[6].visible = false;
    return c;
}

GoodsListWindow::Layout goodsLayout()
{
    GoodsListWindow::Layout l;
    // The second text of each pair is the name by which the constructor and showEvent look the
    // button up; the two must stay the same.
    l.buttons = {{"全部&A", "SpeedButton1"}, {"添加&N", "SpeedButton2"}, {"修改&E", "SpeedButton3"}, {"删除&D", "SpeedButton4"},
                 {"选中&S", "SpeedButton55"}, {"查询&F", "SpeedButton5"}, {"退出&Q", "SpeedButton7"}};
    l.continuousGap = 6;
    // quickSearch reads these boxes by index: 0 code, 1 name, 2 barcode.
    l.searches = {{QStringLiteral("商品编号"), 80}, {QStringLiteral("商品名称%"), 90}, {QStringLiteral("条形码%"), 90}};
    l.stockNameWidth = 95;
    l.stockQuantityWidth = 70;
    // With stockHeight left at 0 the two stretches share the left column 3 to 2, so of 500 pixels
    // the tree gets about 300 and the stock 200.
    l.treeStretch = 3;
    l.stockStretch = 2;
    l.columns = goodsColumns();
    return l;
}

} // namespace

Tsp_spselect_frm::Tsp_spselect_frm(Database &db, QWidget *parent)
    : GoodsListWindow(db, QStringLiteral("Tsp_spselect_frm"), QStringLiteral("商品信息"), goodsLayout(), parent)
{
    m_choose = button(QStringLiteral("SpeedButton55"));
    // Hidden until showEvent knows the mode.
    m_continuous->setVisible(false);

    connect(button(QStringLiteral("SpeedButton1")), &QToolButton::clicked, this, &Tsp_spselect_frm::showAll);
    connect(button(QStringLiteral("SpeedButton2")), &QToolButton::clicked, this, &Tsp_spselect_frm::addGoods);
    connect(button(QStringLiteral("SpeedButton3")), &QToolButton::clicked, this, &Tsp_spselect_frm::modifyGoods);
    connect(button(QStringLiteral("SpeedButton4")), &QToolButton::clicked, this, &Tsp_spselect_frm::deleteGoods);
    connect(m_choose, &QToolButton::clicked, this, &Tsp_spselect_frm::choose);
    connect(button(QStringLiteral("SpeedButton5")), &QToolButton::clicked, this, &Tsp_spselect_frm::queryGoods);
    connect(button(QStringLiteral("SpeedButton7")), &QToolButton::clicked, this, &QDialog::reject);
    // Activating a row chooses it while 选中 is shown. In browse mode it opens the goods for change
    // instead, but not when the rights have disabled 修改, so the grid gives no way round the
    // button.
    connect(m_goods, &ListGrid::activated, this, [this] {
        if (m_choose->isVisible())
            choose();
        else if (control(QStringLiteral("SpeedButton3"))->isEnabled())
            modifyGoods();
    });

    // The first list: 100 goods in use, as the goods list opens.
    openWithTree([this] {
        // A DbError is left to pass from here, because openWithTree joins it with a failure of the
        // tree into one message.
        const SqlText q = goods::openingQuery();
        setList(q.sql, q.params);
    });
}

Tsp_spselect_frm::~Tsp_spselect_frm() = default;

// Lets a DbError through: the slots of this window catch it with their own message, while
// replaceList and showBarcodeMatches pass it on to whoever called them.
void Tsp_spselect_frm::setList(const QString &sql, const QVariantList &params)
{
    readGoods(sql, params);
}

void Tsp_spselect_frm::showEvent(QShowEvent *e)
{
    GoodsListWindow::showEvent(e);
    const int mode = CallerCode.CallerCode[0];
    RightsGating gating;
    gating.add(QStringLiteral("03b6f1z"), {control(QStringLiteral("SpeedButton2"))})
          .add(QStringLiteral("03b6f2z"), {control(QStringLiteral("SpeedButton3"))})
          .add(QStringLiteral("03b6f3z"), {control(QStringLiteral("SpeedButton4"))});
    gating.apply();
    // Marks the start of a showing for PickedGoods; done makes the matching pickClosing call.
    pickShown(PickedGoods);
    const int visible = GoodsPick::continuousVisibleFor(mode);
    // With -1 the box stays as the previous showing left it.
    if (visible >= 0)
        m_continuous->setVisible(visible == 1);
    if (mode == 0) {
        // Browse only: no 选中; 查询 and 退出 move up into its place. Mode-0 openers free the picker.
        m_choose->setVisible(false);
        // Mode 0 got -1 above, so the box has to be hidden here.
        m_continuous->setVisible(false);
    }
    // Lays the bar out at once, so the remaining buttons have moved up before the window is
    // painted.
    m_choose->parentWidget()->layout()->activate();
}

// 退出 arrives here too, since QDialog::reject calls done; so pickClosing runs for a choice and for
// a cancelled window alike.
void Tsp_spselect_frm::done(int r)
{
    pickClosing(PickedGoods);
    QDialog::done(r);
}

GoodsRow Tsp_spselect_frm::currentRow() const
{
    GoodsRow g;
    g.values = currentGoods();
    return g;
}

QVariantMap Tsp_spselect_frm::currentGoods() const
{
    return pickerui::rowValues(m_goods, m_goods->currentRow());
}

void Tsp_spselect_frm::choose()
{
    const int mode = CallerCode.CallerCode[0];
    const GoodsPick::Result r = m_pick.pick(mode, m_goods->rowCount() > 0, currentRow(), m_continuous->isVisible(),
                                            m_continuous->isChecked());
    // Accepted is kept for mode 5, where the opener waits for a code. In a document mode the
    // target already has the goods, so the window closes with Rejected even after a successful
    // insert. Without r.close it stays open for the next choice.
    if (r.close)
        done(r.inserted && mode == 5 ? QDialog::Accepted : QDialog::Rejected);
}

void Tsp_spselect_frm::showAll()
{
    try {
        const SqlText q = goods::allGoodsQuery();
        setList(q.sql, q.params);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
    // The list is no longer limited to a category, so the tree goes back to its root; this happens
    // after a failed read as well.
    masterlist::selectTreeRoot(m_tree);
}

// The goods list's statements serve the picker: one quick search, one status and category filter.
void Tsp_spselect_frm::quickSearch()
{
    try {
        const SqlText q = goods::quickSearchQuery(m_db.dialect(), m_search[0]->text(), m_search[1]->text(), m_search[2]->text());
        setList(q.sql, q.params);
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
}

void Tsp_spselect_frm::filterByTree()
{
    // With an empty tree (the loader refused the rows) the root is meant, as in the goods list.
    QString code = masterlist::selectedTreeNode(m_tree);
    if (code.isEmpty())
        code = kRootCode;
    using goods::Status;
    // Button 0 is in use and 1 is stopped; anything else means all goods, including the -1 that
    // QButtonGroup returns when nothing is checked.
    const Status status = m_status->checkedId() == 0 ? Status::InUse : m_status->checkedId() == 1 ? Status::Stopped : Status::All;
    try {
        const SqlText q = goods::filterQuery(m_db.dialect(), code, status);
        setList(q.sql, q.params);
    } catch (const DbError &e) {
        showInfo(e.message(), this);
    }
}

void Tsp_spselect_frm::showBarcodeMatches(const QString &fragment)
{
    // The fragment is bound as a parameter with % on both sides, so 690 finds a barcode holding
    // 690 at any place. A DbError goes to the caller.
    setList(QStringLiteral("SELECT * FROM sp_spb WHERE ") + m_db.dialect().ciLike(QStringLiteral("sptxm"))
                + QStringLiteral(" ORDER BY ") + SqlDialect::ciOrder(QStringLiteral("spbh")),
            {QStringLiteral("%") + fragment + QStringLiteral("%")});
}

void Tsp_spselect_frm::replaceList(const QString &sql, const QVariantList &params)
{
    setList(sql, params);
}

// Reads the saved goods back from the database, so the grid shows what was stored and not what the
// form held. The row is replaced or appended whatever filter the list was read with, and becomes
// the current one. A DbError goes to the caller.
void Tsp_spselect_frm::goodsSaved(const QString &spbh)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("spbh"))
                                + QStringLiteral(" LIMIT 1"),
                            {spbh});
    // The goods is not in the table, so grid and stock stay as they are.
    if (!nextRow(q))
        return;
    RowSet &rows = m_goods->rowsRef();
    // A list without fields takes its columns from this record before values are stored by field
    // name.
    if (rows.fields.isEmpty())
        for (int i = 0; i < q.record().count(); ++i)
            rows.fields << q.record().fieldName(i);
    int row = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (sameText(rows.value(i, QStringLiteral("spbh")).toString(), spbh))
            row = i;
    QVariantMap values;
    for (int i = 0; i < q.record().count(); ++i)
        values.insert(q.record().fieldName(i), q.value(i));
    if (row < 0) {
        row = rows.append(values);
    } else {
        for (auto it = values.begin(); it != values.end(); ++it)
            rows.setValue(row, it.key(), it.value());
    }
    // The rows were changed behind the grid, so it is refreshed before a possibly new last row is
    // made current.
    m_goods->refreshRows();
    m_goods->setCurrentRow(row);
    loadStock();
}

void Tsp_spselect_frm::addGoods()
{
    // GoodsForms::add returns a callable that may be unset; the button then does nothing. The form
    // gets this window twice, as its parent and as the GoodsListTarget it reports back to.
    if (!GoodsForms::add())
        return;
    guarded(this, [&] { GoodsForms::add()(this, *this); });
}

void Tsp_spselect_frm::modifyGoods()
{
    if (m_goods->rowCount() == 0) {
        showInfo(QStringLiteral("没有要修改的数据!"), this);
        return;
    }
    if (!GoodsForms::modify())
        return;
    guarded(this, [&] { GoodsForms::modify()(this, *this); });
}

void Tsp_spselect_frm::deleteGoods()
{
    const int row = m_goods->currentRow();
    if (row < 0) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除这条数据吗?"), this))
        return;
    try {
        // The goods list's delete: links, units and the goods, in one transaction.
        goods::deleteGoods(m_db, m_goods->value(row, QStringLiteral("spbh")).toString());
    } catch (const DbError &e) {
        showInfo(e.message(), this);
        // The row leaves the grid only after the database has deleted the goods.
        return;
    }
    m_goods->rowsRef().remove(row);
    m_goods->refreshRows();
    // The next row moves into the freed place and becomes current; after the last one its
    // predecessor does. Of 5 rows, deleting index 1 keeps 1, deleting index 4 gives min(4, 3) = 3.
    if (m_goods->rowCount() > 0)
        m_goods->setCurrentRow(qMin(row, m_goods->rowCount() - 1));
    // Also needed when the list is now empty, to clear the stock of the deleted goods.
    loadStock();
}

void Tsp_spselect_frm::queryGoods()
{
    // The dialog lives for this call, so its criteria start empty at the next 查询. It refills this
    // window's list through replaceList while it is still open.
    Tsp_spselectfind_frm find(*this, this);
    find.exec();
}

GoodsPickerSlot::~GoodsPickerSlot() = default;

// Database and opener count only when the picker is created; later calls return the same window,
// whatever they pass, until free is called.
Tsp_spselect_frm &GoodsPickerSlot::get(Database &db, QWidget *opener)
{
    if (!m_picker)
        m_picker = std::make_unique<Tsp_spselect_frm>(db, opener);
    return *m_picker;
}

void GoodsPickerSlot::free()
{
    m_picker.reset();
}

void GoodsPickerSlot::pickCodeInto(Database &db, QWidget *opener, QLineEdit *box)
{
    guarded(opener, [&] {
        // Set before exec, because showEvent and choose read the mode. The box is written only
        // after an accepted pick.
        CallerCode.CallerCode[0] = 5;
        get(db, opener).exec();
        if (pickAccepted(PickedGoods))
            box->setText(PickedGoods.spbh);
    });
}

} // namespace kv
