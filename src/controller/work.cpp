#include "controller/work.h"

#include "core/appsettings.h"
#include "core/qelexception.h"
#include "widgets/messagebox.h"

#include <QApplication>

namespace {

const char* const PrinterStateStrings[PRINTER_STATE_COUNT] = {
    "PRINTER_POWERUP",  "PRINTER_IDLE",        "PRINTER_JOB_WAIT",         "PRINTER_PREPARING",
    "PRINTER_PRINTING", "PRINTER_CLEANING",    "PRINTER_AUTO_CIRCULATING", "PRINTER_START_FILL",
    "PRINTER_SHUTDOWN", "PRINTER_UPDATEAPP",   "PRINTER_EXERCISE_MOTION",  "PRINTER_UPDATEFIRMWARE",
    "PRINTER_REHOMING", "PRINTER_CIRCULATING", "PRINTER_CARTSAFEMODE",     "PRINTER_STANDBY",
};

} // namespace

Work::Work(QWidget* parent) : mainwindow(parent)
{
    if (!AppSettings::Config().APPSETTINGS_LOADED_OK)
        throw QELException("Error Loading app configuration file");
}

void Work::ActionEvent(QEvent* e)
{
    if (e->type() == QEvent::Type(EVENT_INFO)) {
        if (auto* info = dynamic_cast<::ActionEvent<QString>*>(e))
            ShowInformation(info->value);
    }
    EventSender::DeletePayload(e);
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
    if (state >= 0 && state < PRINTER_STATE_COUNT)
        return QString::fromLatin1(PrinterStateStrings[state]);
    return QStringLiteral("BAD STATE (%1)").arg(state);
}

// The text may carry paths and names from outside: it is shown as plain text.
void Work::ShowInformation(const QString& text)
{
    MessageBox box(FindParent());
    box.setText(tr("Information Message"));
    box.setInformativeText(text.toHtmlEscaped());
    box.exec(0);
}
