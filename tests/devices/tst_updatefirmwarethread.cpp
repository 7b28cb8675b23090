/*
 * Runs UpdateFirmwareThread against simulated boards with boot loaders and checks what a log
 * window would show. Each test writes a hex file, builds the thread and then a Window connected to
 * its signals, and lets Run start it and wait. The signals are queued to the main thread, so
 * Window's lists are complete only after Run has processed events. The rig is new for each test.
 */
#include "bootrig.h"
#include "core/appsettings.h"
#include "devices/updatefirmwarethread.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// One line of the log window: the text and its colour (empty for a plain line).
using Line = QPair<QString, QString>;

// Stands in for the log window: a receiver on the main thread.
struct Window
{
    // Connect before the thread starts, or early lines are lost. The receiver is the context
    // object and lives on the main thread, so the lists are touched only there. The lambdas hold
    // this, so a Window has to stay where it was built.
    explicit Window(UpdateFirmwareThread& thread)
    {
        // UpdateStatus has two overloads, with and without a colour; QOverload picks one for each
        // connection.
        QObject::connect(&thread, QOverload<QString>::of(&UpdateFirmwareThread::UpdateStatus),
                         &receiver, [this](const QString& text) {
                             lines.append({text, QString()});
                         });
        QObject::connect(&thread,
                         QOverload<QString, QString>::of(&UpdateFirmwareThread::UpdateStatus),
                         &receiver, [this](const QString& text, const QString& colour) {
                             lines.append({text, colour});
                         });
        QObject::connect(&thread, &UpdateFirmwareThread::UpdateDone, &receiver,
                         [this](int result, bool restart) {
                             done.append({result, restart});
                         });
    }
    QObject receiver;
    QList<Line> lines;
    QList<QPair<int, bool>> done;
};

// Starts the thread and waits until it has ended and its queued signals arrived.
bool Run(UpdateFirmwareThread& thread, Window& window)
{
    thread.start();
    // The main thread is blocked here, so nothing reaches the window until the events are
    // processed below.
    if (!thread.wait(20000))
        return false;
    // Queued lines from the downloader come through the event loop.
    QCoreApplication::processEvents();
    // Exactly one UpdateDone must have come; none or two both count as failure.
    return window.done.size() == 1;
}

} // namespace

class TestUpdateFirmwareThread : public QObject
{
    Q_OBJECT

private slots:
    void init() { rig = std::make_unique<BootRig>(); }
    void cleanup() { rig.reset(); }

    void update_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("device");
        QTest::addColumn<bool>("restartNeeded");
        QTest::addColumn<bool>("readback");
        QTest::newRow("ink-slot controller") << 3 << 0 << false << false;
        // Unlike the ink-slot controller, this board asks for a restart and has its flash read
        // back.
        QTest::newRow("motion board, read back") << 2 << 1 << true << true;
    }

    void update()
    {
        QFETCH(int, group);
        QFETCH(int, device);
        QFETCH(bool, restartNeeded);
        QFETCH(bool, readback);
        QString file =
            BootRig::WriteHex(group == 2 ? BootRig::MotionImage(16) : BootRig::InkImage(16));
        UpdateFirmwareThread thread(group, device, file, false, rig->can.get());
        Window window(thread);
        QVERIFY(Run(thread, window));
        QCOMPARE(window.done, (QList<QPair<int, bool>>{{0, restartNeeded}}));
        QCOMPARE(window.lines.first(), Line("Open hex file", QString()));
        QCOMPARE(window.lines.last(), Line("Firmware update done", QString()));
        // Compared with the flag rather than just looked for, so the line must also be absent when
        // no read back is expected.
        QCOMPARE(window.lines.contains(Line("Read back verify OK", "green")), readback);
        QVERIFY(!thread.IsOldBootloader());
    }

    void failedEntryAsksForShutdown()
    {
        rig->ink.SetRefuseEnter(true);
        QString file = BootRig::WriteHex(BootRig::InkImage(16));
        UpdateFirmwareThread thread(3, 0, file, false, rig->can.get());
        Window window(thread);
        QVERIFY(Run(thread, window));
        // The same board needs no restart after a good update, but a failed entry into the boot
        // loader asks for one.
        QCOMPARE(window.done, (QList<QPair<int, bool>>{{BootLoader::ERR_TGT_BL_MODE, true}}));
        QCOMPARE(window.lines.last(), Line("\nPress Close to Shutdown...", QString()));
        QVERIFY(thread.IsOldBootloader());
    }

    void oldPowerBoardBootLoader()
    {
        // Makes group 4, device 1 the power controller.
        AppSettings::Config().CAN_DEVICE_INDEX.POWER_CONTROLLER = 1;
        FirmwareFile::Image image = BootRig::InkImage(16);
        // The ink-slot image is reused with another mcuCode rather than building a separate one.
        image.mcuCode = 5;
        QString file = BootRig::WriteHex(image);
        UpdateFirmwareThread thread(4, 1, file, false, rig->can.get());
        Window window(thread);
        QVERIFY(Run(thread, window));
        // The update itself succeeds with result 0; the restart flag goes with the red lines about
        // the back switch.
        QCOMPARE(window.done, (QList<QPair<int, bool>>{{0, true}}));
        QCOMPARE(window.lines.mid(window.lines.size() - 4),
                 (QList<Line>{{"Firmware update done", QString()},
                              {"*** YOU MUST TURN OFF AND ON", "red"},
                              {"*** BACK SWITCH AFTER SHUTDOWN.", "red"},
                              {"\nPress Close to Shutdown...", QString()}}));
    }

    void waitsWhileTheBusIsBusy()
    {
        // Ends the run soon after the file is opened; only the lines before that matter here.
        rig->ink.SetRefuseEnter(true);
        QString file = BootRig::WriteHex(BootRig::InkImage(16));
        UpdateFirmwareThread thread(3, 0, file, true, rig->can.get());
        int asks = 0;
        connect(
            &thread, &UpdateFirmwareThread::CheckCartridgeInProcess, this,
            [&](bool& busy) { busy = ++asks < 3; }, Qt::DirectConnection);
        Window window(thread);
        QVERIFY(Run(thread, window));
        // Asks one and two are answered busy, the third free, which gives two waiting lines before
        // the file is opened.
        QCOMPARE(asks, 3);
        QCOMPARE(window.lines.mid(0, 3), (QList<Line>{{"Waiting for CAN bus ...\n", QString()},
                                                      {"Waiting for CAN bus ...\n", QString()},
                                                      {"Open hex file", QString()}}));
    }

    void copy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<int>("result");
        QTest::newRow("copied") << "board.hex" << true << 0;
        // A name with leading dashes must be copied as a file, not taken as an option.
        QTest::newRow("name like an option") << "--help" << true << 0;
        QTest::newRow("missing file") << "" << true << 1;
        QTest::newRow("no firmware folder") << "board.hex" << false << 1;
    }

    void copy()
    {
        QFETCH(QString, name);
        QFETCH(bool, folderExists);
        QFETCH(int, result);
        const QString folder = TestSupport::Root() + "/usr/firmware";
        // Removes what an earlier row left, so a file found there was copied by this one.
        QDir(folder).removeRecursively();
        if (folderExists)
            QVERIFY(QDir().mkpath(folder));
        QString file = name.isEmpty() ? TestSupport::Root() + "/absent.hex"
                                      : BootRig::WriteHex("firmware bytes", name);
        // Group and device -1 select copying the file instead of programming a board.
        UpdateFirmwareThread thread(-1, -1, file, false, rig->can.get());
        Window window(thread);
        QVERIFY(Run(thread, window));
        QCOMPARE(window.lines, QList<Line>({{"Copying firmware ...", QString()}}));
        // A restart is asked for whether or not the copy worked.
        QCOMPARE(window.done, (QList<QPair<int, bool>>{{result, true}}));
        if (result == 0)
            QCOMPARE(TestSupport::ReadRootFile("/usr/firmware/" + name),
                     QByteArray("firmware bytes"));
        // Copying puts nothing on the CAN bus.
        QCOMPARE(rig->FramesFromClient(), 0);
    }

private:
    std::unique_ptr<BootRig> rig;
};

QTEST_GUILESS_MAIN(TestUpdateFirmwareThread)
#include "tst_updatefirmwarethread.moc"
