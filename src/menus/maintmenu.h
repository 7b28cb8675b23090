#pragma once

#include "menus/commonmenu.h"
#include "menus/commontab.h"

#include <QGridLayout>
#include <QStringList>
#include <QVBoxLayout>
#include <functional>

struct BoardInfo;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// Runs a dialog modally over `parent` and returns its result.
using DialogRunner = std::function<int(QWidget* parent)>;

// "Motion": table height and manual moves, releasing and securing the carriage.
class MotionWidget : public CommonTab
{
    Q_OBJECT

public:
    // The button is off while no table-height dialog is given.
    MotionWidget(const QString& label, QWidget* mainwindow, const DialogRunner& tableHeight);

private:
    QGridLayout layout;
};

// "Counters": the lifetime and project print counts; the project count can be reset.
class CounterWidget : public CommonTab
{
    Q_OBJECT

public:
    CounterWidget(const QString& label, QWidget* mainwindow);
    void RefreshTab() override;

signals:
    void ResetPrintCount();

public slots:
    // Shows "0" at once, before the controller has cleared the count.
    void ResetProjectCount(bool);

private:
    QGridLayout layout;
    QLabel* lifetimeCountValue;
    QLabel* projectCountValue;
};

// "Fill Ink": nozzle check and wipe, filling the ink lines, circulating the white inks.
class InkWidget : public CommonTab
{
    Q_OBJECT

public:
    // The "Print Check" button is off while no nozzle-check dialog is given.
    InkWidget(const QString& label, QWidget* mainwindow, const DialogRunner& nozzleCheck);

public slots:
    // Only the button switched on sends: one choice, one request.
    void FillPrintDurationToggled(bool checked);

private:
    QGridLayout layout;
    QRadioButton* fillPrintLongRadio;
};

// "Firmware": reads the information of a board of the printer or updates its firmware.
class FirmwareWidget : public CommonTab
{
    Q_OBJECT

public:
    FirmwareWidget(const QString& label, QWidget* mainwindow);
    // Lists the boards again when the controller has built a different list.
    void RefreshTab() override;

public slots:
    void BoardSelected(int index);
    void ReadFirmwareInfoButton(bool);
    void UpdateFirmwareButton(bool);

private:
    // Sends the code `field` names of the chosen board, if the list still has it.
    void SendForSelected(int BoardInfo::*field);

    QVBoxLayout layout;
    QComboBox* boardCombobox;
    QLabel* noBoardsLabel;
    QPushButton* readFirmwareInfoButton;
    QPushButton* updateFirmwareButton;
    QStringList listed;
    int selected = 0;
};

// The "Maintenance" menu.
class MaintMenu : public CommonMenu
{
    Q_OBJECT

public:
    // The operation dialogs two of the pages open directly.
    struct Dialogs
    {
        DialogRunner tableHeight, nozzleCheck;
    };

    MaintMenu(QWidget* parent, const Dialogs& dialogs);

public slots:
    // Asks the controller to clear the project print count.
    void SendClrPrintCountEvent();

private:
    MotionWidget motion;
    CounterWidget counter;
    InkWidget ink;
    FirmwareWidget firmware;
};
