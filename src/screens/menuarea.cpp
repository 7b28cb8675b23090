/*
 * Links the two tab pages with the rest of the program: page signals become posted job and control
 * requests, and incoming events become calls on the pages. Requests about the current job take its
 * path from the shared JobInfo at the moment of the press. The job focus in JobInfo and the ready
 * lamp follow the tab the user clicks. init() must run before any event is handled, since it
 * creates the pages; a language change deletes and rebuilds them, while the tab widget and
 * jobSelected live on.
 */
#include "screens/menuarea.h"

#include "core/appsettings.h"
#include "core/menuaction.h"
#include "core/styles.h"
#include "devices/led.h"
#include "jobs/jobs.h"

MenuAreaWidget::MenuAreaWidget(QWidget* parent)
    : ScreenArea(parent), layout(this), mainwindow(parent), sender(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    // Room for both tabs at their computed width, without scroll arrows.
    layout.setContentsMargins(4, 4, 4, 4);
    tabs.setUsesScrollButtons(false);
}

MenuAreaWidget::~MenuAreaWidget()
{
    RemoveTabs();
}

void MenuAreaWidget::init()
{
    CreateTabs();
    // tabBarClicked comes only from the user's clicks, not from setCurrentIndex, so code that
    // switches tabs has to set the focus itself. The tab widget outlives the pages, so this is
    // connected once, here.
    connect(&tabs, &QTabWidget::tabBarClicked, this, &MenuAreaWidget::TabBarClicked);
    layout.addWidget(&tabs);
}

void MenuAreaWidget::CreateTabs()
{
    setStyleSheet(joinStyles({frame_styles, pushbutton_styles}));
    browse = new BrowseWidget(mainwindow);
    options = new OptionsWidget(mainwindow);
    tabs.addTab(browse, tr("BROWSE"));
    tabs.addTab(options, tr("PRINT OPTIONS"));
    // Needs the tabs already added, as it divides by their count, and the area at its final width:
    // 660 pixels give (660 - 20) / 2 = 320 for each tab.
    tabs.setStyleSheet(
        QString("QTabBar::tab { width: %1px; } ").arg((width() - 20) / tabs.count()) +
        tab_styles_menuarea);
    // The pages are new objects after each rebuild, and the old connections went with the old
    // pages, so all of these are made again.
    connect(options, &OptionsWidget::deleteCurrentJob, this, &MenuAreaWidget::DeleteJob);
    connect(options, &OptionsWidget::printCurrentJob, this, &MenuAreaWidget::PrintJob);
    connect(options, &OptionsWidget::cancelCurrentJob, this, &MenuAreaWidget::CancelJob);
    connect(options, &OptionsWidget::saveCurrentJob, this, &MenuAreaWidget::SaveJob);
    connect(options, &OptionsWidget::enableBrowse, this, &MenuAreaWidget::EnableBrowse);
    connect(browse, &BrowseWidget::selectJob, this, &MenuAreaWidget::SelectJob);
    connect(browse, &BrowseWidget::clearInternalStorage, this,
            &MenuAreaWidget::ClearInternalStorage);
    connect(browse, &BrowseWidget::ejectUsb, this, &MenuAreaWidget::EjectUsb);
}

void MenuAreaWidget::RemoveTabs()
{
    // clear() takes the pages out of the tab widget without deleting them, so they are deleted
    // here.
    tabs.clear();
    delete browse;
    delete options;
    browse = nullptr;
    options = nullptr;
}

void MenuAreaWidget::PostJobRequest(int request, const QString& path)
{
    sender.PostEvent(new PrinterJobEvent(new PrinterJobEventInfo(request, path, 0, 0)));
}

void MenuAreaWidget::PostControlRequest(int request, int param1)
{
    sender.PostEvent(new PrinterControlEvent(new ControlEventInfo(request, param1, -1, -1)));
}

void MenuAreaWidget::SelectJob(const QString& file)
{
    PostJobRequest(JOB_REQ_SELECT, file);
}

void MenuAreaWidget::PrintJob()
{
    PostJobRequest(JOB_REQ_PRINT, Jobs::GetJobInfo().GetJobPath());
}

void MenuAreaWidget::CancelJob()
{
    PostJobRequest(JOB_REQ_CANCEL_PRINT, Jobs::GetJobInfo().GetJobPath());
}

void MenuAreaWidget::DeleteJob()
{
    PostJobRequest(JOB_REQ_DELETE, Jobs::GetJobInfo().GetJobPath());
}

void MenuAreaWidget::SaveJob()
{
    PostControlRequest(CTRL_MENU_ACTION, SAVE_FILE_TO_USB);
}

void MenuAreaWidget::ClearInternalStorage()
{
    PostControlRequest(CTRL_MENU_ACTION, CLEAR_INTERNAL_STORAGE);
}

void MenuAreaWidget::EjectUsb(int device)
{
    PostControlRequest(CTRL_EJECT_USB, device);
}

void MenuAreaWidget::EnableBrowse(bool enable)
{
    tabs.setTabEnabled(BrowseTab, enable);
}

// A click on a disabled tab or beside the tabs gives -1.
void MenuAreaWidget::TabBarClicked(int index)
{
    JobInfo& info = Jobs::GetJobInfo();
    if (index == BrowseTab) {
        info.SetFocus(false);
        // While the user browses, the job has no focus, and OptionsWidget::SetOnePrintComplete
        // then keeps the lamp dark too.
        LED::ready().Off();
        browse->RefreshUsbList();
    } else if (index == OptionsTab) {
        info.SetFocus(true);
        // With 3 copies ordered and 2 completed one is left and the lamp lights; with 3 of 3 it is
        // left as it is.
        if (info.GetPrintCopies() - info.GetCopiesCompleted() >= 1)
            LED::ready().On();
    }
}

void MenuAreaWidget::ActionEvent(QEvent* e)
{
    switch (int(e->type())) {
    case EVENT_JOB_SELECTED:
        // Opens JobStatus for the statuses that follow; until then it drops them.
        jobSelected = true;
        options->JobSelected(true);
        tabs.setCurrentIndex(OptionsTab);
        Jobs::GetJobInfo().SetFocus(true);
        break;
    case EVENT_PRINTING_STATUS:
        options->PrintStatus(static_cast<PrintingStatusEvent*>(e)->value);
        break;
    case EVENT_JOB_MENU_STATUS:
        JobStatus(static_cast<JobMenuStatusEvent*>(e)->value);
        break;
    case EVENT_JOB_MENU_USB:
        if (const JobMenuUsbEventInfo* info = static_cast<JobMenuUsbEvent*>(e)->value)
            UsbChanged(*info);
        break;
    default:
        break;
    }
    // Runs for unhandled types too, so a case must not return early, and no handler may keep a
    // pointer to the payload.
    EventSender::DeletePayload(e);
}

// Without a job selected the tab's buttons stay inactive, whatever job is being received.
void MenuAreaWidget::JobStatus(int status)
{
    if (status == JobStatusEvent::JOB_STATUS_NOJOBSELECTED) {
        jobSelected = false;
        options->JobSelected(false);
        return;
    }
    if (!jobSelected)
        return;
    switch (status) {
    case JobStatusEvent::JOB_STATUS_SAVEJOBSTART:
        // Printing may start during the transfer unless the setting asks to wait for the save. The
        // file is not whole yet, so save and delete stay off in either case.
        options->AllowPrint(!AppSettings::Config().JOB_TRANSFER_WAITFORSAVE, false, false);
        break;
    case JobStatusEvent::JOB_STATUS_SAVEJOBDONE:
        options->AllowPrint(true, false, true);
        options->UpdateJobSize();
        break;
    case JobStatusEvent::JOB_STATUS_ONECOPYDONE:
        options->SetOnePrintComplete();
        break;
    case JobStatusEvent::JOB_STATUS_JOB_WAIT:
    case JobStatusEvent::JOB_STATUS_PRINTING:
    case JobStatusEvent::JOB_STATUS_COLORLAYERWAIT:
    case JobStatusEvent::JOB_STATUS_PAUSED:
        // PrintBusy goes first: AllowPrint reports the file as ready, and without the busy flag
        // that would light the save and delete buttons for a moment.
        options->PrintBusy(true);
        options->AllowPrint(false, true, true);
        break;
    case JobStatusEvent::JOB_STATUS_PREPARING:
    case JobStatusEvent::JOB_STATUS_CANCELING:
        options->PrintBusy(true);
        // The print button is dead in these two states: the job can be neither started nor
        // cancelled.
        options->AllowPrint(false, false, true);
        break;
    case JobStatusEvent::JOB_STATUS_COMPLETE:
        options->PrintBusy(false);
        options->AllowPrint(true, false, true);
        break;
    default:
        break;
    }
}

void MenuAreaWidget::UsbChanged(const JobMenuUsbEventInfo& info)
{
    // Every event other than ADDED counts as a removal; a device that is neither front nor back is
    // ignored.
    const bool added = info.event == USB_EVENT_ADDED;
    if (info.device == USB_DEVICE_FRONT)
        browse->FrontUsbEnable(added);
    else if (info.device == USB_DEVICE_BACK)
        browse->BackUsbEnable(added);
}

void MenuAreaWidget::changeEvent(QEvent* e)
{
    // The page texts are set at construction, so a new language needs new pages. browse is null
    // until init(), and then there is nothing to rebuild.
    if (e->type() == QEvent::LanguageChange && browse) {
        const int current = tabs.currentIndex();
        RemoveTabs();
        CreateTabs();
        tabs.setCurrentIndex(current);
        // Fresh pages start without a job; this fills them again from JobInfo.
        options->JobSelected(jobSelected);
    }
    ScreenArea::changeEvent(e);
}
