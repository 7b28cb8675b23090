/*
 * Compares the text that signal handlers build for themselves with strftime and asctime_r, with
 * literal strings for numbers and joined lines, and with the first 2047 bytes of an overlong text.
 * The time test sets TZ for each row, calls tzset and then PrepareSignalSafeTime, formats, and
 * puts the old zone back before it compares.
 */
#include "platform/signalsafe.h"

#include <QtTest>
#include <cstdlib>
#include <ctime>

// The handlers' own formatting against the C library's, in zones with and without an
// offset, across month, leap-day and year boundaries.
class TestSignalSafe : public QObject
{
    Q_OBJECT

    static QByteArray Strftime(const char* format, std::time_t when)
    {
        std::tm local{};
        localtime_r(&when, &local);
        char text[64];
        // The length strftime returns sets the array's size, so a text that does not fit in 64
        // bytes gives an empty array.
        return QByteArray(text, int(std::strftime(text, sizeof text, format, &local)));
    }

private slots:
    void timesAsTheCLibraryFormatsThem_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("when");
        for (const char* zone : {"UTC0", "IST-5:30", "PST8"}) {
            QTest::newRow(zone) << QByteArray(zone) << qint64(0);
            QTest::newRow(zone) << QByteArray(zone) << qint64(951782400);  // 2000-02-29
            QTest::newRow(zone) << QByteArray(zone) << qint64(1798761599); // 2026-12-31 23:59:59
            QTest::newRow(zone) << QByteArray(zone) << qint64(4102444800); // 2100-01-01
            QTest::newRow(zone) << QByteArray(zone) << qint64(1781234567);
        }
    }
    void timesAsTheCLibraryFormatsThem()
    {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, when);
        const QByteArray previous = qgetenv("TZ");
        qputenv("TZ", zone);
        tzset();
        // Must follow tzset, so that it prepares for this row's zone and not the one before.
        PrepareSignalSafeTime();
        const std::time_t time = std::time_t(when);

        SignalSafeText log;
        log.LogStamp(time);
        SignalSafeText sys;
        sys.SysLogStamp(time);
        SignalSafeText asc;
        asc.AscTime(time) << '\n';
        std::tm local{};
        localtime_r(&time, &local);
        char ascText[32];
        const QByteArray expectedAsc(asctime_r(&local, ascText));
        const QByteArray expectedLog = Strftime("%y-%b-%d, %H:%M:%S, ", time);
        const QByteArray expectedSys = Strftime("%b %e %H:%M:%S", time);
        // Restored before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the zone to later tests. A null value means TZ was not set, which differs from set
        // but empty.
        previous.isNull() ? qunsetenv("TZ") : qputenv("TZ", previous);
        tzset();

        QCOMPARE(QByteArray(log.Text()), expectedLog);
        QCOMPARE(QByteArray(sys.Text()), expectedSys);
        QCOMPARE(QByteArray(asc.Text()), expectedAsc);
    }

    void numbersAndLines()
    {
        SignalSafeText text;
        text.Number(0) << ' ';
        // Width 5 pads 42 with three spaces; with the separator, four follow the 0.
        text.Number(42, 5, ' ') << ' ';
        text.Number(18446744073709551615ul) << ' ';
        text.Hex(0x2a, 8) << ' ';
        text.Hex(0xdeadbeefcafeul, 1) << ' ';
        text.OneLine("two\nlines\r\n\n");
        QCOMPARE(QByteArray(text.Text()),
                 QByteArray("0    42 18446744073709551615 0000002a deadbeefcafe two lines"));
    }

    void longTextIsCutNotOverrun()
    {
        SignalSafeText text;
        const QByteArray big(5000, 'x');
        // The buffer is already full here, so "end" must change nothing.
        text << big.constData() << "end";
        QCOMPARE(text.Size(), size_t(2047));
        QCOMPARE(QByteArray(text.Text()), big.left(2047));
    }
};

QTEST_GUILESS_MAIN(TestSignalSafe)
#include "tst_signalsafe.moc"
