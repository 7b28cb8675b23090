#pragma once

#include "core/msgevent.h"
#include "widgets/screenarea.h"

#include <QHBoxLayout>

class MenuDisplay;
class QPushButton;

// The bar along the bottom of the main screen: the menu button with the main menu, the
// nozzle-check button and the table button, whose picture shows whether the table rests
// or moves. Takes the events 1400-1499.
class BotBannerWidget : public ScreenArea
{
    Q_OBJECT

public:
    explicit BotBannerWidget(QWidget* parent);
    ~BotBannerWidget() override;

    void init() override;
    void ActionEvent(QEvent* e) override;
    // The controller is built and has chosen the interface language.
    void ControllerReady() override;
    void NextTableIcon();

    MenuDisplay* Menu() const { return menu; }
    int TableIconState() const { return tableIconState; }

public slots:
    void NozzleCheckClicked(bool);
    void TableClicked(bool);
    void MenuLaunched();

private:
    QHBoxLayout layout;
    QPushButton* menuButton;
    QPushButton* nozzleCheckButton;
    QPushButton* tableButton;
    MenuDisplay* menu;
    EventSender sender;
    QWidget* mainwindow;
    int tableIconState = 0;
};
