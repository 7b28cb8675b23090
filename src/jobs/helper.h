#pragma once

#include "core/pumpsensortext.h"

#include <QList>
#include <QString>
#include <atomic>

// What the status reply needs to know of one network interface.
struct NetInterfaceInfo
{
    QString hardwareAddress;
    bool running = false;
    bool canBroadcast = false;
    bool loopback = false;
};

// Answers the hosts' discovery and status queries, and lets code outside the controller
// read the printer state. One object per process. Everything here may be called from any
// thread: the network receiver answers UDP queries on its own thread.
//
// The controller publishes its state here (it is not linked into this library): at
// construction, at every state change, and it withdraws it when it is destroyed.
class PrinterHelper
{
public:
    using CartridgeStatesFn = QString (*)();

    static const int noController = -1;

    static PrinterHelper* Self();

    // The controller's current state (0..15); published as a snapshot.
    void SetPrinterState(int state);
    // No controller any more: the state reads -1 and "UNKNOWN" again.
    void ClearPrinterState();
    // Source of the cartridge lines of the status reply; nullptr: no cartridges.
    void SetCartridgeStates(CartridgeStatesFn source);

    // -1 while no controller has published a state.
    void GetPrinterState(int& state) const;
    // The state's name, "BAD STATE (n)" outside the states, "UNKNOWN" without a controller.
    void GetPrinterTextState(QString& textState) const;

    // The reply to one query; the caller passes an empty `reply`.
    static void GetQueryInfo(QString query, QString& reply);

    // The hardware address of the first running, broadcast-capable, non-loopback
    // interface; "00:11:22:33:44:55" when there is none.
    static QString HardwareAddress(const QList<NetInterfaceInfo>& interfaces);
    // The machine's interfaces in the platform's order.
    static QList<NetInterfaceInfo> NetworkInterfaces();

    // Pump and valve helpers: apply the ink-slot settings to both ink-slot boards
    // (board 0 channels 0 to 2, then board 1). The pressures always come from the
    // matching channel of INK_SLOT_CONTROLLER in the settings; results are not reported.
    static void SetInkPumps(PUMP_SPEED speed, PUMP_DIRECTION direction);
    // The first channel whose colour id equals `colorID`, ignoring case; nothing if none.
    static void SetInkPump(const QString& colorID, PUMP_SPEED speed, PUMP_DIRECTION direction);
    // Every channel whose colour id starts with "white", ignoring case.
    static void SetWhiteInkPumps(PUMP_SPEED speed, PUMP_DIRECTION direction);
    // Auxiliary outputs 0 to 2 (the ink valves) of board 0, then board 1.
    static void SetInkValves(bool state);

    static const char* const discoveryQuery; // "quazel search"
    static const char* const statusQuery;    // "get status"

private:
    PrinterHelper() = default;

    QString CartridgeLines() const;

    std::atomic<int> printerState{noController};
    std::atomic<CartridgeStatesFn> cartridgeStates{nullptr};
};
