#include "partnerpane.h"

#include "masterdata/lists/codetree.h"
#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace kv::partners {

namespace {

QList<GridColumn> partnerGridColumns()
{
    struct C { const char *field; int width; };
    static const C cols[] = {{"wldwbh", 90}, {"wldwmc", 160}, {"flmc", 90}, {"dz", 160}, {"dh", 100}, {"cz", 100},
                             {"yb", 60},     {"qygm", 70},    {"qyxz", 70}, {"dqmc", 80}, {"hymc", 80}, {"jzfs", 70},
                             {"jyzt", 60},   {"jycp", 120},   {"bz", 150},  {"ty", 40}};
    QList<GridColumn> out;
    for (const C &c : cols) {
        GridColumn g;
        g.field = QString::fromLatin1(c.field);
        g.title = partnerLabel(g.field);
        g.width = c.width;
        out << g;
    }
    out[0].footer = FooterKind::Text;
    out[0].footerText = QStringLiteral("记录数");
    out[0].moreFooters << GridFooter{FooterKind::Count, QString()};
    return out;
}

QList<GridColumn> contactGridColumns()
{
    struct C { const char *field; int width; };
    static const C cols[] = {{"xm", 90}, {"lxdh", 120}, {"bm", 100}, {"zw", 90}, {"xb", 40}, {"bz", 220}};
    QList<GridColumn> out;
    for (const C &c : cols) {
        GridColumn g;
        g.field = QString::fromLatin1(c.field);
        g.title = contactLabel(g.field);
        g.width = c.width;
        out << g;
    }
    return out;
}

} // namespace

QColor partnerRowColour(const RowSet &rows, int row)
{
    QColor c;
    const QString state = rows.value(row, QStringLiteral("jyzt")).toString();
    if (state == QStringLiteral("成交"))
        c = QColor(Qt::blue);
    if (state == QStringLiteral("终止"))
        c = QColor(Qt::green);
    if (rows.value(row, QStringLiteral("ty")).toString() == kStopped)
        c = QColor(Qt::red);
    return c;
}

PartnerPane::PartnerPane(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    // The quick search lives in the form's toolbar; the pane owns it so list and picker share it.
    searchBar = new QWidget(this);
    auto *sb = new QHBoxLayout(searchBar);
    sb->setContentsMargins(8, 0, 0, 0);
    codeSearch = new QLineEdit(searchBar);
    nameSearch = new QLineEdit(searchBar);
    codeSearch->setFixedWidth(110);
    nameSearch->setFixedWidth(150);
    searchButton = new QPushButton(QStringLiteral("查询&Y"), searchBar);
    searchButton->setAutoDefault(false);
    sb->addWidget(new QLabel(QStringLiteral("往来单位编号"), searchBar));
    sb->addWidget(codeSearch);
    sb->addWidget(new QLabel(QStringLiteral("往来单位名称%"), searchBar));
    sb->addWidget(nameSearch);
    sb->addWidget(searchButton);
    searchBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);  // its labels never squeezed

    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    lay->addWidget(split);
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    auto *statusBox = new QGroupBox(left);
    auto *sl = new QHBoxLayout(statusBox);
    sl->setContentsMargins(6, 2, 6, 2);
    inUseRadio = new QRadioButton(QStringLiteral("正常"), statusBox);
    stoppedRadio = new QRadioButton(QStringLiteral("停用"), statusBox);
    allRadio = new QRadioButton(QStringLiteral("全部"), statusBox);
    inUseRadio->setChecked(true);
    for (QRadioButton *r : {inUseRadio, stoppedRadio, allRadio})
        sl->addWidget(r);
    ll->addWidget(statusBox);
    tree = new QTreeWidget(left);
    tree->setHeaderHidden(true);
    ll->addWidget(tree, 1);

    auto *right = new QSplitter(Qt::Vertical, split);
    grid = new ListGrid(right);
    grid->setColumns(partnerGridColumns());
    grid->setFrozenColumns(2);
    grid->setRowColorizer(partnerRowColour);
    contactTabs = new QTabWidget(right);
    contactGrid = new ListGrid(contactTabs);
    contactGrid->setColumns(contactGridColumns());
    contactTabs->addTab(contactGrid, QStringLiteral("联系人"));
    right->addWidget(grid);
    right->addWidget(contactTabs);
    right->setStretchFactor(0, 3);
    right->setStretchFactor(1, 1);
    right->setSizes({380, 150});
    split->addWidget(left);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 4);
    split->setSizes({190, 760});
    m_dataset = std::make_unique<PartnerDataset>(grid, contactGrid, m_db);

    for (QRadioButton *r : {inUseRadio, stoppedRadio, allRadio})
        connect(r, &QRadioButton::clicked, this, &PartnerPane::applyFilter);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { applyFilter(); });
    connect(searchButton, &QPushButton::clicked, this, [this] { quickSearch(); });
    connect(grid, &ListGrid::currentRowChanged, this, [this] { m_dataset->loadContacts(); });
    for (QWidget *w : std::initializer_list<QWidget *>{tree, grid->view(), codeSearch, nameSearch})
        w->installEventFilter(this);
}

PartnerPane::~PartnerPane() = default;

void PartnerPane::openList()
{
    try {
        m_dataset->open(openingQuery());
    } catch (const DbError &) {
    }
    if (LoadCodeTree(tree, m_db, codeTreeSpec(CodeTree::PartnerCategory))) {
        if (tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
        tree->expandAll();
    }
}

void PartnerPane::showAll()
{
    try {
        m_dataset->open(allQuery());
    } catch (const DbError &) {
    }
    if (tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

void PartnerPane::applyFilter()
{
    // Without a selected node (an empty tree after a refused load) nothing is filtered.
    const QString code = selectedCategory();
    if (code.isEmpty())
        return;
    try {
        m_dataset->open(filterQuery(code, status()));
    } catch (const DbError &) {
    }
}

bool PartnerPane::quickSearch()
{
    try {
        m_dataset->open(partners::quickSearch(m_db.dialect(), codeSearch->text(), nameSearch->text()));
    } catch (const DbError &) {
        showInfo(kQueryError, this);
        return false;
    }
    return true;
}

Status PartnerPane::status() const
{
    if (stoppedRadio->isChecked())
        return Status::Stopped;
    if (allRadio->isChecked())
        return Status::All;
    return Status::InUse;
}

void PartnerPane::setStatus(Status s)
{
    (s == Status::Stopped ? stoppedRadio : s == Status::All ? allRadio : inUseRadio)->setChecked(true);
}

QString PartnerPane::selectedCategory() const
{
    QTreeWidgetItem *item = tree->currentItem();
    return item ? treeItemCode(item) : QString();
}

bool PartnerPane::selectCategory(const QString &code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (treeItemCode(*it) == code) {
            tree->setCurrentItem(*it);
            return true;
        }
    }
    return false;
}

bool PartnerPane::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape) {
            emit escapePressed();
            return true;
        }
        if ((o == codeSearch || o == nameSearch) && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            quickSearch();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace kv::partners
