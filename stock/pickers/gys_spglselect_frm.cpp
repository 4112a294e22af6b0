/*
 * Lists the goods linked to one supplier or customer and hands the chosen row to LinePick, which
 * appends it to an open document. Show-all, the tree filter, the quick search and the query dialog
 * each fill a PartnerGoodsFilter, turn it into a statement with listQuery and run it with setList,
 * which also stores it for a later re-read. The partner comes from the global PartnerGoodsCall
 * each time listQuery runs, so it must be set before the window is built. The kind selects
 * captions, link table and part-number column.
 */
#include "stock/pickers/gys_spglselect_frm.h"

#include "masterdata/goods/master/goodsrules.h"
#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/lists/codetree.h"
#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "shell/session.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

using namespace pickerui;

namespace {

bool isSupplier(LinePickerKind k) { return k == LinePickerKind::Supplier; }

GoodsListWindow::Layout partnerLayout(LinePickerKind kind)
{
    const QString part = PartnerGoodsPicker::partText(kind);
    GoodsListWindow::Layout l;
    l.buttons = {{"全部&A", "SpeedButton1"}, {"选中&S", "SpeedButton55"}, {"商品信息&B", "SpeedButton4", 76},
                 {"查询&F", "SpeedButton2"}, {"退出&Q", "SpeedButton6"}};
    l.continuousGap = 4;
    // quickSearch reads these boxes by position, 0 to 3, so a reordering here has to be repeated
    // there.
    l.searches = {{QStringLiteral("商品编号"), 70}, {QStringLiteral("商品名称%"), 80}, {QStringLiteral("条形码%"), 80},
                  {part + QStringLiteral("%"), 80}};
    l.stockNameWidth = 90;
    l.stockQuantityWidth = 65;
    l.treeStretch = 1;
    l.stockHeight = 166;
    QList<GridColumn> cols{column("spbh", "商品编号", 80), column("spmc", "商品名称", 110), column("spgg", "商品规格", 70),
                           column("spflmc", "分类名称", 70), column("jydw", "单位", 45), column("spdj", "单价", 60, ColumnKind::Price),
                           column(isSupplier(kind) ? "gyslh" : "khlh", "", 80), column("spkcxx", "库存下限", 65, ColumnKind::Quantity),
                           column("spkcsx", "库存上限", 65, ColumnKind::Quantity), column("sptxm", "条形码", 90),
                           column("spbz", "备注", 110), column("spty", "停用", 40)};
    // Index 6 is the gyslh/khlh column, whose caption depends on the kind; a column inserted
    // before it shifts this index.
    cols[6].title = part;
    countFooters(cols[0]);
    l.columns = cols;
    return l;
}

} // namespace

// The base is built before m_pick, so names and layout use the kind parameter; kind() would read a
// member not yet constructed.
PartnerGoodsPicker::PartnerGoodsPicker(LinePickerKind kind, Database &db, QWidget *parent)
    : GoodsListWindow(db, isSupplier(kind) ? QStringLiteral("Tsp_gys_spglselect_frm") : QStringLiteral("Tsp_kh_spglselect_frm"),
                      isSupplier(kind) ? QStringLiteral("供应商--商品关联") : QStringLiteral("客户--商品关联"), partnerLayout(kind), parent),
      m_pick(kind)
{
    connect(button(QStringLiteral("SpeedButton1")), &QToolButton::clicked, this, &PartnerGoodsPicker::showAll);
    connect(button(QStringLiteral("SpeedButton55")), &QToolButton::clicked, this, &PartnerGoodsPicker::choose);
    connect(button(QStringLiteral("SpeedButton4")), &QToolButton::clicked, this, &PartnerGoodsPicker::browseGoods);
    connect(button(QStringLiteral("SpeedButton2")), &QToolButton::clicked, this, &PartnerGoodsPicker::queryDialog);
    connect(button(QStringLiteral("SpeedButton6")), &QToolButton::clicked, this, &QDialog::reject);
    connect(m_goods, &ListGrid::activated, this, &PartnerGoodsPicker::choose);

    // The first 100 linked goods of the partner in PartnerGoodsCall, then the category tree.
    openWithTree([this] { readFirst(); });
}

PartnerGoodsPicker::~PartnerGoodsPicker() = default;

const PartnerSide &PartnerGoodsPicker::side() const
{
    return isSupplier(kind()) ? PartnerSide::supplier() : PartnerSide::customer();
}

QString PartnerGoodsPicker::partText(LinePickerKind kind)
{
    return isSupplier(kind) ? QStringLiteral("供应商料号") : QStringLiteral("客户料号");
}

PickerSql PartnerGoodsPicker::listQuery(const PartnerGoodsFilter &f, int limit) const
{
    return LinePickerQueries::partnerGoods(m_db.dialect(), side(), PartnerGoodsCall.PartnerCode, f, limit);
}

// The statement is stored before it runs, so after a failure browseGoods repeats the failed one,
// not the last that succeeded.
void PartnerGoodsPicker::setList(const PickerSql &sql)
{
    m_sql = sql;
    readGoods(sql.sql, sql.params);
}

void PartnerGoodsPicker::readFirst()
{
    setList(listQuery(PartnerGoodsFilter(), 100));
}

// Handles the failure itself, whereas readFirst lets DbError pass to openWithTree during
// construction.
void PartnerGoodsPicker::loadFirst()
{
    try {
        readFirst();
    } catch (const DbError &e) {
        showDbFailure(goods::kGoodsLoadFailed, e, this);
    }
}

void PartnerGoodsPicker::showAll()
{
    try {
        setList(listQuery(PartnerGoodsFilter(), 0));
    } catch (const DbError &e) {
        showInfo(e.message(), this);
    }
}

void PartnerGoodsPicker::treeFilterRequested()
{
    try {
        filterByTree();
    } catch (const DbError &e) {
        showInfo(e.message(), this);
    }
}

// Radio and tree conditions combine: status 0 with node "01" lists goods not stopped whose
// category starts with "01", subcategories included. With no radio checked the id is -1, which
// adds no status condition, and no current node adds no category condition. DbError passes
// through; treeFilterRequested is the entry that reports it.
void PartnerGoodsPicker::filterByTree()
{
    PartnerGoodsFilter f;
    f.status = m_status->checkedId();
    if (QTreeWidgetItem *item = m_tree->currentItem())
        f.categoryCode = treeItemCode(item);
    setList(listQuery(f, 0));
}

// Starts from a fresh filter, so the radio and tree choices do not narrow the search: status stays
// 2 and stopped goods are found too. Empty boxes add no condition.
void PartnerGoodsPicker::quickSearch()
{
    PartnerGoodsFilter f;
    f.spbh = m_search[0]->text();
    f.spmc = m_search[1]->text();
    f.sptxm = m_search[2]->text();
    f.partNumber = m_search[3]->text();
    try {
        setList(listQuery(f, 0));
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
}

// The mode is read at the moment of choosing, so PartnerGoodsCall must still hold the caller's
// value. Closing goes through reject(), so exec() returns Rejected even after goods were added;
// callers cannot tell a pick from the result code.
void PartnerGoodsPicker::choose()
{
    if (pickCurrent(m_pick, PartnerGoodsCall.CallerMode, m_goods, m_continuous))
        reject();
}

void PartnerGoodsPicker::browseGoods()
{
    guarded(this, [&] {
        // Resets the shared slot first, so the goods window does not start with a mode left by an
        // earlier caller.
        CallerCode.CallerCode[0] = 0;
        {
            // The inner scope destroys the slot before the list is read again. The re-read uses
            // m_sql with the values bound when it was built, so it keeps the same filter and
            // partner even if PartnerGoodsCall has changed since.
            GoodsPickerSlot slot;
            slot.get(m_db, this).exec();
        }
        // Goods and links changed meanwhile show.
        setList(m_sql);
    });
}

void PartnerGoodsPicker::queryDialog()
{
    // The dialog also has this window as parent, but the unique_ptr deletes it as soon as exec()
    // returns, so repeated queries do not pile up dialogs.
    std::unique_ptr<PartnerGoodsFindForm> find;
    if (isSupplier(kind()))
        find = std::make_unique<Tsp_gys_spglselectfind_frm>(*this, this);
    else
        find = std::make_unique<Tsp_kh_spglselectfind_frm>(*this, this);
    find->exec();
}

// ---- query dialog ----

PartnerGoodsFindForm::PartnerGoodsFindForm(PartnerGoodsPicker &picker, QWidget *parent) : GoodsFindDialog(parent), m_picker(picker)
{
    const bool supplier = isSupplier(picker.kind());
    setObjectName(supplier ? QStringLiteral("Tsp_gys_spglselectfind_frm") : QStringLiteral("Tsp_kh_spglselectfind_frm"));
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(kFixedDialogFlags);
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    struct F { const char *name; QString caption; int row, col; };
    // filter() fetches the texts by these object names, not by position, so a renamed box must be
    // renamed there as well.
    const QList<F> fields{{"Edit1", QStringLiteral("商品编号"), 0, 0}, {"Edit2", QStringLiteral("商品名称%"), 0, 1},
                          {"Edit3", QStringLiteral("条形码%"), 0, 2}, {"Edit4", QStringLiteral("商品规格%"), 1, 0},
                          {"Edit12", QStringLiteral("分类名称"), 1, 1}, {"Edit13", QStringLiteral("备注%"), 1, 2},
                          {"Edit16", picker.partText() + QStringLiteral("%"), 2, 0}};
    for (const F &f : fields) {
        QLineEdit *e = addEdit(QString::fromLatin1(f.name));
        e->setFixedWidth(110);
        QToolButton *pick = nullptr;
        if (e->objectName() == QLatin1String("Edit12")) {
            setCategoryBox(e);
            e->setFixedWidth(90);
            pick = addCategoryButton(QStringLiteral("SpeedButton4"));
        }
        // Each field takes two grid columns, so the field in column 2 starts at grid column 4.
        addCaptioned(grid, f.row, f.col * 2, f.caption, e, pick);
    }
    root->addLayout(grid);
    root->addLayout(addConfirmRow());
}

// The category has its own flag because the box shows a name while the query needs the code: code
// "01" becomes a prefix match on "01%". Status and tree node keep their defaults, so the dialog
// searches all of the partner's links.
PartnerGoodsFilter PartnerGoodsFindForm::filter() const
{
    PartnerGoodsFilter f;
    f.spbh = text("Edit1");
    f.spmc = text("Edit2");
    f.sptxm = text("Edit3");
    f.spgg = text("Edit4");
    f.dialogCategory = categoryChosen();
    f.categoryPrefix = categoryCode();
    f.spbz = text("Edit13");
    f.partNumber = text("Edit16");
    return f;
}

void PartnerGoodsFindForm::runQuery()
{
    try {
        m_picker.setList(m_picker.listQuery(filter(), 0));
    } catch (const DbError &e) {
        showDbFailure(QStringLiteral("查询过程中出现错误!"), e, this);
    }
}

} // namespace kv
