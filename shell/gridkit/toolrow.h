#pragma once
// The top row of a list or picker with a quick search: its buttons, and the search strip at their
// right end while both fit in the window's width. A narrower window puts the strip on a row of its
// own under the buttons, so that its boxes stay on the screen where the user types (a list that
// opens in its name search has the focus there); a SearchStrip wraps there to the row's width.

#include <QWidget>

class QMenu;
class QToolBar;

namespace kv {

class ToolRow : public QWidget {
    Q_OBJECT
public:
    // `buttons` (a tool bar or a row of buttons) becomes the row's.
    explicit ToolRow(QWidget *buttons, QWidget *parent = nullptr);
    // The search strip, placed after the buttons; it becomes the row's.
    void setSearch(QWidget *search);
    QWidget *search() const { return m_search; }
    // True while the strip stands on a row of its own.
    bool searchOnOwnRow() const;

private:
    QWidget *m_buttons;
    QWidget *m_search = nullptr;
};

// Widgets along one row, left to right, while the width holds them, else wrapped onto more rows as
// words are, each at its own size: a row of buttons that stays whole in a narrow window.
class WrapRow : public QWidget {
    Q_OBJECT
public:
    // `spacing` between neighbours.
    explicit WrapRow(int spacing, QWidget *parent = nullptr);
    // The widget becomes the row's, after those added before.
    void add(QWidget *widget);
};

// The quick search that a ToolRow carries: captions with their boxes and the 查询 button, in one
// row while the width holds them, else wrapped onto more rows (a caption never parted from its box),
// so every box and the button stay in the window at any width.
class SearchStrip : public WrapRow {
    Q_OBJECT
public:
    // `spacing` between a caption and its box, and between the pairs.
    explicit SearchStrip(int spacing, QWidget *parent = nullptr);
    // A caption and its box, kept on one row; the widgets become the strip's.
    void addBox(QWidget *caption, QWidget *box);
    void addButton(QWidget *button);
};

// Qt's tool bar opens its overflow (») only inside a main window's tool-bar area; a list's bar
// lives in the list. Here the overflow pops a menu of the buttons that did not fit, each item doing
// what its button does and enabled exactly as its button is while the menu shows; and the Alt key
// of a button in the overflow still works. Called once the bar holds its buttons.
void overflowMenu(QToolBar *bar);
// Pops `menu` under the button, or under the bar's overflow while the button is in it.
void popUnder(QMenu *menu, QWidget *button);

} // namespace kv
