#pragma once

#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/carriage.h"
#include "devices/cartridgechip.h"
#include "devices/esdcan.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "operations/cartridgemanager.h"
#include "operations/printcontrolthread.h"
#include "sim/simprinter.h"

#include <QtEndian>
#include <functional>
#include <memory>

// The simulated printer served under the platform root, with the program's clients of it
// and the settings below: home at 20 in, print start at x 2 in and table 10 in, the
// table's load position at 1 in, a feed factor of 1. Heads: White1, Cyan and Black.
// `installBitstream` puts the FPGA's bitstream under the root before the carriage loads it.
// Make one per program.
struct SimPrintMachine
{
    static constexpr double HOME = 20.0;
    static constexpr double X_START = 2.0;
    static constexpr double TABLE_START = 10.0;
    static constexpr double LOAD_POSITION = 1.0;
    static constexpr double CARRIAGE_LENGTH = 10.0;
    static constexpr double ENCODER_PER_INCH = SimPrinter::ENCODER_COUNTS_PER_INCH;

    explicit SimPrintMachine(const std::function<void()>& installBitstream)
    {
        SetPrintSettings();
        installBitstream();
        const QString served = printer.Serve();
        if (!served.isEmpty())
            qFatal("SimPrintMachine: %s", qPrintable(served));
        carriageMotion.reset(new Motion(SimPrinter::CARRIAGE_DEVICE));
        tableMotion.reset(new Motion(SimPrinter::TABLE_DEVICE));
        printer.station1.SetWiring(SimMaintenanceStation::Wiring::NormallyClosed,
                                   SimMaintenanceStation::Wiring::NormallyClosed);
        bool found = false;
        carriage.reset(new Carriage(HEADS, nullptr, found, nullptr));
        if (!found)
            qWarning("SimPrintMachine: no simulated FPGA");
        carriage->SetDestinationFrameBuilder(DestinationFrame);
        carriage->SetRightLeftAdjustment(0.0);
        carriage->SetHomePos(int(HOME * ENCODER_PER_INCH));
        station.reset(new MStation(ESDCAN::GetCANDevice()));
        Carriage* c = carriage.get();
        station->SetCarriage([c] { return c->IsCarriageAtHome(); });
        cartridges.reset(new CartridgeManager);
        cartridges->CheckCartridges(true);
        printer.machine.SetPosition(SimMachine::CARRIAGE, HOME);
    }
    ~SimPrintMachine()
    {
        carriage.reset();
        ESDCAN::GetCANDevice()->StopReceiverThread();
    }

    // The settings every print of the rig uses; a test changes single fields after it.
    static void SetPrintSettings()
    {
        APP_SETTINGS_CONFIG& c = AppSettings::Config();
        Motion::CARRIAGE = SimPrinter::CARRIAGE_DEVICE;
        Motion::TABLE = SimPrinter::TABLE_DEVICE;
        c.ENCODER_COUNT_PER_INCH = SimPrinter::ENCODER_COUNTS_PER_INCH;
        c.MOTOR_ENCODERS = {2000, 2000};
        c.INCHES_PER_REVOLUTION = {2000 / SimPrinter::CARRIAGE_COUNTS_PER_INCH,
                                   2000 / SimPrinter::TABLE_COUNTS_PER_INCH};
        c.CALIBRATION_HOME_POS = HOME;
        c.CARRIAGE_LENGTH = CARRIAGE_LENGTH;
        c.CALIBRATION_X_START_POS = X_START;
        c.TABLE_PRINT_Y_START_POS = TABLE_START;
        c.TABLE_LOAD_POS = LOAD_POSITION;
        c.CALIBRATION_TABLE_FEED_FACTOR = 1.0;
        c.CALIBRATION_RIGHT_LEFT_ADJUSTMENT = 0.0;
        c.CARRIAGE_PRINT_SPEED = 40.0;
        c.CARRIAGE_PRINT_ACCELERATION = 400.0;
        c.MAX_FIRE_FREQUENCY = {48000, 24000, 16000, 12000, 9600};
        c.SPIT_OPTION.passCount = 0;
        c.SPIT_OPTION.fireCount = 1;
        c.TIME_FIRE_COUNT_BEFORE_PRINT = 0;
        c.DELAY_TIME_BETWEEN_LAYER_PRINT = 0;
        c.WIPE_AFTER_N_PRINT = 0;
        c.OBSTRUCTION_DETECT = false;
        c.DEFAULT_WAVEFORM = QStringLiteral("3");
        for (MS_SENSORS_t& sensors : c.MS_SENSORS)
            sensors = {SENSOR_NC, SENSOR_NC};
    }

    // The program's frame for a move, as the controller builds it.
    static QByteArray DestinationFrame(bool carriageAxis, float inches, bool checkObstruction)
    {
        return Motion::SetDestinationMsg(carriageAxis ? Motion::CARRIAGE : Motion::TABLE, inches,
                                         checkObstruction);
    }

    PrintMachine Machine()
    {
        return {carriage.get(), carriageMotion.get(), tableMotion.get(), station.get(),
                cartridges.get()};
    }

    // Destinations the FPGA forwarded since the bus log was cleared: (device, hundredths
    // of an inch).
    QList<QPair<int, int>> ForwardedMoves() const
    {
        QList<QPair<int, int>> moves;
        for (const SimFrame& frame : printer.bus.Log()) {
            if (frame.from != QLatin1String("fpga") ||
                CanId::Message(frame.Id()) != Motion::MSG_SET_DESTINATION)
                continue;
            const int device = CanId::Device(frame.Id());
            const int32_t counts = qFromLittleEndian<int32_t>(frame.frame.data) & 0x7FFFFFFF;
            double inches = 0;
            Motion::CountsToInches(device, counts, &inches);
            moves.append({device, qRound(inches * 100)});
        }
        return moves;
    }

    // Ink used on the chip in `board`, `channel`, in thousandths of a millilitre.
    uint32_t InkUsed(int board, int channel) const
    {
        const SimInkSlotBoard& inkSlots = board == 0 ? printer.inkSlots0 : printer.inkSlots1;
        const QByteArray image = inkSlots.ChipImage(channel);
        return CartridgeChip::Get32(reinterpret_cast<const uint8_t*>(image.constData()),
                                    CartridgeChip::INK_USED);
    }

    static inline const QVector<CarriageHead> HEADS = {{"White1", "white", 1, 8, 0.5},
                                                       {"Cyan", "cyan", 2, 10, 0.5},
                                                       {"Black", "black", 3, 13, 0.5}};

    SimPrinter printer;
    std::unique_ptr<Carriage> carriage;
    std::unique_ptr<Motion> carriageMotion;
    std::unique_ptr<Motion> tableMotion;
    std::unique_ptr<MStation> station;
    std::unique_ptr<CartridgeManager> cartridges;
};
