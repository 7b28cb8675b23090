/*
 * Checks how strokes of the print key turn into requests, what a release does in each printer
 * state, and how values received as raw bytes are decoded. Run plays a list of strokes through a
 * fresh PrintKey and sums up what the releases asked for, so the timing cases only describe
 * strokes and expected totals. Times are passed in as plain milliseconds, so nothing waits and the
 * limits can be tested to the millisecond. The other cases call static functions and share no
 * state.
 */
#include "controller/broadcastvalues.h"
#include "controller/printkey.h"

#include <QtTest>

namespace {

// One key stroke: pressed at `at`, released `held` ms later.
struct Stroke
{
    // Counted on the same time line for all strokes of a list, not from the stroke before.
    qint64 at;
    qint64 held;
};

// What the key asked for over a run of strokes.
struct Outcome
{
    int lcdStarts = 0;
    int lcdStops = 0;
    int advancedToggles = 0;
    bool lcdPending = false; // the LCD timer started and not stopped since
};

// Every call starts with a new key, so no count carries over from an earlier run. Strokes are
// played in list order and must not overlap, since each is released before the next is pressed.
Outcome Run(const QList<Stroke>& strokes, int advancedPresses = PrintKey::ADVANCED_PRESSES)
{
    PrintKey key;
    Outcome outcome;
    for (const Stroke& stroke : strokes) {
        key.Pressed(stroke.at);
        // Released takes a point in time, not a duration: a stroke at 600 held for 100 is released
        // at 700.
        const PrintKey::Release release = key.Released(stroke.at + stroke.held, advancedPresses);
        if (release.startLcdToggle) {
            ++outcome.lcdStarts;
            outcome.lcdPending = true;
        }
        if (release.stopLcdToggle) {
            ++outcome.lcdStops;
            outcome.lcdPending = false;
        }
        // The flag adds 0 or 1, so this counts the releases that asked for the toggle.
        outcome.advancedToggles += release.toggleAdvanced;
    }
    return outcome;
}

// The gap runs from press to press: Quick(3) presses at 0, 300 and 600 and releases at 100, 400
// and 700. A gap of 100 or less would make the strokes touch or overlap.
QList<Stroke> Quick(int count, qint64 start = 0, qint64 gap = 300)
{
    QList<Stroke> strokes;
    for (int i = 0; i < count; ++i)
        strokes.append({start + i * gap, 100});
    return strokes;
}

} // namespace

// Lets a list of strokes be a test data column. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Stroke>)

class TestPrintKey : public QObject
{
    Q_OBJECT

private slots:
    // The third quick press starts the LCD timer, the fourth stops it and the seventh toggles the
    // Advanced menu.
    void timing_data()
    {
        QTest::addColumn<QList<Stroke>>("strokes");
        QTest::addColumn<bool>("lcdSwitched");
        QTest::addColumn<int>("advancedToggles");
        QTest::newRow("one press") << Quick(1) << false << 0;
        QTest::newRow("three quick presses") << Quick(3) << true << 0;
        QTest::newRow("a fourth cancels the LCD") << Quick(4) << false << 0;
        // The gap is 1 ms over the limit, so six presses never add up to three. A gap of exactly
        // 1000 ms, tested below, still counts.
        QTest::newRow("presses over a second apart") << Quick(6, 0, 1001) << false << 0;
        // Here the limit falls the other way: a third stroke held for exactly 1000 ms does not
        // count.
        QTest::newRow("release after a second")
            << QList<Stroke>{{0, 100}, {300, 100}, {600, 1000}} << false << 0;
        QTest::newRow("slow one resets the count")
            << (QList<Stroke>{{0, 100}, {300, 100}, {600, 1500}} + Quick(3, 3000)) << true << 0;
        QTest::newRow("gap of exactly a second still counts") << Quick(3, 0, 1000) << true << 0;
        QTest::newRow("seven toggle the Advanced menu") << Quick(7) << false << 1;
        QTest::newRow("fourteen toggle it twice") << Quick(14) << false << 2;
        // The count starts again after the seventh press, so presses eight to ten act as a new
        // first to third.
        QTest::newRow("ten after seven start the LCD again") << Quick(10) << true << 1;
    }
    void timing()
    {
        QFETCH(QList<Stroke>, strokes);
        QFETCH(bool, lcdSwitched);
        QFETCH(int, advancedToggles);
        const Outcome outcome = Run(strokes);
        // This is the state after the last stroke, not whether the timer ever started: four
        // presses start it and then stop it.
        QCOMPARE(outcome.lcdPending, lcdSwitched);
        QCOMPARE(outcome.advancedToggles, advancedToggles);
    }

    // Settings below 4 act as 4, because the third press already belongs to the LCD switch; higher
    // ones are used as they are.
    void advancedPressesSetting_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<int>("needed");
        QTest::newRow("below the LCD switch") << 2 << 4;
        QTest::newRow("the LCD switch's own") << 3 << 4;
        QTest::newRow("least") << 4 << 4;
        QTest::newRow("more") << 9 << 9;
    }

    // The Advanced entry needs more quick presses than the LCD switch, whatever is set.
    void advancedPressesSetting()
    {
        QFETCH(int, setting);
        QFETCH(int, needed);
        // One press fewer must not toggle, and twice the number must toggle twice, which pins the
        // threshold from both sides. With a setting of 9, eight presses give 0, nine give 1 and
        // eighteen give 2.
        QCOMPARE(Run(Quick(needed - 1), setting).advancedToggles, 0);
        const Outcome outcome = Run(Quick(needed), setting);
        QCOMPARE(outcome.advancedToggles, 1);
        // The third press on the way there starts the LCD timer once, and it must be stopped again
        // by the time the menu toggles.
        QCOMPARE(outcome.lcdStarts, 1);
        QVERIFY(!outcome.lcdPending);
        QCOMPARE(Run(Quick(2 * needed), setting).advancedToggles, 2);
    }

    // A release can arrive without its press; it must ask for nothing and leave the count at zero.
    void releaseWithoutPressCountsNothing()
    {
        PrintKey key;
        const PrintKey::Release release = key.Released(50);
        QVERIFY(!release.startLcdToggle && !release.stopLcdToggle && !release.toggleAdvanced);
        QCOMPARE(key.QuickPresses(), 0);
    }

    // The first row meets every condition for printing, and the next three each break a single
    // one. Outside idle these conditions do not decide: a layer wait while printing starts the
    // layer with no copies left, no focus and two boxes open.
    void releaseEffect_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("layerWait");
        QTest::addColumn<bool>("copiesLeft");
        QTest::addColumn<bool>("inFocus");
        QTest::addColumn<int>("overlayed");
        QTest::addColumn<int>("effect");
        const int nothing = int(PrintKey::Effect::Nothing);
        const int print = int(PrintKey::Effect::Print);
        QTest::newRow("idle, ready") << int(PRINTER_IDLE) << false << true << true << 0 << print;
        QTest::newRow("idle, box open")
            << int(PRINTER_IDLE) << false << true << true << 1 << nothing;
        QTest::newRow("idle, job menu not in focus")
            << int(PRINTER_IDLE) << false << true << false << 0 << nothing;
        QTest::newRow("idle, copies done")
            << int(PRINTER_IDLE) << false << false << true << 0 << nothing;
        QTest::newRow("standby wakes")
            << int(PRINTER_STANDBY) << false << true << true << 0 << int(PrintKey::Effect::Wake);
        QTest::newRow("layer wait") << int(PRINTER_PRINTING) << true << false << false << 2
                                    << int(PrintKey::Effect::StartColorLayer);
        QTest::newRow("printing") << int(PRINTER_PRINTING) << false << true << true << 0 << nothing;
        // The waiting flag alone is not enough; while cleaning the key does nothing.
        QTest::newRow("cleaning") << int(PRINTER_CLEANING) << true << true << true << 0 << nothing;
    }
    void releaseEffect()
    {
        QFETCH(int, state);
        QFETCH(bool, layerWait);
        QFETCH(bool, copiesLeft);
        QFETCH(bool, inFocus);
        QFETCH(int, overlayed);
        QFETCH(int, effect);
        // The braces fill the fields by position, so this order has to follow the declaration of
        // the parameter's type.
        QCOMPARE(int(PrintKey::AfterRelease({state, layerWait, copiesLeft, inFocus, overlayed})),
                 effect);
    }

    // Seven bytes: the year in two, low byte first, then month, day, hour, minute and second. The
    // bytes e8 07 give 0x07e8, which is 2024; swapped they give 59399, which is refused.
    void clockPayload_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("year");
        QTest::newRow("2024, low byte first")
            << QByteArray("\xe8\x07\x03\x07\x09\x05\x07", 7) << true << 2024;
        QTest::newRow("short") << QByteArray("\xe8\x07\x03\x07\x09\x05", 6) << false << 0;
        QTest::newRow("high byte first")
            << QByteArray("\x07\xe8\x03\x07\x09\x05\x07", 7) << false << 0;
        // Each byte is in range by itself (0x1f is 31), so the day has to be checked against its
        // month.
        QTest::newRow("31 April") << QByteArray("\xe8\x07\x04\x1f\x09\x05\x07", 7) << false << 0;
        QTest::newRow("minute 60") << QByteArray("\xe8\x07\x03\x07\x09\x3c\x07", 7) << false << 0;
    }
    void clockPayload()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, valid);
        QFETCH(int, year);
        const auto clock = BroadcastValues::ClockOf(data);
        QCOMPARE(bool(clock), valid);
        if (clock) {
            QCOMPARE(clock->year, year);
            // Only one row is valid, so its remaining fields can be fixed here: 7 March, 09:05:07.
            QCOMPARE(
                QList<int>({clock->month, clock->day, clock->hour, clock->minute, clock->second}),
                QList<int>({3, 7, 9, 5, 7}));
        }
    }

    // The count comes high byte first, unlike the year of the clock. The second value would be -2
    // if read as signed. The explicit lengths matter because a leading zero byte would otherwise
    // end the literal.
    void lifetimeCountIsUnsigned()
    {
        QCOMPARE(BroadcastValues::LifetimeCountOf(QByteArray("\x00\x01\x02\x03", 4)).value(),
                 quint32(0x00010203));
        QCOMPARE(BroadcastValues::LifetimeCountOf(QByteArray("\xff\xff\xff\xfe", 4)).value(),
                 quint32(4294967294u));
        QVERIFY(!BroadcastValues::LifetimeCountOf(QByteArray("\x01\x02\x03", 3)));
    }

    // Zero bytes at the end are padding and are cut off, but a field filled to its last byte has
    // none and is taken whole. Text that is empty after the cut, or has a byte outside printable
    // ASCII, is refused as a whole.
    void text_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text"); // null when refused
        QTest::newRow("padded") << QByteArray("A123\0\0\0\0", 8) << "A123";
        QTest::newRow("full") << QByteArray("12345678") << "12345678";
        QTest::newRow("empty") << QByteArray(3, '\0') << QString();
        QTest::newRow("control character") << QByteArray("12\n4") << QString();
        QTest::newRow("markup is printable") << QByteArray("<b>") << "<b>";
        QTest::newRow("not ASCII") << QByteArray("\xc3\xa9") << QString();
    }
    void text()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        const auto value = BroadcastValues::TextOf(data);
        QCOMPARE(value.value_or(QString()), text);
        // The comparison above cannot tell a refused value from an empty one, so this checks for
        // refusal separately.
        QCOMPARE(bool(value), !text.isNull());
    }

    // An eleven-character text is a three-character code followed by an eight-character serial,
    // and only the part received is replaced. At the other lengths tested there is no code to
    // replace: a new code goes in front and a new serial goes behind.
    void serialAndProductCode_data()
    {
        QTest::addColumn<bool>("product");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("result");
        QTest::newRow("code to eleven characters") << true << "ABC12345678"
                                                   << "XYZ"
                                                   << "XYZ12345678";
        QTest::newRow("code to eight") << true << "12345678"
                                       << "XYZ"
                                       << "XYZ12345678";
        QTest::newRow("serial after the code") << false << "ABC12345678"
                                               << "87654321"
                                               << "ABC87654321";
        QTest::newRow("serial to eight") << false << "12345678"
                                         << "9"
                                         << "123456789";
        QTest::newRow("serial cut to the storage") << false << "1234567"
                                                   << "ABCDEFGHIJ"
                                                   << "1234567ABCDEFGH";
    }
    void serialAndProductCode()
    {
        QFETCH(bool, product);
        QFETCH(QString, current);
        QFETCH(QString, received);
        QFETCH(QString, result);
        QCOMPARE(product ? BroadcastValues::WithProductCode(current, received)
                         : BroadcastValues::WithSerial(current, received),
                 result);
    }
};

QTEST_GUILESS_MAIN(TestPrintKey)
#include "tst_printkey.moc"
