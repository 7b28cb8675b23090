#pragma once

#include "menus/commonmenu.h"
#include "menus/commontab.h"

#include <QGridLayout>
#include <QVBoxLayout>

class QComboBox;
class QPushButton;

// "Exercise Motion": runs the table and carriage back and forth with the chosen step sizes
// and delay, which the pages keep in the settings record for the exercise threads.
class ExerciseWidget : public CommonTab
{
    Q_OBJECT

public:
    // The longest delay between moves offered, in seconds.
    static const int MaxDelay = 10;

    ExerciseWidget(const QString& label, QWidget* mainwindow);

public slots:
    void DelayChanged(int index);
    void TableStepsChanged(double value);
    void CarriageStepsChanged(int value);

private:
    QGridLayout layout;
    QComboBox* delayCombobox;
};

// "Print Heads": head voltages, temperatures and information, the power board's rails and
// the laser sensor.
class HeadsWidget : public CommonTab
{
    Q_OBJECT

public:
    HeadsWidget(const QString& label, QWidget* mainwindow);

public slots:
    void LaserToggle(bool);

private:
    void ShowLaserState();

    QGridLayout layout;
    QPushButton* laserToggleButton;
};

// "Printer Info": logs, the printer state and the print counts.
class InfoWidget : public CommonTab
{
    Q_OBJECT

public:
    InfoWidget(const QString& label, QWidget* mainwindow);

private:
    QVBoxLayout layout;
};

// The "Diagnostics" menu. Its pages only request actions; the controller shows the results.
class DiagnosticsMenu : public CommonMenu
{
    Q_OBJECT

public:
    explicit DiagnosticsMenu(QWidget* parent);

private:
    ExerciseWidget exercise;
    HeadsWidget heads;
    InfoWidget info;
};
