#pragma once

#include <QEvent>
#include <cstdint>

// The boards' unsolicited broadcasts turned into printer control events: system clock,
// lifetime print count, serial number and product code (group 15, device 1, messages
// 0 to 3). Null for any other frame, for the power board's power-down notice (logged
// and ignored) and for a broadcast whose contents are short or out of range (logged).
QEvent* CanBroadcastEvent(int id, const uint8_t* data, int length);
