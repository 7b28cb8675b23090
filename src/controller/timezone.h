#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The computer's time zone: the zones of the zone table, the zone in force
// ("/etc/timezone") and its change, which also points "/etc/localtime" at the zone's file.
class TimeZone : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* ZONE_FOLDER = "/usr/share/zoneinfo/";
    static constexpr const char* DEFAULT_ZONE = "America/Los_Angeles";

    explicit TimeZone(QObject* parent = nullptr);

    // The third fields of the zone table's entries, sorted; empty without a table.
    static QStringList GetTimeZoneList();
    // The zone in force; DEFAULT_ZONE when none can be read.
    static QString GetTimeZone();

    // Makes `tz` the zone in force, replacing both files atomically. Only a name of the
    // zone table, made of plain name parts, is taken. False when refused.
    static bool ApplyTimeZone(const QString& tz);

public slots:
    // ApplyTimeZone, then TimeZoneChanged when the zone was taken.
    void SetTimeZone(const QString& tz);

signals:
    void TimeZoneChanged(const QString& tz);
};
