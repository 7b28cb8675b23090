/*
 * Drives SettingsMenu through its five pages and checks three results: the settings written, the
 * actions posted to an EventSink and the system files changed. Tests set the global settings and
 * files before building the menu, because its pages load them on opening, then operate widgets
 * found by page and by text or position. Some pages write a setting and post an action to save it,
 * while the toggles only ask and leave the setting alone. The network tests also replace the
 * command runner, so that applying an address needs no real interface.
 */
#include "controller/timezone.h"
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "core/translator.h"
#include "eventsink.h"
#include "fakecommandrunner.h"
#include "keypads.h"
#include "menupages.h"
#include "menus/settingsmenu.h"
#include "modalanswer.h"
#include "platform/sysroot.h"
#include "testsupport.h"
#include "widgets/ipedit.h"
#include "widgets/ipkeypad.h"
#include "widgets/numedit.h"
#include "widgets/numkeypad.h"
#include "widgets/spinbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>

using TestSupport::EventSink;
using TestSupport::Find;
using TestSupport::Page;
using TestSupport::PostedEvent;

namespace {

APP_SETTINGS_CONFIG& Config()
{
    return AppSettings::Config();
}

// The MENU ACTION codes and their first parameter posted so far.
QList<QPair<int, int>> Actions(EventSink& sink)
{
    // Each pair is an action code and its parameter, with -1 where the tests expect none. The kind
    // of request is not kept, and the sink is empty afterwards.
    QList<QPair<int, int>> actions;
    for (const PostedEvent& e : TestSupport::TakePosted(sink))
        actions << qMakePair(e.param1, e.param2);
    return actions;
}

QCheckBox* Check(QWidget* page, const QString& text)
{
    return TestSupport::Named<QCheckBox>(page, text);
}

QPushButton* Button(QWidget* page, const QString& text)
{
    return TestSupport::Named<QPushButton>(page, text);
}

// Imitates a user's choice. Setting the index from code does not emit activated(), which pages
// listen to, so it is emitted separately and after the index, when the box already shows the new
// choice.
void Activate(QComboBox* box, int index)
{
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Holds every command until the GUI thread opens the gate, so a command run on the GUI
// thread would wait for its deadline instead.
class GatedRunner : public CommandRunner
{
public:
    // The runner is in force for the whole process exactly as long as this object lives. The
    // destructor resets the instance to null instead of restoring an earlier one, so lifetimes of
    // runners must not overlap.
    GatedRunner() { CommandRunner::SetInstance(this); }
    ~GatedRunner() override { CommandRunner::SetInstance(nullptr); }
    CommandResult Run(const Command&) override
    {
        // The limit of ten seconds turns a blocked GUI thread into a failed check: without it, the
        // gate would never open and the test would hang.
        QDeadlineTimer deadline(10000);
        while (!open && !deadline.hasExpired())
            QThread::msleep(1);
        // Once a command has run into its deadline the flag stays false, even if later commands
        // find the gate open.
        releasedByGui = releasedByGui && open;
        CommandResult result;
        result.started = true;
        result.exitCode = 0;
        return result;
    }
    // Run() may be called on a worker thread while the GUI thread opens the gate and reads the
    // result, so both flags are atomic.
    std::atomic<bool> open{false};
    std::atomic<bool> releasedByGui{true};
};

} // namespace

class TestSettingsMenu : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and every table row, so a setting changed by one cannot leak into the
    // next.
    void init() { Config() = APP_SETTINGS_CONFIG(); }

    void pagesInOrderAndNothingSentOnOpening()
    {
        EventSink sink;
        SettingsMenu menu(&sink, false);
        QCOMPARE(TestSupport::TabLabels(menu), QStringList({"Printer", "System", "Jobs Handling",
                                                            "Pre-Print Checks", "Network"}));
        QCOMPARE(menu.findChild<QTabWidget*>()->currentIndex(), 0);
        menu.Refresh();
        QVERIFY(Actions(sink).isEmpty());

        // The second argument decides the page in front: false opens the first, true opens
        // "System", which holds the language box, at index 1.
        SettingsMenu afterLanguage(&sink, true);
        QCOMPARE(afterLanguage.findChild<QTabWidget*>()->currentIndex(), 1);
    }

    // 15 is the first choice itself, while 16 already shows the second, so a value in between is
    // not rounded down. 241 and 1000 both end at index 7.
    void capHeadDelayChoices_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("index");
        QTest::newRow("15") << 15 << 0;
        QTest::newRow("16") << 16 << 1;
        QTest::newRow("100") << 100 << 4;
        QTest::newRow("241") << 241 << 7;
        QTest::newRow("1000") << 1000 << 7;
    }
    void capHeadDelayChoices()
    {
        QFETCH(int, seconds);
        Config().CAP_PRINT_HEADS_DELAY_IN_SECONDS = seconds;
        EventSink sink;
        SettingsMenu menu(&sink, false);
        QWidget* page = Page(menu, "Printer");
        auto* combo = Find<QComboBox>(page, 0);
        QTEST(combo->currentIndex(), "index");
        // Showing the nearest choice must not write it back: a stored 16 stays 16 until the user
        // picks something.
        QCOMPARE(Config().CAP_PRINT_HEADS_DELAY_IN_SECONDS, seconds);
        Activate(combo, 2);
        QCOMPARE(combo->currentText(), QString("45 seconds"));
        QCOMPARE(Config().CAP_PRINT_HEADS_DELAY_IN_SECONDS, 45);
        // The action carries no number. The new delay travels through the settings, so it has to
        // be stored there before the action is handled.
        QCOMPARE(Actions(sink), (QList<QPair<int, int>>{{ACTION_CMD_SAVE_CAPHEADDELAY, -1}}));
    }

    void printerPageStoresItsValues()
    {
        Config().EXHAUST_FAN_MODE = 1;
        EventSink sink;
        SettingsMenu menu(&sink, false);
        QWidget* page = Page(menu, "Printer");
        auto* wipe = Find<SpinBox>(page, 0);
        auto* delay = Find<SpinBox>(page, 1);
        auto* fan = Find<QComboBox>(page, 1);
        QCOMPARE(wipe->maximum(), 9999);
        QVERIFY(delay->isEnabled());
        QCOMPARE(delay->singleStep(), 5);

        wipe->setValue(12);
        QCOMPARE(Config().WIPE_AFTER_N_PRINT, 12);
        // The delay can be edited only while the fan mode is 1: mode 0 disables the box and going
        // back to 1 enables it. Each choice posts its own action, hence the two equal entries
        // below.
        Activate(fan, 0);
        QCOMPARE(Config().EXHAUST_FAN_MODE, 0);
        QVERIFY(!delay->isEnabled());
        Activate(fan, 1);
        QVERIFY(delay->isEnabled());
        delay->setValue(60);
        QCOMPARE(Config().EXHAUST_FAN_OFF_DELAY, 60);
        QCOMPARE(Actions(sink), (QList<QPair<int, int>>{{ACTION_CMD_SAVE_WIPEAFTERPRINT, -1},
                                                        {ACTION_CMD_FAN_MODE_SET, -1},
                                                        {ACTION_CMD_FAN_MODE_SET, -1},
                                                        {ACTION_CMD_FAN_OFF_DELAY_SET, -1}}));
    }

    void togglesSendTheStateToSet()
    {
        Config().AUTO_ADVANCE_TO_NEW_JOB = true;
        Config().JOB_TRANSFER_WAITFORSAVE = false;
        Config().PREPRINT_VOLTAGE_CHECK = true;
        EventSink sink;
        SettingsMenu menu(&sink, false);
        QWidget* jobs = Page(menu, "Jobs Handling");
        QWidget* checks = Page(menu, "Pre-Print Checks");
        // The parameter is the state to set, not an order to flip: "Auto Advance" starts on and
        // sends 0, "Wait for Entire Job" starts off and sends 1.
        Check(jobs, "Auto Advance")->click();
        Check(jobs, "Wait for Entire Job")->click();
        Check(checks, "Obstruction Detect")->click();
        Check(checks, "Obstruction Detect")->click();
        Check(checks, "Power Voltages")->click();
        Check(checks, "Color Head Voltages")->click();
        Check(checks, "White Head Voltages")->click();
        QList<QPair<int, int>> sent = Actions(sink);
        // Sorting makes the check independent of the order of clicks. The expected list therefore
        // follows the numeric value of the codes, and a new entry must be put in its place there.
        std::sort(sent.begin(), sent.end());
        QCOMPARE(sent, (QList<QPair<int, int>>{{OBSTRUCTION_DETECT_ON, -1},
                                               {OBSTRUCTION_DETECT_OFF, -1},
                                               {WAITFORSAVE_TOGGLE, 1},
                                               {AUTO_ADVANCE_TO_NEW_JOB_TOGGLE, 0},
                                               {ACTION_CMD_VOLTAGECHECK_TOGGLE, 0},
                                               {ACTION_CMD_COLORCHECK_TOGGLE, 0},
                                               {ACTION_CMD_WHITECHECK_TOGGLE, 0}}));
        // The page leaves the fields to the controller.
        QVERIFY(Config().AUTO_ADVANCE_TO_NEW_JOB);

        // A request the controller dropped: the page shows the setting again.
        menu.Refresh();
        // The click had cleared this box, but the setting never changed, so refreshing checks it
        // again, and doing so posts nothing.
        QVERIFY(Check(jobs, "Auto Advance")->isChecked());
        QVERIFY(Check(checks, "Power Voltages")->isChecked());
        QVERIFY(Actions(sink).isEmpty());
    }

    void storageLimitStaysInRange()
    {
        EventSink sink;
        SettingsMenu menu(&sink, false);
        auto* limit = Find<SpinBox>(Page(menu, "Jobs Handling"));
        // The range is 1 to 20: 25 is clamped to 20 and 0 to 1.
        limit->setValue(25);
        QCOMPARE(Config().JOB_TRANSFER_STORAGELIMIT, 20);
        limit->setValue(0);
        QCOMPARE(Config().JOB_TRANSFER_STORAGELIMIT, 1);
        // Two calls, one action: a spin box emits valueChanged only when its value really changes.
        QCOMPARE(Actions(sink), (QList<QPair<int, int>>{{MAXSTORAGE_SET, -1}}));
    }

    // The name shown is the one the new number gives, not the computer's name before it
    // (the controller renames the computer only when it takes the action).
    void printerIdThroughTheKeypad()
    {
        // The host name has to be in place before the menu is built, because the page shows it on
        // opening.
        TestSupport::WriteRootFile("/etc/hostname", "3150_X-03");
        Config().HARDWARE.model = QStringLiteral("3150 X");
        EventSink sink;
        SettingsMenu menu(&sink, false);
        QWidget* page = Page(menu, "System");
        // The label has no name to look for, so every label on the page is compared with the exact
        // text.
        const auto shown = [page](const QString& name) {
            for (QLabel* label : page->findChildren<QLabel*>())
                if (label->text() == name)
                    return true;
            return false;
        };
        QVERIFY(shown("3150_X-03"));
        auto* number = Find<NumEdit>(page);
        TestSupport::EnterOnKeypad(number, "7");
        QCOMPARE(Config().PRINTER_NUMBER, 7);
        QCOMPARE(Actions(sink), (QList<QPair<int, int>>{{PRINTER_NUMBER, -1}}));
        // The name is put together from the model, with its space turned into an underscore, and
        // the number padded to two digits: "3150 X" and 7 give 3150_X-07.
        QVERIFY(shown("3150_X-07"));
    }

    void languageChoiceClosesTheMenu()
    {
        EventSink sink;
        SettingsMenu menu(&sink, false);
        // The language box is the second on the page; the first one, at index 0, lists the time
        // zones.
        auto* languages = Find<QComboBox>(Page(menu, "System"), 1);
        QCOMPARE(languages->count(), translator().getNumSupportedLangs());
        int closedWith = -1;
        connect(&menu, &QDialog::finished, [&](int code) { closedWith = code; });
        // exec() blocks until the menu closes, so the answer is arranged beforehand and runs
        // inside the menu's own event loop.
        TestSupport::AnswerNextModal([&](QWidget*) { emit languages->activated(0); });
        QCOMPARE(menu.exec(), int(MENU_LANG_CHANGE));
        QCOMPARE(closedWith, int(MENU_LANG_CHANGE));
        QCOMPARE(Actions(sink), (QList<QPair<int, int>>{{LANGUAGE_CHANGE, 0}}));
        // count() is one past the last language, so this index must be ignored.
        emit languages->activated(languages->count());
        QVERIFY(Actions(sink).isEmpty());
    }

    void zoneChosenIsWrittenAtOnce()
    {
        TestSupport::WriteRootFile("/usr/share/zoneinfo/zone.tab",
                                   "DE\t+5230+01322\tEurope/Berlin\n"
                                   "FR\t+4852+00220\tEurope/Paris\n");
        // Only the zone chosen later gets a data file; both zones from the table are listed all
        // the same.
        TestSupport::WriteRootFile("/usr/share/zoneinfo/Europe/Paris", "TZif");
        TestSupport::WriteRootFile("/etc/timezone", "Asia/Nowhere\n");
        EventSink sink;
        SettingsMenu menu(&sink, false);
        auto* zones = Find<QComboBox>(Page(menu, "System"), 0);
        QCOMPARE(zones->count(), 2);
        // The current zone is not in the table, so no entry is selected, and opening the menu must
        // leave the file as it was.
        QCOMPARE(zones->currentIndex(), -1);
        QCOMPARE(TestSupport::ReadRootFile("/etc/timezone"), QByteArray("Asia/Nowhere\n"));
        // Unlike the boxes that need Activate(), this one acts on the change of index alone, so no
        // activated() is emitted.
        zones->setCurrentIndex(1);
        QCOMPARE(TestSupport::ReadRootFile("/etc/timezone"), QByteArray("Europe/Paris\n"));
        QVERIFY(Actions(sink).isEmpty());
    }

    void networkApplyAndRevert()
    {
        TestSupport::WriteRootFile("/etc/network/interfaces", "auto eth2\niface eth2 inet dhcp\n");
        Config().SARVENTE_MODE = 0;
        EventSink sink;
        SettingsMenu menu(&sink, false);
        QWidget* page = Page(menu, "Network");
        auto* mode = Find<QComboBox>(page);
        auto* address = Find<IpEdit>(page, 0);
        QPushButton* apply = Button(page, "Apply");
        QPushButton* revert = Button(page, "Revert");
        QVERIFY(!apply->isEnabled() && !revert->isEnabled());
        QVERIFY(!address->isEnabled());

        Activate(mode, 1);
        QVERIFY(apply->isEnabled() && revert->isEnabled() && address->isEnabled());
        // Going back to the stored mode leaves nothing to apply: the buttons follow the difference
        // from the stored state, not the mere fact of an edit.
        Activate(mode, 0);
        QVERIFY(!apply->isEnabled() && !revert->isEnabled());

        Activate(mode, 1);
        TestSupport::AnswerNext<IpKeyPad>([](IpKeyPad* pad) {
            for (const char* key : {"clearKey", "backKey", "key9", "enterKey", "enterKey",
                                    "enterKey", "key5", "enterKey"})
                pad->findChild<QPushButton*>(key)->click();
        });
        address->DisplayIpPad();
        QCOMPARE(address->text(), QString("9.0.0.5"));
        // Reverting drops the typed address as well as the mode, so the page is back at what the
        // file gave it.
        revert->click();
        QCOMPARE(address->text(), QString("0.0.0.0"));
        QCOMPARE(mode->currentIndex(), 0);
        QVERIFY(!apply->isEnabled() && !address->isEnabled());

        Activate(mode, 1);
        // The page takes the address from the signal, so the keypad is not needed a second time.
        emit address->valueChanged("192.168.1.50");
        FakeCommandRunner runner;
        apply->click();
        QVERIFY(!apply->isEnabled() && !revert->isEnabled());
        QCOMPARE(TestSupport::ReadRootFile("/etc/network/interfaces"),
                 QByteArray("auto eth2\niface eth2 inet static\n    address 192.168.1.50\n"
                            "    netmask 255.255.255.0\n"));
        QCOMPARE(runner.Calls().size(), 2);
        QVERIFY(Actions(sink).isEmpty());
    }

    void screenStaysLiveWhileTheInterfaceRestarts()
    {
        TestSupport::WriteRootFile("/etc/network/interfaces", "iface eth2 inet dhcp\n");
        EventSink sink;
        SettingsMenu menu(&sink, false);
        QWidget* page = Page(menu, "Network");
        Activate(Find<QComboBox>(page), 1);
        GatedRunner runner;
        // A zero timer fires only when the GUI thread processes events. If Apply blocked that
        // thread, the gate would stay shut, the command would reach its deadline and releasedByGui
        // would be false.
        QTimer::singleShot(0, [&runner] { runner.open = true; });
        Button(page, "Apply")->click();
        QVERIFY(runner.releasedByGui);
    }

    void getInfoFollowsTheRegistration()
    {
        Config().SARVENTE_MODE = 1;
        EventSink sink;
        SettingsMenu menu(&sink, false);
        QWidget* page = Page(menu, "Network");
        QPushButton* info = Button(page, "Get Info");
        // The stored mode is already 1, yet the button starts disabled: it takes up the state at
        // Refresh(), not on opening.
        QVERIFY(!info->isEnabled());
        menu.Refresh();
        QVERIFY(info->isEnabled());
        info->click();
        QCOMPARE(Actions(sink), (QList<QPair<int, int>>{{ACTION_CMD_SARVENTE_GETINFO, -1}}));
        Config().SARVENTE_MODE = 0;
        menu.Refresh();
        QVERIFY(!info->isEnabled());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below it for its
// slots to be known.
QTEST_MAIN(TestSettingsMenu)
#include "tst_settingsmenu.moc"
