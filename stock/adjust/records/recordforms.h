#pragma once
// The transfer (商品调拨管理 624), loss write-off (商品报损管理 627) and overage (商品报溢管理 630)
// screens by their names: thin classes over the shared document forms, source pickers and report
// forms. The transfer's one real difference, its two warehouses, is in transferwarehouses.h.

#include "stock/docs/documentformnames.h"
#include "stock/reports/reportforms.h"
#include "stock/sources/sourcepicker.h"
#include "stock/sources/sourcepickerfind.h"

namespace kv {

KV_DOCUMENT_LIST(Tsp_spdbgl_frm, "spdb")
KV_DOCUMENT_LIST(Tsp_spbsgl_frm, "spbs")
KV_DOCUMENT_LIST(Tsp_spbygl_frm, "spby")
KV_DOCUMENT_ENTRY(Tsp_spdbgladd_frm, "spdb", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_spdbglupdate_frm, "spdb", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_spbsgladd_frm, "spbs", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_spbsglupdate_frm, "spbs", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_ENTRY(Tsp_spbygladd_frm, "spby", DocumentEntryForm::Mode::Add)
KV_DOCUMENT_ENTRY(Tsp_spbyglupdate_frm, "spby", DocumentEntryForm::Mode::Modify)
KV_DOCUMENT_QUERY(Tsp_spdbglfind_frm, "spdb")
KV_DOCUMENT_QUERY(Tsp_spbsglfind_frm, "spbs")
KV_DOCUMENT_QUERY(Tsp_spbyglfind_frm, "spby")
KV_DOCUMENT_SETTINGS(Tsp_spdbglsz_frm, "spdb")
KV_DOCUMENT_SETTINGS(Tsp_spbsglsz_frm, "spbs")
KV_DOCUMENT_SETTINGS(Tsp_spbyglsz_frm, "spby")

// The source pickers that the stock-in and stock-out forms open (商品调拨, 商品报损, 商品报溢) and
// their query dialogs.
#define KV_RECORD_PICKER(prefix, code)                                                                         \
    class Tsp_##prefix##glselect_frm : public SourcePicker {                                                   \
    public:                                                                                                    \
        explicit Tsp_##prefix##glselect_frm(Database &db, QWidget *parent = nullptr)                           \
            : SourcePicker(DocumentTypes::get(QStringLiteral(code)), db, parent) {}                            \
    };                                                                                                         \
    class Tsp_##prefix##glselectfind_frm : public SourcePickerFind {                                           \
    public:                                                                                                    \
        Tsp_##prefix##glselectfind_frm(Database &db, Apply apply, QWidget *parent = nullptr)                   \
            : SourcePickerFind(DocumentTypes::get(QStringLiteral(code)), db, std::move(apply), parent) {}      \
    };
KV_RECORD_PICKER(spdb, "spdb")
KV_RECORD_PICKER(spbs, "spbs")
KV_RECORD_PICKER(spby, "spby")
#undef KV_RECORD_PICKER

// Detail and summary reports with their find forms (Tsp_spdbmx_frm, Tsp_spdbhzfind_frm, ...).
KV_REPORT_FORMS(spdb, "spdb")
KV_REPORT_FORMS(spbs, "spbs")
KV_REPORT_FORMS(spby, "spby")

namespace adjust {
// The transfer's own block and fields, the three lists in the main menu with their named forms, and
// the six reports.
void registerRecordForms();
} // namespace adjust

} // namespace kv
