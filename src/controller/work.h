#pragma once

#include "core/msgevent.h"
#include "core/printerstate.h"
#include "jobs/jobs.h"

#include <QObject>
#include <QString>

class QWidget;

// The printer controller: keeps the printer state and takes the system's own events of
// the controller's range (1000-1099).
class Work : public QObject
{
    Q_OBJECT

public:
    // `parent` is the main window's central widget: parent of the controller's boxes and
    // receiver of its events. The main window deletes the controller.
    explicit Work(QWidget* parent);
    ~Work() override;

    // Handles one event; frees the payload of printer control and job events.
    void ActionEvent(QEvent* e);

    // Parent for a box: the active modal dialog, else the central widget.
    QWidget* FindParent() const;

    Jobs& GetJobs() { return jobs; }

public slots:
    // Plain reads of the state field, also made from the network reception thread.
    void GetPrinterState(int& state);
    void GetPrinterTextState(QString& textState);
    // Called when the job being printed is withdrawn.
    void CancelPrint();

public:
    // The name of a printer state; "BAD STATE (n)" for a number outside the states.
    static QString PrinterStateText(int state);

private:
    void ShowInformation(const QString& text);
    void HandleJobRequest(const PrinterJobEventInfo& info);

    QWidget* mainwindow;
    // Every change is also published to PrinterHelper, which the query replies read.
    PRINTER_STATE printerState = PRINTER_POWERUP;
    Jobs jobs;
};
