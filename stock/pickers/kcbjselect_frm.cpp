#include "stock/pickers/kcbjselect_frm.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"
#include "stock/pickers/pickerui.h"
#include "stock/pickers/stockfind_frm.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

using namespace pickerui;

Tsp_kcbjselect_frm::Tsp_kcbjselect_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("Tsp_kcbjselect_frm"));
    setWindowTitle(QStringLiteral("库存报警信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(755, 453);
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
    auto *bar = new QWidget(tab);
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setFixedHeight(45);
    auto *bl = new QHBoxLayout(bar);
    bl->setContentsMargins(0, 2, 8, 2);
    bl->setSpacing(0);
    struct B { const char *text; const char *name; };
    for (const B &b : {B{"全部&A", "SpeedButton1"}, B{"选中&S", "SpeedButton3"}, B{"查询&F", "SpeedButton2"}, B{"退出&Q", "SpeedButton6"}}) {
        QToolButton *tb = barButton(QString::fromUtf8(b.text), QString::fromLatin1(b.name), bar);
        m_controls.insert(tb->objectName(), tb);
        bl->addWidget(tb);
    }
    bl->addStretch();
    m_continuous = continuousBox(bar);
    m_controls.insert(m_continuous->objectName(), m_continuous);
    bl->addWidget(m_continuous);
    tl->addWidget(bar);

    m_grid = new ListGrid(tab);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    QList<GridColumn> cols{column("spbh", "商品编号", 85), column("spmc", "商品名称", 120), column("spgg", "商品规格", 75),
                           column("spflmc", "分类名称", 75), column("spdwmc", "库存单位", 60),
                           column("sumkcsl", "库存数量", 70, ColumnKind::Quantity), column("spkcxx", "库存下限", 65, ColumnKind::Quantity),
                           column("spkcsx", "库存上限", 65, ColumnKind::Quantity), column("sptxm", "条形码", 95),
                           column("spbz", "备注", 120), column("spty", "停用", 40)};
    countFooters(cols[0]);
    m_grid->setColumns(cols);
    m_grid->setFrozenColumns(2);
    colourStopped(m_grid);
    styleGrid(m_grid);
    tl->addWidget(m_grid, 1);
    pages->addTab(tab, QStringLiteral("     库存数量小于库存下限     "));
    root->addWidget(pages);

    auto button = [this](const char *n) { return static_cast<QToolButton *>(m_controls.value(QString::fromLatin1(n))); };
    connect(button("SpeedButton1"), &QToolButton::clicked, this, &Tsp_kcbjselect_frm::showAll);
    connect(button("SpeedButton3"), &QToolButton::clicked, this, &Tsp_kcbjselect_frm::choose);
    connect(button("SpeedButton2"), &QToolButton::clicked, this, &Tsp_kcbjselect_frm::queryDialog);
    connect(button("SpeedButton6"), &QToolButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ListGrid::activated, this, &Tsp_kcbjselect_frm::choose);

    load(100);
}

Tsp_kcbjselect_frm::~Tsp_kcbjselect_frm() = default;

void Tsp_kcbjselect_frm::setList(const PickerSql &sql)
{
    try {
        m_grid->load(m_db, sql.sql, sql.params);
    } catch (const DbError &) {
        m_grid->setRows(RowSet());
        throw;
    }
}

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

void Tsp_kcbjselect_frm::choose()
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

void Tsp_kcbjselect_frm::queryDialog()
{
    Tsp_kcbjselect_find_frm find(m_db, [this](const LowStockCriteria &c) { setList(LinePickerQueries::lowStock(m_db.dialect(), c, 0)); },
                                 this);
    find.exec();
}

} // namespace kv
