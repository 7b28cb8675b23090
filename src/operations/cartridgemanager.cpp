/*
 * Holds the printer's cartridges and answers for them by colour. The constructor fills a hash
 * keyed by lower-case colour and two slot arrays that share the same pointers; the hash serves
 * lookups, the arrays give a fixed order. CheckCartridges brings the slots up to date, and the
 * queries report what is held in memory without reading a chip. Checks, bookings and queries take
 * one non-recursive mutex, while helpers such as Find and Book expect the caller to hold it.
 */
#include "operations/cartridgemanager.h"

#include "core/appsettings.h"
#include "core/logger.h"
#include "platform/clock.h"

#include <QCoreApplication>

// The position is the state's value, so the filler at 10 matters: without it OLD VERSION would
// move to 10 and the last entry would be null. The macro only marks the texts; GetStateName
// translates them.
const char* const CartridgeManager::CARTRIDGE_STATE_TEXT[CARTRIDGE_STATE_COUNT] = {
    QT_TRANSLATE_NOOP("CartridgeManager", "GOOD"),
    QT_TRANSLATE_NOOP("CartridgeManager", "INK LOW"),
    QT_TRANSLATE_NOOP("CartridgeManager", "INK VERY LOW"),
    QT_TRANSLATE_NOOP("CartridgeManager", "INK EMPTY"),
    QT_TRANSLATE_NOOP("CartridgeManager", "NOT FOUND"),
    QT_TRANSLATE_NOOP("CartridgeManager", "EXPIRED"),
    QT_TRANSLATE_NOOP("CartridgeManager", "MISMATCH"),
    QT_TRANSLATE_NOOP("CartridgeManager", "BAD CSUM"),
    QT_TRANSLATE_NOOP("CartridgeManager", "COMM FAIL"),
    QT_TRANSLATE_NOOP("CartridgeManager", "EEPROM BUSY"),
    QT_TRANSLATE_NOOP("CartridgeManager", "UNKNOWN"), // no state has the value 10
    QT_TRANSLATE_NOOP("CartridgeManager", "OLD VERSION"),
    QT_TRANSLATE_NOOP("CartridgeManager", "BAD VERSION"),
    QT_TRANSLATE_NOOP("CartridgeManager", "I2C BUS ERROR"),
    QT_TRANSLATE_NOOP("CartridgeManager", "WRITE ERROR"),
    QT_TRANSLATE_NOOP("CartridgeManager", "SAFEMODE"),
    QT_TRANSLATE_NOOP("CartridgeManager", "UNKNOWN"),
};

namespace {

bool IsWhite(const QString& colour)
{
    return colour.contains("white", Qt::CaseInsensitive);
}

} // namespace

// Created at the first call, which has to come after the settings are in place, as the constructor
// reads them once.
CartridgeManager* CartridgeManager::Self()
{
    static CartridgeManager manager;
    return &manager;
}

CartridgeManager::CartridgeManager()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    const int devices[2] = {config.CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_0,
                            config.CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_1};
    for (int board = 0; board < 2; ++board)
        for (int channel = 0; channel < InkSlotController::CHANNELS; ++channel)
            AddCartridge(config.INK_SLOT_CONTROLLER[board].channels[channel].ColorID,
                         devices[board], channel);
}

CartridgeManager::~CartridgeManager()
{
    // The slot arrays point at the same objects and must not be deleted as well.
    qDeleteAll(cartridges);
}

void CartridgeManager::AddCartridge(const QString& colour, int CANDeviceIndex, int channel)
{
    const QString key = colour.toLower();
    // Lookups go by colour, and White1 and white1 are the same key, so a repeat is refused. Its
    // slot stays null, which the slot loops allow for.
    if (cartridges.contains(key)) {
        logger() << Logger::info(QString("Ink slot %1 of board %2 repeats colour %3; slot ignored")
                                     .arg(channel)
                                     .arg(CANDeviceIndex)
                                     .arg(colour));
        return;
    }
    auto* cartridge = new Cartridge(colour, CANDeviceIndex, channel);
    const bool board0 =
        CANDeviceIndex == AppSettings::Config().CAN_DEVICE_INDEX.INK_SLOT_CONTROLLER_0;
    (board0 ? slot0 : slot1)[channel] = cartridge;
    cartridges.insert(key, cartridge);
}

void CartridgeManager::SetOutputs(const CartridgeOutputs& newOutputs)
{
    QMutexLocker locker(&lock);
    outputs = newOutputs;
}

// QHash has no fixed order, so checks, logs and the numbering in XmlCartridgeStates take theirs
// from the slot arrays, board 0 first.
QVector<Cartridge*> CartridgeManager::InSlotOrder() const
{
    QVector<Cartridge*> ordered;
    for (Cartridge* const* board : {slot0, slot1})
        for (int channel = 0; channel < InkSlotController::CHANNELS; ++channel)
            if (board[channel])
                ordered.append(board[channel]);
    return ordered;
}

Cartridge* CartridgeManager::Find(const QString& colour) const
{
    return cartridges.value(colour.toLower());
}

// Goes by the states of the previous check, so it must run before the slots are checked again. A
// null slot rules the board out, which also keeps board[0] valid below. The lock is held during
// the wait and the callback, so queries from other threads wait too, and restartInkSlotBoard must
// not call a locking method of the manager on this thread.
void CartridgeManager::RestartBoardsWithBusErrors()
{
    for (Cartridge* const* board : {slot0, slot1}) {
        bool allBusErrors = true;
        for (int channel = 0; channel < InkSlotController::CHANNELS; ++channel)
            allBusErrors = allBusErrors && board[channel] &&
                           board[channel]->LastState() == CARTRIDGE_BUS_ERROR;
        if (!allBusErrors)
            continue;
        if (outputs.restartInkSlotBoard)
            outputs.restartInkSlotBoard(board[0]->DeviceIndex());
        Clock::SleepMs(BOARD_RESTART_WAIT_MS);
    }
}

bool CartridgeManager::CheckCartridges(bool force)
{
    bool result = true;
    // The lamp is copied under the lock and called after its release, so it may call back into the
    // manager without a deadlock.
    std::function<void(bool)> lamp;
    {
        QMutexLocker locker(&lock);
        RestartBoardsWithBusErrors();
        bool noneFound = true;
        for (Cartridge* cartridge : InSlotOrder()) {
            const CARTRIDGE_STATE state = cartridge->CheckState(force);
            cartridge->DisplayState(&inkStates);
            // No early exit: the remaining slots still need their labels and their ink written
            // back.
            if (state > CARTRIDGE_INK_CRITICAL_LOW)
                result = false;
            if (state != CARTRIDGE_NOT_FOUND)
                noneFound = false;
        }
        lastCheckResultOK = result;
        lastCheckAllCartridgeNotFound = noneFound;
        lamp = outputs.inkErrorLamp;
    }
    if (lamp)
        lamp(!result);
    return result;
}

bool CartridgeManager::IsCartridgesReady()
{
    QMutexLocker locker(&lock);
    return lastCheckResultOK;
}

bool CartridgeManager::IsNoneCartridgeFound()
{
    QMutexLocker locker(&lock);
    return lastCheckAllCartridgeNotFound;
}

void CartridgeManager::Book(const QString& colour, double volumeInML)
{
    if (Cartridge* cartridge = Find(colour))
        cartridge->ConsumeInk(volumeInML);
}

// The amount applies to each colour and is not shared out: Cyan and White1 with 2 mL white and 1
// mL colour book 1 and 2 mL.
void CartridgeManager::ConsumeInk(const QList<QString>& colours, double whiteInkUse,
                                  double colorInkUse)
{
    QMutexLocker locker(&lock);
    for (const QString& colour : colours)
        Book(colour, IsWhite(colour) ? whiteInkUse : colorInkUse);
}

void CartridgeManager::ConsumeInk(double whiteInkUse, double colorInkUse)
{
    QMutexLocker locker(&lock);
    for (Cartridge* cartridge : InSlotOrder())
        cartridge->ConsumeInk(IsWhite(cartridge->Color()) ? whiteInkUse : colorInkUse);
}

// Pairs by position up to the shorter list: three colours with two amounts book the first two.
void CartridgeManager::ConsumeInk(const QList<QString>& colours, const QList<double>& amounts, bool)
{
    QMutexLocker locker(&lock);
    for (int i = 0; i < colours.size() && i < amounts.size(); ++i)
        Book(colours[i], amounts[i]);
}

double CartridgeManager::GetInkPercentage(const QString& colour)
{
    QMutexLocker locker(&lock);
    const Cartridge* cartridge = Find(colour);
    return cartridge ? cartridge->GetInkPercentage() : -1;
}

CARTRIDGE_STATE CartridgeManager::GetInkState(const QString& colour)
{
    QMutexLocker locker(&lock);
    const Cartridge* cartridge = Find(colour);
    return cartridge ? cartridge->LastState() : CARTIDGE_UNKNOWN;
}

// Takes no lock of its own because GetInkState does; holding it here during that call would
// deadlock.
QString CartridgeManager::GetInkStatus(const QString& colour)
{
    return GetStateName(GetInkState(colour));
}

QString CartridgeManager::GetInkExpireDate(const QString& colour)
{
    QMutexLocker locker(&lock);
    const Cartridge* cartridge = Find(colour);
    // The date is invalid until a full chip read has got as far as the expiry.
    if (!cartridge || !cartridge->ExpirationDate().isValid())
        return "n/a";
    return cartridge->ExpirationDate().toString(Qt::TextDate);
}

bool CartridgeManager::GetMfgInfo(const QString& colour, CARTRIDGE_MANUFACTURE_INFO* info)
{
    QMutexLocker locker(&lock);
    const Cartridge* cartridge = Find(colour);
    return cartridge && cartridge->GetMfgInfo(info);
}

QString CartridgeManager::GetStateName(CARTRIDGE_STATE state)
{
    // A value outside the table reads as UNKNOWN instead of running past its end. The context
    // below must match the one the texts were marked with.
    const char* text = state >= 0 && state < CARTRIDGE_STATE_COUNT
                           ? CARTRIDGE_STATE_TEXT[state]
                           : CARTRIDGE_STATE_TEXT[CARTIDGE_UNKNOWN];
    return QCoreApplication::translate("CartridgeManager", text);
}

// The match is exact, unlike Find: Cyan is translated, cyan comes back as given.
QString CartridgeManager::TranslateColor(const QString& colour)
{
    static const char* const colours[] = {
        QT_TR_NOOP("Cyan"),  QT_TR_NOOP("Magenta"), QT_TR_NOOP("Yellow"),
        QT_TR_NOOP("Black"), QT_TR_NOOP("White1"),  QT_TR_NOOP("White2"),
    };
    for (const char* known : colours)
        if (colour == QLatin1String(known))
            return tr(known);
    return colour;
}

QString CartridgeManager::GetInkStatusLabel()
{
    return tr("InkStatus");
}

// The packed struct has the chip's own layout, so it can be handed over as raw bytes.
uint8_t CartridgeManager::GetChipDataChecksum(const CARTRIDGE_DATA_t* data)
{
    return CartridgeChip::Checksum(reinterpret_cast<const uint8_t*>(data));
}

void CartridgeManager::LogCartridgeStates()
{
    QMutexLocker locker(&lock);
    for (Cartridge* cartridge : InSlotOrder())
        cartridge->LogState();
}

QString CartridgeManager::XmlCartridgeStates()
{
    QMutexLocker locker(&lock);
    QString xml;
    int n = 0;
    for (const Cartridge* cartridge : InSlotOrder()) {
        const CARTRIDGE_STATE state = cartridge->LastState();
        const double percent = cartridge->GetInkPercentage();
        // An expired cartridge has a percentage too, but its level is reported as unknown, like a
        // negative percentage.
        const bool levelKnown = state <= CARTRIDGE_INK_EMPTY && percent >= 0;
        // Counts cartridges, not slots, so an ignored slot leaves no gap in the numbers.
        ++n;
        xml += QString("<cartridge%1> color=\"%2\" state=\"%3\" level=\"%4\"</cartridge%1>\n")
                   .arg(n)
                   .arg(cartridge->Color(), CARTRIDGE_STATE_TEXT[state],
                        levelKnown ? QString::number(percent, 'f', 2) : QString("unknown"));
    }
    return xml;
}

// The flags of the last check stay, so IsCartridgesReady still gives that check's answer.
void CartridgeManager::SafeMode()
{
    QMutexLocker locker(&lock);
    for (Cartridge* cartridge : InSlotOrder())
        cartridge->SafeMode();
}
