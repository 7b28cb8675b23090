#pragma once

// A print job to send over TCP, as a list of pieces that share one swath payload.
#include "tests/jobs/jobfilebuilder.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>
#include <arpa/inet.h>
#include <list>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace BenchJobStream {

const int swathBytes = 1 << 20;

// One job as a list of pieces: small headers of its own and one shared swath payload,
// so a 1 GiB job costs 1 MiB of memory on the sending side.
class JobStreamPieces
{
public:
    // The blocks before the swaths; an empty one is filled with stand-in bytes (settings
    // that do not parse, a preview that does not decode).
    struct Head
    {
        QByteArray userSettings, printSettings, preview, layerSettings;
    };

    explicit JobStreamPieces(qint64 jobBytes, const Head& given = Head())
        : payload(swathBytes), settings(2000, 'x'), headBlocks(given)
    {
        quint32 seed = 7;
        for (char& byte : payload) {
            seed = seed * 1664525u + 1013904223u;
            byte = char(seed >> 24);
        }
        QCryptographicHash md5(QCryptographicHash::Md5);
        auto dataBlock = [&](quint8 command, const char* data, int length) {
            const QByteArray header = JobFileBuilder::BlockHeader(command, length);
            md5.addData(header);
            md5.addData(data, length);
            Add(header);
            pieces.push_back({data, size_t(length)});
        };
        const auto headBlock = [&](quint8 command, const QByteArray& bytes, const char* standIn,
                                   int length) {
            if (bytes.isEmpty())
                dataBlock(command, standIn, length);
            else
                dataBlock(command, bytes.constData(), bytes.size());
        };
        headBlock(1, headBlocks.userSettings, settings.constData(), 700);
        headBlock(2, headBlocks.printSettings, settings.constData(), 900);
        headBlock(3, headBlocks.preview, payload.data(), 30000);
        headBlock(4, headBlocks.layerSettings, settings.constData(), 1200);
        for (qint64 stored = 0; stored < jobBytes; stored += 5 + swathBytes)
            dataBlock(5, payload.data(), swathBytes);
        const QByteArray digest = md5.result().toHex();
        head = JobFileBuilder::Block(255, "bench") +
               JobFileBuilder::Block(32, QByteArray(1, '\0') + digest);
        tail = QByteArray(1, char(254));
    }

    // Sends the job and waits until the other side closes the connection.
    bool Send(quint16 port) const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  SendAll(fd, head.constData(), size_t(head.size()));
        for (size_t i = 0; ok && i < pieces.size(); ++i)
            ok = SendAll(fd, pieces[i].data, pieces[i].size);
        ok = ok && SendAll(fd, tail.constData(), size_t(tail.size()));
        shutdown(fd, SHUT_WR);
        char byte;
        while (recv(fd, &byte, 1, 0) > 0) {
        }
        close(fd);
        return ok;
    }

    // What the job file holds: the data blocks.
    qint64 JobFileBytes() const
    {
        qint64 total = 0;
        for (const Piece& piece : pieces)
            total += qint64(piece.size);
        return total;
    }
    qint64 StreamBytes() const { return head.size() + JobFileBytes() + tail.size(); }

private:
    struct Piece
    {
        const char* data;
        size_t size;
    };

    void Add(const QByteArray& bytes)
    {
        headers.push_back(bytes);
        pieces.push_back({headers.back().constData(), size_t(bytes.size())});
    }
    static bool SendAll(int fd, const char* data, size_t size)
    {
        while (size > 0) {
            const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= size_t(sent);
        }
        return true;
    }

    std::vector<char> payload;
    QByteArray settings;
    Head headBlocks;
    std::list<QByteArray> headers; // stable addresses
    std::vector<Piece> pieces;
    QByteArray head;
    QByteArray tail;
};

} // namespace BenchJobStream
