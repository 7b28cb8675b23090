/*
 * Runs the main menu: an entry opens a dialog built by one of the process-wide makers or, where
 * that maker is empty, posts a code for the controller. RunMenu serves three of the dialogs;
 * Settings has its own loop, because a language change destroys the dialog and opens a new one.
 * Built dialogs stay in pointer members that are null until first use. The menu and its dialogs
 * report to the shared JobInfo as overlays, so each report of a window shown needs its matching
 * report of a window gone.
 */
#include "menus/menudisplay.h"

#include "core/menuaction.h"
#include "core/styles.h"
#include "jobs/jobs.h"
#include "menus/commonmenu.h"
#include "platform/clock.h"
#include "platform/syslog.h"

#include <QAction>
#include <QEvent>
#include <QTimerEvent>

namespace {

// The log names of the menus, posted while their dialog cannot be built.
const unsigned int NozzleMenuCode = 18;
const unsigned int HiddenMenuCode = 19;
const unsigned int MaintenanceMenuCode = 136;
const unsigned int SettingsMenuCode = 137;
const unsigned int DiagnosticsMenuCode = 139;

// The local static is built on the first call, so it exists whatever the start-up order; its
// makers are empty until SetDialogMakers fills them.
MenuDisplay::DialogMakers& Makers()
{
    static MenuDisplay::DialogMakers makers;
    return makers;
}

JobInfo& Overlay()
{
    return Jobs::GetJobInfo();
}

} // namespace

void MenuDisplay::SetDialogMakers(const DialogMakers& makers)
{
    Makers() = makers;
}

MenuDisplay::MenuDisplay(QWidget* parent)
    : QMenu(parent), advancedAction(new QAction), advancedSeparator(new QAction),
      mainwindow(parent), sender(parent)
{
    setStyleSheet(menu_styles);
    advancedSeparator->setSeparator(true);
    addSeparator();
    // Entries are made without text: SetEntryTexts fills them in below and again after a language
    // change, so it must run after the last of them exists.
    maintenanceAction = addAction(QString(), this, &MenuDisplay::MaintenanceTriggered);
    addSeparator();
    settingsAction = addAction(QString(), this, &MenuDisplay::SettingsTriggered);
    addSeparator();
    diagnosticsAction = addAction(QString(), this, &MenuDisplay::DiagnosticsTriggered);
    addSeparator();
    aboutPrinterAction = addAction(QString(), this, &MenuDisplay::AboutPrinterTriggered);
    addSeparator();
    powerOffAction = addAction(QString(), this, &MenuDisplay::PowerOffTriggered);
    SetEntryTexts();
    // Connected once: one selection opens the Advanced menu once, however often the
    // entry was shown and hidden. Not to the menu itself: a menu cuts every connection
    // of an action to it when the action leaves its list.
    connect(advancedAction, &QAction::triggered, advancedAction, [this] { AdvancedTriggered(); });
    connect(this, &QMenu::aboutToShow, this, &MenuDisplay::ShowingMenu);
    connect(this, &QMenu::aboutToHide, this, &MenuDisplay::HidingMenu);
}

MenuDisplay::~MenuDisplay()
{
    delete diagnosticsMenu;
    delete settingsMenu;
    delete maintenanceMenu;
    delete advancedMenu;
    // These two have no parent, and listing an action in a menu does not pass on its ownership, so
    // they are deleted here.
    delete advancedAction;
    delete advancedSeparator;
}

void MenuDisplay::SetEntryTexts()
{
    advancedAction->setText(tr("Advanced"));
    maintenanceAction->setText(tr("Maintenance"));
    settingsAction->setText(tr("Settings"));
    diagnosticsAction->setText(tr("Diagnostics"));
    aboutPrinterAction->setText(tr("About Printer"));
    powerOffAction->setText(tr("Power Off"));
}

void MenuDisplay::changeEvent(QEvent* e)
{
    // Qt sends this event to widgets when a translator is installed or removed; the texts were
    // fixed by tr() earlier and do not change by themselves.
    if (e->type() == QEvent::LanguageChange)
        SetEntryTexts();
    QMenu::changeEvent(e);
}

void MenuDisplay::Post(int request, int param1)
{
    sender.PostEvent(new PrinterControlEvent(new ControlEventInfo(request, param1, -1, -1)));
}

// ---- showing and hiding ---------------------------------------------------------------

void MenuDisplay::ShowingMenu()
{
    Overlay().WindowOverlayed();
    tid = startTimer(Clock::Scaled(AutoHideMs));
}

void MenuDisplay::HidingMenu()
{
    Overlay().WindowCleared();
    // Qt timers repeat until killed. The id -1 means none is running, so a menu closed by a choice
    // leaves no timer behind.
    if (tid != -1) {
        killTimer(tid);
        tid = -1;
    }
}

void MenuDisplay::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == tid)
        hide();
}

// ---- entries --------------------------------------------------------------------------

void MenuDisplay::RunMenu(CommonMenu*& menu, const MenuMaker& maker, unsigned int menuCode)
{
    if (!maker) {
        Post(CTRL_MENU_ACTION, int(menuCode));
        return;
    }
    OverlayScope overlay(Overlay());
    // The argument is a reference to the member pointer, so the dialog built here is kept and the
    // next opening skips the maker.
    if (!menu)
        menu = maker(mainwindow);
    menu->TabSelected(0);
    menu->exec();
}

void MenuDisplay::MaintenanceTriggered()
{
    emit menuLaunched();
    RunMenu(maintenanceMenu, Makers().maintenance, MaintenanceMenuCode);
}

void MenuDisplay::DiagnosticsTriggered()
{
    RunMenu(diagnosticsMenu, Makers().diagnostics, DiagnosticsMenuCode);
}

void MenuDisplay::AdvancedTriggered()
{
    RunMenu(advancedMenu, Makers().advanced, HiddenMenuCode);
}

// A language chosen on the System page closes the menu with MENU_LANG_CHANGE: the menus
// are rebuilt in the new language and Settings opens again at once, with the banner's
// buttons off until the operator closes it.
void MenuDisplay::SettingsTriggered()
{
    const auto& maker = Makers().settings;
    if (!maker) {
        Post(CTRL_MENU_ACTION, int(SettingsMenuCode));
        return;
    }
    OverlayScope overlay(Overlay());
    bool languageWasChanged = false;
    while (true) {
        if (!settingsMenu)
            settingsMenu = maker(mainwindow, languageWasChanged);
        settingsMenu->TabSelected(0);
        // exec() returns only once the dialog has closed, so the delete below does not destroy it
        // in the middle of its own event handling.
        if (settingsMenu->exec() != MENU_LANG_CHANGE)
            break;
        // Posted on the first change only: two language changes in one visit give one disable here
        // and one enable after the loop.
        if (!languageWasChanged)
            sender.PostEvent(new ButtonEnableEvent(false));
        languageWasChanged = true;
        delete settingsMenu;
        settingsMenu = nullptr;
        // Resets the other three dialogs but not settingsMenu, which is why that one is deleted
        // above; the next pass builds it with languageWasChanged true.
        LanguageChanged();
    }
    // Only what this menu disabled is enabled again: the controller may hold the
    // buttons off for a reason of its own.
    if (languageWasChanged)
        sender.PostEvent(new ButtonEnableEvent(true));
}

void MenuDisplay::PowerOffTriggered()
{
    OverlayScope overlay(Overlay());
    Post(CTRL_POWER_DOWN, -1);
}

void MenuDisplay::AboutPrinterTriggered()
{
    const auto& about = Makers().about;
    if (!about) {
        Post(CTRL_MENU_ACTION, int(NO_OPERATION));
        return;
    }
    OverlayScope overlay(Overlay());
    // Only a non-zero result closes the menu and requests CTRL_UPDATE; after zero nothing is
    // posted.
    if (about(mainwindow) != 0) {
        hide();
        Post(CTRL_UPDATE, -1);
    }
}

void MenuDisplay::NozzleCheckShow()
{
    const auto& nozzleCheck = Makers().nozzleCheck;
    if (!nozzleCheck) {
        Post(CTRL_MENU_ACTION, int(NozzleMenuCode));
        return;
    }
    OverlayScope overlay(Overlay());
    nozzleCheck(mainwindow);
}

void MenuDisplay::TableToggle()
{
    Post(CTRL_MENU_ACTION, int(TABLE_BUTTON));
}

void MenuDisplay::AdvancedMenuEnable(bool enable)
{
    // Looking in the list first makes a repeated call with the same value do nothing.
    const bool listed = actions().contains(advancedAction);
    if (enable && !listed) {
        // Both are inserted directly before Maintenance, one after the other, which gives the
        // order Advanced, separator, Maintenance.
        insertAction(maintenanceAction, advancedAction);
        insertAction(maintenanceAction, advancedSeparator);
    } else if (!enable && listed) {
        removeAction(advancedAction);
        removeAction(advancedSeparator);
    }
}

void MenuDisplay::Refresh()
{
    for (CommonMenu* menu : {diagnosticsMenu, settingsMenu, maintenanceMenu, advancedMenu}) {
        if (menu)
            menu->Refresh();
    }
}

void MenuDisplay::LanguageChanged()
{
    SysLog(LOG_DEBUG, "MenuDisplay: Reconstructing menus for language change.");
    // Goes through the addresses of the members so that each can be set to null: RunMenu and
    // Refresh take a non-null pointer for a live dialog.
    for (CommonMenu** menu : {&diagnosticsMenu, &maintenanceMenu, &advancedMenu}) {
        delete *menu;
        *menu = nullptr;
    }
    SetEntryTexts();
}
