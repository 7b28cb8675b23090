/*
 * Measures each head's voltage over a range of DAC levels, writes one table per head and generates
 * waveforms from the installed set. In run, ReadTables fills the tables in head order, and Install
 * follows only if the readings passed and the tables were written. Failures reach the user through
 * boxRequested. GenerateWaveform settles an unfinished folder swap itself, so it does not depend
 * on run having done so.
 */
#include "operations/calibrationthread.h"

#include "devices/carriage.h"
#include "devices/esdcan.h"
#include "devices/headconfiguration.h"
#include "devices/headdriveboard.h"
#include "operations/calibrationfolder.h"
#include "operations/waveformgeneration.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"

#include <QVector>
#include <memory>
#include <vector>

namespace {

// Owns the connection to one head's board; `odd` selects which of the board's two voltages belongs
// to this head.
struct HeadProbe
{
    QString id;
    std::unique_ptr<HeadDriveBoard> board;
    bool odd = false;

    bool Read(double& volts) const
    {
        return odd ? board->GetOddVoltage(volts) : board->GetEvenVoltage(volts);
    }
};

// Every volt value of a table above the one before it.
bool Rises(const QVector<double>& volts)
{
    // The negated comparison also rejects equal volts and NaN: 10, 12, 12 fails at the third
    // value. A table with fewer than two values passes.
    for (int i = 1; i < volts.size(); ++i)
        if (!(volts[i] > volts[i - 1]))
            return false;
    return true;
}

} // namespace

CalibrationThread::CalibrationThread(Carriage* carriage, HeadConfiguration* headConfig)
    : carriage(carriage), headConfig(headConfig)
{
}

void CalibrationThread::GenerateWaveform()
{
    // A swap cut short can leave only the backup folder, and the tables would then seem to be
    // missing.
    CalibrationFolder(SysRoot::AppDir()).Recover();
    const WaveformGeneration::Outcome outcome =
        WaveformGeneration::Run(*headConfig, SysRoot::AppDir());
    switch (outcome.result) {
    case WaveformGeneration::Result::NoDropModeFolders:
        emit boxRequested(false, QStringLiteral("Error"),
                          QStringLiteral("Waveform files missing!"));
        return;
    case WaveformGeneration::Result::NoCalibrationFiles:
        emit boxRequested(false, QStringLiteral("Error"),
                          QStringLiteral("No calibration files found!\n\n"
                                         "Please do head voltage calibration first."));
        return;
    case WaveformGeneration::Result::Generated:
        break;
    }
    // Skipped heads do not stop the others: this box comes after the remaining waveforms were
    // generated.
    if (!outcome.skippedHeads.isEmpty())
        emit boxRequested(true, QStringLiteral("Error"),
                          QStringLiteral("No answer from the head drive board of %1: "
                                         "its waveforms were not changed.")
                              .arg(outcome.skippedHeads.join(QStringLiteral(", "))));
}

bool CalibrationThread::ReadTables(QVector<QByteArray>& tables)
{
    std::vector<HeadProbe> probes;
    // Probes are added in head index order, because run pairs table i with the id of head i.
    for (int i = 0; i < headConfig->headCount(); ++i) {
        const HeadElement& head = *headConfig->FindByIndex(i);
        probes.push_back(
            {head.id, std::make_unique<HeadDriveBoard>(head.CANAddress), head.OnOddSide()});
    }
    tables = QVector<QByteArray>(int(probes.size()));
    QVector<QVector<double>> volts(int(probes.size()));
    bool failed = false;
    double last = HeadDriveBoard::NO_VOLTAGE;
    for (int level = FIRST_LEVEL; level <= LAST_LEVEL; level += LEVEL_STEP) {
        // The new level has to be sent and given time to settle before the heads fire and are
        // read, or the volts could belong to the level before.
        carriage->SetRampWaveform(level);
        carriage->SendWaveform();
        Clock::SleepMs(WAVEFORM_SETTLE_MS);
        carriage->ImageReset();
        carriage->SendNullSwath();
        carriage->TimeFire(FIRE_MS);
        for (size_t i = 0; i < probes.size(); ++i) {
            // After the first failure no board is read again; later rows just repeat `last`, and
            // the false result keeps these tables from being installed. Writing the test as !(last
            // > 0.0) rejects NaN along with zero and negative volts.
            if (!failed && (!probes[i].Read(last) || !(last > 0.0))) {
                failed = true;
                SysLog(LOG_ERR, "calibration: head %s read %g V at DAC %d\n",
                       probes[i].id.toLocal8Bit().constData(), last, level);
            }
            volts[int(i)].append(last);
            // One row per level, so level 100 at 12.5 V becomes "100=12.5". %g keeps six
            // significant digits, while Rises checks the full values.
            tables[int(i)] += QString::asprintf("%d=%g\n", level, last).toLatin1();
        }
    }
    for (size_t i = 0; i < probes.size() && !failed; ++i) {
        if (!Rises(volts[int(i)])) {
            failed = true;
            SysLog(LOG_ERR, "calibration: the volts of head %s do not rise\n",
                   probes[i].id.toLocal8Bit().constData());
        }
    }
    return !failed;
}

void CalibrationThread::Fail(const char* why)
{
    SysLog(LOG_ERR, "head-voltage calibration failed: %s\n", why);
    emit boxRequested(true, QStringLiteral("Calibration Failed"),
                      QStringLiteral("Failed to calibrate head drive board voltage!"));
}

void CalibrationThread::run()
{
    // Cleared first, so each early return below reports a failed calibration.
    succeeded = false;
    if (!ESDCAN::IsCanPresent() || carriage->IsNoHardware()) {
        Fail("no head drive boards or carriage to calibrate");
        return;
    }
    CalibrationFolder folder(SysRoot::AppDir());
    folder.Recover();
    if (!folder.PrepareNew()) {
        Fail("cannot prepare calibration_new");
        return;
    }
    carriage->StopAmp();
    carriage->ImageReset();
    carriage->EnableAmp(true);
    Clock::SleepMs(AMP_SETTLE_MS);
    QVector<QByteArray> tables;
    const bool read = ReadTables(tables);
    bool written = true;
    // WriteNew stands before `&& written`, so every table is tried even after one fails. Tables
    // from a failed reading are written too, but stay in the new folder, which the next PrepareNew
    // empties.
    for (int i = 0; i < tables.size(); ++i)
        written = folder.WriteNew(headConfig->FindByIndex(i)->id, tables[i]) && written;
    // Stopped before the results are judged, so neither failure return below leaves the amplifier
    // on.
    carriage->StopAmp();
    if (!read) {
        Fail("a head's voltage could not be read");
        return;
    }
    if (!written || !folder.Install()) {
        Fail("the new tables could not be put in place");
        return;
    }
    GenerateWaveform();
    Command sync;
    sync.program = QStringLiteral("/bin/sync");
    // Flushes the new tables and waveforms to the disk before the amplifier is started again.
    CommandRunner::Instance().Run(sync);
    carriage->StartAmp();
    // Speaks for the calibration alone: GenerateWaveform returns no result and reports its own
    // problems in boxes.
    succeeded = true;
}
