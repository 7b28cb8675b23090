#include "controller/work.h"

#include "core/appsettings.h"
#include "core/qelexception.h"
#include "jobs/helper.h"
#include "operations/cartridgemanager.h"
#include "widgets/messagebox.h"

#include <QApplication>

Work::Work(QWidget* parent) : mainwindow(parent), jobs(parent)
{
    PrinterHelper* helper = PrinterHelper::Self();
    helper->SetPrinterState(printerState);
    helper->SetCartridgeStates([] { return CartridgeManager::Self()->XmlCartridgeStates(); });
    jobs.SetPrinterStateSource([this] { return int(printerState); });
    if (!AppSettings::Config().APPSETTINGS_LOADED_OK)
        throw QELException("Error Loading app configuration file");
    connect(&jobs, &Jobs::CancelPrint, this, &Work::CancelPrint, Qt::DirectConnection);
}

Work::~Work()
{
    PrinterHelper::Self()->ClearPrinterState();
}

void Work::ActionEvent(QEvent* e)
{
    if (e->type() == QEvent::Type(EVENT_INFO)) {
        if (auto* info = dynamic_cast<::ActionEvent<QString>*>(e))
            ShowInformation(info->value);
    } else if (e->type() == QEvent::Type(EVENT_PRINTER_JOB)) {
        if (auto* job = dynamic_cast<PrinterJobEvent*>(e))
            HandleJobRequest(*job->value);
    }
    EventSender::DeletePayload(e);
}

// Requests that belong to the print itself are handled with the print.
void Work::HandleJobRequest(const PrinterJobEventInfo& info)
{
    const QString& path = info.job_path;
    switch (info.job_req) {
    case JOB_REQ_SELECT:
        return jobs.JobSelect(path);
    case JOB_REQ_NEXT:
        return jobs.JobNext();
    case JOB_REQ_PREVIOUS:
        return jobs.JobPrev();
    case JOB_REQ_START:
        return jobs.JobStart(path);
    case JOB_REQ_CANCELED:
        return jobs.JobCanceled(path);
    case JOB_REQ_SAVED:
        return jobs.JobSaved(path);
    case JOB_REQ_REMOVE:
        return jobs.JobRemove(path);
    case JOB_REQ_REMOVED:
        return jobs.JobRemoved(path);
    case JOB_REQ_DELETE:
        return jobs.JobDelete(path, false);
    case JOB_REQ_UNSELECT_ALL:
        return jobs.JobUnselectAll();
    case JOB_REQ_PREVIEW_READY:
        return jobs.JobPreviewImageReady(path);
    default:
        return;
    }
}

void Work::CancelPrint()
{
    jobs.StoppedPrinting();
}

QWidget* Work::FindParent() const
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && QString::fromLatin1(modal->metaObject()->className())
                     .endsWith(QLatin1String("dialog"), Qt::CaseInsensitive))
        return modal;
    return mainwindow;
}

void Work::GetPrinterState(int& state)
{
    state = printerState;
}

void Work::GetPrinterTextState(QString& textState)
{
    textState = PrinterStateText(printerState);
}

QString Work::PrinterStateText(int state)
{
    return PrinterStateName(state);
}

// The text may carry paths and names from outside: it is shown as plain text.
void Work::ShowInformation(const QString& text)
{
    MessageBox box(FindParent());
    box.setText(tr("Information Message"));
    box.setInformativeText(text.toHtmlEscaped());
    box.exec(0);
}
