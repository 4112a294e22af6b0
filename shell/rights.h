#pragma once
// Rights codes and rights strings: "03a2f1z_2/" entries, one per catalogue row.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace kv {

inline const QString kAdministrator = QStringLiteral("00000");
// Whether a staff or operator number is the administrator's: compared as every code is (letter case,
// width and trailing blanks aside), so "００００ " is it too and can never stand beside it.
bool IsAdministrator(const QString &number);
inline const QString kAdministratorNumberRefused =
    QStringLiteral("管理员的编号为00000,为了不重复,人员编号不能为00000!");

// The test on a given rights string: the code occurs and the character after its "_" is not "1".
bool RightGrantedIn(const QString &rights, const QString &code);
// The test on the logged-in operator (CurrentUser.czyqx); "00000" is not exempted here.
bool RightGranted(const QString &code);

// The 119 menu-level codes shared by the main menu and the main page.
const QStringList &MenuRightCodes();

// The gating sequence every gated form runs when shown: for "00000" nothing changes; otherwise
// every gated control is disabled, then enabled code by code where the right is granted.
class RightsGating {
public:
    // Ties controls (QWidget or QAction) to one code; the order of add is the form's own order.
    RightsGating &add(const QString &code, QList<QObject *> controls);
    // Runs the sequence for the logged-in operator.
    void apply() const;
    void apply(const QString &czybh, const QString &rights) const;
    bool enabled(const QString &code) const;  // after apply
private:
    struct Entry { QString code; QList<QPointer<QObject>> controls; };
    QList<Entry> m_entries;
};

} // namespace kv
