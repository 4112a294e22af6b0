#pragma once
// The source pickers of the entry forms' opener menus: one SourcePicker per source type and opener
// form, created on first use as the form's child (so the form's end frees it), bound to the form
// through one SourceCopyTarget, and shown modally with CallerCode[1] set by the form.

#include "platform/db.h"
#include "stock/sources/sourcecopy.h"
#include "stock/sources/sourcepicker.h"

#include <QDialog>
#include <functional>

namespace kv {

class DocumentEntryForm;

class SourcePickerForms {
public:
    // The modal showing (exec by default); tests replace it to drive the window.
    static std::function<void(QDialog &)> &showModal();
    // The picker of a source type that an opener form holds; null before its first use.
    static SourcePicker *pickerOf(QWidget *opener, const DocumentType &source);
    // The entry form as the one target of every source picker it opens.
    static SourceCopyTarget &targetOf(DocumentEntryForm &form);
    // What an opener menu item does after setting CallerCode[1] to `mode`.
    static void open(const DocumentType &source, DocumentEntryForm &form, Database &db, int mode);
    // The types that have a source picker: those another type copies from.
    static QList<const DocumentType *> sources();
};

// Registers a picker for every source type with the entry forms' opener menus.
void registerSourcePickers();

} // namespace kv
