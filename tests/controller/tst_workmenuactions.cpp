/*
 * Runs the operator's menu actions on a controller joined to a simulated printer and checks the
 * machine, the boxes shown, the settings stored and the files written. Run hands a code straight
 * to Work::MenuActionEvent; an action that opens a modal box holds up that call, so a test sets up
 * its answer first, and Press records the box in seen before pressing a button. For real menu
 * pages, ForwardingCentral passes the posted requests to the same entry point. One controller
 * serves all tests: init clears the recorded boxes and empties the stick, and cleanup restores the
 * settings. Other changes, such as to the machine or the internal storage, outlast a test unless
 * it undoes them.
 */
#include "contexttranslator.h"
#include "controller/settingsunits.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/buildtime.h"
#include "core/menuaction.h"
#include "core/storage.h"
#include "devices/canid.h"
#include "devices/inkslotcontroller.h"
#include "devices/mstation.h"
#include "devices/powercontroller.h"
#include "jobs/jobs.h"
#include "jobstream.h"
#include "keypads.h"
#include "menupages.h"
#include "menus/advancedmenu.h"
#include "menus/diagnosticsmenu.h"
#include "menus/maintmenu.h"
#include "menus/settingsmenu.h"
#include "modalanswer.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "poweroffrecord.h"
#include "remote/sarvente.h"
#include "scaledclock.h"
#include "screens/dialogdisplay.h"
#include "sim/box.h"
#include "sim/firmwarefile.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "syslogcapture.h"
#include "testsupport.h"
#include "widgets/filebrowse.h"
#include "widgets/messagebox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

using TestSupport::AnswerNextModal;
using TestSupport::Find;
using TestSupport::Page;

using TestSupport::PrinterLog;

namespace {

// What a modal box or text dialog showed.
struct Seen
{
    // For a message box this is its main text, not its window title, and the informative text goes
    // into text. For a text dialog it is the window title.
    QString title;
    QString text;
    // A text dialog's text needs scrolling and shows its first line.
    bool scrollsFromStart = false;
};

using Check = std::function<bool(SimPrinter&)>;

// The codes the action table names but gives no action.
const QList<int> LoggedOnly = {
    1057, 1068, 1069, 1070, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 1081, 1082,
    1083, 1084, 1085, 1086, 1087, 1088, 1090, 1091, 1092, 1093, 1094, 1095, 1096, 1097, 1107, 1108,
    1109, 1112, 1116, 1117, 1132, 1133, 1134, 1137, 1138, 1139, 1140, 1141, 1142, 1143, 1144, 1145,
    1146, 1147, 1148, 1158, 1159, 1160, 1165, 1175, 1176, 1177, 1178, 1179, 1180, 1231};

// Hands the menu actions a menu posts to the controller, as the main window does.
class ForwardingCentral : public QWidget
{
public:
    explicit ForwardingCentral(Work& work) : work(work) { resize(1280, 800); }
    bool event(QEvent* e) override
    {
        // Every event of the widget passes through here, so those that are not control events go
        // on to QWidget.
        auto* control = dynamic_cast<PrinterControlEvent*>(e);
        if (!control)
            return QWidget::event(e);
        const ControlEventInfo& info = *control->value;
        // The first parameter carries the action code; the other two and the number become the
        // action's info1, info2 and number.
        work.MenuActionEvent(info.ctrl_param1, info.ctrl_param2, info.ctrl_param3,
                             info.ctrl_number);
        // Comes after the call because info refers into the payload being freed.
        EventSender::DeletePayload(e);
        return true;
    }

private:
    // Held by reference, so the controller has to outlive this widget.
    Work& work;
};

} // namespace

// QTest carries column values in QVariant, which needs the type declared here before a data row
// can hold a check function.
Q_DECLARE_METATYPE(Check)

// The operator actions on the simulated printer, run as the menus post them.
class TestWorkMenuActions : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    SimBox box; // the management box on the loopback network
    // One entry for each box answered through Press, in the order shown. Tests compare its size as
    // well, so a box too many or too few is noticed.
    QList<Seen> seen;

    // Answers the next modal widget: records what it shows, then presses the button
    // named `button` (the default or first one when empty). A text dialog is answered
    // once its buttons are enabled.
    void Answer(const QString& button = QString())
    {
        // Only sets up the answer and returns, so it has to be called before the action that opens
        // the box. The button name is captured by value because it is used after this call has
        // ended.
        AnswerNextModal([this, button](QWidget* modal) { Press(modal, button); });
    }

    // Handles three kinds of widget: a text dialog, a message box, and anything else, which is
    // taken for the busy indicator and passed over. What is shown is recorded before the click,
    // since the click may close the widget.
    void Press(QWidget* modal, const QString& button)
    {
        if (auto* dialog = qobject_cast<DialogDisplay*>(modal)) {
            const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
            if (!buttons.first()->isEnabled()) {
                // Looks again in 10 ms instead of blocking, so the event loop keeps running and
                // the work that will enable the buttons can finish. Nothing has been recorded yet,
                // so the dialog still gives one entry.
                QTimer::singleShot(10, this, [=] { Press(modal, button); });
                return;
            }
            const QScrollBar* bar = dialog->findChild<QPlainTextEdit*>()->verticalScrollBar();
            // A maximum above 0 means that the text does not fit; a value of 0 means that the view
            // stands at the top. Both are needed for scrollsFromStart.
            seen.append(
                {dialog->windowTitle(), dialog->Text(), bar->maximum() > 0 && bar->value() == 0});
            for (QPushButton* b : buttons) {
                // A name passed for a text dialog has to match one of its buttons exactly; there
                // is no fallback here as there is for message boxes.
                if (b->text() == (button.isEmpty() ? QStringLiteral("Close") : button))
                    return b->click();
            }
            return;
        }
        auto* box = dynamic_cast<MessageBox*>(modal);
        if (!box) { // the busy indicator: the box comes after it
            AnswerNextModal([this, button](QWidget* next) { Press(next, button); });
            return;
        }
        seen.append({box->text(), box->informativeText()});
        // The choice falls back in steps: the named button, else the default one, else the first,
        // else the box is accepted without a button. An empty name therefore usually means the
        // default button.
        QAbstractButton* pick = box->defaultButton();
        for (QAbstractButton* b : box->buttons()) {
            // Labels may contain '&' to mark a shortcut key, so it is taken out before comparing.
            // text() returns a copy, and the button keeps its label.
            if (b->text().remove('&') == button)
                pick = b;
        }
        if (!pick && !box->buttons().isEmpty())
            pick = box->buttons().first();
        if (pick)
            pick->click();
        else
            box->accept();
    }

    // Answers the next modal boxes in turn, one button each.
    void AnswerInTurn(QStringList buttons)
    {
        if (buttons.isEmpty())
            return;
        // The list is this call's own copy and gets shorter with each box. With "OK", "Yes", "OK"
        // the first box gets "OK" and the remaining "Yes", "OK" go on to the next call, until the
        // list is empty.
        const QString button = buttons.takeFirst();
        AnswerNextModal([this, button, buttons](QWidget* modal) {
            // The next answer has to be in place before this button is pressed, because the click
            // can let the controller go on and open its next box.
            AnswerInTurn(buttons);
            Press(modal, button);
        });
    }

    // Calls the controller directly, with no event in between, so a box the action opens has been
    // answered by the time this returns. The toggle tests leave info1 at -1 to flip a setting and
    // pass 0 or 1 to set it.
    void Run(int code, int info1 = -1, int info2 = -1, double number = -1)
    {
        work->MenuActionEvent(code, info1, info2, number);
    }

    // Reads simulator state through the bus's Call, which has to have run the function before it
    // returns, since the result lands in a local variable. T must be written out by the caller: it
    // cannot be deduced from a lambda through std::function.
    template <typename T> T OnBus(const std::function<T()>& read)
    {
        T value{};
        printer->bus.Call([&] { value = read(); });
        return value;
    }

    // Where the back stick's files are found. Here it is a plain folder: a test that needs a stick
    // creates it or writes a file into it, and a missing folder stands for no stick.
    static QString Stick() { return SysRoot::Path("/media/usbback"); }

    // The settings as a restart reads them: the settings file, then what the controller
    // stored over it.
    APP_SETTINGS_CONFIG Restarted()
    {
        // Writes out changes that the storage still holds back; otherwise the fresh Storage below
        // could read an older state.
        work->GetStorage().secure();
        Storage fresh;
        APP_SETTINGS_CONFIG restarted = AppSettings(SysRoot::AppDir()).config;
        // The order matters: the settings file is read first, and then each stored unit is loaded
        // over it, so a stored value wins over the file's.
        for (const QList<SettingsUnit>& units :
             {UnitsBeforeHostName(restarted), UnitsAfterHostName(restarted)})
            for (const SettingsUnit& unit : units)
                LoadUnit(fresh, unit);
        // The list holds pointers to boards. Taking over the controller's list keeps those
        // pointers when a caller assigns this result to the live settings, as
        // advancedPagesAreStored does.
        restarted.BoardList = AppSettings::Config().BoardList; // the controller's own
        return restarted;
    }

    bool PowerOffSent() const { return TestSupport::PowerOffSent(*printer); }

    // The remote client finds the box once the controller starts it after power-up.
    void ServeManagementBox()
    {
        QVERIFY(box.Listen(QHostAddress::LocalHost));
        // The box's ports are known only once it listens, so the endpoints are filled in after
        // Listen.
        Sarvente::Endpoints endpoints;
        endpoints.discoveryPort = box.UdpPort();
        endpoints.replyPort = 0;
        endpoints.httpPort = box.HttpPort();
        // Tells the client that the machine sits on the loopback network, whose range includes the
        // address on which the box listens. Discovery then does not depend on the network of the
        // computer running the test.
        endpoints.localNetwork = [] {
            return LocalNetwork{QStringLiteral("02:00:00:aa:bb:cc"),
                                {QHostAddress::LocalHost},
                                {QHostAddress::parseSubnet(QStringLiteral("127.0.0.0/8"))}};
        };
        sarvente().SetEndpoints(endpoints);
    }

private slots:
    void initTestCase()
    {
        // An empty script that succeeds, so that securing the storage can run its sync command
        // inside the test's file root.
        TestSupport::WriteRootScript("/bin/sync", "#!/bin/sh\n");
        // An offered language besides English (the file need not load).
        TestSupport::WriteRootFile("/usr/local/bin/tovarn_ko.qm", QByteArray());
        // The endpoints must be set before Start, because the controller begins looking for the
        // box after power-up.
        ServeManagementBox();
        QVERIFY(Start());
        // Taken after Start, so cleanup brings back the settings as the started controller had
        // them.
        settings.Keep();
    }

    void cleanupTestCase()
    {
        Stop();
        sarvente().StopNow();
    }

    void init()
    {
        seen.clear();
        central->Clear();
        // Each test and each data row begins without a stick, whatever the previous one left
        // there.
        QDir(Stick()).removeRecursively();
    }

    void cleanup() { settings.Restore(); }

    // Such a code leaves two lines in the printer log: one with its name, or "unknown" and its
    // number, and then one saying that the action is not supported.
    void codesWithoutActionAreLoggedTwice_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("menu name") << 128 << QByteArray("Action, EnterMenu, Main");
        QTest::newRow("no operation") << 1024 << QByteArray("Action, Cmd, No Operation");
        QTest::newRow("named, no action") << 1057 << QByteArray("Action, Cmd, PRINT_NOZZLE_CHECK");
        QTest::newRow("named in no action list")
            << 1116 << QByteArray("Action, Cmd, CARTRIDGE_DISMISS_ON");
        QTest::newRow("without name") << 1137 << QByteArray("Action, Cmd, unknown (1137)");
        QTest::newRow("above the commands") << 1239 << QByteArray("Action, Cmd, unknown (1239)");
        // The first line prints the code as an unsigned 32-bit number, so -1 reads 4294967295; the
        // second line prints it signed, as -1.
        QTest::newRow("negative") << -1 << QByteArray("unknown (4294967295)");
    }
    void codesWithoutActionAreLoggedTwice()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, line);
        const QByteArray unsupported = "Unsupport menu action event: " + QByteArray::number(code);
        // The log grows over the whole run, so the test checks that the count rises by one and not
        // that it equals one.
        const int before = PrinterLog().count(unsupported);
        Run(code);
        const QByteArray log = PrinterLog();
        QCOMPARE(log.count(unsupported), before + 1);
        QVERIFY(log.lastIndexOf(line) < log.lastIndexOf(unsupported));
        // lastIndexOf gives -1 for a missing line, and -1 would pass the order check above. This
        // check makes sure that the line is there at all.
        QVERIFY(log.lastIndexOf(line) >= 0);
    }

    // Every command has an action except the ones named for the log only.
    void actionTable()
    {
        // Runs well past both ends of the commands. Of the 214 codes from 1025 to 1238, 62 are
        // logged only, which leaves 152 that must have an action; a code such as 1024 or 1239 must
        // have none.
        for (int code = 0; code < 1300; ++code) {
            const bool command = code >= 1025 && code <= 1238 && !LoggedOnly.contains(code);
            QVERIFY2(command == (Work::FindMenuAction(code) != nullptr),
                     qPrintable(QString::number(code)));
        }
    }

    void machineActions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("info1");
        QTest::addColumn<int>("info2");
        QTest::addColumn<double>("number");
        QTest::addColumn<Check>("check");
        using StationState = SimMaintenanceStation::State;
        // Takes a pointer to a member, so one helper makes the check for any on/off state of the
        // first maintenance station.
        const auto station = [](bool StationState::*flag) {
            return Check([flag](SimPrinter& p) { return p.station1.Snapshot().*flag; });
        };
        QTest::newRow("cmyk pump on")
            << int(MS_CMYKPUMP_ON) << 0 << 0 << 0.0 << station(&StationState::cmykPump);
        QTest::newRow("white valve open")
            << int(MS_WHITEVALVE_ON) << 0 << 0 << 0.0 << station(&StationState::whiteValve);
        QTest::newRow("wiper engaged")
            << int(MS_WIPER_ENGAGE) << 0 << 0 << 0.0 << station(&StationState::wiperEngaged);
        QTest::newRow("fan on") << int(POWER_FAN_ON) << 0 << 0 << 0.0
                                << Check([](SimPrinter& p) { return p.power.FanOn(); });
        QTest::newRow("lid locked") << int(POWER_LID_ENGAGE) << 0 << 0 << 0.0
                                    << Check([](SimPrinter& p) { return p.power.LidEngaged(); });
        QTest::newRow("table up until stopped")
            << int(TABLE_UP) << 0 << 0 << 0.0
            << Check([](SimPrinter& p) { return p.table.ZRunning() && p.table.ZUp(); });
        // The destination travels in the number argument and not in info1 or info2. The position
        // is compared within 0.01 because it is a floating-point reading of a moving table.
        QTest::newRow("table to 3 inches")
            << int(TABLE_TO_DEST) << 0 << 0 << 3.0 << Check([](SimPrinter& p) {
                   return qAbs(p.machine.Position(SimMachine::TABLE) - 3.0) < 0.01;
               });
        // Board 5, channel 7: board 0, channel 0 with board 0's settings.
        QTest::newRow("ink channel folded")
            << int(RUN_INK_CHANNEL) << 5 << 7 << 0.0
            << Check([](SimPrinter& p) { return p.inkSlots0.ChannelState(0).speed == HIGH; });
        // Channel 9 is taken as channel 0, while the board number is kept: the speed found is
        // MEDIUM, which is board 1's setting and not board 0's.
        QTest::newRow("ink channel of board 1")
            << int(RUN_INK_CHANNEL) << 1 << 9 << 0.0
            << Check([](SimPrinter& p) { return p.inkSlots1.ChannelState(0).speed == MEDIUM; });
        // Output 3 is output 0.
        QTest::newRow("aux output folded")
            << int(ACTION_CMD_SET_INK_AUX) << 1 << 3 << 0.0
            << Check([](SimPrinter& p) { return p.inkSlots1.AuxOutput(0); });
    }
    void machineActions()
    {
        QFETCH(int, code);
        QFETCH(int, info1);
        QFETCH(int, info2);
        QFETCH(double, number);
        QFETCH(Check, check);
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        // The two boards get different speeds, so the speed a channel runs at tells whose settings
        // were used. The folded row would pass for the wrong reason if both were the same.
        config.INK_SLOT_CONTROLLER[0].channels[0].Speed = HIGH;
        config.INK_SLOT_CONTROLLER[1].channels[0].Speed = MEDIUM;
        config.INK_SLOT_CONTROLLER[1].aux0Output = true;
        Run(code, info1, info2, number);
        // The action may return before the machine has got there, so the check is repeated until
        // it holds or the wait runs out.
        QTRY_VERIFY(OnBus<bool>([&] { return check(*printer); }));
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
        // Sent after every row, though only the row that drives the table up needs it: that move
        // has no destination and goes on until stopped.
        Run(STOP_TABLE_UPDOWN);
    }

    void readingBoxes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("power rails") << int(POWER_GET_VOLTAGES) << "Voltages from Power Controller"
                                     << "-12V: -11.98\n";
        QTest::newRow("waste tank") << int(MS_CHECK_WASTE_TANK) << "MS Waste tank state"
                                    << "7";
        // Only the label is expected here, because the test does not put the carriage at a known
        // position.
        QTest::newRow("encoder") << int(READ_CARR_ENCODER) << "Carriage position"
                                 << "encoder: ";
    }
    void readingBoxes()
    {
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The simulator gets its readings before the action asks for them. The rail is set as
        // 11.98 and shown as -11.98, so the minus sign comes from the printer's side.
        printer->bus.Call([&] {
            printer->power.SetRailVolts(SimPowerBoard::RAIL_MINUS_12V, 11.98);
            printer->station1.SetWasteTank(7);
        });
        Answer();
        Run(code);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, title);
        QVERIFY2(seen[0].text.contains(text), qPrintable(seen[0].text));
    }

    // Only the start of each text is compared, since what follows, such as a count or the time of
    // day, changes from run to run.
    void informationBoxes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("start");
        QTest::newRow("build time")
            << int(READ_FIRMWARE_TIMESTAMP) << "Firmware Timestamp" << BUILD_TIMESTAMP;
        QTest::newRow("printer state") << int(READ_PRINTER_STATE) << "Printer State"
                                       << "PRINTER_IDLE\nidleTimerID=";
        QTest::newRow("print counts") << int(DISPLAY_PRINTINFO) << "Printer Info"
                                      << "Print Count: ";
        QTest::newRow("clock") << int(READ_SYSTEM_CLOCK) << "System Clock"
                               << QDate::currentDate().toString("ddd MMM");
    }
    void informationBoxes()
    {
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(QString, start);
        Answer();
        Run(code);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, title);
        QVERIFY2(seen[0].text.startsWith(start), qPrintable(seen[0].text));
    }

    // An answer that cannot be read counts as no box; the box's texts are shown as text.
    void managementBoxInformation_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("answered") << QByteArray(R"({"version": "2.4.1", "serialNo": "BOX-0042"})")
                                  << "ip = 127.0.0.1\nversion = 2.4.1\nserialNo = BOX-0042";
        // The box's answer must not be able to format the message: every '<', '>' and '&' from it
        // arrives as an HTML entity and is shown as the character itself.
        QTest::newRow("markup in the answer")
            << QByteArray(R"({"version": "<b>2</b>", "serialNo": "A&B"})")
            << "ip = 127.0.0.1\nversion = &lt;b&gt;2&lt;/b&gt;\nserialNo = A&amp;B";
        QTest::newRow("unreadable answer") << QByteArray("<html>") << "No box found on network.";
    }
    void managementBoxInformation()
    {
        QFETCH(QByteArray, reply);
        const TestSupport::ScaledClock replies(0.2); // the request's time-out
        // A background upload that timed out on a loaded machine dropped the box; find it again.
        if (!sarvente().IsRegistered())
            emit sarvente().startDiscovery(Sarvente::DiscoverNow);
        // The action reports on the box the client has registered, so without this wait it could
        // run before discovery has finished.
        QTRY_VERIFY_WITH_TIMEOUT(sarvente().IsRegistered(), 10000);
        // The HTTP status is 200 in every row, the unreadable one too. It is therefore the content
        // that makes the controller say that no box was found.
        box.SetReply(SimBox::Resource::BoxInfo, {200, reply, 0});
        Answer();
        Run(ACTION_CMD_SARVENTE_GETINFO);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Sarvente Info"));
        QTEST(seen[0].text, "text");
    }

    // The refresh timer fills the box until the operator leaves it, then stops.
    void liveReadings_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("timer");
        QTest::addColumn<QString>("title");
        QTest::newRow("laser") << int(READ_LASER_SENSOR) << int(Work::TIMER_READ_LASER)
                               << "Laser Sensor Reading";
        QTest::newRow("lid") << int(POWER_LID_STATE) << int(Work::TIMER_READ_LID_STATE)
                             << "Lid State";
    }
    void liveReadings()
    {
        QFETCH(int, code);
        QFETCH(int, timer);
        QFETCH(QString, title);
        QString shown;
        bool ticking = false;
        TestSupport::AnswerNext<MessageBox>([&](MessageBox* box) {
            // Read while the box is open; the same timer is asked again after Run has returned,
            // when it has to be stopped.
            ticking = work->IsTimerRunning(Work::WorkTimer(timer));
            const bool filled = QTest::qWaitFor([&] { return !box->informativeText().isEmpty(); });
            // If no reading arrives, shown stays empty and fails the check of its start below, but
            // the box is still cancelled, so Run can return.
            shown = filled ? box->text() + ": " + box->informativeText() : QString();
            box->button(QMessageBox::Cancel)->click();
        });
        Run(code);
        QVERIFY(ticking);
        QVERIFY(!work->IsTimerRunning(Work::WorkTimer(timer)));
        // A reading that still ends in three dashes does not count as filled in.
        QVERIFY2(shown.startsWith(title + ": ") && !shown.endsWith("---"), qPrintable(shown));
    }

    void coverBoxClosesWithTheLid()
    {
        QString title;
        TestSupport::AnswerNext<MessageBox>([&](MessageBox* box) {
            title = box->text();
            // No button is pressed here: the report that the lid is closed has to close the box,
            // or Run would not return.
            work->LidStateChange(false);
        });
        Run(ACTION_CMD_LID_OPEN);
        QCOMPARE(title, QStringLiteral("Cover Open"));
    }

    void cartridgeSafeModeWhileTheBoxIsOpen()
    {
        // Starts as idle, so the test also fails if the box is not shown and the state is never
        // read.
        PRINTER_STATE during = PRINTER_IDLE;
        TestSupport::AnswerNext<MessageBox>([&](MessageBox* box) {
            during = work->GetPrinterState();
            box->button(QMessageBox::Ok)->click();
        });
        Run(ACTION_CMD_CART_REMOVAL_SAFEMODE);
        QCOMPARE(during, PRINTER_CARTSAFEMODE);
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }

    // Board 0's pump lines have no colon after the number, board 1's have one. The text
    // is longer than the dialog and opens at its first line.
    void inkControllerState()
    {
        Answer();
        Run(INK_CONTROLLER_STATE);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Ink Slot Controllers State"));
        // Guards the view position: a dialog that had scrolled to the end of its long text would
        // show Controller 1 first.
        QVERIFY(seen[0].scrollsFromStart);
        QVERIFY(seen[0].text.startsWith("===========Controller 0===========\nPump 0\n\tspeed: "));
        QVERIFY(seen[0].text.contains("===========Controller 1===========\nPump 0:\n\tspeed: "));
        // The pressures differ in the same small way as the pump lines: both forms have to occur,
        // one with nothing after the colon and one with a blank.
        QVERIFY(seen[0].text.contains(QRegularExpression("\tpressure0:\\d")));
        QVERIFY(seen[0].text.contains(QRegularExpression("\tpressure0: \\d")));
    }

    // A change held back by the write budget is on disk and synced before the power board
    // is told to switch off.
    void powerOffSecuresStorageFirst()
    {
        // For each program that is run, the runner notes the storage file's content and whether
        // the power board was already off. The checks on order below rest on these notes.
        TestSupport::RecordingRunner runner(printer.get());
        printer->bus.ClearLog();
        TestSupport::HoldBackAStorageWrite(work->GetStorage());
        const QByteArray before = TestSupport::StorageOnDisk();
        work->GetStorage().storeIntUnit(APP_SETTINGS_STOREIX_WIPEAFTERPRINT, 41);
        // Proves that the change really is held back. If it had reached the disk already, the rest
        // of the test would say nothing about power-off.
        QCOMPARE(TestSupport::StorageOnDisk(), before);
        Run(POWER_OFF);
        QTRY_VERIFY(OnBus<bool>([&] { return printer->power.PoweredOff(); }));
        QCOMPARE(runner.ran, QStringList{"/bin/sync"});
        QCOMPARE(runner.poweredOffWhenRun, QList<bool>{false});
        // The file as it was when sync ran equals the file at the end, so the held-back change was
        // written before the sync and not after it.
        QCOMPARE(runner.storageWhenRun[0], TestSupport::StorageOnDisk());
        Storage fresh;
        int value = 0;
        // A value still missing from the file would fail here even if the two copies above were
        // equal.
        QVERIFY(fresh.getIntUnit(APP_SETTINGS_STOREIX_WIPEAFTERPRINT, value));
        QCOMPARE(value, 41);
    }

    // A fresh storage reads the file the controller wrote: what a restart reads.
    void settingsAreStored_data()
    {
        // presses says how often the action is run, and unit is the number under which the storage
        // keeps the value. The type of value decides how that unit is read back.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("obstruction off")
            << int(OBSTRUCTION_DETECT_OFF) << 1 << 1 << QVariant(false);
        QTest::newRow("wipe before print on")
            << int(WIPE_BEFORE_PRINT_ON) << 1 << 2 << QVariant(true);
        QTest::newRow("auto advance toggled")
            << int(AUTO_ADVANCE_TO_NEW_JOB_TOGGLE) << 1 << 4 << QVariant(false);
        // Two presses have to end where they began: true, then false, then true again.
        QTest::newRow("auto advance toggled twice")
            << int(AUTO_ADVANCE_TO_NEW_JOB_TOGGLE) << 2 << 4 << QVariant(true);
        QTest::newRow("white check toggled")
            << int(ACTION_CMD_WHITECHECK_TOGGLE) << 1 << 18 << QVariant(false);
        QTest::newRow("cap delay") << int(ACTION_CMD_SAVE_CAPHEADDELAY) << 1 << 7 << QVariant(77);
        QTest::newRow("storage limit") << int(MAXSTORAGE_SET) << 1 << 15 << QVariant(33);
        QTest::newRow("gateway") << int(ETHERNET_SETNOW) << 1 << 12 << QVariant("10.0.0.1");
        QTest::newRow("home position default")
            << int(CAL_DEFAULT_HOME_POS) << 1 << 22 << QVariant(1.25);
        QTest::newRow("brightness")
            << int(ACTION_CMD_SET_DISPLAY_BRIGHTNESS) << 1 << 23 << QVariant(9);
    }
    void settingsAreStored()
    {
        QFETCH(int, code);
        QFETCH(int, presses);
        QFETCH(int, unit);
        QFETCH(QVariant, value);
        // Most of these actions carry no value: the settings page has already changed the setting,
        // and the action stores what it finds there. So the expected values, such as 77 for the
        // cap delay, go into the settings first. The toggles get a known starting state instead.
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.AUTO_ADVANCE_TO_NEW_JOB = true;
        config.PREPRINT_HEAD_CHECK_WHITE = true;
        config.CAP_PRINT_HEADS_DELAY_IN_SECONDS = 77;
        config.JOB_TRANSFER_STORAGELIMIT = 33;
        config.ETHERNET_GATEWAY = "10.0.0.1";
        config.CARRIAGE_HOME_POS = 1.25;
        config.DISPLAY_BRIGHTNESS = 9;
        for (int i = 0; i < presses; ++i)
            Run(code);
        // Forces held-back writes out, so that the fresh Storage sees the result of the last
        // press.
        work->GetStorage().secure();
        Storage fresh;
        QVariant stored;
        bool flag = false;
        int number = 0;
        double real = 0;
        QString text;
        // The storage has one reader for each type. Each returns false when it cannot deliver the
        // unit, so a missing unit fails here and is not mistaken for a false or a zero.
        switch (value.userType()) {
        case QMetaType::Bool:
            QVERIFY(fresh.getBoolUnit(quint32(unit), flag));
            stored = flag;
            break;
        case QMetaType::Int:
            QVERIFY(fresh.getIntUnit(quint32(unit), number));
            stored = number;
            break;
        case QMetaType::Double:
            QVERIFY(fresh.getDoubleUnit(quint32(unit), real));
            stored = real;
            break;
        default:
            QVERIFY(fresh.getQStrUnit(quint32(unit), text));
            stored = text;
        }
        QCOMPARE(stored, value);
    }

    // A settings page sends the state it shows; a request dropped earlier cannot invert it.
    void toggleTakesTheStateSent()
    {
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.PREPRINT_VOLTAGE_CHECK = true;
        Run(ACTION_CMD_VOLTAGECHECK_TOGGLE, 0);
        // The same request twice: a plain flip would bring the setting back to true, whereas
        // taking the state sent leaves it false.
        Run(ACTION_CMD_VOLTAGECHECK_TOGGLE, 0);
        QVERIFY(!config.PREPRINT_VOLTAGE_CHECK);
        Run(ACTION_CMD_VOLTAGECHECK_TOGGLE, 1);
        QVERIFY(config.PREPRINT_VOLTAGE_CHECK);
        work->GetStorage().secure();
        bool stored = false;
        QVERIFY(Storage().getBoolUnit(APP_SETTINGS_STOREIX_VOLTAGECHECK, stored));
        QVERIFY(stored);
    }

    // Every control of the settings pages, changed as the operator does, is what a
    // restart of the program reads back.
    void settingsPagesAreStored()
    {
        // Every starting value differs from what is expected at the end, so a control that stored
        // nothing cannot pass. They are set before the menu is built, because the pages show the
        // settings they find.
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        config.AUTO_ADVANCE_TO_NEW_JOB = true;
        config.JOB_TRANSFER_WAITFORSAVE = false;
        config.OBSTRUCTION_DETECT = true;
        config.PREPRINT_VOLTAGE_CHECK = true;
        config.PREPRINT_HEAD_CHECK_COLOR = true;
        config.PREPRINT_HEAD_CHECK_WHITE = false;
        config.EXHAUST_FAN_MODE = 1;
        // Declared before the menu, and so destroyed after it: the menu has a receiver for its
        // requests for as long as it exists.
        ForwardingCentral forward(*work);
        SettingsMenu menu(&forward, false);
        // The spin boxes by their ranges.
        const auto spin = [&menu](int maximum) {
            // Each of the three maximums is expected to belong to one spin box. The first match is
            // used, so a second box with the same maximum would make the choice depend on the
            // order of the children.
            for (QSpinBox* box : menu.findChildren<QSpinBox*>())
                if (box->maximum() == maximum)
                    return box;
            // Ends the program at once with a clear message, since the callers use the result
            // without checking for null.
            qFatal("no spin box up to %d", maximum);
        };
        spin(9999)->setValue(17); // wipe after prints
        spin(60)->setValue(45);   // fan off delay
        spin(20)->setValue(9);    // storage limit
        const auto combo = [&menu](const QString& firstItem) {
            for (QComboBox* box : menu.findChildren<QComboBox*>())
                if (box->itemText(0) == firstItem)
                    return box;
            qFatal("no combo box of %s", qPrintable(firstItem));
        };
        QComboBox* cap = combo("15 seconds");
        cap->setCurrentIndex(5);
        // Setting the index from code does not send activated; Qt sends it only when the user
        // chooses. It is sent by hand so that the page reacts as it does to the operator.
        emit cap->activated(5);
        QComboBox* fan = combo("Always On");
        fan->setCurrentIndex(0);
        emit fan->activated(0);
        // Each click inverts one box, which is why the settings above start with the opposite of
        // what is expected below.
        for (QCheckBox* box : menu.findChildren<QCheckBox*>())
            box->click();
        config.PRINTER_NUMBER = 42; // the System page writes it before its request
        work->MenuActionEvent(PRINTER_NUMBER, -1, -1, 0);
        // The pages post their requests, and these reach the controller only when events are
        // processed. Without these turns the settings would be read back before they were stored.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const APP_SETTINGS_CONFIG restarted = Restarted();
        QCOMPARE(restarted.WIPE_AFTER_N_PRINT, 17);
        QCOMPARE(restarted.EXHAUST_FAN_OFF_DELAY, 45);
        QCOMPARE(restarted.JOB_TRANSFER_STORAGELIMIT, 9);
        // The sixth entry of the list, index 5, stands for 180 seconds. This shows that the delay
        // is stored and not the index.
        QCOMPARE(restarted.CAP_PRINT_HEADS_DELAY_IN_SECONDS, 180);
        QCOMPARE(restarted.EXHAUST_FAN_MODE, 0);
        QCOMPARE(restarted.PRINTER_NUMBER, 42);
        QCOMPARE(restarted.AUTO_ADVANCE_TO_NEW_JOB, false);
        QCOMPARE(restarted.JOB_TRANSFER_WAITFORSAVE, true);
        QCOMPARE(restarted.OBSTRUCTION_DETECT, false);
        QCOMPARE(restarted.PREPRINT_VOLTAGE_CHECK, false);
        QCOMPARE(restarted.PREPRINT_HEAD_CHECK_COLOR, false);
        QCOMPARE(restarted.PREPRINT_HEAD_CHECK_WHITE, true);
    }

    // The calibration values and head-clean hours entered on the Advanced pages are what
    // those pages show after a restart.
    void advancedPagesAreStored()
    {
        AppSettings::Config().CARRIAGE_HOME_POS = 23.5; // what "Default" brings back
        ForwardingCentral forward(*work);
        {
            // The menu lives in its own block, so it is gone before the settings are read back and
            // a new one is opened. The values shown later cannot come from the first menu's
            // fields.
            AdvancedMenu menu(&forward);
            QWidget* calibrate = Page(menu, "Calibrate");
            TestSupport::EnterOnKeypad(Find<NumEdit>(calibrate, 0), "2.1234");
            // Entered only to be replaced: "Default" is clicked afterwards, so this field must end
            // as 23.5 and not as -12.5.
            TestSupport::EnterOnKeypad(Find<NumEdit>(calibrate, 1), "-12.5");
            TestSupport::EnterOnKeypad(Find<NumEdit>(calibrate, 2), "0.9876");
            TestSupport::EnterOnKeypad(Find<NumEdit>(calibrate, 3), "-0.0125");
            Find<QPushButton>(calibrate, 1)->click(); // the home position's "Default"
            QWidget* clean = Page(menu, "Auto Head Clean");
            // Zero has to survive as a value of its own; if it were taken for a missing one, the
            // reopened page would not show 0.00.
            TestSupport::EnterOnKeypad(Find<NumEdit>(clean, 0), "0");
            TestSupport::EnterOnKeypad(Find<NumEdit>(clean, 1), "12.75");
            TestSupport::Named<QPushButton>(clean, "Save")->click();
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::processEvents();
        }

        // Puts what a restart would read in place of the live settings, so that the reopened pages
        // are filled from it. cleanup restores the settings afterwards.
        AppSettings::Config() = Restarted();
        AdvancedMenu reopened(&forward);
        const auto shown = [&reopened](const QString& page, int field) {
            return Find<NumEdit>(Page(reopened, page), field)->text();
        };
        QCOMPARE(shown("Calibrate", 0), QString("2.1234"));
        // The calibration fields show four decimals and the hours two, so 23.5 reads 23.5000 and 0
        // reads 0.00.
        QCOMPARE(shown("Calibrate", 1), QString("23.5000"));
        QCOMPARE(shown("Calibrate", 2), QString("0.9876"));
        QCOMPARE(shown("Calibrate", 3), QString("-0.0125"));
        QCOMPARE(shown("Auto Head Clean", 0), QString("0.00"));
        QCOMPARE(shown("Auto Head Clean", 1), QString("12.75"));
    }

    void headCleanIntervalsRestartTheTimers()
    {
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        // The two inks have different lower limits: at 4 hours the CMYK timer runs and the white
        // one does not, while at 6 hours the white one runs as well.
        config.CMYK_AUTO_HEAD_CLEAN = config.WHITE_AUTO_HEAD_CLEAN = 4;
        Run(ACTION_CMD_SAVE_AUTO_HEAD_CLEAN_TIME);
        QVERIFY(work->IsTimerRunning(Work::TIMER_CMYK_CLEAN));
        QVERIFY(!work->IsTimerRunning(Work::TIMER_WHITE_CLEAN));
        config.WHITE_AUTO_HEAD_CLEAN = 6;
        Run(ACTION_CMD_SAVE_AUTO_HEAD_CLEAN_TIME);
        QVERIFY(work->IsTimerRunning(Work::TIMER_WHITE_CLEAN));
        double white = 0;
        QVERIFY(work->GetStorage().getDoubleUnit(APP_SETTINGS_STOREIX_WHITEAUTOHEADCLEAN, white));
        QCOMPARE(white, 6.0);
    }

    // Head boards are numbered from the first head address; others are not listed.
    void boardList_data()
    {
        // Each expected entry is the board's number, its update action and its read-info action,
        // joined by blanks as the test builds them below.
        QTest::addColumn<int>("firstHead");
        QTest::addColumn<QStringList>("heads");
        QTest::newRow("all six") << 8 << QStringList{"0 1191 1205", "1 1192 1206", "2 1193 1207",
                                                     "3 1194 1208", "4 1195 1209", "5 1196 1210"};
        // A board's number is its address less the first head address. The six boards sit at
        // addresses 8 to 13, so with a first address of 10 the boards at 8 and 9 would get -2 and
        // -1 and are left out, and those at 10 to 13 become 0 to 3.
        QTest::newRow("two below the first")
            << 10 << QStringList{"0 1191 1205", "1 1192 1206", "2 1193 1207", "3 1194 1208"};
        // With a first address of 6 the boards at 8 to 11 become 2 to 5, and those at 12 and 13
        // would become 6 and 7, past the last head.
        QTest::newRow("two past the sixth")
            << 6 << QStringList{"2 1193 1207", "3 1194 1208", "4 1195 1209", "5 1196 1210"};
    }
    void boardList()
    {
        QFETCH(int, firstHead);
        QFETCH(QStringList, heads);
        AppSettings::Config().CAN_DEVICE_INDEX.PRINT_HEAD_START = firstHead;
        work->CreateBoardFirmwareList();
        const QList<BoardInfo*>& list = AppSettings::Config().BoardList;
        // Eight other boards come first in the list; the heads follow from index 8, which is where
        // the loop begins.
        QCOMPARE(list.size(), 8 + heads.size());
        QCOMPARE(list[5]->name, QStringLiteral("Maintenance Station Board 1"));
        QCOMPARE(list[5]->updateAction, 1236);
        QStringList listed;
        for (int i = 8; i < list.size(); ++i) {
            QVERIFY(list[i]->name.startsWith("Print Head Drive Board "));
            // The prefix checked above is 23 characters long with its final blank, so this leaves
            // just the board's number.
            listed << QStringLiteral("%1 %2 %3")
                          .arg(list[i]->name.mid(23))
                          .arg(list[i]->updateAction)
                          .arg(list[i]->readInfoAction);
        }
        QCOMPARE(listed, heads);
    }

    void languageChangeStoresCodeAndFont_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("font");
        // Index 1 is the language whose file initTestCase put into the program folder; index 0 is
        // English.
        QTest::newRow("korean") << 1 << "ko"
                                << "NanumGothic";
        QTest::newRow("english") << 0 << "en"
                                 << "DejaVu Sans";
    }
    void languageChangeStoresCodeAndFont()
    {
        QFETCH(int, index);
        QFETCH(QString, code);
        QFETCH(QString, font);
        // The list holds plain pointers, so the boards are deleted before it is cleared. Emptying
        // it lets the last check show that the language change built it anew.
        qDeleteAll(AppSettings::Config().BoardList);
        AppSettings::Config().BoardList.clear();
        Run(LANGUAGE_CHANGE, index);
        QCOMPARE(AppSettings::Config().LANGUAGE_CODE, code);
        QCOMPARE(QApplication::font().family(), font);
        QString stored;
        QVERIFY(work->GetStorage().getQStrUnit(APP_SETTINGS_STOREIX_LANGUAGE, stored));
        QCOMPARE(stored, code);
        QVERIFY(!AppSettings::Config().BoardList.isEmpty()); // names in the new language
    }

    // The shown job's facts follow a new language at once, before the screens re-text
    // themselves from them.
    void languageChangeRetextsTheShownJob()
    {
        const QString path = SysRoot::Path("/media/internal/light.tovarn");
        TestSupport::WriteRootFile("/media/internal/light.tovarn",
                                   JobStream::Build(JobStream::Options()).jobFile);
        work->GetJobs().JobSelect(path);
        // Read before the language change, so the later difference can only come from the change
        // and not from selecting the job.
        QCOMPARE(Jobs::GetJobInfo().GetUnderbaseStr(), QString("Light Color Garment"));
        ContextTranslator marked;
        QCoreApplication::installTranslator(&marked);
        // The order in the guard matters: the marking translator goes first, so that changing the
        // language back gives the job its plain words again. Then the job is unselected, and its
        // file is removed last.
        const auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&marked);
            Run(LANGUAGE_CHANGE, 0);
            work->GetJobs().JobUnselectAll();
            QFile::remove(path);
        });
        Run(LANGUAGE_CHANGE, 1);
        // The translator puts the context in front of the text. The prefix shows that the fact was
        // looked up again and was not left as it stood when the job was selected.
        QCOMPARE(Jobs::GetJobInfo().GetUnderbaseStr(), QString("Jobs|Light Color Garment"));
    }

    void inkDetails_data()
    {
        QTest::addColumn<int>("ink");
        QTest::addColumn<QString>("title");
        QTest::newRow("black") << 0
                               << "<div style='color:white;background-color:black'>Black "
                                  "Ink Status</div>";
        // An ink number outside the range still opens a box, with an empty name and no background
        // colour.
        QTest::newRow("outside the inks") << 7
                                          << "<div style='color:black;background-color:'> "
                                             "Ink Status</div>";
    }
    void inkDetails()
    {
        QFETCH(int, ink);
        QFETCH(QString, title);
        Answer();
        Run(ACTION_CMD_COLOR_DETAILS, ink);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, title);
        QVERIFY(seen[0].text.startsWith("<p align='center'>Status: "));
    }

    // The words the boxes show besides the readings are the operator's language; a missing
    // cartridge and a printer that never printed say so in place of a value.
    void boxWordsAreTranslated_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("info1");
        QTest::addColumn<int>("cyanChip"); // SimInkSlotBoard::Chip
        QTest::addColumn<QString>("text");
        const int present = int(SimInkSlotBoard::Chip::Present);
        // Rows that are not about a cartridge leave the cyan chip present.
        QTest::newRow("power rails")
            << int(POWER_GET_VOLTAGES) << -1 << present << "\nWork|Head Drive Voltage: ";
        QTest::newRow("cartridge missing")
            << int(ACTION_CMD_COLOR_DETAILS) << 1 << int(SimInkSlotBoard::Chip::Absent)
            << "<br>Work|Level: Work|no cartridge<br>Work|Expires: Work|no cartridge<br>";
        QTest::newRow("level unknown")
            << int(ACTION_CMD_COLOR_DETAILS) << 1 << int(SimInkSlotBoard::Chip::Busy)
            << "<br>Work|Level: Work|unknown<br>";
        // Holds only as long as no print has been counted. QtTest runs the tests in the order in
        // which they are declared, so printerInfoNamesTheLastPrint, which counts one, has to stay
        // after this one.
        QTest::newRow("never printed") << int(DISPLAY_PRINTINFO) << -1 << present
                                       << "\nWork|Last Print Time: Work|no print yet\n";
    }
    void boxWordsAreTranslated()
    {
        QFETCH(int, code);
        QFETCH(int, info1);
        QFETCH(int, cyanChip);
        QFETCH(QString, text);
        ContextTranslator marked;
        QCoreApplication::installTranslator(&marked);
        // Chip 0 of the first ink-slot board belongs to cyan, which the actions address as ink 1.
        printer->inkSlots0.SetChip(0, SimInkSlotBoard::Chip(cyanChip));
        const auto restore = qScopeGuard([&] {
            QCoreApplication::removeTranslator(&marked);
            printer->inkSlots0.SetChip(0, SimInkSlotBoard::Chip::Present);
            // Makes the controller look at the cartridges again after the chip is back; otherwise
            // it could carry the missing or busy state into later tests.
            work->UpdateCartridgeStates();
        });
        Answer();
        Run(code, info1);
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].text.contains(text), qPrintable(seen[0].text));
    }

    // After the first print the box names its time.
    void printerInfoNamesTheLastPrint()
    {
        // Counting a print also sets its time, which is what the box has to show in place of the
        // words for a printer that has not printed. The count stays raised for the tests after
        // this one.
        work->GetStorage().incPrintCount();
        Answer();
        Run(DISPLAY_PRINTINFO);
        QCOMPARE(seen.size(), 1);
        const QRegularExpression time("\nLast Print Time: \\d\\d:\\d\\d:\\d\\d \\w+-\\d+-\\d{4}\n");
        QVERIFY2(seen[0].text.contains(time), qPrintable(seen[0].text));
    }

    void lidStateIsTranslated()
    {
        ContextTranslator marked;
        QCoreApplication::installTranslator(&marked);
        const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&marked); });
        QString shown;
        TestSupport::AnswerNext<MessageBox>([&](MessageBox* box) {
            const bool filled = QTest::qWaitFor([&] { return !box->informativeText().isEmpty(); });
            // If no reading arrives, the text stays empty and the comparison fails, but the box is
            // still closed so that Run can return.
            shown = filled ? box->informativeText() : QString();
            box->button(QMessageBox::Cancel)->click();
        });
        Run(POWER_LID_STATE);
        QCOMPARE(shown, QString("Work|CLOSED"));
    }

    void releaseAndSecureCarriage()
    {
        // An hour is far longer than the test, so the timer cannot run out by itself: finding it
        // stopped means that the release stopped it.
        work->StartTimer(Work::TIMER_CAP_HEAD_DELAY, 3600000);
        Run(RELEASE_CARRIAGE);
        QVERIFY(!work->IsTimerRunning(Work::TIMER_CAP_HEAD_DELAY));
        QVERIFY(!OnBus<bool>([&] { return printer->carriage.MotorEnabled(); }));
        // The carriage is let go at a set place, 0.5 within 0.01, and not wherever it happened to
        // stand.
        QVERIFY(
            qAbs(OnBus<double>([&] { return printer->machine.Position(SimMachine::CARRIAGE); }) -
                 0.5) < 0.01);
        Answer();
        Run(SECURE_CARRIAGE);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Secure Carriage"));
    }

    // While an action runs (here its box is open) the timed circulation, capping and
    // automatic clean wait; the capping follows once it ends.
    void actionHoldsOffTimedWork()
    {
        using Platform = SimMaintenanceStation::Platform;
        // Capping raises the platform, so starting with it down makes the moment of capping
        // visible.
        printer->station1.SetPlatform(Platform::Down);
        for (AUTO_CIRCULATION_t& circulation : AppSettings::Config().AUTO_CIRCULATION)
            circulation.period = 1;
        TestSupport::SysLogCapture syslog;
        bool circulationHeld = false;
        Platform platformMeanwhile = Platform::Up;
        TestSupport::AnswerNext<MessageBox>([&](MessageBox* box) {
            work->CheckAutoHeadClean();
            // Timers due together fire in the order they were started.
            work->StartTimer(Work::TIMER_CAP_HEAD_DELAY, 1);
            // The capping timer is started first and is due first. Once the idle timer's line is
            // in the log, the capping timer has had its turn as well, so a platform still down
            // means that capping was held back.
            work->StartTimer(Work::TIMER_IDLE, 2);
            circulationHeld = QTest::qWaitFor([&] {
                return syslog.Has("AutoCirculationTimer: Printer State=1, CarriageRelease=0");
            });
            platformMeanwhile = printer->station1.Snapshot().platform;
            // Puts the idle timer an hour off, so it does not keep firing through the rest of the
            // test.
            work->StartTimer(Work::TIMER_IDLE, 3600000);
            box->accept();
        });
        // Reading the encoder is merely a convenient action: its box stays open for as long as the
        // test needs it.
        Run(READ_CARR_ENCODER);
        QVERIFY(circulationHeld);
        QVERIFY(!syslog.HasLineStarting("Auto Circulation Dialog show() called"));
        QVERIFY(syslog.Has("Automatic head clean waits for another operation"));
        QCOMPARE(platformMeanwhile, Platform::Down);
        // No new request is made here; the capping that was held back has to happen by itself once
        // the action has ended.
        QTRY_COMPARE(printer->station1.Snapshot().platform, Platform::Up);
    }

    void singleInkCirculation()
    {
        Run(CIRCULATE_MAGENTA_ON);
        // The whole list is compared, so another ink circulating along with magenta would fail.
        QCOMPARE(work->CirculatingInks(), QStringList{"Magenta"});
        Run(CIRCULATE_MAGENTA_OFF);
        QVERIFY(work->CirculatingInks().isEmpty());
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }

    // Out, a press while it moves back stops it, and the next press brings it out again.
    void tableButton()
    {
        // The target tells what the next press starts from: at load it sends the table out, and
        // while the table moves back a press stops it. After that stop the target is "at load"
        // again although the table is somewhere on its way, which is what lets the next press
        // bring it out.
        QCOMPARE(work->TableButtonTarget(), int(Work::TABLE_AT_LOAD));
        Run(TABLE_BUTTON);
        QCOMPARE(work->TableButtonTarget(), int(Work::TABLE_MOVING_OUT));
        QTRY_COMPARE(work->TableButtonTarget(), int(Work::TABLE_OUT));
        QVERIFY(qAbs(OnBus<double>([&] { return printer->machine.Position(SimMachine::TABLE); }) -
                     22.0) < 0.01);
        // Waits until the first move has been reported as ended, so that its late report cannot
        // fall into the presses that follow.
        QTRY_VERIFY(central->types.contains(EVENT_TABLE_STOPPED_MENU));
        Run(TABLE_BUTTON);
        QCOMPARE(work->TableButtonTarget(), int(Work::TABLE_MOVING_BACK));
        Run(TABLE_BUTTON);
        QCOMPARE(work->TableButtonTarget(), int(Work::TABLE_AT_LOAD));
        // The watcher of the stopped move reports later and leaves the state alone.
        QTest::qWait(50);
        QCOMPARE(work->TableButtonTarget(), int(Work::TABLE_AT_LOAD));
    }

    void pumpSpeedsDefaultWhereZero()
    {
        INK_SLOT_CONTROLLER_t& board = AppSettings::Config().INK_SLOT_CONTROLLER[0];
        board.pumpLowSpeedIndex = board.pumpMedSpeedIndex = 0;
        // Only the two zeros are replaced, by 16 and 31; a speed that is set, here 40, has to stay
        // as it is.
        board.pumpHighSpeedIndex = 40;
        work->SetInkPumpSpeeds(0);
        QCOMPARE(board.pumpLowSpeedIndex, 16);
        QCOMPARE(board.pumpMedSpeedIndex, 31);
        const QByteArray sent = OnBus<QByteArray>([&] { return printer->inkSlots0.RunSpeeds(); });
        // Sends the expected speeds once more through the board's own class and compares the
        // bytes. The test then need not know how a speed is encoded, and it shows that the
        // defaults reached the board as well as the settings.
        InkSlotController(0).SetRunSpeedsByFrequency(16, 31, 40);
        QCOMPARE(sent, OnBus<QByteArray>([&] { return printer->inkSlots0.RunSpeeds(); }));
    }

    // A platform whose sensors work needs no question; the carriage stays released.
    void platformDiagnosisOfAWorkingPlatform()
    {
        printer->bus.ClearLog();
        // One answer is enough: with working sensors the result follows the first box, and a
        // further question would leave the diagnosis waiting.
        Answer();
        QCOMPARE(work->DiagnosePlatformSensors(), int(Work::PLATFORM_DIAGNOSIS_WORKING));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Platform Diagnose"));
        QVERIFY(!OnBus<bool>([&] { return printer->carriage.MotorEnabled(); }));
        QVERIFY(!PowerOffSent());
    }

    // Sensors that do not follow the platform: the operator is asked whether it moved. A
    // moving platform with a broken sensor is lowered; one that does not move switches the
    // printer off.
    void platformDiagnosisOfABrokenStation_data()
    {
        QTest::addColumn<bool>("stuck"); // else the up sensor is dead
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("result");
        const QString sensor = "Your Maintenance Station Sensor is not working. Please contact "
                               "tech support at earliest convenience.";
        const QString platform = "Your Maintenance Station platform is not working. Please "
                                 "contact tech support at earliest convenience.";
        QTest::newRow("dead sensor")
            << false << "Yes" << sensor << int(Work::PLATFORM_DIAGNOSIS_WORKING);
        // The operator's word decides which part is blamed, so the sensor is named here too. The
        // platform still does not go down, which makes the result a failure and not a working
        // station.
        QTest::newRow("stuck platform said to move")
            << true << "Yes" << sensor << int(Work::PLATFORM_DIAGNOSIS_FAILED);
        QTest::newRow("stuck platform")
            << true << "No" << platform << int(Work::PLATFORM_DIAGNOSIS_POWERED_OFF);
    }
    void platformDiagnosisOfABrokenStation()
    {
        QFETCH(bool, stuck);
        QFETCH(QString, moved);
        QFETCH(QString, told);
        QFETCH(int, result);
        const TestSupport::ScaledClock replies(0.2); // sensor readings within their time-out
        using Wiring = SimMaintenanceStation::Wiring;
        SimMaintenanceStation& unit = printer->station1;
        MStation* station = MStation::Instance();
        // Changes the simulated wiring and the controller's idea of it together, for both sensors
        // of the unit. The two must agree, or the station would look broken before the test has
        // broken anything.
        const auto wire = [&](Wiring wiring, MS_SENSOR_MODE mode) {
            unit.SetWiring(wiring, wiring);
            AppSettings::Config().MS_SENSORS[station->GetUnit()] = {mode, mode};
            station->CheckLimitState(true); // loads the sensor modes and verifies them
        };
        // The sensors are wired and verified while the station still works; the trouble comes
        // afterwards.
        wire(Wiring::NormallyClosed, SENSOR_NC);
        // Undone in reverse: the platform and sensor are made to work first, because setting the
        // wiring back verifies the sensors again.
        const auto restore = qScopeGuard([&] {
            unit.SetStuck(false);
            unit.SetSensorDead(true, false);
            wire(Wiring::None, SENSOR_NONE);
        });
        unit.SetStuck(stuck);
        // Each row has exactly one cause: either the platform is stuck or the up sensor is dead,
        // not both.
        unit.SetSensorDead(true, !stuck);
        printer->bus.ClearLog();
        // The three boxes are the announcement, the question whether the platform moved and the
        // verdict; only the middle answer differs between the rows.
        AnswerInTurn({"OK", moved, "OK"});
        QCOMPARE(work->DiagnosePlatformSensors(), result);
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[0].title, QStringLiteral("Platform Diagnose"));
        QCOMPARE(seen[1].text,
                 QStringLiteral("Did the Maintenance Station Platform move up and/or down?"));
        QCOMPARE(seen[2].title, QStringLiteral("Platform Error"));
        QCOMPARE(seen[2].text, told);
        QVERIFY(!OnBus<bool>([&] { return printer->carriage.MotorEnabled(); }));
        // A dead sensor does not keep the platform from being lowered, while a stuck one stays
        // where it is.
        QCOMPARE(unit.Snapshot().platform == SimMaintenanceStation::Platform::Down, !stuck);
        // Switching off belongs to one result alone: a platform that is stuck and, by the
        // operator's answer, did not move.
        QCOMPARE(PowerOffSent(), result == Work::PLATFORM_DIAGNOSIS_POWERED_OFF);
    }

    void logViews_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::newRow("system log") << int(CHECK_SYS_LOG) << "syslog";
        QTest::newRow("printer log") << int(CHECK_PRINTER_LOG) << "printerlog";
    }
    void logViews()
    {
        QFETCH(int, code);
        QFETCH(QString, title);
        // Lines of other programs, then lines this program's own system log writes.
        TestSupport::WriteRootFile("/var/log/messages",
                                   "Dec 18 01:00:00 printer kernel: Tovarn gadget bound\n"
                                   "Dec 18 01:00:01 printer cron[7]: other: skipped\n");
        // Written after the file above has been laid down, because writing that file replaces
        // whatever it held.
        SysLog(LOG_INFO, "first of ours");
        SysLog(LOG_ERR, "second of ours");
        Answer();
        Run(code);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, title);
        if (code == CHECK_SYS_LOG) {
            const QStringList lines = seen[0].text.split('\n');
            // A line of this program carries the name and process number in this form. The two
            // foreign lines also contain the word "printer", but as the host name, so matching
            // that word alone would let them through.
            const QString ours =
                QStringLiteral(" printer[%1]: ").arg(QCoreApplication::applicationPid());
            // Checks each line shown and not just the two new ones, so one line of another program
            // is enough to fail.
            for (const QString& line : lines)
                QVERIFY2(line.contains(ours), qPrintable(line));
            const QStringList written = lines.filter(" of ours");
            QCOMPARE(written.size(), 2);
            QVERIFY(written[0].endsWith(ours + "first of ours"));
            QVERIFY(written[1].endsWith(ours + "second of ours"));
            return;
        }
        const QStringList lines = seen[0].text.split('\n');
        // The printer log is shown from its end: at most 500 lines, the last of which is the last
        // line of the file.
        QVERIFY(lines.size() <= 500);
        QVERIFY(PrinterLog().trimmed().endsWith(lines.last().toUtf8()));
    }

    void logsCopiedToTheStick()
    {
        // An older, rotated log file, which has to be copied along with the current ones.
        TestSupport::WriteRootFile("/var/log/messages.1", "older\n");
        QDir().mkpath(Stick());
        Answer();
        Run(COPY_PRINTER_LOG_TO_USB);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Copy logs complete"));
        QCOMPARE(TestSupport::ReadRootFile("/media/usbback/messages.1"), QByteArray("older\n"));
        QVERIFY(QFile::exists(Stick() + "/printerlog"));
    }

    // A failed copy leaves what the destination held.
    void failedCopyKeepsTheOldFile()
    {
        TestSupport::WriteRootFile("/media/usbback/job.tovarn", "old");
        // The source does not exist, so the copy has to fail before it touches the destination.
        QVERIFY(!work->CopyFile(SysRoot::Path("/media/internal/missing.tovarn"),
                                Stick() + "/job.tovarn"));
        QCOMPARE(TestSupport::ReadRootFile("/media/usbback/job.tovarn"), QByteArray("old"));
    }

    // The shown job on the internal storage goes to the only other medium, the stick.
    void shownJobSavedToTheStick()
    {
        TestSupport::WriteRootFile("/media/internal/shirt.tovarn", "job bytes");
        QDir().mkpath(Stick());
        Jobs::GetJobInfo().SetJobPath(SysRoot::Path("/media/internal/shirt.tovarn"));
        AnswerNextModal([this](QWidget* question) {
            // The box that reports completion opens after "OK" is pressed on the question, so its
            // answer is set up before that press.
            Answer();
            Press(question, "OK");
        });
        Run(SAVE_FILE_TO_USB);
        // Cleared before the checks, since a failing check returns at once and would leave the
        // path for the next test.
        Jobs::GetJobInfo().SetJobPath(QString());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].title, QStringLiteral("Save Job"));
        QCOMPARE(seen[0].text, QStringLiteral("Copy file\nshirt.tovarn\nto USB?"));
        QCOMPARE(seen[1].title, QStringLiteral("Save job complete"));
        QCOMPARE(TestSupport::ReadRootFile("/media/usbback/shirt.tovarn"), QByteArray("job bytes"));
    }

    void stickJobKeptBesideTheStoredOne_data()
    {
        QTest::addColumn<QString>("onStick");
        QTest::addColumn<QString>("kept");
        // The stored job keeps its name and the new one gets a number: "shirt.tovarn" comes in as
        // "shirt (2).tovarn".
        QTest::newRow("name of a stored job") << "shirt.tovarn"
                                              << "shirt (2).tovarn";
        // The line feed becomes an underscore in the stored name, while the question to the
        // operator still shows the name as it is on the stick.
        QTest::newRow("line feed in the name") << "two\nlines.tovarn"
                                               << "two_lines.tovarn";
    }
    // A stick's job saved to the internal storage is kept as a received job is: beside the
    // stored job of its name, its name cleaned.
    void stickJobKeptBesideTheStoredOne()
    {
        QFETCH(QString, onStick);
        QFETCH(QString, kept);
        TestSupport::WriteRootFile("/media/internal/shirt.tovarn", "stored job");
        TestSupport::WriteRootFile("/media/usbback/" + onStick, "stick job");
        Jobs::GetJobInfo().SetJobPath(Stick() + "/" + onStick);
        Answer("OK");
        Run(SAVE_FILE_TO_USB);
        Jobs::GetJobInfo().SetJobPath(QString());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, "Copy file\n" + onStick + "\nto internal storage?");
        const QDir internal(SysRoot::Path("/media/internal"));
        QStringList stored{kept, "shirt.tovarn"};
        stored.sort();
        // The pattern ends in '*', so a partly written file such as "x.tovarn.part" left behind
        // would show up as well. The expected names are sorted to match the listing by name.
        QCOMPARE(internal.entryList({"*.tovarn*"}, QDir::Files, QDir::Name), stored);
        QCOMPARE(TestSupport::ReadRootFile("/media/internal/shirt.tovarn"), "stored job");
        QCOMPARE(TestSupport::ReadRootFile("/media/internal/" + kept), "stick job");
        // init empties the stick but not the internal storage, so the next row would otherwise
        // find these files and get another number.
        for (const QString& name : {kept, QStringLiteral("shirt.tovarn")})
            QFile::remove(internal.filePath(name));
    }

    void clearingTheInternalStorage()
    {
        TestSupport::WriteRootFile("/media/internal/a.tovarn", "a");
        // A job that was not received completely counts as a job and goes with the others; a file
        // of another kind stays.
        TestSupport::WriteRootFile("/media/internal/b.tovarn.part", "b");
        TestSupport::WriteRootFile("/media/internal/keep.txt", "c");
        // The refusal is tried first, while there is still something to lose.
        Answer("No");
        Run(CLEAR_INTERNAL_STORAGE);
        QVERIFY(QFile::exists(SysRoot::Path("/media/internal/a.tovarn")));
        Answer("Yes");
        Run(CLEAR_INTERNAL_STORAGE);
        QCOMPARE(QDir(SysRoot::Path("/media/internal")).entryList(QDir::Files),
                 QStringList{"keep.txt"});
    }

    void firmwareUpdateThroughTheMenu_data()
    {
        // group, device and mcu describe the board an image is made for. They go into the image or
        // pick the simulated boot loader, and board is the name the operator must be shown.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("device");
        QTest::addColumn<int>("mcu");
        QTest::addColumn<QString>("board");
        QTest::addColumn<bool>("fault");
        QTest::newRow("ink-slot board 0") << int(ACTION_CMD_UPDATE_INKSLOT_CONTROLLER_BOARD_0) << 3
                                          << 0 << 2 << "Ink Slot Controller Board 0" << false;
        QTest::newRow("head board 5") << int(ACTION_CMD_UPDATE_HEAD_DRIVE_BOARD_5) << 1 << 13 << 3
                                      << "Print Head Drive Board 5" << false;
        QTest::newRow("boot loader refuses writes")
            << int(ACTION_CMD_UPDATE_INKSLOT_CONTROLLER_BOARD_0) << 3 << 0 << 2
            << "Ink Slot Controller Board 0" << true;
    }
    void firmwareUpdateThroughTheMenu()
    {
        QFETCH(int, code);
        QFETCH(int, group);
        QFETCH(int, device);
        QFETCH(int, mcu);
        QFETCH(QString, board);
        QFETCH(bool, fault);
        work->CreateBoardFirmwareList();
        FirmwareFile::Image image;
        image.mcuCode = uint8_t(mcu);
        image.device = uint8_t(device);
        image.versionHigh = 3;
        image.versionLow = 4;
        TestSupport::WriteRootFile("/media/usbback/board.hex", FirmwareFile::Hex(image));
        // Groups count from 1 and the boot loaders from 0, so the ink-slot boards of group 3 are
        // at index 2.
        SimBootLoader& loader = *printer->bootLoaders[size_t(group - 1)];
        loader.FailWrite(fault ? 1 : 0, 100000);
        // The file picker, the confirmation, then the progress dialog once the update has
        // ended.
        TestSupport::AnswerNext<FileBrowse>([this](FileBrowse* picker) {
            // Each step sets up the next answer before it presses: the picker sets up the
            // confirmation, and the confirmation sets up the progress dialog. The picker itself
            // adds nothing to seen, so two entries are expected.
            AnswerNextModal([this](QWidget* confirm) {
                Answer();
                Press(confirm, "Yes");
            });
            FileTree* tree = picker->Tree();
            tree->setCurrentItem(tree->topLevelItem(0));
            picker->SelectFile();
        });
        Run(code);
        // Zero stops the refusals. This is done before the checks, so a failing one cannot leave
        // the boot loader refusing writes in later tests.
        loader.FailWrite(0);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].text, "Write firmware version 3.4 from board.hex to " + board + "?");
        QCOMPARE(seen[1].title, QStringLiteral("Update board firmware"));
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
        const QString flashed = OnBus<QString>([&] { return loader.FlashVersion(device); });
        if (fault) {
            QVERIFY2(seen[1].text.contains("Failed to update firmware, result"),
                     qPrintable(seen[1].text));
            // After a refused write the board must not claim the new version.
            QVERIFY(flashed != QStringLiteral("3.4"));
            return;
        }
        QVERIFY2(seen[1].text.contains("Firmware successfully updated!"), qPrintable(seen[1].text));
        QCOMPARE(flashed, QStringLiteral("3.4"));
        Answer();
        // The read-info codes follow the same order as the update codes, so one distance fits
        // every board. The board list shows it for the heads: update 1196 belongs to read-info
        // 1210, 14 further on.
        Run(code + int(ACTION_CMD_READINFO_CARRIAGE_MOTION_BOARD) -
            int(ACTION_CMD_UPDATE_CARRIAGE_MOTION_BOARD));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[2].title, QStringLiteral("Firmware Info"));
        QVERIFY2(seen[2].text.contains("\nVersion: 3.4\n"), qPrintable(seen[2].text));
    }

    // A reading asked for on the Diagnostics menu reaches the printer and comes back in
    // the controller's box.
    void diagnosticsPagesShowReadings_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("power rails") << "Print Heads"
                                     << "Read Power Voltages"
                                     << "Voltages from Power Controller"
                                     << "-12V: -11.98\n";
        // With an empty text the check on the content holds for anything, so this row checks only
        // the title.
        QTest::newRow("head voltages") << "Print Heads"
                                       << "Read Head Voltages"
                                       << "Head Drive Voltages"
                                       << "";
        QTest::newRow("head temperatures") << "Print Heads"
                                           << "Read Head Temps"
                                           << "Head Drive Temps"
                                           << "";
        QTest::newRow("print counts") << "Printer Info"
                                      << "Printer Info"
                                      << "Printer Info"
                                      << "Lifetime Print Count";
    }
    void diagnosticsPagesShowReadings()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        QFETCH(QString, text);
        printer->bus.Call(
            [&] { printer->power.SetRailVolts(SimPowerBoard::RAIL_MINUS_12V, 11.98); });
        Answer();
        ForwardingCentral forward(*work);
        DiagnosticsMenu menu(&forward);
        TestSupport::Named<QPushButton>(TestSupport::Page(menu, page), button)->click();
        // The button posts its request, so the box opens when events are next processed, and not
        // inside click().
        QTRY_COMPARE(seen.size(), 1);
        QTEST(seen[0].title, "title");
        QVERIFY2(seen[0].text.contains(text), qPrintable(seen[0].text));
    }

    // The operator chooses the board on the Maintenance menu's Firmware page; the stick
    // holds the image, or nothing to write.
    void firmwareUpdateFromTheMaintenanceMenu_data()
    {
        QTest::addColumn<bool>("imageOnStick");
        QTest::newRow("image on the stick") << true;
        QTest::newRow("no firmware on the stick") << false;
    }
    void firmwareUpdateFromTheMaintenanceMenu()
    {
        QFETCH(bool, imageOnStick);
        // A page erase may take 1.5 s to answer: a loaded machine's threads fit in that.
        const TestSupport::ScaledClock replies(0.5);
        work->CreateBoardFirmwareList();
        // Index 2 is the loader of the ink-slot boards, the same group 3 that
        // firmwareUpdateThroughTheMenu uses; device 0 is board 0.
        SimBootLoader& loader = *printer->bootLoaders[2];
        const QString before = OnBus<QString>([&] { return loader.FlashVersion(0); });
        QDir().mkpath(Stick());
        FirmwareFile::Image image; // the layout of ink-slot board 0
        image.versionHigh = 5;
        image.versionLow = 6;
        // Present in both rows: with an image, the picker must leave this file out; without one,
        // the stick is not empty but still has nothing to write.
        TestSupport::WriteRootFile("/media/usbback/readme.txt", "not firmware");
        if (imageOnStick) {
            TestSupport::WriteRootFile("/media/usbback/slot.hex", FirmwareFile::Hex(image));
            // The picker lists the firmware files only; then the board and version to
            // confirm, and the progress dialog once the update has ended.
            TestSupport::AnswerNext<FileBrowse>([this](FileBrowse* picker) {
                AnswerNextModal([this](QWidget* confirm) {
                    Answer();
                    Press(confirm, "Yes");
                });
                FileTree* tree = picker->Tree();
                QCOMPARE(tree->topLevelItemCount(), 1);
                QCOMPARE(tree->topLevelItem(0)->text(FileTree::NAME_COLUMN),
                         QStringLiteral("slot.hex"));
                tree->setCurrentItem(tree->topLevelItem(0));
                picker->SelectFile();
            });
        } else {
            Answer();
        }
        ForwardingCentral forward(*work);
        MaintMenu menu(&forward, {});
        QWidget* page = TestSupport::Page(menu, "Firmware");
        auto* boards = page->findChild<QComboBox*>();
        const int slot = boards->findText("Ink Slot Controller Board 0");
        // findText gives -1 for a missing entry, and index 0 is not accepted either, so a board
        // has to stand below the first entry.
        QVERIFY(slot > 0);
        boards->setCurrentIndex(slot);
        // Setting the index from code does not send this signal, and the page learns of the
        // operator's choice through it.
        emit boards->activated(slot);
        TestSupport::Named<QPushButton>(page, "Update Firmware")->click();
        QTRY_COMPARE(seen.size(), imageOnStick ? 2 : 1);
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
        const QString flashed = OnBus<QString>([&] { return loader.FlashVersion(0); });
        if (!imageOnStick) {
            QCOMPARE(seen[0].text,
                     QStringLiteral("There is no firmware file (*.hex) on the USB media."));
            // Without an image the loader still reports the version it had before, so nothing was
            // written.
            QCOMPARE(flashed, before);
            return;
        }
        QCOMPARE(seen[0].text, QStringLiteral("Write firmware version 5.6 from slot.hex to Ink "
                                              "Slot Controller Board 0?"));
        QVERIFY2(seen[1].text.contains("Firmware successfully updated!"), qPrintable(seen[1].text));
        QCOMPARE(flashed, QStringLiteral("5.6"));
    }

    void carriageBoardInfoReadsNoBoard()
    {
        Answer();
        // The box opens for this board too, with "Unknown" as its name and an empty version.
        Run(ACTION_CMD_READINFO_CARRIAGE_BOARD);
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].text.startsWith("Board: Unknown\nVersion: \n"));
    }

    void withoutStickNothingIsWritten()
    {
        Answer();
        Run(ACTION_CMD_UPDATE_POWER_MODULE_BOARD);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Media not found"));
        // The update ends before it begins, so the printer must not be left in a busy state.
        QCOMPARE(work->GetPrinterState(), PRINTER_IDLE);
    }
};

QTEST_MAIN(TestWorkMenuActions)
#include "tst_workmenuactions.moc"
