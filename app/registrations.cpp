// Every subsystem's forms, registered with the main menu at start-up.
#include "shell/formregistry.h"

namespace kv {

void registerMainWindowForms();
void registerAdminForms();
void registerListForms();
namespace goods { void registerGoodsForms(); }
void registerStockDocumentForms();
void registerStockViewForms();  // stock views, and stock posting for the document lists
void registerLinePickers();
void registerSourcePickers();  // source pickers of the entry forms' opener menus
void registerStockReportForms();  // stock-in/out reports, and document printing for the document forms
void registerStockTakeForms();  // stock-take list, entry forms, reports and its stock replacement
namespace staff { void registerStaffForms(); }
namespace purchase { void registerPurchaseForms(); }
namespace sales { void registerSalesForms(); }
namespace loans { void registerLoanForms(); }
namespace adjust { void registerRecordForms(); }
namespace partners { void registerPartnerForms(); }
namespace analysis { void registerAnalysisForms(); }  // purchase and sales analyses

void registerAllForms()
{
    // One call per subsystem library, in menu order.
    registerMainWindowForms();
    registerAdminForms();
    registerListForms();
    staff::registerStaffForms();
    partners::registerPartnerForms();
    goods::registerGoodsForms();
    registerStockDocumentForms();
    registerStockViewForms();
    registerStockReportForms();
    registerLinePickers();
    registerSourcePickers();
    purchase::registerPurchaseForms();
    sales::registerSalesForms();
    loans::registerLoanForms();
    registerStockTakeForms();
    adjust::registerRecordForms();
    analysis::registerAnalysisForms();
}

} // namespace kv
