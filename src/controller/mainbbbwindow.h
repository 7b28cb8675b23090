#pragma once

#include "controller/heldworkevents.h"

#include <QMainWindow>
#include <functional>

class Buttons;
class CentralWidget;
class ScreenArea;
class Work;
struct ScreenLayout;

// The one full-screen window: lays out the four areas of the main screen for the chosen
// screen size, creates the controller and routes every event of the system's own to the
// controller or to a screen area by its type number.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum ScreenSize
    {
        SCREEN_SIZE_1280x800 = 0,
        SCREEN_SIZE_1024x768,
        SCREEN_SIZE_1024x600
    };

    // Builds one screen area as a child of the central widget; an empty maker leaves
    // the area out, and events of its range are then dropped.
    using AreaMaker = std::function<ScreenArea*(QWidget* central)>;
    struct AreaMakers
    {
        AreaMaker botBanner, menuArea, jobArea, inkStatus;
    };
    static AreaMakers DefaultAreas();

    // Without the controller the window only shows the screen: nothing starts, and
    // events for the controller are dropped (screenshots of the areas).
    enum Controller
    {
        WithController,
        WithoutController
    };

    explicit MainWindow(ScreenSize size, QWidget* parent = nullptr);
    MainWindow(ScreenSize size, const AreaMakers& areas, QWidget* parent = nullptr,
               Controller controller = WithController);
    ~MainWindow() override;

    // Routes one of the system's own events; true when a receiver took it.
    bool HandleUserEvent(QEvent* e);

    CentralWidget* Central() const { return central; }
    ScreenArea* MenuArea() const { return menuAreaWidget; }
    ScreenArea* JobArea() const { return jobAreaWidget; }
    ScreenArea* InkStatus() const { return inkStatusWidget; }
    ScreenArea* BotBanner() const { return botBannerWidget; }
    Work* GetWork() const { return workObject; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void SetupUi(const AreaMakers& areas);
    ScreenArea* AddArea(const AreaMaker& maker, const char* name, const QRect& geometry);
    void SetTitle();
    void ForEachArea(const std::function<void(ScreenArea*)>& action) const;
    bool RouteToWork(QEvent* e);
    void StopKeyReader();

    const ScreenLayout* screenLayout = nullptr;
    CentralWidget* central = nullptr;
    ScreenArea* menuAreaWidget = nullptr;
    ScreenArea* jobAreaWidget = nullptr;
    ScreenArea* inkStatusWidget = nullptr;
    ScreenArea* botBannerWidget = nullptr;
    Work* workObject = nullptr;
    Buttons* buttons = nullptr; // the panel-key reader, running while the window lives
    bool workClosed = false;
    HeldWorkEvents heldWorkEvents;
};
