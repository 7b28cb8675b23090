#pragma once

#include "menus/commonmenu.h"
#include "menus/jobshandling.h"
#include "menus/networkwidget.h"
#include "menus/preprintchecks.h"
#include "menus/printersettings.h"
#include "menus/systemwidget.h"

// The "Settings" menu: the printer's user settings on five pages.
class SettingsMenu : public CommonMenu
{
    Q_OBJECT

public:
    // Opens on the System page after a language change.
    SettingsMenu(QWidget* parent, bool languageWasChanged);

private:
    PrinterSettingsWidget printersettings;
    SystemWidget system;
    JobsHandlingWidget jobshandling;
    NetworkWidget network;
    PrePrintChecksWidget preprintchecks;
};
