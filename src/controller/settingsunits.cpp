/*
 * Ties storage units to fields of the live settings through typed pointers, so that loading and
 * storing pick the storage call by the field's type. Two lists give the units in loading order,
 * split at the point where the caller sets the host name; LoadUnit and StoreUnit then handle one
 * entry at a time. The entries point into the config passed in, so it must outlive them.
 */
#include "controller/settingsunits.h"

#include "core/appsettings.h"
#include "core/storage.h"

namespace {

// Merges several lambdas into one callable whose overloads std::visit picks from by pointer type;
// a variant type that no handler takes fails to compile.
template <class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
// Deduces the base types from the lambdas in the braces, which C++17 needs spelled out for an
// aggregate.
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

// The printer number has to stay in this list, because the host name is built from it.
QList<SettingsUnit> UnitsBeforeHostName(APP_SETTINGS_CONFIG& c)
{
    return {
        {APP_SETTINGS_STOREIX_NOOBSTDETECT, &c.OBSTRUCTION_DETECT},
        {APP_SETTINGS_STOREIX_NOWIPEBEFOREPRINT, &c.WIPE_BEFORE_PRINT},
        {APP_SETTINGS_STOREIX_NOAUTOADVANCE, &c.AUTO_ADVANCE_TO_NEW_JOB},
        {APP_SETTINGS_STOREIX_JOBWAITFORSAVE, &c.JOB_TRANSFER_WAITFORSAVE},
        {APP_SETTINGS_STOREIX_AUTOHEADCLEAN, &c.AUTO_HEADCLEAN.day},
        {APP_SETTINGS_STOREIX_WIPEAFTERPRINT, &c.WIPE_AFTER_N_PRINT},
        {APP_SETTINGS_STOREIX_CAPPRINTHEADDELAY, &c.CAP_PRINT_HEADS_DELAY_IN_SECONDS},
        {APP_SETTINGS_STOREIX_EXHAUSTFANMODE, &c.EXHAUST_FAN_MODE},
        {APP_SETTINGS_STOREIX_EXHAUSTFANOFFDELAY, &c.EXHAUST_FAN_OFF_DELAY},
        {APP_SETTINGS_STOREIX_LANGUAGE, &c.LANGUAGE_CODE},
        {APP_SETTINGS_STOREIX_NETWORKMODE, &c.ETHERNET_MODE},
        {APP_SETTINGS_STOREIX_NETWORKIP, &c.ETHERNET_STATICIP},
        {APP_SETTINGS_STOREIX_NETWORKMASK, &c.ETHERNET_STATICMASK},
        {APP_SETTINGS_STOREIX_GATEWAY, &c.ETHERNET_GATEWAY},
        {APP_SETTINGS_STOREIX_PRINTERNUMER, &c.PRINTER_NUMBER},
    };
}

// The display brightness is in neither list: LoadSettings reads that unit itself, as it also has
// to set the LCD.
QList<SettingsUnit> UnitsAfterHostName(APP_SETTINGS_CONFIG& c)
{
    return {
        {APP_SETTINGS_STOREIX_MAXJOBSTORAGE, &c.JOB_TRANSFER_STORAGELIMIT},
        {APP_SETTINGS_STOREIX_VOLTAGECHECK, &c.PREPRINT_VOLTAGE_CHECK},
        {APP_SETTINGS_STOREIX_COLORCHECK, &c.PREPRINT_HEAD_CHECK_COLOR},
        {APP_SETTINGS_STOREIX_WHITECHECK, &c.PREPRINT_HEAD_CHECK_WHITE},
        {APP_SETTINGS_STOREIX_CALXSTARTPOS, &c.CALIBRATION_X_START_POS},
        {APP_SETTINGS_STOREIX_CALHOMEPOS, &c.CALIBRATION_HOME_POS},
        {APP_SETTINGS_STOREIX_CALTABLEFEEDFACTOR, &c.CALIBRATION_TABLE_FEED_FACTOR},
        {APP_SETTINGS_STOREIX_CALRIGHTLEFTADJUST, &c.CALIBRATION_RIGHT_LEFT_ADJUSTMENT},
        {APP_SETTINGS_STOREIX_CMYKAUTOHEADCLEAN, &c.CMYK_AUTO_HEAD_CLEAN},
        {APP_SETTINGS_STOREIX_WHITEAUTOHEADCLEAN, &c.WHITE_AUTO_HEAD_CLEAN},
    };
}

bool LoadUnit(Storage& storage, const SettingsUnit& unit)
{
    return std::visit(Overloaded{
                          [&](bool* field) { return storage.getBoolUnit(unit.id, *field); },
                          [&](int* field) { return storage.getIntUnit(unit.id, *field); },
                          [&](double* field) { return storage.getDoubleUnit(unit.id, *field); },
                          [&](QString* field) { return storage.getQStrUnit(unit.id, *field); },
                      },
                      unit.field);
}

void StoreUnit(Storage& storage, const SettingsUnit& unit)
{
    // A new field type needs a handler both here and in LoadUnit.
    std::visit(Overloaded{
                   [&](bool* field) { storage.storeBoolUnit(unit.id, *field); },
                   [&](int* field) { storage.storeIntUnit(unit.id, *field); },
                   [&](double* field) { storage.storeDoubleUnit(unit.id, *field); },
                   [&](QString* field) { storage.storeQStrUnit(unit.id, *field); },
               },
               unit.field);
}
