// Waveform file generation from the menu, and the calibration threads' boxes.
#include "controller/work.h"
#include "core/logger.h"
#include "core/menuaction.h"
#include "devices/headconfiguration.h"
#include "operations/calibrationfolder.h"
#include "operations/calibrationthread.h"
#include "operations/waveformgeneration.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "widgets/messagebox.h"

// Runs the generation and turns its outcome into boxes. The two early results each end with an
// information box; Generated alone goes on to the skipped heads, so a run that left heads out ends
// with a warning naming them and a complete run ends without a box.
void Work::GenerateWaveforms()
{
    CalibrationFolder(SysRoot::AppDir()).Recover();
    const WaveformGeneration::Outcome outcome =
        WaveformGeneration::Run(*headConfig, SysRoot::AppDir());
    switch (outcome.result) {
    case WaveformGeneration::Result::NoDropModeFolders:
        MessageBox::information(FindParent(), tr("Error"), tr("Waveform files missing!"));
        return;
    case WaveformGeneration::Result::NoCalibrationFiles:
        logger() << Logger::event(tr("No calibration files found!"));
        MessageBox::information(FindParent(), tr("Error"),
                                tr("No calibration files found!") + "\n\n" +
                                    tr("Please do head voltage calibration first."));
        return;
    case WaveformGeneration::Result::Generated:
        break;
    }
    if (outcome.skippedHeads.isEmpty())
        return;
    const QString heads = outcome.skippedHeads.join(QStringLiteral(", "));
    logger() << Logger::event(tr("Waveforms not generated for %1: no answer from the head drive "
                                 "board")
                                  .arg(heads));
    MessageBox::warning(FindParent(), tr("Error"),
                        tr("No answer from the head drive board of %1: its waveforms were not "
                           "changed.")
                            .arg(heads));
}

// The caller gets a thread that is connected but not started. No pointer to it is kept here, so
// its start and its end are up to the caller.
CalibrationThread* Work::NewCalibrationThread()
{
    auto* thread = new CalibrationThread(carriage.get(), headConfig.get());
    // The blocking connection holds the worker until ShowWorkerBox returns, that is, until the
    // user has closed the box. The signal must come from a thread other than the one this object
    // lives in, or the wait would lock up.
    connect(thread, &CalibrationThread::boxRequested, this, &Work::ShowWorkerBox,
            Qt::BlockingQueuedConnection);
    return thread;
}

// Runs in this object's thread, not in the worker that asked, because widgets belong to the GUI
// thread.
void Work::ShowWorkerBox(bool warning, const QString& title, const QString& text)
{
    if (warning)
        MessageBox::warning(nullptr, title, text);
    else
        MessageBox::information(nullptr, title, text);
}

// The lambdas capture nothing and get the Work object as an argument, so the entries hold no
// pointer to an instance.
QVector<Work::MenuActionEntry> Work::WaveformActions()
{
    return {
        {CALIBRATE_HEAD_VOLTAGE,
         [](Work& w, const MenuActionRequest&) { w.CalibrateHeadVoltage(); }},
        {GENERATE_WAVEFORM, [](Work& w, const MenuActionRequest&) { w.GenerateWaveforms(); }},
    };
}

// Repeats the calibration until the voltages pass or the user stops retrying. Both ways out lead
// to GenerateWaveforms, so choosing Close ends the calibration but not the generation.
void Work::CalibrateHeadVoltage()
{
    for (;;) {
        StartCalibrateThread(false);
        // Declared inside the loop, so a retry does not show the failures of the pass before.
        QString failures;
        if (headConfig->CheckVoltages(failures, HeadConfiguration::CHECK_ALL))
            break;
        const QString title = tr("Head voltages out of tolerance");
        logger() << Logger::event(title + ": " + failures);
        SysLog(LOG_DEBUG, "%s %s", "Head voltages out of tolerance",
               failures.toLocal8Bit().constData());
        if (MessageBox::critical(FindParent(), title, failures,
                                 QMessageBox::Retry | QMessageBox::Close,
                                 QMessageBox::Retry) != QMessageBox::Retry)
            break;
    }
    GenerateWaveforms();
}
