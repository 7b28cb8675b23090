/*
 * Tests touch entry of numbers and IP addresses: the two keypads, the fields that open them, and
 * the widths that fields and spin boxes take from their limits. Keys are given as a string in
 * which C clears, B deletes backwards, E is ENTER and other characters are typed as they stand.
 * The keypad slots press keys on a pad directly and read back its text and value. The field slots
 * first arrange an answer with AnswerNext and then open the pad, because the checks after the
 * opening call expect it to be closed again.
 */
#include "keypads.h"
#include "modalanswer.h"
#include "widgets/ipedit.h"
#include "widgets/ipkeypad.h"
#include "widgets/numedit.h"
#include "widgets/numkeypad.h"
#include "widgets/spinbox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using TestSupport::KeypadKey;
using TestSupport::PressKeys;

namespace {

// Takes the first line edit found below the pad, so it suits pads with a single one; without any
// it returns null.
QLineEdit* Field(QWidget* pad)
{
    return pad->findChild<QLineEdit*>();
}

} // namespace

class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumberKeys_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // 0..99, two digits
        QTest::newRow("third digit refused") << 0 << "C123"
                                             << "12" << 12;
        // The minus is accepted as a beginning, then the 5 is refused because -5 is below 0. A
        // lone minus counts as 0.
        QTest::newRow("-5 below the minimum") << 0 << "C-5"
                                              << "-" << 0;
        QTest::newRow("clear gives 0") << 42 << "C"
                                       << "" << 0;
        QTest::newRow("back from the end") << 42 << "B"
                                           << "4" << 4;
        // The cursor starts behind the value, so a digit extends 4 to 42 instead of replacing it.
        QTest::newRow("typed after the value") << 4 << "2"
                                               << "42" << 42;
    }
    void wholeNumberKeys()
    {
        QFETCH(int, start);
        QFETCH(QString, keys);
        // The maximum comes before the minimum. Whole-number arguments choose the pad without a
        // decimal point; the last one is its number of digits.
        NumKeyPad pad(nullptr, start, 99, 0, 2);
        PressKeys(&pad, keys);
        QTEST(Field(&pad)->text(), "text");
        QTEST(pad.GetIntValue(), "value");
    }

    void decimalKeys_data()
    {
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("min");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("-10") << 10.0 << -10.0 << "C-10"
                             << "-10";
        QTest::newRow("10") << 10.0 << -10.0 << "C10"
                            << "10";
        QTest::newRow("9.75") << 10.0 << -10.0 << "C9.75"
                              << "9.75";
        QTest::newRow("third decimal refused") << 10.0 << -10.0 << "C9.755"
                                               << "9.75";
        // The point after 10 is still allowed, since the value stays 10. The 5 would make 10.5 and
        // is refused, which leaves the point standing.
        QTest::newRow("10.5 above the maximum") << 10.0 << -10.0 << "C10.5"
                                                << "10.";
        QTest::newRow("second point ignored") << 10.0 << -10.0 << "C1..5"
                                              << "1.5";
        QTest::newRow("168") << 168.0 << 0.0 << "C168"
                             << "168";
        QTest::newRow("169 refused") << 168.0 << 0.0 << "C169"
                                     << "16";
    }
    void decimalKeys()
    {
        QFETCH(double, max);
        QFETCH(double, min);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        NumKeyPad pad(nullptr, 0.0, max, min, 2);
        PressKeys(&pad, keys);
        QCOMPARE(Field(&pad)->text(), text);
        // The value has to follow the text even when that is unfinished: "10." reads as 10.
        QCOMPARE(pad.GetDoubleValue(), text.toDouble());
    }

    void pointKeyFollowsThePoint()
    {
        NumKeyPad pad(nullptr, 0.0, 10.0, -10.0, 2);
        PressKeys(&pad, "C1.");
        // The key is off while the text holds a point and comes back once the point is deleted. A
        // pad for whole numbers has it off from the start.
        QVERIFY(!KeypadKey(&pad, "dotKey")->isEnabled());
        PressKeys(&pad, "B");
        QCOMPARE(Field(&pad)->text(), QString("1"));
        QVERIFY(KeypadKey(&pad, "dotKey")->isEnabled());
        NumKeyPad whole(nullptr, 0, 99, 0, 2);
        QVERIFY(!KeypadKey(&whole, "dotKey")->isEnabled());
    }

    // Keys insert at the cursor: a text shown selected would look as if typing replaced it.
    void keypadsShowTheirTextUnselected()
    {
        NumKeyPad numbers(nullptr, 7, 99, 0, 2);
        numbers.show();
        // The check waits for a visible window, because showing it can give the field focus, and a
        // line edit may select its text on gaining focus.
        QVERIFY(QTest::qWaitForWindowExposed(&numbers));
        QVERIFY(!Field(&numbers)->hasSelectedText());
        IpKeyPad address(nullptr, "10.0.0.1");
        address.show();
        QVERIFY(QTest::qWaitForWindowExposed(&address));
        QVERIFY(!Field(&address)->hasSelectedText());
    }

    // The range stands under the number, each end rounded into it: both ends shown can
    // be typed.
    void keypadShowsItsRange_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::newRow("whole numbers") << true << 0.0 << 99.0 << "0"
                                       << "99";
        QTest::newRow("offset") << false << -10.0 << 10.0 << "-10.00"
                                << "10.00";
        // Rounded inwards, the low end goes up from -1.905 to -1.90 and the high end down from
        // 3.0334 to 3.03. Rounding -1.905 outwards would show -1.91, which the pad refuses.
        QTest::newRow("ends not on a decimal") << false << -1.905 << 3.0334 << "-1.90"
                                               << "3.03";
        // 0.29 * 100 is 28.999999999999996 in binary, so plainly cutting it off would show 0.28.
        QTest::newRow("binary fractions") << false << -1.9 << 0.29 << "-1.90"
                                          << "0.29";
        // Rounding -0.001 up gives a zero that can keep its minus sign; it must not be shown as
        // "-0.00".
        QTest::newRow("no negative zero") << false << -0.001 << 0.5 << "0.00"
                                          << "0.50";
    }
    void keypadShowsItsRange()
    {
        QFETCH(bool, whole);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, low);
        QFETCH(QString, high);
        std::unique_ptr<NumKeyPad> pad(whole ? new NumKeyPad(nullptr, 7, int(max), int(min), 2)
                                             : new NumKeyPad(nullptr, 0.0, max, min, 2));
        QCOMPARE(TestSupport::KeypadRange(pad.get()), "Allowed: " + low + " to " + high);
        // Typing each end as shown proves that the label promises nothing the keys refuse,
        // trailing zeros included.
        for (const QString& end : {low, high}) {
            PressKeys(pad.get(), "C" + end);
            QCOMPARE(Field(pad.get())->text(), end);
        }
    }

    void backRefusedBelowTheMinimum()
    {
        NumKeyPad pad(nullptr, 12, 99, 5, 2);
        // Deleting the 2 would leave 1, below the minimum of 5, so the key changes nothing.
        PressKeys(&pad, "B");
        QCOMPARE(Field(&pad)->text(), QString("12"));
        QCOMPARE(pad.GetIntValue(), 12);
    }

    void enterAndQuitThroughTheField()
    {
        QWidget parent;
        NumEdit edit(&parent, 5, 99, 0, 2);
        QSignalSpy changed(&edit, qOverload<int>(&NumEdit::valueChanged));
        TestSupport::AnswerNext<NumKeyPad>([](NumKeyPad* pad) { PressKeys(pad, "C7E"); });
        edit.DisplayNumPad();
        QCOMPARE(edit.text(), QString("7"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 7);

        // ENTER on an unchanged 7 and then the quit key: neither may emit valueChanged, so the
        // count stays at 1.
        TestSupport::AnswerNext<NumKeyPad>([](NumKeyPad* pad) { PressKeys(pad, "E"); });
        edit.DisplayNumPad();
        TestSupport::AnswerNext<NumKeyPad>(
            [](NumKeyPad* pad) { KeypadKey(pad, "quitKey")->click(); });
        edit.DisplayNumPad();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edit.text(), QString("7"));
    }

    void touchOpensTheKeypad()
    {
        QWidget parent;
        NumEdit edit(&parent, 5, 99, 0, 2);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        bool opened = false;
        TestSupport::AnswerNext<NumKeyPad>([&](NumKeyPad* pad) {
            opened = true;
            pad->reject();
        });
        QTest::mouseClick(&edit, Qt::LeftButton);
        // The pad may open from the event loop after the click has returned, hence the retrying
        // check. Afterwards the field must not hold the focus.
        QTRY_VERIFY(opened);
        QVERIFY(!edit.hasFocus());
    }

    // Cut toward zero, so a value within the range shows within it.
    void setNumberCutsSilently_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.29") << 10.0 << 2 << 0.29 << "0.29";
        QTest::newRow("-0.29") << 10.0 << 2 << -0.29 << "-0.29";
        QTest::newRow("2.999") << 10.0 << 2 << 2.999 << "2.99";
        QTest::newRow("-2.999") << 10.0 << 2 << -2.999 << "-2.99";
        // Rounding 999.99996 to four decimals would give 1000.0000, beyond the limit; cutting
        // gives 999.9999, the limit itself.
        QTest::newRow("just below the maximum") << 999.9999 << 4 << 999.99996 << "999.9999";
        QTest::newRow("just above the minimum") << 999.9999 << 4 << -999.99996 << "-999.9999";
    }
    void setNumberCutsSilently()
    {
        QFETCH(double, limit);
        QFETCH(int, decimals);
        QFETCH(double, v);
        NumEdit edit(nullptr, 0.0, limit, -limit, decimals);
        QSignalSpy changed(&edit, qOverload<double>(&NumEdit::valueChanged));
        edit.setNumber(v);
        QTEST(edit.text(), "text");
        // Setting a value from code emits nothing; the signal is for changes made through the
        // keypad.
        QCOMPARE(changed.count(), 0);
        // A field built with the value shows it the same way.
        QTEST(NumEdit(nullptr, v, limit, -limit, decimals).text(), "text");
    }

    void widthsFromTheLimits()
    {
        NumEdit edit(nullptr, 0.0, 10.0, -10.0, 2);
        const QFontMetrics metrics(edit.font());
        // Either limit can be the wider text, as the minus sign takes room too, so the field is
        // sized for the wider of the two plus 50.
        const int wider =
            qMax(metrics.boundingRect("10.00").width(), metrics.boundingRect("-10.00").width());
        QCOMPARE(edit.width(), wider + 50);

        SpinBox box(0, 0, 9999, 1);
        const QFontMetrics boxMetrics(box.font());
        const int width = boxMetrics.horizontalAdvance("9999") + 80;
        QVERIFY(box.styleSheet().contains(QString("width: %1px; color: black").arg(width)));
        box.setFontColor("red");
        QVERIFY(box.styleSheet().contains("color: red"));
        // The suffix gets a space in front, and the width grows by that text plus 50. The style
        // sheet is written anew, which turns the red set above back to black.
        box.setSuffix("s");
        QCOMPARE(box.suffix(), QString(" s"));
        const int grown = width + boxMetrics.horizontalAdvance(" s") + 50;
        QVERIFY(box.styleSheet().contains(QString("width: %1px; color: black").arg(grown)));

        DoubleSpinBox doubleBox(1.5, -2.0, 2.0, 0.5, 1);
        QCOMPARE(doubleBox.decimals(), 1);
        // The width is measured on the limit with three decimals, "-2.000", although the box shows
        // one.
        const int doubleWidth = QFontMetrics(doubleBox.font()).horizontalAdvance("-2.000") + 80;
        QVERIFY(doubleBox.styleSheet().contains(QString("width: %1px;").arg(doubleWidth)));
    }

    // ---- address keypad ----------------------------------------------------------------

    void addressKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("digit at the end") << "192.168.1.10"
                                          << "5"
                                          << "192.168.1.105";
        // The first 5 makes 105. The second would make 1055, above 255, and is refused.
        QTest::newRow("octet above 255 refused") << "192.168.1.10"
                                                 << "55"
                                                 << "192.168.1.105";
        QTest::newRow("clear then digit") << "192.168.1.10"
                                          << "C1"
                                          << "01.0.0.0";
        // The first B deletes the 4. The second meets the dot and does nothing, so the address
        // keeps its three dots.
        QTest::newRow("back keeps the dot") << "1.2.3.4"
                                            << "BB"
                                            << "1.2.3.";
        QTest::newRow("no address starts at zeros") << "nonsense"
                                                    << ""
                                                    << "0.0.0.0";
    }
    void addressKeys()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        IpKeyPad pad(nullptr, start);
        PressKeys(&pad, keys);
        QTEST(pad.GetIpStr(), "text");
    }

    void enterWalksTheOctets()
    {
        IpKeyPad pad(nullptr, "10.20.30.40");
        QLineEdit* field = Field(&pad);
        field->setCursorPosition(1);
        PressKeys(&pad, "E");
        QCOMPARE(field->cursorPosition(), 5); // end of "20"
        PressKeys(&pad, "E");
        QCOMPARE(field->cursorPosition(), 8);
        PressKeys(&pad, "E");
        QCOMPARE(field->cursorPosition(), 11);
        // Reaching the last octet does not accept yet. A result of 1 needs another ENTER there
        // with no octet empty.
        QCOMPARE(pad.result(), 0);
        // The last octet emptied: ENTER does not accept.
        PressKeys(&pad, "BBE");
        QCOMPARE(pad.GetIpStr(), QString("10.20.30."));
        QCOMPARE(pad.result(), 0);
        PressKeys(&pad, "9E");
        QCOMPARE(pad.result(), 1);
    }

    void enterGoesToAnEmptyOctet()
    {
        IpKeyPad pad(nullptr, "1.2.3.4");
        QLineEdit* field = Field(&pad);
        field->setCursorPosition(1);
        PressKeys(&pad, "B");
        QCOMPARE(pad.GetIpStr(), QString(".2.3.4"));
        // From the end of the text ENTER would normally accept. With the first octet empty it
        // moves the cursor there instead, to position 0.
        field->end(false);
        PressKeys(&pad, "E");
        QCOMPARE(pad.result(), 0);
        QCOMPARE(field->cursorPosition(), 0);
    }

    void backDisabledAfterADot()
    {
        IpKeyPad pad(nullptr, "1.2.3.4");
        // Position 2 is just behind the first dot, where B would delete the dot itself. Position 3
        // is behind the 2, which may go.
        Field(&pad)->setCursorPosition(2);
        QVERIFY(!KeypadKey(&pad, "backKey")->isEnabled());
        KeypadKey(&pad, "backKey")->click();
        QCOMPARE(pad.GetIpStr(), QString("1.2.3.4"));
        Field(&pad)->setCursorPosition(3);
        QVERIFY(KeypadKey(&pad, "backKey")->isEnabled());
    }

    void selectionSnapsToItsOctet()
    {
        IpKeyPad pad(nullptr, "192.168.1.10");
        pad.show();
        QLineEdit* field = Field(&pad);
        field->setFocus();
        field->setSelection(5, 1); // the "6" of 168
        // Selecting one digit widens to its whole octet, possibly a moment later, so the check
        // retries. The 7 then replaces all of 168, not just the 6.
        QTRY_COMPARE(field->selectedText(), QString("168"));
        PressKeys(&pad, "7");
        QCOMPARE(pad.GetIpStr(), QString("192.7.1.10"));
    }

    void fieldEmitsCanonicalChanges()
    {
        QWidget parent;
        IpEdit edit("192.168.1.10", &parent);
        QSignalSpy changed(&edit, &IpEdit::valueChanged);
        // The cursor starts in the last octet, so a single ENTER accepts. The address is the same
        // as before and nothing is emitted.
        TestSupport::AnswerNext<IpKeyPad>([](IpKeyPad* pad) { PressKeys(pad, "E"); });
        edit.DisplayIpPad();
        QCOMPARE(changed.count(), 0);

        // Leading zeros are decimal and dropped, never octal.
        TestSupport::AnswerNext<IpKeyPad>([](IpKeyPad* pad) { PressKeys(pad, "C010EEEE"); });
        // Of the four E, three walk through the remaining octets and the last one accepts.
        edit.DisplayIpPad();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), QString("10.0.0.0"));
        QCOMPARE(edit.text(), QString("10.0.0.0"));

        edit.setValue("10.1.2.3");
        QCOMPARE(edit.text(), QString("10.1.2.3"));
        // A lone number is no address here and empties the field, though some parsers read it as
        // 0.0.0.5. Neither setValue call emits, so the count stays at 1.
        edit.setValue("5");
        QCOMPARE(edit.text(), QString());
        QCOMPARE(changed.count(), 1);
    }
};

// Widgets need a full QApplication, so the variant without a GUI does not serve here.
QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
