#include "ryselect_frm.h"
#include "staffedit_frm.h"
#include "staffpick.h"

#include "platform/dialogs.h"
#include "platform/grid/listgrid.h"
#include "shell/rights.h"
#include "shell/session.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::staff {

Tsp_ryselect_frm::Tsp_ryselect_frm(Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("sp_ryselect_frm"));
    setWindowTitle(QStringLiteral("人员信息"));
    resize(860, 520);
    auto *lay = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [&](const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setAutoDefault(false);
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
    bar->addStretch(1);
    lay->addLayout(bar);
    pane = new StaffPane(m_db, this);  // no layout file: the picker's columns stay as built
    lay->addWidget(pane, 1);

    connect(allButton, &QPushButton::clicked, pane, &StaffPane::showAll);
    connect(addButton, &QPushButton::clicked, this, &Tsp_ryselect_frm::openAdd);
    connect(modifyButton, &QPushButton::clicked, this, &Tsp_ryselect_frm::openModify);
    connect(deleteButton, &QPushButton::clicked, this, &Tsp_ryselect_frm::deleteCurrent);
    connect(chooseButton, &QPushButton::clicked, this, &Tsp_ryselect_frm::choose);
    connect(queryButton, &QPushButton::clicked, this, &Tsp_ryselect_frm::openQuery);
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(pane, &StaffPane::escapePressed, this, &QDialog::reject);
    connect(pane->grid, &ListGrid::activated, this, [this] { choose(); });

    m_gating = std::make_unique<RightsGating>();
    m_gating->add(QStringLiteral("03a2f1z"), {addButton})
        .add(QStringLiteral("03a2f2z"), {modifyButton})
        .add(QStringLiteral("03a2f3z"), {deleteButton});

    pane->openList();
}

Tsp_ryselect_frm::~Tsp_ryselect_frm() = default;

void Tsp_ryselect_frm::showEvent(QShowEvent *e)
{
    m_gating->apply();
    pickShown(PickedPerson);
    QDialog::showEvent(e);
}

void Tsp_ryselect_frm::done(int r)
{
    pickClosing(PickedPerson);
    QDialog::done(r);  // hides: the caller shows the same picker again
}

void Tsp_ryselect_frm::choose()
{
    if (dataset().isEmpty()) {
        showInfo(QStringLiteral("没有选中数据!"), this);
        return;
    }
    const QVariantMap row = dataset().current();
    PickedPerson.rybh = row.value(QStringLiteral("rybh")).toString();
    PickedPerson.ryxm = row.value(QStringLiteral("ryxm")).toString();
    PickedPerson.rybm = row.value(QStringLiteral("rybm")).toString();
    PickedPerson.ryzw = row.value(QStringLiteral("ryzw")).toString();
    pickConfirmed(PickedPerson);
    accept();
}

void Tsp_ryselect_frm::openAdd()
{
    try {
        Tsp_ryselectadd_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_ryselect_frm::openModify()
{
    if (dataset().isEmpty()) {
        showInfo(QStringLiteral("没有要修改的数据!"), this);
        return;
    }
    try {
        Tsp_ryselectupdate_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

void Tsp_ryselect_frm::deleteCurrent()
{
    if (dataset().isEmpty()) {
        showInfo(QStringLiteral("没有要删除的数据!"), this);
        return;
    }
    if (!askYesNo(QStringLiteral("真的要删除这条数据吗?"), this))
        return;
    try {
        StaffRules(m_db).remove(dataset().current().value(QStringLiteral("rybh")).toString());
    } catch (const DbError &e) {
        showInfo(e.message(), this);
        return;
    }
    dataset().removeCurrent();
}

void Tsp_ryselect_frm::openQuery()
{
    try {
        Tsp_ryselectfind_frm dlg(dataset(), this);
        dlg.exec();
    } catch (...) {
    }
}

// ---- the callers' side ----

Tsp_ryselect_frm *staffPicker(QWidget *caller, Database *db)
{
    if (caller) {
        if (auto *p = caller->findChild<Tsp_ryselect_frm *>(QStringLiteral("sp_ryselect_frm"), Qt::FindDirectChildrenOnly))
            return p;
    }
    return new Tsp_ryselect_frm(db ? *db : SessionDb(), caller);
}

bool PickPerson(QWidget *caller, Database *db)
{
    try {
        Tsp_ryselect_frm *p = staffPicker(caller, db);
        p->exec();
        const bool chosen = pickAccepted(PickedPerson);
        if (!caller)
            delete p;
        return chosen;
    } catch (...) {
        return false;
    }
}

void FreeStaffPicker(QWidget *caller)
{
    if (!caller)
        return;
    delete caller->findChild<Tsp_ryselect_frm *>(QStringLiteral("sp_ryselect_frm"), Qt::FindDirectChildrenOnly);
}

} // namespace kv::staff
