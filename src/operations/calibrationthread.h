#pragma once

#include <QString>
#include <QThread>
#include <atomic>

class Carriage;
class HeadConfiguration;

// The head-voltage calibration: drives every head with waveforms that ramp up to DAC
// levels 10, 60, ... 810 and hold them, reads each head's voltage back from its drive
// board and keeps one table per head ("%d=%g" lines) in "calibration" of the application
// folder; then regenerates the waveform files. A failed calibration (a board that does
// not answer, a voltage of 0 V or below, volts that do not rise, no hardware) leaves the
// old tables and waveforms in force and the amplifier off.
class CalibrationThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int FIRST_LEVEL = 10;
    static constexpr int LEVEL_STEP = 50;
    static constexpr int LAST_LEVEL = 810;
    static constexpr int AMP_SETTLE_MS = 1000;
    static constexpr int WAVEFORM_SETTLE_MS = 500;
    static constexpr int FIRE_MS = 200;

    CalibrationThread(Carriage* carriage, HeadConfiguration* headConfig);

    bool Succeeded() const { return succeeded.load(); }

    // Regenerates the waveform files; its boxes go through boxRequested.
    void GenerateWaveform();

signals:
    // A box for the operator, made on the main thread. Connect it with
    // Qt::BlockingQueuedConnection: the thread then waits until the box is closed.
    void boxRequested(bool warning, const QString& title, const QString& text);

protected:
    void run() override;

private:
    // Reads all levels into one table per head; false when a reading failed.
    bool ReadTables(QVector<QByteArray>& tables);
    void Fail(const char* why);

    Carriage* carriage;
    HeadConfiguration* headConfig;
    std::atomic<bool> succeeded{false};
};
