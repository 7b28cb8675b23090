/*
 * Checks the texts that PrinterHelper returns for a query, and how it chooses the hardware address
 * shown in them. Queries go through Reply() to GetQueryInfo, whose answer draws on the settings,
 * the host name file and the state held by the PrinterHelper singleton. As these outlive a single
 * test, init() sets them back first, and a test then changes just what its row needs.
 */
#include "core/appsettings.h"
#include "jobs/helper.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// Passed by address to SetCartridgeStates. The text carries its own line break, since the expected
// status reply adds none after it.
QString CartridgeLine()
{
    return QStringLiteral(
        "<cartridge1> color=\"Black\" state=\"good\" level=\"50.00\"</cartridge1>\n");
}

QString Reply(const QString& query)
{
    QString reply;
    PrinterHelper::GetQueryInfo(query, reply);
    return reply;
}

NetInterfaceInfo Interface(const char* address, bool running, bool broadcast, bool loopback)
{
    NetInterfaceInfo info;
    info.hardwareAddress = QString::fromLatin1(address);
    info.running = running;
    info.canBroadcast = broadcast;
    info.loopback = loopback;
    return info;
}

} // namespace

// Needed at global scope before the list can be a column type in hardwareAddress_data().
Q_DECLARE_METATYPE(QList<NetInterfaceInfo>)

class TestHelper : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The line break that ends the host name file must not show up in replies, which begin
        // with "printer:".
        TestSupport::WriteRootFile("/etc/hostname", "printer\n");
        AppSettings::Config().SERIAL_NUMBER = QString();
        AppSettings::Config().HARDWARE.model = QStringLiteral("3150");
        PrinterHelper::Self()->ClearPrinterState();
        // A null source leaves the ink part of the status reply empty.
        PrinterHelper::Self()->SetCartridgeStates(nullptr);
    }

    void discoveryReply_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("reply");
        QTest::newRow("defaults") << ""
                                  << "3150"
                                  << "printer:\t3150";
        // Texts that look like placeholders stay as they are.
        QTest::newRow("set") << "SN%1-7"
                             << "4100 %2"
                             << "printer:SN%1-7\t4100 %2";
    }
    // Filling in the reply with one QString::arg call after another would replace the "%1" that
    // came in with the serial number; the second row catches that.
    void discoveryReply()
    {
        QFETCH(QString, serial);
        QFETCH(QString, model);
        QFETCH(QString, reply);
        AppSettings::Config().SERIAL_NUMBER = serial;
        AppSettings::Config().HARDWARE.model = model;
        QCOMPARE(Reply("quazel search"), reply);
    }

    // Queries are matched by their exact text: case counts, and blanks at either end are not
    // trimmed.
    void unknownQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("other case") << "Get Status";
        QTest::newRow("trailing blank") << "get status ";
        QTest::newRow("leading blank") << " quazel search";
        QTest::newRow("empty") << "";
    }
    void unknownQueries()
    {
        QFETCH(QString, query);
        QCOMPARE(Reply(query), QStringLiteral("unknown query request"));
    }

    void statusReply_data()
    {
        QTest::addColumn<int>("state"); // -1: no controller
        QTest::addColumn<bool>("cartridges");
        QTest::addColumn<QString>("stateText");
        QTest::newRow("no controller") << -1 << false << "UNKNOWN";
        QTest::newRow("printing") << 4 << true << "PRINTER_PRINTING";
        QTest::newRow("standby") << 15 << false << "PRINTER_STANDBY";
        QTest::newRow("bad") << 16 << false << "BAD STATE (16)";
    }
    void statusReply()
    {
        QFETCH(int, state);
        QFETCH(bool, cartridges);
        QFETCH(QString, stateText);
        AppSettings::Config().SERIAL_NUMBER = QStringLiteral("A1");
        // For -1 nothing is set, so the reply has to describe the state that init() cleared. State
        // 16 has no name and is shown as a number.
        if (state >= 0)
            PrinterHelper::Self()->SetPrinterState(state);
        if (cartridges)
            PrinterHelper::Self()->SetCartridgeStates(&CartridgeLine);
        // The hardware address depends on the machine that runs the test, so the expected text
        // gets it from the same functions. How it is chosen is tested below with fixed lists.
        const QString expected =
            "<name>printer:A1</name>\n<model>3150</model>\n<swrev>" +
            AppSettings::Config().HARDWARE.firmwareVersion + "</swrev>\n<hwrev>" +
            PrinterHelper::HardwareAddress(PrinterHelper::NetworkInterfaces()) +
            "</hwrev>\n<state>" + stateText + "</state>\n<inkstatus>\n" +
            (cartridges ? CartridgeLine() : QString()) + "</inkstatus>\n<jobselect></jobselect>";
        QCOMPARE(Reply("get status"), expected);
    }

    void printerStateWithdrawn()
    {
        PrinterHelper::Self()->SetPrinterState(1);
        PrinterHelper::Self()->ClearPrinterState();
        // Starts at 0, so that the -1 below has to come from GetPrinterState.
        int state = 0;
        PrinterHelper::Self()->GetPrinterState(state);
        QCOMPARE(state, -1);
    }

    // An interface fits when it is running, can broadcast and is not a loopback, and the first one
    // that fits is taken. Each entry in the "only unfit" row misses one of these conditions, so
    // none of the three checks can be dropped unnoticed. Without a fitting interface, or with an
    // empty list, a fixed address is returned.
    void hardwareAddress_data()
    {
        QTest::addColumn<QList<NetInterfaceInfo>>("interfaces");
        QTest::addColumn<QString>("address");
        QTest::newRow("none") << QList<NetInterfaceInfo>() << "00:11:22:33:44:55";
        QTest::newRow("only unfit")
            << QList<NetInterfaceInfo>{Interface("00:00:00:00:00:00", true, true, true),
                                       Interface("AA:00:00:00:00:01", false, true, false),
                                       Interface("AA:00:00:00:00:02", true, false, false)}
            << "00:11:22:33:44:55";
        QTest::newRow("first fit")
            << QList<NetInterfaceInfo>{Interface("00:00:00:00:00:00", true, true, true),
                                       Interface("AA:00:00:00:00:03", true, true, false),
                                       Interface("AA:00:00:00:00:04", true, true, false)}
            << "AA:00:00:00:00:03";
    }
    void hardwareAddress()
    {
        QFETCH(QList<NetInterfaceInfo>, interfaces);
        QFETCH(QString, address);
        QCOMPARE(PrinterHelper::HardwareAddress(interfaces), address);
    }
};

QTEST_GUILESS_MAIN(TestHelper)
#include "tst_helper.moc"
