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

struct MenuResource {
    int id;
    const MenuRow* rows;
};

const MenuResource kMenus[] = {
    {IDR_MAINMENU, kMainMenu},
};
}  // namespace

const MenuRow* FindMenuResource(int menuId) {
    for (const MenuResource& menu : kMenus)
        if (menu.id == menuId) return menu.rows;
    return nullptr;
}
