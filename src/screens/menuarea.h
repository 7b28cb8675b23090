#pragma once

#include "core/msgevent.h"
#include "widgets/screenarea.h"

#include <QTabWidget>
#include <QVBoxLayout>

// The left area of the main screen: a tab widget with the BROWSE and PRINT OPTIONS tabs,
// each half the area wide. Takes the events 1100-1199.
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

protected:
    void changeEvent(QEvent* e) override;

private:
    void RemoveTabs();

    QVBoxLayout layout;
    QTabWidget tabs;
    QWidget* browse = nullptr;
    QWidget* options = nullptr;
    QWidget* mainwindow;
    EventSender sender;
};
