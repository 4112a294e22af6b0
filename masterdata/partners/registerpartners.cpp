#include "registerpartners.h"
#include "partnerpick.h"
#include "wldw_frm.h"

#include "masterdata/goods/picker/goodsforms.h"
#include "shell/formregistry.h"
#include "shell/session.h"

namespace kv::partners {

void registerPartnerForms()
{
    FormRegistry::instance().add(311, QStringLiteral("Tsp_wldw_frm"), OpenKind::MdiChild,
                                 [](QWidget *parent) -> QWidget * { return new Tsp_wldw_frm(SessionDb(), parent); });
    // The goods forms (customer and supplier links, the partner criterion) pick through this picker.
    GoodsForms::partnerPicker() = [](QWidget *parent) { PickPartner(parent); };
}

} // namespace kv::partners
