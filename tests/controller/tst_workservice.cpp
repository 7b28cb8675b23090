#include "controller/work.h"
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "devices/canid.h"
#include "devices/motion.h"
#include "framewatch.h"
#include "scaledclock.h"
#include "screens/platformverifydialog.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "syslogcapture.h"
#include "testsupport.h"
#include "widgets/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using Platform = SimMaintenanceStation::Platform;

namespace {

// What a box showed: its title and its text.
struct Seen
{
    QString title;
    QString text;
    bool operator==(const Seen& other) const { return title == other.title && text == other.text; }
};

void PressStandard(MessageBox* box, QMessageBox::StandardButton which)
{
    if (QAbstractButton* button = box->button(which))
        button->click();
}

} // namespace

// The service routines the menus start, run by the controller on the simulated printer.
class TestWorkService : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::SysLogCapture> log;

    // Every modal window is recorded as it is shown, however soon it closes, and handed
    // to `policy` once its own event loop runs.
    QList<Seen> seen;
    std::function<void(QWidget*)> policy;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !window || !window->isWindow() ||
            window->windowModality() == Qt::NonModal)
            return false;
        if (auto* box = dynamic_cast<MessageBox*>(window))
            seen.append({box->text(), box->informativeText()});
        else
            seen.append({window->metaObject()->className(), QString()});
        QTimer::singleShot(0, window, [this, window] {
            if (policy && window->isVisible())
                policy(window);
        });
        return false;
    }

    // Presses OK on every box that has it; others are left to close themselves.
    static void AcceptFailures(QWidget* modal)
    {
        if (auto* box = dynamic_cast<MessageBox*>(modal))
            PressStandard(box, QMessageBox::Ok);
    }

    void Run(int code, int info1 = -1) { work->MenuActionEvent(code, info1, -1, -1); }

    // Where the program sent the axis of `device`, in hundredths of an inch, in turn.
    QList<int> Destinations(int device)
    {
        TestSupport::FlushBus();
        QList<int> moves;
        for (const SimFrame& frame : printer->bus.Log()) {
            if (frame.source != SimFrame::Source::Client || CanId::Device(frame.Id()) != device ||
                CanId::Group(frame.Id()) != CanId::GROUP_MOTION ||
                CanId::Message(frame.Id()) != Motion::MSG_SET_DESTINATION)
                continue;
            double inches = 0;
            Motion::CountsToInches(device, qFromLittleEndian<qint32>(frame.frame.data) & 0x7FFFFFFF,
                                   &inches);
            moves.append(qRound(inches * 100));
        }
        return moves;
    }
    QList<int> TableDestinations() { return Destinations(SimPrinter::TABLE_DEVICE); }

    // The steps of a back-down the program sends in `frame`, 0 when it is none.
    static int BackDownSteps(const SimFrame& frame)
    {
        if (frame.source != SimFrame::Source::Client ||
            CanId::Group(frame.Id()) != CanId::GROUP_MOTION ||
            CanId::Message(frame.Id()) != Motion::MSG_Z_AXIS || CanId::Parameter(frame.Id()) != 0)
            return 0;
        return std::max(0, int(qFromLittleEndian<qint32>(frame.frame.data + 4)));
    }

    SimMaintenanceStation::State Station() { return printer->station1.Snapshot(); }

    // The heads capped. The station has no platform sensors: the program waits a settle
    // time after the move, and on a loaded machine the simulated platform may still be
    // rising then.
    bool Capped()
    {
        return QTest::qWaitFor([this] { return Station().platform == Platform::Up; });
    }

    // The station's up and down sensor readings.
    static constexpr int LIMIT_UP = 8;
    static constexpr int LIMIT_DOWN = 9;

    // How often the program asked the station for one reading.
    int SensorRequests(int message)
    {
        const std::vector<SimFrame> log = printer->bus.Log();
        return int(std::count_if(log.begin(), log.end(), [&](const SimFrame& frame) {
            return frame.source == SimFrame::Source::Client &&
                   CanId::Group(frame.Id()) == CanId::GROUP_INK &&
                   CanId::Device(frame.Id()) == printer->station1.Device() &&
                   CanId::Message(frame.Id()) == message;
        }));
    }

    // The table-height search waits on steps the simulated table makes one a millisecond:
    // a slower clock keeps its time-outs well above them on a loaded machine.
    static constexpr double SEARCH_TIME_SCALE = 0.1;

    // The boxes as one text, so that a failed comparison shows what came.
    static QString Shown(const QList<Seen>& boxes)
    {
        QStringList lines;
        for (const Seen& box : boxes)
            lines.append(box.title + ": " + box.text);
        return lines.join(" | ");
    }

    static QString Busy(const QString& first)
    {
        return first + "\n\n" + QStringLiteral("Please wait for it to complete.");
    }

private slots:
    void initTestCase()
    {
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.STANDBY_TIMER_SECS = 36000;
        config.AUTO_CIRCULATION[0].period = config.AUTO_CIRCULATION[1].period = 0;
        config.CMYK_AUTO_HEAD_CLEAN = config.WHITE_AUTO_HEAD_CLEAN = 0;
        QVERIFY(Start());
        qApp->installEventFilter(this);
        settings.Keep();
    }

    void init()
    {
        log.reset();
        log = std::make_unique<TestSupport::SysLogCapture>();
        seen.clear();
        policy = AcceptFailures;
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.ZAXIS_MOTOR_RUN_FREQUENCY = {10000, 10000};
        config.TABLE_AUTO_HEIGHT.upperPosition = 8;
        printer->machine.SetObstructed(false);
        printer->machine.SetGarmentHeight(5000);
        printer->bus.ClearLog();
    }

    void cleanup()
    {
        settings.Restore();
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }

    void cleanupTestCase()
    {
        qApp->removeEventFilter(this);
        log.reset();
        Stop();
    }

    void tableHeight_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("failure"); // empty: none
        QTest::newRow("garment found") << false << QString();
        QTest::newRow("blocked beam")
            << true
            << "Failed.\nMajor obstruction detected or Obstruction Laser is misaligned. Please "
               "clear obstruction or realign laser before retrying.";
    }

    // The box closes when the search ends; a failure is reported after it.
    void tableHeight()
    {
        QFETCH(bool, blocked);
        QFETCH(QString, failure);
        const TestSupport::ScaledClock searchTime(SEARCH_TIME_SCALE);
        printer->machine.SetObstructed(blocked);
        Run(TABLE_AUTO_HEIGHT, 0);
        QList<Seen> expected{{"Table Height Adjustment",
                              Busy("The printer is doing automatic table height adjustment.")}};
        if (!failure.isEmpty())
            expected.append({"Table Height Adjustment", failure});
        QCOMPARE(Shown(seen), Shown(expected));
        QVERIFY(!work->IsAutoTableHeightRunning());
        if (!blocked)
            QVERIFY(printer->machine.TableHeight() < 5000);
    }

    // Cancel during the back-down stops the search at its next step, the quit box shown
    // until then; a second request meanwhile is refused.
    void tableHeightCancelAndSecondRequest()
    {
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.LASER_THRESHOLD = SimMachine::LASER_CLEAR_LEVEL + 1; // never clear
        config.TABLE_AUTO_HEIGHT.highZoneBackdownSteps = 10;
        config.TABLE_AUTO_HEIGHT.lowZoneBackdownSteps = 10;
        // As the first step goes out, the next becomes one that runs down slowly until
        // stopped, its wait at full time; Cancel comes once that step is sent: the search is
        // in it then, whatever the load.
        const int longStep = 1000000;
        const TestSupport::ScaledClock searchTime(SEARCH_TIME_SCALE);
        QPointer<MessageBox> busyBox;
        bool longStepSent = false;
        bool cancelled = false;
        const auto cancelInLongStep = [&] {
            if (busyBox && longStepSent && !cancelled) {
                cancelled = true;
                PressStandard(busyBox, QMessageBox::Cancel);
            }
        };
        FrameWatch watch(printer->bus, [&](const SimFrame& frame) {
            const int steps = BackDownSteps(frame);
            if (steps == longStep) {
                QMetaObject::invokeMethod(this, [&] {
                    longStepSent = true;
                    cancelInLongStep();
                });
            } else if (steps > 0 && config.TABLE_AUTO_HEIGHT.highZoneBackdownSteps != longStep) {
                Clock::SetScale(1.0);
                config.ZAXIS_MOTOR_RUN_FREQUENCY.down = 1;
                config.TABLE_AUTO_HEIGHT.highZoneBackdownSteps = longStep;
                config.TABLE_AUTO_HEIGHT.lowZoneBackdownSteps = longStep;
            }
        });
        policy = [&](QWidget* modal) {
            auto* box = dynamic_cast<MessageBox*>(modal);
            if (!box)
                return;
            if (box->informativeText() == QStringLiteral("Quit in progress.")) {
                Motion(SimPrinter::TABLE_DEVICE).ZAxisStop(); // ends the long step
                return;
            }
            PressStandard(box, QMessageBox::Ok);
            if (!box->button(QMessageBox::Cancel))
                return;
            busyBox = box;
            Run(TABLE_AUTO_HEIGHT, 0);
            cancelInLongStep();
        };
        Run(TABLE_AUTO_HEIGHT, 0);
        const QString title = QStringLiteral("Table Height Adjustment");
        QCOMPARE(Shown(seen),
                 Shown({{title, Busy("The printer is doing automatic table height adjustment.")},
                        {title, QStringLiteral("Quit in progress.")},
                        {title, QStringLiteral("Failed.\nstopped by user.")}}));
        QCOMPARE(log->Lines().filter("Table Auto Height in process already").size(), 1);
        QVERIFY(!work->IsAutoTableHeightRunning());
    }

    void exercise_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("table");
        QTest::addColumn<bool>("carriage");
        QTest::newRow("table") << int(EXERCISE_TABLE) << true << false;
        QTest::newRow("carriage") << int(EXERCISE_CARRIAGE) << false << true;
        QTest::newRow("both") << int(EXERCISE_BOTH) << true << true;
    }

    // The axes move until Cancel; then the table goes to its load position and the
    // carriage home, with the heads capped.
    void exercise()
    {
        QFETCH(int, code);
        QFETCH(bool, table);
        QFETCH(bool, carriage);
        PRINTER_STATE during = PRINTER_IDLE;
        QTimer moving;
        policy = [&](QWidget* modal) {
            auto* box = dynamic_cast<MessageBox*>(modal);
            if (!box)
                return;
            if (!box->button(QMessageBox::Cancel)) {
                box->reject(); // no Cancel to stop the motion: the checks below fail
                return;
            }
            during = work->GetPrinterState();
            // Cancel once each exercised axis has been sent on a move.
            connect(&moving, &QTimer::timeout, box, [&, box] {
                if ((!table || !TableDestinations().isEmpty()) &&
                    (!carriage || !Destinations(SimPrinter::CARRIAGE_DEVICE).isEmpty())) {
                    moving.stop();
                    PressStandard(box, QMessageBox::Cancel);
                }
            });
            moving.start(1);
        };
        Run(code);
        QCOMPARE(during, PRINTER_EXERCISE_MOTION);
        QCOMPARE(seen.first(),
                 Seen({"Motion in progress",
                       "The printer is exercising motion, press Cancel to stop it."}));
        const QList<int> moves = TableDestinations();
        QCOMPARE(!moves.isEmpty(), table);
        if (table)
            QCOMPARE(moves.last(), qRound(AppSettings::Config().TABLE_LOAD_POS * 100));
        if (carriage)
            QVERIFY(Capped());
    }

    void wipe_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to the end") << false;
        QTest::newRow("canceled") << true;
    }

    void wipe()
    {
        QFETCH(bool, cancel);
        if (cancel) {
            policy = [](QWidget* modal) {
                if (auto* box = dynamic_cast<MessageBox*>(modal))
                    PressStandard(box, QMessageBox::Cancel);
            };
        }
        Run(WIPE_NOZZLES);
        QCOMPARE(seen.first(), Seen({"Wipe heads", Busy("The printer is wiping print heads.")}));
        if (cancel)
            QCOMPARE(seen.value(1), Seen({"Wipe heads", "Quit in progress."}));
        QVERIFY(Capped());
        const SimMaintenanceStation::State station = Station();
        QVERIFY(!station.cmykPump && !station.whitePump && !station.wiperEngaged);
    }

    // The readings come in while the screen stays free: with the sensors silent, the
    // screen's thread sees a reading under way (the up sensor asked, the down one not yet).
    // The buttons move the platform.
    void platformVerify()
    {
        printer->bus.ClearLog();
        policy = [this](QWidget* modal) {
            auto* dialog = qobject_cast<PlatformVerifyDialog*>(modal);
            QVERIFY(dialog);
            // Left even when a check fails, so a failure cannot hang the test.
            const auto exit =
                qScopeGuard([dialog] { dialog->findChild<QPushButton*>("exitButton")->click(); });
            const QRegularExpression reading("^Limit0: -?\\d+\tLimit1: -?\\d+\n"
                                             "UpSensor: (nc|no|none)\tDownSensor: (nc|no|none)$");
            QTRY_VERIFY2(reading.match(dialog->LimitStatesText()).hasMatch(),
                         qPrintable(dialog->LimitStatesText()));
            printer->station1.SetSensorsSilent(true);
            const auto answer = qScopeGuard([this] { printer->station1.SetSensorsSilent(false); });
            QVERIFY(QTest::qWaitFor(
                [this] { return SensorRequests(LIMIT_UP) > SensorRequests(LIMIT_DOWN); }));
            printer->station1.SetSensorsSilent(false);
            // Without sensors the program only waits a while: the board may still move.
            dialog->findChild<QPushButton*>("downButton")->click();
            QTRY_COMPARE(Station().platform, Platform::Down);
            dialog->findChild<QPushButton*>("upButton")->click();
            QTRY_COMPARE(Station().platform, Platform::Up);
        };
        Run(MS_CHECK_LIMIT_STATE);
        QCOMPARE(seen.size(), 1);
    }
};

QTEST_MAIN(TestWorkService)
#include "tst_workservice.moc"
