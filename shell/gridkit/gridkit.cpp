/*
 * Ties a grid to its form: ListKit is a child of the form, loads the grid's layout when built,
 * saves it on close, and runs export, column choice and printing on that same grid.
 */
#include "gridkit.h"
#include "xslsz_frm.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/listgrid.h"
#include "shell/session.h"

#include <QEvent>

namespace kv {

void chooseColumns(ListGrid *grid, QWidget *parent)
{
    try {
        if (!grid) return;
        if (!sp_xslsz_frm) sp_xslsz_frm = new Tsp_xslsz_frm(parent);
        ColumnChooserGrid = grid->view();
        sp_xslsz_frm->exec();
    } catch (...) {
        // The chooser shows and hides the grid's columns, no database; its errors are swallowed as
        // every list's 网格列 asks.
    }
    // Placed after the catch so that the shared form and grid pointers are cleared even when the
    // chooser throws.
    delete sp_xslsz_frm;
    sp_xslsz_frm = nullptr;
    ColumnChooserGrid = nullptr;
}

ListKit::ListKit(QWidget *form, ListGrid *grid, const QString &layoutKey, const QString &exportTitle, int frozen)
    : QObject(form), m_form(form), m_grid(grid), m_title(exportTitle)
{
    m_grid->setFrozenColumns(frozen);
    m_grid->setLayoutKey(layoutKey);
    form->installEventFilter(this);
}

bool ListKit::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees Close before the form does, so the layout is written even if the form then
    // refuses to close.
    if (watched == m_form && event->type() == QEvent::Close)
        m_grid->saveLayout();
    return QObject::eventFilter(watched, event);
}

void ListKit::exportRows()
{
    exportGrid(m_title, m_saveDialog, *m_grid, m_form);
}

void ListKit::chooseColumns()
{
    // Without kv:: the name would resolve to this member, which takes no arguments.
    kv::chooseColumns(m_grid, m_form);
}

GridPrint *ListKit::addPrint(QAbstractButton *printButton, const QString &templateName, const QString &noun)
{
    auto *p = new GridPrint(templateName, noun, m_grid, m_form);
    if (printButton) p->attach(printButton);
    return p;
}

} // namespace kv
