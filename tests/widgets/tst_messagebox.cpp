/*
 * Opens message boxes over a parent of known size and checks their limits, placement, formatted
 * text, countdowns and results. exec() blocks in a nested event loop, so whatever is to happen in
 * an open box is arranged beforehand: AnswerNext acts on the next box to open, TickWatch calls
 * back while one is running. Clock::SetScale(0.01) makes the countdowns run a hundred times
 * faster. The count of overlaying windows sits in the shared Jobs::GetJobInfo(), so init() clears
 * it before each test.
 */
#include "jobs/jobs.h"
#include "modalanswer.h"
#include "platform/clock.h"
#include "tickwatch.h"
#include "widgets/appexit.h"
#include "widgets/messagebox.h"
#include "widgets/timedmessagebox.h"
#include "widgets/timerbox.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using TestSupport::AnswerNext;
using TestSupport::TickWatch;

namespace {

// Reads the label under Qt's internal object name, because text() gives back the plain text and
// not what is displayed.
QString ShownHeadline(const QMessageBox& box)
{
    return box.findChild<QLabel*>("qt_msgbox_label")->text();
}

QString ShownBody(const QMessageBox& box)
{
    auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel");
    // Qt creates this label when an informative text is first set; until then there is nothing to
    // find.
    return label ? label->text() : QString();
}

// A shown box's centre on its parent window's, to the two pixels the test platform's
// window frame shifts it by.
bool Centred(const QWidget& box, const QWidget& window)
{
    const QPoint offset = box.geometry().center() - window.geometry().center();
    return qAbs(offset.x()) <= 2 && qAbs(offset.y()) <= 2;
}

QString Placement(const QWidget& box)
{
    const QRect frame = box.geometry();
    return QString("box at %1,%2 %3x%4")
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height());
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT

    QWidget screen;

private slots:
    void initTestCase()
    {
        Clock::SetScale(0.01);
        // As the outermost parent it sets the room a box may fill; it is sized but never shown.
        screen.resize(1280, 800);
    }

    void init() { Jobs::GetJobInfo().ClearInfo(); }

    void sizeLimitsFollowTheParent_data()
    {
        QTest::addColumn<QSize>("parent");
        QTest::addColumn<QSize>("maximum");
        // The limits are whole eighths of the parent, four for the width and six for the height.
        // The odd row shows the rounding: 1023 / 8 = 127, times 4 is 508; 599 / 8 = 74, times 6 is
        // 444.
        QTest::newRow("1280x800") << QSize(1280, 800) << QSize(640, 600);
        QTest::newRow("1024x768") << QSize(1024, 768) << QSize(512, 576);
        QTest::newRow("1024x600") << QSize(1024, 600) << QSize(512, 450);
        QTest::newRow("odd") << QSize(1023, 599) << QSize(508, 444);
    }
    void sizeLimitsFollowTheParent()
    {
        QFETCH(QSize, parent);
        QFETCH(QSize, maximum);
        QWidget owner;
        owner.resize(parent);
        MessageBox box(&owner);
        QCOMPARE(box.maximumSize(), maximum);
        QCOMPARE(box.minimumWidth(), maximum.width());
    }

    // Qt fixes a shown box to its text; the limits from the parent hold on screen, unless the
    // text needs more: the box then widens, then lengthens, up to the screen (the outermost
    // parent less a margin of 8), and stays on it, centred.
    void shownBoxKeepsParentWidthAndWrapsLongText_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Height 0 stands for no exact value: the box must then keep within 600, three quarters of
        // 800.
        QTest::newRow("short") << 3 << 640 << 0;
        QTest::newRow("wraps") << 60 << 640 << 0;
        QTest::newRow("too long") << 2000 << 1264 << 784;
    }
    void shownBoxKeepsParentWidthAndWrapsLongText()
    {
        QFETCH(int, words);
        QFETCH(int, width);
        QFETCH(int, height);
        MessageBox box(&screen);
        box.setWindowTitle("Headline");
        box.setInformativeText(QString("word ").repeated(words));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Layout requests posted by the show are handled here, before anything is measured.
        QCoreApplication::processEvents();
        QCOMPARE(box.width(), width);
        if (height > 0)
            QCOMPARE(box.height(), height);
        else
            QVERIFY(box.height() <= 600);
        QVERIFY(screen.geometry().contains(box.geometry()));
        QVERIFY2(Centred(box, screen), qPrintable(Placement(box)));
        auto* body = box.findChild<QLabel*>("qt_msgbox_informativelabel");
        QVERIFY(body->wordWrap());
        QVERIFY(body->width() < box.width());
    }

    // A box over a dialog narrower than the screen widens for buttons that need it, each
    // button as wide as its text asks even where a style sheet's min-width is less, and
    // stays centred on the dialog.
    void buttonsWiderThanTheLimitStayInTheBox_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("ignore");
        // The dialog is 960 wide, which allows 480. Three buttons of 180 already need 540; in the
        // second row the minimum widths come to just 360, so the large text forces the width.
        QTest::newRow("wide minimum") << "QPushButton { min-width: 180px; }"
                                      << "Ignore";
        QTest::newRow("long texts") << "QPushButton { font-size: 20pt; min-width: 120px; }"
                                    << "Ignorieren [10]";
    }
    void buttonsWiderThanTheLimitStayInTheBox()
    {
        QFETCH(QString, style);
        QFETCH(QString, ignore);
        QWidget dialog;
        dialog.resize(960, 600);
        MessageBox box(&dialog);
        box.setStyleSheet(style);
        box.setWindowTitle("Please Check Ink Cartridge(s)");
        box.setInformativeText("One or more ink carts are not in a ready state.");
        box.setIcon(QMessageBox::Critical);
        const QList<QAbstractButton*> buttons{box.addButton("Wiederholen", QMessageBox::AcceptRole),
                                              box.addButton(QMessageBox::Cancel),
                                              box.addButton(ignore, QMessageBox::ApplyRole)};
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCoreApplication::processEvents();
        for (QAbstractButton* button : buttons) {
            // The buttons sit in a nested button box, so their positions are mapped to the box
            // before the comparison.
            const QRect inBox(button->mapTo(&box, QPoint()), button->size());
            QVERIFY2(box.rect().contains(inBox), qPrintable(button->text()));
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        }
        QVERIFY2(Centred(box, dialog), qPrintable(Placement(box)));
    }

    // A reading or a countdown rewrites the text of a shown box: Qt fits the box to it, the
    // box keeps the parent's width and its centre.
    void textChangedWhileShownKeepsTheBoxInPlace()
    {
        MessageBox box(&screen);
        box.setWindowTitle("Laser Sensor Reading");
        box.setInformativeText("Laser sensor reading: 1");
        box.setStandardButtons(QMessageBox::Cancel);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCoreApplication::processEvents();
        // Shorter than before, so a box that merely fitted its text would shrink and move off
        // centre.
        box.setInformativeText("2");
        QCoreApplication::processEvents();
        QCOMPARE(box.width(), 640);
        QVERIFY2(Centred(box, screen), qPrintable(Placement(box)));
    }

    void textsAreFormattedWithTheIconMargin_data()
    {
        QTest::addColumn<int>("icon");
        QTest::newRow("no icon") << int(QMessageBox::NoIcon);
        QTest::newRow("warning") << int(QMessageBox::Warning);
    }
    void textsAreFormattedWithTheIconMargin()
    {
        QFETCH(int, icon);
        MessageBox box(&screen);
        box.setIcon(QMessageBox::Icon(icon));
        // 20 px without an icon, else twice the icon's width: 64 for an icon of 32.
        const int margin = box.iconPixmap().isNull() ? 20 : 2 * box.iconPixmap().width();
        box.setText("Line one\nLine two");
        box.setInformativeText("a\nb\nc");
        box.prepareText();
        QCOMPARE(ShownHeadline(box),
                 QString("<div align=center style='margin-right: %1px;'><b>Line one<br/>Line "
                         "two</b></div>")
                     .arg(margin));
        QCOMPARE(
            ShownBody(box),
            QString("<div align=left style='margin-right: %1px;'>a<br/>b<br/>c</div>").arg(margin));
        // The getters return the plain text, so formatting again starts from it and doesn't wrap
        // the markup twice.
        QCOMPARE(box.text(), QString("Line one\nLine two"));
        QCOMPARE(box.informativeText(), QString("a\nb\nc"));
    }

    void textOfAHiddenBoxWaitsForTheNextShow()
    {
        MessageBox box(&screen);
        box.setText("first");
        box.show();
        QVERIFY(ShownHeadline(box).contains("<b>first</b>"));
        box.setText("second");
        QVERIFY(ShownHeadline(box).contains("<b>second</b>"));
        box.hide();
        // While hidden the label keeps the old text; the show that follows formats the new one.
        box.setText("third");
        QVERIFY(ShownHeadline(box).contains("<b>second</b>"));
        box.show();
        QVERIFY(ShownHeadline(box).contains("<b>third</b>"));
    }

    void execExpiresAndCountsAsOverlay()
    {
        JobInfo& info = Jobs::GetJobInfo();
        // Starts at 1, so the test can tell counting up from setting: 1, then 2 while open, then 1
        // again.
        info.WindowOverlayed();
        MessageBox box(&screen);
        // -1 can't be a count, so a callback that never ran fails the check.
        int whileOpen = -1;
        TickWatch watch(&box, [&] { whileOpen = info.Overlayed(); });
        box.startTimer(1);
        // Nobody answers, so it's the time limit that ends exec, with result 1.
        QCOMPARE(box.exec(5000), 1);
        QCOMPARE(whileOpen, 2);
        QCOMPARE(info.Overlayed(), 1);
    }

    void execThroughTheDialogCountsAsOverlay()
    {
        JobInfo& info = Jobs::GetJobInfo();
        int whileOpen = -1;
        AnswerNext<MessageBox>([&](MessageBox* box) {
            whileOpen = info.Overlayed();
            box->accept();
        });
        MessageBox box(&screen);
        // QDialog::exec() is virtual, so a call through the base class reaches the box's own
        // version and is counted as well.
        QDialog& dialog = box;
        QCOMPARE(dialog.exec(), 1);
        QCOMPARE(whileOpen, 1);
        QCOMPARE(info.Overlayed(), 0);
    }

    void overlayCountNeverGoesBelowZero()
    {
        JobInfo& info = Jobs::GetJobInfo();
        AnswerNext<MessageBox>([&](MessageBox* box) {
            // Sets the count to 0, which closing the box would otherwise take to -1.
            info.ClearInfo(); // the shown job is cleared while the box is open
            box->accept();
        });
        MessageBox box(&screen);
        box.exec(0);
        QCOMPARE(info.Overlayed(), 0);
        info.WindowCleared();
        QCOMPARE(info.Overlayed(), 0);
    }

    void staticBoxReturnsTheClickedButton_data()
    {
        QTest::addColumn<int>("close");
        QTest::addColumn<int>("expected");
        QTest::newRow("ok") << int(QMessageBox::Ok) << int(QMessageBox::Ok);
        QTest::newRow("no") << int(QMessageBox::No) << int(QMessageBox::No);
        // -1 comes back as Cancel even though the box has no such button; 1 without a click is
        // NoButton.
        QTest::newRow("loop -1") << -1 << int(QMessageBox::Cancel);
        QTest::newRow("none clicked") << 1 << int(QMessageBox::NoButton);
    }
    void staticBoxReturnsTheClickedButton()
    {
        QFETCH(int, close);
        QFETCH(int, expected);
        QString headline;
        AnswerNext<QMessageBox>([&](QMessageBox* box) {
            headline = ShownHeadline(*box);
            // button() is null for a value that isn't one of the box's buttons; such rows end the
            // loop with the bare number.
            if (QAbstractButton* button = box->button(QMessageBox::StandardButton(close)))
                button->click();
            else
                box->done(close);
        });
        const auto result =
            MessageBox::critical(&screen, "Job error", "x", QMessageBox::Ok | QMessageBox::No);
        QCOMPARE(int(result), expected);
        QVERIFY(headline.contains("<b>Job error</b>"));
    }

    // The count is shown right-aligned in two places: "( 9 seconds)" after "(10 seconds)".
    void timerBoxCountsDownEverySecond_data()
    {
        QTest::addColumn<bool>("exitOnCountdown");
        QTest::newRow("closes at 0") << true;
        QTest::newRow("stays at 0") << false;
    }
    void timerBoxCountsDownEverySecond()
    {
        QFETCH(bool, exitOnCountdown);
        TimerBox box(&screen, "Shutdown Confirmation", "Down (%1 seconds)", 10, false,
                     exitOnCountdown);
        QStringList shown;
        // Runs before the box counts the tick, so it sees 10 down to 1; the last text is added
        // after exec().
        TickWatch watch(&box, [&] {
            shown << box.informativeText();
            // Before the last tick: close well after it, to see that the box stays at 0.
            // Qt fires timers in the order they fall due, so this one always comes later.
            if (!exitOnCountdown && box.informativeText().endsWith("1 seconds)"))
                QTimer::singleShot(Clock::Scaled(1000) * 3, &box, [&] { box.done(7); });
        });
        const int result = box.exec(0);
        shown << box.informativeText();
        shown.removeDuplicates();
        QStringList expected;
        for (int count = 10; count >= 0; --count)
            expected << QString("Down (%1 seconds)").arg(count, 2);
        QCOMPARE(shown, expected);
        QCOMPARE(result, exitOnCountdown ? 1 : 7);
        QCOMPARE(box.informativeText(), QString("Down ( 0 seconds)"));
    }

    void timerBoxButtonsAndRestart()
    {
        // The fifth argument chooses Cancel alone when true; with false there is an Ok button.
        TimerBox cancelOnly(&screen, "t", "%1", 5, true, true);
        QVERIFY(cancelOnly.button(QMessageBox::Cancel));
        QVERIFY(!cancelOnly.button(QMessageBox::Ok));
        QCOMPARE(cancelOnly.defaultButton(), cancelOnly.button(QMessageBox::Cancel));
        QCOMPARE(cancelOnly.icon(), QMessageBox::Information);

        TimerBox box(&screen, "t", "%1", 2, false, true);
        QVERIFY(box.button(QMessageBox::Ok));
        int ticks = 0;
        TickWatch watch(&box, [&] {
            // The first tick still counts after the restart: 4 becomes 3, then 2, 1 and 0, which
            // makes four ticks in all.
            if (++ticks == 1)
                box.UpdateCountdown(4); // starts over without a second timer
        });
        QCOMPARE(box.exec(0), 1);
        QCOMPARE(ticks, 4);
    }

    void timedButtonCountsDownAndCloses()
    {
        TimedMessageBox box(&screen);
        QPushButton* ignore = box.addButton("Ignore", QMessageBox::AcceptRole, 10);
        QPushButton* plain = box.addButton(QMessageBox::Retry, 0);
        QCOMPARE(ignore->text(), QString("Ignore [10]"));
        QCOMPARE(box.standardButton(plain), QMessageBox::Retry);
        QStringList labels;
        TickWatch watch(&box, [&] { labels << ignore->text(); });
        QCOMPARE(box.exec(0), 1);
        labels << ignore->text();
        // Ten ticks, seen at 10 down to 1, and the final text at 0 added after exec().
        QCOMPARE(labels.size(), 11);
        QCOMPARE(labels.first(), QString("Ignore [10]"));
        QCOMPARE(labels.at(1), QString("Ignore [9]"));
        QCOMPARE(labels.last(), QString("Ignore [0]"));
        QVERIFY(box.timedOut());
        // Running out of time is no click; timedOut() tells the two apart.
        QVERIFY(!box.clickedButton());
    }

    void timedStandardButtonIsATextButton()
    {
        TimedMessageBox box(&screen);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel, 3);
        // Qt's own wording for Cancel depends on platform and translation, so it is taken from a
        // plain QMessageBox.
        QCOMPARE(cancel->text(), QMessageBox(QMessageBox::NoIcon, "", "", QMessageBox::Cancel)
                                         .button(QMessageBox::Cancel)
                                         ->text() +
                                     " [3]");
        // Putting a count in the label makes it a custom button: the role is kept, but looking it
        // up as Cancel won't work.
        QCOMPARE(box.buttonRole(cancel), QMessageBox::RejectRole);
        QCOMPARE(box.standardButton(cancel), QMessageBox::NoButton);
        QCOMPARE(box.buttons().size(), 1);
        AnswerNext<TimedMessageBox>([&](TimedMessageBox*) { cancel->click(); });
        box.exec(0);
        QCOMPARE(box.clickedButton(), cancel);
        QVERIFY(!box.timedOut());
    }

    void untimedBoxNeverClosesByItself()
    {
        TimedMessageBox box(&screen);
        QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole, 0);
        QCOMPARE(ok->text(), QString("OK"));
        int ticks = 0;
        TickWatch watch(&box, [&] {
            // Twenty ticks pass with the box open, then a click ends it; without the click exec(0)
            // would have no end.
            if (++ticks == 20)
                ok->click();
        });
        box.exec(0);
        QVERIFY(!box.timedOut());
        QCOMPARE(box.clickedButton(), ok);
    }

    void appExitEndsTheLoopOnOkOrAtZero_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("status");
        // 5 is the status given to AppExit; -1 comes from the fallback below, when Cancel leaves
        // the loop running.
        QTest::newRow("count runs out") << int(QMessageBox::NoButton) << 5;
        QTest::newRow("ok") << int(QMessageBox::Ok) << 5;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << -1;
    }
    void appExitEndsTheLoopOnOkOrAtZero()
    {
        QFETCH(int, answer);
        QFETCH(int, status);
        if (answer != QMessageBox::NoButton)
            AnswerNext<TimerBox>([answer](TimerBox* box) {
                box->button(QMessageBox::StandardButton(answer))->click();
            });
        // AppExit() has to be called from inside the running loop, because
        // QCoreApplication::exit() has no effect before exec() starts.
        QTimer::singleShot(0, [&] {
            AppExit(&screen, "Quit", "Quitting in %1 seconds", 5, 10);
            // Ends the loop should the box not have done so.
            QTimer::singleShot(status == -1 ? 0 : 2000, [] { QCoreApplication::exit(-1); });
        });
        QCOMPARE(QCoreApplication::exec(), status);
    }
};

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
