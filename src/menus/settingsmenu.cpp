/*
 * Builds the settings menu by adding its five member pages as tabs, completing the layout and only
 * then, after a language change, picking the page to show.
 */
#include "menus/settingsmenu.h"

SettingsMenu::SettingsMenu(QWidget* parent, bool languageWasChanged)
    : CommonMenu(parent, tr("Settings")), printersettings(tr("Printer"), parent),
      system(tr("System"), parent), jobshandling(tr("Jobs Handling"), parent),
      network(tr("Network"), parent), preprintchecks(tr("Pre-Print Checks"), parent)
{
    AddTab(&printersettings);
    AddTab(&system);
    AddTab(&jobshandling);
    AddTab(&preprintchecks);
    AddTab(&network);
    CompleteLayout();
    if (languageWasChanged)
        SetCurrentTab(&system);
}
