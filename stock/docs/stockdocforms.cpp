#include "stock/docs/stockdocforms.h"

#include "shell/formregistry.h"
#include "shell/session.h"
#include "stock/family/glsz_frm.h"

namespace kv {

namespace {

template <typename List, typename Add, typename Modify, typename Query, typename Settings>
void registerType(const QString &code)
{
    const DocumentType &t = DocumentTypes::get(code);
    DocumentFormFactories f;
    f.add = [](DocumentListForm &l) -> QDialog * { return new Add(l.database(), &l, &l); };
    f.modify = [](DocumentListForm &l) -> QDialog * { return new Modify(l.database(), &l, &l); };
    f.query = [](DocumentListForm &l) -> QDialog * { return new Query(l.database(), &l, &l); };
    f.settings = [](DocumentListForm &l) -> QDialog * { return new Settings(l.database(), &l); };
    DocumentFormFactories::registerFor(code, f);
    FormRegistry::instance().add(t.listMenu, t.formClass(QStringLiteral("gl")), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new List(SessionDb(), parent); });
}

} // namespace

void registerStockDocumentForms()
{
    registerType<Tsp_sprkgl_frm, Tsp_sprkgladd_frm, Tsp_sprkglupdate_frm, Tsp_sprkglfind_frm, Tsp_sprkglsz_frm>(QStringLiteral("sprk"));
    registerType<Tsp_spckgl_frm, Tsp_spckgladd_frm, Tsp_spckglupdate_frm, Tsp_spckglfind_frm, Tsp_spckglsz_frm>(QStringLiteral("spck"));
}

} // namespace kv
