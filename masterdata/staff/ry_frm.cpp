#include "ry_frm.h"
#include "registerstaff.h"
#include "rydr_frm.h"
#include "ryselect_frm.h"
#include "staffedit_frm.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/formregistry.h"
#include "shell/gridkit/gridkit.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::staff {

namespace {
QToolButton *toolButton(QToolBar *bar, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}
} // namespace

Tsp_ry_frm::Tsp_ry_frm(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("sp_ry_frm"));
    setWindowTitle(QStringLiteral("人员信息"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto *bar = new QToolBar(this);
    allButton = toolButton(bar, QStringLiteral("全部&A"));
    importButton = toolButton(bar, QStringLiteral("导入&R"));
    addButton = toolButton(bar, QStringLiteral("添加&N"));
    modifyButton = toolButton(bar, QStringLiteral("修改&E"));
    deleteButton = toolButton(bar, QStringLiteral("删除&D"));
    queryButton = toolButton(bar, QStringLiteral("查询&F"));
    printButton = toolButton(bar, QStringLiteral("打印&P"));
    exportButton = toolButton(bar, QStringLiteral("导出&C"));
    columnsButton = toolButton(bar, QStringLiteral("网格列&T"));
    quitButton = toolButton(bar, QStringLiteral("退出&Q"));
    lay->addWidget(bar);
    pane = new StaffPane(m_db, this);
    lay->addWidget(pane, 1);

    // table/ryxx read now (number and name frozen again after it), written when the list closes.
    m_kit = new ListKit(this, pane->grid, QStringLiteral("ryxx"), QStringLiteral("人员信息"), 2);
    m_print = m_kit->addPrint(printButton, QStringLiteral("ryxx"), QStringLiteral("人员"));
    printAction = m_print->printAction();
    designAction = m_print->designAction();

    connect(allButton, &QToolButton::clicked, pane, &StaffPane::showAll);
    connect(importButton, &QToolButton::clicked, this, &Tsp_ry_frm::openImport);
    connect(addButton, &QToolButton::clicked, this, &Tsp_ry_frm::openAdd);
    connect(modifyButton, &QToolButton::clicked, this, &Tsp_ry_frm::openModify);
    connect(deleteButton, &QToolButton::clicked, this, &Tsp_ry_frm::deleteCurrent);
    connect(queryButton, &QToolButton::clicked, this, &Tsp_ry_frm::openQuery);
    connect(exportButton, &QToolButton::clicked, this, &Tsp_ry_frm::exportList);
    connect(columnsButton, &QToolButton::clicked, m_kit, &ListKit::chooseColumns);
    connect(quitButton, &QToolButton::clicked, this, &QWidget::close);
    connect(pane, &StaffPane::escapePressed, this, &QWidget::close);
    connect(pane->grid, &ListGrid::activated, this, [this] {
        if (modifyButton->isEnabled())
            openModify();
    });

    m_gating = std::make_unique<RightsGating>();
    m_gating->add(QStringLiteral("03a2f4z"), {allButton, queryButton})
        .add(QStringLiteral("03a2f1z"), {importButton, addButton})
        .add(QStringLiteral("03a2f2z"), {modifyButton})
        .add(QStringLiteral("03a2f3z"), {deleteButton})
        .add(QStringLiteral("03a2f5z"), {printAction})
        .add(QStringLiteral("03a2f6z"), {designAction})
        .add(QStringLiteral("03a2f7z"), {exportButton});

    pane->openList();
}

Tsp_ry_frm::~Tsp_ry_frm() = default;

void Tsp_ry_frm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_gating->apply();
}

void Tsp_ry_frm::openImport()
{
    try {
        Tsp_rydr_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_ry_frm::openAdd()
{
    try {
        Tsp_ryadd_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_ry_frm::openModify()
{
    if (dataset().isEmpty()) {
        showInfo(QStringLiteral("没有要修改的数据!"), this);
        return;
    }
    try {
        Tsp_ryupdate_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_ry_frm::deleteCurrent()
{
    if (dataset().isEmpty()) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除这条数据吗?"), this))
        return;
    try {
        StaffRules(m_db).remove(dataset().current().value(QStringLiteral("rybh")).toString());
    } catch (const DbError &e) {
        showInfo(e.message(), this);
        return;
    }
    dataset().removeCurrent();
}

void Tsp_ry_frm::openQuery()
{
    try {
        Tsp_ryfind_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_ry_frm::exportList()
{
    try {
        m_kit->exportRows();
    } catch (...) {
    }
}

void registerStaffForms()
{
    FormRegistry::instance().add(301, QStringLiteral("Tsp_ry_frm"), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Tsp_ry_frm(SessionDb(), parent); });
}

} // namespace kv::staff
