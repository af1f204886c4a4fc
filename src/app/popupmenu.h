// A context menu as a table of rows: translated entries, separators and submenus taken from
// menu tables.
#pragma once

#include <cstdint>

constexpr uint32_t kPopupMenuEnd = 0xFFFFFFFF;  // phraseId of the row that ends a table

enum PopupMenuKind : uint32_t {
    POPUP_SEPARATOR = 0,
    POPUP_COMMAND = 1,  // param: the command id sent when the item is chosen
    POPUP_SUBMENU = 2,  // param: the number of the menu table that forms the submenu
};

struct PopupMenuRow {
    uint32_t phraseId;  // the entry's text
    uint32_t kind;      // PopupMenuKind; any other value adds nothing
    uint32_t param;
};
