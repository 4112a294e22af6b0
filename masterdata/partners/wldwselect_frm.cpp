#include "wldwselect_frm.h"
#include "partnerpick.h"
#include "wldwedit_frm.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::partners {

void deletePartner(PartnerDataset &dataset, QWidget *parent)
{
    if (dataset.isEmpty()) {
        showInfo(kNoRowToDelete, parent);
        return;
    }
    const QString code = dataset.current().value(QStringLiteral("wldwbh")).toString();
    PartnerRules rules(dataset.db());
    try {
        if (rules.linkedToGoods(code)) {
            showInfo(kLinkedToGoods, parent);
            return;
        }
    } catch (const DbError &) {
        showInfo(kDeleteError, parent);
        return;
    }
    if (!askYesNo(kAskDelete, parent))
        return;
    const SaveResult r = rules.remove(code);
    if (!r.ok) {
        showInfo(r.message, parent);
        return;
    }
    dataset.removeCurrent();
}

Tsp_wldwselect_frm::Tsp_wldwselect_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("sp_wldwselect_frm"));
    setWindowTitle(QStringLiteral("往来单位信息"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
        b->setFixedWidth(64);
        bar->addWidget(b);
        return b;
    };
    allButton = button(QStringLiteral("全部&A"));
    addButton = button(QStringLiteral("添加&N"));
    modifyButton = button(QStringLiteral("修改&E"));
    deleteButton = button(QStringLiteral("删除&D"));
    chooseButton = button(QStringLiteral("选中&S"));
    queryButton = button(QStringLiteral("查询&F"));
    quitButton = button(QStringLiteral("退出&Q"));
    lay->addLayout(bar);
    pane = new PartnerPane(m_db, this);  // no layout file: the picker's columns stay as built
    bar->addWidget(pane->searchBar);
    bar->addStretch(1);
    lay->addWidget(pane, 1);
    setFixedSize(980, 600);

    connect(allButton, &QPushButton::clicked, pane, &PartnerPane::showAll);
    connect(addButton, &QPushButton::clicked, this, &Tsp_wldwselect_frm::openAdd);
    connect(modifyButton, &QPushButton::clicked, this, &Tsp_wldwselect_frm::openModify);
    connect(deleteButton, &QPushButton::clicked, this, &Tsp_wldwselect_frm::deleteCurrent);
    connect(chooseButton, &QPushButton::clicked, this, &Tsp_wldwselect_frm::choose);
    connect(queryButton, &QPushButton::clicked, this, &Tsp_wldwselect_frm::openQuery);
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(pane, &PartnerPane::escapePressed, this, &QDialog::reject);
    connect(pane->grid, &ListGrid::activated, this, [this] { choose(); });

    m_gating = std::make_unique<RightsGating>();
    m_gating->add(QStringLiteral("03b3f1z"), {addButton})
        .add(QStringLiteral("03b3f2z"), {modifyButton})
        .add(QStringLiteral("03b3f3z"), {deleteButton});

    pane->openList();
}

Tsp_wldwselect_frm::~Tsp_wldwselect_frm() = default;

void Tsp_wldwselect_frm::showEvent(QShowEvent *e)
{
    m_gating->apply();
    pickShown(PickedPartner);
    QDialog::showEvent(e);
    pane->nameSearch->setFocus();
}

void Tsp_wldwselect_frm::done(int r)
{
    pickClosing(PickedPartner);
    QDialog::done(r);  // hides: the caller shows the same picker again
}

void Tsp_wldwselect_frm::choose()
{
    if (dataset().isEmpty()) {
        showInfo(kNoRowChosen, this);
        return;
    }
    const QVariantMap row = dataset().current();
    PickedPartner.fields[0] = row.value(QStringLiteral("wldwbh")).toString();
    PickedPartner.fields[1] = row.value(QStringLiteral("wldwmc")).toString();
    PickedPartner.fields[3] = row.value(QStringLiteral("dz")).toString();
    PickedPartner.fields[4] = row.value(QStringLiteral("dh")).toString();
    PickedPartner.fields[5] = row.value(QStringLiteral("cz")).toString();
    pickConfirmed(PickedPartner);
    accept();
}

void Tsp_wldwselect_frm::openAdd()
{
    try {
        Tsp_wldwselectadd_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_wldwselect_frm::openModify()
{
    if (dataset().isEmpty()) {
        showInfo(kNoRowToModify, this);
        return;
    }
    try {
        Tsp_wldwselectupdate_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_wldwselect_frm::deleteCurrent()
{
    deletePartner(dataset(), this);
}

void Tsp_wldwselect_frm::openQuery()
{
    try {
        Tsp_wldwselectfind_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

// ---- the callers' side ----

Tsp_wldwselect_frm *partnerPicker(QWidget *caller, Database *db)
{
    if (caller) {
        if (auto *p = caller->findChild<Tsp_wldwselect_frm *>(QStringLiteral("sp_wldwselect_frm"), Qt::FindDirectChildrenOnly))
            return p;
    }
    return new Tsp_wldwselect_frm(db ? *db : SessionDb(), caller);
}

bool PickPartner(QWidget *caller, Database *db)
{
    try {
        Tsp_wldwselect_frm *p = partnerPicker(caller, db);
        p->exec();
        const bool chosen = pickAccepted(PickedPartner);
        if (!caller)
            delete p;
        return chosen;
    } catch (...) {
        return false;
    }
}

void FreePartnerPicker(QWidget *caller)
{
    if (!caller)
        return;
    delete caller->findChild<Tsp_wldwselect_frm *>(QStringLiteral("sp_wldwselect_frm"), Qt::FindDirectChildrenOnly);
}

} // namespace kv::partners
