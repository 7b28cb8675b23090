#pragma once

#include "core/msgevent.h"

#include <QThread>

class Carriage;
class Motion;

// Power-up initialisation: lowers the maintenance-station platform, homes carriage and
// table at the same time, gives the encoder its home count, caps the heads and switches
// the head amplifier off. Without a CAN bus it only waits a moment.
class InitThread : public QThread, public EventSender
{
    Q_OBJECT

public:
    static constexpr int NO_BUS_WAIT_MS = 3000;

    InitThread(Carriage* carriage, Motion* carriageMotion, Motion* tableMotion,
               QObject* eventReceiver);

protected:
    void run() override;

private:
    // False when the operator gave up on a platform that does not lower.
    bool LowerPlatform();
    void HomeAxes();

    Carriage* carriage;
    Motion* carriageMotion;
    Motion* tableMotion;
};
