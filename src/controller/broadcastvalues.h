#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The values the boards broadcast on the CAN bus (clock, lifetime print count, serial
// number, product code), read from a control request's data. Any frame can carry them,
// so each is checked before the controller acts on it: nullopt when it does not hold.
namespace BroadcastValues {

struct Clock
{
    int year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
};

// Characters of the serial number the storage keeps.
constexpr int SERIAL_CHARS = 15;
// A serial number longer than this starts with the product code.
constexpr int SERIAL_BODY_CHARS = 8;
constexpr int PRODUCT_CODE_CHARS = 3;

// The year as 2 bytes, low byte first, then month, day, hour, minute, second; a
// plausible date (DateTime::IsPlausible).
std::optional<Clock> ClockOf(const QByteArray& data);

// 4 bytes, most significant first, unsigned.
std::optional<quint32> LifetimeCountOf(const QByteArray& data);

// The text up to the first zero byte: printable ASCII, not empty.
std::optional<QString> TextOf(const QByteArray& data);

// The serial number with `serial` after the product code of `current` (its first three
// characters when it is longer than eight), cut to what the storage keeps.
QString WithSerial(const QString& current, const QString& serial);
// The serial number with `code` before the serial of `current` (its last eight characters
// when it is longer than eight), cut to what the storage keeps.
QString WithProductCode(const QString& current, const QString& code);

} // namespace BroadcastValues
