// Menus built from tables: each item's action carries its command id (QAction::data), and
// items are found, retitled, enabled and checked by that id.
#pragma once

#include <cstdint>
#include <string>

class QAction;
class QMenu;
class QWidget;

enum class MenuRowKind { Popup, Item, Separator, EndPopup, End };

// One row of a menu table: a popup opens with Popup and closes with EndPopup; End ends the
// table.
struct MenuRow {
    MenuRowKind kind;
    uint32_t id;
    const char* text;
};

// Appends the rows to a menu bar or a menu (QMenuBar or QMenu): the popups as submenus,
// top-level items as items of their own.
void AppendMenuRows(QWidget* menu, const MenuRow* rows);

QAction* FindMenuCommand(QWidget* menu, uint32_t id);  // searches submenus too
uint32_t MenuCommandId(const QAction* action);
// The popup at a position of a menu bar or menu; null when there is none.
QMenu* MenuPopupAt(QWidget* menu, int position);

bool SetMenuItemText(QWidget* menu, uint32_t id, const std::string& text);
bool EnableMenuItem(QWidget* menu, uint32_t id, bool enable);
bool CheckMenuItem(QWidget* menu, uint32_t id, bool check);
QAction* AppendMenuItem(QMenu* menu, uint32_t id, const std::string& text);
