/*
 * Holds the program's menus as static tables of rows and finds one by its resource id. Each table
 * is a flat run of rows: Popup opens a submenu, Item adds a command with its id and text,
 * Separator adds a dividing line, EndPopup closes the innermost open submenu, and End closes the
 * table. The nesting exists only through these markers, so every Popup in a table needs a matching
 * EndPopup before End. kMenus ties each resource id to its table, and FindMenuResource searches
 * that list and hands back the first row. Whatever builds a menu from the result walks the rows
 * from there until it reaches End.
 */
#include "app/menuresources.h"

namespace {
// The menu bar: three top-level popups, each closed by its own EndPopup before the next one opens,
// and the Language popup holds no item rows in this table. Separator, EndPopup and End rows carry
// id 0 and a null text, while Popup and Item rows always have a text, where the ampersand marks
// the mnemonic letter in the usual menu convention.
const MenuRow kMainMenu[] = {
    {MenuRowKind::Popup, 0, "&File"},
    {MenuRowKind::Item, ID_FILE_NEW, "&New model"},
    {MenuRowKind::Item, ID_FILE_OPEN, "&Open model file..."},
    {MenuRowKind::Item, ID_FILE_CLOSE, "&Close model file"},
    {MenuRowKind::Separator, 0, nullptr},
    {MenuRowKind::Item, ID_FILE_SAVE, "&Save model file..."},
    {MenuRowKind::Separator, 0, nullptr},
    {MenuRowKind::Item, ID_FILE_VOICE_GENERATOR, "&Voice data generator..."},
    {MenuRowKind::Separator, 0, nullptr},
    {MenuRowKind::Item, ID_APP_EXIT, "E&xit"},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::Popup, 0, "&Language"},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::Popup, 0, "&Help"},
    {MenuRowKind::Item, IDM_ABOUTBOX, "&About..."},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::End, 0, nullptr},
};

// Value menu 162: GPS; the items are renamed to the values' names.
const MenuRow kValueMenu162[] = {
    {MenuRowKind::Item, 32774, ""}, {MenuRowKind::Item, 32773, ""}, {MenuRowKind::Item, 32775, ""}, {MenuRowKind::Item, 32776, ""},
    {MenuRowKind::Item, 32779, ""}, {MenuRowKind::Item, 32782, ""},
    {MenuRowKind::End, 0, nullptr},
};

// Value menu 163: Transmitter; the items are renamed to the values' names.
const MenuRow kValueMenu163[] = {
    {MenuRowKind::Item, 32785, ""}, {MenuRowKind::Item, 32786, ""}, {MenuRowKind::Item, 32884, ""}, {MenuRowKind::Item, 32787, ""},
    {MenuRowKind::Item, 32788, ""}, {MenuRowKind::Item, 32887, ""}, {MenuRowKind::Item, 32888, ""}, {MenuRowKind::Item, 32789, ""},
    {MenuRowKind::Item, 32790, ""}, {MenuRowKind::Item, 32885, ""},
    {MenuRowKind::End, 0, nullptr},
};

// Value menu 164: Receiver; the items are renamed to the values' names.
const MenuRow kValueMenu164[] = {
    {MenuRowKind::Item, 32797, ""}, {MenuRowKind::Item, 32801, ""}, {MenuRowKind::Item, 32802, ""}, {MenuRowKind::Item, 32803, ""},
    {MenuRowKind::Item, 32861, ""}, {MenuRowKind::Item, 32863, ""}, {MenuRowKind::Item, 32780, ""}, {MenuRowKind::Item, 32781, ""},
    {MenuRowKind::Item, 32783, ""}, {MenuRowKind::Item, 32804, ""}, {MenuRowKind::Item, 32886, ""},
    {MenuRowKind::End, 0, nullptr},
};

// Value menu 165: Servos; the items are renamed to the values' names.
const MenuRow kValueMenu165[] = {
    {MenuRowKind::Item, 32808, ""}, {MenuRowKind::Item, 32809, ""}, {MenuRowKind::Item, 32810, ""}, {MenuRowKind::Item, 32811, ""},
    {MenuRowKind::Item, 32812, ""}, {MenuRowKind::Item, 32813, ""}, {MenuRowKind::Item, 32814, ""}, {MenuRowKind::Item, 32815, ""},
    {MenuRowKind::Item, 32816, ""}, {MenuRowKind::Item, 32818, ""}, {MenuRowKind::Item, 32820, ""}, {MenuRowKind::Item, 32822, ""},
    {MenuRowKind::Item, 32824, ""}, {MenuRowKind::Item, 32826, ""}, {MenuRowKind::Item, 32828, ""}, {MenuRowKind::Item, 32830, ""},
    {MenuRowKind::Item, 32832, ""}, {MenuRowKind::Item, 32834, ""}, {MenuRowKind::Item, 32836, ""}, {MenuRowKind::Item, 32838, ""},
    {MenuRowKind::Item, 32840, ""}, {MenuRowKind::Item, 32842, ""}, {MenuRowKind::Item, 32844, ""}, {MenuRowKind::Item, 32846, ""},
    {MenuRowKind::Item, 32848, ""}, {MenuRowKind::Item, 32850, ""}, {MenuRowKind::Item, 32791, ""}, {MenuRowKind::Item, 32792, ""},
    {MenuRowKind::Item, 32793, ""}, {MenuRowKind::Item, 32795, ""},
    {MenuRowKind::End, 0, nullptr},
};

// Value menu 166: Channels; the items are renamed to the values' names.
const MenuRow kValueMenu166[] = {
    {MenuRowKind::Item, 32821, ""}, {MenuRowKind::Item, 32823, ""}, {MenuRowKind::Item, 32825, ""}, {MenuRowKind::Item, 32827, ""},
    {MenuRowKind::Item, 32829, ""}, {MenuRowKind::Item, 32831, ""}, {MenuRowKind::Item, 32833, ""}, {MenuRowKind::Item, 32835, ""},
    {MenuRowKind::Item, 32837, ""}, {MenuRowKind::Item, 32839, ""}, {MenuRowKind::Item, 32841, ""}, {MenuRowKind::Item, 32843, ""},
    {MenuRowKind::End, 0, nullptr},
};

// Value menu 167: Gyros; the items are renamed to the values' names.
const MenuRow kValueMenu167[] = {
    {MenuRowKind::Item, 32852, ""}, {MenuRowKind::Item, 32854, ""}, {MenuRowKind::Item, 32855, ""}, {MenuRowKind::Item, 32857, ""},
    {MenuRowKind::Item, 32859, ""},
    {MenuRowKind::End, 0, nullptr},
};

// Value menu 172: Sensor unit; the items are renamed to the values' names.
const MenuRow kValueMenu172[] = {
    {MenuRowKind::Item, 32968, ""}, {MenuRowKind::Item, 32969, ""}, {MenuRowKind::Item, 32970, ""}, {MenuRowKind::Item, 32972, ""},
    {MenuRowKind::Item, 32973, ""}, {MenuRowKind::Item, 32974, ""}, {MenuRowKind::Item, 32975, ""}, {MenuRowKind::Item, 32976, ""},
    {MenuRowKind::End, 0, nullptr},
};

// Value menu 173: MUX; the items are renamed to the values' names.
const MenuRow kValueMenu173[] = {
    {MenuRowKind::Item, 0x5003, ""}, {MenuRowKind::Item, 0x5103, ""}, {MenuRowKind::Item, 0x5203, ""}, {MenuRowKind::Item, 0x5303, ""},
    {MenuRowKind::Item, 0x5403, ""}, {MenuRowKind::Item, 0x5502, ""}, {MenuRowKind::Item, 0x5B03, ""}, {MenuRowKind::Item, 0x5C03, ""},
    {MenuRowKind::Item, 0x5D02, ""}, {MenuRowKind::Item, 0x6305, ""}, {MenuRowKind::Item, 0x6403, ""}, {MenuRowKind::Item, 0x6502, ""},
    {MenuRowKind::Item, 0x6C03, ""}, {MenuRowKind::Item, 0x6D02, ""}, {MenuRowKind::Item, 0x7403, ""}, {MenuRowKind::Item, 0x7502, ""},
    {MenuRowKind::Item, 0x7C01, ""}, {MenuRowKind::Item, 0x7D01, ""}, {MenuRowKind::Item, 0x7E02, ""},
    {MenuRowKind::End, 0, nullptr},
};

// Menu 147: the 2D plot's settings, in its first submenu.
const MenuRow kPlotSettingsMenu[] = {
    {MenuRowKind::Popup, 0, ""},
    {MenuRowKind::Item, 32866, ""},
    {MenuRowKind::Popup, 0, ""},
    {MenuRowKind::Item, 32875, ""}, {MenuRowKind::Item, 32868, ""}, {MenuRowKind::Item, 32869, ""},
    {MenuRowKind::Separator, 0, nullptr},
    {MenuRowKind::Item, 32876, ""}, {MenuRowKind::Item, 32877, ""},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::Popup, 0, ""},
    {MenuRowKind::Item, 32871, ""}, {MenuRowKind::Item, 32872, ""}, {MenuRowKind::Item, 32873, ""},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::End, 0, nullptr},
};

// Value menus of the big display: the command ids are MEASIDs; the texts are placeholders
// that the page replaces with the values' names.
const MenuRow kValueMenu204[] = {
    {MenuRowKind::Item, 0xEB0A, "0xEB0A"},
    {MenuRowKind::Item, 0xEB42, "0xEB42"},
    {MenuRowKind::Item, 0xDF04, "0xDF04"},
    {MenuRowKind::Item, 0xE003, "0xE003"},
    {MenuRowKind::Item, 0xE103, "0xE103"},
    {MenuRowKind::Item, 0xEB33, "0xEB33"},
    {MenuRowKind::Item, 0xEB53, "0xEB53"},
    {MenuRowKind::End, 0, nullptr},
};
// Unlike the numbered value menus above, whose item texts are empty strings, these items spell
// their own id in hex. Each row is therefore readable in the table, and an item the page does not
// rename still shows its id rather than a blank line.
const MenuRow kValueMenu205[] = {
    {MenuRowKind::Item, 0xEE00, "0xEE00"},
    {MenuRowKind::Item, 0xFE03, "0xFE03"},
    {MenuRowKind::Item, 0xEC01, "0xEC01"},
    {MenuRowKind::Item, 0xF800, "0xF800"},
    {MenuRowKind::Item, 0xF810, "0xF810"},
    {MenuRowKind::Item, 0xFA01, "0xFA01"},
    {MenuRowKind::Item, 0xFA11, "0xFA11"},
    {MenuRowKind::Item, 0xE905, "0xE905"},
    {MenuRowKind::End, 0, nullptr},
};
// Like 205, a flat list of items with no submenus that ends at its End row.
const MenuRow kValueMenu206[] = {
    {MenuRowKind::Item, 0xEF00, "0xEF00"},
    {MenuRowKind::Item, 0xFF03, "0xFF03"},
    {MenuRowKind::Item, 0xFF13, "0xFF13"},
    {MenuRowKind::Item, 0xFD03, "0xFD03"},
    {MenuRowKind::Item, 0xF900, "0xF900"},
    {MenuRowKind::Item, 0xF910, "0xF910"},
    {MenuRowKind::Item, 0xFB01, "0xFB01"},
    {MenuRowKind::Item, 0xFB11, "0xFB11"},
    {MenuRowKind::End, 0, nullptr},
};
// Defined ahead of 207, but a table's position in this file does not matter, since kMenus ties
// each table to its id and the lookup matches by id alone.
const MenuRow kValueMenu209[] = {
    {MenuRowKind::Item, 0xE802, "0xE802"},
    {MenuRowKind::Item, 0xE812, "0xE812"},
    {MenuRowKind::Item, 0xE822, "0xE822"},
    {MenuRowKind::Item, 0xE832, "0xE832"},
    {MenuRowKind::Item, 0xE842, "0xE842"},
    {MenuRowKind::End, 0, nullptr},
};
// The menu shows its rows in table order, so the first row, which lies outside the 0x40 run that
// follows, comes before that run.
const MenuRow kValueMenu207[] = {
    {MenuRowKind::Item, 0xE203, "0xE203"},
    {MenuRowKind::Item, 0x4003, "0x4003"},
    {MenuRowKind::Item, 0x4013, "0x4013"},
    {MenuRowKind::Item, 0x4103, "0x4103"},
    {MenuRowKind::Item, 0x4203, "0x4203"},
    {MenuRowKind::Item, 0x4304, "0x4304"},
    {MenuRowKind::Item, 0x4402, "0x4402"},
    {MenuRowKind::Item, 0x4502, "0x4502"},
    {MenuRowKind::Item, 0x4603, "0x4603"},
    {MenuRowKind::End, 0, nullptr},
};
// One submenu per MUX board; the second to fourth carry their values 16 x board higher.
const MenuRow kValueMenu208[] = {
    {MenuRowKind::Popup, 0, "MUX board 1"},
    {MenuRowKind::Item, 0x5003, "0x5003"},
    {MenuRowKind::Item, 0x5103, "0x5103"},
    {MenuRowKind::Item, 0x5203, "0x5203"},
    {MenuRowKind::Item, 0x5303, "0x5303"},
    {MenuRowKind::Item, 0x5403, "0x5403"},
    {MenuRowKind::Item, 0x5502, "0x5502"},
    {MenuRowKind::Item, 0x5B03, "0x5B03"},
    {MenuRowKind::Item, 0x5C03, "0x5C03"},
    {MenuRowKind::Item, 0x5D02, "0x5D02"},
    {MenuRowKind::Item, 0x6305, "0x6305"},
    {MenuRowKind::Item, 0x6403, "0x6403"},
    {MenuRowKind::Item, 0x6502, "0x6502"},
    {MenuRowKind::Item, 0x6C03, "0x6C03"},
    {MenuRowKind::Item, 0x6D02, "0x6D02"},
    {MenuRowKind::Item, 0x7403, "0x7403"},
    {MenuRowKind::Item, 0x7502, "0x7502"},
    {MenuRowKind::Item, 0x7C01, "0x7C01"},
    {MenuRowKind::Item, 0x7D01, "0x7D01"},
    {MenuRowKind::Item, 0x7E02, "0x7E02"},
    {MenuRowKind::Item, 0x7909, "0x7909"},
    {MenuRowKind::Item, 0x7A09, "0x7A09"},
    {MenuRowKind::Item, 0x7B09, "0x7B09"},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::Popup, 0, "MUX board 2"},
    {MenuRowKind::Item, 0x5013, "0x5013"},
    {MenuRowKind::Item, 0x5113, "0x5113"},
    {MenuRowKind::Item, 0x5213, "0x5213"},
    {MenuRowKind::Item, 0x5313, "0x5313"},
    {MenuRowKind::Item, 0x5413, "0x5413"},
    {MenuRowKind::Item, 0x5512, "0x5512"},
    {MenuRowKind::Item, 0x5B13, "0x5B13"},
    {MenuRowKind::Item, 0x5C13, "0x5C13"},
    {MenuRowKind::Item, 0x5D12, "0x5D12"},
    {MenuRowKind::Item, 0x6315, "0x6315"},
    {MenuRowKind::Item, 0x6413, "0x6413"},
    {MenuRowKind::Item, 0x6512, "0x6512"},
    {MenuRowKind::Item, 0x6C13, "0x6C13"},
    {MenuRowKind::Item, 0x6D12, "0x6D12"},
    {MenuRowKind::Item, 0x7413, "0x7413"},
    {MenuRowKind::Item, 0x7C11, "0x7C11"},
    {MenuRowKind::Item, 0x7D11, "0x7D11"},
    {MenuRowKind::Item, 0x7E12, "0x7E12"},
    {MenuRowKind::Item, 0x7919, "0x7919"},
    {MenuRowKind::Item, 0x7A19, "0x7A19"},
    {MenuRowKind::Item, 0x7B19, "0x7B19"},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::Popup, 0, "MUX board 3"},
    {MenuRowKind::Item, 0x5023, "0x5023"},
    {MenuRowKind::Item, 0x5123, "0x5123"},
    {MenuRowKind::Item, 0x5223, "0x5223"},
    {MenuRowKind::Item, 0x5323, "0x5323"},
    {MenuRowKind::Item, 0x5423, "0x5423"},
    {MenuRowKind::Item, 0x5522, "0x5522"},
    {MenuRowKind::Item, 0x5B23, "0x5B23"},
    {MenuRowKind::Item, 0x5C23, "0x5C23"},
    {MenuRowKind::Item, 0x5D22, "0x5D22"},
    {MenuRowKind::Item, 0x6325, "0x6325"},
    {MenuRowKind::Item, 0x6423, "0x6423"},
    {MenuRowKind::Item, 0x6522, "0x6522"},
    {MenuRowKind::Item, 0x6C23, "0x6C23"},
    {MenuRowKind::Item, 0x6D22, "0x6D22"},
    {MenuRowKind::Item, 0x7423, "0x7423"},
    {MenuRowKind::Item, 0x7C21, "0x7C21"},
    {MenuRowKind::Item, 0x7D21, "0x7D21"},
    {MenuRowKind::Item, 0x7E22, "0x7E22"},
    {MenuRowKind::Item, 0x7929, "0x7929"},
    {MenuRowKind::Item, 0x7A29, "0x7A29"},
    {MenuRowKind::Item, 0x7B29, "0x7B29"},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::Popup, 0, "MUX board 4"},
    {MenuRowKind::Item, 0x5033, "0x5033"},
    {MenuRowKind::Item, 0x5133, "0x5133"},
    {MenuRowKind::Item, 0x5233, "0x5233"},
    {MenuRowKind::Item, 0x5333, "0x5333"},
    {MenuRowKind::Item, 0x5433, "0x5433"},
    {MenuRowKind::Item, 0x5532, "0x5532"},
    {MenuRowKind::Item, 0x5B33, "0x5B33"},
    {MenuRowKind::Item, 0x5C33, "0x5C33"},
    {MenuRowKind::Item, 0x5D32, "0x5D32"},
    {MenuRowKind::Item, 0x6335, "0x6335"},
    {MenuRowKind::Item, 0x6433, "0x6433"},
    {MenuRowKind::Item, 0x6532, "0x6532"},
    {MenuRowKind::Item, 0x6C33, "0x6C33"},
    {MenuRowKind::Item, 0x6D32, "0x6D32"},
    {MenuRowKind::Item, 0x7433, "0x7433"},
    {MenuRowKind::Item, 0x7C31, "0x7C31"},
    {MenuRowKind::Item, 0x7D31, "0x7D31"},
    {MenuRowKind::Item, 0x7E32, "0x7E32"},
    {MenuRowKind::Item, 0x7939, "0x7939"},
    {MenuRowKind::Item, 0x7A39, "0x7A39"},
    {MenuRowKind::Item, 0x7B39, "0x7B39"},
    {MenuRowKind::EndPopup, 0, nullptr},
    {MenuRowKind::End, 0, nullptr},
};

// Pairs a resource id with its row table. kMenus is the only list of these pairs, so a table that
// is not named there can never be found, even though it is defined above.
struct MenuResource {
    // The id that callers pass to FindMenuResource: either an IDR_ constant or, for the big
    // display's value menus, a bare number from 204 to 209.
    int id;
    // The first row of a static table. No count is stored, so the End row is the only sign of the
    // table's length. Because the tables have static storage, the pointer stays valid for the
    // whole run of the program.
    const MenuRow* rows;
};

// Sixteen entries, searched from front to back. If two entries shared an id, the earlier one would
// hide the later. Adding a menu means defining its table above, closing it with an End row, and
// adding one line here.
const MenuResource kMenus[] = {
    {IDR_MAINMENU, kMainMenu},
    {IDR_NAV_GPS, kValueMenu162},
    {IDR_NAV_TRANSMITTER, kValueMenu163},
    {IDR_NAV_RECEIVER, kValueMenu164},
    {IDR_NAV_SERVOS, kValueMenu165},
    {IDR_NAV_CHANNELS, kValueMenu166},
    {IDR_NAV_GYROS, kValueMenu167},
    {IDR_NAV_SENSOR_UNIT, kValueMenu172},
    {IDR_NAV_MUX, kValueMenu173},
    {IDR_PLOT_SETTINGS, kPlotSettingsMenu},
    {204, kValueMenu204},
    {205, kValueMenu205},
    {206, kValueMenu206},
    {207, kValueMenu207},
    {208, kValueMenu208},
    {209, kValueMenu209},
};
}  // namespace

// Returns the row table registered under menuId, or null when no entry of kMenus has that id, so a
// caller must check for null before walking rows. For example, 208 yields kValueMenu208, whose
// first row opens the "MUX board 1" submenu, while 210 matches no entry and yields null.
const MenuRow* FindMenuResource(int menuId) {
    // A linear scan is enough for a list this short. It returns at the first entry whose id is
    // equal, without looking further.
    for (const MenuResource& menu : kMenus)
        if (menu.id == menuId) return menu.rows;
    // No entry matched. An unknown id raises no error and is not logged; the only sign of it is
    // the null result.
    return nullptr;
}
