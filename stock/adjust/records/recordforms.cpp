/*
 * Enters the transfer, loss and overage screens in the program's registries under the codes spdb,
 * spbs and spby. Each code gets five document forms and two reports, and the transfer also gets
 * its warehouse extensions.
 */
#include "stock/adjust/records/recordforms.h"

#include "stock/adjust/records/transferwarehouses.h"

namespace kv::adjust {

namespace {

// Menu number and form class come from the report specs of the code. The lambdas capture nothing
// and call SessionDb() when a form is opened, not at registration. Swapping Detail and Summary
// would still compile but open the wrong report.
template <typename Detail, typename Summary> void registerReports(const QString &code)
{
    const DocumentType &t = DocumentTypes::get(code);
    const ReportSpec detail = reportSpec(t, ReportKind::Detail), summary = reportSpec(t, ReportKind::Summary);
    FormRegistry::instance().add(detail.menuNumber, detail.formClass, OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Detail(SessionDb(), parent); });
    FormRegistry::instance().add(summary.menuNumber, summary.formClass, OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Summary(SessionDb(), parent); });
}

} // namespace

void registerRecordForms()
{
    registerTransferExtensions();
    // The type order is list, add, modify, query, settings.
    registerDocumentForms<Tsp_spdbgl_frm, Tsp_spdbgladd_frm, Tsp_spdbglupdate_frm, Tsp_spdbglfind_frm, Tsp_spdbglsz_frm>(QStringLiteral("spdb"));
    registerDocumentForms<Tsp_spbsgl_frm, Tsp_spbsgladd_frm, Tsp_spbsglupdate_frm, Tsp_spbsglfind_frm, Tsp_spbsglsz_frm>(QStringLiteral("spbs"));
    registerDocumentForms<Tsp_spbygl_frm, Tsp_spbygladd_frm, Tsp_spbyglupdate_frm, Tsp_spbyglfind_frm, Tsp_spbyglsz_frm>(QStringLiteral("spby"));
    registerReports<Tsp_spdbmx_frm, Tsp_spdbhz_frm>(QStringLiteral("spdb"));
    registerReports<Tsp_spbsmx_frm, Tsp_spbshz_frm>(QStringLiteral("spbs"));
    registerReports<Tsp_spbymx_frm, Tsp_spbyhz_frm>(QStringLiteral("spby"));
}

} // namespace kv::adjust
