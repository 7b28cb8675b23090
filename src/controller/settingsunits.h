#pragma once

#include <QList>
#include <QString>
#include <variant>

struct APP_SETTINGS_CONFIG;
class Storage;

// Ids of the persistent-storage units that hold the settings the operator changed. A unit
// holds the field's own value (the "NO..." names are historical, not inverted).
enum APP_SETTINGS_STOREIX
{
    APP_SETTINGS_STOREIX_NOOBSTDETECT = 1,
    APP_SETTINGS_STOREIX_NOWIPEBEFOREPRINT = 2,
    APP_SETTINGS_STOREIX_NOAUTOADVANCE = 4,
    APP_SETTINGS_STOREIX_AUTOHEADCLEAN = 5,
    APP_SETTINGS_STOREIX_WIPEAFTERPRINT = 6,
    APP_SETTINGS_STOREIX_CAPPRINTHEADDELAY = 7,
    APP_SETTINGS_STOREIX_LANGUAGE = 8,
    APP_SETTINGS_STOREIX_NETWORKMODE = 9,
    APP_SETTINGS_STOREIX_NETWORKIP = 10,
    APP_SETTINGS_STOREIX_NETWORKMASK = 11,
    APP_SETTINGS_STOREIX_GATEWAY = 12,
    APP_SETTINGS_STOREIX_PRINTERNUMER = 13,
    APP_SETTINGS_STOREIX_JOBWAITFORSAVE = 14,
    APP_SETTINGS_STOREIX_MAXJOBSTORAGE = 15,
    APP_SETTINGS_STOREIX_VOLTAGECHECK = 16,
    APP_SETTINGS_STOREIX_COLORCHECK = 17,
    APP_SETTINGS_STOREIX_WHITECHECK = 18,
    APP_SETTINGS_STOREIX_EXHAUSTFANMODE = 19,
    APP_SETTINGS_STOREIX_EXHAUSTFANOFFDELAY = 20,
    APP_SETTINGS_STOREIX_CALXSTARTPOS = 21,
    APP_SETTINGS_STOREIX_CALHOMEPOS = 22,
    APP_SETTINGS_STOREIX_DISPLAYBRIGHTNESS = 23,
    APP_SETTINGS_STOREIX_CALTABLEFEEDFACTOR = 25,
    APP_SETTINGS_STOREIX_CALRIGHTLEFTADJUST = 26,
    APP_SETTINGS_STOREIX_CMYKAUTOHEADCLEAN = 27,
    APP_SETTINGS_STOREIX_WHITEAUTOHEADCLEAN = 28,
};

// One stored setting: its unit id and the settings field it overlays.
struct SettingsUnit
{
    APP_SETTINGS_STOREIX id;
    std::variant<bool*, int*, double*, QString*> field;
};

// The units copied before the host name is set, and after it, in their loading order.
QList<SettingsUnit> UnitsBeforeHostName(APP_SETTINGS_CONFIG& config);
QList<SettingsUnit> UnitsAfterHostName(APP_SETTINGS_CONFIG& config);

// Copies the unit into its field when the storage holds it; true when it did.
bool LoadUnit(Storage& storage, const SettingsUnit& unit);
// Stores the field's current value as its unit.
void StoreUnit(Storage& storage, const SettingsUnit& unit);
