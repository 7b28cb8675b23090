#pragma once

#include "platform/clock.h"
#include "sim/firmwarefile.h"
#include "sim/simbootloader.h"
#include "simcanrig.h"
#include "testsupport.h"

#include <QFile>
#include <algorithm>

// The simulated bus in strict mode with the boot loaders of groups 2, 3 and 4 and a bus
// object connected to it. Boards: carriage motion (group 2 device 1, pages of 1024),
// two ink-slot controllers (group 3 devices 0 and 1, pages of 512), a maintenance
// station with an old boot loader (group 3 device 13), a power board with an old boot
// loader (group 4 device 1).
struct BootRig : SimBusRig
{
    BootRig()
    {
        Clock::SetScale(0.05);
        motion.AddBoard(1, MotionTarget());
        ink.AddBoard(0, InkTarget());
        ink.AddBoard(1, InkTarget());
        SimBootLoader::Target station = InkTarget();
        station.mcuCode = 1;
        station.blVersionHigh = 1;
        station.blVersionLow = 9;
        ink.AddBoard(13, station);
        SimBootLoader::Target power = InkTarget();
        power.mcuCode = 5;
        power.blVersionHigh = 1;
        this->power.AddBoard(1, power);
        bus.SetStrict(true);
        Connect({&motion, &ink, &this->power});
    }
    ~BootRig() { Disconnect(); }

    static SimBootLoader::Target InkTarget()
    {
        SimBootLoader::Target target;
        target.mcuCode = 2;
        return target; // pages of 512, application 0x1000 to 0x20fff
    }
    static SimBootLoader::Target MotionTarget()
    {
        SimBootLoader::Target target;
        target.mcuCode = 6;
        target.pageSizeCode = 2;
        target.appStart = 0x2000;
        target.appEnd = 0x3FFFF;
        return target;
    }
    // A firmware image that fits the ink-slot controllers, and one for the motion board.
    static FirmwareFile::Image InkImage(int length = 0x1000)
    {
        FirmwareFile::Image image;
        image.length = length;
        return image;
    }
    static FirmwareFile::Image MotionImage(int length = 0x1000)
    {
        FirmwareFile::Image image;
        image.mcuCode = 6;
        image.pageSizeCode = 2;
        image.start = 0x2000;
        image.end = 0x3FFFF;
        image.device = 1;
        image.length = length;
        return image;
    }

    static QString WriteHex(const QByteArray& text, const QString& name = "firmware.hex")
    {
        const QString path = TestSupport::Root() + "/" + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0)
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    static QString WriteHex(const FirmwareFile::Image& image)
    {
        return WriteHex(FirmwareFile::Hex(image));
    }

    // True when the board's flash holds `image` wherever the file wrote.
    static bool Holds(const QByteArray& flash, const FirmwareFile::Image& image)
    {
        const auto contents = FirmwareFile::Contents(image);
        for (auto part = contents.begin(); part != contents.end(); ++part) {
            if (flash.mid(int(part.key()), part.value().size()) != part.value())
                return false;
        }
        return true;
    }

    // Waits until the boot loaders have handled `count` reset frames in all.
    bool AwaitResets(int count)
    {
        const bool seen = bus.WaitFor(
            [count](const std::vector<SimFrame>& log) {
                return std::count_if(log.begin(), log.end(), [](const SimFrame& frame) {
                           return frame.source == SimFrame::Source::Client && frame.Length() == 8 &&
                                  frame.frame.data[0] == 0x98;
                       }) >= count;
            },
            2000);
        bus.Call([] {}); // the frame is logged before the boards see it
        return seen;
    }

    SimBootLoader motion{2};
    SimBootLoader ink{3};
    SimBootLoader power{4};
};
