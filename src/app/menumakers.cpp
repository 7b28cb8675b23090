#include "app/menumakers.h"

#include "menus/settingsmenu.h"

MenuDisplay::DialogMakers MenuMakers()
{
    MenuDisplay::DialogMakers makers;
    makers.settings = [](QWidget* parent, bool languageWasChanged) -> CommonMenu* {
        return new SettingsMenu(parent, languageWasChanged);
    };
    return makers;
}
