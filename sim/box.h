#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QQueue>

class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// A management box for tests and dev runs: a discovery responder on UDP and a small
// HTTP/1.1 server with JSON bodies, both on one loopback address. Its behaviour is
// scripted, and it records every datagram and request it receives.
class SimBox : public QObject
{
    Q_OBJECT

public:
    enum class Discovery
    {
        Normal,         // 02 00 00 00 and the request's id
        Silent,         // no reply
        Short,          // the first 7 bytes of the reply
        WrongOperation, // 03 in place of 02
        StaleId,        // the id before the request's
        Twice,          // the reply, then the same from a second address (see SetSecondAddress)
    };

    enum class Resource
    {
        Register, // POST /v1/device
        Upload,   // POST /v1/device/<n>/log
        BoxInfo,  // GET /v1/box
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0; // -1: never answer, keep the connection open
    };

    struct Datagram
    {
        qint64 atMs; // when it reached the box's socket, on the box's clock
        QHostAddress from;
        quint16 fromPort;
        QByteArray bytes;
    };

    struct Request
    {
        qint64 atMs;
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QList<QByteArray>> headers; // names in lower case
        QByteArray body;
    };

    explicit SimBox(QObject* parent = nullptr);
    ~SimBox() override;

    // Opens both ports on `address`; 0 picks free ports.
    bool Listen(const QHostAddress& address, quint16 udpPort = 0, quint16 httpPort = 0);
    quint16 UdpPort() const;
    quint16 HttpPort() const;

    void SetDiscovery(Discovery behaviour) { discovery = behaviour; }
    // The address the Twice behaviour's second reply comes from (default 127.0.0.2).
    void SetSecondAddress(const QHostAddress& address) { secondAddress = address; }
    // The answer to every request for `resource`; queued answers go first, one each.
    void SetReply(Resource resource, const Reply& reply) { replies[resource] = reply; }
    void QueueReply(Resource resource, const Reply& reply) { queued[resource].enqueue(reply); }
    // Stops or resumes listening for HTTP, so that connections are refused.
    void SetRefusing(bool refusing);

    QList<Datagram> Datagrams() const { return datagrams; }
    QList<Request> Requests() const { return requests; }
    QList<Request> Requests(Resource resource) const;
    static bool IsResource(const Request& request, Resource resource);

signals:
    void datagramReceived(const SimBox::Datagram& datagram);
    void requestReceived(const SimBox::Request& request);

private:
    void ReadDatagrams();
    void Respond(const Datagram& request);
    void Accept();
    void ReadRequest(QTcpSocket* socket);
    void AnswerRequest(QTcpSocket* socket, QByteArray& buffer);
    Reply ReplyFor(const Request& request);
    void Send(QTcpSocket* socket, const Reply& reply);

    QHostAddress address;
    QHostAddress secondAddress{QStringLiteral("127.0.0.2")};
    quint16 httpPort = 0;
    QUdpSocket* udp = nullptr;
    QTcpServer* http = nullptr;
    QHash<QTcpSocket*, QByteArray> pending;
    Discovery discovery = Discovery::Normal;
    QMap<Resource, Reply> replies;
    QMap<Resource, QQueue<Reply>> queued;
    QList<Datagram> datagrams;
    QList<Request> requests;
    QElapsedTimer clock;
};
