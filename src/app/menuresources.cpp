#include "app/menuresources.h"

namespace {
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

struct MenuResource {
    int id;
    const MenuRow* rows;
};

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
};
}  // namespace

const MenuRow* FindMenuResource(int menuId) {
    for (const MenuResource& menu : kMenus)
        if (menu.id == menuId) return menu.rows;
    return nullptr;
}
