#include "masterdata/goods/picker/spselect_frm.h"

#include "masterdata/goods/picker/spselectfind_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

const char *const kRootCode = "0000";

QList<GridColumn> goodsColumns()
{
    auto col = [](const char *f, const char *t, int w, ColumnKind k = ColumnKind::Text) {
        GridColumn c;
        c.field = QString::fromLatin1(f);
        c.title = QString::fromUtf8(t);
        c.width = w;
        c.kind = k;
        return c;
    };
    QList<GridColumn> c{col("spbh", "商品编号", 90), col("spmc", "商品名称", 120), col("spgg", "商品规格", 80),
                        col("spflmc", "分类名称", 80), col("spdwmc", "库存单位", 60),
                        col("spcbj", "成本价", 70, ColumnKind::Price), col("spjj", "进价", 70, ColumnKind::Price),
                        col("spsj", "售价", 70, ColumnKind::Price), col("spkcxx", "库存下限", 70, ColumnKind::Quantity),
                        col("spkcsx", "库存上限", 70, ColumnKind::Quantity), col("sptxm", "条形码", 100),
                        col("spbz", "备注", 120), col("spty", "停用", 40)};
    c[0].footer = FooterKind::Count;
    c[0].footerText = QStringLiteral("记录数");
    // The picker never shows cost or purchase price.
    c[5].visible = false;
    c[6].visible = false;
    return c;
}

QList<GridColumn> stockColumns()
{
    GridColumn a;
    a.field = QStringLiteral("ckmc");
    a.title = QStringLiteral("仓库名称");
    a.width = 95;
    a.footer = FooterKind::Text;
    a.footerText = QStringLiteral("总计");
    GridColumn b;
    b.field = QStringLiteral("kcsl");
    b.title = QStringLiteral("库存数量");
    b.width = 70;
    b.kind = ColumnKind::Quantity;
    b.footer = FooterKind::Sum;
    return {a, b};
}

QToolButton *barButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setObjectName(name);
    b->setFixedSize(50, 40);
    b->setAutoRaise(true);
    return b;
}

} // namespace

Tsp_spselect_frm::Tsp_spselect_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("Tsp_spselect_frm"));
    setWindowTitle(QStringLiteral("商品信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(755, 453);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setFixedHeight(45);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 2, 4, 2);
    barLayout->setSpacing(0);
    struct B { const char *text; const char *name; };
    const QList<B> buttons{{"全部&A", "SpeedButton1"}, {"添加&N", "SpeedButton2"}, {"修改&E", "SpeedButton3"},
                           {"删除&D", "SpeedButton4"}, {"选中&S", "SpeedButton55"}, {"查询&F", "SpeedButton5"},
                           {"退出&Q", "SpeedButton7"}};
    for (const B &b : buttons) {
        QToolButton *tb = barButton(QString::fromUtf8(b.text), QString::fromLatin1(b.name), bar);
        m_controls.insert(tb->objectName(), tb);
        barLayout->addWidget(tb);
    }
    m_choose = static_cast<QToolButton *>(m_controls.value(QStringLiteral("SpeedButton55")));
    m_continuous = new QCheckBox(QStringLiteral("连续选择"), bar);
    m_continuous->setObjectName(QStringLiteral("CheckBox1"));
    m_continuous->setChecked(true);
    m_continuous->setVisible(false);
    m_controls.insert(m_continuous->objectName(), m_continuous);
    barLayout->addSpacing(6);
    barLayout->addWidget(m_continuous);
    barLayout->addStretch();
    auto searchBox = [&](const QString &caption, const QString &name, int width) {
        auto *box = new QVBoxLayout;
        box->setSpacing(1);
        auto *l = new QLabel(caption, bar);
        auto *e = new QLineEdit(bar);
        e->setObjectName(name);
        e->setFixedWidth(width);
        e->installEventFilter(this);
        box->addWidget(l);
        box->addWidget(e);
        barLayout->addLayout(box);
        barLayout->addSpacing(3);
        m_controls.insert(name, e);
        return e;
    };
    m_code = searchBox(QStringLiteral("商品编号"), QStringLiteral("Edit1"), 80);
    m_name = searchBox(QStringLiteral("商品名称%"), QStringLiteral("Edit2"), 90);
    m_barcode = searchBox(QStringLiteral("条形码%"), QStringLiteral("Edit3"), 90);
    QToolButton *search = barButton(QStringLiteral("查询&Y"), QStringLiteral("SpeedButton20"), bar);
    m_controls.insert(search->objectName(), search);
    barLayout->addWidget(search);
    root->addWidget(bar);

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
        m_status->addButton(rb, i);
        radioLayout->addWidget(rb);
    }
    m_status->button(0)->setChecked(true);
    m_controls.insert(radioBox->objectName(), radioBox);
    leftLayout->addWidget(radioBox);
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->installEventFilter(this);
    leftLayout->addWidget(m_tree, 3);
    auto *pages = new QTabWidget(left);
    pages->setObjectName(QStringLiteral("PageControl1"));
    m_stock = new ListGrid(pages);
    m_stock->setObjectName(QStringLiteral("DBGridEh4"));
    m_stock->setColumns(stockColumns());
    pages->addTab(m_stock, QStringLiteral("库存信息"));
    leftLayout->addWidget(pages, 2);
    body->addWidget(left);

    m_goods = new ListGrid(this);
    m_goods->setObjectName(QStringLiteral("DBGridEh1"));
    m_goods->setColumns(goodsColumns());
    m_goods->setFrozenColumns(2);
    m_goods->setRowColorizer([](const RowSet &rows, int row) {
        return rows.value(row, QStringLiteral("spty")).toString() == QLatin1String("Y") ? QColor(Qt::red) : QColor();
    });
    m_goods->view()->installEventFilter(this);
    body->addWidget(m_goods, 1);
    root->addLayout(body, 1);

    connect(static_cast<QToolButton *>(m_controls.value(QStringLiteral("SpeedButton1"))), &QToolButton::clicked, this, &Tsp_spselect_frm::showAll);
    connect(static_cast<QToolButton *>(m_controls.value(QStringLiteral("SpeedButton2"))), &QToolButton::clicked, this, &Tsp_spselect_frm::addGoods);
    connect(static_cast<QToolButton *>(m_controls.value(QStringLiteral("SpeedButton3"))), &QToolButton::clicked, this, &Tsp_spselect_frm::modifyGoods);
    connect(static_cast<QToolButton *>(m_controls.value(QStringLiteral("SpeedButton4"))), &QToolButton::clicked, this, &Tsp_spselect_frm::deleteGoods);
    connect(m_choose, &QToolButton::clicked, this, &Tsp_spselect_frm::choose);
    connect(static_cast<QToolButton *>(m_controls.value(QStringLiteral("SpeedButton5"))), &QToolButton::clicked, this, &Tsp_spselect_frm::queryGoods);
    connect(static_cast<QToolButton *>(m_controls.value(QStringLiteral("SpeedButton7"))), &QToolButton::clicked, this, &QDialog::reject);
    connect(search, &QToolButton::clicked, this, &Tsp_spselect_frm::quickSearch);
    connect(m_status, &QButtonGroup::idClicked, this, &Tsp_spselect_frm::filterByTree);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &Tsp_spselect_frm::filterByTree);
    connect(m_goods, &ListGrid::currentRowChanged, this, &Tsp_spselect_frm::loadStock);
    connect(m_goods, &ListGrid::activated, this, [this] {
        if (m_choose->isVisible())
            choose();
        else if (m_controls.value(QStringLiteral("SpeedButton3"))->isEnabled())
            modifyGoods();
    });

    // The first list: 100 goods in use.
    try {
        setList(QStringLiteral("SELECT * FROM sp_spb WHERE spty <> 'Y' LIMIT 100"));
    } catch (const DbError &) {}
    loadTree();
}

Tsp_spselect_frm::~Tsp_spselect_frm() = default;

void Tsp_spselect_frm::setList(const QString &sql, const QVariantList &params)
{
    m_goods->load(m_db, sql, params);
    loadStock();
}

void Tsp_spselect_frm::loadTree()
{
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("商品分类信息")});
    root->setData(0, Qt::UserRole, QString::fromLatin1(kRootCode));
    try {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT flbh, flmc FROM sp_flb ORDER BY flbh"));
        QList<QPair<QString, QTreeWidgetItem *>> nodes;
        while (q.next()) {
            const QString code = q.value(0).toString();
            QTreeWidgetItem *parent = root;
            // The deepest category whose code starts this one's code is its parent.
            for (int i = nodes.size() - 1; i >= 0; --i) {
                if (code.size() > nodes[i].first.size() && code.startsWith(nodes[i].first)) {
                    parent = nodes[i].second;
                    break;
                }
            }
            auto *item = new QTreeWidgetItem(parent, {q.value(1).toString()});
            item->setData(0, Qt::UserRole, code);
            nodes << qMakePair(code, item);
        }
    } catch (const DbError &) {}
    m_tree->setCurrentItem(root);
    m_tree->expandAll();
}

void Tsp_spselect_frm::loadStock()
{
    const int row = m_goods->currentRow();
    if (row < 0) {
        m_stock->setRows(RowSet());
        return;
    }
    try {
        m_stock->load(m_db,
                      QStringLiteral("SELECT a.ckmc, b.kcsl FROM sp_ckb a LEFT JOIN (SELECT ckbh, kcsl FROM sp_spkcb WHERE ")
                          + m_db.dialect().ciEquals(QStringLiteral("spbh"))
                          + QStringLiteral(") b ON a.ckbh = b.ckbh ORDER BY CASE WHEN b.kcsl IS NULL THEN 1 ELSE 0 END, b.kcsl DESC"),
                      {m_goods->value(row, QStringLiteral("spbh"))});
    } catch (const DbError &) {
        m_stock->setRows(RowSet());
    }
}

void Tsp_spselect_frm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    const int mode = CallerCode.CallerCode[0];
    RightsGating gating;
    gating.add(QStringLiteral("03b6f1z"), {m_controls.value(QStringLiteral("SpeedButton2"))})
          .add(QStringLiteral("03b6f2z"), {m_controls.value(QStringLiteral("SpeedButton3"))})
          .add(QStringLiteral("03b6f3z"), {m_controls.value(QStringLiteral("SpeedButton4"))});
    gating.apply();
    m_name->setFocus();
    pickShown(PickedGoods);
    const int visible = GoodsPick::continuousVisibleFor(mode);
    if (visible >= 0)
        m_continuous->setVisible(visible == 1);
    if (mode == 0) {
        // Browse only: no 选中; 查询 and 退出 move up into its place. Mode-0 openers free the picker.
        m_choose->setVisible(false);
        m_continuous->setVisible(false);
    }
    m_choose->parentWidget()->layout()->activate();
}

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
    QVariantMap m;
    const int row = m_goods->currentRow();
    if (row < 0)
        return m;
    const RowSet &rows = m_goods->rows();
    for (const QString &f : rows.fields)
        m.insert(f.toLower(), rows.value(row, f));
    return m;
}

void Tsp_spselect_frm::choose()
{
    const int mode = CallerCode.CallerCode[0];
    const GoodsPick::Result r = m_pick.pick(mode, m_goods->rowCount() > 0, currentRow(), m_continuous->isVisible(),
                                            m_continuous->isChecked());
    if (r.close)
        done(r.inserted && mode == 5 ? QDialog::Accepted : QDialog::Rejected);
}

void Tsp_spselect_frm::showAll()
{
    try {
        setList(QStringLiteral("SELECT * FROM sp_spb"));
    } catch (const DbError &) {
        showInfo(QStringLiteral("查询过程中出现错误!"), this);
    }
    if (m_tree->topLevelItemCount() > 0)
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

void Tsp_spselect_frm::quickSearch()
{
    QStringList conditions;
    QVariantList params;
    const SqlDialect &d = m_db.dialect();
    if (!m_code->text().isEmpty()) {
        conditions << d.ciEquals(QStringLiteral("spbh"));
        params << m_code->text();
    }
    if (!m_name->text().isEmpty()) {
        conditions << d.ciLike(QStringLiteral("spmc"));
        params << QStringLiteral("%") + m_name->text() + QStringLiteral("%");
    }
    if (!m_barcode->text().isEmpty()) {
        conditions << d.ciLike(QStringLiteral("sptxm"));
        params << QStringLiteral("%") + m_barcode->text() + QStringLiteral("%");
    }
    QString sql = QStringLiteral("SELECT * FROM sp_spb");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    try {
        setList(sql, params);
    } catch (const DbError &) {
        m_goods->setRows(RowSet());
        loadStock();
        showInfo(QStringLiteral("查询过程中出现错误!"), this);
    }
}

void Tsp_spselect_frm::filterByTree()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    const QString code = item->data(0, Qt::UserRole).toString();
    QString status;
    switch (m_status->checkedId()) {
    case 0: status = QStringLiteral("spty <> 'Y'"); break;
    case 1: status = QStringLiteral("spty = 'Y'"); break;
    default: break;
    }
    QStringList conditions;
    QVariantList params;
    if (code != QLatin1String(kRootCode)) {
        conditions << m_db.dialect().ciLike(QStringLiteral("spflbh"));
        params << code + QStringLiteral("%");
    }
    if (!status.isEmpty())
        conditions << status;
    QString sql = QStringLiteral("SELECT * FROM sp_spb");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    try {
        setList(sql, params);
    } catch (const DbError &e) {
        m_goods->setRows(RowSet());
        showInfo(e.message(), this);
    }
}

void Tsp_spselect_frm::showBarcodeMatches(const QString &fragment)
{
    setList(QStringLiteral("SELECT * FROM sp_spb WHERE ") + m_db.dialect().ciLike(QStringLiteral("sptxm"))
                + QStringLiteral(" ORDER BY spbh"),
            {QStringLiteral("%") + fragment + QStringLiteral("%")});
}

void Tsp_spselect_frm::replaceList(const QString &sql, const QVariantList &params)
{
    setList(sql, params);
}

void Tsp_spselect_frm::goodsSaved(const QString &spbh)
{
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT * FROM sp_spb WHERE ") + m_db.dialect().ciEquals(QStringLiteral("spbh"))
                                + QStringLiteral(" LIMIT 1"),
                            {spbh});
    if (!q.next())
        return;
    RowSet &rows = m_goods->rowsRef();
    if (rows.fields.isEmpty())
        for (int i = 0; i < q.record().count(); ++i)
            rows.fields << q.record().fieldName(i);
    int row = -1;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.value(i, QStringLiteral("spbh")).toString().compare(spbh, Qt::CaseInsensitive) == 0)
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
    m_goods->refreshRows();
    m_goods->setCurrentRow(row);
    loadStock();
}

void Tsp_spselect_frm::addGoods()
{
    if (!GoodsForms::add())
        return;
    try {
        GoodsForms::add()(this, *this);
    } catch (...) {}
}

void Tsp_spselect_frm::modifyGoods()
{
    if (m_goods->rowCount() == 0) {
        showInfo(QStringLiteral("没有要修改的数据!"), this);
        return;
    }
    if (!GoodsForms::modify())
        return;
    try {
        GoodsForms::modify()(this, *this);
    } catch (...) {}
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
    const QString spbh = m_goods->value(row, QStringLiteral("spbh")).toString();
    const QString where = QStringLiteral(" WHERE ") + m_db.dialect().ciEquals(QStringLiteral("spbh"));
    try {
        // The links go with the goods; its units, stock rows and document lines stay.
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("DELETE FROM sp_sp_gysb") + where, {spbh});
        m_db.exec(QStringLiteral("DELETE FROM sp_sp_khb") + where, {spbh});
        if (m_db.execAffected(QStringLiteral("DELETE FROM sp_spb") + where, {spbh}) < 1)
            throw DbError(QStringLiteral("goods row gone"));
        tx.commit();
    } catch (const DbError &) {
        showInfo(QStringLiteral("删除数据时出现错误!"), this);
        return;
    }
    m_goods->rowsRef().remove(row);
    m_goods->refreshRows();
    if (m_goods->rowCount() > 0)
        m_goods->setCurrentRow(qMin(row, m_goods->rowCount() - 1));
    loadStock();
}

void Tsp_spselect_frm::queryGoods()
{
    Tsp_spselectfind_frm find(*this, this);
    find.exec();
}

bool Tsp_spselect_frm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool edit = watched == m_code || watched == m_name || watched == m_barcode;
        if (edit && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            quickSearch();
            return true;
        }
        if (k->key() == Qt::Key_Escape && (edit || watched == m_tree || watched == m_goods->view())) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

GoodsPickerSlot::~GoodsPickerSlot() = default;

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

} // namespace kv
