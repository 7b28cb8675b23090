/*
 * Checks the lamps, the buzzer and the LCD power switch by what they write to sysfs files under a
 * test root. Where the final state is enough, a test reads the file back; where the sequence of
 * writes counts, FifoTap puts a FIFO in the file's place and records the bytes. The clock scale is
 * 0.01 except where a test needs real delays, and that test lowers it again. Lamps, standby thread
 * and Buttons flags are shared statics, so tests set up the state they depend on.
 */
#include "devices/buttons.h"
#include "devices/led.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "sim/simpanel.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QtTest>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using TestSupport::SysLogCapture;

namespace {

QByteArray Lamp(const char* name)
{
    return TestSupport::ReadRootFile(QString("/sys/class/leds/%1/brightness").arg(name));
}

// Joins the names of the lit lamps in a fixed order, so comparing with one name also proves the
// other two dark, and an empty result means all three are off. The ready lamp is active low: "0"
// means lit. The LCD button's line, miscled4, is not included.
QString Lit()
{
    QStringList lit;
    if (Lamp("miscled1") == "0")
        lit << "ready";
    if (Lamp("miscled2") == "1")
        lit << "ink";
    if (Lamp("miscled3") == "1")
        lit << "storage";
    return lit.join(',');
}

// Replaces a device file by a FIFO and records every byte written to it, in order.
class FifoTap
{
public:
    // The callback runs on the reader thread, after the byte is recorded and with the mutex
    // released, so it may call Bytes(). Anything else it touches is shared between threads.
    explicit FifoTap(
        const QString& absolute, std::function<void(char)> onByte = [](char) {})
        : onByte(std::move(onByte))
    {
        const QByteArray path = QFile::encodeName(SysRoot::Path(absolute));
        // Whatever is at the path, a plain file or the FIFO of an earlier tap, has to go first,
        // because mkfifo fails on an existing name.
        unlink(path.constData());
        mkfifo(path.constData(), 0660);
        // Opened for both directions, a FIFO does not wait for a peer on Linux, and read() sees no
        // end of file when the code under test closes its end. The destructor also needs the write
        // side.
        fd = open(path.constData(), O_RDWR | O_CLOEXEC);
        // Started last, once the descriptor and the members used by Read() are ready.
        reader = std::thread([this] { Read(); });
    }
    // The reader may be blocked in read(), so the flag is set first and one byte then wakes it.
    // The descriptor is closed only after the join, since the reader uses it until then. Bytes
    // still unread are lost, so compare Bytes() while the tap is alive.
    ~FifoTap()
    {
        done = true;
        const char wake = 'x';
        (void)!write(fd, &wake, 1);
        reader.join();
        close(fd);
    }
    QByteArray Bytes() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bytes;
    }

private:
    void Read()
    {
        char c;
        // The flag is tested after the read, so the destructor's wake byte ends the loop without
        // being recorded.
        while (read(fd, &c, 1) == 1 && !done) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                bytes.append(c);
            }
            onByte(c);
        }
    }

    std::function<void(char)> onByte;
    int fd = -1;
    std::atomic<bool> done{false};
    mutable std::mutex mutex;
    QByteArray bytes;
    std::thread reader;
};

} // namespace

class TestLed : public QObject
{
    Q_OBJECT

    SimPanel panel;

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.01);
        QVERIFY(panel.Create());
    }

    void polarity_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("on");
        QTest::newRow("ready") << "miscled1" << QByteArray("0");
        QTest::newRow("ink error") << "miscled2" << QByteArray("1");
        QTest::newRow("storage") << "miscled3" << QByteArray("1");
        QTest::newRow("lcd button") << "miscled4" << QByteArray("1");
    }

    void polarity()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, on);
        const QMap<QString, LED*> lamps = {{"miscled1", &LED::ready()},
                                           {"miscled2", &LED::ink_error()},
                                           {"miscled3", &LED::sd_usb()},
                                           {"miscled4", &LED::lcd_power_button()}};
        LED* lamp = lamps.value(name);
        lamp->On();
        QCOMPARE(Lamp(qPrintable(name)), on);
        lamp->Off();
        QCOMPARE(Lamp(qPrintable(name)), QByteArray(on == "1" ? "0" : "1"));
    }

    void missingLampIsSkipped()
    {
        // Switching a lamp that has no sysfs entry must not create one.
        LED("nolamp", false).On();
        QVERIFY(!QFile::exists(SysRoot::Path("/sys/class/leds/nolamp/brightness")));
    }

    void buzzerSetUp()
    {
        PWM buzzer("buzzer", 1, 1);
        QCOMPARE(TestSupport::ReadRootFile("/sys/class/pwm/pwmchip1/export"), QByteArray("1"));
        const QString channel = "/sys/class/pwm/pwmchip1/pwm1/";
        // The PWM files take nanoseconds: 250000 is 4 kHz, and the duty cycle is half the period.
        // For 3000 Hz the period is 1000000000 / 3000 = 333333 and half of that is 166666,
        // fractions dropped.
        QCOMPARE(TestSupport::ReadRootFile(channel + "period"), QByteArray("250000"));
        QCOMPARE(TestSupport::ReadRootFile(channel + "duty_cycle"), QByteArray("125000"));
        buzzer.SetTone(3000);
        QCOMPARE(TestSupport::ReadRootFile(channel + "period"), QByteArray("333333"));
        QCOMPARE(TestSupport::ReadRootFile(channel + "duty_cycle"), QByteArray("166666"));
        buzzer.On();
        QCOMPARE(TestSupport::ReadRootFile(channel + "enable"), QByteArray("1"));
        buzzer.Off();
        QCOMPARE(TestSupport::ReadRootFile(channel + "enable"), QByteArray("0"));
    }

    void buzzerWithoutChannelStaysSilent_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("error");
        // The rows fail at different stages. Chip 7 cannot be exported at all; chip 2 gets an
        // export file from the test, but no channel files follow from writing to it.
        QTest::newRow("no chip") << 7 << "PWM - Cannot export PWM!";
        QTest::newRow("no channel files")
            << 2 << "PWM - Cannot open duty_cycle/period/enable files!";
    }

    void buzzerWithoutChannelStaysSilent()
    {
        QFETCH(int, chip);
        QFETCH(QString, error);
        TestSupport::WriteRootFile("/sys/class/pwm/pwmchip2/export", {});
        // Stands before the buzzer so that errors logged during its construction are caught too.
        SysLogCapture log;
        PWM buzzer("buzzer", chip, 1);
        buzzer.On();
        buzzer.SetTone(1000);
        QVERIFY(log.Has(error));
        const QString channel = QString("/sys/class/pwm/pwmchip%1/pwm1").arg(chip);
        QVERIFY(!QFile::exists(SysRoot::Path(channel)));
    }

    void blinkPatterns_data()
    {
        QTest::addColumn<int>("onMs");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("offMs");
        QTest::newRow("ready") << 200 << 1 << 0;
        QTest::newRow("waste tank full") << 80 << 2 << 40;
        QTest::newRow("failure") << 200 << 3 << 100;
        QTest::newRow("none") << 200 << 0 << 100;
    }

    // The pattern reaches the enable line in order, from the thread pool, without
    // holding up the caller.
    void blinkPatterns()
    {
        QFETCH(int, onMs);
        QFETCH(int, count);
        QFETCH(int, offMs);
        // The tap comes before the buzzer, so that the buzzer opens the FIFO and not the plain
        // file.
        FifoTap enable("/sys/class/pwm/pwmchip1/pwm1/enable");
        PWM buzzer("buzzer", 1, 1);
        // At real speed a blink() that waited for its pattern would take at least onMs and miss
        // the limit of half that. The scale drops again afterwards so that the pool finishes
        // sooner.
        Clock::SetScale(1);
        QElapsedTimer timer;
        timer.start();
        buzzer.blink(onMs, count, offMs);
        const qint64 returnedAfter = timer.elapsed();
        Clock::SetScale(0.01);
        QVERIFY(returnedAfter < onMs / 2);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(5000));
        // One '1' and one '0' per blink, so a count of 2 gives "1010" and 0 gives nothing. Polled,
        // because the tap's reader can lag behind the pool.
        QTRY_COMPARE(enable.Bytes(), QByteArray("10").repeated(count));
    }

    // Every step of the chase, over two whole cycles.
    void standbyChase()
    {
        LED::StandbySequenceStart();
        LED::StandbySequenceStop();
        QCOMPARE(Lit(), QString());
        // This thread object is never started; calling Step() directly checks each step without
        // any timing. The second cycle shows that the chase wraps from ready back to ink.
        StandbyThread chase;
        for (int step = 0; step < 2 * StandbyThread::CYCLE_STEPS; ++step) {
            chase.Step();
            const int cycle = step % StandbyThread::CYCLE_STEPS;
            const QString expected = cycle < StandbyThread::STORAGE_STEP ? "ink"
                                     : cycle < StandbyThread::READY_STEP ? "storage"
                                                                         : "ready";
            QCOMPARE(Lit(), expected);
        }
    }

    void standbyStopSwitchesLampsOff()
    {
        LED::ready().On();
        LED::sd_usb().On();
        LED::StandbySequenceStart();
        LED::StandbySequenceStop();
        QCOMPARE(Lit(), QString());
        // Not polled: the thread must have ended by the time the stop call returns, or it could
        // light a lamp again afterwards.
        QVERIFY(StandbyThread::Instance().isFinished());
    }

    // In presses, "10" is one press and release. Without a feedback line a single press is sent
    // and its effect is not checked. With one, a lit LCD is left alone, and an LCD that stays dark
    // gets three presses before the failure is logged.
    void pulseLcdPowerSwitch_data()
    {
        QTest::addColumn<bool>("feedback");
        QTest::addColumn<bool>("lcdOn");
        QTest::addColumn<bool>("lcdFollows");
        QTest::addColumn<QByteArray>("presses");
        QTest::addColumn<bool>("failed");
        QTest::newRow("no feedback line") << false << false << false << QByteArray("10") << false;
        QTest::newRow("already on") << true << true << false << QByteArray() << false;
        QTest::newRow("turns on") << true << false << true << QByteArray("10") << false;
        QTest::newRow("never turns on") << true << false << false << QByteArray("101010") << true;
    }

    void pulseLcdPowerSwitch()
    {
        QFETCH(bool, feedback);
        QFETCH(bool, lcdOn);
        QFETCH(bool, lcdFollows);
        QFETCH(QByteArray, presses);
        QFETCH(bool, failed);
        Buttons::feedbackLineExist = feedback;
        Buttons::LcdOn = lcdOn;
        {
            // The LCD switches itself on when its button is let go.
            FifoTap button("/sys/class/leds/miscled4/brightness", [lcdFollows](char c) {
                if (lcdFollows && c == '0')
                    Buttons::LcdOn = true;
            });
            SysLogCapture log;
            // Real time for the LCD to answer between presses.
            Clock::SetScale(lcdFollows ? 1 : 0.01);
            LED::PulseLcdPowerSwitch(true);
            Clock::SetScale(0.01);
            QTRY_COMPARE(button.Bytes(), presses);
            QCOMPARE(log.Has("failed to set lcd 1 != 0\n"), failed);
        }
        // Reset after the block, when the tap has joined its reader; a late '0' could otherwise
        // set LcdOn once more.
        Buttons::feedbackLineExist = false;
        Buttons::LcdOn = false;
    }
};

QTEST_GUILESS_MAIN(TestLed)
#include "tst_led.moc"
