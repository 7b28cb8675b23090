#pragma once

#include "devices/esdcan.h"
#include "simcanrig.h"

#include <QTest>
#include <initializer_list>
#include <vector>

// A strict simulated bus with the given boards and a bus object connected to it.
struct BoardRig : SimBusRig
{
    explicit BoardRig(std::initializer_list<SimBoard*> boards)
    {
        bus.SetStrict(true);
        Connect(boards);
    }
    ~BoardRig() { Disconnect(); }

    // The data of the last frame the program sent in `log`.
    static QByteArray LastSent(const std::vector<SimFrame>& log)
    {
        for (auto frame = log.rbegin(); frame != log.rend(); ++frame) {
            if (frame->source == SimFrame::Source::Client)
                return frame->Data();
        }
        return {};
    }
};

// The rows of a test of a board that answers wrongly: not at all (`silent`), or with
// every reply one byte short.
inline void SilentOrShortRows()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("silent") << true;
    QTest::newRow("short replies") << false;
}

// Non-hardware mode for the life of the object.
struct NoBus
{
    NoBus() { ESDCAN::SetCanPresentState(false); }
    ~NoBus() { ESDCAN::SetCanPresentState(true); }
};
