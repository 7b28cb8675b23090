#pragma once

#include "core/msgevent.h"
#include "devices/bootloader.h"

#include <QThread>
#include <functional>
#include <vector>

class Carriage;
class Motion;

// Power-up initialisation: names the bitstream file when the carriage FPGA did not start
// from it, switches every pump off and closes every valve, lowers the maintenance-station
// platform, homes carriage and table at the same time, gives the encoder its home count,
// caps the heads and switches the head amplifier off. Without a CAN bus it only waits a
// moment. Boards their boot loader holds are looked for first; what they serve is left out.
class InitThread : public QThread, public EventSender
{
    Q_OBJECT

public:
    static constexpr int NO_BUS_WAIT_MS = 3000;

    InitThread(Carriage* carriage, Motion* carriageMotion, Motion* tableMotion,
               QObject* eventReceiver);

    // The boards found in their boot loader; read once the thread has finished.
    const std::vector<HeldBoard>& BoardsInBootLoader() const { return heldBoards; }

protected:
    void run() override;

private:
    void ReportFpgaNotStarted();
    void StopPumpsAndValves();
    // False when the operator gave up on a platform that does not lower.
    bool LowerPlatform();
    void HomeAxes();
    bool Holds(const std::function<bool(const HeldBoard&)>& match) const;
    bool Holds(const Motion& axis) const;
    bool StationHeld() const;

    Carriage* carriage;
    Motion* carriageMotion;
    Motion* tableMotion;
    std::vector<HeldBoard> heldBoards;
};
