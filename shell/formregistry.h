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

// A window the main window opened that reads what it shows again in place once the session's
// connection was opened anew: meanwhile the database may have changed under it, or be another set.
// It keeps its filter and current row where they still apply.
class ReadsAgain {
public:
    // What the read got of what the window shows; a failed read was told by the window itself.
    struct Outcome {
        enum Read {
            Whole,    // all of it
            Partly,   // its rows, without `lacking` (that part is empty)
            Nothing,  // what it fills is empty
        };
        Read read = Whole;
        QString lacking;  // Partly: the part not read, in the clerk's words ("明细")
        QString note;     // what the clerk must be told of what the window could not keep (edits not
                          // yet saved), or empty
        static Outcome nothing() { return {Nothing, {}, {}}; }
        static Outcome partly(const QString &lacking) { return {Partly, lacking, {}}; }
    };
    virtual ~ReadsAgain() = default;
    virtual Outcome readAgain() = 0;
};

// The clerk's word for edits a window dropped at such a read: "“<window>”中还没有保存的修改已经放弃…".
QString droppedEditsNote(const QString &window);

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
