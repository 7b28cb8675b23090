#include "controller/work.h"
#include "devices/canid.h"
#include "devices/motion.h"
#include "sim/simprinter.h"
#include "simworkrig.h"

#include <QtTest>
#include <algorithm>

// A carriage motion board left in its boot loader by an update cut off after the erase.
// The controller is built once per process, so this power-up has its own program.
class TestWorkBootLoaderPowerUp : public QObject, public SimWorkRig
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(ServePrinter()); }

    void cleanupTestCase() { Stop(); }

    // The power-up names the board as the Firmware page lists it and asks for an update;
    // it does not home the carriage into a time-out.
    void boardInItsBootLoaderIsNamed()
    {
        printer->bootLoaders[CanId::GROUP_MOTION - 1]->LeaveErased(SimPrinter::CARRIAGE_DEVICE);
        BuildWork();
        QVERIFY(PoweredUp());
        QTRY_COMPARE(central->infoTexts,
                     QStringList({"Carriage Motion Board is in its boot loader and does not run. "
                                  "Update its firmware from Maintenance > Firmware."}));
        const std::vector<SimFrame> log = printer->bus.Log();
        QVERIFY(std::none_of(log.begin(), log.end(), [](const SimFrame& frame) {
            return frame.source == SimFrame::Source::Client &&
                   CanId::Group(frame.Id()) == CanId::GROUP_MOTION &&
                   CanId::Device(frame.Id()) == SimPrinter::CARRIAGE_DEVICE &&
                   CanId::Message(frame.Id()) == Motion::MSG_HOME;
        }));
    }
};

QTEST_MAIN(TestWorkBootLoaderPowerUp)
#include "tst_workbootloaderpowerup.moc"
