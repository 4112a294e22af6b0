/*
 * Reads from a rights string whether a code is granted, and switches widgets and actions to match.
 * RightGrantedIn is the one place that interprets the string; RightGranted and RightsGating both
 * go through it. A gating is filled with add, run with apply and can then be asked with enabled.
 */
#include "rights.h"
#include "session.h"

#include "platform/db.h"

#include <QAction>
#include <QWidget>

namespace kv {

bool IsAdministrator(const QString &number)
{
    return sameText(number, kAdministrator);
}

bool RightGrantedIn(const QString &rights, const QString &code)
{
    if (code.isEmpty())
        return false;
    const qsizetype p = rights.indexOf(code, 0, Qt::CaseSensitive);
    if (p < 0)
        return false;
    // In "03a2f1z_2/" the code starts at 0 and has 7 characters, so the state is at index 8: "2"
    // grants, "1" there would refuse.
    const qsizetype statePos = p + code.size() + 1;  // skips the "_"
    if (statePos >= rights.size())
        return true;  // an entry cut off after its code grants it
    return rights[statePos] != QLatin1Char('1');
}

bool RightGranted(const QString &code)
{
    return RightGrantedIn(CurrentUser.czyqx, code);
}

const QStringList &MenuRightCodes()
{
    static const QStringList codes = [] {
        QStringList c;
        // Adds the numbered codes of one item: "04a1" with 3 gives 04a1f1z, 04a1f2z and 04a1f3z.
        auto fs = [&](const QString &item, int n) {
            for (int i = 1; i <= n; ++i)
                c << QStringLiteral("%1f%2z").arg(item).arg(i);
        };
        for (const char *s : {"03a1z", "03a2z", "03a3z", "03a4z", "03a5z", "03a8z", "03a9z", "03b1z", "03b2z",
                              "03b3z", "03b4z", "03b5z", "03b6z"})
            c << QString::fromLatin1(s);
        for (const char *s : {"04a1", "04a2", "04a3", "04a4", "04a5"})
            fs(QString::fromLatin1(s), 3);
        for (const char *s : {"04a6z", "04a7z", "04a8z", "04a9z", "04b1z"})
            c << QString::fromLatin1(s);
        fs(QStringLiteral("05a1"), 5);
        fs(QStringLiteral("05a2"), 5);
        fs(QStringLiteral("05a3"), 3);
        fs(QStringLiteral("05a4"), 3);
        fs(QStringLiteral("05a5"), 5);
        fs(QStringLiteral("05a6"), 4);
        fs(QStringLiteral("05a7"), 7);
        for (const char *s : {"06a1", "06a2", "06a3", "06a4", "06a5", "06a6", "06a7", "06a8", "06a9", "06b1", "06b2",
                              "06b5"})
            fs(QString::fromLatin1(s), 3);
        fs(QStringLiteral("06b3"), 5);
        fs(QStringLiteral("06b4"), 5);
        for (const char *s : {"06b6z", "06b7z", "06b8z", "09a1z", "09a2z", "09a3z", "09a4z", "09a8z"})
            c << QString::fromLatin1(s);
        return c;
    }();
    return codes;
}

RightsGating &RightsGating::add(const QString &code, QList<QObject *> controls)
{
    Entry e{code, {}};
    // QPointer turns null when its object is destroyed, so a gating may outlive its controls;
    // apply skips the null ones.
    for (QObject *o : controls)
        e.controls << QPointer<QObject>(o);
    m_entries.append(e);
    return *this;
}

static void setEnabled(QObject *o, bool on)
{
    if (auto *w = qobject_cast<QWidget *>(o))
        w->setEnabled(on);
    else if (auto *a = qobject_cast<QAction *>(o))
        a->setEnabled(on);
}

void RightsGating::apply() const
{
    apply(CurrentUser.czybh, CurrentUser.czyqx);
}

void RightsGating::apply(const QString &czybh, const QString &rights) const
{
    if (IsAdministrator(czybh))
        return;
    // Two passes, because a control may be tied to several codes: with all of them disabled first,
    // one granted code is enough to enable it. In a single pass the last code would decide.
    for (const Entry &e : m_entries)
        for (const auto &o : e.controls)
            if (o) setEnabled(o, false);
    for (const Entry &e : m_entries)
        if (RightGrantedIn(rights, e.code))
            for (const auto &o : e.controls)
                if (o) setEnabled(o, true);
}

// The first control of the code that still exists answers for it; an unknown code gives false. A
// widget also reports false while its parent is disabled.
bool RightsGating::enabled(const QString &code) const
{
    for (const Entry &e : m_entries) {
        if (e.code != code)
            continue;
        for (const auto &o : e.controls) {
            if (auto *w = qobject_cast<QWidget *>(o.data()))
                return w->isEnabled();
            if (auto *a = qobject_cast<QAction *>(o.data()))
                return a->isEnabled();
        }
    }
    return false;
}

} // namespace kv
