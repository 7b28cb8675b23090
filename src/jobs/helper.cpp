/*
 * Answers the discovery and status queries with text built from the settings, the host name, the
 * network interfaces and what the controller has published. GetQueryInfo compares the whole query,
 * case included; its status branch goes through the single object for the state name and the
 * cartridge lines. The state and the cartridge source are separate atomics, so a reply may combine
 * values published at different moments.
 */
#include "jobs/helper.h"

#include "core/appsettings.h"
#include "core/printerstate.h"
#include "platform/hostname.h"

#include <QNetworkInterface>

const char* const PrinterHelper::discoveryQuery = "quazel search";
const char* const PrinterHelper::statusQuery = "get status";

namespace {

const char* const noHardwareAddress = "00:11:22:33:44:55";

QString Identity()
{
    return HostName::Current() + ':' + AppSettings::Config().SERIAL_NUMBER.get();
}

QString StatusReply(const QString& state, const QString& cartridgeLines)
{
    const auto& config = AppSettings::Config();
    const QString hardwareAddress =
        PrinterHelper::HardwareAddress(PrinterHelper::NetworkInterfaces());
    // Every value goes through its own arg() before the parts are joined, so a "%1" inside a name
    // or model is not taken for a placeholder of a later value.
    return QStringLiteral("<name>%1</name>\n").arg(Identity()) +
           QStringLiteral("<model>%1</model>\n").arg(config.HARDWARE.model.get()) +
           QStringLiteral("<swrev>%1</swrev>\n").arg(config.HARDWARE.firmwareVersion) +
           QStringLiteral("<hwrev>%1</hwrev>\n").arg(hardwareAddress) +
           QStringLiteral("<state>%1</state>\n").arg(state) + QStringLiteral("<inkstatus>\n") +
           cartridgeLines + QStringLiteral("</inkstatus>\n<jobselect></jobselect>");
}

} // namespace

PrinterHelper* PrinterHelper::Self()
{
    // Built on the first call; C++ guarantees that threads arriving together still get one object.
    static PrinterHelper helper;
    return &helper;
}

void PrinterHelper::SetPrinterState(int state)
{
    printerState = state;
}

void PrinterHelper::ClearPrinterState()
{
    printerState = noController;
}

void PrinterHelper::SetCartridgeStates(CartridgeStatesFn source)
{
    cartridgeStates = source;
}

void PrinterHelper::GetPrinterState(int& state) const
{
    state = printerState;
}

void PrinterHelper::GetPrinterTextState(QString& textState) const
{
    // Loaded once, so the test and the name use the same value even if the controller publishes
    // another state in between.
    const int state = printerState;
    textState = state == noController ? QStringLiteral("UNKNOWN") : PrinterStateName(state);
}

QString PrinterHelper::CartridgeLines() const
{
    // The copy is what gets tested and called: a source withdrawn in between cannot turn this into
    // a call through nullptr.
    const CartridgeStatesFn source = cartridgeStates;
    return source ? source() : QString();
}

void PrinterHelper::GetQueryInfo(QString query, QString& reply)
{
    if (query == QLatin1String(discoveryQuery)) {
        reply = Identity() + '\t' + AppSettings::Config().HARDWARE.model.get();
    } else if (query == QLatin1String(statusQuery)) {
        QString state;
        Self()->GetPrinterTextState(state);
        // Appends where the other branches assign, so text already in `reply` would stay in front
        // of the status.
        reply += StatusReply(state, Self()->CartridgeLines());
    } else {
        reply = QStringLiteral("unknown query request");
    }
}

QString PrinterHelper::HardwareAddress(const QList<NetInterfaceInfo>& interfaces)
{
    // The list order decides: with loopback, then two running broadcast interfaces, the first of
    // those two wins. Its address is returned even if empty; the fallback is only for a list
    // without a match.
    for (const NetInterfaceInfo& interface : interfaces) {
        if (interface.running && interface.canBroadcast && !interface.loopback)
            return interface.hardwareAddress;
    }
    return QString::fromLatin1(noHardwareAddress);
}

QList<NetInterfaceInfo> PrinterHelper::NetworkInterfaces()
{
    QList<NetInterfaceInfo> list;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        NetInterfaceInfo info;
        info.hardwareAddress = interface.hardwareAddress();
        info.running = flags.testFlag(QNetworkInterface::IsRunning);
        info.canBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        list << info;
    }
    return list;
}
