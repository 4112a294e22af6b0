/*
 * Gives a form a popup menu with one action that previews a report template and one that opens the
 * designer on it. Both actions reload the template file first and take their data from printData,
 * which joins the rows, two fixed memos and the form's own memos. Print collects a failure as text
 * and shows it at the end, while design runs inside guarded.
 */
#include "gridprint.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/report/designer.h"
#include "platform/report/gridreport.h"
#include "shell/gridkit/toolrow.h"
#include "shell/session.h"
#include "platform/dbfailure.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace kv {

GridPrint::GridPrint(const QString &templateName, const QString &noun, ListGrid *grid, QWidget *form)
    : QObject(form), m_file(templateName), m_grid(grid), m_form(form)
{
    m_menu = new QMenu(form);
    m_print = m_menu->addAction(noun + QStringLiteral("打印"));
    m_menu->addSeparator();
    m_design = m_menu->addAction(noun + QStringLiteral("设计"));
    connect(m_print, &QAction::triggered, this, &GridPrint::print);
    connect(m_design, &QAction::triggered, this, &GridPrint::design);
}

void GridPrint::attach(QAbstractButton *printButton)
{
    connect(printButton, &QAbstractButton::clicked, this, [this, printButton] { popUnder(m_menu, printButton); });
}

report::Data GridPrint::printData() const
{
    // The form's own data function wins over the grid; with neither, the report gets empty data.
    // An exception from here goes on to the caller, unlike one from fillMemos.
    report::Data d = data ? data() : (m_grid ? report::dataFromGrid(*m_grid) : report::Data());
    d.memos.insert(QStringLiteral("Memo100"), CurrentCompany.gsmc);
    d.memos.insert(QStringLiteral("Memo18"), CurrentUser.czyxm);
    // Runs last on the same map, so the form can overwrite Memo100 or Memo18. Entries it made
    // before throwing stay in the map.
    if (fillMemos) {
        try {
            fillMemos(d.memos);
        } catch (...) {
            // A memo whose value cannot be had (a failed read included) keeps the template's text, as
            // the print asks: the print itself goes on with every other memo.
        }
    }
    return d;
}

QString GridPrint::templateFailedText(const QString &path)
{
    return QStringLiteral("加载打印模板") + path + QStringLiteral("时出现错误!");
}

void GridPrint::showFailure(const QString &text, QWidget *parent)
{
    DialogService::instance().information(parent, text, QCoreApplication::applicationName());
}

void GridPrint::print()
{
    QString failure;
    try {
        // Three outcomes: a failed reload is reported with its path, a loaded template is
        // previewed, and a reload that succeeds with nothing loaded ends silently.
        if (!m_file.reload())
            failure = templateFailedText(m_file.readPath());
        else if (m_file.loaded())
            report::showPreview(m_file.current(), printData(), m_form);
    } catch (const DbError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        showFailure(failure, m_form);
}

void GridPrint::design()
{
    // The designer's failures are swallowed as the lists ask; a failed read of its data is told.
    guarded(m_form, [&] {
        m_file.reload();
        report::ReportDesigner dlg(m_file.current(), printData(), m_file.savePath(), m_form);
        // Reloading after a save makes m_file hold the new template while the designer is still
        // open.
        connect(&dlg, &report::ReportDesigner::saved, this, [this] { m_file.reload(); });
        // A design hook, when set, replaces the modal run. The designer lives on this stack frame,
        // so the hook must be done with it when it returns.
        if (report::ReportUi::instance().design)
            report::ReportUi::instance().design(dlg);
        else
            dlg.exec();
    });
}

} // namespace kv
