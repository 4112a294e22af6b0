#pragma once
// The forms that the main menu and the main page open, by their menu number. Each subsystem
// registers its forms once at start-up; the main window enables only items that have a form.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kv {

enum class OpenKind {
    MdiChild,  // one instance per form class inside the main window (MdiChildSingleton)
    Modal      // created, shown modally and freed
};

struct FormEntry {
    int number = 0;          // the menu item's number (300-314, 400-419, ...)
    QString className;       // "Tsp_ry_frm": one MDI instance per class
    OpenKind kind = OpenKind::MdiChild;
    std::function<QWidget *(QWidget *parent)> factory;
};

// A child window that the Parts open without system menu, close box or title-bar buttons (lists,
// reports, analyses): it is closed by its own 退出 or Esc, or by the main window's commands. The
// main window frames it so, maximised or not.
void setWithoutBorderIcons(QWidget *form);
bool withoutBorderIcons(const QWidget *form);

class FormRegistry {
public:
    static FormRegistry &instance();
    void add(int number, const QString &className, OpenKind kind, std::function<QWidget *(QWidget *)> factory);
    const FormEntry *find(int number) const;
    const QList<FormEntry> &entries() const { return m_entries; }
private:
    QList<FormEntry> m_entries;
};

} // namespace kv
