#pragma once

#include "core/msgevent.h"

#include <QDialog>
#include <QString>

class CommonTab;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

// How a menu dialog's modal run ended.
enum
{
    MENU_NORMAL_CLOSE = 0,
    MENU_ERROR_OCCURED = 1,
    MENU_LANG_CHANGE = 2
};

// A tabbed menu dialog: pages above a centred Close button, eight tenths of its parent's
// size at one tenth from its corner. Turns its pages' requests into MENU ACTION control
// events posted to the parent (the central widget).
class CommonMenu : public QDialog
{
    Q_OBJECT

public:
    // `parent` must not be null.
    CommonMenu(QWidget* parent, const QString& title);
    ~CommonMenu() override;

    // Adds a page at the end and connects its requests to the dialog.
    void AddTab(CommonTab* tab);
    // Lays out the pages and the Close button; once, after the last AddTab.
    void CompleteLayout();
    // A null page is ignored.
    void SetCurrentTab(CommonTab* tab);
    // Every page re-reads what it shows.
    void Refresh();

public slots:
    void CloseWindow(bool);
    void SendControlEvent(int action);
    void SendControlEvent(int action, int p2);
    void SendControlEvent(int action, int p2, int p3);
    void SendControlEvent(int action, double number);
    void TabSelected(int);
    void TabSelected();
    void CloseMenu(int code);

protected:
    EventSender event;
    QVBoxLayout* layout;
    QPushButton* closeButton;
    QTabWidget* tabs;
    QWidget* mainwindow;

private:
    void Post(ControlEventInfo* info);
};
