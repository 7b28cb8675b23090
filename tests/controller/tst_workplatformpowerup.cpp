#include "controller/work.h"
#include "core/appsettings.h"
#include "devices/canid.h"
#include "devices/motion.h"
#include "devices/mstation.h"
#include "devices/powercontroller.h"
#include "modalanswer.h"
#include "poweroffrecord.h"
#include "sim/simprinter.h"
#include "simworkrig.h"
#include "widgets/messagebox.h"

#include <QAbstractButton>
#include <QtTest>
#include <algorithm>

// A maintenance-station platform that does not move at power-up, diagnosed by the
// operator. The controller is built once per process, so this power-up has its own program.
class TestWorkPlatformPowerUp : public QObject, public SimWorkRig
{
    Q_OBJECT

private:
    // One box as the operator saw it, and whether the printer had been told to switch off.
    struct Shown
    {
        QString headline;
        QString text;
        QStringList buttons;
        bool poweredOff;
    };
    QList<Shown> shown;

    bool PowerOffSent() const { return TestSupport::PowerOffSent(*printer); }
    bool CarriageHomed() const { return SentCount(CanId::GROUP_MOTION, Motion::MSG_HOME); }
    int SentCount(int group, int message) const
    {
        const std::vector<SimFrame> frames = printer->bus.Log();
        return int(std::count_if(frames.begin(), frames.end(), [=](const SimFrame& frame) {
            return frame.source == SimFrame::Source::Client && CanId::Group(frame.Id()) == group &&
                   CanId::Message(frame.Id()) == message;
        }));
    }

    // Answers the message boxes that open next, in turn, one button label each; other
    // modal widgets are left alone.
    void AnswerInTurn(QStringList labels)
    {
        if (labels.isEmpty())
            return;
        TestSupport::AnswerNextModal([this, labels](QWidget* modal) mutable {
            auto* box = dynamic_cast<MessageBox*>(modal);
            if (!box)
                return AnswerInTurn(labels);
            const QString label = labels.takeFirst();
            Shown seen{box->text(), box->informativeText(), {}, PowerOffSent()};
            QAbstractButton* pick = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                seen.buttons << button->text().remove('&');
                if (seen.buttons.last() == label)
                    pick = button;
            }
            shown << seen;
            AnswerInTurn(labels);
            if (pick)
                pick->click();
        });
    }

private slots:
    // Sensor readings that miss their time-out count as a platform in place: time runs
    // slow enough for them to come on a loaded machine.
    void initTestCase() { QVERIFY(ServePrinter(0.2)); }

    void cleanupTestCase() { Stop(); }

    // The platform error offers Diagnose while powering up. The operator says the platform
    // did not move, is told so, and then the printer is switched off; the power-up gives up
    // before homing.
    void stuckPlatformSwitchesThePrinterOff()
    {
        SimMaintenanceStation& unit = printer->station1;
        using Wiring = SimMaintenanceStation::Wiring;
        unit.SetWiring(Wiring::NormallyClosed, Wiring::NormallyClosed);
        MStation* station = MStation::Instance();
        AppSettings::Config().MS_SENSORS[station->GetUnit()] = {SENSOR_NC, SENSOR_NC};
        station->CheckLimitState(true); // loads the sensor modes and verifies them
        unit.SetStuck(true);
        TestSupport::RecordingRunner runner(printer.get());
        AnswerInTurn({"Diagnose", "OK", "No", "OK", "OK"});
        printer->bus.ClearLog();
        BuildWork(Events::Routed);
        QVERIFY(PoweredUp());
        QTRY_COMPARE(shown.size(), 5);

        const QString banner = "**************************";
        QCOMPARE(shown[0].headline, banner + "\nPlatform Error\n" + banner);
        QCOMPARE(shown[0].text, QStringLiteral("Maintenance Station did not lower."));
        QCOMPARE(shown[0].buttons.size(), 3);
        QVERIFY(shown[0].buttons.contains("Retry") && shown[0].buttons.contains("Diagnose") &&
                shown[0].buttons.contains("Ignore"));
        QCOMPARE(shown[1].headline, QStringLiteral("Platform Diagnose"));
        QCOMPARE(shown[2].text,
                 QStringLiteral("Did the Maintenance Station Platform move up and/or down?"));
        QCOMPARE(shown[3].headline, QStringLiteral("Platform Error"));
        QCOMPARE(shown[3].text,
                 QStringLiteral("Your Maintenance Station platform is not working. Please contact "
                                "tech support at earliest convenience."));
        QVERIFY(!shown[3].poweredOff); // told before the power goes
        QCOMPARE(shown[4].text, QStringLiteral("Init Thread error: Failed to move platform"));

        QTRY_VERIFY(PowerOffSent());
        const int sync = runner.ran.indexOf("/bin/sync");
        QVERIFY(sync >= 0);
        QVERIFY(!runner.poweredOffWhenRun[sync]);
        QVERIFY(!CarriageHomed());
    }
};

QTEST_MAIN(TestWorkPlatformPowerUp)
#include "tst_workplatformpowerup.moc"
