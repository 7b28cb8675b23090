#pragma once

#include "core/msgevent.h"
#include "screens/browsewidget.h"
#include "screens/optionswidget.h"
#include "widgets/screenarea.h"

#include <QTabWidget>
#include <QVBoxLayout>

// The left area of the main screen: a tab widget with the BROWSE and PRINT OPTIONS tabs,
// each half the area wide. Turns the tabs' requests into job and control events for the
// controller, and takes the events 1100-1199: the job selected, printing on or off, the
// job status and sticks added or removed.
class MenuAreaWidget : public ScreenArea
{
    Q_OBJECT

public:
    enum Tab
    {
        BrowseTab = 0,
        OptionsTab = 1
    };

    explicit MenuAreaWidget(QWidget* parent);
    ~MenuAreaWidget() override;

    void init() override;
    void ActionEvent(QEvent* e) override;
    // (Re)builds the two tab pages with their texts.
    void CreateTabs();

    QTabWidget& Tabs() { return tabs; }
    BrowseWidget* Browse() const { return browse; }
    OptionsWidget* Options() const { return options; }

public slots:
    void TabBarClicked(int index);
    void DeleteJob();
    void SaveJob();
    void PrintJob();
    void CancelJob();
    void SelectJob(const QString& file);
    void EnableBrowse(bool enable);
    void ClearInternalStorage();
    void EjectUsb(int device);

protected:
    void changeEvent(QEvent* e) override;

private:
    void RemoveTabs();
    void PostJobRequest(int request, const QString& path);
    void PostControlRequest(int request, int param1);
    void JobStatus(int status);
    void UsbChanged(const JobMenuUsbEventInfo& info);

    QVBoxLayout layout;
    QTabWidget tabs;
    BrowseWidget* browse = nullptr;
    OptionsWidget* options = nullptr;
    QWidget* mainwindow;
    EventSender sender;
    bool jobSelected = false;
};
