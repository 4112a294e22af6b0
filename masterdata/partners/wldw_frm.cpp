/*
 * Ties the partner list window to its dialogs, its delete rule, its printouts and the user's
 * rights. One shared action table opens the modal dialogs, which work on the dataset of the pane
 * that called them, while deletion goes through PartnerRules. The window's constructor hands that
 * table and a new PartnerPane to the base form, then adds two printouts. The contact printout gets
 * its rows from a function here that walks the grid and reads each partner's contacts from the
 * database.
 */
#include "wldw_frm.h"

#include "wldwdr_frm.h"
#include "wldwedit_frm.h"

#include "platform/dbfailure.h"
#include "platform/focus.h"
#include "platform/grid/listgrid.h"
#include "shell/gridkit/gridkit.h"
#include "shell/gridkit/toolrow.h"
#include "shell/rights.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace kv::partners {

// The cast to PartnerDataset is unchecked, so this table may only be given to a list or picker
// whose rows really are a PartnerDataset.
const masterlist::ListActions &partnerActions()
{
    using namespace masterlist;
    // The forms of a partner list or picker always serve a partner pane's rows.
    auto partners = [](GridDataset &rows) -> PartnerDataset & { return static_cast<PartnerDataset &>(rows); };
    // Built on the first call and kept for the program's life. The lambdas therefore capture the
    // cast helper by value; a reference would dangle once this function returns.
    static const ListActions a{
        dialogForm([=](QWidget *parent, GridDataset &rows) { Tsp_wldwdr_frm(partners(rows), parent).exec(); }),
        dialogForm([=](QWidget *parent, GridDataset &rows) { Tsp_wldwadd_frm(partners(rows), parent).exec(); }),
        modifyForm([=](QWidget *parent, GridDataset &rows) { Tsp_wldwupdate_frm(partners(rows), parent).exec(); }),
        deleteForm(QStringLiteral("wldwbh"),
                   [](Database &db, const QString &code) {
                       // An empty text means that no goods link was found. A database failure
                       // yields a text as well, so a failed check can't pass for an unlinked
                       // partner.
                       try {
                           return PartnerRules(db).linkedToGoods(code) ? kLinkedToGoods : QString();
                       } catch (const DbError &e) {
                           return dbFailureText(kDeleteError, e);
                       }
                   },
                   [](Database &db, const QString &code) { return PartnerRules(db).remove(code).message; }),
        dialogForm([=](QWidget *parent, GridDataset &rows) { Tsp_wldwfind_frm(partners(rows), parent).exec(); }),
    };
    return a;
}

// Every row has 11 cells, 5 for the partner and 6 for the contact. A partner with three contacts
// gives three rows, the last two with blank partner cells; one without contacts gives a single
// row.
report::Data partnerContactData(Database &db, const ListGrid &grid)
{
    // One band: a partner's line carries its own fields and its first contact, further contacts
    // follow on lines of their own, so the contacts print under their partner.
    static const QStringList partnerCols{QStringLiteral("wldwbh"), QStringLiteral("wldwmc"), QStringLiteral("dz"),
                                         QStringLiteral("dh"), QStringLiteral("cz")};
    // This order must match the order in which the contact's members are appended to a line below,
    // because cells are matched to fields by position.
    static const QStringList contactCols{QStringLiteral("xm"), QStringLiteral("lxdh"), QStringLiteral("bm"),
                                         QStringLiteral("zw"), QStringLiteral("xb"), QStringLiteral("bz")};
    report::Data d;
    for (const QString &f : partnerCols) {
        d.fields << f;
        d.titles.insert(f, partnerLabel(f));
    }
    for (const QString &f : contactCols) {
        // The prefix keeps contact keys apart from partner fields, since both share one title map.
        const QString key = QStringLiteral("lxr_") + f;
        d.fields << key;
        d.titles.insert(key, contactLabel(f));
    }
    PartnerRules rules(db);
    // Rows follow the grid's display order, with one contact query per partner.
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
            // Six blanks keep the line as long as the field list.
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

// The base is constructed first, so masterPane() already returns the PartnerPane created here and
// the cast holds.
Tsp_wldw_frm::Tsp_wldw_frm(Database &db, QWidget *parent)
    : MasterListForm(new PartnerPane(db), partnerActions(), parent), pane(static_cast<PartnerPane *>(masterPane()))
{
    setSearchStrip(pane->searchBar);
    m_print = kit()->addPrint(nullptr, QStringLiteral("wldwxx"), QStringLiteral("往来单位"));
    m_contactPrint = kit()->addPrint(nullptr, QStringLiteral("wldwxx_lxr"), QStringLiteral("往来单位-联系人"));
    // The rows are gathered when the callback runs, so the printout reflects the grid at that
    // moment.
    m_contactPrint->data = [this] { return partnerContactData(pane->db(), *pane->grid); };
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
    connect(printButton, &QToolButton::clicked, this, [this] { popUnder(printMenu, printButton); });
    // The menu holds these same QAction objects, so a change to an action's state shows there too.
    gating().add(partnerList().right(5), {printAction, contactPrintAction}).add(partnerList().right(6), {designAction, contactDesignAction});
    // The list opens in the name search, whenever its sub-window is activated.
    openWithFocus(pane->nameSearch);
}

} // namespace kv::partners
