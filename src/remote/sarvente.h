#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class QTimer;
class QUdpSocket;

// What the client sees of the host's network: the hardware address of the first
// interface that can broadcast, is not a loopback interface and is valid; the IPv4
// broadcast addresses discovery goes to; the networks a box's reply may come from.
struct LocalNetwork
{
    QString hardwareAddress;
    QList<QHostAddress> broadcasts;
    QList<QPair<QHostAddress, int>> subnets;
};
LocalNetwork ReadLocalNetwork();

// The remote management client. It finds the management box by a UDP broadcast,
// registers the printer with it over HTTP and, from its own thread, uploads the log lines
// the logger feeds it. The object and its discovery live on the GUI thread. Diagnostics
// go to the system log only.
class Sarvente : public QThread
{
    Q_OBJECT

public:
    static constexpr int MaxQueuedLines = 2048;
    static constexpr int MaxLineLength = 256;
    static constexpr int UploadBatchLines = 64;

    static constexpr int ApiVersion = 1;
    static constexpr quint16 DiscoverDstPort = 50001;
    static constexpr quint16 DiscoverSrcPort = 50002;
    static constexpr quint16 BoxHttpPort = 80;
    static constexpr int DiscoverPeriodMs = 600000;
    static constexpr int RetryPeriodMs = 5000;
    static constexpr int RetryMaxCount = 3;
    static constexpr int RequestTimeoutMs = 5000;
    static constexpr int UploadPollMs = 1000;
    // Longest reply body taken from the box.
    static constexpr int MaxReplyBytes = 65536;

    // Where discovery goes and where the box serves HTTP. The box's address itself only
    // ever comes from the sender of a discovery reply.
    struct Endpoints
    {
        quint16 discoveryPort = DiscoverDstPort;
        quint16 replyPort = DiscoverSrcPort; // 0: any free port
        quint16 httpPort = BoxHttpPort;
        std::function<LocalNetwork()> localNetwork = ReadLocalNetwork;

        // The device's endpoints. Off the device discovery goes only to the IPv4
        // addresses listed in PRINTER_BOX_DISCOVERY ("address[:port],..."), from whose
        // loopback addresses a reply is then taken too; PRINTER_BOX_REPLY_PORT and
        // PRINTER_BOX_HTTP_PORT move the other two ports.
        static Endpoints FromEnvironment();
    };

    // How a new discovery begins: at once, after a delay that grows with each failure
    // in a row, or with the next discovery period.
    enum DiscoveryStart
    {
        DiscoverNow,
        AfterBackOff,
        AfterPeriod
    };
    Q_ENUM(DiscoveryStart)

    Sarvente();
    ~Sarvente() override;

    // Replaces the endpoints read from the environment; before Start.
    void SetEndpoints(const Endpoints& endpoints);

    // GUI thread, once, after registerEvent is connected: takes the serial number,
    // opens the discovery port, begins discovery and starts the upload thread. When the
    // port cannot be opened the client stays inert.
    void Start();

    // Queues one log line: cut to 256 characters, trimmed; the oldest line goes when
    // more than 2048 are queued. Any thread; never writes to the log.
    void SendLog(QString line);

    // Stops the client: the upload thread (an upload in flight is abandoned, its lines
    // put back), the discovery socket and timers. Returns at once when not running.
    // GUI thread.
    void StopNow();

    // Asks the box for its version and serial (GUI thread, at most 5 s). False without a
    // box, after a failed request or for a reply that is not JSON. The texts are cut to
    // 256 characters and hold no control characters, but are otherwise the box's own.
    bool GetBoxInfo(QString& version, QString& serial, QString& ipHost);

    bool IsRegistered();
    int DeviceNo();
    // The box's IPv4 address; null while none is known.
    QHostAddress BoxHost();
    // The serial the printer registers with (empty before Start).
    QString SerialNumber() const { return serialNumber; }

    // The upload side of the queue: take up to a batch of the oldest lines, or put a
    // batch that failed to upload back in front.
    QStringList TakeLogBatch();
    void ReturnLogBatch(const QStringList& batch);

    int QueuedLineCount();

signals:
    void registerEvent(bool registered);
    void startDiscovery(Sarvente::DiscoveryStart start);
    // Emitted by StopNow: ends a request the upload thread waits for.
    void stopping();

private slots:
    void readUdpData();
    void DiscoverBox(Sarvente::DiscoveryStart start);
    void DiscoverTimeout();
    void RetryTimeout();

protected:
    void run() override;

private:
    enum Outcome
    {
        Delivered,
        TimedOut,
        Failed,
        Stopped
    };

    bool OpenUdp();
    QString GetHwAddress();
    void SendDiscover();
    bool BroadcastPacket(const QByteArray& packet);
    void DiscoverResponse(const QByteArray& data, const QHostAddress& sender);
    bool IsLocalSender(const QHostAddress& sender);
    bool RegisterWithBox(const QHostAddress& host);
    void ForgetBox();
    int NextBackOffMs();

    QUrl BoxUrl(const QHostAddress& host, const QString& resource) const;
    bool Request(const QUrl& url, const QByteArray* postBody, QByteArray& replyBody);
    Outcome Exchange(const QUrl& url, const QByteArray* postBody, QByteArray& replyBody);

    void SendLogs();
    void WaitForStopOr(int ms);

    Endpoints endpoints;
    bool endpointsGiven = false;
    bool started = false;
    LocalNetwork network; // as of the latest discovery request
    QString serialNumber;
    QUdpSocket* udpClient = nullptr;
    QTimer* discoverTimer = nullptr;
    QTimer* retryTimer = nullptr;
    quint32 transId = 0;
    int retryCount = 0;
    std::atomic<int> backOffMs{RetryPeriodMs};

    // The box as the upload thread sees it.
    QMutex boxMutex;
    QHostAddress sarventeBoxHost;
    int deviceNo = -1;
    bool registered = false;

    QMutex logQueueMutex;
    QStringList logQueue;

    std::atomic<bool> stopRequested{false};
    std::mutex sleepMutex;
    std::condition_variable sleepWake;
};

// The process-wide client, made at first use, always after the logger.
Sarvente& sarvente();
