#include "wldwselect_frm.h"
#include "partnerpick.h"
#include "wldw_frm.h"

#include "platform/screenfit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace kv::partners {

Tsp_wldwselect_frm::Tsp_wldwselect_frm(Database &db, QWidget *parent)
    : MasterPicker(new PartnerPane(db), partnerActions(), parent), pane(static_cast<PartnerPane *>(masterPane()))
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    for (QPushButton *b : {allButton, addButton, modifyButton, deleteButton, chooseButton, queryButton, quitButton})
        b->setFixedWidth(64);
    setSearchStrip(pane->searchBar);
    // Wide enough for the buttons and the quick search side by side where the screen has the room;
    // on a smaller screen the picker fits it, the quick search on a row of its own.
    QSize size(980, 600);
    if (QScreen *s = screenFor(this))
        size = size.boundedTo(s->availableGeometry().size() - kWindowFrame);
    setFixedSize(size.expandedTo(minimumSizeHint()));
}

int &Tsp_wldwselect_frm::pickStatus() { return PickedPartner.PickStatus; }

void Tsp_wldwselect_frm::take(const QVariantMap &row)
{
    PickedPartner.fields[0] = row.value(QStringLiteral("wldwbh")).toString();
    PickedPartner.fields[1] = row.value(QStringLiteral("wldwmc")).toString();
    PickedPartner.fields[3] = row.value(QStringLiteral("dz")).toString();
    PickedPartner.fields[4] = row.value(QStringLiteral("dh")).toString();
    PickedPartner.fields[5] = row.value(QStringLiteral("cz")).toString();
}

void Tsp_wldwselect_frm::showEvent(QShowEvent *e)
{
    MasterPicker::showEvent(e);
    pane->nameSearch->setFocus();
}

// ---- the callers' side ----

Tsp_wldwselect_frm *partnerPicker(QWidget *caller, Database *db) { return masterlist::callerPicker<Tsp_wldwselect_frm>(caller, db); }
bool PickPartner(QWidget *caller, Database *db) { return masterlist::pickThrough<Tsp_wldwselect_frm>(caller, db); }
void FreePartnerPicker(QWidget *caller) { masterlist::freeCallerPicker<Tsp_wldwselect_frm>(caller); }

} // namespace kv::partners
