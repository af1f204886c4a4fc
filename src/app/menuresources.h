// The program's menus as tables, by menu number. Their texts are placeholders: the windows
// put translated texts in at run time.
#pragma once

#include <cstdint>

#include "platform/gui/menus.h"

constexpr int IDR_MAINMENU = 171;
// The navigation value menus, by group; their item ids are the values' keys.
constexpr int IDR_NAV_GPS = 162;
constexpr int IDR_NAV_TRANSMITTER = 163;
constexpr int IDR_NAV_RECEIVER = 164;
constexpr int IDR_NAV_SERVOS = 165;
constexpr int IDR_NAV_CHANNELS = 166;
constexpr int IDR_NAV_GYROS = 167;
constexpr int IDR_NAV_SENSOR_UNIT = 172;
constexpr int IDR_NAV_MUX = 173;
constexpr int IDR_PLOT_SETTINGS = 147;

// Commands of the main menu.
constexpr uint32_t ID_FILE_NEW = 32903;
constexpr uint32_t ID_FILE_OPEN = 32964;
constexpr uint32_t ID_FILE_CLOSE = 32961;
constexpr uint32_t ID_FILE_SAVE = 32963;
constexpr uint32_t ID_APP_EXIT = 32904;
constexpr uint32_t ID_FILE_VOICE_GENERATOR = 32990;
constexpr uint32_t ID_LANGUAGE_FIRST = 32933;
constexpr uint32_t ID_LANGUAGE_LAST = 32952;  // twenty languages at most
constexpr uint32_t IDM_ABOUTBOX = 16;

// The table of a menu number; null for a number that has none.
const MenuRow* FindMenuResource(int menuId);
