#include "app/menumakers.h"
#include "controller/mainbbbwindow.h"
#include "controller/work.h"
#include "menupages.h"
#include "menus/advancedmenu.h"
#include "menus/menudisplay.h"
#include "modalanswer.h"
#include "platform/clock.h"
#include "screens/botbanner.h"
#include "simworkrig.h"

#include <QtTest>
#include <memory>

// The hidden Advanced menu from the simulated panel's PRINT key to the main menu: the key
// reader, the controller's count of quick presses, the window's routing and the banner.
class TestPanelUnlock : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;

    MenuDisplay* MainMenu() const
    {
        return static_cast<BotBannerWidget*>(window->BotBanner())->Menu();
    }

    QAction* AdvancedEntry() const
    {
        for (QAction* entry : MainMenu()->actions())
            if (entry->text() == "Advanced")
                return entry;
        return nullptr;
    }

    // Quick strokes of the PRINT key.
    void QuickPresses(int count)
    {
        for (int i = 0; i < count; ++i) {
            printer->panel.PrintKey(1);
            printer->panel.PrintKey(0);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ServePrinter());
        MenuDisplay::SetDialogMakers(MenuMakers());
        window = std::make_unique<MainWindow>(MainWindow::SCREEN_SIZE_1024x600);
        QTRY_COMPARE_WITH_TIMEOUT(window->GetWork()->GetPrinterState(), PRINTER_IDLE, 20000);
        // Presses under a second are quick here, whatever the load.
        Clock::SetScale(1);
    }

    void cleanupTestCase()
    {
        window.reset();
        Stop();
    }

    // The count comes from the settings; the same count again hides the entry.
    void quickPressesShowAndHideTheEntry()
    {
        AppSettings::Config().ADVANCED_MENU_PRESSES = 5;
        QVERIFY(!AdvancedEntry());
        QuickPresses(5);
        QTRY_VERIFY(AdvancedEntry());

        QStringList pages;
        TestSupport::AnswerNext<AdvancedMenu>([&pages](AdvancedMenu* menu) {
            pages = TestSupport::TabLabels(*menu);
            menu->done(MENU_NORMAL_CLOSE);
        });
        AdvancedEntry()->trigger();
        QCOMPARE(pages.size(), 8);

        QuickPresses(5);
        QTRY_VERIFY(!AdvancedEntry());
    }
};

QTEST_MAIN(TestPanelUnlock)
#include "tst_panelunlock.moc"
