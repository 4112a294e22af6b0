#include "formregistry.h"

namespace kv {

FormRegistry &FormRegistry::instance()
{
    static FormRegistry r;
    return r;
}

void FormRegistry::add(int number, const QString &className, OpenKind kind,
                       std::function<QWidget *(QWidget *)> factory)
{
    for (FormEntry &e : m_entries) {
        if (e.number == number) {
            e = FormEntry{number, className, kind, std::move(factory)};
            return;
        }
    }
    m_entries.append(FormEntry{number, className, kind, std::move(factory)});
}

const FormEntry *FormRegistry::find(int number) const
{
    for (const FormEntry &e : m_entries)
        if (e.number == number)
            return &e;
    return nullptr;
}

} // namespace kv
