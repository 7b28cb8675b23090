/*
 * Checks how DeviceWatcher turns kernel uevent messages into device events, first through
 * ParseMessage alone and then with the watcher running as a thread. Message builds the raw bytes,
 * UeventSocket::Send delivers them, and the lambdas connected in Watch gather the signals as
 * strings in reports. The thread runs beside the test, so results are awaited with the QTRY
 * macros, which keep the event loop turning, or with wait() for the thread's end.
 */
#include "core/devicewatcher.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "platform/ueventsocket.h"
#include "testsupport.h"

#include <QtTest>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A kernel message as it arrives: header, then KEY=VALUE strings, all NUL-terminated.
std::string Message(const std::string& action, const std::string& name, bool partition)
{
    const std::string block = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/host6/"
                              "target6:0:0/6:0:0:0/block/";
    // A partition sits below its disk: "sdb1" gives ".../block/sdb/sdb1", a disk "sdb" gives
    // ".../block/sdb". The parent is fixed, so partition names must belong to sdb.
    const std::string path = block + (partition ? "sdb/" : "") + name;
    const std::string fields[] = {
        action + "@" + path, "ACTION=" + action,
        "DEVPATH=" + path,   "SUBSYSTEM=block",
        "DEVNAME=" + name,   std::string("DEVTYPE=") + (partition ? "partition" : "disk"),
        "SEQNUM=4711"};
    std::string message;
    // Adding the character '\0' appends a real NUL; the literal "\0" would count as an empty
    // string and add nothing.
    for (const std::string& field : fields)
        message += field + '\0';
    return message;
}

QByteArray Bytes(const std::string& message)
{
    // The explicit size keeps the embedded NULs; without it the array would end after the
    // "add@/devices/..." header.
    return QByteArray(message.data(), int(message.size()));
}

} // namespace

class TestDeviceWatcher : public QObject
{
    Q_OBJECT

private:
    QStringList reports;

    // Connects before starting the thread, so that no early signal is missed.
    void Watch(DeviceWatcher& watcher)
    {
        connect(&watcher, &DeviceWatcher::deviceAdded, this,
                [this](const QString& d) { reports << "add " + d; });
        connect(&watcher, &DeviceWatcher::deviceRemoved, this,
                [this](const QString& d) { reports << "remove " + d; });
        connect(&watcher, &DeviceWatcher::deviceChanged, this,
                [this](const QString& d) { reports << "change " + d; });
        watcher.start();
        // start() returns before the thread has bound its socket, and a message sent until then
        // would have no receiver.
        QTRY_VERIFY(QFileInfo::exists(QString::fromStdString(UeventSocket::Path())));
    }

private slots:
    void initTestCase() { Clock::SetScale(0.01); }
    void init() { reports.clear(); }

    void parseMessage_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("events");
        // Expected events read "action device", where 0 is add, 1 is remove and 2 is change.
        QTest::newRow("disk added")
            << Bytes(Message("add", "sdb", false)) << QStringList{"0 /dev/sdb"};
        QTest::newRow("partition removed")
            << Bytes(Message("remove", "sdb1", true)) << QStringList{"1 /dev/sdb1"};
        QTest::newRow("media changed")
            << Bytes(Message("change", "sdb", false)) << QStringList{"2 /dev/sdb"};
        QTest::newRow("capitals") << Bytes(Message("ADD", "sdb1", true))
                                  << QStringList{"0 /dev/sdb1"};
        QTest::newRow("bind") << Bytes(Message("bind", "sdb", false)) << QStringList();
        QTest::newRow("move") << Bytes(Message("move", "sdb1", true)) << QStringList();
        QTest::newRow("network interface")
            << QByteArray("add@/devices/virtual/net/eth1\0ACTION=add\0", 39) << QStringList();
        // The path names a block device, but without an "action@" header it yields no event. The
        // 21 bytes are 20 characters and the NUL.
        QTest::newRow("no @") << QByteArray("/devices/x/block/sdc\0", 21) << QStringList();
        QTest::newRow("empty") << QByteArray() << QStringList();
    }

    void parseMessage()
    {
        QFETCH(QByteArray, message);
        QStringList events;
        for (const DeviceWatcher::DeviceEvent& event : DeviceWatcher::ParseMessage(message))
            events << QString("%1 %2").arg(event.action).arg(event.device);
        QTEST(events, "events");
    }

    // A stick with one partition plugged, its media changed, and pulled: each reported once.
    void plugChangeAndPull()
    {
        DeviceWatcher watcher;
        Watch(watcher);
        for (const auto& m : {Message("add", "sdb", false), Message("add", "sdb1", true),
                              Message("change", "sdb", false), Message("remove", "sdb1", true),
                              Message("remove", "sdb", false), Message("bind", "sdb", false)})
            QVERIFY(UeventSocket::Send(m));
        const QStringList expected = {"add /dev/sdb", "add /dev/sdb1", "change /dev/sdb",
                                      "remove /dev/sdb1", "remove /dev/sdb"};
        QTRY_COMPARE(reports, expected);
        // The comparison above succeeds as soon as the fifth report is in. The extra wait gives
        // the trailing "bind" message time to show up if it were wrongly reported.
        QTest::qWait(50);
        QCOMPARE(reports, expected);
    }

    // A hub full of sticks: a burst that arrives before the watcher reads is kept.
    void burstIsNotLost()
    {
        DeviceWatcher watcher;
        Watch(watcher);
        const int sticks = 200;
        for (int i = 0; i < sticks; ++i)
            QVERIFY(UeventSocket::Send(Message("add", "sd" + std::to_string(i), false)));
        QTRY_COMPARE(reports.size(), sticks);
        QCOMPARE(reports.last(), QString("add /dev/sd%1").arg(sticks - 1));
    }

    void receiveBufferIsSizedForBursts()
    {
        const UeventSocket::Opened opened = UeventSocket::Open();
        QVERIFY(opened.fd >= 0);
        int size = 0;
        socklen_t length = sizeof size;
        QCOMPARE(getsockopt(opened.fd, SOL_SOCKET, SO_RCVBUF, &size, &length), 0);
        UeventSocket::Close(opened.fd);
        // Linux reports twice the size that was requested, to cover its own bookkeeping, so the
        // limit of 65536 applies to the doubled figure.
        QVERIFY2(size >= 64 * 1024, qPrintable(QString::number(size)));
    }

    void stopEndsTheThreadAndFreesTheSocket()
    {
        DeviceWatcher watcher;
        Watch(watcher);
        watcher.Stop();
        QVERIFY(watcher.wait(5000));
        // Sending fails once nothing is bound to the path any more.
        QVERIFY(!UeventSocket::Send(Message("add", "sdb", false)));
    }

    // Without a socket the thread ends at once, reporting nothing but the log line.
    void bindFailureEndsTheThread()
    {
        const QString path = QString::fromStdString(UeventSocket::Path());
        // A folder with something in it occupies the socket's path, so bind fails and a plain
        // unlink or rmdir cannot clear the way.
        QVERIFY(QDir().mkpath(path + "/blocked"));
        QStringList logged;
        SetSysLogSink([&](int priority, const std::string& line) {
            if (priority == LOG_ERR)
                logged << QString::fromStdString(line);
        });
        DeviceWatcher watcher;
        watcher.start();
        QVERIFY(watcher.wait(5000));
        // The sink refers to the local list logged, so it is taken out before the checks below,
        // which leave the function when they fail.
        SetSysLogSink(nullptr);
        QDir(path).removeRecursively();
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged[0].startsWith("DeviceWatcher bind failed: "), qPrintable(logged[0]));
    }
};

QTEST_GUILESS_MAIN(TestDeviceWatcher)
#include "tst_devicewatcher.moc"
