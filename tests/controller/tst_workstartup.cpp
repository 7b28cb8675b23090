/*
 * Builds Work controllers in a process that has no CAN interface and checks what start-up does:
 * which failures end the constructor with an exception, which boxes appear before initialisation
 * is done, and how LoadSettings carries stored units into the settings record, the backlight file
 * and the host name. initTestCase prepares the test root that the later constructions need. The
 * settings record and the files of that root outlive a single test, so the two failure tests put
 * back what they disturb before they compare.
 */
#include "controller/settingsunits.h"
#include "controller/work.h"
#include "core/appsettings.h"
#include "core/qelexception.h"
#include "fakecommandrunner.h"
#include "platform/clock.h"
#include "platform/sysroot.h"
#include "recordingcentral.h"
#include "sim/simfpga.h"
#include "testsupport.h"
#include "widgets/messagebox.h"

#include <QtTest>
#include <memory>

namespace {

// Records the title of every message box that is shown.
class ShownBoxes : public QObject
{
public:
    ShownBoxes() { qApp->installEventFilter(this); }
    // Installed on the application object, it sees an event before its receiver does; returning
    // false lets the box be shown as usual.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                titles << box->text().remove(QRegularExpression("<[^>]*>")) + ": " +
                              static_cast<MessageBox*>(box)->informativeText();
        return false;
    }
    // One entry per Show event, made of the text without its tags, a colon and a blank, and the
    // informative text, so a box shown twice is listed twice.
    QStringList titles;
};

const char* const Backlight = "/dev/hidraw0";
// Compared as a whole string with what ShownBoxes builds, so the double blanks between the
// sentences count.
const char* const NoCarriageText =
    "No Carriage Board Detected: Carriage Controller Board was not detected.  "
    "Dropping into non-hardware mode.";
const char* const NoCanText =
    "No CAN Device Detected: CAN Device was not detected.  Dropping into non-hardware mode.";

} // namespace

// Building the controller without a CAN interface: its failures, non-hardware mode and
// the settings it copies from the persistent storage.
class TestWorkStartup : public QObject
{
    Q_OBJECT

private:
    TestSupport::IdleGadget gadget; // Work starts the job receivers
    RecordingCentral central;

    // Gives the text of the exception, or an empty string when the constructor ran to its end.
    static QString ConstructionError()
    {
        try {
            RecordingCentral central;
            Work work(&central);
        } catch (const QELException& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    // The boxes shown while a controller is built, up to its splash.
    static QStringList BoxesAtStartup()
    {
        // Exists before the controller, or boxes shown by its constructor would be missed.
        ShownBoxes shown;
        RecordingCentral central;
        Work work(&central);
        QElapsedTimer waited;
        waited.start();
        // qWait runs the event loop, on which the start-up goes on; after 10 s of real time the
        // wait ends and the boxes seen so far are returned.
        while (!work.IsInitDone() && waited.elapsed() < 10000)
            QTest::qWait(10);
        // The lookahead drops entries that begin with TovArn, the text of the splash, and keeps
        // the rest.
        return shown.titles.filter(QRegularExpression("^(?!TovArn)"));
    }

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.01);
        Jobs::SetNetworkPort(0);
        TestSupport::InstallShippedFile("HeadsConfiguration.xml");
        TestSupport::WriteRootFile(Backlight, QByteArray()); // before the LCD is first used
        // Loading the settings writes /etc/hostname below the test root, and opening a file does
        // not create its folder.
        QDir().mkpath(SysRoot::Path("/etc"));
    }

    void settingsNotLoadedEndsConstruction()
    {
        AppSettings::Config().APPSETTINGS_LOADED_OK = false;
        const QString error = ConstructionError();
        // Set back before the comparison: QCOMPARE returns from the test on a mismatch, and later
        // constructions would then fail as well.
        AppSettings::Config().APPSETTINGS_LOADED_OK = true;
        QCOMPARE(error, QString("Error Loading app configuration file"));
    }

    void missingHeadConfigurationEndsConstruction()
    {
        const QString path = SysRoot::AppDir() + "/HeadsConfiguration.xml";
        QVERIFY(QFile::rename(path, path + ".away"));
        const QString error = ConstructionError();
        QVERIFY(QFile::rename(path + ".away", path));
        QCOMPARE(error, QString("Failed to load head configuration file"));
    }

    // A carriage board without a CAN interface: only the CAN box, then start-up goes on.
    void carriageWithoutCanShowsTheCanBox()
    {
        TestSupport::InstallShippedFile("fpga/tovarnqfcarriagecontroller_v100.bin");
        SimFpga fpga;
        QDir().mkpath(SysRoot::Path("/dev"));
        QVERIFY(fpga.Listen(SysRoot::Path(std::string("/dev/carriage"))));
        QCOMPARE(BoxesAtStartup(), QStringList({NoCanText}));
        // The next test must find no carriage at this path.
        QFile::remove(SysRoot::Path("/dev/carriage"));
    }

    void neitherCarriageNorCanShowsOnlyTheCarriageBox()
    {
        QCOMPARE(BoxesAtStartup(), QStringList({NoCarriageText}));
    }

    // Each unit overlays its field with its own value (the "NO..." ids are not inverted).
    void storedUnitsOverlayTheSettings()
    {
        Work work(&central);
        Storage& storage = work.GetStorage();
        APP_SETTINGS_CONFIG& config = AppSettings::Config();
        // Start values that differ from the units stored below, so that a value left untouched
        // shows as a failure.
        config.OBSTRUCTION_DETECT = true;
        config.AUTO_HEADCLEAN.day = 1;
        config.CALIBRATION_HOME_POS = 24.0;
        config.ETHERNET_STATICIP = "0.0.0.0";
        config.JOB_TRANSFER_STORAGELIMIT = 20;
        storage.storeBoolUnit(APP_SETTINGS_STOREIX_NOOBSTDETECT, false);
        storage.storeIntUnit(APP_SETTINGS_STOREIX_AUTOHEADCLEAN, 3);
        storage.storeDoubleUnit(APP_SETTINGS_STOREIX_CALHOMEPOS, 23.75);
        storage.storeQStrUnit(APP_SETTINGS_STOREIX_NETWORKIP, "192.168.1.20");
        storage.storeQStrUnit(APP_SETTINGS_STOREIX_LANGUAGE, QString(513, 'x')); // too long
        storage.setSerialNumber("SN12345");
        storage.setLifePrintCount(77);
        work.LoadSettings();
        QCOMPARE(config.OBSTRUCTION_DETECT, false);
        QCOMPARE(config.AUTO_HEADCLEAN.day, 3);
        QCOMPARE(config.CALIBRATION_HOME_POS, 23.75);
        QCOMPARE(config.ETHERNET_STATICIP, QString("192.168.1.20"));
        // Holds whether the long text is cut or ignored; it rules out that all 513 characters
        // arrive.
        QVERIFY(config.LANGUAGE_CODE.size() < 513);
        QCOMPARE(config.JOB_TRANSFER_STORAGELIMIT, 20); // no unit stored
        QCOMPARE(config.SERIAL_NUMBER.get(), QString("SN12345"));
        QCOMPARE(config.LIFETIME_PRINTCOUNT, quint64(77));
    }

    // Level 2 x (brightness - 1), and only when the unit is stored.
    void storedBrightnessSetsTheBacklight()
    {
        Work work(&central);
        const QByteArray before = TestSupport::ReadRootFile(Backlight);
        work.LoadSettings();
        QCOMPARE(TestSupport::ReadRootFile(Backlight), before);
        work.GetStorage().storeIntUnit(APP_SETTINGS_STOREIX_DISPLAYBRIGHTNESS, 1);
        work.LoadSettings();
        // Brightness 1 gives 2 x (1 - 1) = 0 and brightness 6 gives 2 x (6 - 1) = 10, which is
        // 0x0a. The byte array is built with a count because a plain literal would end at the
        // zero.
        QCOMPARE(TestSupport::ReadRootFile(Backlight).right(1), QByteArray(1, '\0'));
        work.GetStorage().storeIntUnit(APP_SETTINGS_STOREIX_DISPLAYBRIGHTNESS, 6);
        work.LoadSettings();
        QCOMPARE(TestSupport::ReadRootFile(Backlight).right(1), QByteArray(1, '\x0a'));
    }

    void hostNames_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("name");
        QTest::newRow("padded") << "3150" << 7 << "3150-07";
        QTest::newRow("two digits") << "3150" << 42 << "3150-42";
        QTest::newRow("blanks") << "DTG 3150 Pro" << 0 << "DTG_3150_Pro-00";
    }
    // The name follows the stored printer number: file without newline, then the command.
    void hostNames()
    {
        QFETCH(QString, model);
        QFETCH(int, number);
        QFETCH(QString, name);
        Work work(&central);
        // Created after the controller, so the one call counted below is that of LoadSettings.
        FakeCommandRunner runner;
        AppSettings::Config().HARDWARE.model = model;
        work.GetStorage().storeIntUnit(APP_SETTINGS_STOREIX_PRINTERNUMER, number);
        work.LoadSettings();
        QCOMPARE(Work::GetPrinterName(), name);
        QCOMPARE(TestSupport::ReadRootFile("/etc/hostname"), name.toLatin1());
        // Checked first, as a mismatch returns before the list is indexed.
        QCOMPARE(runner.Calls().size(), 1);
        QCOMPARE(runner.Calls()[0].program, QString("/bin/hostname"));
        QCOMPARE(runner.Calls()[0].arguments, QStringList({name}));
    }

    // The code is matched with its case: ko finds its font but Ko falls back to DejaVu Sans, and
    // JA matches while ZH does not.
    void fontFamilies_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("family");
        QTest::newRow("ko") << "ko"
                            << "NanumGothic";
        QTest::newRow("Ko") << "Ko"
                            << "DejaVu Sans";
        QTest::newRow("zh_CN") << "zh_CN"
                               << "Arial Unicode MS";
        QTest::newRow("ZH") << "ZH"
                            << "DejaVu Sans";
        QTest::newRow("JA") << "JA"
                            << "Arial Unicode MS";
        QTest::newRow("de") << "de"
                            << "DejaVu Sans";
    }
    void fontFamilies()
    {
        QFETCH(QString, code);
        QFETCH(QString, family);
        QCOMPARE(Work::FontFamilyFor(code), family);
    }
};

QTEST_MAIN(TestWorkStartup)
#include "tst_workstartup.moc"
