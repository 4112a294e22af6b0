#include "masterdata/masterlist/masterlistform.h"

#include "shell/gridkit/gridkit.h"
#include "shell/rights.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::masterlist {

QToolButton *listBarButton(QToolBar *bar, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

ListButtons::ListButtons(QToolBar *bar)
    : all(listBarButton(bar, QStringLiteral("全部&A"))), import(listBarButton(bar, QStringLiteral("导入&R"))),
      add(listBarButton(bar, QStringLiteral("添加&N"))), modify(listBarButton(bar, QStringLiteral("修改&E"))),
      remove(listBarButton(bar, QStringLiteral("删除&D"))), query(listBarButton(bar, QStringLiteral("查询&F"))),
      print(listBarButton(bar, QStringLiteral("打印&P"))), exportList(listBarButton(bar, QStringLiteral("导出&C"))),
      columns(listBarButton(bar, QStringLiteral("网格列&T"))), quit(listBarButton(bar, QStringLiteral("退出&Q")))
{
}

void ListButtons::gate(RightsGating &gating, const std::function<QString(int)> &right) const
{
    gating.add(right(4), {all, query}).add(right(1), {import, add}).add(right(2), {modify}).add(right(3), {remove}).add(right(7), {exportList});
}

MasterListForm::MasterListForm(MasterPane *pane, ListActions actions, QWidget *parent)
    : QWidget(parent), m_pane(pane), m_actions(std::move(actions))
{
    const MasterListSpec &spec = pane->spec();
    setObjectName(spec.listObject);
    setWindowTitle(spec.caption);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_bar = new QToolBar(this);
    const ListButtons buttons(m_bar);
    allButton = buttons.all;
    importButton = buttons.import;
    addButton = buttons.add;
    modifyButton = buttons.modify;
    deleteButton = buttons.remove;
    queryButton = buttons.query;
    printButton = buttons.print;
    exportButton = buttons.exportList;
    columnsButton = buttons.columns;
    quitButton = buttons.quit;
    lay->addWidget(m_bar);
    pane->setParent(this);
    lay->addWidget(pane, 1);

    // table/<key> read now (code and name frozen again after it), written when the list closes.
    m_kit = new ListKit(this, pane->grid, spec.layoutKey, spec.caption, 2);

    connect(allButton, &QToolButton::clicked, pane, &MasterPane::showAll);
    connect(importButton, &QToolButton::clicked, this, &MasterListForm::openImport);
    connect(addButton, &QToolButton::clicked, this, &MasterListForm::openAdd);
    connect(modifyButton, &QToolButton::clicked, this, &MasterListForm::openModify);
    connect(deleteButton, &QToolButton::clicked, this, &MasterListForm::deleteCurrent);
    connect(queryButton, &QToolButton::clicked, this, &MasterListForm::openQuery);
    connect(exportButton, &QToolButton::clicked, this, &MasterListForm::exportList);
    connect(columnsButton, &QToolButton::clicked, m_kit, &ListKit::chooseColumns);
    connect(quitButton, &QToolButton::clicked, this, &QWidget::close);
    connect(pane, &MasterPane::escapePressed, this, &QWidget::close);
    connect(pane->grid, &ListGrid::activated, this, [this] {
        if (modifyButton->isEnabled())
            openModify();
    });

    // The print and design items are the member's; it gates them with right(5) and right(6).
    m_gating = std::make_unique<RightsGating>();
    buttons.gate(*m_gating, [&spec](int n) { return spec.right(n); });

    pane->openList();
}

MasterListForm::~MasterListForm() = default;

void MasterListForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_gating->apply();
}

void MasterListForm::openImport() { m_actions.importRows(this, rows()); }
void MasterListForm::openAdd() { m_actions.add(this, rows()); }
void MasterListForm::openModify() { m_actions.modify(this, rows()); }
void MasterListForm::deleteCurrent() { m_actions.remove(this, rows()); }
void MasterListForm::openQuery() { m_actions.query(this, rows()); }

void MasterListForm::exportList()
{
    try {
        m_kit->exportRows();
    } catch (...) {
    }
}

} // namespace kv::masterlist
