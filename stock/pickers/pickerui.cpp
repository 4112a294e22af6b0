/*
 * Passes the grid's current row to LinePick and closes the window when the result asks for it, and
 * gives the query dialogs their category box. A picker class calls build() from its constructor
 * and fills the grid through setList(); a button or an activated row then leads to choose(). The
 * mode comes from the global CallerCode[1], so the opener must set it and bind a target for it
 * before the window is shown.
 */
#include "stock/pickers/pickerui.h"

#include "masterdata/lists/codetree.h"
#include "masterdata/lists/codetree_frm.h"
#include "platform/focus.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv {

using namespace pickerui;

// The row is read even from an empty grid; the row count check tells pick() whether there is
// anything to take.
bool pickCurrent(LinePick &pick, int mode, const ListGrid *grid, const QCheckBox *continuous)
{
    GoodsRow row;
    row.values = rowValues(grid, grid->currentRow());
    return pick.pick(mode, grid->rowCount() > 0, row, continuous->isVisible(), continuous->isChecked()).close;
}

// m_grid and m_continuous stay null here, so build() must run before setList() or choose().
GoodsGridPicker::GoodsGridPicker(LinePickerKind kind, Database &db, const QString &objectName, const QString &title, QWidget *parent)
    : PickerWindow(objectName, title, parent), m_db(db), m_pick(kind)
{
}

GoodsGridPicker::~GoodsGridPicker() = default;

void GoodsGridPicker::build(QWidget *host, QVBoxLayout *layout, const Names &names, QList<GridColumn> columns)
{
    PickerBar bar(host, controls(), 8);
    bar.addButtons({{"全部&A", "SpeedButton1"}, {"选中&S", names.choose}, {"查询&F", names.query}, {"退出&Q", names.quit}});
    bar.layout()->addStretch();
    m_continuous = bar.addContinuous();
    layout->addWidget(bar.widget());

    m_grid = new ListGrid(host);
    m_grid->setObjectName(QString::fromLatin1(names.grid));
    // Changes the first column before setColumns() receives the list, so columns must not be
    // empty. The list is a by-value copy, and the caller's own stays as it was.
    countFooters(columns[0]);
    m_grid->setColumns(columns);
    m_grid->setFrozenColumns(2);
    colourStopped(m_grid);
    layout->addWidget(m_grid, 1);
    // Esc closes the picker there.
    openWithFocus(m_grid->view());

    connect(button(QStringLiteral("SpeedButton1")), &QToolButton::clicked, this, &GoodsGridPicker::showAll);
    connect(button(QString::fromLatin1(names.choose)), &QToolButton::clicked, this, &GoodsGridPicker::choose);
    connect(button(QString::fromLatin1(names.query)), &QToolButton::clicked, this, &GoodsGridPicker::queryDialog);
    connect(button(QString::fromLatin1(names.quit)), &QToolButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ListGrid::activated, this, &GoodsGridPicker::choose);
}

void GoodsGridPicker::setList(const PickerSql &sql)
{
    m_grid->load(m_db, sql.sql, sql.params);
}

void GoodsGridPicker::choose()
{
    if (pickCurrent(m_pick, CallerCode.CallerCode[1], m_grid, m_continuous))
        reject();
}

GoodsFindDialog::~GoodsFindDialog()
{
    FreeCodeTreePicker(CodeTree::Category);
}

void GoodsFindDialog::setCategoryBox(QLineEdit *box)
{
    // Read-only, because a typed name would not change the category code kept beside it.
    box->setReadOnly(true);
    box->setStyleSheet(QStringLiteral("background: aqua;"));
    m_categoryBox = box;
}

QToolButton *GoodsFindDialog::addCategoryButton(const QString &name)
{
    QToolButton *b = addDropButton(name);
    connect(b, &QToolButton::clicked, this, &GoodsFindDialog::pickCategory);
    return b;
}

bool GoodsFindDialog::categoryChosen() const
{
    return m_categoryBox && !m_categoryBox->text().isEmpty();
}

void GoodsFindDialog::showEvent(QShowEvent *e)
{
    ConfirmDialog::showEvent(e);
    m_categoryCode.clear();
}

void GoodsFindDialog::pickCategory()
{
    // Cancelling leaves both the code and the shown name as they were.
    if (PickFromCodeTree(CodeTree::Category, this)) {
        m_categoryCode = PickedCategory.code;
        m_categoryBox->setText(PickedCategory.name);
    }
}

} // namespace kv
