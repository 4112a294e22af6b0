/*
 * Keeps the program-wide list of forms by menu number, and marks windows framed without border
 * icons through a dynamic property on the widget.
 */
#include "formregistry.h"

#include <QVariant>
#include <QWidget>

namespace kv {

namespace {
const char *const kWithoutBorderIcons = "kvWithoutBorderIcons";
}

void setWithoutBorderIcons(QWidget *form) { form->setProperty(kWithoutBorderIcons, true); }

bool withoutBorderIcons(const QWidget *form) { return form && form->property(kWithoutBorderIcons).toBool(); }

QString droppedEditsNote(const QString &window)
{
    return QStringLiteral("“%1”中还没有保存的修改已经放弃,请重新修改!").arg(window);
}

FormRegistry &FormRegistry::instance()
{
    static FormRegistry r;
    return r;
}

void FormRegistry::add(int number, const QString &className, OpenKind kind,
                       std::function<QWidget *(QWidget *)> factory)
{
    for (FormEntry &e : m_entries) {
        // Replacing in place keeps numbers unique and the entry's position in entries() unchanged.
        if (e.number == number) {
            e = FormEntry{number, className, kind, std::move(factory)};
            return;
        }
    }
    m_entries.append(FormEntry{number, className, kind, std::move(factory)});
}

const FormEntry *FormRegistry::find(int number) const
{
    // The pointer refers into m_entries, so don't keep it across a later add(), which may move or
    // overwrite the entry.
    for (const FormEntry &e : m_entries)
        if (e.number == number)
            return &e;
    return nullptr;
}

} // namespace kv
