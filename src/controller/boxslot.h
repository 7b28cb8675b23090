#pragma once

#include "widgets/messagebox.h"

#include <QPointer>

// One box the controller keeps open across calls. Each kind of box has its own slot, so
// closing one (a splash's timer) can never close another.
class BoxSlot
{
public:
    BoxSlot() = default;
    BoxSlot(const BoxSlot&) = delete;
    BoxSlot& operator=(const BoxSlot&) = delete;
    ~BoxSlot() { Close(0); }

    // Takes the box over; a box still held is closed first.
    void Hold(MessageBox* box);
    MessageBox* Get() const { return box.data(); }
    bool IsOpen() const { return !box.isNull(); }
    // Ends the held box with `result` and deletes it later; nothing when none is held.
    void Close(int result);

private:
    QPointer<MessageBox> box;
};
