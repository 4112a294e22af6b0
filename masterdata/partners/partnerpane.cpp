/*
 * Builds the partner grid's specification and the pane around it, with a quick search and a
 * contact grid below. The search opens its query on the pane's row set, and each change of the
 * current row makes the PartnerDataset load that partner's contacts into the lower grid. Enter in
 * either search box is caught by an event filter and runs the same search as the button. The
 * contact grid has to exist before the dataset that receives it, and the dataset before the
 * signals that use it.
 */
#include "partnerpane.h"

#include "platform/dbfailure.h"
#include "platform/dialogs.h"
#include "shell/gridkit/toolrow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>

namespace kv::partners {

QColor partnerRowColour(const RowSet &rows, int row)
{
    QColor c;
    // The tests are independent, so a later one overwrites an earlier: a 成交 partner that is
    // stopped ends red. Texts are compared whole, so 未成交 does not count as 成交, and a row meeting
    // no test returns an invalid QColor.
    const QString state = rows.value(row, QStringLiteral("jyzt")).toString();
    if (state == QStringLiteral("成交"))
        c = QColor(Qt::blue);
    if (state == QStringLiteral("终止"))
        c = QColor(0, 128, 0);  // the same green as the other lists' rows
    if (rows.value(row, QStringLiteral("ty")).toString() == kStopped)
        c = QColor(Qt::red);
    return c;
}

const masterlist::MasterListSpec &partnerList()
{
    // The members are set by position, so the sequence must follow MasterListSpec. The codes flbh,
    // dqbh and hybh are queried with the row but have no column here, where only their names are
    // shown.
    static const masterlist::MasterListSpec s{
        partnerTable(),
        CodeTree::PartnerCategory,
        masterlist::gridColumns({{QStringLiteral("wldwbh"), 90}, {QStringLiteral("wldwmc"), 160}, {QStringLiteral("flmc"), 90},
                                 {QStringLiteral("dz"), 160},    {QStringLiteral("dh"), 100},     {QStringLiteral("cz"), 100},
                                 {QStringLiteral("yb"), 60},     {QStringLiteral("qygm"), 70},    {QStringLiteral("qyxz"), 70},
                                 {QStringLiteral("dqmc"), 80},   {QStringLiteral("hymc"), 80},    {QStringLiteral("jzfs"), 70},
                                 {QStringLiteral("jyzt"), 60},   {QStringLiteral("jycp"), 120},   {QStringLiteral("bz"), 150},
                                 {QStringLiteral("ty"), 40}},
                                partnerLabel, true),
        partnerRowColour,
        QStringLiteral("往来单位信息"),
        QStringLiteral("sp_wldw_frm"),
        QStringLiteral("sp_wldwselect_frm"),
        QStringLiteral("wldwxx"),
        QStringLiteral("03b3")};
    return s;
}

PartnerPane::PartnerPane(Database &db, QWidget *parent) : MasterPane(partnerList(), db, parent)
{
    // The quick search lives in the form's toolbar; the pane owns it so list and picker share it.
    auto *strip = new SearchStrip(6, this);
    strip->layout()->setContentsMargins(8, 0, 0, 0);
    searchBar = strip;
    // The boxes and the button are children of the bar, so they move with it when a form places it
    // elsewhere.
    codeSearch = new QLineEdit(searchBar);
    nameSearch = new QLineEdit(searchBar);
    codeSearch->setFixedWidth(110);
    nameSearch->setFixedWidth(150);
    searchButton = new QPushButton(QStringLiteral("查询&Y"), searchBar);
    // Inside a dialog an auto-default button could be pressed by Enter meant for another control.
    searchButton->setAutoDefault(false);
    searchButton->setFocusPolicy(Qt::NoFocus);  // as the goods list's: Enter in the boxes searches
    strip->addBox(new QLabel(QStringLiteral("往来单位编号"), searchBar), codeSearch);
    strip->addBox(new QLabel(QStringLiteral("往来单位名称%"), searchBar), nameSearch);
    strip->addButton(searchButton);

    // The contacts of the current partner under the grid.
    contactTabs = new QTabWidget(rightSide());
    contactGrid = new ListGrid(contactTabs);
    contactGrid->setColumns(masterlist::gridColumns({{QStringLiteral("xm"), 90}, {QStringLiteral("lxdh"), 120}, {QStringLiteral("bm"), 100},
                                                     {QStringLiteral("zw"), 90}, {QStringLiteral("xb"), 40}, {QStringLiteral("bz"), 220}},
                                                    contactLabel, false));
    contactTabs->addTab(contactGrid, QStringLiteral("联系人"));
    rightSide()->addWidget(contactTabs);
    rightSide()->setStretchFactor(0, 3);
    rightSide()->setStretchFactor(1, 1);
    rightSide()->setSizes({380, 150});
    // dataset() casts rows() to PartnerDataset without a check, so no other kind of row set may be
    // installed here. The connections below reach it through that cast.
    setRows(std::make_unique<PartnerDataset>(grid, contactGrid, db));

    connect(searchButton, &QPushButton::clicked, this, [this] { quickSearch(); });
    connect(grid, &ListGrid::currentRowChanged, this, [this] { dataset().loadContacts(); });
    for (QWidget *w : {codeSearch, nameSearch})
        w->installEventFilter(this);
}

bool PartnerPane::quickSearch()
{
    try {
        // The qualifier is needed because this member hides the free function of the same name.
        // With both boxes empty the query has no condition and lists every partner, stopped ones
        // included.
        rows().open(partners::quickSearch(db().dialect(), codeSearch->text(), nameSearch->text()));
    } catch (const DbError &e) {
        showDbFailure(kQueryError, e, this);
        return false;
    }
    return true;
}

bool PartnerPane::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && (o == codeSearch || o == nameSearch)) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The result can be ignored because quickSearch has already shown any failure.
            // Returning true consumes the key, so Enter does not travel on to the surrounding
            // window.
            quickSearch();
            return true;
        }
    }
    return MasterPane::eventFilter(o, e);
}

} // namespace kv::partners
