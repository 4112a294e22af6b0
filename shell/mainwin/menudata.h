#pragma once
// The main menu as data: every item with its number, caption and right code. The menu, the main
// page and the rights gating all read this one table.

#include <QList>
#include <QString>

namespace kv {

// Items that are actions of the main window rather than forms.
enum MenuAction {
    ActExit = 43,          // 退出
    ActCloseAll = 4,       // 关闭全部子窗体
    ActRelogin = 900,
    ActCalculator = 903,
    ActNotepad = 904,
    ActHelp = 905,
    ActWebSite = 907
};

struct MenuItemDef {
    enum Kind { Item, Separator, SubmenuBegin, SubmenuEnd };
    Kind kind = Item;
    int number = 0;       // 300..907; 0 for separators and submenu rows
    QString caption;      // menu caption
    QString code;         // right code; empty for ungated items (辅助设置, 退出)
    QString className;    // the form that opens it; empty for actions
};

struct MenuGroupDef {
    QString caption;        // 基础信息 ...
    bool gated = true;      // 辅助设置 is never gated
    QList<MenuItemDef> rows;
};

// The six menu groups in order (the window list 已开窗体 is built by the main window).
const QList<MenuGroupDef> &MainMenuGroups();
// Every item row (kind Item), in menu order.
const QList<MenuItemDef> &MainMenuItems();
const MenuItemDef *MenuItemByNumber(int number);
// True for the numbers that the main window handles itself (re-login, calculator, ...).
bool IsActionItem(int number);

} // namespace kv
