#include "masterdata/masterlist/masterlistform.h"

#include "platform/focus.h"
#include "shell/gridkit/gridkit.h"
#include "shell/gridkit/toolrow.h"
#include "shell/rights.h"

#include <QTableView>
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
    noFocus({b});  // the focus stays in the search boxes, the tree and the grid
    bar->addWidget(b);
    return b;
}

void ListButtons::addTo(QToolBar *bar)
{
    allButton = listBarButton(bar, QStringLiteral("全部&A"));
    importButton = listBarButton(bar, QStringLiteral("导入&R"));
    addButton = listBarButton(bar, QStringLiteral("添加&N"));
    modifyButton = listBarButton(bar, QStringLiteral("修改&E"));
    deleteButton = listBarButton(bar, QStringLiteral("删除&D"));
    queryButton = listBarButton(bar, QStringLiteral("查询&F"));
    printButton = listBarButton(bar, QStringLiteral("打印&P"));
    exportButton = listBarButton(bar, QStringLiteral("导出&C"));
    columnsButton = listBarButton(bar, QStringLiteral("网格列&T"));
    quitButton = listBarButton(bar, QStringLiteral("退出&Q"));
}

void ListButtons::gate(RightsGating &gating, const std::function<QString(int)> &right) const
{
    gating.add(right(4), {allButton, queryButton})
        .add(right(1), {importButton, addButton})
        .add(right(2), {modifyButton})
        .add(right(3), {deleteButton})
        .add(right(7), {exportButton});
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
    addTo(m_bar);
    overflowMenu(m_bar);
    m_row = new ToolRow(m_bar, this);
    lay->addWidget(m_row);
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
    // A double-click opens modify; Enter in the grid does not.
    connect(pane->grid, &ListGrid::doubleClicked, this, [this] {
        if (modifyButton->isEnabled())
            openModify();
    });

    // The print and design items are the member's; it gates them with right(5) and right(6).
    m_gating = std::make_unique<RightsGating>();
    gate(*m_gating, [&spec](int n) { return spec.right(n); });

    pane->openList();
    // Esc and the arrows work in the grid from the start, and again after each dialog.
    openWithFocus(pane->grid->view());
}

MasterListForm::~MasterListForm() = default;

void MasterListForm::setSearchStrip(QWidget *strip)
{
    m_row->setSearch(strip);
}

void MasterListForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_gating->apply();
    if (m_shown)
        return;
    m_shown = true;
    opened();
}

ReadsAgain::Outcome MasterListForm::readAgain()
{
    return m_pane->readAgain();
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
        // The export writes the rows on screen to a file, no database: exportGrid tells its own
        // failures ("数据导出时发生错误!"); the list's guard swallows whatever else the toolkit throws.
    }
}

} // namespace kv::masterlist
