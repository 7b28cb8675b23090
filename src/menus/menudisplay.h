#pragma once

#include "core/msgevent.h"

#include <QMenu>
#include <functional>

class CommonMenu;
class QAction;

// The main menu behind the banner's menu button: Maintenance, Settings, Diagnostics,
// About Printer, Power Off, and the hidden Advanced entry once the controller shows it.
// Builds each menu dialog on first use and keeps it until a language change; counts
// itself and every dialog it opens as a window over the main screen. Left open without a
// choice it closes itself after 15 s.
class MenuDisplay : public QMenu
{
    Q_OBJECT

public:
    static const int AutoHideMs = 15000;

    // What the menu opens. A menu dialog maker returns a new dialog the menu keeps; the
    // other two run their dialog modally and return its result. Where a maker is empty
    // the entry posts its menu code as a MENU ACTION instead, for the controller's log.
    struct DialogMakers
    {
        std::function<CommonMenu*(QWidget*parent)> maintenance, diagnostics, advanced;
        std::function<CommonMenu*(QWidget* parent, bool languageWasChanged)> settings;
        std::function<int(QWidget*parent)> about, nozzleCheck;
    };
    // Process-wide, set once at start-up before the main window is built.
    static void SetDialogMakers(const DialogMakers& makers);

    explicit MenuDisplay(QWidget* parent);
    ~MenuDisplay() override;

    // Runs the nozzle-check dialog (the banner's nozzle button).
    void NozzleCheckShow();
    // Asks the controller to move the table (the banner's table button).
    void TableToggle();
    void AdvancedMenuEnable(bool enable);
    // Every built menu dialog re-reads its pages.
    void Refresh();
    // Drops the menu dialogs so they are built again in the new language.
    void LanguageChanged();

    CommonMenu* SettingsDialog() const { return settingsMenu; }

signals:
    void menuLaunched();

public slots:
    void PowerOffTriggered();
    void AboutPrinterTriggered();
    void DiagnosticsTriggered();
    void SettingsTriggered();
    void MaintenanceTriggered();
    void AdvancedTriggered();
    void ShowingMenu();
    void HidingMenu();

protected:
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    using MenuMaker = std::function<CommonMenu*(QWidget*)>;
    void RunMenu(CommonMenu*& menu, const MenuMaker& maker, unsigned int menuCode);
    void Post(int request, int param1);
    void SetEntryTexts();

    CommonMenu* diagnosticsMenu = nullptr;
    CommonMenu* settingsMenu = nullptr;
    CommonMenu* maintenanceMenu = nullptr;
    CommonMenu* advancedMenu = nullptr;
    QAction* powerOffAction;
    QAction* aboutPrinterAction;
    QAction* diagnosticsAction;
    QAction* settingsAction;
    QAction* maintenanceAction;
    QAction* advancedAction;
    // Goes in and out of the list with the Advanced entry.
    QAction* advancedSeparator;
    QWidget* mainwindow;
    EventSender sender;
    int tid = -1;
};
