#pragma once
// How a form picks a person (经办人, a handler filter, an operator): one picker per calling form,
// created on first use as the caller's child, kept with its last query, status and tree selection
// between uses, and freed with the caller.
//
//   if (kv::staff::PickPerson(this)) {
//       handlerCode->setText(kv::PickedPerson.rybh);
//       handlerName->setText(kv::PickedPerson.ryxm);
//   }  // otherwise the caller's fields stay as they were
//
// A form that must not take a stopped person tests the stop flag itself (the picker returns any
// row it shows).

#include "shell/session.h"

class QWidget;

namespace kv::staff {

class Tsp_ryselect_frm;

// The caller's picker (sp_ryselect_frm), created when the caller has none; on the session
// connection unless db is given.
Tsp_ryselect_frm *staffPicker(QWidget *caller, Database *db = nullptr);
// Shows the caller's picker modally; true when a row was chosen (PickedPerson.PickStatus 2), and
// PickedPerson then holds rybh, ryxm, rybm and ryzw. Errors are swallowed (false).
bool PickPerson(QWidget *caller, Database *db = nullptr);
// The caller's close, for callers that outlive their use of the picker.
void FreeStaffPicker(QWidget *caller);

} // namespace kv::staff
