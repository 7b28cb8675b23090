/*
 * Runs a scripted discovery responder and HTTP server from the Qt event loop. Listen must succeed
 * before either port is served. A datagram is timed, recorded, signalled and then answered as the
 * discovery mode says. HTTP bytes gather per connection in `pending` until a whole request is
 * there; it is then recorded, signalled and answered from the reply queue or the standing reply,
 * and the connection closes after the response. Times in both records come from the one clock
 * started in the constructor, so they can be compared.
 */
#include "sim/box.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QtEndian>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>

namespace {

const int PacketLength = 8;
const int MaxHeaderBytes = 16384;
const int MaxBodyBytes = 1 << 20;

QByteArray ReasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    default:
        // Codes not listed get a phrase by range: 201 gives "OK", 500 gives "Error".
        return status < 400 ? "OK" : "Error";
    }
}

// How long ago the kernel queued the next datagram of `fd` (SO_TIMESTAMP on), without
// taking it: on a loaded machine the box may read a datagram long after it was sent.
qint64 QueuedForMs(int fd)
{
    char byte = 0;
    iovec data{&byte, 1};
    // The control macros read this buffer through cmsghdr pointers, so it needs that type's
    // alignment.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timeval))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    // Peeking leaves the datagram in the queue for readDatagram, and one byte of room is enough
    // because just the timestamp is wanted. On failure the age is 0, which counts the datagram as
    // arriving now.
    if (recvmsg(fd, &message, MSG_PEEK | MSG_DONTWAIT) < 0)
        return 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_TIMESTAMP)
            continue;
        timeval queued{};
        memcpy(&queued, CMSG_DATA(header), sizeof(queued));
        timeval now{};
        gettimeofday(&now, nullptr);
        // Queued at 10 s 900000 us and read at 12 s 100000 us gives 2000000 - 800000 = 1200000 us,
        // so 1200 ms. Both are wall-clock times, so a clock set back between them would give a
        // negative age; that becomes 0.
        const qint64 ageUs =
            (qint64(now.tv_sec) - queued.tv_sec) * 1000000 + (qint64(now.tv_usec) - queued.tv_usec);
        return qMax<qint64>(ageUs / 1000, 0);
    }
    return 0;
}

SimBox::Reply DefaultReply(SimBox::Resource resource)
{
    switch (resource) {
    case SimBox::Resource::Register:
        return {200, R"({"deviceNo": 7})", 0};
    case SimBox::Resource::BoxInfo:
        return {200, R"({"version": "2.4.1", "serialNo": "BOX-0042"})", 0};
    case SimBox::Resource::Upload:
        break;
    }
    return {200, "{}", 0};
}

} // namespace

SimBox::SimBox(QObject* parent) : QObject(parent)
{
    for (Resource resource : {Resource::Register, Resource::Upload, Resource::BoxInfo})
        replies[resource] = DefaultReply(resource);
    clock.start();
}

SimBox::~SimBox() = default;

bool SimBox::Listen(const QHostAddress& on, quint16 udpPort, quint16 port)
{
    address = on;
    udp = new QUdpSocket(this);
    http = new QTcpServer(this);
    if (!udp->bind(address, udpPort) || !http->listen(address, port))
        return false;
    // Keeps the port really in use, which differs from `port` when that is 0, so that SetRefusing
    // can listen on the same one again.
    httpPort = http->serverPort();
    const int stamped = 1;
    // QueuedForMs finds its timestamp thanks to this option. The descriptor exists only once the
    // socket is bound.
    setsockopt(int(udp->socketDescriptor()), SOL_SOCKET, SO_TIMESTAMP, &stamped, sizeof(stamped));
    connect(udp, &QUdpSocket::readyRead, this, &SimBox::ReadDatagrams);
    connect(http, &QTcpServer::newConnection, this, &SimBox::Accept);
    return true;
}

quint16 SimBox::UdpPort() const
{
    return udp ? udp->localPort() : 0;
}

quint16 SimBox::HttpPort() const
{
    return httpPort;
}

void SimBox::SetRefusing(bool refusing)
{
    if (refusing)
        http->close();
    else if (!http->isListening())
        http->listen(address, httpPort);
}

bool SimBox::IsResource(const Request& request, Resource resource)
{
    switch (resource) {
    case Resource::Register:
        return request.method == "POST" && request.path == "/v1/device";
    case Resource::Upload:
        // What stands between the prefix and the suffix is not examined; /v1/device/7/log matches.
        return request.method == "POST" && request.path.startsWith("/v1/device/") &&
               request.path.endsWith("/log");
    case Resource::BoxInfo:
        return request.method == "GET" && request.path == "/v1/box";
    }
    return false;
}

QList<SimBox::Request> SimBox::Requests(Resource resource) const
{
    QList<Request> matching;
    for (const Request& request : requests) {
        if (IsResource(request, resource))
            matching.append(request);
    }
    return matching;
}

void SimBox::ReadDatagrams()
{
    while (udp->hasPendingDatagrams()) {
        // The age has to be taken before readDatagram removes the datagram. Read at 500 ms after
        // 120 ms in the queue, it is recorded at 380 ms.
        const qint64 queuedFor = QueuedForMs(int(udp->socketDescriptor()));
        Datagram datagram{clock.elapsed() - queuedFor, {}, 0, {}};
        datagram.bytes.resize(int(qMax<qint64>(udp->pendingDatagramSize(), 0)));
        if (udp->readDatagram(datagram.bytes.data(), datagram.bytes.size(), &datagram.from,
                              &datagram.fromPort) < 0)
            return;
        // Recorded before Respond decides, so datagrams that get no reply are listed too.
        datagrams.append(datagram);
        emit datagramReceived(datagram);
        Respond(datagram);
    }
}

void SimBox::Respond(const Datagram& request)
{
    if (discovery == Discovery::Silent || request.bytes.size() < PacketLength ||
        request.bytes[0] != '\x01')
        return;
    QByteArray reply(PacketLength, '\0');
    reply[0] = discovery == Discovery::WrongOperation ? '\x03' : '\x02';
    // The id is the last four bytes of the packet, big-endian, and goes back at the same offset.
    // For StaleId, 5 becomes 4 and 0 wraps to 0xFFFFFFFF.
    quint32 id = qFromBigEndian<quint32>(request.bytes.constData() + 4);
    if (discovery == Discovery::StaleId)
        --id;
    qToBigEndian(id, reply.data() + 4);
    if (discovery == Discovery::Short)
        reply.chop(1);
    udp->writeDatagram(reply, request.from, request.fromPort);
    if (discovery == Discovery::Twice) {
        QUdpSocket second;
        // No port is given, so the second reply comes from another port as well as another
        // address. If the bind fails, the first reply stands alone.
        if (second.bind(secondAddress))
            second.writeDatagram(reply, request.from, request.fromPort);
    }
}

void SimBox::Accept()
{
    while (QTcpSocket* socket = http->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        // Drops the partial request along with its socket, so `pending` keeps no key to a deleted
        // socket.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void SimBox::ReadRequest(QTcpSocket* socket)
{
    // A request may arrive in several pieces; the reference lets AnswerRequest clear the stored
    // bytes once they are used.
    QByteArray& buffer = pending[socket];
    buffer += socket->readAll();
    AnswerRequest(socket, buffer);
}

// Answers the one request of a connection once `buffer` holds all of it.
void SimBox::AnswerRequest(QTcpSocket* socket, QByteArray& buffer)
{
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > MaxHeaderBytes)
            Send(socket, {413, "{}", 0});
        return;
    }
    Request request{clock.elapsed(), {}, {}, {}, {}};
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // Splitting at the line feed leaves a carriage return on the line, which trimmed() removes
    // before the path is taken.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        // Lines without a name before the colon are skipped. A repeated header adds to its list in
        // order of arrival.
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()].append(
                lines[i].mid(colon + 1).trimmed());
    }
    bool lengthOk = true;
    // A missing length counts as 0, so a plain GET is complete at its blank line. If the header is
    // repeated, the first value is used.
    const int length = request.headers.value("content-length").value(0, "0").toInt(&lengthOk);
    if (!lengthOk || length < 0 || length > MaxBodyBytes) {
        Send(socket, {413, "{}", 0});
        return;
    }
    // The buffer is kept and parsed again from the start when more arrives. With the blank line at
    // 100 and a length of 20, 124 bytes are needed. The recorded time is therefore that of the
    // final parse.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    requests.append(request);
    emit requestReceived(request);
    const Reply reply = ReplyFor(request);
    if (reply.delayMs == 0)
        Send(socket, reply);
    else if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, [this, socket, reply] { Send(socket, reply); });
}

SimBox::Reply SimBox::ReplyFor(const Request& request)
{
    for (Resource resource : {Resource::Register, Resource::Upload, Resource::BoxInfo}) {
        if (!IsResource(request, resource))
            continue;
        QQueue<Reply>& waiting = queued[resource];
        // With one reply queued, the first request takes it and the next gets the standing reply,
        // which stays in place.
        return waiting.isEmpty() ? replies[resource] : waiting.dequeue();
    }
    return {404, R"({"errors": [{"message": "no such resource", "detail": ""}]})", 0};
}

void SimBox::Send(QTcpSocket* socket, const Reply& reply)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    QByteArray response =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + ReasonPhrase(reply.status) + "\r\n";
    response += "Content-Type: application/json\r\n";
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += reply.body;
    socket->write(response);
    // Qt closes the connection after the written bytes have gone out, so the response is not cut
    // short.
    socket->disconnectFromHost();
}
