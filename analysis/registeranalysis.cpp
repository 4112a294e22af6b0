/*
 * Connects the analysis table with the main menu: each entry's menu number and class name are
 * registered together with a function that creates the form.
 */
#include "analysis/forms.h"

#include "shell/formregistry.h"
#include "shell/session.h"

namespace kv::analysis {

namespace {

template <typename Form> void add(const char *name)
{
    // A name missing from the table throws here, during start-up.
    const AnalysisMember &m = member(QString::fromLatin1(name));
    // SessionDb() is called when the form is opened, not at registration, which runs before the
    // login.
    FormRegistry::instance().add(m.menuNumber, m.formClass(), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Form(SessionDb(), parent); });
}

} // namespace

void registerAnalysisForms()
{
    // Type and string must name the same analysis; a mismatch would put the form under another
    // entry's menu number.
    add<Tsp_cgjgfxb_frm>("cgjgfxb");
    add<Tsp_splsjgb_frm>("splsjgb");
    add<Tsp_nfcgeb_frm>("nfcgeb");
    add<Tsp_spnfcgeb_frm>("spnfcgeb");
    add<Tsp_gysnfcgeb_frm>("gysnfcgeb");
    add<Tsp_spxslphb_frm>("spxslphb");
    add<Tsp_spxsephb_frm>("spxsephb");
    add<Tsp_spxslrphb_frm>("spxslrphb");
    add<Tsp_khxsephb_frm>("khxsephb");
    add<Tsp_khxslrphb_frm>("khxslrphb");
    add<Tsp_spxsmx_frm>("spxsmx");
    add<Tsp_spxshz_frm>("spxshz");
    add<Tsp_khxsmx_frm>("khxsmx");
    add<Tsp_khxshz_frm>("khxshz");
    add<Tsp_nfxseb_frm>("nfxseb");
    add<Tsp_nfxslrb_frm>("nfxslrb");
    add<Tsp_spnfxslb_frm>("spnfxslb");
    add<Tsp_spnfxseb_frm>("spnfxseb");
    add<Tsp_spnfxslrb_frm>("spnfxslrb");
    add<Tsp_khnfxseb_frm>("khnfxseb");
    add<Tsp_khnfxslrb_frm>("khnfxslrb");
}

} // namespace kv::analysis
