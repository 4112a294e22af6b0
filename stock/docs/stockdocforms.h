#pragma once
// The stock-in and stock-out screens by their names: thin classes over the shared document forms,
// and their registration with the main menu (商品入库管理 633, 商品出库管理 638).

#include "stock/docs/documententryform.h"
#include "stock/docs/documentlistform.h"
#include "stock/docs/documentqueryform.h"

namespace kv {

#define KV_DOCUMENT_LIST(cls, code)                                                                   \
    class cls : public DocumentListForm {                                                             \
    public:                                                                                           \
        explicit cls(Database &db, QWidget *parent = nullptr)                                         \
            : DocumentListForm(DocumentTypes::get(QStringLiteral(code)), db, parent) {}               \
    };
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

KV_DOCUMENT_LIST(Tsp_sprkgl_frm, "sprk")
KV_DOCUMENT_LIST(Tsp_spckgl_frm, "spck")
KV_DOCUMENT_ENTRY(Tsp_sprkgladd_frm, "sprk", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_sprkglupdate_frm, "sprk", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_spckgladd_frm, "spck", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_spckglupdate_frm, "spck", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_QUERY(Tsp_sprkglfind_frm, "sprk")
KV_DOCUMENT_QUERY(Tsp_spckglfind_frm, "spck")

#undef KV_DOCUMENT_LIST
#undef KV_DOCUMENT_ENTRY
#undef KV_DOCUMENT_QUERY

// Registers the two lists with the main menu and their named forms with the lists.
void registerStockDocumentForms();

} // namespace kv
