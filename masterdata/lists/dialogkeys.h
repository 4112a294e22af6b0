#pragma once
// How the keyboard walks a master-data dialog: Tab and Shift+Tab follow the screen as the eye reads
// it (leaving a grid for the next box), and a memo shows that it holds the focus as a line edit does.

class QPlainTextEdit;
class QWidget;

namespace kv {

// Tab and Shift+Tab go through the dialog's boxes, buttons and grids row by row, left to right, as
// its layouts place them (a grid layout by its rows and columns, a box layout in its direction, a
// tab widget's bar before its pages, a splitter's panes in their order), whatever order they were
// made in. The chain is set again at each show, so boxes a member adds after the base's fields
// fall into their places.
void tabInReadingOrder(QWidget *dialog);

// A memo of a dialog: Tab leaves it (it never holds a tab character), and its frame takes the
// highlight while it has the focus, so that the user sees where the next key goes.
QPlainTextEdit *dialogMemo(QWidget *parent, int height);

} // namespace kv
