// Every subsystem's forms, registered with the main menu at start-up.
#include "shell/formregistry.h"

namespace kv {

void registerMainWindowForms();
void registerAdminForms();
void registerListForms();
namespace goods { void registerGoodsForms(); }
void registerStockViewForms();  // stock views, and stock posting for the document lists
void registerStockDocumentForms();

void registerAllForms()
{
    // One call per subsystem library, in menu order.
    registerMainWindowForms();
    registerAdminForms();
    registerListForms();
    goods::registerGoodsForms();
    registerStockViewForms();
    registerStockDocumentForms();
}

} // namespace kv
