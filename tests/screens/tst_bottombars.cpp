/*
 * Drives the button banner and the ink status row of the bottom of the screen without a main
 * window. Each widget is built on an EventSink, which collects the requests the widget posts;
 * tests run processEvents before reading them. Events for the widgets go the other way, straight
 * into ActionEvent through Send, so their effect can be checked on the next line. Table pictures,
 * dialogs and blinking are stepped by hand, so no test waits for a timer.
 */
#include "app/menumakers.h"
#include "core/menuaction.h"
#include "core/styles.h"
#include "eventsink.h"
#include "menus/menudisplay.h"
#include "modalanswer.h"
#include "screens/botbanner.h"
#include "screens/inkstatus.h"
#include "screens/nozzlecheckdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using TestSupport::EventSink;

namespace {

// Calls ActionEvent directly with an event on the stack, so nothing is queued and the handler has
// returned before the event is destroyed. Only Event is named by the caller; Value is deduced from
// the argument.
template <typename Event, typename Value> void Send(ScreenArea& area, Value value)
{
    Event event(value);
    area.ActionEvent(&event);
}

// Searches all descendants by object name and gives null when none matches, so the names used in
// these tests and those set in the banner have to change together.
QPushButton* Button(QWidget& area, const char* name)
{
    return area.findChild<QPushButton*>(name);
}

// Builds the complete expected style sheet from the template, so a test compares whole strings and
// not just the colour.
QString StatusStyle(const char* colour)
{
    return QString(ink_status_styles).arg(colour);
}

} // namespace

// The class has no data members: each test builds its own widget and sink, so the tests do not
// depend on the order they run in.
class TestBottomBars : public QObject
{
    Q_OBJECT

    // A banner as the main window places it in the 1280x800 layout.
    struct Banner
    {
        // Must stay above the banner, which is built with its address. Members are destroyed in
        // reverse order, so the sink also outlives the banner.
        EventSink sink;
        BotBannerWidget banner{&sink};
        Banner()
        {
            banner.setGeometry(0, 700, 440, 100);
            banner.init();
            sink.show();
        }
    };

private slots:
    // Press, press, press, press: stop, out, stop, in; each press asks for a table move.
    void tablePicture()
    {
        Banner b;
        QPushButton* table = Button(b.banner, "tableButton");
        // Entry n is the style after press n + 1, when TableIconState is (n + 1) % 4, giving 1, 2,
        // 3, 0. States 1 and 3 are the moving ones and share the stop style; the fourth press
        // wraps round to the start.
        const char* const expected[] = {table_stop_button_styles, table_out_button_styles,
                                        table_stop_button_styles, table_in_button_styles};
        for (int press = 0; press < 4; ++press) {
            QTest::mouseClick(table, Qt::LeftButton);
            QCOMPARE(b.banner.TableIconState(), (press + 1) % 4);
            QCOMPARE(table->styleSheet(), QString(expected[press]));
        }
        // The requests are posted, so the queue has to run before the sink can be counted.
        QCoreApplication::processEvents();
        QCOMPARE(b.sink.events.size(), 4);
        for (const auto& posted : b.sink.events) {
            QCOMPARE(posted.request, int(CTRL_MENU_ACTION));
            QCOMPARE(posted.param1, int(TABLE_BUTTON));
        }
    }

    // The stop event ends only a moving picture.
    void tableStopped_data()
    {
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("after");
        // A moving state goes on to the rest that follows it, 1 to 2 and 3 to 0, while the resting
        // states 0 and 2 stay as they are.
        QTest::newRow("resting in") << 0 << 0;
        QTest::newRow("moving out") << 1 << 2;
        QTest::newRow("resting out") << 2 << 2;
        QTest::newRow("moving in") << 3 << 0;
    }
    void tableStopped()
    {
        QFETCH(int, presses);
        QFETCH(int, after);
        Banner b;
        // Each call moves the picture on by one from state 0, so the number of presses is also the
        // state in which the stop event arrives.
        for (int i = 0; i < presses; ++i)
            b.banner.TableClicked(false);
        Send<TableStoppedMenuEvent>(b.banner, true);
        QCOMPARE(b.banner.TableIconState(), after);
    }

    // Disabled buttons ignore presses; the other events still act.
    void disabledButtons()
    {
        Banner b;
        Send<ButtonEnableEvent>(b.banner, false);
        for (const char* name : {"menuButton", "nozzleCheckButton", "tableButton"}) {
            QVERIFY(!Button(b.banner, name)->isEnabled());
            QTest::mouseClick(Button(b.banner, name), Qt::LeftButton);
        }
        // Without this the empty check would prove little, as a request posted by one of the
        // clicks could still be waiting in the queue.
        QCoreApplication::processEvents();
        QVERIFY(b.sink.events.isEmpty());
        QCOMPARE(b.banner.TableIconState(), 0);

        // The buttons are still disabled here. The flag sets the wording of the menu action at
        // index 1, so moving that action in the menu means changing the index here; a refresh in
        // between must not stop the wording from changing back.
        Send<AdvancedMenuEvent>(b.banner, true);
        QCOMPARE(b.banner.Menu()->actions().at(1)->text(), QString("Advanced"));
        Send<RefreshMenusEvent>(b.banner, 0);
        Send<AdvancedMenuEvent>(b.banner, false);
        QCOMPARE(b.banner.Menu()->actions().at(1)->text(), QString("Maintenance"));

        Send<ButtonEnableEvent>(b.banner, true);
        for (const char* name : {"menuButton", "nozzleCheckButton", "tableButton"})
            QVERIFY(Button(b.banner, name)->isEnabled());
    }

    // With the program's dialogs installed the nozzle button opens the nozzle check.
    void nozzleButtonOpensTheNozzleCheck()
    {
        MenuDisplay::SetDialogMakers(MenuMakers());
        // The makers are static and would stay installed for later tests. The guard clears them
        // even when a failed check returns early, and being declared before the banner it runs
        // after the banner is gone.
        const auto noMakers = qScopeGuard([] { MenuDisplay::SetDialogMakers({}); });
        Banner b;
        bool opened = false;
        // Has to be set up before the click: the dialog opens and is answered while mouseClick is
        // still running, which is why opened can be checked straight after it.
        TestSupport::AnswerNext<NozzleCheckDialog>([&opened](NozzleCheckDialog* dialog) {
            opened = true;
            dialog->reject();
        });
        QTest::mouseClick(Button(b.banner, "nozzleCheckButton"), Qt::LeftButton);
        QVERIFY(opened);
        QCoreApplication::processEvents();
        QVERIFY(b.sink.events.isEmpty());
    }

    void inkButtonAsksForItsCartridge_data()
    {
        // position is the index given to ColorButton, while label is the value the request must
        // carry in param2. Keeping them as separate columns tests the mapping from one to the
        // other.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("label");
        QTest::newRow("cyan") << 0 << "Cyan" << int(INK_LABEL_CYAN);
        QTest::newRow("magenta") << 1 << "Magenta" << int(INK_LABEL_MAGENTA);
        QTest::newRow("black") << 3 << "Black" << int(INK_LABEL_BLACK);
        QTest::newRow("white2") << 5 << "White2" << int(INK_LABEL_WHITE2);
    }
    void inkButtonAsksForItsCartridge()
    {
        QFETCH(int, position);
        QFETCH(QString, name);
        QFETCH(int, label);
        EventSink sink;
        InkStatusWidget ink(&sink);
        ink.init();
        QCOMPARE(ink.ColorButton(position)->text(), name);
        QTest::mouseClick(ink.ColorButton(position), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(sink.events.size(), 1);
        QCOMPARE(sink.events[0].request, int(CTRL_MENU_ACTION));
        QCOMPARE(sink.events[0].param1, int(ACTION_CMD_COLOR_DETAILS));
        QCOMPARE(sink.events[0].param2, label);
        QCOMPARE(sink.events[0].param3, -1);
    }

    // Labels that need the operator blink; the others stay; the record is not freed.
    void inkLabelsAndBlinking()
    {
        EventSink sink;
        InkStatusWidget ink(&sink);
        ink.init();
        sink.show();
        for (int position = 0; position < InkStatusWidget::NUM_COLORS; ++position)
            QVERIFY(ink.StatusLabel(position)->isHidden());

        InkLabelEventInfo labels;
        for (int i = 0; i < INK_LABEL_MAX; ++i)
            labels.add_ink(InkColorIndex(i), "GOOD", false, "green");
        // A second add_ink for the same index replaces the first entry, so black becomes the one
        // label that blinks.
        labels.add_ink(INK_LABEL_BLACK, "INK EMPTY", true, "red");
        Send<InkLabelEvent>(ink, &labels);
        QLabel* black = ink.StatusLabel(3);
        QLabel* cyan = ink.StatusLabel(0);
        QCOMPARE(black->text(), QString("INK EMPTY"));
        QCOMPARE(black->styleSheet(), StatusStyle("red"));
        QCOMPARE(cyan->styleSheet(), StatusStyle("green"));
        // A blinking label starts in its hidden phase, so the three ticks below give shown,
        // hidden, shown.
        QVERIFY(black->isHidden());
        QVERIFY(cyan->isVisible());
        for (bool shown : {true, false, true}) {
            ink.blinkerTimeout();
            QCOMPARE(black->isVisible(), shown);
            QVERIFY(cyan->isVisible());
        }
        ink.blinkerTimeout(); // hidden phase
        // Black is hidden at this point. A record that ends the blinking has to show it at once,
        // without waiting for a tick, and the next tick must not hide it again.
        labels.add_ink(INK_LABEL_BLACK, "GOOD", false, "green");
        Send<InkLabelEvent>(ink, &labels);
        for (int position = 0; position < InkStatusWidget::NUM_COLORS; ++position)
            QVERIFY(ink.StatusLabel(position)->isVisible());
        ink.blinkerTimeout();
        QVERIFY(black->isVisible());

        // A language change keeps the texts and turns them black until the next record.
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&ink, &languageChange);
        QCOMPARE(black->text(), QString("GOOD"));
        QCOMPARE(black->styleSheet(), StatusStyle("black"));
    }
};

// Supplies main(), which runs the private slots as tests. The moc include has to follow the class,
// because a Q_OBJECT class declared in a source file needs its generated code in the same file.
QTEST_MAIN(TestBottomBars)
#include "tst_bottombars.moc"
