#include "app/menumakers.h"

#include "menus/diagnosticsmenu.h"
#include "menus/maintmenu.h"
#include "menus/settingsmenu.h"
#include "screens/aboutdialog.h"

MenuDisplay::DialogMakers MenuMakers()
{
    MenuDisplay::DialogMakers makers;
    makers.settings = [](QWidget* parent, bool languageWasChanged) -> CommonMenu* {
        return new SettingsMenu(parent, languageWasChanged);
    };
    makers.about = [](QWidget* parent) { return AboutMenu(parent).exec(); };
    makers.diagnostics = [](QWidget* parent) -> CommonMenu* { return new DiagnosticsMenu(parent); };
    makers.maintenance = [nozzleCheck = makers.nozzleCheck](QWidget* parent) -> CommonMenu* {
        return new MaintMenu(parent, {DialogRunner(), nozzleCheck});
    };
    return makers;
}
