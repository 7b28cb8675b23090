/*
 * Tests the frame shared by the menu dialogs and the main menu that opens them. A CommonMenu holds
 * pages, turns their requests into events for the main window, and returns a code when it closes.
 * MenuDisplay builds the dialogs on demand through a set of maker functions, which the tests
 * replace with makers for one-page menus. An EventSink takes the place of the main window and
 * records what is posted. Running a dialog blocks, so its answer has to be arranged beforehand,
 * and the shared makers are cleared after each test.
 */
#include "core/appsettings.h"
#include "core/menuaction.h"
#include "eventsink.h"
#include "jobs/jobs.h"
#include "menus/advancedmenu.h"
#include "menus/commonmenu.h"
#include "menus/commontab.h"
#include "menus/diagnosticsmenu.h"
#include "menus/maintmenu.h"
#include "menus/menudisplay.h"
#include "menus/settingsmenu.h"
#include "modalanswer.h"
#include "platform/clock.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <functional>
#include <memory>

using TestSupport::EventSink;

namespace {

// A page that counts its refreshes.
class CountingTab : public CommonTab
{
public:
    CountingTab(const QString& label, QWidget* mainwindow) : CommonTab(label, mainwindow) {}
    void RefreshTab() override { ++refreshes; }
    int refreshes = 0;
};

// A one-page menu dialog; counts how often makers built one.
class OnePageMenu : public CommonMenu
{
public:
    explicit OnePageMenu(QWidget* parent) : CommonMenu(parent, "Test"), page("Page", parent)
    {
        // The page has to be added before CompleteLayout, which finishes the dialog around the
        // pages it has.
        AddTab(&page);
        CompleteLayout();
    }
    // The page is a member and not allocated on the heap. This body runs before members are
    // destroyed, and removeTab takes the page out of the tab widget without deleting it.
    ~OnePageMenu() override { tabs->removeTab(0); }
    CountingTab page;
};

// All widgets below the dialog are searched by label, and the result is null when none of them
// says Close.
QPushButton* CloseButton(QWidget* dialog)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == "Close")
            return button;
    return nullptr;
}

// Closes the next modal menu dialog with `code` and counts how many were run.
void CloseNextMenu(int code, int* runs = nullptr)
{
    // This returns at once and the answer is given later, so it is called before the menu is
    // opened. Each call answers one dialog.
    TestSupport::AnswerNextModal([code, runs](QWidget* modal) {
        if (runs)
            ++*runs;
        // The code passed to done is what exec returns to the menu's caller. The cast relies on
        // the modal widget being a QDialog.
        static_cast<QDialog*>(modal)->done(code);
    });
}

// Separators are listed as a dash, so their places are compared together with the entries.
QStringList EntryTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        texts << (action->isSeparator() ? QString("-") : action->text());
    return texts;
}

// The count is shared by the whole program, so the tests compare it with the value they found at
// the start and not with a fixed number.
int Overlay()
{
    return Jobs::GetJobInfo().Overlayed();
}

using MenuMaker = std::function<std::unique_ptr<QDialog>(QWidget*)>;

} // namespace

// QFETCH and addColumn need a registered type to carry a function as test data, and the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(MenuMaker)

class TestMenus : public QObject
{
    Q_OBJECT

private slots:
    // The makers are static, and many of them capture local variables of a test by reference. Left
    // in place, they would refer to variables that are gone when the next test opens a menu.
    void cleanup() { MenuDisplay::SetDialogMakers({}); }

    // ---- menu framework ---------------------------------------------------------------

    void pageRequestsBecomeMenuActions_data()
    {
        // The variant selects one overload of the page's signal. Values an overload does not have
        // arrive as -1 for the two parameters and as 0 for the number.
        QTest::addColumn<int>("variant");
        QTest::addColumn<int>("param2");
        QTest::addColumn<int>("param3");
        QTest::addColumn<double>("number");
        QTest::newRow("code") << 0 << -1 << -1 << 0.0;
        QTest::newRow("code and value") << 1 << 4 << -1 << 0.0;
        QTest::newRow("code and two values") << 2 << 1 << 2 << 0.0;
        QTest::newRow("code and number") << 3 << -1 << -1 << 12.5;
    }
    void pageRequestsBecomeMenuActions()
    {
        QFETCH(int, variant);
        QFETCH(int, param2);
        QFETCH(int, param3);
        QFETCH(double, number);
        EventSink sink;
        OnePageMenu menu(&sink);
        switch (variant) {
        case 0:
            emit menu.page.PerformControl(1053);
            QVERIFY(sink.events.isEmpty()); // queued: one turn of the loop later
            break;
        case 1:
            emit menu.page.PerformControl(1053, 4);
            break;
        case 2:
            emit menu.page.PerformControl(1053, 1, 2);
            break;
        default:
            // The decimal point selects the overload with a number. A whole 12 would be sent as
            // the second parameter instead.
            emit menu.page.PerformControl(1053, 12.5);
        }
        // The macro keeps the event loop running while it waits, and the queued request needs that
        // to reach the sink.
        QTRY_COMPARE(sink.events.size(), 1);
        const TestSupport::PostedEvent& posted = sink.events.first();
        QCOMPARE(posted.type, int(EVENT_PRINTER_CONTROL));
        QCOMPARE(posted.request, int(CTRL_MENU_ACTION));
        QCOMPARE(posted.param1, 1053);
        QCOMPARE(posted.param2, param2);
        QCOMPARE(posted.param3, param3);
        QCOMPARE(posted.number, number);
    }

    void menuIsEightTenthsOfItsParent_data()
    {
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<QRect>("geometry");
        // The tenth is taken first, in whole pixels, and then multiplied. For a width of 1024 that
        // is 102 on the left and 8 × 102 = 816 wide, not the 819 that eight tenths of the full
        // width would give.
        QTest::newRow("1280x800") << QSize(1280, 800) << QRect(128, 80, 1024, 640);
        QTest::newRow("1024x768") << QSize(1024, 768) << QRect(102, 76, 816, 608);
        QTest::newRow("1024x600") << QSize(1024, 600) << QRect(102, 60, 816, 480);
    }
    void menuIsEightTenthsOfItsParent()
    {
        QFETCH(QSize, parent);
        QFETCH(QRect, geometry);
        EventSink sink(parent);
        OnePageMenu menu(&sink);
        QCOMPARE(menu.geometry(), geometry);
        // The smallest and largest size are the same, so the dialog cannot be resized.
        QCOMPARE(menu.minimumSize(), geometry.size());
        QCOMPARE(menu.maximumSize(), geometry.size());
    }

    // Every drop-down list of the menus has rows a finger hits and, when it scrolls, a bar a
    // finger drags.
    void listRowsAreFingerHigh_data()
    {
        QTest::addColumn<MenuMaker>("make");
        QTest::newRow("settings") << MenuMaker(
            [](QWidget* parent) { return std::make_unique<SettingsMenu>(parent, false); });
        QTest::newRow("diagnostics")
            << MenuMaker([](QWidget* parent) { return std::make_unique<DiagnosticsMenu>(parent); });
        QTest::newRow("maintenance") << MenuMaker([](QWidget* parent) {
            return std::make_unique<MaintMenu>(parent, MaintMenu::Dialogs{});
        });
        QTest::newRow("advanced") << MenuMaker(
            [](QWidget* parent) { return std::make_unique<AdvancedMenu>(parent); });
    }
    void listRowsAreFingerHigh()
    {
        QFETCH(MenuMaker, make);
        // The firmware page lists the known boards.
        QList<BoardInfo*>& boards = AppSettings::Config().BoardList;
        // The board has to be listed before the menu is built, since the page fills its list from
        // the shared configuration.
        boards << new BoardInfo("Carriage Motion Board", 0, 0);
        EventSink sink(QSize(1024, 600));
        const std::unique_ptr<QDialog> menu = make(&sink);
        // qDeleteAll frees the boards but leaves their pointers in the list, so clear has to
        // follow. Otherwise the next row would find boards that no longer exist.
        qDeleteAll(boards);
        boards.clear();
        int lists = 0;
        for (QComboBox* list : menu->findChildren<QComboBox*>()) {
            // An empty list has no first row to measure.
            if (list->count() == 0)
                continue;
            ++lists;
            QVERIFY2(list->view()->sizeHintForRow(0) >= TestSupport::FINGER_PX,
                     qPrintable(list->itemText(0)));
            QVERIFY2(list->view()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff,
                     qPrintable(list->itemText(0)));
            QVERIFY2(list->view()->verticalScrollBar()->sizeHint().width() >=
                         TestSupport::FINGER_PX,
                     qPrintable(list->itemText(0)));
        }
        // Without this, a menu whose lists were all empty or missing would pass with nothing
        // checked.
        QVERIFY(lists > 0);
    }

    // A list longer than its drop-down scrolls with a bar a finger can drag.
    void longListScrollsWithAWideBar()
    {
        QList<BoardInfo*>& boards = AppSettings::Config().BoardList;
        for (int i = 0; i < 20; ++i)
            boards << new BoardInfo(QString("Board %1").arg(i), 0, 0);
        EventSink sink(QSize(1024, 600));
        MaintMenu menu(&sink, MaintMenu::Dialogs{});
        qDeleteAll(boards);
        boards.clear();
        auto* list = menu.findChild<QComboBox*>();
        // The test means something only if the rows do not all fit, so this is made sure of before
        // the bar is looked at.
        QVERIFY(list && list->count() > list->maxVisibleItems());
        // The popup opens beside its combo box, so the menu has to be on the screen first.
        menu.show();
        list->showPopup();
        const QScrollBar* bar = list->view()->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->width() >= TestSupport::FINGER_PX, qPrintable(QString::number(bar->width())));
        list->hidePopup();
    }

    void closeCodes()
    {
        EventSink sink;
        OnePageMenu menu(&sink);
        TestSupport::AnswerNextModal([](QWidget* modal) { CloseButton(modal)->click(); });
        QCOMPARE(menu.exec(), int(MENU_NORMAL_CLOSE));
        // A page can close its menu as well, and the code it gives becomes the result of exec. The
        // same dialog is run a second time here.
        TestSupport::AnswerNextModal([&menu](QWidget*) { emit menu.page.CloseMenu(2); });
        QCOMPARE(menu.exec(), int(MENU_LANG_CHANGE));
    }

    void pagesRefresh()
    {
        EventSink sink;
        CommonMenu menu(&sink, "Test");
        // Both pages are declared after the menu, so they are destroyed before it, and they are
        // taken out of the tabs at the end.
        CountingTab first("First", &sink), second("Second", &sink);
        menu.AddTab(&first);
        QCOMPARE(first.refreshes, 1); // the first page becomes current
        menu.AddTab(&second);
        menu.CompleteLayout();
        QCOMPARE(second.getTabIndex(), 1);
        // Refresh reaches the current page alone. The other one catches up when it is selected.
        menu.Refresh();
        QCOMPARE(first.refreshes, 2);
        QCOMPARE(second.refreshes, 1);
        menu.SetCurrentTab(&second);
        QCOMPARE(second.refreshes, 2);
        // A null page leaves the current one in place. The call after it refreshes the current
        // page, second, although it is given index 0.
        menu.SetCurrentTab(nullptr);
        menu.TabSelected(0);
        QCOMPARE(second.refreshes, 3);
        QCOMPARE(first.refreshes, 2);
        // A page refreshes itself on a language change even when it is not the current one.
        QEvent languageChange(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&first, &languageChange);
        QCOMPARE(first.refreshes, 3);
        menu.SetCurrentTab(&first);
        // Pages belong to the test, not the dialog.
        while (menu.findChild<QTabWidget*>()->count())
            menu.findChild<QTabWidget*>()->removeTab(0);
    }

    // ---- main menu --------------------------------------------------------------------

    void entriesAndTheHiddenAdvancedEntry()
    {
        EventSink sink;
        MenuDisplay menu(&sink);
        const QStringList entries = {"-", "Maintenance",   "-", "Settings", "-", "Diagnostics",
                                     "-", "About Printer", "-", "Power Off"};
        QCOMPARE(EntryTexts(menu), entries);
        // Taking away an entry that is not there must not remove a neighbour in its place.
        menu.AdvancedMenuEnable(false);
        QCOMPARE(EntryTexts(menu), entries);

        int built = 0, runs = 0;
        MenuDisplay::DialogMakers makers;
        makers.advanced = [&built](QWidget* parent) {
            ++built;
            return new OnePageMenu(parent);
        };
        MenuDisplay::SetDialogMakers(makers);
        // Switching on twice in a row adds the entry once, and switching off in between leaves no
        // stray separator behind.
        menu.AdvancedMenuEnable(true);
        menu.AdvancedMenuEnable(false);
        menu.AdvancedMenuEnable(true);
        menu.AdvancedMenuEnable(true);
        QStringList withAdvanced = entries;
        // The entry goes behind the leading separator and brings its own, which is why the two
        // occupy positions 1 and 2.
        withAdvanced.insert(1, "Advanced");
        withAdvanced.insert(2, "-");
        QCOMPARE(EntryTexts(menu), withAdvanced);

        QAction* advanced = menu.actions().at(1);
        // The second round shows that the menu can be run again after it was closed.
        for (int i = 0; i < 2; ++i) {
            CloseNextMenu(MENU_NORMAL_CLOSE, &runs);
            advanced->trigger();
        }
        QCOMPARE(runs, 2);
        QCOMPARE(built, 1); // kept between uses
        menu.AdvancedMenuEnable(false);
        QCOMPARE(EntryTexts(menu), entries);
    }

    void leftOpenItClosesItself()
    {
        EventSink sink;
        MenuDisplay menu(&sink);
        QCOMPARE(MenuDisplay::AutoHideMs, 15000);
        const int before = Overlay();
        const double scale = Clock::Scale();
        // At a hundredth of the time, the 15000 ms become 150 ms, well within the wait below. The
        // timer starts with the popup, so the old scale can be put back directly after it.
        Clock::SetScale(0.01);
        menu.popup(QPoint(10, 10));
        Clock::SetScale(scale);
        QCOMPARE(Overlay(), before + 1);
        QTRY_VERIFY(!menu.isVisible());
        QCOMPARE(Overlay(), before);
    }

    // The menu and every dialog it opens count as a window over the main screen; the
    // count is back where it was when all are closed.
    void dialogsCountAsOverlays()
    {
        EventSink sink;
        MenuDisplay menu(&sink);
        MenuDisplay::DialogMakers makers;
        makers.diagnostics = [](QWidget* parent) { return new OnePageMenu(parent); };
        MenuDisplay::SetDialogMakers(makers);
        const int before = Overlay();
        menu.popup(QPoint(10, 10));
        QCOMPARE(Overlay(), before + 1);
        int during = -1;
        TestSupport::AnswerNextModal([&during](QWidget* modal) {
            during = Overlay();
            static_cast<QDialog*>(modal)->done(0);
        });
        // Separators count as actions as well, which puts Diagnostics at position 5. The text is
        // compared to make sure of it.
        QAction* diagnostics = menu.actions().at(5);
        QCOMPARE(diagnostics->text(), QString("Diagnostics"));
        // The menu is hidden first, as it would be when an entry is chosen, so the count taken
        // during the run is the dialog's alone.
        menu.hide();
        diagnostics->trigger();
        QCOMPARE(during, before + 1);
        QCOMPARE(Overlay(), before);
    }

    // A language chosen in Settings rebuilds the menus and opens Settings again at once,
    // on its System page, with the banner's buttons off until it is closed.
    void languageChangeReopensSettings()
    {
        EventSink sink;
        MenuDisplay menu(&sink);
        QList<bool> builtWithLanguageChange;
        int diagnosticsBuilt = 0;
        MenuDisplay::DialogMakers makers;
        makers.settings = [&](QWidget* parent, bool languageWasChanged) {
            builtWithLanguageChange << languageWasChanged;
            return new OnePageMenu(parent);
        };
        makers.diagnostics = [&](QWidget* parent) {
            ++diagnosticsBuilt;
            return new OnePageMenu(parent);
        };
        MenuDisplay::SetDialogMakers(makers);
        // Diagnostics is opened once before the language changes, so that a built menu exists
        // which has to be dropped.
        CloseNextMenu(MENU_NORMAL_CLOSE);
        menu.DiagnosticsTriggered();

        TestSupport::SysLogCapture syslog;
        const int before = Overlay();
        int during = -1;
        // This answers the first run of Settings. The answer for the second run is arranged inside
        // it, because Settings opens again before SettingsTriggered returns.
        TestSupport::AnswerNextModal([&](QWidget* modal) {
            QCOMPARE(sink.events.size(), 0);
            static_cast<QDialog*>(modal)->done(MENU_LANG_CHANGE);
            CloseNextMenu(MENU_NORMAL_CLOSE);
            during = Overlay();
        });
        menu.SettingsTriggered();
        // The maker is told whether the language was just changed: not on the first run, but on
        // the one that follows it.
        QCOMPARE(builtWithLanguageChange, QList<bool>({false, true}));
        QCOMPARE(during, before + 1);
        QCOMPARE(Overlay(), before);
        QCoreApplication::processEvents();
        QCOMPARE(sink.events.size(), 2);
        QCOMPARE(sink.events[0].type, int(EVENT_BUTTON_ENABLE));
        // The first event switches the banner's buttons off and the second switches them on again,
        // once the reopened Settings is closed.
        QCOMPARE(sink.events[0].flag, false);
        QCOMPARE(sink.events[1].flag, true);
        QVERIFY(syslog.Has("MenuDisplay: Reconstructing menus for language change."));

        // Closed without a language change: the banner is left as the controller set it.
        CloseNextMenu(MENU_NORMAL_CLOSE);
        menu.SettingsTriggered();
        QCoreApplication::processEvents();
        QCOMPARE(sink.events.size(), 2);

        // The other menus were dropped and are built again in the new language.
        CloseNextMenu(MENU_NORMAL_CLOSE);
        menu.DiagnosticsTriggered();
        QCOMPARE(diagnosticsBuilt, 2);
    }

    void requestsOfTheEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("aboutResult");
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("param1");
        // A result of -1 for the About dialog means the row installs no makers at all. The entries
        // table and nozzle are no menu texts but stand for methods called directly.
        QTest::newRow("power off") << "Power Off" << 0 << int(CTRL_POWER_DOWN) << -1;
        QTest::newRow("about closed") << "About Printer" << 0 << 0 << 0;
        // The About dialog's result decides what follows: 2 asks for an update, while 0 in the row
        // above sends nothing.
        QTest::newRow("about update") << "About Printer" << 2 << int(CTRL_UPDATE) << -1;
        QTest::newRow("table") << "table" << 0 << int(CTRL_MENU_ACTION) << int(TABLE_BUTTON);
        QTest::newRow("maintenance not built yet")
            << "Maintenance" << -1 << int(CTRL_MENU_ACTION) << 136;
        QTest::newRow("nozzle check not built yet")
            << "nozzle" << -1 << int(CTRL_MENU_ACTION) << 18;
    }
    void requestsOfTheEntries()
    {
        QFETCH(QString, entry);
        QFETCH(int, aboutResult);
        QFETCH(int, request);
        QFETCH(int, param1);
        EventSink sink;
        MenuDisplay menu(&sink);
        // Without makers there is no dialog to open, and the entry sends a menu action instead.
        // This relies on cleanup having removed the makers of the test before.
        if (aboutResult >= 0) {
            MenuDisplay::DialogMakers makers;
            makers.about = [aboutResult](QWidget*) { return aboutResult; };
            makers.nozzleCheck = [](QWidget*) { return 1; };
            MenuDisplay::SetDialogMakers(makers);
        }
        if (entry == "table") {
            menu.TableToggle();
        } else if (entry == "nozzle") {
            menu.NozzleCheckShow();
        } else {
            for (QAction* action : menu.actions())
                if (action->text() == entry)
                    action->trigger();
        }
        QCoreApplication::processEvents();
        // A request of 0 marks a row where no event may arrive, so there is nothing further to
        // compare.
        if (request == 0) {
            QVERIFY(sink.events.isEmpty());
            return;
        }
        QCOMPARE(sink.events.size(), 1);
        QCOMPARE(sink.events[0].request, request);
        QCOMPARE(sink.events[0].param1, param1);
        QCOMPARE(sink.events[0].param2, -1);
    }

    void refreshReachesBuiltMenus()
    {
        EventSink sink;
        MenuDisplay menu(&sink);
        menu.Refresh(); // nothing built yet
        OnePageMenu* built = nullptr;
        MenuDisplay::DialogMakers makers;
        // The pointer is kept so that the page's counter can be read. The menu itself belongs to
        // its parent.
        makers.maintenance = [&built](QWidget* parent) { return built = new OnePageMenu(parent); };
        MenuDisplay::SetDialogMakers(makers);
        CloseNextMenu(MENU_NORMAL_CLOSE);
        menu.MaintenanceTriggered();
        QVERIFY(built);
        // Opening the menu has already refreshed the page, so the check counts from here and not
        // from 0.
        const int refreshes = built->page.refreshes;
        menu.Refresh();
        QCOMPARE(built->page.refreshes, refreshes + 1);
    }
};

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
