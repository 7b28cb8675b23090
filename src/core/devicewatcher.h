#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <atomic>

// Listens to the kernel's device events and reports block devices (a USB stick and its
// partitions) that are added, removed or changed, as "/dev/<name>". The signals are
// emitted on the watcher's thread; receivers take them queued.
class DeviceWatcher : public QThread
{
    Q_OBJECT

public:
    enum Action
    {
        DEVICE_ADDED,
        DEVICE_REMOVED,
        DEVICE_CHANGED
    };
    struct DeviceEvent
    {
        Action action;
        QString device;
    };

    static const int PollTimeoutMs = 1000;
    static const int MessageBytes = 4096;

    explicit DeviceWatcher(QObject* parent = nullptr);
    // Stops the thread and waits for it.
    ~DeviceWatcher() override;

    // Asks the thread to end; it does within one poll time-out.
    void Stop();

    // The block-device reports of one kernel message.
    static QList<DeviceEvent> ParseMessage(const QByteArray& message);

signals:
    void deviceAdded(const QString& device);
    void deviceChanged(const QString& device);
    void deviceRemoved(const QString& device);

protected:
    void run() override;

private:
    bool init();
    void ReceiveOne();
    void Report(const DeviceEvent& event);

    std::atomic<bool> stop{false};
    int netlink_socket = -1;
};
