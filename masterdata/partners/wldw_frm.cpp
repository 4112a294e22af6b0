#include "wldw_frm.h"
#include "wldwdr_frm.h"
#include "wldwedit_frm.h"
#include "wldwselect_frm.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "platform/report/gridreport.h"
#include "shell/gridkit/gridkit.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kv::partners {

namespace {
QToolButton *toolButton(QToolBar *bar, const QString &text)
{
    auto *b = new QToolButton(bar);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}
} // namespace

report::Data partnerContactData(Database &db, const ListGrid &grid)
{
    // One band: a partner's line carries its own fields and its first contact, further contacts
    // follow on lines of their own, so the contacts print under their partner.
    static const QStringList partnerCols{QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("dz"),
                                         QStringLiteral("dh"), QStringLiteral("cz")};
    static const QStringList contactCols{QStringLiteral("xm"), QStringLiteral("lxdh"), QStringLiteral("bm"),
                                         QStringLiteral("zw"), QStringLiteral("xb"), QStringLiteral("bz")};
    report::Data d;
    for (const QString &f : partnerCols) {
        d.fields << f;
        d.titles.insert(f, partnerLabel(f));
    }
    for (const QString &f : contactCols) {
        const QString key = QStringLiteral("lxr_") + f;
        d.fields << key;
        d.titles.insert(key, contactLabel(f));
    }
    PartnerRules rules(db);
    for (int r : grid.displayOrder()) {
        QStringList head;
        for (const QString &f : partnerCols)
            head << grid.value(r, f).toString();
        QList<Contact> contacts;
        try {
            contacts = rules.contactsOf(grid.value(r, QStringLiteral("wldwbh")).toString());
        } catch (const DbError &) {
        }
        if (contacts.isEmpty()) {
            QStringList line = head;
            for (int i = 0; i < contactCols.size(); ++i)
                line << QString();
            d.rows << line;
            continue;
        }
        bool first = true;
        for (const Contact &c : contacts) {
            QStringList line;
            if (first)
                line = head;
            else
                for (int i = 0; i < partnerCols.size(); ++i)
                    line << QString();
            line << c.xm << c.lxdh << c.bm << c.zw << c.xb << c.bz;
            d.rows << line;
            first = false;
        }
    }
    return d;
}

Tsp_wldw_frm::Tsp_wldw_frm(Database &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("sp_wldw_frm"));
    setWindowTitle(QStringLiteral("往来单位信息"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    auto *bar = new QToolBar(this);
    allButton = toolButton(bar, QStringLiteral("全部&A"));
    importButton = toolButton(bar, QStringLiteral("导入&R"));
    addButton = toolButton(bar, QStringLiteral("添加&N"));
    modifyButton = toolButton(bar, QStringLiteral("修改&E"));
    deleteButton = toolButton(bar, QStringLiteral("删除&D"));
    queryButton = toolButton(bar, QStringLiteral("查询&F"));
    printButton = toolButton(bar, QStringLiteral("打印&P"));
    exportButton = toolButton(bar, QStringLiteral("导出&C"));
    columnsButton = toolButton(bar, QStringLiteral("网格列&T"));
    quitButton = toolButton(bar, QStringLiteral("退出&Q"));
    lay->addWidget(bar);
    pane = new PartnerPane(m_db, this);
    bar->addWidget(pane->searchBar);
    lay->addWidget(pane, 1);

    // table/wldwxx read now (code and name frozen again after it), written when the list closes.
    m_kit = new ListKit(this, pane->grid, QStringLiteral("wldwxx"), QStringLiteral("往来单位信息"), 2);
    m_print = m_kit->addPrint(nullptr, QStringLiteral("wldwxx"), QStringLiteral("往来单位"));
    m_contactPrint = m_kit->addPrint(nullptr, QStringLiteral("wldwxx_lxr"), QStringLiteral("往来单位-联系人"));
    m_contactPrint->data = [this] { return partnerContactData(m_db, *pane->grid); };
    printAction = m_print->printAction();
    designAction = m_print->designAction();
    contactPrintAction = m_contactPrint->printAction();
    contactDesignAction = m_contactPrint->designAction();
    printMenu = new QMenu(this);
    printMenu->addAction(printAction);
    printMenu->addAction(contactPrintAction);
    printMenu->addSeparator();
    printMenu->addAction(designAction);
    printMenu->addAction(contactDesignAction);
    connect(printButton, &QToolButton::clicked, this, [this] {
        printMenu->popup(printButton->mapToGlobal(QPoint(0, printButton->height())));
    });

    connect(allButton, &QToolButton::clicked, pane, &PartnerPane::showAll);
    connect(importButton, &QToolButton::clicked, this, &Tsp_wldw_frm::openImport);
    connect(addButton, &QToolButton::clicked, this, &Tsp_wldw_frm::openAdd);
    connect(modifyButton, &QToolButton::clicked, this, &Tsp_wldw_frm::openModify);
    connect(deleteButton, &QToolButton::clicked, this, &Tsp_wldw_frm::deleteCurrent);
    connect(queryButton, &QToolButton::clicked, this, &Tsp_wldw_frm::openQuery);
    connect(exportButton, &QToolButton::clicked, this, &Tsp_wldw_frm::exportList);
    connect(columnsButton, &QToolButton::clicked, m_kit, &ListKit::chooseColumns);
    connect(quitButton, &QToolButton::clicked, this, &QWidget::close);
    connect(pane, &PartnerPane::escapePressed, this, &QWidget::close);
    connect(pane->grid, &ListGrid::activated, this, [this] {
        if (modifyButton->isEnabled())
            openModify();
    });

    m_gating = std::make_unique<RightsGating>();
    m_gating->add(QStringLiteral("03b3f4z"), {allButton, queryButton})
        .add(QStringLiteral("03b3f1z"), {importButton, addButton})
        .add(QStringLiteral("03b3f2z"), {modifyButton})
        .add(QStringLiteral("03b3f3z"), {deleteButton})
        .add(QStringLiteral("03b3f5z"), {printAction, contactPrintAction})
        .add(QStringLiteral("03b3f6z"), {designAction, contactDesignAction})
        .add(QStringLiteral("03b3f7z"), {exportButton});

    pane->openList();
}

Tsp_wldw_frm::~Tsp_wldw_frm() = default;

void Tsp_wldw_frm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_gating->apply();
    pane->nameSearch->setFocus();
}

void Tsp_wldw_frm::openImport()
{
    try {
        Tsp_wldwdr_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_wldw_frm::openAdd()
{
    try {
        Tsp_wldwadd_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_wldw_frm::openModify()
{
    if (dataset().isEmpty()) {
        showInfo(kNoRowToModify, this);
        return;
    }
    try {
        Tsp_wldwupdate_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_wldw_frm::deleteCurrent()
{
    deletePartner(dataset(), this);
}

void Tsp_wldw_frm::openQuery()
{
    try {
        Tsp_wldwfind_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_wldw_frm::exportList()
{
    try {
        m_kit->exportRows();
    } catch (...) {
    }
}

} // namespace kv::partners
