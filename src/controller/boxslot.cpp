/*
 * Ends the held box only after emptying the slot, so done() may re-enter Close.
 */
#include "controller/boxslot.h"

#include "widgets/messagebox.h"

void BoxSlot::Hold(MessageBox* newBox)
{
    Close(0);
    box = newBox;
}

void BoxSlot::Close(int result)
{
    MessageBox* held = box.data();
    box.clear();
    if (!held)
        return;
    held->done(result);
    held->deleteLater();
}
