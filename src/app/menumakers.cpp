#include "app/menumakers.h"

#include "menus/settingsmenu.h"
#include "screens/aboutdialog.h"

MenuDisplay::DialogMakers MenuMakers()
{
    MenuDisplay::DialogMakers makers;
    makers.settings = [](QWidget* parent, bool languageWasChanged) -> CommonMenu* {
        return new SettingsMenu(parent, languageWasChanged);
    };
    makers.about = [](QWidget* parent) { return AboutMenu(parent).exec(); };
    return makers;
}
