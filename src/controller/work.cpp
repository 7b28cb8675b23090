#include "controller/work.h"

#include "core/appsettings.h"
#include "core/qelexception.h"
#include "jobs/helper.h"
#include "operations/cartridgemanager.h"
#include "widgets/messagebox.h"

#include <QApplication>

Work::Work(QWidget* parent) : mainwindow(parent)
{
    PrinterHelper* helper = PrinterHelper::Self();
    helper->SetPrinterState(printerState);
    helper->SetCartridgeStates([] { return CartridgeManager::Self()->XmlCartridgeStates(); });
    if (!AppSettings::Config().APPSETTINGS_LOADED_OK)
        throw QELException("Error Loading app configuration file");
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
