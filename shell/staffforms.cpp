/*
 * Keeps four process-wide function slots, each empty until a caller assigns it through the
 * returned reference.
 */
#include "shell/staffforms.h"

namespace kv {

RowsForm &StaffForms::add()
{
    static RowsForm f;
    return f;
}

RowsForm &StaffForms::modify()
{
    static RowsForm f;
    return f;
}

RowsForm &StaffForms::remove()
{
    static RowsForm f;
    return f;
}

RowsForm &StaffForms::query()
{
    static RowsForm f;
    return f;
}

} // namespace kv
