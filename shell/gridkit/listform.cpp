/*
 * Supplies the shared parts of list and report windows: grid column builders, row colours, a
 * window base class and a pane of tool buttons over a grid. buildPane creates the widgets and
 * registers the pane with an MdiListForm; the form then fills the grid and hands its read to
 * rememberRead. A later readAgain on the window repeats those reads pane by pane and sums up the
 * result. Rights are applied once, at the first show, so gate must be called after buildPane and
 * before that show.
 */
#include "shell/gridkit/listform.h"

#include "shell/gridkit/gridkit.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace kv {

namespace gridcol {

GridColumn column(const QString &field, const QString &title, int width, ColumnKind kind)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    c.kind = kind;
    return c;
}

GridColumn column(const char *field, const char *title, int width, ColumnKind kind)
{
    return column(QString::fromLatin1(field), QString::fromUtf8(title), width, kind);
}

// Gives two footer lines, the caption and below it the computed value. The list is assigned, not
// appended to, so a second call replaces the first one's footer.
GridColumn footed(GridColumn c, const QString &caption, FooterKind second)
{
    c.footer = FooterKind::Text;
    c.footerText = caption;
    c.moreFooters = {GridFooter{second, QString()}};
    return c;
}

GridColumn counted(GridColumn c)
{
    return footed(std::move(c), QStringLiteral("记录数"), FooterKind::Count);
}

void colourStopped(ListGrid *grid)
{
    grid->setRowColorizer([](const RowSet &rows, int row) {
        // An invalid QColor means no special colour. A missing or null spty converts to an empty
        // string and so ends up there.
        return rows.value(row, QStringLiteral("spty")).toString() == QLatin1String("Y") ? QColor(Qt::red) : QColor();
    });
}

void colourDocumentStatus(ListGrid *grid)
{
    grid->setRowColorizer([](const RowSet &rows, int row) {
        // Voided is tested first, so a row with both sfzf and sfsh set to "Y" is red, not blue.
        if (rows.value(row, QStringLiteral("sfzf")).toString() == QLatin1String("Y"))
            return QColor(Qt::red);
        if (rows.value(row, QStringLiteral("sfsh")).toString() == QLatin1String("Y"))
            return QColor(Qt::blue);
        return QColor();
    });
}

} // namespace gridcol

// ---- MdiListForm ----

MdiListForm::MdiListForm(QWidget *parent) : QWidget(parent)
{
    // Closing destroys the window, whether by 退出, Escape or the title bar, so pointers to it are
    // dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1000, 600);
}

// With one pane read again, a second named "A" failing and a third never read, the outcome is
// partly("A"). If no pane fails, or none was ever read, it is the default outcome; if every
// attempted read fails, it is nothing().
ReadsAgain::Outcome MdiListForm::readAgain()
{
    QStringList failed;
    bool anyRead = false;
    for (ListPane *pane : m_panes) {
        // Skipped here because readAgain returns true for a pane without a read, which would set
        // anyRead and hide that all real reads failed.
        if (!pane->wasRead())
            continue;
        if (pane->readAgain())
            anyRead = true;
        else
            failed << pane->partName;
    }
    if (failed.isEmpty())
        return {};
    if (!anyRead)
        return Outcome::nothing();
    // Panes without a name leave no gap in the joined text. If only such panes failed, the text is
    // empty but the outcome is still partly.
    failed.removeAll(QString());
    return Outcome::partly(failed.join(QStringLiteral("、")));
}

void MdiListForm::showEvent(QShowEvent *e)
{
    // A window can be shown many times, and the flag keeps the gating to the first. It runs before
    // the base handler.
    if (!m_shown) {
        m_shown = true;
        m_gating.apply();
    }
    QWidget::showEvent(e);
}

// ---- ListPane ----

QPushButton *listToolButton(const QString &caption, const QString &name, QWidget *parent, const QString &style)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // In a dialog a QPushButton is auto-default and could take the Enter key; this and the missing
    // focus leave the keys to the boxes and the grid.
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    if (!style.isEmpty())
        b->setStyleSheet(style);
    return b;
}

void ListPane::buildPane(QWidget *host, QWidget *form, const Spec &spec, const QList<GridColumn> &columns)
{
    auto *top = new QVBoxLayout(host);
    top->setContentsMargins(2, 2, 2, 2);
    m_bar = new QHBoxLayout;
    // With findNumber 2 and allButton set, 全部 is SpeedButton1, 查询 2, 打印 3, 导出 4, 网格列 5 and 退出 6.
    // Changing the order of the calls below changes these names.
    int n = spec.findNumber;
    auto button = [&](const char *caption, int number) {
        return listToolButton(QString::fromUtf8(caption), QStringLiteral("SpeedButton%1").arg(number), host, spec.buttonStyle);
    };
    if (spec.allButton) {
        allButton = button("全部&A", n - 1);
        m_bar->addWidget(allButton);
    }
    findButton = button("查询&F", n++);
    printButton = button("打印&P", n++);
    exportButton = button("导出&C", n++);
    columnsButton = button("网格列&T", n++);
    quitButton = button("退出&Q", n++);
    for (QPushButton *b : {findButton, printButton, exportButton, columnsButton, quitButton})
        m_bar->addWidget(b);
    m_bar->addStretch();
    top->addLayout(m_bar);
    grid = new ListGrid(host);
    if (!spec.gridName.isEmpty())
        grid->setObjectName(spec.gridName);
    // The columns must be in place before the ListKit is built below, since its constructor reads
    // the saved layout into the grid.
    grid->setColumns(columns);
    top->addWidget(grid, 1);
    // Current row white on RGB(64,0,128), layout file, 导出, 网格列, 打印/设计 popup.
    kit = new ListKit(form, grid, spec.layoutKey, spec.exportTitle, 2);
    print = kit->addPrint(printButton, spec.templateName, spec.printNoun);
    QObject::connect(exportButton, &QPushButton::clicked, kit, &ListKit::exportRows);
    QObject::connect(columnsButton, &QPushButton::clicked, kit, &ListKit::chooseColumns);
    QObject::connect(quitButton, &QPushButton::clicked, form, &QWidget::close);
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), grid);
    // Limits Escape to the time when the focus is in the grid or a child of it, so several panes
    // in one window do not compete for the key.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(esc, &QShortcut::activated, form, &QWidget::close);
    // The window keeps a plain pointer to the pane, so the pane must live as long as the window
    // can be read again. Other kinds of form are simply not registered.
    if (auto *list = qobject_cast<MdiListForm *>(form))
        list->addPane(this);
}

bool ListPane::readAgain()
{
    if (!m_read)
        return true;
    // Taken before the read, which replaces the rows. It is put back afterwards whether or not the
    // read succeeded.
    const ListGrid::RowMark current = grid->currentMark();
    // A copy: the read notes itself again as it runs.
    const std::function<bool()> read = m_read;
    const bool ok = read();
    grid->setCurrentMarked(current);
    return ok;
}

// Needs at least four codes, in the order find, print, design, export, and a pane already built,
// since it uses the buttons and the print menu's actions.
void ListPane::gate(RightsGating &gating, const QStringList &codes) const
{
    QList<QObject *> find{findButton};
    if (allButton)
        find.prepend(allButton);
    gating.add(codes.at(0), find)
        .add(codes.at(1), {print->printAction()})
        .add(codes.at(2), {print->designAction()})
        .add(codes.at(3), {exportButton});
}

// Both out pointers are written without a check, so the caller must pass real addresses.
void addFindButtons(QDialog *dialog, QVBoxLayout *top, bool centred, QPushButton **ok, QPushButton **quit, const QString &style)
{
    auto *bar = new QHBoxLayout;
    *ok = listToolButton(QStringLiteral("确定&Y"), QStringLiteral("SpeedButton1"), dialog, style);
    *quit = listToolButton(QStringLiteral("退出&Q"), QStringLiteral("SpeedButton2"), dialog, style);
    bar->addStretch();
    bar->addWidget(*ok);
    bar->addWidget(*quit);
    if (centred)
        bar->addStretch();
    top->addLayout(bar);
    QObject::connect(*quit, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace kv
