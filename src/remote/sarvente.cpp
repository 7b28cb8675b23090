/*
 * Finds a management box by UDP discovery, registers with it over HTTP and uploads queued log
 * lines. The socket and timers belong to the thread that owns the object; run() empties the queue
 * on the worker thread. A reply goes from readUdpData through DiscoverResponse to RegisterWithBox,
 * which sets the flag SendLogs waits for; a failed request clears it and signals startDiscovery.
 * boxMutex guards the box's address, number and flag, logQueueMutex the queue. SetEndpoints has to
 * come before Start, or the environment is read instead.
 */
#include "remote/sarvente.h"

#include "core/appsettings.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/syslog.h"
#include "platform/sysroot.h"
#include "remote/boxprotocol.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <chrono>

namespace {

const char* const FallbackHwAddress = "00:11:22:33:44:55";

QByteArray Text(const QHostAddress& address)
{
    return address.toString().toLatin1();
}

// Unset, not a number or above 65535 gives the fallback. 0 is kept, and as a reply port it lets
// the system choose a free one.
quint16 PortFromEnvironment(const char* name, quint16 fallback)
{
    bool ok = false;
    const uint port = qEnvironmentVariable(name).toUInt(&ok);
    return ok && port <= 65535 ? quint16(port) : fallback;
}

} // namespace

LocalNetwork ReadLocalNetwork()
{
    LocalNetwork network;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!interface.isValid() || !(flags & QNetworkInterface::CanBroadcast) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        // The first kept interface that has a hardware address supplies it, even if that interface
        // has no IPv4 address.
        if (network.hardwareAddress.isEmpty())
            network.hardwareAddress = interface.hardwareAddress();
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            network.subnets.append({entry.ip(), entry.prefixLength()});
            // An entry without a broadcast address still counts as a subnet, so senders on it are
            // accepted although no discovery goes there.
            if (!entry.broadcast().toString().isEmpty())
                network.broadcasts.append(entry.broadcast());
        }
    }
    return network;
}

// Without PRINTER_BOX_DISCOVERY a device keeps its default localNetwork, while under a root the
// broadcasts are emptied and no discovery packet is sent. With it, the given address takes the
// place of all broadcasts.
Sarvente::Endpoints Sarvente::Endpoints::FromEnvironment()
{
    Endpoints endpoints;
    endpoints.replyPort = PortFromEnvironment("PRINTER_BOX_REPLY_PORT", DiscoverSrcPort);
    endpoints.httpPort = PortFromEnvironment("PRINTER_BOX_HTTP_PORT", BoxHttpPort);
    const QString target = qEnvironmentVariable("PRINTER_BOX_DISCOVERY");
    if (target.isEmpty()) {
        if (!SysRoot::IsDevice()) {
            endpoints.localNetwork = [] {
                LocalNetwork network = ReadLocalNetwork();
                network.broadcasts.clear();
                return network;
            };
        }
        return endpoints;
    }
    const QHostAddress address(target.section(':', 0, 0));
    // A port text that is no number becomes 0, which the test below reports.
    endpoints.discoveryPort =
        target.contains(':') ? quint16(target.section(':', 1).toUInt()) : DiscoverDstPort;
    if (address.protocol() != QAbstractSocket::IPv4Protocol || endpoints.discoveryPort == 0)
        SysLog(LOG_ERR, "PRINTER_BOX_DISCOVERY is not an IPv4 address[:port]: %s",
               target.toLatin1().constData());
    // The address is captured by value because the function is called long after this one has
    // returned. An unusable address leaves the broadcasts empty, so nothing is sent.
    endpoints.localNetwork = [address] {
        LocalNetwork network = ReadLocalNetwork();
        network.broadcasts.clear();
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            network.broadcasts.append(address);
        // ReadLocalNetwork leaves out loopback interfaces, so without this subnet IsLocalSender
        // would refuse the answer of a box on the same machine.
        if (address.isLoopback())
            network.subnets.append(QHostAddress::parseSubnet("127.0.0.0/8"));
        return network;
    };
    return endpoints;
}

Sarvente::Sarvente()
{
    // The worker emits startDiscovery with this type across threads, and a queued signal needs its
    // argument type registered.
    qRegisterMetaType<Sarvente::DiscoveryStart>();
}

Sarvente::~Sarvente()
{
    // The worker has to be finished before the members it uses are destroyed.
    StopNow();
    // The logger outlives this object: no line may be mirrored to it any more.
    logger().setEnableSarvente(false);
}

void Sarvente::SetEndpoints(const Endpoints& given)
{
    endpoints = given;
    endpointsGiven = true;
}

// Works once: `started` is set before anything can fail and StopNow does not clear it, so a later
// call does nothing. When the UDP port cannot be bound, neither timers nor worker are created, but
// SendLog goes on queueing.
void Sarvente::Start()
{
    if (started)
        return;
    started = true;
    if (!endpointsGiven)
        endpoints = Endpoints::FromEnvironment();
    network = endpoints.localNetwork();

    APP_SETTINGS_CONFIG& config = AppSettings::Config();
    serialNumber = config.SERIAL_NUMBER.get();
    // The hardware address without its colons stands in for a missing serial number:
    // 00:11:22:33:44:55 becomes 001122334455.
    if (serialNumber.isEmpty())
        serialNumber = GetHwAddress().remove(':');
    config.SARVENTE_SERIAL = serialNumber;
    config.SARVENTE_MODE = 0;
    if (!OpenUdp())
        return;

    // A random start makes it unlikely that a reply meant for an earlier run or another machine
    // matches.
    transId = QRandomGenerator::system()->generate();
    discoverTimer = new QTimer(this);
    retryTimer = new QTimer(this);
    discoverTimer->setTimerType(Qt::PreciseTimer);
    retryTimer->setTimerType(Qt::PreciseTimer);
    // Emitted on the worker, the signal is queued to the owning thread, where the timers may be
    // touched. Emitted on the owning thread, it runs DiscoverBox before the emit returns.
    connect(this, &Sarvente::startDiscovery, this, &Sarvente::DiscoverBox);
    connect(discoverTimer, &QTimer::timeout, this, &Sarvente::DiscoverTimeout);
    connect(retryTimer, &QTimer::timeout, this, &Sarvente::RetryTimeout);
    emit startDiscovery(DiscoverNow);

    // Cleared before the thread starts, since run() would leave its loop at once if it were set.
    stopRequested = false;
    start();
}

bool Sarvente::OpenUdp()
{
    udpClient = new QUdpSocket(this);
    if (!udpClient->bind(QHostAddress::Any, endpoints.replyPort)) {
        SysLog(LOG_ERR, "Failed to bind udp port!");
        delete udpClient;
        udpClient = nullptr;
        return false;
    }
    connect(udpClient, &QUdpSocket::readyRead, this, &Sarvente::readUdpData);
    return true;
}

QString Sarvente::GetHwAddress()
{
    return network.hardwareAddress.isEmpty() ? QString(FallbackHwAddress) : network.hardwareAddress;
}

// Drops the current box and arms the timers for the next discovery. DiscoverNow sends a packet at
// once and starts the retries; the other two cases just set the wait, and DiscoverTimeout sends
// when it is over.
void Sarvente::DiscoverBox(Sarvente::DiscoveryStart when)
{
    // A startDiscovery queued by the worker can still arrive after StopNow has deleted the timers.
    if (!discoverTimer) // stopped
        return;
    ForgetBox();
    retryCount = 0;
    retryTimer->stop();
    int waitMs = DiscoverPeriodMs;
    if (when == DiscoverNow) {
        SendDiscover();
        retryTimer->start(Clock::Scaled(RetryPeriodMs));
    } else if (when == AfterBackOff) {
        waitMs = NextBackOffMs();
    }
    discoverTimer->start(Clock::Scaled(waitMs));
}

// Each failure in a row doubles the wait before the next discovery, from the retry
// period up to the discovery period; a delivered upload starts it over.
int Sarvente::NextBackOffMs()
{
    // The current wait is returned and the doubled one kept for the next failure. With a retry
    // period R the waits run R, 2R, 4R and so on until DiscoverPeriodMs caps them.
    const int waitMs = backOffMs;
    backOffMs = qMin(waitMs * 2, DiscoverPeriodMs);
    return waitMs;
}

void Sarvente::DiscoverTimeout()
{
    // Started anew with the full period, because DiscoverBox may have set a shorter back-off wait
    // and a repeating timer would keep it.
    discoverTimer->start(Clock::Scaled(DiscoverPeriodMs));
    retryCount = 0;
    SendDiscover();
    retryTimer->start(Clock::Scaled(RetryPeriodMs));
}

void Sarvente::RetryTimeout()
{
    // The packet that opened the round is not counted: a limit of 3 would mean that packet, two
    // more, and giving up at the third time-out. The discovery timer keeps running and opens the
    // next round.
    if (++retryCount >= RetryMaxCount) {
        retryTimer->stop();
        SysLog(LOG_ERR, "Sarvente Host NOT found.");
        return;
    }
    SendDiscover();
    retryTimer->start(Clock::Scaled(RetryPeriodMs));
}

void Sarvente::SendDiscover()
{
    // Read again for each packet, so interfaces that came up or changed since the last one are
    // used.
    network = endpoints.localNetwork();
    // Each packet has its own id. A reply to the previous packet that arrives after this point is
    // refused as a wrong transaction.
    ++transId;
    if (!BroadcastPacket(BoxProtocol::DiscoverRequest(transId)))
        SysLog(LOG_ERR, "Failed to send sarvente discover pkt!");
}

bool Sarvente::BroadcastPacket(const QByteArray& packet)
{
    bool sent = false;
    // One broadcast address that takes the whole packet is enough for success.
    for (const QHostAddress& broadcast : qAsConst(network.broadcasts)) {
        if (udpClient->writeDatagram(packet, broadcast, endpoints.discoveryPort) == packet.size())
            sent = true;
    }
    return sent;
}

void Sarvente::readUdpData()
{
    // The pointer is tested on each round because registration runs a nested event loop inside
    // DiscoverResponse, and StopNow may delete the socket during it.
    while (udpClient && udpClient->hasPendingDatagrams()) {
        QByteArray data(int(qMax<qint64>(udpClient->pendingDatagramSize(), 0)), '\0');
        QHostAddress sender;
        if (udpClient->readDatagram(data.data(), data.size(), &sender) < 0)
            return;
        DiscoverResponse(data, sender);
    }
}

void Sarvente::DiscoverResponse(const QByteArray& data, const QHostAddress& sender)
{
    if (data.size() < BoxProtocol::DiscoverPacketLength) {
        SysLog(LOG_ERR, "Incoming pkt invalid length!");
        return;
    }
    const QHostAddress host = BoxProtocol::IPv4Sender(sender);
    if (host.isNull()) {
        SysLog(LOG_ERR, "Incoming pkt from %s ignored: not an IPv4 sender",
               Text(sender).constData());
        return;
    }
    if (!IsLocalSender(host)) {
        SysLog(LOG_ERR, "Incoming pkt from %s ignored: not on a local network",
               Text(host).constData());
        return;
    }
    // Tested before the transaction id, so while a box is known any further reply is turned away
    // here, even a matching one.
    const QHostAddress known = BoxHost();
    if (!known.isNull()) {
        SysLog(LOG_ERR, "Sarvente Host response from %s but already have registered with %s",
               Text(host).constData(), Text(known).constData());
        return;
    }
    // The length was checked above, so TooShort cannot come back from this call.
    const BoxProtocol::DiscoverReply reply = BoxProtocol::CheckDiscoverReply(data, transId);
    if (reply.check == BoxProtocol::DiscoverReply::WrongOperation) {
        SysLog(LOG_ERR, "Incoming pkt operation code error: 0x%02X", unsigned(reply.operation));
        return;
    }
    if (reply.check == BoxProtocol::DiscoverReply::WrongTransaction) {
        SysLog(LOG_ERR, "Incoming pkt transaction ID mismatch: got %u expected %u",
               unsigned(reply.transId), unsigned(transId));
        return;
    }
    retryTimer->stop();
    {
        QMutexLocker lock(&boxMutex);
        // Set before registration begins: the nested event loop of the request can deliver a
        // second box's reply, and this address makes the test above refuse it.
        sarventeBoxHost = host;
    }
    SysLog(LOG_ERR, "Sarvente Host found: %s", Text(host).constData());
    if (RegisterWithBox(host)) {
        // No discovery runs while registered; a failed request starts it again through
        // startDiscovery.
        discoverTimer->stop();
        retryTimer->stop();
        SysLog(LOG_DEBUG, "Sarvente registration success");
        AppSettings::Config().SARVENTE_MODE = 1;
        emit registerEvent(true);
        return;
    }
    SysLog(LOG_ERR, "Sarvente registration failed");
    // After a failed request DiscoverBox has already forgotten the box and set the next wait.
    // After a refusal by the box this call does it, and the discovery timer, still running, brings
    // the next round.
    ForgetBox();
}

bool Sarvente::IsLocalSender(const QHostAddress& sender)
{
    for (const QPair<QHostAddress, int>& subnet : qAsConst(network.subnets)) {
        if (sender.isInSubnet(subnet))
            return true;
    }
    return false;
}

// Fails without a new startDiscovery when the box answers but with an empty body or without a
// usable device number.
bool Sarvente::RegisterWithBox(const QHostAddress& host)
{
    QByteArray reply;
    const QByteArray body = BoxProtocol::RegistrationBody(serialNumber);
    if (!Request(BoxUrl(host, QStringLiteral("device")), &body, reply) || reply.isEmpty())
        return false;
    const BoxProtocol::Registration registration = BoxProtocol::ParseRegistration(reply);
    for (const BoxProtocol::BoxError& error : registration.errors) {
        if (!error.message.isEmpty())
            SysLog(LOG_ERR, "Sarvente Error Response: '%s'", error.message.toLatin1().constData());
        if (!error.detail.isEmpty())
            SysLog(LOG_ERR, "Sarvente Error Detail: '%s'", error.detail.toLatin1().constData());
    }
    if (!registration.accepted)
        return false;
    // Locked after the exchange, so other threads asking for the state do not wait for the
    // network. Number and flag change together.
    QMutexLocker lock(&boxMutex);
    deviceNo = registration.deviceNo;
    registered = true;
    return true;
}

void Sarvente::ForgetBox()
{
    {
        QMutexLocker lock(&boxMutex);
        sarventeBoxHost.clear();
        registered = false;
    }
    // Done after the mutex is released, so a slot connected directly to registerEvent can call
    // IsRegistered without blocking on it.
    AppSettings::Config().SARVENTE_MODE = 0;
    emit registerEvent(false);
}

bool Sarvente::IsRegistered()
{
    QMutexLocker lock(&boxMutex);
    return registered;
}

int Sarvente::DeviceNo()
{
    QMutexLocker lock(&boxMutex);
    return deviceNo;
}

// Returns a copy made under the lock; a null address means no box is known.
QHostAddress Sarvente::BoxHost()
{
    QMutexLocker lock(&boxMutex);
    return sarventeBoxHost;
}

QUrl Sarvente::BoxUrl(const QHostAddress& host, const QString& resource) const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host.toString());
    if (endpoints.httpPort != BoxHttpPort)
        url.setPort(endpoints.httpPort);
    // With an ApiVersion of 1, the resource "device" would give the path /v1/device.
    url.setPath(QStringLiteral("/v%1/%2").arg(ApiVersion).arg(resource));
    return url;
}

// One request to the box, POST when `postBody` is given, else GET; any thread. On a
// failure the box is forgotten and a new discovery begins: with the next period after a
// time-out, after the back-off after any other failure.
bool Sarvente::Request(const QUrl& url, const QByteArray* postBody, QByteArray& replyBody)
{
    const Outcome outcome = Exchange(url, postBody, replyBody);
    if (outcome == Delivered)
        return true;
    // The object is shutting down, so no new discovery is asked for.
    if (outcome == Stopped)
        return false;
    if (outcome == TimedOut)
        SysLog(LOG_ERR, postBody ? "Sarvente timeout during POST" : "Sarvente timeout during GET");
    {
        QMutexLocker lock(&boxMutex);
        // Cleared here and not left to the queued DiscoverBox, which may run later; SendLogs would
        // otherwise post to the same box again.
        registered = false;
    }
    emit startDiscovery(outcome == TimedOut ? AfterPeriod : AfterBackOff);
    return false;
}

Sarvente::Outcome Sarvente::Exchange(const QUrl& url, const QByteArray* postBody,
                                     QByteArray& replyBody)
{
    // A manager must be used in the thread it was created in, and this runs on the owner's thread
    // as well as the worker's, so each call makes its own. The reply is its child and is deleted
    // with it.
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    if (postBody)
        request.setHeader(QNetworkRequest::ContentLengthHeader, postBody->size());
    QNetworkReply* reply = postBody ? manager.post(request, *postBody) : manager.get(request);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool oversized = false;
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &Sarvente::stopping, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        // `total` is -1 while the length is unknown, so the bytes received are tested too. abort()
        // makes the reply finish, which ends the loop.
        if (received > MaxReplyBytes || total > MaxReplyBytes) {
            oversized = true;
            reply->abort();
        }
    });
    limit.start(Clock::Scaled(RequestTimeoutMs));
    // StopNow may have emitted `stopping` before the connection above existed; the loop would then
    // run until the time limit. On the worker, a signal emitted after the connection is queued and
    // ends the loop once it runs.
    if (!stopRequested)
        loop.exec();

    if (stopRequested)
        return Stopped;
    // The limit is a single-shot timer, inactive once it has fired. If it is still active,
    // something else ended the loop and the request counts as failed.
    if (!reply->isFinished())
        return limit.isActive() ? Failed : TimedOut;
    // Tested before the network error, since abort() sets one as well and would hide the reason.
    if (oversized) {
        SysLog(LOG_ERR, "Sarvente reply over %d bytes refused", MaxReplyBytes);
        return Failed;
    }
    if (reply->error() != QNetworkReply::NoError) {
        SysLog(LOG_ERR, "Sarvente Got network error = %d", int(reply->error()));
        return Failed;
    }
    // The caller's buffer is written just here; with any outcome but Delivered it stays as it was.
    replyBody = reply->readAll();
    return Delivered;
}

bool Sarvente::GetBoxInfo(QString& version, QString& serial, QString& ipHost)
{
    const QHostAddress host = BoxHost();
    if (host.isNull())
        return false;
    // Set as soon as a host is known, so it may hold an address even when the function returns
    // false.
    ipHost = host.toString();
    QByteArray reply;
    if (!Request(BoxUrl(host, QStringLiteral("box")), nullptr, reply) || reply.isEmpty())
        return false;
    const BoxProtocol::BoxInfo info = BoxProtocol::ParseBoxInfo(reply);
    if (!info.valid)
        return false;
    version = info.version;
    serial = info.serial;
    return true;
}

void Sarvente::run()
{
    while (!stopRequested) {
        SendLogs();
        WaitForStopOr(UploadPollMs);
    }
}

// Sends the queue in batches, oldest first, while registered. A batch that is not
// delivered goes back to the front of the queue and ends the pass.
void Sarvente::SendLogs()
{
    while (!stopRequested) {
        QUrl url;
        {
            // Flag, address and number are read under one lock, so the URL cannot mix two
            // registrations.
            QMutexLocker lock(&boxMutex);
            if (!registered)
                return;
            url = BoxUrl(sarventeBoxHost, QStringLiteral("device/%1/log").arg(deviceNo));
        }
        // Taken out of the queue before sending, so SendLog never waits for the network.
        const QStringList batch = TakeLogBatch();
        if (batch.isEmpty())
            return;
        const QByteArray body = BoxProtocol::LogBody(batch);
        QByteArray reply;
        if (Request(url, &body, reply)) {
            // Reset after a delivered upload, not after registration: a box that registers but
            // refuses uploads keeps getting longer waits.
            backOffMs = RetryPeriodMs;
            continue;
        }
        ReturnLogBatch(batch);
        if (!stopRequested)
            SysLog(LOG_ERR, "Sarvente timeout sending logs");
        return;
    }
}

void Sarvente::WaitForStopOr(int ms)
{
    std::unique_lock<std::mutex> lock(sleepMutex);
    // The condition is tested before sleeping and at each wake-up, so a stop set earlier returns
    // at once and a spurious wake-up does not end the wait.
    sleepWake.wait_for(lock, std::chrono::milliseconds(Clock::Scaled(ms)),
                       [this] { return stopRequested.load(); });
}

// Ends the worker, then removes the socket and timers; to be called on the thread that owns them.
// A worker asleep is woken by the notify, one inside a request by `stopping`.
void Sarvente::StopNow()
{
    {
        std::lock_guard<std::mutex> lock(sleepMutex);
        // Set under the mutex, or the worker could test the flag, miss the notify and sleep out
        // its full wait.
        stopRequested = true;
    }
    sleepWake.notify_all();
    emit stopping();
    wait();
    // Null afterwards, which readUdpData and DiscoverBox test to see that everything has stopped;
    // a second call finds nothing to delete.
    delete udpClient;
    udpClient = nullptr;
    delete discoverTimer;
    discoverTimer = nullptr;
    delete retryTimer;
    retryTimer = nullptr;
}

void Sarvente::SendLog(QString line)
{
    line.truncate(MaxLineLength);
    QMutexLocker lock(&logQueueMutex);
    logQueue.append(line.trimmed());
    // A full queue loses its oldest line, so memory stays bounded while no box is registered.
    if (logQueue.size() > MaxQueuedLines)
        logQueue.removeFirst();
}

QStringList Sarvente::TakeLogBatch()
{
    QMutexLocker lock(&logQueueMutex);
    // A shorter queue gives what it has; an empty batch ends the pass in SendLogs.
    const QStringList batch = logQueue.mid(0, UploadBatchLines);
    logQueue.erase(logQueue.begin(), logQueue.begin() + batch.size());
    return batch;
}

void Sarvente::ReturnLogBatch(const QStringList& batch)
{
    QMutexLocker lock(&logQueueMutex);
    // Lines queued during the request stay behind the returned ones. If the limit were 1000, a
    // batch of 100 and 950 newer lines would make 1050, and the 50 oldest of the batch would be
    // dropped.
    logQueue = batch + logQueue;
    while (logQueue.size() > MaxQueuedLines)
        logQueue.removeFirst();
}

int Sarvente::QueuedLineCount()
{
    QMutexLocker lock(&logQueueMutex);
    return logQueue.size();
}

// The destructor calls logger(), so the logger has to be alive when this static object is
// destroyed at exit.
Sarvente& sarvente()
{
    logger(); // built first, destroyed last
    static Sarvente theSarvente;
    return theSarvente;
}
