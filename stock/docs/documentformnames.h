/*
 * Binds a document type's code to concrete screen classes and makes them reachable. Four macros
 * each define a class whose constructor only looks up the type and passes it to a shared form.
 * registerDocumentForms then takes those classes as template arguments and stores creating
 * functions: the list goes to the main menu's registry, the dialogs to the list's factories. No
 * form is built at registration; each is created when its function is called.
 */
#pragma once
// The screens of a document type by their names (Tsp_<doc>gl_frm, Tsp_<doc>gladd_frm, ...): thin
// classes over the shared document forms, and the registration of a type's list with the main menu
// and of its named forms with the list. Every member declares its screens with these.

#include "shell/formregistry.h"
#include "shell/session.h"
#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/documentqueryform.h"
#include "stock/family/glsz_frm.h"

namespace kv {

// The code argument must be a string literal, because QStringLiteral does not accept a variable.
// The constructor has to keep the (db, parent) shape that registerDocumentForms calls.
#define KV_DOCUMENT_LIST(cls, code)                                                                   \
    class cls : public DocumentListForm {                                                             \
    public:                                                                                           \
        explicit cls(Database &db, QWidget *parent = nullptr)                                         \
            : DocumentListForm(DocumentTypes::get(QStringLiteral(code)), db, parent) {}               \
    };
// One class per mode: the mode is fixed in the class, so the add and modify forms can be created
// with the same arguments.
#define KV_DOCUMENT_ENTRY(cls, code, mode)                                                            \
    class cls : public DocumentEntryForm {                                                            \
    public:                                                                                           \
        cls(Database &db, DocumentListForm *list, QWidget *parent = nullptr)                          \
            : DocumentEntryForm(DocumentTypes::get(QStringLiteral(code)), mode, db, list, parent) {}  \
    };
#define KV_DOCUMENT_QUERY(cls, code)                                                                  \
    class cls : public DocumentQueryForm {                                                            \
    public:                                                                                           \
        cls(Database &db, DocumentListForm *list, QWidget *parent = nullptr)                          \
            : DocumentQueryForm(DocumentTypes::get(QStringLiteral(code)), db, list, parent) {}        \
    };
// Unlike the entry and query forms it takes no list, only the database and a parent.
#define KV_DOCUMENT_SETTINGS(cls, code)                                                               \
    class cls : public EntrySettingsForm {                                                            \
    public:                                                                                           \
        explicit cls(Database &db, QWidget *parent = nullptr)                                         \
            : EntrySettingsForm(DocumentTypes::get(QStringLiteral(code)), db, parent) {}              \
    };

// The list under the type's menu number, and its add, modify, query and settings forms.
template <typename List, typename Add, typename Modify, typename Query, typename Settings>
void registerDocumentForms(const QString &code)
{
    // Only read during this call; the lambdas below capture nothing, so they keep no reference to
    // the type.
    const DocumentType &t = DocumentTypes::get(code);
    DocumentFormFactories f;
    // The list is passed twice: first as the list the dialog works with, then as its Qt parent,
    // which deletes the dialog with the list if nothing has deleted it before.
    f.add = [](DocumentListForm &l) -> QDialog * { return new Add(l.database(), &l, &l); };
    f.modify = [](DocumentListForm &l) -> QDialog * { return new Modify(l.database(), &l, &l); };
    f.query = [](DocumentListForm &l) -> QDialog * { return new Query(l.database(), &l, &l); };
    f.settings = [](DocumentListForm &l) -> QDialog * { return new Settings(l.database(), &l); };
    DocumentFormFactories::registerFor(code, f);
    // SessionDb() is called inside the lambda, so the list gets the session's database as it is on
    // opening, not at registration.
    FormRegistry::instance().add(t.listMenu, t.formClass(QStringLiteral("gl")), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new List(SessionDb(), parent); });
}

} // namespace kv
