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
void registerTradeReportForms();  // purchasing and sales reports
namespace staff { void registerStaffForms(); }
namespace purchase { void registerPurchaseForms(); }
namespace sales { void registerSalesForms(); }
namespace adjust { void registerRecordForms(); }
namespace partners { void registerPartnerForms(); }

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
    adjust::registerRecordForms();
    registerTradeReportForms();
}

} // namespace kv
