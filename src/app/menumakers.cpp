#include "app/menumakers.h"

#include "menus/advancedmenu.h"
#include "menus/settingsmenu.h"
#include "screens/aboutdialog.h"
#include "screens/nozzlecheckdialog.h"

MenuDisplay::DialogMakers MenuMakers()
{
    MenuDisplay::DialogMakers makers;
    makers.settings = [](QWidget* parent, bool languageWasChanged) -> CommonMenu* {
        return new SettingsMenu(parent, languageWasChanged);
    };
    makers.about = [](QWidget* parent) { return AboutMenu(parent).exec(); };
    makers.nozzleCheck = [](QWidget* parent) { return NozzleCheckDialog(parent).exec(); };
    makers.advanced = [](QWidget* parent) -> CommonMenu* { return new AdvancedMenu(parent); };
    return makers;
}
