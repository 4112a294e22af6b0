/*
 * Wraps the pane in a modal dialog that hands one row back to its caller. The result travels
 * through a counter in the member's record: showEvent sets it to 0, choose adds 1 after copying
 * the row, and done adds 1 on closing. A choice therefore ends at 2 and a plain exit at 1, which
 * is what picked() tests.
 */
#include "masterdata/masterlist/masterpicker.h"

#include "masterdata/lists/dialogkeys.h"
#include "platform/dialogs.h"
#include "shell/gridkit/toolrow.h"
#include "shell/rights.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::masterlist {

MasterPicker::MasterPicker(MasterPane *pane, ListActions actions, QWidget *parent)
    : QDialog(parent), m_pane(pane), m_actions(std::move(actions))
{
    const MasterListSpec &spec = pane->spec();
    setObjectName(spec.pickerObject);
    setWindowTitle(spec.caption);
    tabInReadingOrder(this);
    auto *lay = new QVBoxLayout(this);
    auto *buttons = new QWidget(this);
    m_bar = new QHBoxLayout(buttons);
    m_bar->setContentsMargins(0, 0, 0, 0);
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, buttons);
        // Push buttons in a QDialog are auto-default, so Enter could press one; here Enter belongs
        // to the grid, where it chooses the row.
        b->setAutoDefault(false);
        m_bar->addWidget(b);
        return b;
    };
    allButton = button(QStringLiteral("全部&A"));
    addButton = button(QStringLiteral("添加&N"));
    modifyButton = button(QStringLiteral("修改&E"));
    deleteButton = button(QStringLiteral("删除&D"));
    chooseButton = button(QStringLiteral("选中&S"));
    queryButton = button(QStringLiteral("查询&F"));
    quitButton = button(QStringLiteral("退出&Q"));
    m_bar->addStretch(1);
    m_row = new ToolRow(buttons, this);
    lay->addWidget(m_row);
    pane->setParent(this);  // no layout file: the picker's columns stay as built
    lay->addWidget(pane, 1);

    connect(allButton, &QPushButton::clicked, pane, &MasterPane::showAll);
    connect(addButton, &QPushButton::clicked, this, &MasterPicker::openAdd);
    connect(modifyButton, &QPushButton::clicked, this, &MasterPicker::openModify);
    connect(deleteButton, &QPushButton::clicked, this, &MasterPicker::deleteCurrent);
    connect(chooseButton, &QPushButton::clicked, this, &MasterPicker::choose);
    connect(queryButton, &QPushButton::clicked, this, &MasterPicker::openQuery);
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(pane, &MasterPane::escapePressed, this, &QDialog::reject);
    connect(pane->grid, &ListGrid::activated, this, [this] { choose(); });  // Enter or a double-click, as 选中

    m_gating = std::make_unique<RightsGating>();
    m_gating->add(spec.right(1), {addButton}).add(spec.right(2), {modifyButton}).add(spec.right(3), {deleteButton});

    // The rows are read at construction and showEvent does not read them again, so a picker shown
    // a second time still has its last query.
    pane->openList();
}

MasterPicker::~MasterPicker() = default;

void MasterPicker::setSearchStrip(QWidget *strip)
{
    m_row->setSearch(strip);
}

void MasterPicker::showEvent(QShowEvent *e)
{
    m_gating->apply();
    // Without this reset a 2 left by the previous use would be counted on from, and quitting would
    // give 3 instead of 1.
    pickStatus() = 0;
    QDialog::showEvent(e);
    // Its keys (arrows, Esc, the row's 选中) are the grid's; a member with a quick search starts there.
    m_pane->grid->view()->setFocus(Qt::OtherFocusReason);
}

void MasterPicker::done(int r)
{
    // Both accept and reject arrive here, so this step is counted once per closing, whichever way
    // it came about.
    pickStatus() += 1;
    QDialog::done(r);  // hides: the caller shows the same picker again
}

void MasterPicker::choose()
{
    // With no rows the picker stays open and the status stays at 0.
    if (rows().isEmpty()) {
        showInfo(kNoRowChosen, this);
        return;
    }
    // The row is copied before accept, so the record is filled by the time exec returns to the
    // caller.
    take(rows().current());
    pickStatus() += 1;
    accept();
}

void MasterPicker::openAdd() { m_actions.add(this, rows()); }
void MasterPicker::openModify() { m_actions.modify(this, rows()); }
void MasterPicker::deleteCurrent() { m_actions.remove(this, rows()); }
void MasterPicker::openQuery() { m_actions.query(this, rows()); }

} // namespace kv::masterlist
