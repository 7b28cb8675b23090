/*
 * Drives DiagnosticsMenu and MaintMenu through their own widgets and checks what reaches an
 * EventSink. A test fills the global settings and the board list, builds a menu on a sink, finds
 * widgets by page and text, operates them, then compares the posted requests and the changed
 * settings. Settings and boards are shared by the whole program, so init() resets them before each
 * test. Reading the posted requests also empties the sink, so a later check in the same test sees
 * only what was sent since the one before.
 */
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "eventsink.h"
#include "menupages.h"
#include "menus/diagnosticsmenu.h"
#include "menus/maintmenu.h"
#include "widgets/spinbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>
#include <memory>

using TestSupport::EventSink;
using TestSupport::Named;
using TestSupport::Page;
using TestSupport::PostedEvent;
using TestSupport::TabLabels;

namespace {

APP_SETTINGS_CONFIG& Config()
{
    return AppSettings::Config();
}

// The requests posted so far as (ctrl_req, ctrl_param1).
QList<QPair<int, int>> Posted(EventSink& sink)
{
    // TakePosted leaves the sink empty: firmwareWithoutBoardsWaitsForTheList reads one code and
    // then expects nothing from the next call. Requests needed twice must be kept by the caller.
    QList<QPair<int, int>> posted;
    for (const PostedEvent& e : TestSupport::TakePosted(sink))
        posted << qMakePair(e.request, e.param1);
    return posted;
}

// Keeps the codes of menu actions in posting order. Requests of another kind are dropped, and they
// are gone from the sink as well, so a test that must prove that nothing at all was sent uses
// Posted() instead.
QList<int> Actions(EventSink& sink)
{
    QList<int> codes;
    for (const auto& request : Posted(sink)) {
        if (request.first == CTRL_MENU_ACTION)
            codes << request.second;
    }
    return codes;
}

// Replaces the shared board list, which owns its entries as raw pointers. Each new entry is a heap
// copy, so the argument may be a temporary such as ThreeBoards.mid(0, 1); an empty argument just
// frees the old boards.
void SetBoards(const QList<BoardInfo>& boards)
{
    QList<BoardInfo*>& list = Config().BoardList;
    // qDeleteAll frees the boards but leaves their pointers in the list, so clear() has to follow
    // before anyone reads it.
    qDeleteAll(list);
    list.clear();
    for (const BoardInfo& board : boards)
        list << new BoardInfo(board);
}

// Each entry is a name, an update code and a read-info code. The firmware tests choose boards by
// position, 0 for the carriage and 2 for the power controller, so the order matters.
const QList<BoardInfo> ThreeBoards = {
    {"Carriage Motion Board", ACTION_CMD_UPDATE_CARRIAGE_MOTION_BOARD,
     ACTION_CMD_READINFO_CARRIAGE_MOTION_BOARD},
    {"Table Motion Board", ACTION_CMD_UPDATE_TABLE_MOTION_BOARD,
     ACTION_CMD_READINFO_TABLE_MOTION_BOARD},
    {"Power Controller Board", ACTION_CMD_UPDATE_POWER_MODULE_BOARD,
     ACTION_CMD_READINFO_POWER_MODULE_BOARD}};

} // namespace

// QTest runs each private slot as a test, except the special names such as init(). A slot whose
// name ends in _data fills the table for the slot it is named after, which then runs once per row.
class TestServiceMenus : public QObject
{
    Q_OBJECT

private:
    // Returns either menu through the common base, so a table row can pick one with a bool. The
    // menu posts to the sink when a button is clicked, so callers declare the sink first and it
    // outlives the menu. The dialogs matter to the maintenance menu alone.
    std::unique_ptr<CommonMenu> Build(EventSink& sink, bool maintenance,
                                      const MaintMenu::Dialogs& dialogs = {})
    {
        if (maintenance)
            return std::make_unique<MaintMenu>(&sink, dialogs);
        return std::make_unique<DiagnosticsMenu>(&sink);
    }

private slots:
    void init()
    {
        // The boards are deleted while the list still holds their pointers, because the assignment
        // below overwrites the structure that contains the list.
        SetBoards({});
        Config() = APP_SETTINGS_CONFIG();
    }
    // init() frees the boards of the test before it; those of the last test have no later init()
    // and are freed here.
    void cleanupTestCase() { SetBoards({}); }

    void pagesInOrderAndNothingSentOnOpening()
    {
        // A stored duration and a filled board list give the pages values to load. Loading them
        // must not be mistaken for a user's choice.
        Config().PRINTLINES_DURATION = FILLPRINT_SHORT;
        SetBoards(ThreeBoards);
        EventSink sink;
        DiagnosticsMenu diagnostics(&sink);
        QCOMPARE(diagnostics.windowTitle(), QStringLiteral("Diagnostics"));
        QCOMPARE(TabLabels(diagnostics),
                 QStringList({"Exercise Motion", "Print Heads", "Printer Info"}));
        MaintMenu maintenance(&sink, {});
        QCOMPARE(maintenance.windowTitle(), QStringLiteral("Maintenance"));
        QCOMPARE(TabLabels(maintenance),
                 QStringList({"Motion", "Counters", "Fill Ink", "Firmware"}));
        // Refreshing reloads the widgets, which must stay silent too. Both menus share the sink,
        // so one empty check covers building and refreshing the two of them.
        diagnostics.Refresh();
        maintenance.Refresh();
        QVERIFY(Posted(sink).isEmpty());
    }

    void buttonsSendTheirCodes_data()
    {
        QTest::addColumn<bool>("maintenance");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        // The button text is also the row's name, so a failure names the button. The texts must
        // stay distinct across both menus.
        const auto row = [](bool maintenance, const char* page, const char* button, int code) {
            QTest::newRow(button) << maintenance << QString(page) << QString(button) << code;
        };
        row(false, "Exercise Motion", "Exercise Table", EXERCISE_TABLE);
        row(false, "Exercise Motion", "Exercise Carriage", EXERCISE_CARRIAGE);
        row(false, "Exercise Motion", "Exercise Both", EXERCISE_BOTH);
        row(false, "Exercise Motion", "Check Platform Limit State", MS_CHECK_LIMIT_STATE);
        row(false, "Print Heads", "Calibrate Heads", CALIBRATE_HEAD_VOLTAGE);
        row(false, "Print Heads", "Read Head Voltages", READ_HEAD_VOLTAGE);
        row(false, "Print Heads", "Read Head Temps", READ_HEAD_TEMP);
        row(false, "Print Heads", "Read Head Info", READ_HEAD_INFO);
        row(false, "Print Heads", "Read Power Voltages", POWER_GET_VOLTAGES);
        row(false, "Print Heads", "Read Laser", READ_LASER_SENSOR);
        row(false, "Printer Info", "Check System Logs", CHECK_SYS_LOG);
        row(false, "Printer Info", "Check Printer Logs", CHECK_PRINTER_LOG);
        row(false, "Printer Info", "Copy Printer Logs to USB", COPY_PRINTER_LOG_TO_USB);
        row(false, "Printer Info", "Printer State", READ_PRINTER_STATE);
        row(false, "Printer Info", "Printer Info", DISPLAY_PRINTINFO);
        row(true, "Motion", "Manual Table Up", MANUAL_TABLE_UP);
        row(true, "Motion", "Manual Table Down", MANUAL_TABLE_DOWN);
        row(true, "Motion", "Release Carriage", RELEASE_CARRIAGE);
        row(true, "Motion", "Secure Carriage", SECURE_CARRIAGE);
        row(true, "Fill Ink", "Wipe Nozzles", WIPE_NOZZLES);
    }
    void buttonsSendTheirCodes()
    {
        QFETCH(bool, maintenance);
        QFETCH(QString, page);
        QFETCH(QString, button);
        EventSink sink;
        std::unique_ptr<CommonMenu> menu = Build(sink, maintenance);
        Named<QPushButton>(Page(*menu, page), button)->click();
        QFETCH(int, code);
        // Comparing the whole list proves that a click sends exactly one request and that it is a
        // menu action; a second or different request would fail.
        QCOMPARE(Posted(sink), (QList<QPair<int, int>>{{CTRL_MENU_ACTION, code}}));
    }

    // The three fill buttons show pictures, not texts: found by their place in the group.
    void fillButtonsSendTheirCodes()
    {
        EventSink sink;
        MaintMenu menu(&sink, {});
        // The second group box on the page is taken by position, and the title check below catches
        // a page whose groups have been rearranged.
        auto* group = Page(menu, "Fill Ink")->findChildren<QGroupBox*>().at(1);
        QCOMPARE(group->title(), QStringLiteral("Fill Ink Lines"));
        // findChildren returns the buttons in the order they were added to their parent, so the
        // expected codes follow the order in which the page creates them.
        for (QPushButton* button : group->findChildren<QPushButton*>()) {
            QVERIFY(button->text().isEmpty());
            button->click();
        }
        QCOMPARE(Actions(sink), (QList<int>{STARTUP_FILL_PRINTLINES_CMYKWW_START,
                                            STARTUP_FILL_PRINTLINES_CMYK_START,
                                            STARTUP_FILL_PRINTLINES_WW_START}));
    }

    // Delays from 0 to 10 seconds equal their index in the box. Values outside that range, here 11
    // and -1, fall back to index 0, "none".
    void exerciseFieldsAreWrittenWithoutRequests_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one second") << 1 << 1;
        QTest::newRow("ten") << 10 << 10;
        QTest::newRow("eleven") << 11 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void exerciseFieldsAreWrittenWithoutRequests()
    {
        QFETCH(int, stored);
        Config().EXERCISE_DELAY = stored;
        Config().EXERCISE_TABLE_STEPS = 2.5;
        Config().EXERCISE_CARRIAGE_STEPS = 15;
        EventSink sink;
        DiagnosticsMenu menu(&sink);
        QWidget* page = Page(menu, "Exercise Motion");
        auto* delay = page->findChild<QComboBox*>();
        QCOMPARE(delay->count(), 11);
        QCOMPARE(delay->itemText(0), QStringLiteral("none"));
        QCOMPARE(delay->itemText(1), QStringLiteral("1 second"));
        QCOMPARE(delay->itemText(10), QStringLiteral("10 seconds"));
        QTEST(delay->currentIndex(), "shown");
        // Qt does not emit activated() when the index is set from code, only on a user's choice,
        // so the test emits it by hand.
        delay->setCurrentIndex(10);
        emit delay->activated(10);
        QCOMPARE(Config().EXERCISE_DELAY, 10);

        auto* table = page->findChild<DoubleSpinBox*>();
        QCOMPARE(table->value(), 2.5);
        QCOMPARE(table->minimum(), 0.5);
        QCOMPARE(table->maximum(), 20.0);
        // One step is 0.5, so 2.5 becomes 3.0, and the setting follows without a request.
        table->stepUp();
        QCOMPARE(Config().EXERCISE_TABLE_STEPS, 3.0);
        auto* carriage = page->findChild<SpinBox*>();
        QCOMPARE(carriage->value(), 15);
        // 25 lies above the range, so the box clamps it to 20, and the clamped value is what
        // reaches the setting.
        carriage->setValue(25);
        QCOMPARE(carriage->value(), 20);
        QCOMPARE(Config().EXERCISE_CARRIAGE_STEPS, 20);
        QCOMPARE(carriage->minimum(), 5);
        QCOMPARE(carriage->singleStep(), 5);
        QVERIFY(Posted(sink).isEmpty());
    }

    // The button names what the next click will do. Nothing here handles the posted events, so the
    // new text and LASER_STATE come from the menu itself, at the click.
    void laserTogglesTheStateItAskedFor()
    {
        EventSink sink;
        auto menu = std::make_unique<DiagnosticsMenu>(&sink);
        QWidget* page = Page(*menu, "Print Heads");
        QPushButton* laser = Named<QPushButton>(page, "Laser On");
        laser->click();
        QCOMPARE(laser->text(), QStringLiteral("Laser Off"));
        QVERIFY(Config().LASER_STATE);
        laser->click();
        QCOMPARE(laser->text(), QStringLiteral("Laser On"));
        QVERIFY(!Config().LASER_STATE);
        QCOMPARE(Actions(sink), (QList<int>{LASER_ON, LASER_OFF}));

        // A rebuilt menu shows what was last asked for.
        Config().LASER_STATE = true;
        // The assignment destroys the first menu, and page and laser with it, so the button has to
        // be looked up again in the new one.
        menu = std::make_unique<DiagnosticsMenu>(&sink);
        Named<QPushButton>(Page(*menu, "Print Heads"), "Laser Off");
    }

    void countersShowSixtyFourBitsAndResetAtOnce()
    {
        // 4294967296 is 2 to the power 32, one more than 32 bits can hold: a count cut to 32 bits
        // would show 0.
        Config().LIFETIME_PRINTCOUNT = Q_UINT64_C(4294967296);
        Config().PROJECT_PRINTCOUNT = 12;
        EventSink sink;
        MaintMenu menu(&sink, {});
        QWidget* page = Page(menu, "Counters");
        // Label and value of each row.
        const auto shown = [page] {
            // Column 1 must hold a QLabel in both rows, as the cast does not check it. Row 0 is
            // the lifetime count, row 1 the project count.
            auto* grid = page->findChild<QGridLayout*>();
            QStringList texts;
            for (int row = 0; row < 2; ++row)
                texts << static_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget())->text();
            return texts;
        };
        QCOMPARE(shown(), QStringList({"4294967296", "12"}));
        Named<QPushButton>(page, "Reset Project Count")->click();
        // The label shows 0 before any event has been processed, so it does not wait for the
        // controller.
        QCOMPARE(shown()[1], QStringLiteral("0"));
        // Posted events stay in Qt's queue until it is processed. The sink is read directly here
        // because Posted() does not return the second and third parameters.
        QCoreApplication::processEvents();
        QCOMPARE(sink.events.size(), 1);
        const PostedEvent& clear = sink.events.first();
        QCOMPARE(clear.request, int(CTRL_CLEAR_PROJECT_PRINT));
        QCOMPARE((QList<int>{clear.param1, clear.param2, clear.param3}), (QList<int>{-1, -1, -1}));
        // clear refers to an element of this list, so it must not be used after this line.
        sink.events.clear();

        // The controller clears the count and refreshes the menus; prints go on counting.
        Config().PROJECT_PRINTCOUNT = 0;
        Config().LIFETIME_PRINTCOUNT += 1;
        menu.Refresh();
        QCOMPARE(shown(), QStringList({"4294967297", "0"}));
    }

    // A code is expected only when the choice changes. FILLPRINT_UNKNOWN already shows as "Short",
    // so clicking "Short" then sends nothing.
    void fillDurationSendsOneCodePerChoice_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("short while long")
            << int(FILLPRINT_LONG) << "Short" << QList<int>{STARTUP_FILL_PRINTLINES_SHORT};
        QTest::newRow("long while short")
            << int(FILLPRINT_SHORT) << "Long" << QList<int>{STARTUP_FILL_PRINTLINES_LONG};
        QTest::newRow("long again") << int(FILLPRINT_LONG) << "Long" << QList<int>{};
        QTest::newRow("unknown shows short") << int(FILLPRINT_UNKNOWN) << "Short" << QList<int>{};
    }
    void fillDurationSendsOneCodePerChoice()
    {
        QFETCH(int, stored);
        QFETCH(QString, choice);
        Config().PRINTLINES_DURATION = FILL_PRINT_DURATION(stored);
        EventSink sink;
        MaintMenu menu(&sink, {});
        // Changing the choice toggles two radio buttons, one on and one off, yet just one code may
        // result.
        Named<QRadioButton>(Page(menu, "Fill Ink"), choice)->click();
        QTEST(Actions(sink), "codes");
    }

    // Always unchecked at first, whatever the printer circulates.
    void circulationBoxesSendOnAndOff()
    {
        EventSink sink;
        MaintMenu menu(&sink, {});
        QWidget* page = Page(menu, "Fill Ink");
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            QVERIFY(!box->isChecked());
        QCheckBox* white1 = Named<QCheckBox>(page, "White 1");
        QCheckBox* white2 = Named<QCheckBox>(page, "White 2");
        // Two clicks on one box give on and then off; the click on the other box afterwards sends
        // its own code, so the two work independently.
        white2->click();
        white2->click();
        white1->click();
        QCOMPARE(Actions(sink),
                 (QList<int>{CIRCULATE_WHITE_2_ON, CIRCULATE_WHITE_2_OFF, CIRCULATE_WHITE_1_ON}));
    }

    void dialogButtonsRunTheirDialogs()
    {
        EventSink sink;
        QStringList ran;
        // Makes a runner that records its name when called. The name is captured by value because
        // the string passed in is gone by the time a button runs the dialog.
        const auto runner = [&ran, &sink](const QString& name) {
            return DialogRunner([&ran, &sink, name](QWidget* parent) {
                ran << name;
                return parent == &sink ? 1 : 0;
            });
        };
        MaintMenu menu(&sink, {runner("table height"), runner("nozzle check")});
        Named<QPushButton>(Page(menu, "Motion"), "Auto Adjust Height")->click();
        Named<QPushButton>(Page(menu, "Fill Ink"), "Print Check")->click();
        QCOMPARE(ran, QStringList({"table height", "nozzle check"}));
        QVERIFY(Posted(sink).isEmpty());

        // With no dialogs supplied, the two buttons are disabled, so there is never an empty
        // function to call.
        MaintMenu without(&sink, {});
        QVERIFY(!Named<QPushButton>(Page(without, "Motion"), "Auto Adjust Height")->isEnabled());
        QVERIFY(!Named<QPushButton>(Page(without, "Fill Ink"), "Print Check")->isEnabled());
    }

    void firmwareButtonsSendTheChosenBoardsCodes()
    {
        SetBoards(ThreeBoards);
        EventSink sink;
        MaintMenu menu(&sink, {});
        QWidget* page = Page(menu, "Firmware");
        auto* boards = page->findChild<QComboBox*>();
        QCOMPARE(boards->count(), 3);
        QCOMPARE(boards->itemText(2), QStringLiteral("Power Controller Board"));
        // Nothing has been chosen yet, so this click acts on the first board, the one the box
        // shows on opening.
        Named<QPushButton>(page, "Read Board Info")->click();
        boards->setCurrentIndex(2);
        emit boards->activated(2);
        Named<QPushButton>(page, "Update Firmware")->click();
        Named<QPushButton>(page, "Read Board Info")->click();
        QCOMPARE(Actions(sink), (QList<int>{ACTION_CMD_READINFO_CARRIAGE_MOTION_BOARD,
                                            ACTION_CMD_UPDATE_POWER_MODULE_BOARD,
                                            ACTION_CMD_READINFO_POWER_MODULE_BOARD}));
    }

    // The list is built at power-up: a menu opened before shows a message, sends nothing,
    // and lists the boards once they are known.
    void firmwareWithoutBoardsWaitsForTheList()
    {
        EventSink sink;
        MaintMenu menu(&sink, {});
        QWidget* page = Page(menu, "Firmware");
        menu.show();
        QPushButton* update = Named<QPushButton>(page, "Update Firmware");
        QPushButton* read = Named<QPushButton>(page, "Read Board Info");
        QVERIFY(!update->isEnabled());
        QVERIFY(!read->isEnabled());
        // isVisibleTo(page) ignores whether the page itself is in front, so the check holds
        // whichever tab is current.
        QVERIFY(Named<QLabel>(page, "The printer's boards are not known yet.")->isVisibleTo(page));
        // click() does nothing on a disabled button. The signal emitted below gets past that, so
        // the handler itself has to cope with an empty list.
        update->click();
        emit update->clicked(false); // even a stray signal sends nothing
        QVERIFY(Posted(sink).isEmpty());

        SetBoards(ThreeBoards);
        // The open menu takes up the boards here, and it keeps its widgets: the update and read
        // pointers from above stay valid.
        menu.Refresh();
        QVERIFY(update->isEnabled());
        QCOMPARE(page->findChild<QComboBox*>()->count(), 3);
        update->click();
        QCOMPARE(Actions(sink), QList<int>{ACTION_CMD_UPDATE_CARRIAGE_MOTION_BOARD});

        // A shorter list after the choice: the chosen board is gone, nothing is sent.
        auto* boards = page->findChild<QComboBox*>();
        boards->setCurrentIndex(2);
        emit boards->activated(2);
        // There is no Refresh() after this, so the box still stands at index 2 while the list ends
        // at 0. The old boards are deleted too, so the handler must look at the current list when
        // clicked.
        SetBoards(ThreeBoards.mid(0, 1));
        update->click();
        QVERIFY(Posted(sink).isEmpty());
    }
};

// Supplies a main() that creates the QApplication the widgets need and runs the slots of the
// class.
QTEST_MAIN(TestServiceMenus)
#include "tst_servicemenus.moc"
