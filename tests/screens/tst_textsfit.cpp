#include "app/startup.h"
#include "boxcatalog.h"
#include "controller/central.h"
#include "controller/mainbbbwindow.h"
#include "core/menuaction.h"
#include "core/styles.h"
#include "core/translator.h"
#include "languagefile.h"
#include "layoutrows.h"
#include "textfit.h"

#include <QMessageBox>
#include <QtTest>
#include <memory>

// Every box, dialog and menu page, and the main screen with sticks, shows its whole text
// on each of the three screens in each language the printer ships, Qt's own texts
// included, on the style the program starts with.
class TestTextsFit : public QObject
{
    Q_OBJECT

    std::unique_ptr<Translator> translator;
    std::unique_ptr<MainWindow> window;
    // The screen with the controller on the simulated printer: built at its first row and
    // kept, as the program builds one controller in its life.
    BoxCatalog::MachineRig machine;
    std::unique_ptr<MainWindow> machineScreen;
    QWidget* screen = nullptr; // the window the boxes show over
    QStringList faults;

    // The main window of the row's layout, in the row's language as the program installs
    // it from the files the build lays out.
    void OpenScreen()
    {
        QFETCH(int, size);
        QFETCH(int, fontStep);
        QFETCH(QString, language);
        ApplyScreenStyle(fontStep);
        if (language != "en") {
            translator = TestSupport::InstallLanguageFile(
                QString(TRANSLATIONS_BUILD_DIR "/tovarn_%1.qm").arg(language));
            QVERIFY(translator);
            QVERIFY2(TestSupport::QtTextsTranslated(), "Qt's own texts are not translated");
        }
        window =
            std::make_unique<MainWindow>(MainWindow::ScreenSize(size), MainWindow::DefaultAreas(),
                                         nullptr, MainWindow::WithoutController);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        screen = window.get();
    }

    // The screen with the controller, powered up, in the row's language as the System page
    // switches it: from the translation files in the application folder.
    void OpenMachineScreen()
    {
        QFETCH(int, fontStep);
        QFETCH(QString, language);
        ApplyScreenStyle(fontStep);
        if (!machineScreen) {
            QVERIFY(machine.Serve());
            machineScreen = std::make_unique<MainWindow>(BoxCatalog::MachineRig::Screen().layout);
            machineScreen->show();
            QVERIFY(BoxCatalog::MachineRig::Idle(*machineScreen));
        }
        // Offered: English, then the languages of the folder's files in the known order.
        const int offered = QStringList{"en", "de", "fr"}.indexOf(language);
        machineScreen->GetWork()->MenuActionEvent(LANGUAGE_CHANGE, offered, -1, 0);
        QCoreApplication::processEvents(); // the screens re-text themselves
        QCOMPARE(::translator().getCurrentCode(), language);
        QCOMPARE(TestSupport::QtTextsTranslated(), language != "en");
        screen = machineScreen.get();
    }

    void Check(const QString& name, QWidget& box)
    {
        const QRect shownOn(screen->mapToGlobal(QPoint()), screen->size());
        for (const QString& fault : TestSupport::CutTexts(&box, shownOn))
            faults << name + ": " + fault;
        if (auto* message = qobject_cast<QMessageBox*>(&box); message && OffCentre(*message))
            faults << name + ": " + box.windowTitle() + " not centred on its parent's window: " +
                          TestSupport::TextFit::RectText(
                              QRect(box.mapToGlobal(QPoint()), box.size()));
    }

    // A message box sits centred on the window of its parent (the main window, or the
    // dialog it opens over), to the two pixels the test platform's window frame shifts it.
    static bool OffCentre(const QMessageBox& box)
    {
        const QWidget* parent = box.parentWidget();
        if (!parent)
            return false;
        const QWidget* over = parent->window();
        const QPoint offset = QRect(box.mapToGlobal(QPoint()), box.size()).center() -
                              QRect(over->mapToGlobal(QPoint()), over->size()).center();
        return qAbs(offset.x()) > 2 || qAbs(offset.y()) > 2;
    }

    // Opens the row's screen, shows what `catalog` lists over it and fails with every text
    // that is cut.
    void ShowAll(const std::function<void(QWidget*, const BoxCatalog::Shown&)>& catalog)
    {
        OpenScreen();
        catalog(window->Central(), [this](const QString& name, QWidget& box) { Check(name, box); });
        ReportFaults();
    }

    void ReportFaults()
    {
        for (const QString& fault : faults)
            qInfo("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QString("%1 texts cut").arg(faults.size())));
    }

private slots:
    void initTestCase() { BoxCatalog::MachineRig::InstallLanguages(TRANSLATIONS_BUILD_DIR); }
    void cleanup()
    {
        window.reset();
        translator.reset();
        faults.clear();
        freeStyleOverrides();
        qApp->setStyleSheet(QString());
    }
    void cleanupTestCase() { machineScreen.reset(); }

    void boxes_data() { TestSupport::AddLayoutLanguageRows(); }
    void boxes()
    {
        ShowAll([](QWidget* parent, const BoxCatalog::Shown& shown) {
            BoxCatalog::MessageBoxes(parent, shown);
            BoxCatalog::CountdownBoxes(parent, shown);
        });
    }

    void dialogs_data() { TestSupport::AddLayoutLanguageRows(); }
    void dialogs()
    {
        ShowAll([](QWidget* parent, const BoxCatalog::Shown& shown) {
            BoxCatalog::TextDialogs(parent, shown);
            BoxCatalog::ServiceDialogs(parent, shown);
        });
    }

    void menuPages_data() { TestSupport::AddLayoutLanguageRows(); }
    void menuPages() { ShowAll(BoxCatalog::MenuPages); }

    // The boxes of a power-up, in the language the printer starts in, PRINTER_LANGUAGE's,
    // on PRINTER_SCREEN's screen: ctest runs this in a process of its own for each.
    void powerUpBoxes()
    {
        const QString language = qEnvironmentVariable("PRINTER_LANGUAGE");
        if (language.isEmpty())
            QSKIP("runs in a process of its own for each screen and language");
        const ScreenChoice choice = BoxCatalog::MachineRig::Screen();
        ApplyScreenStyle(choice.fontStep);
        QVERIFY(machine.Serve(0.5)); // sensor readings come within their time-out, under load too
        AppSettings::Config().LANGUAGE_CODE = language; // the controller selects it at start
        const QStringList missing = BoxCatalog::PowerUpBoxes(
            machine.Printer(),
            [&]() -> QWidget& {
                machineScreen = std::make_unique<MainWindow>(choice.layout);
                machineScreen->show();
                screen = machineScreen.get();
                return *screen;
            },
            [this](const QString& name, QWidget& box) { Check(name, box); });
        QCOMPARE(::translator().getCurrentCode(), language);
        QVERIFY2(missing.isEmpty(), qPrintable("not shown: " + missing.join(", ")));
        ReportFaults();
    }

    // The boxes of a condition of the machine, on PRINTER_SCREEN's screen (one controller
    // per process; ctest runs this once per screen). Last: the simulated printer's clock
    // runs fast from here on.
    void machineBoxes_data()
    {
        TestSupport::AddLayoutLanguageRows(BoxCatalog::MachineRig::Screen().layout);
    }
    void machineBoxes()
    {
        OpenMachineScreen();
        const QStringList missing = BoxCatalog::MachineBoxes(
            *machineScreen, machine.Printer(),
            [this](const QString& name, QWidget& box) { Check(name, box); });
        QVERIFY2(missing.isEmpty(), qPrintable("not shown: " + missing.join(", ")));
        ReportFaults();
    }
};

QTEST_MAIN(TestTextsFit)
#include "tst_textsfit.moc"
