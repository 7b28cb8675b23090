// jobtool: builds print streams and their expected job files, sends a stream to a printer
// over TCP, asks it a query over UDP, or plays the USB host on the printer gadget's
// stand-in under a platform root (`usage` below lists the commands).

#include "jobstream.h"
#include "platform/printergadget.h"
#include "platform/sysroot.h"
#include "tcpsend.h"
#include "usbhost.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QUdpSocket>
#include <cstdio>
#include <unistd.h>

namespace {

// Goes to stdout with exit code 0 when asked for by --help, and through Fail to stderr with exit
// code 1 when the command is missing or unknown.
const char* const usage =
    "usage: jobtool <command> [--help]\n"
    "  make [options] <stream> [<expected job file>]  build a print stream\n"
    "  send [--host H] [--port P] <stream>            send it to the printer over TCP\n"
    "  query [--host H] [--port P] <text>             ask a query over UDP, e.g. 'get status'\n"
    "  usb [--root R] [--replies N] [--idle MS] <stream>  play the USB host under a root\n"
    "  seeds <folder>                                 write the fuzzers' seed streams";

const quint16 printerPort = 46947;
// Limits each single wait, not a whole command: a long stream may take longer in total as long as
// each step gets ready in time.
const int networkTimeoutMs = 10000;

int Fail(const QString& message)
{
    std::fprintf(stderr, "jobtool: %s\n", qPrintable(message));
    return 1;
}

// Replaces what the file held. Empty `bytes` succeed too and leave an empty file, as the 0 bytes
// written equal the size 0.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool ReadFile(const QString& path, QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return true;
}

// Reads the option's text or, when it was not given, its default. A value comes back even when it
// is refused, so the caller must look at `ok`: "abc" gives 0 and false, and "0" with a minimum of
// 1 also gives 0 and false.
int IntOption(const QCommandLineParser& parser, const QString& name, int minimum, bool* ok)
{
    const int value = parser.value(name).toInt(ok);
    *ok = *ok && value >= minimum;
    return value;
}

int Make(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("stream", "File to write the print stream to.");
    parser.addPositionalArgument("expected", "File to write the expected job file to.",
                                 "[expected]");
    parser.addOptions({
        {"name", "Job name.", "name", "testjob"},
        {"layers", "Ink layers (from 2: a white underbase, then colour).", "count", "1"},
        {"swaths", "Swaths per layer.", "count", "2"},
        {"fires", "Fire positions per swath.", "count", "64"},
        {"heads", "Print heads (fire records per position).", "count", "2"},
        {"preview", "Preview image file.", "file"},
        {"no-preview", "Send an empty preview block."},
        {"checksum", "Add an MD5 checksum block."},
        {"resync", "Add a resync block before every layer."},
        {"query", "Add a query block before the job (repeatable).", "text"},
        {"break", "Break the stream: " + JobStream::FaultNames().join(", ") + ".", "fault"},
        {"seed", "Seed of the synthetic swath data.", "number", "1"},
    });
    // Ends the program itself on --help or an unknown option. It skips element 0 as the program
    // name, which is why main folds the command word into that element.
    parser.process(arguments);
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty() || files.size() > 2)
        return Fail("make needs a stream file and optionally an expected job file");

    JobStream::Options options;
    // One flag for each number, so a later good value cannot hide an earlier bad one.
    bool ok[5];
    options.name = parser.value("name");
    options.layers = IntOption(parser, "layers", 0, &ok[0]);
    options.swathsPerLayer = IntOption(parser, "swaths", 0, &ok[1]);
    options.swathFires = IntOption(parser, "fires", 0, &ok[2]);
    options.heads = IntOption(parser, "heads", 1, &ok[3]);
    options.seed = parser.value("seed").toUInt(&ok[4]);
    if (!(ok[0] && ok[1] && ok[2] && ok[3] && ok[4]))
        return Fail("layers, swaths, fires, heads and seed must be numbers (heads at least 1)");
    // Without the option the preview stays empty, which asks Build for its generated picture; an
    // empty preview block needs --no-preview.
    if (parser.isSet("preview") && !ReadFile(parser.value("preview"), &options.preview))
        return Fail("cannot read " + parser.value("preview"));
    options.noPreview = parser.isSet("no-preview");
    options.checksum = parser.isSet("checksum");
    options.resync = parser.isSet("resync");
    options.queries = parser.values("query");
    if (parser.isSet("break") && !JobStream::ParseFault(parser.value("break"), &options.fault))
        return Fail("unknown fault " + parser.value("break"));

    const JobStream::Job job = JobStream::Build(options);
    if (!WriteFile(files[0], job.stream))
        return Fail("cannot write " + files[0]);
    if (files.size() == 2 && !WriteFile(files[1], job.jobFile))
        return Fail("cannot write " + files[1]);
    // The MD5 is that of the job file, not of the stream, so it can be compared with the file the
    // printer stored.
    std::printf("stream %d bytes, job file %d bytes, md5 %s\n", int(job.stream.size()),
                int(job.jobFile.size()), JobStream::Md5Hex(job.jobFile).constData());
    return 0;
}

// A small set of streams covering every command and fault, as fuzzing seeds.
int Seeds(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return Fail("seeds needs a folder");
    const QString folder = arguments[1];
    QDir().mkpath(folder);
    // Base of all the seeds: with the default 1 layer and 2 swaths it holds 2 x 8 x 1 = 16 fire
    // records. Keep at least two swaths, as the Truncated fault stops inside the second swath
    // block.
    JobStream::Options small;
    small.swathFires = 8;
    small.heads = 1;
    small.noPreview = true;
    QList<QPair<QString, JobStream::Options>> seeds;
    seeds << qMakePair(QStringLiteral("plain"), small);
    JobStream::Options rich = small;
    rich.layers = 2;
    rich.checksum = true;
    rich.resync = true;
    rich.queries = QStringList{"get status", "quazel search"};
    seeds << qMakePair(QStringLiteral("rich"), rich);
    // Each of these seeds is the plain one with a fault set, and takes the fault's name as its
    // file name. The names come from FaultNames itself, so ParseFault's result is not looked at.
    for (const QString& name : JobStream::FaultNames()) {
        JobStream::Options broken = small;
        JobStream::ParseFault(name, &broken.fault);
        seeds << qMakePair(name, broken);
    }
    // Stops at the first file that cannot be written, which is also how a folder that mkpath could
    // not make shows up.
    for (const auto& seed : seeds) {
        if (!WriteFile(folder + "/" + seed.first, JobStream::Build(seed.second).stream))
            return Fail("cannot write into " + folder);
    }
    return 0;
}

void AddNetworkOptions(QCommandLineParser& parser)
{
    parser.addHelpOption();
    parser.addOptions({{"host", "Printer address.", "address", "127.0.0.1"},
                       {"port", "Printer port.", "port", QString::number(printerPort)}});
}

int Send(const QStringList& arguments)
{
    QCommandLineParser parser;
    AddNetworkOptions(parser);
    parser.addPositionalArgument("stream", "Print stream file to send.");
    parser.process(arguments);
    QByteArray stream;
    if (parser.positionalArguments().size() != 1 ||
        !ReadFile(parser.positionalArguments()[0], &stream))
        return Fail("send needs one readable stream file");
    QString error;
    if (!TcpSend::Send(parser.value("host"), quint16(parser.value("port").toUInt()), stream,
                       networkTimeoutMs, &error))
        return Fail(error);
    std::printf("sent %d bytes\n", int(stream.size()));
    return 0;
}

int Query(const QStringList& arguments)
{
    QCommandLineParser parser;
    AddNetworkOptions(parser);
    parser.addPositionalArgument("text", "Query text, for example \"get status\".");
    parser.process(arguments);
    if (parser.positionalArguments().size() != 1)
        return Fail("query needs one text");
    QUdpSocket socket;
    // Takes numeric addresses only: QHostAddress looks up no names, unlike the getaddrinfo that
    // `send` goes through.
    const QHostAddress host(parser.value("host"));
    socket.writeDatagram(parser.positionalArguments()[0].toLatin1(), host,
                         quint16(parser.value("port").toUInt()));
    // UDP does not report a lost datagram, so this one time-out covers a lost query, a lost reply
    // and a printer that is not running. The message shows 10000 / 1000 = 10 s.
    if (!socket.waitForReadyRead(networkTimeoutMs))
        return Fail(QString("no reply from %1 port %2 within %3 s: is the printer running?")
                        .arg(host.toString(), parser.value("port"))
                        .arg(networkTimeoutMs / 1000));
    // Sized before reading, since readDatagram takes the datagram off the queue and drops what
    // does not fit.
    QByteArray reply(int(socket.pendingDatagramSize()), Qt::Uninitialized);
    socket.readDatagram(reply.data(), reply.size());
    std::printf("%s\n", QString::fromLatin1(reply).toLocal8Bit().constData());
    return 0;
}

// Plays the USB host: makes the gadget's stand-in under the root, sends the stream and
// prints every query reply the printer writes back.
int Usb(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("stream", "Print stream file to send.");
    parser.addOptions({
        {"root", "Platform root of the printer (default: PRINTER_ROOT).", "folder",
         qEnvironmentVariable("PRINTER_ROOT")},
        {"replies", "Stop once this many query replies arrived.", "count", "-1"},
        {"idle", "After sending, stop after this long without replies.", "ms", "2000"},
    });
    parser.process(arguments);
    QByteArray stream;
    if (parser.positionalArguments().size() != 1 ||
        !ReadFile(parser.positionalArguments()[0], &stream))
        return Fail("usb needs one readable stream file");
    // The default is empty when PRINTER_ROOT is not set. Cleaning the path first lets the test
    // below also catch other spellings of the real root, such as "/tmp/..", which becomes "/".
    const QString root = QDir::cleanPath(parser.value("root"));
    if (root.isEmpty() || root == "/")
        return Fail("usb needs a platform root: the stand-in never replaces a real gadget");
    UsbHost::Exchange exchange;
    bool repliesOk = false;
    bool idleOk = false;
    // With 0 the exchange ends as soon as the stream is sent; a negative number turns this limit
    // off and leaves only the idle time.
    exchange.stopAfterReplies = parser.value("replies").toInt(&repliesOk);
    exchange.idleMs = parser.value("idle").toInt(&idleOk);
    if (!repliesOk || !idleOk)
        return Fail("replies and idle must be numbers");

    // The root has to be set before Path is asked for the device's place under it.
    SysRoot::SetRoot(QFile::encodeName(root).toStdString());
    const std::string link = SysRoot::Path(std::string(PrinterGadget::DEVICE_PATH));
    QDir().mkpath(QFileInfo(QString::fromStdString(link)).path());
    // Kept open until Play is done: a pseudo-terminal master reports a hang-up once the last slave
    // descriptor closes, so without this one the exchange would end when the printer closes the
    // device.
    int slave = -1;
    const int master = PrinterGadget::CreateStandIn(link, &slave);
    if (master < 0)
        return Fail("cannot make the gadget stand-in at " + QString::fromStdString(link));
    QStringList replies;
    const bool sent = UsbHost::Play(master, stream, exchange, &replies);
    for (const QString& reply : replies)
        std::printf("reply: %s\n", reply.toLocal8Bit().constData());
    // Cleaned up before `sent` is looked at, so a failed run also removes its link. The replies
    // that did arrive are printed by then.
    unlink(link.c_str());
    close(slave);
    close(master);
    if (!sent)
        return Fail("the printer side failed before the whole stream was sent");
    // The count can exceed --replies: one read may bring several replies, and the limit is not
    // tested while the stream is still being sent.
    std::printf("sent %d bytes, %d replies\n", int(stream.size()), int(replies.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.size() < 2)
        return Fail(usage);
    if (arguments[1] == "--help" || arguments[1] == "-h") {
        std::printf("%s\n", usage);
        return 0;
    }
    // Turns "jobtool", "make", "out" into "jobtool make", "out", so each command finds its own
    // arguments from index 1 on.
    const QString command = arguments.takeAt(1);
    arguments[0] += " " + command;
    if (command == "make")
        return Make(arguments);
    if (command == "seeds")
        return Seeds(arguments);
    if (command == "send")
        return Send(arguments);
    if (command == "query")
        return Query(arguments);
    if (command == "usb")
        return Usb(arguments);
    return Fail(usage);
}
