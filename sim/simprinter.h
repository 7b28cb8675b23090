#pragma once

#include "sim/machine.h"
#include "sim/simbootloader.h"
#include "sim/simbus.h"
#include "sim/simfpga.h"
#include "sim/simheaddriveboard.h"
#include "sim/siminkslotboard.h"
#include "sim/simmaintenancestation.h"
#include "sim/simmotionboard.h"
#include "sim/simpanel.h"
#include "sim/simpowerboard.h"
#include "sim/simsystemboard.h"

#include <QString>
#include <memory>
#include <vector>

class SimControl;

// The whole simulated printer as the default settings address it: motion boards,
// maintenance station (unit 1 fitted), ink-slot boards with a full cartridge in every
// slot, power board, head drive boards, boot loaders, system broadcasts, the carriage's
// FPGA and the front panel, coupled through one machine model. Served under the platform
// root, at the paths the printer program opens; devsim runs one, tests make one in-process.
class SimPrinter
{
public:
    static constexpr int CARRIAGE_DEVICE = 1;
    static constexpr int TABLE_DEVICE = 2;
    static constexpr int POWER_DEVICE = 1;
    static constexpr double CARRIAGE_COUNTS_PER_INCH = 2000 / 1.4;
    static constexpr double TABLE_COUNTS_PER_INCH = 2000 / 0.28;
    static constexpr double ENCODER_COUNTS_PER_INCH = 1200.0; // the settings' default
    static constexpr int FIRST_HEAD_BOARD = 8;
    static constexpr int HEAD_BOARDS = 6;

    SimPrinter();
    ~SimPrinter();
    SimPrinter(const SimPrinter&) = delete;
    SimPrinter& operator=(const SimPrinter&) = delete;

    // Lays out what the program probes under the root (the CAN interface, the panel's
    // devices, the frame buffer `screen` pixels large) and serves the bus and the carriage.
    // An error text when that failed.
    QString Serve(QSize screen = SimPanel::DEFAULT_SCREEN);
    // Stops serving and removes the CAN interface again.
    void Withdraw();
    void AddCommands(SimControl& control);
    // Head voltages follow the amplifier and the waveforms the carriage received: the even
    // side of head drive board FIRST_HEAD_BOARD + i drives carriage head i, as the shipped
    // head configuration wires them. Without it every side reads its fixed voltage.
    void CoupleHeadVoltages();

    SimMachine machine; // outlives every board that reads it
    SimBus bus;
    SimSystemBoard system;
    SimFpga fpga;
    SimPanel panel;
    SimMaintenanceStation station0{12};
    SimMaintenanceStation station1{13};
    SimInkSlotBoard inkSlots0{0, 0};
    SimInkSlotBoard inkSlots1{1, 1};
    SimMotionBoard carriage;
    SimMotionBoard table;
    SimPowerBoard power;
    std::vector<std::unique_ptr<SimHeadDriveBoard>> heads;
    std::vector<std::unique_ptr<SimBootLoader>> bootLoaders;

private:
    std::vector<SimBoard*> Boards();
    void CoupleFpga();
    void ConnectHeadDrive();
    void SilenceBoardsInBootLoader();
};
