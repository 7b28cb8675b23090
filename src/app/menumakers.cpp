/*
 * Fills a table of functions that either run a dialog to its end and return its result, or create
 * a menu under the given parent and hand back the pointer.
 */
#include "app/menumakers.h"

#include "menus/advancedmenu.h"
#include "menus/diagnosticsmenu.h"
#include "menus/maintmenu.h"
#include "menus/settingsmenu.h"
#include "screens/aboutdialog.h"
#include "screens/autotableheightdialog.h"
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
    makers.diagnostics = [](QWidget* parent) -> CommonMenu* { return new DiagnosticsMenu(parent); };
    // Copies makers.nozzleCheck, so that one must be set before this line.
    const MaintMenu::Dialogs maintenanceDialogs = {
        [](QWidget* parent) { return AutoTableHeightDialog(parent).exec(); }, makers.nozzleCheck};
    // Captured by value, because the maker is called after this function has returned.
    makers.maintenance = [maintenanceDialogs](QWidget* parent) -> CommonMenu* {
        return new MaintMenu(parent, maintenanceDialogs);
    };
    return makers;
}
