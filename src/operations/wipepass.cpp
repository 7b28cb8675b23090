/*
 * Sends the carriage across the wiper and watches the encoder to tell when it has covered its own
 * length. The deadline comes from the configured length and wiping speed and is scaled by Clock,
 * as the sleeps between polls are.
 */
#include "operations/wipepass.h"

#include "core/appsettings.h"
#include "devices/carriage.h"
#include "devices/motion.h"
#include "platform/clock.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>
#include <cmath>

namespace {

constexpr int LONGEST_TRAVEL_MS = 40000;
constexpr int TRAVEL_MARGIN_MS = 5000;
constexpr int ENCODER_POLL_MS = 10;

// The time the carriage takes to cover its own length at wiping speed, and a margin.
int TravelTimeoutMs()
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    if (config.CARRIAGE_WIPE_HEAD_SPEED <= 0)
        return LONGEST_TRAVEL_MS;
    const double travelMs =
        std::abs(config.CARRIAGE_LENGTH) / config.CARRIAGE_WIPE_HEAD_SPEED * 1000;
    // Length 20 at speed 2 takes 10000 ms, so 15000 with the margin; length 100 would give 55000
    // and is cut to 40000.
    return int(std::min<double>(travelMs + TRAVEL_MARGIN_MS, LONGEST_TRAVEL_MS));
}

} // namespace

WipePass PassCarriageOverWiper(Carriage& carriage, Motion& carriageMotion,
                               const std::function<bool()>& canceled)
{
    const APP_SETTINGS_CONFIG& config = AppSettings::Config();
    // Read before the move is ordered, so that no travel goes uncounted.
    const int start = carriage.GetEncoderPos();
    carriageMotion.SetDestination(float(CARRIAGE_OUT_POS), false);
    const double wipeCounts = std::abs(config.CARRIAGE_LENGTH * config.ENCODER_COUNT_PER_INCH);
    const QDeadlineTimer deadline(Clock::Scaled(TravelTimeoutMs()));
    // The distance is tested first, so a finished pass counts as PASSED even when a cancel or the
    // deadline coincides with it.
    while (std::abs(carriage.GetEncoderPos() - start) < wipeCounts) {
        if (canceled())
            return WipePass::CANCELED;
        if (deadline.hasExpired())
            return WipePass::TIMED_OUT;
        QThread::yieldCurrentThread();
        Clock::SleepMs(ENCODER_POLL_MS);
    }
    return WipePass::PASSED;
}
