#pragma once
// The main window by keys, as on the desktop the system was written for: Alt alone and F10 put the
// menu bar in keyboard mode (first title marked, the arrows open and move, Enter chooses, Esc
// leaves), Ctrl+Tab and Ctrl+F6 go to the next list, Ctrl+F4 closes the active one (never the main
// page); and no key typed in a dialog moves the lists behind it.

class QMainWindow;
class QMdiArea;
class QWidget;

namespace kv {

// The list area with the lists' window keys: Ctrl+Tab, Ctrl+F6 and Ctrl+F4, and Qt's own Ctrl+Tab
// switching, but only for keys typed in its own window, never in a dialog opened over it. However
// the list in front closes, the list used before it comes forward and the main window's title
// names it.
QMdiArea *newListArea(QWidget *parent);
// Alt alone and F10 in `main`: the menu bar's keyboard mode.
void menuByKeys(QMainWindow *main);

} // namespace kv
