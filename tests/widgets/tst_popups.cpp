/*
 * Checks where popups are placed, how the countdown box counts and ends, and how long the spinner
 * stays open. Time is scaled down once at the start, so the countdowns and delays finish quickly.
 * Calls that block, such as exec() and a waiting spinner, need everything that acts on them
 * arranged beforehand: a tick watcher, a queued button press or a single-shot timer. The results
 * are then read after the blocking call has returned.
 */
#include "modalanswer.h"
#include "platform/clock.h"
#include "tickwatch.h"
#include "widgets/inprogress.h"
#include "widgets/largecounttimerbox.h"
#include "widgets/popupdialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QtTest>

using TestSupport::AnswerNext;
using TestSupport::TickWatch;

namespace {

// Counts the spinners shown while it is installed on the application.
class SpinnerShows : public QObject
{
public:
    int count = 0;

    // Installed on the application, it sees the events of every widget. The cast lets only the
    // spinner itself count, not its label, and returning false passes the event on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<InProgress*>(watched))
            ++count;
        return false;
    }
};

} // namespace

class TestPopups : public QObject
{
    Q_OBJECT

    QWidget screen;

    // Looks the label up by its object name, since the box has other labels too. The text is empty
    // when there is no count.
    static QString Counter(const LargeCountTimerBox& box)
    {
        return box.findChild<QLabel*>("counter")->text();
    }

private slots:
    void initTestCase()
    {
        // Has to come before any box or timer is made. Delays below are written unscaled, and the
        // test's own timers go through Clock::Scaled to keep step.
        Clock::SetScale(0.01);
        screen.resize(1280, 800);
    }

    void popupIsPlacedByPercentage_data()
    {
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<int>("widthPercent");
        QTest::addColumn<int>("heightPercent");
        QTest::addColumn<QRect>("geometry");
        // 5 percent is raised to 10, giving 128 of 1280, and 95 is lowered to 90, giving 720 of
        // 800. Centring then gives x = (1280 - 128) / 2 = 576 and y = 40.
        QTest::newRow("clamped") << QSize(1280, 800) << 5 << 95 << QRect(576, 40, 128, 720);
        QTest::newRow("half") << QSize(1024, 600) << 50 << 50 << QRect(256, 150, 512, 300);
        QTest::newRow("about") << QSize(1280, 800) << 50 << 90 << QRect(320, 40, 640, 720);
    }
    void popupIsPlacedByPercentage()
    {
        QFETCH(QSize, parent);
        QFETCH(int, widthPercent);
        QFETCH(int, heightPercent);
        QFETCH(QRect, geometry);
        QWidget owner;
        owner.resize(parent);
        PopupDialog popup(&owner, "Title", widthPercent, heightPercent);
        QCOMPARE(popup.geometry(), geometry);
        // The width is pinned from both sides; for the height only the upper limit is checked.
        QCOMPARE(popup.maximumSize(), geometry.size());
        QCOMPARE(popup.minimumWidth(), geometry.width());
        QCOMPARE(popup.windowTitle(), QString("Title"));
    }

    // Content set once: title on top, the content below; nothing left behind without it.
    void popupLaysOutTitleOverContent()
    {
        PopupDialog popup(&screen, "Media", 40, 60);
        auto* content = new QGridLayout;
        auto* body = new QLabel("body");
        content->addWidget(body);
        popup.setLayout(content);
        popup.show();
        // The layout gives the labels their final positions when the window is shown, so geometry
        // is compared only after that.
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        auto* title = popup.findChild<QLabel*>();
        QCOMPARE(title->text(), QString("<b>Media</b>"));
        QVERIFY(title->geometry().bottom() < body->geometry().top());
        // Built and destroyed without a layout, so that path runs as well; no value is compared.
        PopupDialog unused(&screen, "Nothing", 40, 60);
    }

    void countdownClosesItselfAtZero()
    {
        LargeCountTimerBox box(&screen, "Layer Wait", "Next layer", 30, false, true);
        QCOMPARE(Counter(box), QString("30"));
        QStringList shown;
        TickWatch watch(&box, [&] { shown << Counter(box); });
        QCOMPARE(box.exec(), 1);
        // The watcher reads before each tick: it sees 30 first and 1 last, which makes 30 entries.
        // The final tick brings the counter to 0 and closes the box.
        QCOMPARE(shown.size(), 30);
        QCOMPARE(shown.at(1), QString("29"));
        QCOMPARE(Counter(box), QString("0"));
        // Running out also returns 1, as OK does, so only the clicked button tells the two apart.
        QCOMPARE(box.clickedButton(), QMessageBox::NoButton);
    }

    void countdownFedByARoutine()
    {
        // A start value of -1 means no count: the label stays empty and the box stays open until
        // something ends it.
        LargeCountTimerBox box(&screen, "Cleaning", "Please wait", -1, true, false);
        QCOMPARE(Counter(box), QString());
        QVERIFY(
            !box.findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)->text().isEmpty());
        QStringList shown;
        int ticks = 0;
        TickWatch watch(&box, [&] {
            shown << Counter(box);
            switch (++ticks) {
            case 2:
                // Set before the tick is handled, so 5 is already lowered to 4 when the watcher
                // reads next.
                box.UpdateCountdown(5);
                break;
            case 4:
                // Pausing at 3 takes effect before this tick, so ticks 5 to 7 still read 3.
                // Resuming at tick 7 lets that same tick count, and tick 8 reads 2.
                box.PauseCountdown(true);
                break;
            case 7:
                box.PauseCountdown(false);
                break;
            case 9:
                // Clears the count at 1, before this tick could bring it to 0.
                box.UpdateCountdown(-1);
                break;
            case 12:
                box.accept();
                break;
            }
        });
        // Runs once exec() has started its event loop: sending -1 to an open box that has no count
        // must neither close it nor start one.
        QTimer::singleShot(0, &box, [&] { box.UpdateCountdown(-1); });
        box.exec();
        // Each entry is read before its tick: empty while -1, counting from 5, frozen at
        // 3 while paused, then emptied again.
        QCOMPARE(shown, QStringList({"", "", "4", "3", "3", "3", "3", "2", "1", "", "", ""}));
    }

    void buttonsEndTheRun_data()
    {
        QTest::addColumn<bool>("cancelOnly");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("result");
        QTest::newRow("cancel") << false << "Cancel" << int(QMessageBox::Cancel)
                                << int(QDialog::Rejected);
        QTest::newRow("ok") << false << "OK" << int(QMessageBox::Ok) << int(QDialog::Accepted);
        QTest::newRow("cancel only")
            << true << "Cancel" << int(QMessageBox::Cancel) << int(QDialog::Rejected);
    }
    void buttonsEndTheRun()
    {
        QFETCH(bool, cancelOnly);
        QFETCH(QString, press);
        QFETCH(int, clicked);
        QFETCH(int, result);
        LargeCountTimerBox box(&screen, "Wait", "text", 10, cancelOnly, true);
        const auto buttons = box.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), cancelOnly ? 1 : 2);
        // Arranged before exec(), which returns only once the box has closed.
        AnswerNext<LargeCountTimerBox>([&](LargeCountTimerBox* shown) {
            for (QPushButton* button : shown->findChildren<QPushButton*>())
                if (button->text() == press)
                    button->click();
        });
        QCOMPARE(box.exec(), result);
        // If no button matched the text, the count of 10 would run out and still return Accepted;
        // this comparison catches that in the OK row.
        QCOMPARE(int(box.clickedButton()), clicked);
    }

    void spinnerIsAValidAnimation()
    {
        InProgress spinner(&screen, 0);
        auto* movie = spinner.findChild<QLabel*>()->movie();
        // A missing resource or image plugin gives an invalid movie without an error, and a single
        // frame would not move.
        QVERIFY(movie && movie->isValid());
        QVERIFY(movie->frameCount() > 1);
        QCOMPARE(movie->scaledSize(), QSize(100, 100));
        QCOMPARE(spinner.minimumSize(), QSize(100, 100));
    }

    void spinnerShowsForItsDelayOrUntilCleared()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        InProgress::ShowWait(&screen, 2000);
        QVERIFY(elapsed.elapsed() >= Clock::Scaled(2000));

        SpinnerShows shows;
        qApp->installEventFilter(&shows);
        InProgress::ShowWait(&screen, 0); // opens and closes at once
        // Removed at once so that the spinners opened further down are not counted.
        qApp->removeEventFilter(&shows);
        QCOMPARE(shows.count, 1);
        QVERIFY(screen.findChildren<InProgress*>().isEmpty());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        InProgress blocking(&screen, 0);
        bool cleared = false;
        // Must be started before display(true), which blocks until the spinner is closed.
        QTimer::singleShot(Clock::Scaled(300), &blocking, [&] {
            cleared = true;
            blocking.clear();
        });
        // Ends a spinner that clear() left open, later than any clear.
        QTimer::singleShot(Clock::Scaled(60000), &blocking, &QDialog::reject);
        blocking.display(true);
        QVERIFY(cleared);
        QCOMPARE(blocking.result(), int(QDialog::Accepted));
        QVERIFY(!blocking.isVisible());

        InProgress open(&screen, 0);
        // With false the call returns at once and leaves the spinner open, so the test can look at
        // it and close it itself.
        open.display(false);
        QVERIFY(open.isVisible());
        QCOMPARE(open.windowModality(), Qt::WindowModal);
        open.clear();
        QVERIFY(!open.isVisible());
    }
};

QTEST_MAIN(TestPopups)
#include "tst_popups.moc"
