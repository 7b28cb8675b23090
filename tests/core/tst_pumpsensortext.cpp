/*
 * Checks the conversions between pump and sensor settings and their words, in both directions. The
 * first test gives one word to the speed, direction and sensor readers alike, so a row shows both
 * the reader that knows the word and the fallback of the others. The second writes numeric values
 * as words and reads these back, including values whose word falls back to 0.
 */
#include "core/pumpsensortext.h"

#include <QtTest>

class TestPumpSensorText : public QObject
{
    Q_OBJECT

private slots:
    void readsWords_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("sensor");
        // An empty word gives the three fallbacks that the other rows build on: OFF,
        // COUNTER_CLOCKWISE and SENSOR_NONE. Case does not matter, as HIGH, low and Medium show.
        QTest::newRow("empty") << "" << int(OFF) << int(COUNTER_CLOCKWISE) << int(SENSOR_NONE);
        QTest::newRow("HIGH") << "HIGH" << int(HIGH) << int(COUNTER_CLOCKWISE) << int(SENSOR_NONE);
        QTest::newRow("low") << "low" << int(LOW) << int(COUNTER_CLOCKWISE) << int(SENSOR_NONE);
        QTest::newRow("Medium") << "Medium" << int(MEDIUM) << int(COUNTER_CLOCKWISE)
                                << int(SENSOR_NONE);
        QTest::newRow("off") << "off" << int(OFF) << int(COUNTER_CLOCKWISE) << int(SENSOR_NONE);
        QTest::newRow("Unknown") << "Unknown" << int(OFF) << int(COUNTER_CLOCKWISE)
                                 << int(SENSOR_NONE);
        // Blanks are not trimmed: "high " is an unknown word and reads as OFF, not HIGH.
        QTest::newRow("high blank")
            << "high " << int(OFF) << int(COUNTER_CLOCKWISE) << int(SENSOR_NONE);
        QTest::newRow("Clockwise") << "Clockwise" << int(OFF) << int(CLOCKWISE) << int(SENSOR_NONE);
        QTest::newRow("Counter-clockwise")
            << "Counter-clockwise" << int(OFF) << int(COUNTER_CLOCKWISE) << int(SENSOR_NONE);
        QTest::newRow("NC") << "NC" << int(OFF) << int(COUNTER_CLOCKWISE) << int(SENSOR_NC);
        QTest::newRow("no") << "no" << int(OFF) << int(COUNTER_CLOCKWISE) << int(SENSOR_NO);
        QTest::newRow("nc blank") << "nc " << int(OFF) << int(COUNTER_CLOCKWISE)
                                  << int(SENSOR_NONE);
    }
    void readsWords()
    {
        QFETCH(QString, word);
        QFETCH(int, speed);
        QFETCH(int, direction);
        QFETCH(int, sensor);
        QCOMPARE(int(InkSlotControllerText::Speed(word)), speed);
        QCOMPARE(int(InkSlotControllerText::Direction(word)), direction);
        QCOMPARE(int(MStationText::Sensor(word)), sensor);
    }

    void writtenWordsReadBack()
    {
        // A word's place in the list is the numeric value it is written for, so the order here
        // must follow the enum.
        const QStringList speeds{"Off", "Low", "Medium", "High", "Unknown"};
        for (int value = 0; value <= 4; ++value) {
            const QString word = InkSlotControllerText::SpeedString(PUMP_SPEED(value));
            QCOMPARE(word, speeds[value]);
            // Values 0 to 3 survive the round trip; 4 is written as "Unknown", which reads back as
            // 0.
            QCOMPARE(int(InkSlotControllerText::Speed(word)), value == 4 ? 0 : value);
        }
        const QStringList directions{"Counter-clockwise", "Clockwise", "Unknown"};
        for (int value = 0; value <= 2; ++value) {
            const QString word = InkSlotControllerText::DirectionString(PUMP_DIRECTION(value));
            QCOMPARE(word, directions[value]);
            // Likewise 0 and 1 come back unchanged, while 2 turns into "Unknown" and then 0.
            QCOMPARE(int(InkSlotControllerText::Direction(word)), value == 2 ? 0 : value);
        }
        // "none" stands at both 0 and 3, because a sensor value without a word of its own is
        // written as "none" instead of "Unknown"; 3 therefore reads back as 0.
        const QStringList sensors{"none", "nc", "no", "none"};
        for (int value = 0; value <= 3; ++value) {
            const QString word = MStationText::SensorString(MS_SENSOR_MODE(value));
            QCOMPARE(word, sensors[value]);
            QCOMPARE(int(MStationText::Sensor(word)), value == 3 ? 0 : value);
        }
        // A negative value must also end in the fallback word and not index before the start of a
        // table.
        QCOMPARE(InkSlotControllerText::SpeedString(PUMP_SPEED(-1)), QString("Unknown"));
    }
};

QTEST_GUILESS_MAIN(TestPumpSensorText)
#include "tst_pumpsensortext.moc"
