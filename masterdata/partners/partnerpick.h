#pragma once
// How a form picks a business partner (a supplier or a customer: the same picker serves both) and
// looks up a typed partner code. One picker per calling form, created on first use as the caller's
// child, kept with its last query, status and tree selection between uses, freed with the caller.
//
//   if (kv::partners::PickPartner(this)) {
//       supplierCode->setText(kv::PickedPartner.wldwbh());
//       supplierName->setText(kv::PickedPartner.wldwmc());
//       address->setText(kv::PickedPartner.dz());   // dh(), cz() likewise
//   }  // otherwise the caller's fields stay as they were
//
//   const kv::partners::PartnerLookup p = kv::partners::PartnerCodeExit(db, code);  // typed code
//   if (p.found) { name->setText(p.wldwmc); contactBox->addItems(p.contactItems); }
//
// A form that must not take a stopped partner for new data tests it itself (PartnerLookup::stopped,
// or the ty column of the chosen code): the picker returns any row it shows.

#include "partnerrules.h"
#include "shell/session.h"

class QWidget;

namespace kv::partners {

class Tsp_wldwselect_frm;

// The caller's picker (sp_wldwselect_frm), created when the caller has none; on the session
// connection unless db is given.
Tsp_wldwselect_frm *partnerPicker(QWidget *caller, Database *db = nullptr);
// Shows the caller's picker modally; true when a partner was chosen (PickedPartner.PickStatus 2).
// Errors are swallowed (false).
bool PickPartner(QWidget *caller, Database *db = nullptr);
// The caller's close, for callers that outlive their use of the picker.
void FreePartnerPicker(QWidget *caller);

} // namespace kv::partners
