/*
 * Builds the main screen, creates the controller and passes events on by type number. Events reach
 * HandleUserEvent from the central widget or from the window itself; controller events go to
 * RouteToWork, the others to the area whose range matches. Controller events arriving before the
 * controller exists are held and posted again afterwards, and once it is closed they are dropped.
 * Start-up and shutdown both depend on order: the key reader starts last and stops first.
 */
#include "controller/mainbbbwindow.h"

#include "controller/central.h"
#include "controller/work.h"
#include "core/msgevent.h"
#include "core/styles.h"
#include "devices/buttons.h"
#include "screens/botbanner.h"
#include "screens/inkstatus.h"
#include "screens/jobarea.h"
#include "screens/menuarea.h"
#include "widgets/screenarea.h"

#include <QCoreApplication>

// Window size and the geometry of every area for one screen size.
struct ScreenLayout
{
    const char* context; // translation context of the window title
    QSize window;
    QRect botBanner, menuArea, jobArea, inkStatus;
};

namespace {

// Kept as source text because SetTitle looks up its translation again after a language change.
const char* const WindowTitle = "Tovarn Korv Printer";

// In the 1024x768 layout the strip below the banner and the ink status bar stays empty.
const ScreenLayout Layouts[] = {
    {"MainWindow1280x800",
     {1280, 800},
     {0, 700, 440, 100},
     {0, 0, 640, 700},
     {640, 0, 640, 700},
     {440, 700, 840, 100}},
    {"MainWindow1024x768",
     {1024, 768},
     {0, 672, 354, 80},
     {0, 0, 512, 672},
     {512, 0, 512, 672},
     {354, 672, 670, 80}},
    {"MainWindow1024x600",
     {1024, 600},
     {0, 520, 354, 80},
     {0, 0, 512, 520},
     {512, 0, 512, 520},
     {354, 520, 670, 80}},
};

} // namespace

MainWindow::AreaMakers MainWindow::DefaultAreas()
{
    return {[](QWidget* central) { return new BotBannerWidget(central); },
            [](QWidget* central) { return new MenuAreaWidget(central); },
            [](QWidget* central) { return new JobAreaWidget(central); },
            [](QWidget* central) { return new InkStatusWidget(central); }};
}

MainWindow::MainWindow(ScreenSize size, QWidget* parent) : MainWindow(size, DefaultAreas(), parent)
{
}

MainWindow::MainWindow(ScreenSize size, const AreaMakers& areas, QWidget* parent,
                       Controller controller)
    : QMainWindow(parent)
{
    // The size indexes Layouts, so the rows there must follow the order of ScreenSize. An unknown
    // size leaves the layout, central widget and areas null, which the destructor and changeEvent
    // can cope with.
    if (size < SCREEN_SIZE_1280x800 || size > SCREEN_SIZE_1024x600)
        return;
    screenLayout = &Layouts[size];
    setFont(QFont("DejaVu Sans"));
    setStyleSheet(joinStyles({font_styles, pushbutton_styles}));
    SetupUi(areas);

    ForEachArea([this](ScreenArea* area) {
        // The ink status bar is kept out of the focus order; the menu area takes the focus at the
        // start.
        area->setFocusPolicy(area == inkStatusWidget ? Qt::NoFocus : Qt::StrongFocus);
    });
    if (menuAreaWidget)
        menuAreaWidget->setFocus();
    // A second pass, so that every area already has its name, geometry and focus policy when the
    // first one is initialised.
    ForEachArea([](ScreenArea* area) { area->init(); });

    if (controller == WithoutController) {
        // Marked as closed so that controller events are dropped instead of being held for a
        // controller that never comes.
        workClosed = true;
        return;
    }
    workObject = new Work(central);
    ForEachArea([](ScreenArea* area) { area->ControllerReady(); });
    // The held events come back through the central widget to HandleUserEvent, where workObject is
    // now set. Posting them before that assignment could get them held again.
    heldWorkEvents.PostAll(central);
    buttons = new Buttons(central);
    buttons->start();
}

MainWindow::~MainWindow()
{
    // The key reader goes first because it was given the central widget, which is deleted last.
    // After a close, the reader and controller pointers are already null and these steps do
    // nothing. Deleting an area takes it out of its parent, so the central widget does not free it
    // twice.
    StopKeyReader();
    delete workObject;
    delete menuAreaWidget;
    delete jobAreaWidget;
    delete inkStatusWidget;
    delete botBannerWidget;
    delete central;
}

void MainWindow::SetupUi(const AreaMakers& areas)
{
    if (objectName().isEmpty())
        setObjectName("MainWindow");
    setFixedSize(screenLayout->window);
    central = new CentralWidget(this);
    central->setObjectName("Central");
    central->setGeometry(QRect(QPoint(0, 0), screenLayout->window));
    botBannerWidget = AddArea(areas.botBanner, "BotBanner", screenLayout->botBanner);
    menuAreaWidget = AddArea(areas.menuArea, "MenuArea", screenLayout->menuArea);
    jobAreaWidget = AddArea(areas.jobArea, "JobArea", screenLayout->jobArea);
    inkStatusWidget = AddArea(areas.inkStatus, "InkStatus", screenLayout->inkStatus);
    setCentralWidget(central);
    SetTitle();
    QMetaObject::connectSlotsByName(this);
}

ScreenArea* MainWindow::AddArea(const AreaMaker& maker, const char* name, const QRect& geometry)
{
    // Calling an empty std::function would throw; the null pointer returned here is skipped by
    // ForEachArea and by the routing.
    if (!maker)
        return nullptr;
    ScreenArea* area = maker(central);
    area->setObjectName(name);
    area->setGeometry(geometry);
    area->setFixedSize(geometry.size());
    return area;
}

// In the order the areas are initialised.
void MainWindow::ForEachArea(const std::function<void(ScreenArea*)>& action) const
{
    for (ScreenArea* area : {menuAreaWidget, jobAreaWidget, inkStatusWidget, botBannerWidget}) {
        if (area)
            action(area);
    }
}

void MainWindow::SetTitle()
{
    setWindowTitle(QCoreApplication::translate(screenLayout->context, WindowTitle));
}

bool MainWindow::HandleUserEvent(QEvent* e)
{
    const int type = int(e->type());
    if (EventSender::IsWorkEvent(type))
        return RouteToWork(e);
    // Each range test is paired with its receiver. A type whose area was left out fails the
    // pointer test, falls through the loop and has its payload freed by Drop.
    const struct
    {
        bool (*inRange)(int);
        ScreenArea* area;
    } routes[] = {{EventSender::IsMenuAreaEvent, menuAreaWidget},
                  {EventSender::IsJobAreaEvent, jobAreaWidget},
                  {EventSender::IsInkStatusEvent, inkStatusWidget},
                  {EventSender::IsBotBannerEvent, botBannerWidget}};
    for (const auto& route : routes) {
        if (route.inRange(type) && route.area) {
            e->accept();
            route.area->ActionEvent(e);
            return true;
        }
    }
    HeldWorkEvents::Drop(e, "no receiver");
    return false;
}

// The controller exists only after its constructor returned, and its start-up runs
// modal boxes in which other events are delivered: those are held until then.
bool MainWindow::RouteToWork(QEvent* e)
{
    e->accept();
    if (workObject) {
        workObject->ActionEvent(e);
        return true;
    }
    if (workClosed) {
        HeldWorkEvents::Drop(e, "controller closed");
        return false;
    }
    // The payload now belongs to the held copy or has been freed; Qt still frees the event itself.
    heldWorkEvents.Hold(e);
    return true;
}

bool MainWindow::event(QEvent* e)
{
    // False means the event was dropped and its payload freed, so the base class must not be
    // expected to use that payload.
    if (EventSender::isUserEvent(int(e->type())) && HandleUserEvent(e))
        return true;
    return QMainWindow::event(e);
}

void MainWindow::StopKeyReader()
{
    if (!buttons)
        return;
    // The reader is asked to stop and waited for before the delete, so it is not destroyed while
    // still running. Clearing the pointer lets both closeEvent and the destructor call this.
    buttons->stop();
    buttons->wait();
    delete buttons;
    buttons = nullptr;
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // The key reader ends before the controller is deleted. The null pointer and the flag together
    // make RouteToWork drop later events instead of calling a deleted object or holding them for
    // good.
    StopKeyReader();
    delete workObject;
    workObject = nullptr;
    workClosed = true;
    QMainWindow::closeEvent(e);
}

void MainWindow::changeEvent(QEvent* e)
{
    // SetTitle reads the layout, which is null until the constructor has accepted the size.
    if (e->type() == QEvent::LanguageChange && screenLayout)
        SetTitle();
    QMainWindow::changeEvent(e);
}
