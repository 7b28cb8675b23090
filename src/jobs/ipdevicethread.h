#pragma once

#include "core/msgevent.h"
#include "jobs/dataprocessor.h"

#include <QMutex>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

class JobFileHasher;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

// The parser and job-file sinks of one TCP connection. Lives as long as its connection;
// every connection carries at most one job.
class IPDataProcessor : public QObject, public DataProcessor
{
    Q_OBJECT

public:
    static const int bufferSize = 65536;
    static const int transferTimeoutMs = 10000;

    // Takes ownership of `client`. The storage limits come from the settings record.
    explicit IPDataProcessor(QTcpSocket* client);
    ~IPDataProcessor() override;

    void clearTransfer() override;
    void abortTransfer() override;
    void startTransfer() override;
    void completeTransfer() override;
    int startData() override;
    int writeData(unsigned char* buf, int length) override;
    int lastData(unsigned char* buf, int length) override;
    void removedJob(QString path, bool request) override;
    void queryString(QString query) override;

signals:
    void signalEvent(int event, QString str);
    void previewLayerComplete();

public slots:
    void readData();
    void timerStart();
    void timerStop();
    void transferTimeout();

private slots:
    void connectionClosed();

private:
    int write(const unsigned char* data, int length);
    void closeJobFile();
    QByteArray JobFileDigest();
    void closeConnection();
    // A job whose file is still open ends cancelled: the partial file is removed.
    void cancelOpenJob();
    void reportCancel();

    int fd = -1;
    std::unique_ptr<unsigned char[]> buffer;
    QTcpSocket* client;
    int unprocessedCount = 0;
    QMutex syncLock;
    QTimer timeoutTimer;
    qint64 fileBytes = 0;                  // what the job file holds
    std::unique_ptr<JobFileHasher> hasher; // runs once the job carries an MD5 checksum
    bool closing = false;                  // the connection is being closed
    bool noSpace = false;                  // the job file found the storage full
};

// The network job receiver: a thread with its own event loop serving print jobs over TCP
// and status queries over UDP on one port. Owners move the object into its own thread
// before Start(), so its slots, sockets and processors run there.
class IPDeviceThread : public QThread, public EventSender
{
    Q_OBJECT

public:
    static const quint16 defaultPort = 46947;
    // Connections served at once; more are closed on arrival.
    static const int maxConnections = 8;

    // `port` 0 picks free ports (tests); see TcpPort() and UdpPort().
    explicit IPDeviceThread(QObject* receiver, quint16 port = defaultPort);
    ~IPDeviceThread() override;

    void Start();
    // Ends the event loop; the caller then waits until the thread has finished.
    void Stop();

    // The bound ports once the thread has opened them; 0 before or on failure.
    quint16 TcpPort() const { return tcpPort; }
    quint16 UdpPort() const { return udpPort; }

public slots:
    void newTcpConnection();
    void readUdpData();
    void postEvent(int event, QString str);
    void previewLayerComplete();

protected:
    void run() override;

private:
    void openUdp();
    void openTcp();
    // Logs the failure to open a port and shows it as an information event.
    void reportFailure(int priority, const char* format);
    static void Refuse(QTcpSocket* socket);

    QTcpServer* tcpServer = nullptr;
    QUdpSocket* udpServer = nullptr;
    quint16 port;
    std::atomic<quint16> tcpPort{0};
    std::atomic<quint16> udpPort{0};
    int connections = 0;
};
