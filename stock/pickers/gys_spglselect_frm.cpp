#include "stock/pickers/gys_spglselect_frm.h"

#include "masterdata/goods/picker/spselect_frm.h"
#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "stock/pickers/pickerui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

using namespace pickerui;

namespace {

bool isSupplier(LinePickerKind k) { return k == LinePickerKind::Supplier; }

} // namespace

PartnerGoodsPicker::PartnerGoodsPicker(LinePickerKind kind, Database &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_pick(kind)
{
    const bool supplier = isSupplier(kind);
    setObjectName(supplier ? QStringLiteral("Tsp_gys_spglselect_frm") : QStringLiteral("Tsp_kh_spglselect_frm"));
    setWindowTitle(supplier ? QStringLiteral("供应商--商品关联") : QStringLiteral("客户--商品关联"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(755, 453);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setFixedHeight(45);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 2, 4, 2);
    bl->setSpacing(0);
    struct B { const char *text; const char *name; int width; };
    for (const B &b : {B{"全部&A", "SpeedButton1", 50}, B{"选中&S", "SpeedButton55", 50}, B{"商品信息&B", "SpeedButton4", 76},
                       B{"查询&F", "SpeedButton2", 50}, B{"退出&Q", "SpeedButton6", 50}}) {
        QToolButton *tb = barButton(QString::fromUtf8(b.text), QString::fromLatin1(b.name), bar, b.width);
        m_controls.insert(tb->objectName(), tb);
        bl->addWidget(tb);
    }
    m_continuous = continuousBox(bar);
    m_controls.insert(m_continuous->objectName(), m_continuous);
    bl->addSpacing(4);
    bl->addWidget(m_continuous);
    bl->addStretch();
    const QStringList labels{QStringLiteral("商品编号"), QStringLiteral("商品名称%"), QStringLiteral("条形码%"), partText() + QStringLiteral("%")};
    const QList<int> widths{70, 80, 80, 80};
    for (int i = 0; i < labels.size(); ++i) {
        auto *box = new QVBoxLayout;
        box->setSpacing(1);
        box->addWidget(new QLabel(labels[i], bar));
        auto *e = new QLineEdit(bar);
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        e->setFixedWidth(widths[i]);
        e->installEventFilter(this);
        box->addWidget(e);
        bl->addLayout(box);
        bl->addSpacing(3);
        m_search << e;
        m_controls.insert(e->objectName(), e);
    }
    QToolButton *search = barButton(QStringLiteral("查询&Y"), QStringLiteral("SpeedButton20"), bar);
    m_controls.insert(search->objectName(), search);
    bl->addWidget(search);
    root->addWidget(bar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    auto *left = new QWidget(this);
    left->setFixedWidth(185);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(2);
    auto *radio = new QGroupBox(left);
    radio->setObjectName(QStringLiteral("RadioGroup1"));
    auto *rl = new QHBoxLayout(radio);
    rl->setContentsMargins(4, 2, 4, 2);
    m_status = new QButtonGroup(this);
    const QStringList items{QStringLiteral("正常"), QStringLiteral("停用"), QStringLiteral("全部")};
    for (int i = 0; i < items.size(); ++i) {
        auto *rb = new QRadioButton(items[i], radio);
        m_status->addButton(rb, i);
        rl->addWidget(rb);
    }
    m_status->button(0)->setChecked(true);
    m_controls.insert(radio->objectName(), radio);
    ll->addWidget(radio);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->installEventFilter(this);
    ll->addWidget(m_tree, 1);
    auto *pages = new QTabWidget(left);
    pages->setObjectName(QStringLiteral("PageControl1"));
    pages->setFixedHeight(166);
    m_stock = new ListGrid(pages);
    m_stock->setObjectName(QStringLiteral("DBGridEh4"));
    GridColumn ck = column("ckmc", "仓库名称", 90);
    ck.footer = FooterKind::Text;
    ck.footerText = QStringLiteral("总计");
    GridColumn sl = column("kcsl", "库存数量", 65, ColumnKind::Quantity);
    sl.footer = FooterKind::Sum;
    m_stock->setColumns({ck, sl});
    styleGrid(m_stock);
    pages->addTab(m_stock, QStringLiteral("库存信息"));
    ll->addWidget(pages);
    body->addWidget(left);

    m_goods = new ListGrid(this);
    m_goods->setObjectName(QStringLiteral("DBGridEh1"));
    QList<GridColumn> cols{column("spbh", "商品编号", 80), column("spmc", "商品名称", 110), column("spgg", "商品规格", 70),
                           column("spflmc", "分类名称", 70), column("jydw", "单位", 45), column("spdj", "单价", 60, ColumnKind::Price),
                           column(isSupplier(kind) ? "gyslh" : "khlh", "", 80), column("spkcxx", "库存下限", 65, ColumnKind::Quantity),
                           column("spkcsx", "库存上限", 65, ColumnKind::Quantity), column("sptxm", "条形码", 90),
                           column("spbz", "备注", 110), column("spty", "停用", 40)};
    cols[6].title = partText();
    countFooters(cols[0]);
    m_goods->setColumns(cols);
    m_goods->setFrozenColumns(2);
    colourStopped(m_goods);
    styleGrid(m_goods);
    m_goods->view()->installEventFilter(this);
    body->addWidget(m_goods, 1);
    root->addLayout(body, 1);

    auto button = [this](const char *name) { return static_cast<QToolButton *>(m_controls.value(QString::fromLatin1(name))); };
    connect(button("SpeedButton1"), &QToolButton::clicked, this, &PartnerGoodsPicker::showAll);
    connect(button("SpeedButton55"), &QToolButton::clicked, this, &PartnerGoodsPicker::choose);
    connect(button("SpeedButton4"), &QToolButton::clicked, this, &PartnerGoodsPicker::browseGoods);
    connect(button("SpeedButton2"), &QToolButton::clicked, this, &PartnerGoodsPicker::queryDialog);
    connect(button("SpeedButton6"), &QToolButton::clicked, this, &QDialog::reject);
    connect(search, &QToolButton::clicked, this, &PartnerGoodsPicker::quickSearch);
    connect(m_status, &QButtonGroup::idClicked, this, [this] {
        try { filterByTree(); } catch (const DbError &e) { showInfo(e.message(), this); }
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        try { filterByTree(); } catch (const DbError &e) { showInfo(e.message(), this); }
    });
    connect(m_goods, &ListGrid::currentRowChanged, this, &PartnerGoodsPicker::loadStock);
    connect(m_goods, &ListGrid::activated, this, &PartnerGoodsPicker::choose);

    // The category tree; the loader reports its own failure.
    try {
        LoadCodeTree(m_tree, m_db, codeTreeSpec(CodeTree::Category));
    } catch (const DbError &) {}
    if (m_tree->topLevelItemCount() > 0) {
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
        m_tree->expandAll();
    }
}

PartnerGoodsPicker::~PartnerGoodsPicker() = default;

const PartnerSide &PartnerGoodsPicker::side() const
{
    return isSupplier(kind()) ? PartnerSide::supplier() : PartnerSide::customer();
}

QString PartnerGoodsPicker::partText() const
{
    return isSupplier(kind()) ? QStringLiteral("供应商料号") : QStringLiteral("客户料号");
}

PickerSql PartnerGoodsPicker::listQuery(const PartnerGoodsFilter &f, int limit) const
{
    return LinePickerQueries::partnerGoods(m_db.dialect(), side(), PartnerGoodsCall.PartnerCode, f, limit);
}

void PartnerGoodsPicker::setList(const PickerSql &sql)
{
    m_sql = sql;
    try {
        m_goods->load(m_db, sql.sql, sql.params);
    } catch (const DbError &) {
        m_goods->setRows(RowSet());
        loadStock();
        throw;
    }
    loadStock();
}

void PartnerGoodsPicker::loadFirst()
{
    try {
        setList(listQuery(PartnerGoodsFilter(), 100));
    } catch (const DbError &e) {
        showInfo(e.message(), this);
    }
}

void PartnerGoodsPicker::loadStock()
{
    const int row = m_goods->currentRow();
    if (row < 0) {
        m_stock->setRows(RowSet());
        return;
    }
    try {
        const PickerSql s = LinePickerQueries::goodsStock(m_db.dialect(), m_goods->value(row, QStringLiteral("spbh")).toString());
        m_stock->load(m_db, s.sql, s.params);
    } catch (const DbError &) {
        m_stock->setRows(RowSet());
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

void PartnerGoodsPicker::filterByTree()
{
    PartnerGoodsFilter f;
    f.status = m_status->checkedId();
    if (QTreeWidgetItem *item = m_tree->currentItem())
        f.categoryCode = treeItemCode(item);
    setList(listQuery(f, 0));
}

void PartnerGoodsPicker::quickSearch()
{
    PartnerGoodsFilter f;
    f.spbh = m_search[0]->text();
    f.spmc = m_search[1]->text();
    f.sptxm = m_search[2]->text();
    f.partNumber = m_search[3]->text();
    try {
        setList(listQuery(f, 0));
    } catch (const DbError &) {
        showInfo(QStringLiteral("查询过程中出现错误!"), this);
    }
}

void PartnerGoodsPicker::choose()
{
    GoodsRow row;
    const int r = m_goods->currentRow();
    if (r >= 0) {
        const RowSet &rows = m_goods->rows();
        for (const QString &f : rows.fields)
            row.values.insert(f.toLower(), rows.value(r, f));
    }
    const LinePick::Result res = m_pick.pick(PartnerGoodsCall.CallerMode, m_goods->rowCount() > 0, row,
                                             m_continuous->isVisible(), m_continuous->isChecked());
    if (res.close)
        reject();
}

void PartnerGoodsPicker::browseGoods()
{
    try {
        CallerCode.CallerCode[0] = 0;
        {
            GoodsPickerSlot slot;
            slot.get(m_db, this).exec();
        }
        // Goods and links changed meanwhile show.
        setList(m_sql);
    } catch (...) {
    }
}

void PartnerGoodsPicker::queryDialog()
{
    std::unique_ptr<PartnerGoodsFindForm> find;
    if (isSupplier(kind()))
        find = std::make_unique<Tsp_gys_spglselectfind_frm>(*this, this);
    else
        find = std::make_unique<Tsp_kh_spglselectfind_frm>(*this, this);
    find->exec();
}

bool PartnerGoodsPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool edit = m_search.contains(qobject_cast<QLineEdit *>(watched));
        if (edit && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            quickSearch();
            return true;
        }
        if (k->key() == Qt::Key_Escape && (edit || watched == m_tree)) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- query dialog ----

PartnerGoodsFindForm::PartnerGoodsFindForm(PartnerGoodsPicker &picker, QWidget *parent) : QDialog(parent), m_picker(picker)
{
    const bool supplier = isSupplier(picker.kind());
    setObjectName(supplier ? QStringLiteral("Tsp_gys_spglselectfind_frm") : QStringLiteral("Tsp_kh_spglselectfind_frm"));
    setWindowTitle(QStringLiteral("查询"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    struct F { const char *name; QString caption; int row, col; };
    const QList<F> fields{{"Edit1", QStringLiteral("商品编号"), 0, 0}, {"Edit2", QStringLiteral("商品名称%"), 0, 1},
                          {"Edit3", QStringLiteral("条形码%"), 0, 2}, {"Edit4", QStringLiteral("商品规格%"), 1, 0},
                          {"Edit12", QStringLiteral("分类名称"), 1, 1}, {"Edit13", QStringLiteral("备注%"), 1, 2},
                          {"Edit16", picker.partText() + QStringLiteral("%"), 2, 0}};
    for (const F &f : fields) {
        auto *l = new QLabel(f.caption, this);
        grid->addWidget(l, f.row, f.col * 2, Qt::AlignRight);
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(f.name));
        e->setFixedWidth(110);
        e->installEventFilter(this);
        m_controls.insert(e->objectName(), e);
        if (e->objectName() == QLatin1String("Edit12")) {
            e->setReadOnly(true);
            e->setFixedWidth(90);
            e->setStyleSheet(QStringLiteral("background: aqua;"));
            auto *box = new QHBoxLayout;
            box->setSpacing(0);
            box->addWidget(e);
            auto *b = new QToolButton(this);
            b->setObjectName(QStringLiteral("SpeedButton4"));
            b->setText(QStringLiteral("▼"));
            b->setToolTip(QStringLiteral("选择"));
            b->setFixedWidth(20);
            box->addWidget(b);
            grid->addLayout(box, f.row, f.col * 2 + 1);
            m_controls.insert(b->objectName(), b);
            connect(b, &QToolButton::clicked, this, &PartnerGoodsFindForm::pickCategory);
        } else {
            grid->addWidget(e, f.row, f.col * 2 + 1);
        }
    }
    root->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QToolButton(this);
    ok->setObjectName(QStringLiteral("SpeedButton1"));
    ok->setText(QStringLiteral("确定&Y"));
    auto *quit = new QToolButton(this);
    quit->setObjectName(QStringLiteral("SpeedButton2"));
    quit->setText(QStringLiteral("退出&Q"));
    for (QToolButton *b : {ok, quit}) {
        b->setMinimumWidth(75);
        m_controls.insert(b->objectName(), b);
    }
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    buttons->addStretch();
    root->addLayout(buttons);
    connect(ok, &QToolButton::clicked, this, &PartnerGoodsFindForm::runQuery);
    connect(quit, &QToolButton::clicked, this, &QDialog::reject);
}

PartnerGoodsFindForm::~PartnerGoodsFindForm()
{
    FreeCodeTreePicker(CodeTree::Category);
}

void PartnerGoodsFindForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    m_categoryCode.clear();
}

PartnerGoodsFilter PartnerGoodsFindForm::filter() const
{
    auto text = [this](const char *n) { return static_cast<QLineEdit *>(m_controls.value(QString::fromLatin1(n)))->text(); };
    PartnerGoodsFilter f;
    f.spbh = text("Edit1");
    f.spmc = text("Edit2");
    f.sptxm = text("Edit3");
    f.spgg = text("Edit4");
    f.dialogCategory = !text("Edit12").isEmpty();
    f.categoryPrefix = m_categoryCode;
    f.spbz = text("Edit13");
    f.partNumber = text("Edit16");
    return f;
}

void PartnerGoodsFindForm::runQuery()
{
    try {
        m_picker.setList(m_picker.listQuery(filter(), 0));
    } catch (const DbError &) {
        showInfo(QStringLiteral("查询过程中出现错误!"), this);
    }
}

void PartnerGoodsFindForm::pickCategory()
{
    if (PickFromCodeTree(CodeTree::Category, this)) {
        m_categoryCode = PickedCategory.code;
        static_cast<QLineEdit *>(m_controls.value(QStringLiteral("Edit12")))->setText(PickedCategory.name);
    }
}

bool PartnerGoodsFindForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            runQuery();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
