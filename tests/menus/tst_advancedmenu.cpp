/*
 * Drives the pages of AdvancedMenu through their real widgets and checks the menu actions posted
 * to the main window and the values stored in the shared configuration. An EventSink stands in for
 * that window: a click or an edit is posted to it as an event, and Taken turns the collected
 * events into a list of Action values to compare. The configuration is prepared before the menu is
 * built, because the pages show what they find there, and init resets it before each test. Widgets
 * are found by label or by their position on the page, so a changed layout can break a test.
 */
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "eventsink.h"
#include "keypads.h"
#include "menupages.h"
#include "menus/advancedmenu.h"
#include "modalanswer.h"
#include "widgets/messagebox.h"
#include "widgets/numedit.h"
#include "widgets/spinbox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using TestSupport::EventSink;
using TestSupport::Find;
using TestSupport::Page;
using TestSupport::PostedEvent;

namespace {

// This is a reference to the one configuration the menu also uses, so the tests can prepare what a
// page shows and see at once what it stores.
APP_SETTINGS_CONFIG& Config()
{
    return AppSettings::Config();
}

// A MENU ACTION as posted: code, its two whole parameters, its number.
struct Action
{
    int code;
    // The defaults are what an action carries when a page leaves a value out. An expected action
    // written as a bare code therefore also demands that no further values were sent.
    int p2 = -1;
    int p3 = -1;
    double number = 0;
    // The number is compared exactly, which works because the expected ones, such as 12.5 and 24,
    // have an exact binary form.
    bool operator==(const Action& o) const
    {
        return code == o.code && p2 == o.p2 && p3 == o.p3 && number == o.number;
    }
};
using Actions = QVector<Action>;

// The menu actions posted so far.
Actions Taken(EventSink& sink)
{
    // Taking empties the sink, so a second call returns just what was posted since the first. The
    // tests rely on this to look at one step at a time.
    Actions actions;
    for (const PostedEvent& e : TestSupport::TakePosted(sink)) {
        // Other events a page may post to the main window are dropped here, so an empty result
        // means no menu action, not no event.
        if (e.type == EVENT_PRINTER_CONTROL && e.request == CTRL_MENU_ACTION)
            actions << Action{e.param1, e.param2, e.param3, e.number};
    }
    return actions;
}

QPushButton* Button(QWidget* page, const QString& text)
{
    return TestSupport::Named<QPushButton>(page, text);
}

// QComboBox emits activated for a choice by the user but not for setCurrentIndex, so the signal is
// emitted by hand. As with a real user, choosing the entry that is already current counts too.
void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The values go straight into the configuration, past the boxes that keep the three rates in
// order, so the caller has to pass them as low ≤ medium ≤ high.
void SetRates(int controller, int low, int med, int high)
{
    INK_SLOT_CONTROLLER_t& c = Config().INK_SLOT_CONTROLLER[controller];
    c.pumpLowSpeedIndex = low;
    c.pumpMedSpeedIndex = med;
    c.pumpHighSpeedIndex = high;
}

QList<int> Rates(int controller)
{
    const INK_SLOT_CONTROLLER_t& c = Config().INK_SLOT_CONTROLLER[controller];
    return {c.pumpLowSpeedIndex, c.pumpMedSpeedIndex, c.pumpHighSpeedIndex};
}

} // namespace

class TestAdvancedMenu : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test and each data row. The two controllers get different
    // rates, so a value written to the wrong one is noticed.
    void init()
    {
        Config() = APP_SETTINGS_CONFIG();
        SetRates(0, 10, 20, 40);
        SetRates(1, 5, 6, 7);
    }

    void pagesInOrderAndNothingSentOnOpening()
    {
        // The sink is declared before the menu and so destroyed after it. As the menu's parent it
        // would otherwise delete a child that lives on the stack.
        EventSink sink;
        AdvancedMenu menu(&sink);
        QCOMPARE(TestSupport::TabLabels(menu),
                 QStringList({"PrintHead", "Motion", "MStation", "Ink", "Power", "Calibrate",
                              "Misc", "Auto Head Clean"}));
        // Refreshing and turning through the pages fills the boxes from the configuration. Those
        // changes must not be mistaken for input, which would send actions or let the rates push
        // each other about.
        menu.Refresh();
        auto* tabs = menu.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setCurrentIndex(i);
        QCOMPARE(Taken(sink), Actions());
        QCOMPARE(Rates(0), QList<int>({10, 20, 40}));
    }

    void buttonsSendTheirCodes_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        // Each row gives the page, the button label and the code expected for one press. The label
        // also names the row, so it has to be unique in the list.
        const QList<std::tuple<const char*, const char*, int>> rows = {
            {"PrintHead", "Start AMP", START_AMP},
            {"PrintHead", "Stop AMP", STOP_AMP},
            {"PrintHead", "Time Fire", TIME_FIRE},
            {"PrintHead", "Gen Waveforms", GENERATE_WAVEFORM},
            {"PrintHead", "Read Encoder", READ_CARR_ENCODER},
            {"Motion", "Home Carriage", HOME_CARRIAGE},
            {"Motion", "Home Table", HOME_TABLE},
            {"Motion", "Table Up", TABLE_UP},
            {"Motion", "Table Down", TABLE_DOWN},
            {"Motion", "Stop Table Up/Down", STOP_TABLE_UPDOWN},
            {"MStation", "Check Waste Tank", MS_CHECK_WASTE_TANK},
            {"MStation", "Check Limit State", MS_CHECK_LIMIT_STATE},
            {"Ink", "Get Cntrl State", INK_CONTROLLER_STATE},
            {"Ink", "Set Config Now", SET_INK_CONTROLLER_CONFIG},
            {"Power", "Lid State", POWER_LID_STATE},
            {"Power", "Get Power Voltages", POWER_GET_VOLTAGES},
            {"Misc", "Read System Clock", READ_SYSTEM_CLOCK},
            {"Auto Head Clean", "Save", ACTION_CMD_SAVE_AUTO_HEAD_CLEAN_TIME},
        };
        for (const auto& [page, button, code] : rows)
            QTest::addRow("%s", button) << page << button << code;
    }

    void buttonsSendTheirCodes()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        QFETCH(int, code);
        EventSink sink;
        AdvancedMenu menu(&sink);
        Button(Page(menu, page), button)->click();
        // Comparing the whole list makes sure the press sent one action and nothing besides.
        QCOMPARE(Taken(sink), Actions({{code}}));
    }

    void togglesNameTheNextPress_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<QString>("trueText");
        QTest::addColumn<int>("trueCode");
        QTest::addColumn<int>("falseCode");
        // The columns are the page, the label at the start, the label after one press, and the
        // codes sent by the first and the second press. The label tells what the next press will
        // do, not the present state.
        const QList<std::tuple<const char*, const char*, const char*, int, int>> rows = {
            {"MStation", "CMYK Pump On", "CMYK Pump Off", MS_CMYKPUMP_ON, MS_CMYKPUMP_OFF},
            {"MStation", "White Pump On", "White Pump Off", MS_WHITEPUMP_ON, MS_WHITEPUMP_OFF},
            {"MStation", "CMYK Valve On", "CMYK Valve Off", MS_CMYKVALVE_ON, MS_CMYKVALVE_OFF},
            {"MStation", "White Valve On", "White Valve Off", MS_WHITEVALVE_ON, MS_WHITEVALVE_OFF},
            {"MStation", "Wiper Engage", "Wiper Home", MS_WIPER_ENGAGE, MS_WIPER_HOME},
            {"MStation", "Platform Engage", "Platform Home", MS_PLATFORM_ENGAGE, MS_PLATFORM_HOME},
            {"Power", "Fan On", "Fan Off", POWER_FAN_ON, POWER_FAN_OFF},
            {"Power", "Lid Engage", "Lid Disengage", POWER_LID_ENGAGE, POWER_LID_DISENGAGE},
        };
        for (const auto& [page, start, on, trueCode, falseCode] : rows)
            QTest::addRow("%s", start) << page << start << on << trueCode << falseCode;
    }

    // Each toggle keeps its own state while the menu lives; a new menu starts again.
    void togglesNameTheNextPress()
    {
        QFETCH(QString, page);
        QFETCH(QString, startText);
        QFETCH(QString, trueText);
        QFETCH(int, trueCode);
        QFETCH(int, falseCode);
        EventSink sink;
        {
            AdvancedMenu menu(&sink);
            QPushButton* toggle = Button(Page(menu, page), startText);
            // The first press sends the "true" code and swaps the label. The second sends the
            // other code and brings the first label back.
            toggle->click();
            QCOMPARE(toggle->text(), trueText);
            QCOMPARE(Taken(sink), Actions({{trueCode}}));
            toggle->click();
            QCOMPARE(toggle->text(), startText);
            QCOMPARE(Taken(sink), Actions({{falseCode}}));
            // The toggle is left switched on when the menu goes away. The request of this press is
            // still queued and is lost with the menu, so the list below holds the press on the new
            // menu alone.
            toggle->click();
        }
        // The new menu shows the starting label and sends the first code again, so the toggle
        // state is not kept outside the menu.
        AdvancedMenu rebuilt(&sink);
        Button(Page(rebuilt, page), startText)->click();
        QCOMPARE(Taken(sink), Actions({{trueCode}}));
    }

    void movesSendTheDestination()
    {
        // The configured length is the starting value of the table box. The carriage box starts at
        // 0.5 without any setting here.
        Config().TABLE_MOVE_LENGTH = 2.0;
        EventSink sink;
        AdvancedMenu menu(&sink);
        QWidget* page = Page(menu, "Motion");
        auto* carriage = Find<DoubleSpinBox>(page, 0);
        auto* table = Find<DoubleSpinBox>(page, 1);
        QCOMPARE(carriage->value(), 0.5);
        QCOMPARE(table->value(), 2.0);
        // Values out of range are pulled to the nearest limit: 30 becomes 24 for the carriage,
        // while the table goes from 0.5 to 23.
        carriage->setValue(30);
        QCOMPARE(carriage->value(), 24.0);
        table->setValue(23.5);
        QCOMPARE(table->value(), 23.0);
        table->setValue(0.1);
        QCOMPARE(table->value(), 0.5);
        table->setValue(12.5);
        // Changing a destination moves nothing. The value is sent when the button beside it is
        // pressed.
        QCOMPARE(Taken(sink), Actions());
        Button(page, "Move Table")->click();
        Button(page, "Move Carriage")->click();
        QCOMPARE(Taken(sink),
                 Actions({{TABLE_TO_DEST, -1, -1, 12.5}, {CARRIAGE_TO_DEST, -1, -1, 24.0}}));
        // The destination of 12.5 was used for the move but not stored as the new setting.
        QCOMPARE(Config().TABLE_MOVE_LENGTH, 2.0);
    }

    void powerOffOnlyOnceConfirmed_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("sent");
        QTest::newRow("no") << int(MessageBox::No) << false;
        QTest::newRow("yes") << int(MessageBox::Yes) << true;
    }

    void powerOffOnlyOnceConfirmed()
    {
        QFETCH(int, answer);
        EventSink sink;
        AdvancedMenu menu(&sink);
        // The answer has to be arranged before the click, because the click opens a modal box and
        // does not return until that box is closed.
        TestSupport::AnswerNext<MessageBox>([answer](MessageBox* box) {
            box->button(MessageBox::StandardButton(answer))->click();
        });
        Button(Page(menu, "Power"), "Power Off")->click();
        QFETCH(bool, sent);
        QCOMPARE(Taken(sink), sent ? Actions({{POWER_OFF}}) : Actions());
    }

    void ratesStayOrdered_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("value");
        QTest::addColumn<QList<int>>("rates");
        // The rates start at 10, 20 and 40. The box the user changes keeps its value and pushes
        // the others: low at 30 lifts medium to 30 and leaves high alone, while medium at 8 pulls
        // low down to 8.
        QTest::newRow("low above medium") << 0 << 30 << QList<int>({30, 30, 40});
        QTest::newRow("low above high") << 0 << 50 << QList<int>({50, 50, 50});
        QTest::newRow("medium below low") << 1 << 8 << QList<int>({8, 8, 40});
        QTest::newRow("medium above high") << 1 << 45 << QList<int>({10, 45, 45});
        QTest::newRow("high below both") << 2 << 8 << QList<int>({8, 8, 8});
        QTest::newRow("in order") << 2 << 30 << QList<int>({10, 20, 30});
    }

    void ratesStayOrdered()
    {
        QFETCH(int, box);
        QFETCH(int, value);
        QFETCH(QList<int>, rates);
        EventSink sink;
        AdvancedMenu menu(&sink);
        QWidget* page = Page(menu, "Ink");
        // The controller and channel boxes come first.
        Find<SpinBox>(page, 2 + box)->setValue(value);
        QCOMPARE(Rates(0), rates);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(Find<SpinBox>(page, 2 + i)->value(), rates[i]);
        // One edit sends one action for controller 0, even when it moves all three boxes, as with
        // a low rate of 50.
        QCOMPARE(Taken(sink), Actions({{ACTION_CMD_RUN_FREQUENCY, 0}}));
        QCOMPARE(Rates(1), QList<int>({5, 6, 7}));
    }

    void inkControllerAndChannelShown()
    {
        // The reference points into the shared configuration, so the later checks on channel see
        // what the page has written.
        INK_SLOT_CHANNEL_t& channel = Config().INK_SLOT_CONTROLLER[1].channels[2];
        channel.ColorID = "White2";
        channel.Pressure0 = 1.234;
        channel.Pressure1 = -0.5;
        channel.Speed = HIGH;
        Config().INK_SLOT_CONTROLLER[1].aux1Output = true;
        EventSink sink;
        AdvancedMenu menu(&sink);
        QWidget* page = Page(menu, "Ink");
        // Switching to controller 1 changes the three rate boxes from 10, 20 and 40 to 5, 6 and 7.
        // Each change sends its own action, hence the three equal ones below.
        Find<SpinBox>(page, 0)->setValue(1);
        QCOMPARE(Taken(sink), Actions(3, Action{ACTION_CMD_RUN_FREQUENCY, 1}));
        // Choosing another channel just changes what is shown, so nothing is sent.
        Find<SpinBox>(page, 1)->setValue(2);
        QVERIFY(Taken(sink).isEmpty());
        QStringList texts;
        for (QLabel* label : page->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains("White2"));
        // Pressures are shown with two decimals: 1.234 is cut to 1.23 and -0.5 is filled up to
        // -0.50.
        QVERIFY(texts.contains("1.23"));
        QVERIFY(texts.contains("-0.50"));
        QCOMPARE(Find<QComboBox>(page, 0)->currentText(), QString("High"));
        QCOMPARE(Find<SpinBox>(page, 2)->value(), 5);

        Choose(Find<QComboBox>(page, 1), CLOCKWISE);
        QCOMPARE(channel.Direction, CLOCKWISE);
        // Choosing the same direction again is still a request to run the channel. Together with
        // the speed below, three choices give three actions for controller 1, channel 2.
        Choose(Find<QComboBox>(page, 1), CLOCKWISE);
        Choose(Find<QComboBox>(page, 0), LOW);
        QCOMPARE(channel.Speed, LOW);
        QCOMPARE(Taken(sink), Actions(3, Action{RUN_INK_CHANNEL, 1, 2}));

        // The output is on, so its button offers to switch it off. The click clears the setting
        // and turns the label round.
        QPushButton* aux1 = Button(page, "Aux Output 1 Off");
        aux1->click();
        QCOMPARE(aux1->text(), QString("Aux Output 1 On"));
        QVERIFY(!Config().INK_SLOT_CONTROLLER[1].aux1Output);
        Button(page, "Aux Output 0 On")->click();
        QVERIFY(Config().INK_SLOT_CONTROLLER[1].aux0Output);
        // The action carries the controller and the number of the output but not the new state,
        // which is found in the configuration.
        QCOMPARE(Taken(sink),
                 Actions({{ACTION_CMD_SET_INK_AUX, 1, 1}, {ACTION_CMD_SET_INK_AUX, 1, 0}}));
    }

    void loadDefaultConfigRestoresBothControllers()
    {
        // The stored defaults differ from the current settings in a few places per controller,
        // enough to show that both are copied although the page displays just the first.
        INK_SLOT_CONTROLLER_t defaults[2];
        defaults[0].channels[0].ColorID = "Cyan";
        defaults[0].pumpLowSpeedIndex = 10; // as shown: its box does not change
        defaults[0].pumpMedSpeedIndex = 20;
        defaults[0].pumpHighSpeedIndex = 40;
        defaults[0].aux2Output = true;
        defaults[1].channels[1].Direction = CLOCKWISE;
        defaults[1].pumpLowSpeedIndex = 9;
        for (int i = 0; i < 2; ++i)
            Config().INK_SLOT_CONTROLLER_DEFAULTS[i] = defaults[i];
        Config().INK_SLOT_CONTROLLER[0].channels[0].ColorID = "Black";
        EventSink sink;
        AdvancedMenu menu(&sink);
        QWidget* page = Page(menu, "Ink");
        Button(page, "Load Default Config")->click();
        QCOMPARE(Config().INK_SLOT_CONTROLLER[1].channels[1].Direction, CLOCKWISE);
        // Controller 1 is not on display, so its rates are copied as they are. No box puts them in
        // order, and the unset medium and high rates stay at 0 below the low rate of 9.
        QCOMPARE(Rates(1), QList<int>({9, 0, 0}));
        QCOMPARE(Config().INK_SLOT_CONTROLLER[0].channels[0].ColorID, QString("Cyan"));
        // The page is brought up to date as well: with output 2 now on, its button offers to
        // switch it off.
        QVERIFY(Button(page, "Aux Output 2 Off") != nullptr);
        QCOMPARE(Taken(sink), Actions());
    }

    void calibrationValues_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("setCode");
        QTest::addColumn<int>("defaultCode");
        QTest::addColumn<double>("mostNegative"); // what "-1000" gives on the keypad
        // The keypad ignores a key that would take the value past the limit. Typing -1000
        // therefore stops at -100, or at -10 for the home position, which has the narrower range.
        QTest::newRow("start") << 0 << int(CAL_SET_START_POS) << int(CAL_DEFAULT_START_POS)
                               << -100.0;
        QTest::newRow("home") << 1 << int(CAL_SET_HOME_POS) << int(CAL_DEFAULT_HOME_POS) << -10.0;
        QTest::newRow("feed") << 2 << int(CAL_SET_TABLE_FEED_FACTOR)
                              << int(CAL_DEFAULT_TABLE_FEED_FACTOR) << -100.0;
        QTest::newRow("right-left") << 3 << int(CAL_SET_RIGHT_LEFT_ADJUSTMENT)
                                    << int(CAL_DEFAULT_RIGHT_LEFT_ADJUSTMENT) << -100.0;
    }

    // A new value is stored before the controller is asked; "Default" only shows the
    // factory value and asks the controller to restore it.
    void calibrationValues()
    {
        QFETCH(int, row);
        using C = APP_SETTINGS_CONFIG;
        // Both tables follow the order of the data rows. The row number thus picks the stored
        // value, the factory value, the edit field and the Default button alike.
        double C::*calibrated[] = {&C::CALIBRATION_X_START_POS, &C::CALIBRATION_HOME_POS,
                                   &C::CALIBRATION_TABLE_FEED_FACTOR,
                                   &C::CALIBRATION_RIGHT_LEFT_ADJUSTMENT};
        double C::*factory[] = {&C::TABLE_PRINT_X_START_POS, &C::CARRIAGE_HOME_POS,
                                &C::TABLE_FEED_FACTOR, &C::RIGHT_LEFT_ADJUSTMENT};
        // The two values differ, so the field shows which of them it was loaded from.
        Config().*calibrated[row] = 1.5;
        Config().*factory[row] = 2.25;
        EventSink sink;
        AdvancedMenu menu(&sink);
        auto* edit = Find<NumEdit>(Page(menu, "Calibrate"), row);
        QCOMPARE(edit->GetDoubleValue(), 1.5);
        TestSupport::EnterOnKeypad(edit, "-1000");
        QTEST(Config().*calibrated[row], "mostNegative");
        // The last digit is beyond the decimals the field takes and is dropped, leaving -3.125.
        TestSupport::EnterOnKeypad(edit, "-3.12505");
        QCOMPARE(Config().*calibrated[row], -3.125);
        QFETCH(int, setCode);
        // Each of the two entries on the keypad has sent one request.
        QCOMPARE(Taken(sink), Actions(2, Action{setCode}));
        const QList<QPushButton*> defaults = Page(menu, "Calibrate")->findChildren<QPushButton*>();
        defaults[row]->click();
        QCOMPARE(edit->GetDoubleValue(), 2.25);
        QCOMPARE(Config().*calibrated[row], -3.125);
        const auto defaulted = Taken(sink);
        QCOMPARE(defaulted.size(), 1);
        QTEST(defaulted[0].code, "defaultCode");
    }

    void headCleanHoursSavedOnlyOnSave()
    {
        // The hours are kept in the edit fields until Save is pressed, unlike the calibration
        // values, which are stored at once.
        Config().CMYK_AUTO_HEAD_CLEAN = 1.0;
        Config().WHITE_AUTO_HEAD_CLEAN = 2.0;
        EventSink sink;
        AdvancedMenu menu(&sink);
        QWidget* page = Page(menu, "Auto Head Clean");
        NumEdit* cmyk = Find<NumEdit>(page, 0);
        NumEdit* white = Find<NumEdit>(page, 1);
        QCOMPARE(cmyk->GetDoubleValue(), 1.0);
        QCOMPARE(white->GetDoubleValue(), 2.0);
        TestSupport::EnterOnKeypad(cmyk, "0");
        TestSupport::EnterOnKeypad(white, "200"); // up to 168 hours
        // The third key would make 200, over the limit, and is ignored. The field stays at 20 and
        // is not pulled to 168.
        QCOMPARE(white->GetDoubleValue(), 20.0);
        // The third decimal is dropped rather than rounded, so 12.755 is saved as 12.75.
        TestSupport::EnterOnKeypad(white, "12.755");
        QVERIFY(Taken(sink).isEmpty());
        QCOMPARE(Config().CMYK_AUTO_HEAD_CLEAN, 1.0);
        // One press stores both values and sends a single action. An hour value of 0 is accepted
        // too.
        Button(page, "Save")->click();
        QCOMPARE(Config().CMYK_AUTO_HEAD_CLEAN, 0.0);
        QCOMPARE(Config().WHITE_AUTO_HEAD_CLEAN, 12.75);
        QCOMPARE(Taken(sink), Actions({{ACTION_CMD_SAVE_AUTO_HEAD_CLEAN_TIME}}));
    }
};

QTEST_MAIN(TestAdvancedMenu)
#include "tst_advancedmenu.moc"
