/*
 * Listens for kernel device messages on a thread of its own and turns those about block devices
 * into Qt signals. The thread opens the socket, polls it until the stop flag is set, then closes
 * it. Each message received is split into lines, and each line that parses as an event is emitted
 * as one signal. Stopping only sets the flag, so the socket is closed by the thread that polls it.
 */
#include "core/devicewatcher.h"

#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/ueventsocket.h"

#include <QTextStream>
#include <cstring>
#include <poll.h>
#include <vector>

namespace {

// One line of a message: "action@/devices/.../block/sdb/sdb1" yields the action and
// "/dev/sdb1"; lines of other devices, other actions and KEY=VALUE lines yield nothing.
bool ParseLine(const QString& line, DeviceWatcher::DeviceEvent& event)
{
    if (!line.contains(QLatin1String("/block/")))
        return false;
    const int at = line.indexOf('@');
    // A line such as DEVPATH=/devices/x/block/sdb passes the filter above but has no '@'; its
    // empty action matches no case, so the event isn't reported twice.
    const QString action = at < 0 ? QString() : line.left(at).toLower();
    event.device = "/dev/" + line.mid(line.lastIndexOf('/') + 1);
    if (action == QLatin1String("add"))
        event.action = DeviceWatcher::DEVICE_ADDED;
    else if (action == QLatin1String("remove"))
        event.action = DeviceWatcher::DEVICE_REMOVED;
    else if (action == QLatin1String("change"))
        event.action = DeviceWatcher::DEVICE_CHANGED;
    else
        return false;
    return true;
}

} // namespace

DeviceWatcher::DeviceWatcher(QObject* parent) : QThread(parent) {}

DeviceWatcher::~DeviceWatcher()
{
    Stop();
    // A QThread must not be destroyed while running, so this blocks until run() returns.
    wait();
}

void DeviceWatcher::Stop()
{
    stop = true;
}

QList<DeviceWatcher::DeviceEvent> DeviceWatcher::ParseMessage(const QByteArray& message)
{
    QByteArray text = message;
    // Message fields are separated by NUL bytes; as newlines they can be read line by line.
    text.replace('\0', '\n');
    QString lines = QString::fromUtf8(text).trimmed();
    QTextStream stream(&lines, QIODevice::ReadOnly);
    QList<DeviceEvent> events;
    QString line;
    while (stream.readLineInto(&line)) {
        DeviceEvent event;
        if (ParseLine(line.trimmed(), event))
            events.append(event);
    }
    return events;
}

bool DeviceWatcher::init()
{
    const UeventSocket::Opened opened = UeventSocket::Open();
    if (opened.failure == UeventSocket::Failure::Socket)
        SysLog(LOG_ERR, "DeviceWatcher error getting socket: %s", std::strerror(opened.error));
    else if (opened.failure == UeventSocket::Failure::Bind)
        SysLog(LOG_ERR, "DeviceWatcher bind failed: %s", std::strerror(opened.error));
    netlink_socket = opened.fd;
    return netlink_socket >= 0;
}

void DeviceWatcher::run()
{
    if (!init())
        return;
    while (!stop) {
        pollfd watched{netlink_socket, POLLIN, 0};
        // The timeout bounds how long a stop request goes unnoticed on a quiet socket; a timeout
        // or failed poll just loops again.
        if (poll(&watched, 1, Clock::Scaled(PollTimeoutMs)) > 0 && (watched.revents & POLLIN))
            ReceiveOne();
    }
    UeventSocket::Close(netlink_socket);
    netlink_socket = -1;
}

void DeviceWatcher::ReceiveOne()
{
    std::vector<char> buffer(MessageBytes, '\0');
    const ssize_t received = UeventSocket::Receive(netlink_socket, buffer.data(), buffer.size());
    if (received <= 0)
        return;
    for (const DeviceEvent& event : ParseMessage(QByteArray(buffer.data(), int(received))))
        Report(event);
}

void DeviceWatcher::Report(const DeviceEvent& event)
{
    switch (event.action) {
    case DEVICE_ADDED:
        emit deviceAdded(event.device);
        break;
    case DEVICE_REMOVED:
        emit deviceRemoved(event.device);
        break;
    case DEVICE_CHANGED:
        emit deviceChanged(event.device);
        break;
    }
}
