#include "stock/pickers/spkcselect_frm.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "stock/pickers/pickerui.h"
#include "stock/pickers/stockfind_frm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

using namespace pickerui;

Tsp_spkcselect_frm::Tsp_spkcselect_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("Tsp_spkcselect_frm"));
    setWindowTitle(QStringLiteral("商品库存信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(755, 453);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setFixedHeight(45);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 2, 8, 2);
    bl->setSpacing(0);
    struct B { const char *text; const char *name; };
    for (const B &b : {B{"全部&A", "SpeedButton1"}, B{"选中&S", "SpeedButton6"}, B{"查询&F", "SpeedButton5"}, B{"退出&Q", "SpeedButton7"}}) {
        QToolButton *tb = barButton(QString::fromUtf8(b.text), QString::fromLatin1(b.name), bar);
        m_controls.insert(tb->objectName(), tb);
        bl->addWidget(tb);
    }
    bl->addStretch();
    m_continuous = continuousBox(bar);
    m_controls.insert(m_continuous->objectName(), m_continuous);
    bl->addWidget(m_continuous);
    root->addWidget(bar);

    m_grid = new ListGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh2"));
    QList<GridColumn> cols{column("spbh", "商品编号", 85), column("spmc", "商品名称", 120), column("spgg", "商品规格", 75),
                           column("spflmc", "分类名称", 75), column("spdwmc", "库存单位", 60),
                           column("sumkcsl", "库存数量", 70, ColumnKind::Quantity), column("ckmc", "仓库名称", 85),
                           column("spkcxx", "库存下限", 65, ColumnKind::Quantity), column("spkcsx", "库存上限", 65, ColumnKind::Quantity),
                           column("sptxm", "条形码", 95), column("spbz", "备注", 120), column("spty", "停用", 40)};
    countFooters(cols[0]);
    m_grid->setColumns(cols);
    m_grid->setFrozenColumns(2);
    colourStopped(m_grid);
    styleGrid(m_grid);
    root->addWidget(m_grid, 1);

    auto button = [this](const char *n) { return static_cast<QToolButton *>(m_controls.value(QString::fromLatin1(n))); };
    connect(button("SpeedButton1"), &QToolButton::clicked, this, &Tsp_spkcselect_frm::showAll);
    connect(button("SpeedButton6"), &QToolButton::clicked, this, &Tsp_spkcselect_frm::choose);
    connect(button("SpeedButton5"), &QToolButton::clicked, this, &Tsp_spkcselect_frm::queryDialog);
    connect(button("SpeedButton7"), &QToolButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ListGrid::activated, this, &Tsp_spkcselect_frm::choose);
}

Tsp_spkcselect_frm::~Tsp_spkcselect_frm() = default;

void Tsp_spkcselect_frm::setList(const PickerSql &sql)
{
    try {
        m_grid->load(m_db, sql.sql, sql.params);
    } catch (const DbError &) {
        m_grid->setRows(RowSet());
        throw;
    }
}

void Tsp_spkcselect_frm::loadWarehouse(const QString &warehouse, int limit)
{
    try {
        setList(LinePickerQueries::stockRows(m_db.dialect(), warehouse, limit));
    } catch (const DbError &) {
        showInfo(QStringLiteral("加载商品库存信息时出现错误!"), this);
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

void Tsp_spkcselect_frm::choose()
{
    GoodsRow row;
    const int r = m_grid->currentRow();
    if (r >= 0) {
        const RowSet &rows = m_grid->rows();
        for (const QString &f : rows.fields)
            row.values.insert(f.toLower(), rows.value(r, f));
    }
    const LinePick::Result res = m_pick.pick(CallerCode.CallerCode[1], m_grid->rowCount() > 0, row, m_continuous->isVisible(),
                                             m_continuous->isChecked());
    if (res.close)
        reject();
}

void Tsp_spkcselect_frm::queryDialog()
{
    Tsp_spkcselect_find_frm find(m_db, [this](const StockPickerCriteria &c) { setList(LinePickerQueries::stockRowsFind(m_db.dialect(), c)); },
                                 this);
    find.exec();
}

} // namespace kv
