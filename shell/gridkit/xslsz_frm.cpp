/*
 * Lets the user tick which columns of a grid are shown. The first show builds the check boxes from
 * the grid in ColumnChooserGrid, so that must be set before it. The select-all and invert buttons
 * change only the boxes; the grid is touched when the user confirms, and the exit button leaves it
 * as it was. Entry i of m_logical is the grid column of entry i of m_boxes, so the two lists must
 * grow together.
 */
#include "xslsz_frm.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QGuiApplication>

namespace kv {

Tsp_xslsz_frm::Tsp_xslsz_frm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("网格列"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(597, 374);
    m_group = new QGroupBox(QStringLiteral("列"), this);
    m_group->setGeometry(0, 0, 597, 337);
    m_all = new QPushButton(QStringLiteral("全选&B"), this);
    m_invert = new QPushButton(QStringLiteral("反选&F"), this);
    m_ok = new QPushButton(QStringLiteral("確定&Y"), this);
    m_exit = new QPushButton(QStringLiteral("退出&Q"), this);
    int x = 253;
    // Left edges at 253, 339, 425 and 511: the last button ends at 591 of the dialog's 597.
    for (QPushButton *b : {m_all, m_invert, m_ok, m_exit}) {
        b->setGeometry(x, 343, 80, 25);
        // Push buttons in a dialog are auto-default, so Enter would otherwise press one of them.
        b->setAutoDefault(false);
        x += 86;
    }
    connect(m_all, &QPushButton::clicked, this, [this] {
        for (QCheckBox *b : m_boxes) b->setChecked(true);
    });
    connect(m_invert, &QPushButton::clicked, this, [this] {
        for (QCheckBox *b : m_boxes) b->setChecked(!b->isChecked());
    });
    connect(m_ok, &QPushButton::clicked, this, &Tsp_xslsz_frm::confirm);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void Tsp_xslsz_frm::showEvent(QShowEvent *e)
{
    // Built once, since a second layout would append another set of boxes over the first.
    if (!m_laidOut) {
        m_laidOut = true;
        ColumnChooserLayout();
    }
    QDialog::showEvent(e);
}

// One box per grid column in display order, in columns of 13; at most 51 boxes, so the columns
// after the 51st keep their state.
void Tsp_xslsz_frm::ColumnChooserLayout()
{
    m_view = ColumnChooserGrid;
    if (!m_view || !m_view->model())
        return;
    auto *grid = qobject_cast<ListGrid *>(m_view->parentWidget());
    QHeaderView *h = m_view->horizontalHeader();
    const int n = m_view->model()->columnCount();
    for (int visual = 0; visual < n && m_boxes.size() < kMaxBoxes; ++visual) {
        // Columns can be moved, so the boxes follow the screen order while the logical index is
        // kept for confirm().
        const int logical = h->logicalIndex(visual);
        const int i = static_cast<int>(m_boxes.size());
        const QString title = grid ? grid->columns().value(logical).title
                                   : m_view->model()->headerData(logical, Qt::Horizontal).toString();
        auto *box = new QCheckBox(title, m_group);
        // With the step at 125, i = 14 gives column 1, row 1: x 133, y 42.
        box->setGeometry((i / 13) * BoxColumnStep + 8, (i % 13) * 22 + 20, BoxColumnStep + 25, 17);
        box->setChecked(grid ? grid->isColumnVisible(logical) : !m_view->isColumnHidden(logical));
        box->show();
        m_boxes << box;
        m_logical << logical;
    }
}

void Tsp_xslsz_frm::confirm()
{
    int checked = 0;
    for (QCheckBox *b : m_boxes) checked += b->isChecked() ? 1 : 0;
    if (checked < 3) {
        showInfo(QStringLiteral("显示的列至少要3项!"), this);
        return;
    }
    if (m_view) {
        auto *grid = qobject_cast<ListGrid *>(m_view->parentWidget());
        const int frozen = grid ? grid->frozenColumns() : 0;
        // Visibility changes while no column is frozen; the former count is put back after the
        // loop.
        if (grid) grid->setFrozenColumns(0);
        for (int i = 0; i < m_boxes.size(); ++i) {
            if (grid) grid->setColumnVisible(m_logical[i], m_boxes[i]->isChecked());
            else m_view->setColumnHidden(m_logical[i], !m_boxes[i]->isChecked());
        }
        if (grid) grid->setFrozenColumns(frozen);
    }
    accept();
}

} // namespace kv
