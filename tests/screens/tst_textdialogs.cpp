/*
 * Runs the text display and About dialogs and checks their geometry, results, texts and fonts.
 * Where a call blocks until the dialog is closed, the case first registers an answer through
 * AnswerNextModal or AnswerNext. That answer notes what is visible, closes the dialog, and the
 * assertions follow once the call has returned. Most cases share one parent window, while the size
 * case builds its own ScreenParent for each row.
 */
#include "core/appsettings.h"
#include "modalanswer.h"
#include "platform/sysroot.h"
#include "screenparent.h"
#include "screens/aboutdialog.h"
#include "screens/dialogdisplay.h"
#include "testsupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using TestSupport::Button;

// The text display dialog and the About dialog over a main window of 1280 by 800.
class TestTextDialogs : public QObject
{
    Q_OBJECT

private:
    // Sized once, before the first case, and shared after that. The expected 1024 by 640 and the
    // About width of 640 rest on it, so a case must not resize it.
    QWidget window;

private slots:
    void initTestCase() { window.resize(1280, 800); }

    void geometryIsEightTenthsOfTheParent()
    {
        DialogDisplay dialog(&window, true);
        // Eight tenths of 1280 by 800 is 1024 by 640. Half of what is left over, 256 and 160,
        // gives the centred corner at 128, 80.
        QCOMPARE(dialog.geometry(), QRect(128, 80, 1024, 640));
        QVERIFY(dialog.findChild<QPlainTextEdit*>()->isReadOnly());
    }

    void closeAndCancel_data()
    {
        QTest::addColumn<bool>("withCancel");
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("canceled");
        QTest::newRow("close") << true << "Close" << false;
        QTest::newRow("cancel") << true << "Cancel" << true;
        QTest::newRow("close alone") << false << "Close" << false;
    }
    void closeAndCancel()
    {
        QFETCH(bool, withCancel);
        QFETCH(QString, press);
        QFETCH(bool, canceled);
        DialogDisplay dialog(&window, withCancel);
        bool cancelShown = false;
        // Visibility is noted while the dialog is open, since its buttons no longer count as
        // visible once exec() has returned.
        TestSupport::AnswerNextModal([&](QWidget*) {
            cancelShown = Button(dialog, "Cancel")->isVisible();
            Button(dialog, press)->click();
        });
        // Both buttons end exec() with 0, so CanceledOut() is the only thing that tells a cancel
        // from a close.
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(cancelShown, withCancel);
        QCOMPARE(dialog.CanceledOut(), canceled);
    }

    void disabledButtonsDoNotReact()
    {
        DialogDisplay dialog(&window, true);
        dialog.ButtonsUseable(false);
        dialog.show();
        QTest::mouseClick(Button(dialog, "Cancel"), Qt::LeftButton);
        QTest::mouseClick(Button(dialog, "Close"), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.CanceledOut());
    }

    void updateResults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QString>("text");
        QTest::newRow("failed") << 5 << true
                                << "Failed to update firmware, result 5\nPlease RESTART the "
                                   "printer before printing !!!";
        // Success leaves out both the result number and the restart notice, which the failed row
        // puts on two lines.
        QTest::newRow("updated") << 0 << false << "Firmware successfully updated!";
    }
    void updateResults()
    {
        QFETCH(int, result);
        QFETCH(bool, restart);
        QFETCH(QString, text);
        DialogDisplay dialog(&window, true);
        dialog.SetUpdateDone(result, restart);
        QCOMPARE(dialog.Text(), text);
    }

    // Texts from a stick or a board never become markup.
    void colouredLinesAreEscaped()
    {
        DialogDisplay dialog(&window, true);
        // If the tags were taken as markup, Text() would return just "file.hex".
        dialog.SetUpdateStatus("<b>file.hex</b>", "red");
        QCOMPARE(dialog.Text(), QStringLiteral("<b>file.hex</b>"));
    }

    void aboutShowsThePrinter()
    {
        AppSettings::Config().SERIAL_NUMBER = QString();
        AboutMenu about(&window);
        // The title is taken by position, as the second label found, so a label added ahead of it
        // breaks this case.
        const QString title = about.findChildren<QLabel*>().at(1)->text();
        QVERIFY2(title.endsWith("\nSerial No. "), qPrintable(title));
        QVERIFY(title.startsWith("Pelum Printer\nModel "));
        QCOMPARE(about.width(), 640);
        // The Qt the program runs on, not the one it was first written for.
        QStringList notice;
        for (const QLabel* label : about.findChildren<QLabel*>())
            if (label->text().startsWith("Linux Kernel"))
                notice = label->text().split('\n');
        // The notice was found by its opening words, and its fourth line is compared. value()
        // gives an empty string when there are fewer lines, so a short notice fails the comparison
        // without reading out of range. qVersion() reports the library loaded at run time.
        QCOMPARE(notice.value(3), QString("QT Version %1").arg(qVersion()));
    }

    // Half the screen's width and nine tenths of its height, all of it shown, on every screen.
    void aboutKeepsItsSize_data() { AddScreenRows(); }
    void aboutKeepsItsSize()
    {
        QFETCH(QSize, screen);
        QFETCH(int, fontStep);
        ScreenParent parent(screen, fontStep);
        AboutMenu about(&parent);
        QVERIFY(ShowsAllInside(about));
        // A screen of 1024 by 600 asks for 512 by 540.
        QCOMPARE(about.size(), QSize(screen.width() / 2, screen.height() * 90 / 100));
        // Only the short screen takes a smaller font.
        parent.ensurePolished();
        // Polishing above applies any style sheet font to the parent first. QFontInfo then gives
        // pixels even where a font was set in points, so the two sizes can be compared.
        const int screenFont = QFontInfo(parent.font()).pixelSize();
        const int labelFont = QFontInfo(about.findChildren<QLabel*>().last()->font()).pixelSize();
        QVERIFY(screen.height() < 768 ? labelFont < screenFont : labelFont == screenFont);
    }

    void aboutResults_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        // Callers can tell the choice from exec() alone: 2 asks for the update, 0 is a plain
        // close.
        QTest::newRow("update") << "Update" << 2;
        QTest::newRow("close") << "Close" << 0;
    }
    void aboutResults()
    {
        QFETCH(QString, press);
        QFETCH(int, result);
        AboutMenu about(&window);
        TestSupport::AnswerNextModal([&](QWidget*) { Button(about, press)->click(); });
        QCOMPARE(about.exec(), result);
    }

    // The text up to its zero byte, from its first line on, with a bar a finger can drag.
    void licencesShowTheFile()
    {
        // One heading and a hundred clauses, to overflow the dialog so that the bar has to appear.
        const QByteArray text = "Licence text" + QByteArray("\nclause").repeated(100);
        // The length of 5 is given because a plain C string would end at the zero byte and the
        // tail would never reach the file. None of the tail may show up in the dialog.
        TestSupport::WriteRootFile("/usr/local/bin/license.txt", text + QByteArray("\0tail", 5));
        AboutMenu about(&window);
        QString shown;
        bool barShown = false;
        int barWidth = 0;
        // Starts at -1 so that an answer that never ran cannot pass for a view standing at the
        // top, which is 0.
        int position = -1;
        // Values are copied out while the dialog is open, because the checks run after
        // LicenseWindow() has returned.
        TestSupport::AnswerNext<DialogDisplay>([&](DialogDisplay* licences) {
            shown = licences->windowTitle() + ": " + licences->Text();
            const QScrollBar* bar = licences->findChild<QPlainTextEdit*>()->verticalScrollBar();
            barShown = bar->isVisible();
            barWidth = bar->width();
            position = bar->value();
            licences->SelectedClose();
        });
        about.LicenseWindow();
        QCOMPARE(shown, "Licenses: " + QString::fromLatin1(text));
        QVERIFY(barShown);
        QVERIFY2(barWidth >= TestSupport::FINGER_PX, qPrintable(QString::number(barWidth)));
        QCOMPARE(position, 0);
    }
};

QTEST_MAIN(TestTextDialogs)
#include "tst_textdialogs.moc"
