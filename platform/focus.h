#pragma once
// Where the keys go. X gives every key to the widget that has the focus, so a form's keys work only
// when the focus starts, and comes back, where the form expects it.

#include <QList>
#include <functional>

class QAbstractItemView;
class QAbstractButton;
class QAbstractScrollArea;
class QDateTimeEdit;
class QLineEdit;
class QObject;
class QTabWidget;
class QWidget;

namespace kv {

// Tool-bar buttons work by click and accelerator only: Tab passes them by and they never hold the
// focus that the grid or the boxes need.
void noFocus(const QList<QWidget *> &buttons);
// The widget a form opens with the focus in. Its window also gives the focus back to it (or to
// whatever held it last) when a dialog opened over it closes: every dialog of the program that
// closes with the keys activates the window it was opened over (set once at start, without a call).
void openWithFocus(QWidget *widget);
// A form of tabbed pages: the widget of the current page (its grid) takes the focus when the form
// opens and whenever another page is chosen, so the page's keys work without a click.
void pagesWithFocus(QTabWidget *tabs, const QList<QWidget *> &inPage);
// Gives the box the focus with its whole text selected, so that the next entry overwrites it.
void refocus(QLineEdit *box);
// Runs `left` when the user is done with `box` (Enter, or the focus gone elsewhere in its window),
// for as long as `context` lives. A window that takes the focus is no leaving: a message box (the
// one that tells this very step's failure first of all) or the reconnect prompt would otherwise run
// the step again behind itself and tell its failure a second time.
void onLeavingBox(QLineEdit *box, QObject *context, std::function<void()> left);
// A box with a ▼ picker button beside it: the box takes the focus by Tab (the ▼ need not), and F4
// and Alt+Down there do what a click on the ▼ does, as they open a drop-down list on the desktop
// the system was written for. A combo box keeps F4 and Alt+Down for its own list, and its ▼ (a
// choice of several) takes the focus by Tab. A ▼ with the focus opens by Space or Enter. Set once
// however often it is called for the same box.
void pickerKeys(QWidget *box, QAbstractButton *button);
// Every date box of the program has the desktop's keys without a call (set once at start): one Tab
// or Shift+Tab leaves it, and in a box with a calendar F4 and Alt+Down drop the calendar on its date.
// The date being typed in the focused date box of `form` is taken; the focus stays in the box.
// False when it is no date the box can hold: the box keeps its date and says so.
bool commitTypedDate(QWidget *form);
// A date the user chooses in `date` ticks `tick`, the box that makes the date count: one picked in
// its calendar (Enter or a click, the same date too), or typed or stepped in the box. A date the form
// sets itself, and one only looked at in the calendar and left by Esc, leave the tick as it is.
void tickOnChosenDate(QAbstractButton *tick, QDateTimeEdit *date);
// After a run from a filter form: the year of its focused date box is selected, so digits typed next
// replace it and Enter runs the new year. Typing leaves the cursor at the end of a full section (or
// moves it on to the next one), where the next digits would be refused or land elsewhere.
void selectTypedDate(QWidget *form);
// Each time `dialog` is shown with the focus on no box (none yet, or a button), its first box in Tab
// order takes it, so that what the user types at once lands there: a box is any control that takes
// the focus by Tab but a push or tool button and a read-only edit.
void openAtFirstBox(QWidget *dialog);
// A frame around the grid while the focus is in it (its cell editor too): a grid whose rows are
// drawn alike with and without the focus, or that has none, shows where the keys go.
void showFocusFrame(QAbstractScrollArea *grid);
// A grid whose cells take Tab (an entry grid): Tab and Shift+Tab move from cell to cell, and
// Ctrl+Tab and Ctrl+Shift+Tab leave it for the next / previous box, as the desktop's controls that
// take Tab are left, before any pages or lists around it turn; a cell in edit is left as a click
// elsewhere leaves it.
void tabInCells(QAbstractItemView *grid);
// Whether `w` is such a grid or inside one (its cell editor).
bool inTabInCells(const QWidget *w);
// Tab goes through `chain` in this order; a widget that takes no focus itself (a box with its ▼
// button) stands for its children that do, in the order they were made.
void tabChain(const QList<QWidget *> &chain);

} // namespace kv
