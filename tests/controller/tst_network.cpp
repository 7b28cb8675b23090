/*
 * Exercises reading, rewriting and applying the network settings of eth2, together with address
 * parsing and host names, on files placed under a test root. A typical case writes an interfaces
 * file, builds a Network, sets the wanted values and calls ApplyNetworkSettings, then compares the
 * file on disk and the recorded commands. The order matters: the file has to exist before Network
 * is built, and the fake command runner and the log capture have to be alive before the call they
 * observe. The cases share the one file on disk, which is removed before each of them.
 */
#include "controller/interfacesfile.h"
#include "controller/network.h"
#include "core/ipv4.h"
#include "fakecommandrunner.h"
#include "filesizelimit.h"
#include "platform/hostname.h"
#include "platform/sysroot.h"
#include "syslogcapture.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using TestSupport::ReadRootFile;
using TestSupport::WriteRootFile;

using TestSupport::PrinterLog;

namespace {

// The path as the program knows it. The root file helpers take it in this form, while direct file
// access and the expected log texts need SysRoot::Path around it.
const QString FILE_PATH = QStringLiteral("/etc/network/interfaces");

// The eth2 stanza sits between others and is followed directly by a comment, so a rewrite that
// takes too much or too little shows up. The line "iface eth2 inet dhcp" must stay unique here,
// because writesTheStanza builds its expected file by replacing that text.
const QByteArray SAMPLE = "# interfaces\n"
                          "auto lo\n"
                          "iface lo inet loopback\n"
                          "\n"
                          "auto eth2\n"
                          "iface eth2 inet dhcp\n"
                          "# after eth2\n"
                          "auto can0\n"
                          "    iface can0 inet manual\n"
                          "    up ip link set can0 up\n";

} // namespace

class TestNetwork : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so a case that writes no
    // file starts with none.
    void init() { QFile::remove(SysRoot::Path(FILE_PATH)); }

    // An empty canonical text means that the address is refused.
    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("plain") << "192.168.1.10"
                               << "192.168.1.10";
        // Leading zeros do not make an octet octal: 010 gives 10, not 8.
        QTest::newRow("leading zeros decimal") << "010.001.000.009"
                                               << "10.1.0.9";
        // The value counts and not the number of digits, so the four digits of 0001 still give 1.
        QTest::newRow("many zeros") << "0001.0.0.0"
                                    << "1.0.0.0";
        QTest::newRow("no dots") << "255"
                                 << "";
        // Splitting at the dots gives four parts here, so a count of parts alone would let this
        // through.
        QTest::newRow("empty octet") << ".0.0.1"
                                     << "";
        QTest::newRow("above 255") << "1.2.3.256"
                                   << "";
        QTest::newRow("five octets") << "1.2.3.4.5"
                                     << "";
        // A general integer conversion such as QString::toInt would take "+4" as 4, so the octet
        // has to be held to digits.
        QTest::newRow("sign") << "1.2.3.+4"
                              << "";
        QTest::newRow("blank") << "1.2.3. 4"
                               << "";
    }
    void addresses()
    {
        QFETCH(QString, text);
        QTEST(Ipv4::Canonical(text), "canonical");
    }

    void readsTheStanza_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::newRow("static with auto")
            << QByteArray("auto eth2\niface eth2 inet static\n    address 10.0.0.5\n"
                          "    netmask 255.0.0.0\n    gateway 10.0.0.1\n")
            << 1 << "10.0.0.5"
            << "255.0.0.0"
            << "10.0.0.1";
        // The DHCP stanza comes first, yet the later static one decides the mode. It has only an
        // address, so mask and gateway stay at their defaults.
        QTest::newRow("dhcp then static")
            << QByteArray("iface eth2 inet dhcp\n\niface eth2 inet static\n"
                          "  address 1.2.3.4\n")
            << 1 << "1.2.3.4"
            << "255.255.255.0"
            << "0.0.0.0";
        QTest::newRow("tab indented, runs of blanks")
            << QByteArray("iface eth2 inet static\n\taddress 1.2.3.4\n\tnetmask  255.255.0.0\n"
                          "\tgateway\t1.2.0.1\n")
            << 1 << "1.2.3.4"
            << "255.255.0.0"
            << "1.2.0.1";
        // eth20 begins with eth2, so the interface name has to match as a whole word and not as a
        // prefix.
        QTest::newRow("other interface named alike")
            << QByteArray("iface eth20 inet static\n    address 9.9.9.9\n") << 0 << "0.0.0.0"
            << "255.255.255.0"
            << "0.0.0.0";
        // A commented iface line opens no stanza, so the address line below it belongs to nothing
        // and is ignored.
        QTest::newRow("comment") << QByteArray("# iface eth2 inet static\n    address 9.9.9.9\n")
                                 << 0 << "0.0.0.0"
                                 << "255.255.255.0"
                                 << "0.0.0.0";
    }
    void readsTheStanza()
    {
        QFETCH(QByteArray, content);
        WriteRootFile(FILE_PATH, content);
        // No separate load call follows: the getters already answer from the file, which is why it
        // is written first.
        Network network("eth2");
        QTEST(int(network.GetNetworkMode()), "mode");
        QTEST(network.GetStaticIp(), "ip");
        QTEST(network.GetStaticMask(), "mask");
        QTEST(network.GetStaticGateway(), "gateway");
    }

    // The capture is created before Network because the message is logged while the missing file
    // is being read.
    void missingFileKeepsTheDefaults()
    {
        TestSupport::SysLogCapture syslog;
        Network network("eth2");
        QCOMPARE(int(network.GetNetworkMode()), int(NETWORK_MODE_DYNAMIC));
        QVERIFY(
            syslog.Has(QString("Could not open '%1' for reading.").arg(SysRoot::Path(FILE_PATH))));
    }

    // The stanza column holds the text expected in place of the DHCP line of SAMPLE. In the first
    // row the addresses are set but must not reach the file, since DHCP has no use for them.
    void writesTheStanza_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QByteArray>("stanza");
        QTest::newRow("dhcp") << 0 << "1.2.3.4"
                              << "255.0.0.0"
                              << "1.0.0.1" << QByteArray("iface eth2 inet dhcp\n");
        QTest::newRow("static with gateway")
            << 1 << "192.168.1.50"
            << "255.255.255.0"
            << "192.168.1.1"
            << QByteArray("iface eth2 inet static\n    address 192.168.1.50\n"
                          "    netmask 255.255.255.0\n    gateway 192.168.1.1\n"
                          "    broadcast 192.168.1.255\n");
        QTest::newRow("wider subnet")
            << 1 << "10.1.2.3"
            << "255.255.0.0"
            << "10.1.9.9"
            << QByteArray("iface eth2 inet static\n    address 10.1.2.3\n"
                          "    netmask 255.255.0.0\n    gateway 10.1.9.9\n"
                          "    broadcast 10.1.255.255\n");
        QTest::newRow("gateway outside")
            << 1 << "10.1.2.3"
            << "255.255.0.0"
            << "10.2.0.1"
            << QByteArray("iface eth2 inet static\n    address 10.1.2.3\n"
                          "    netmask 255.255.0.0\n");
        // Addresses are written in canonical form, because a reader that takes leading zeros as
        // octal would see another address.
        QTest::newRow("canonical form")
            << 1 << "010.001.002.003"
            << "255.255.000.000"
            << "010.1.0.1"
            << QByteArray("iface eth2 inet static\n    address 10.1.2.3\n"
                          "    netmask 255.255.0.0\n    gateway 10.1.0.1\n"
                          "    broadcast 10.1.255.255\n");
    }
    void writesTheStanza()
    {
        QFETCH(int, mode);
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QByteArray, stanza);
        WriteRootFile(FILE_PATH, SAMPLE);
        FakeCommandRunner runner;
        Network network("eth2");
        network.SetNetworkMode(NetworkMode(mode));
        network.SetStaticIp(ip);
        network.SetStaticMask(mask);
        network.SetStaticGateway(gateway);
        // The log grows from row to row, so only what is added after this point may be judged.
        const QByteArray logBefore = PrinterLog();
        QCOMPARE(network.ApplyNetworkSettings(), Network::APPLY_RESTART);

        // Everything around the stanza must survive byte for byte. In the DHCP row the file does
        // not change at all, and the restart is still expected.
        QByteArray expected = SAMPLE;
        expected.replace("iface eth2 inet dhcp\n", stanza);
        QCOMPARE(ReadRootFile(FILE_PATH), expected);
        // The interface is taken down before it is brought up, and both commands get the same
        // arguments and time limit.
        const QList<Command> calls = runner.Calls();
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls[0].program, QString("/sbin/ifdown"));
        QCOMPARE(calls[1].program, QString("/sbin/ifup"));
        for (const Command& call : calls) {
            QCOMPARE(call.arguments, QStringList({"-f", "eth2"}));
            QCOMPARE(call.timeoutMs, Network::RESTART_TIMEOUT_MS);
        }
        const QByteArray logged = PrinterLog().mid(logBefore.size());
        // The warning is expected exactly when a static stanza lacks its gateway; DHCP must not
        // raise it even though a gateway was set.
        QCOMPARE(logged.contains("not within subnet"), mode == 1 && !stanza.contains("gateway"));
        QVERIFY(logged.contains("Set Ethernet Mode: "));
    }

    // The first eth2 stanza ends at the comment line, so its three lines become NEW while the
    // comment and the second eth2 stanza stay. The last line has no newline, and Replace must not
    // add one.
    void replacesOnlyTheFirstStanza()
    {
        const QByteArray content = "auto eth2\n"
                                   "iface eth2 inet static\n"
                                   "\taddress 1.2.3.4\n"
                                   "\tnetmask 255.0.0.0\n"
                                   "# kept\n"
                                   "iface eth2 inet dhcp\n"
                                   "iface eth1 inet dhcp"; // no final newline
        QByteArray replaced = content;
        QVERIFY(InterfacesFile::Replace(replaced, "eth2", "NEW\n"));
        QCOMPARE(replaced, QByteArray("auto eth2\nNEW\n# kept\niface eth2 inet dhcp\n"
                                      "iface eth1 inet dhcp"));
    }

    // The stanza is appended when there is none to replace. The first newline ends the unfinished
    // last line and the second makes the blank line between stanzas; without the first, "auto
    // eth2" would run into the DHCP line.
    void fileWithoutTheStanzaKeepsTheOthers()
    {
        const QByteArray other = "auto wlan0\niface wlan0 inet dhcp";
        WriteRootFile(FILE_PATH, other);
        FakeCommandRunner runner;
        Network network("eth2");
        QCOMPARE(network.ApplyNetworkSettings(), Network::APPLY_RESTART);
        QCOMPARE(ReadRootFile(FILE_PATH), other + "\n\nauto eth2\niface eth2 inet dhcp\n");
    }

    void missingFileIsRebuilt()
    {
        TestSupport::SysLogCapture syslog;
        FakeCommandRunner runner;
        Network network("eth2");
        network.SetNetworkMode(NETWORK_MODE_STATIC);
        network.SetStaticIp("192.168.1.50");
        network.SetStaticGateway("192.168.1.1");
        QCOMPARE(network.ApplyNetworkSettings(), Network::APPLY_RESTART);
        const QByteArray text = ReadRootFile(FILE_PATH);
        QVERIFY(text.startsWith("# /etc/network/interfaces -- configuration file for ifup(8), "
                                "ifdown(8)\n\n# The loopback interface\nauto lo\n"));
        QVERIFY(text.contains("auto eth2\niface eth2 inet static\n    address 192.168.1.50\n"));
        QVERIFY(text.endsWith("    broadcast 192.168.1.255\n\nauto can0\n"
                              "    iface can0 inet manual\n"
                              "    up ip link set $IFACE type can triple-sampling on\n"
                              "    up ip link set $IFACE type can bitrate 1000000\n"
                              "    up ip link set can0 up\n"
                              "    down ip link set can0 down\n"));
        QVERIFY(syslog.Has(QString("Could not open '%1' for reading or file corrupted.  "
                                   "Restoring...")
                               .arg(SysRoot::Path(FILE_PATH))));
    }

    void invalidStaticAddressesWriteNothing_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::newRow("no address") << "5"
                                    << "255.255.255.0";
        // Each octet is valid by itself, but the one bits of a mask must be contiguous from the
        // left, and here zeros stand between them.
        QTest::newRow("mask with a hole") << "10.0.0.1"
                                          << "255.0.255.0";
        QTest::newRow("no mask") << "10.0.0.1"
                                 << "";
    }
    // The addresses are checked before anything is touched: the old file stays as it was and the
    // interface is not restarted.
    void invalidStaticAddressesWriteNothing()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        WriteRootFile(FILE_PATH, SAMPLE);
        FakeCommandRunner runner;
        Network network("eth2");
        network.SetNetworkMode(NETWORK_MODE_STATIC);
        network.SetStaticIp(ip);
        network.SetStaticMask(mask);
        QCOMPARE(network.ApplyNetworkSettings(), Network::APPLY_INVALID);
        QCOMPARE(ReadRootFile(FILE_PATH), SAMPLE);
        QVERIFY(runner.Calls().isEmpty());
    }

    // A write cut short (here by a file size limit, as a full disk cuts it) fails and
    // leaves the old file whole, with no restart and no stray file beside it.
    void cutWriteKeepsTheOldFile()
    {
        WriteRootFile(FILE_PATH, SAMPLE);
        FakeCommandRunner runner;
        Network network("eth2");
        network.SetNetworkMode(NETWORK_MODE_STATIC);
        network.SetStaticIp("10.0.0.5");
        network.SetStaticMask("255.255.255.0");
        network.SetStaticGateway("10.0.0.1");
        // Declared outside the block so that it outlives the size limit. It starts with the
        // success value, so the check below passes only if the call itself reports the failure.
        Network::ApplyResult result = Network::APPLY_RESTART;
        {
            // The limit is far shorter than SAMPLE and ends with this block, so that the checks
            // after it, and any output they write, run without it.
            const TestSupport::FileSizeLimit fullDisk(16);
            result = network.ApplyNetworkSettings();
        }
        QCOMPARE(result, Network::APPLY_FAILED);
        QCOMPARE(ReadRootFile(FILE_PATH), SAMPLE);
        QVERIFY(runner.Calls().isEmpty());
        QCOMPARE(QDir(SysRoot::Path("/etc/network")).entryList(QDir::Files),
                 QStringList{"interfaces"});
    }

    // A command that never started and one that started but did not exit normally are both logged
    // with error code -1.
    void restartGoesOnWhenACommandFails_data()
    {
        QTest::addColumn<bool>("started");
        QTest::newRow("not started") << false;
        QTest::newRow("crashed") << true;
    }
    void restartGoesOnWhenACommandFails()
    {
        QFETCH(bool, started);
        WriteRootFile(FILE_PATH, SAMPLE);
        TestSupport::SysLogCapture syslog;
        FakeCommandRunner runner;
        CommandResult failed;
        failed.started = started;
        runner.Script("/sbin/ifdown", failed);
        // The time-out flag takes precedence over the exit code: the log must name the time limit
        // and not the code -1.
        CommandResult hung = FakeCommandRunner::Exited(-1);
        hung.timedOut = true;
        runner.Script("/sbin/ifup", hung);
        Network network("eth2");
        // The file is already written at this point, so failing commands do not change the result.
        // ifup runs even after ifdown failed, as skipping it could leave the interface down.
        QCOMPARE(network.ApplyNetworkSettings(), Network::APPLY_RESTART);
        QCOMPARE(runner.Calls().size(), 2);
        QVERIFY(syslog.Has("/sbin/ifdown returned error code -1"));
        QVERIFY(syslog.Has("/sbin/ifup did not end within 60000 ms"));
    }

    // No fake runner is created here, so the commands are really started and reach the stubs under
    // the root. Earlier records are cleared first, because the lines are checked by position.
    void stubsUnderTheRootRecordTheRestart()
    {
        TestSupport::StubCommands({"/sbin/ifdown", "/sbin/ifup"});
        TestSupport::ClearCommands();
        WriteRootFile(FILE_PATH, SAMPLE);
        Network network("eth2");
        QCOMPARE(network.ApplyNetworkSettings(), Network::APPLY_RESTART);
        const QList<QByteArray> lines = TestSupport::Commands().split('\n');
        QVERIFY(lines[0].endsWith("/sbin/ifdown -f eth2"));
        QVERIFY(lines[1].endsWith("/sbin/ifup -f eth2"));
    }

    // Characters that do not fit become dashes and leading dashes are dropped: "-f name" turns
    // into "-f-name" and then "f-name", which a command cannot take for an option. Inner and
    // trailing dashes stay, as in "a-b--c-".
    void hostNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("model and number") << "Model_X-07"
                                          << "Model_X-07";
        QTest::newRow("option-like") << "-f name"
                                     << "f-name";
        QTest::newRow("shell characters") << "a;b$(c)"
                                          << "a-b--c-";
        QTest::newRow("nothing left") << "--"
                                      << "";
    }
    void hostNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        // The known old content shows whether a name with nothing left was really skipped, leaving
        // the file alone and starting no command.
        WriteRootFile("/etc/hostname", "before");
        FakeCommandRunner runner;
        Network::SetHostName(name);
        if (written.isEmpty()) {
            QCOMPARE(ReadRootFile("/etc/hostname"), QByteArray("before"));
            QVERIFY(runner.Calls().isEmpty());
            return;
        }
        QCOMPARE(ReadRootFile("/etc/hostname"), written.toLatin1());
        QCOMPARE(runner.Calls().size(), 1);
        // The name travels as one whole argument, and the file holds exactly the name with no
        // newline after it.
        QCOMPARE(runner.Calls()[0].arguments, QStringList{written});
        QCOMPARE(Network::GetHostName(), written);
    }
};

QTEST_MAIN(TestNetwork)
#include "tst_network.moc"
