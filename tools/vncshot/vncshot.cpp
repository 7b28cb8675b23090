// vncshot: a screenshot of, or a tap on, a program shown by a VNC server on this computer
// (the printer program of a run: port 5900).
//
//   vncshot <port> grab <out.png>
//   vncshot <port> tap <x> <y>

#include "vncclient.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "vncshot: %s\n", qPrintable(message));
    return 1;
}

int Usage()
{
    return Fail("usage: vncshot <port> grab <out.png> | vncshot <port> tap <x> <y>");
}

int Grab(VncClient& client, const QString& path)
{
    const QImage screen = client.Grab();
    if (screen.isNull())
        return Fail(client.Error());
    if (!screen.save(path, "PNG"))
        return Fail("cannot write " + path);
    return 0;
}

int Tap(VncClient& client, const QString& x, const QString& y)
{
    bool xOk = false;
    bool yOk = false;
    const QPoint position(x.toInt(&xOk), y.toInt(&yOk));
    if (!xOk || !yOk)
        return Usage();
    return client.Tap(position) ? 0 : Fail(client.Error());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    bool portOk = false;
    const uint port = arguments.value(0).toUInt(&portOk);
    const bool grab = arguments.size() == 3 && arguments.at(1) == "grab";
    const bool tap = arguments.size() == 4 && arguments.at(1) == "tap";
    if (!portOk || port == 0 || port > 65535 || (!grab && !tap))
        return Usage();

    VncClient client;
    if (!client.Connect(quint16(port)))
        return Fail(client.Error());
    return grab ? Grab(client, arguments.at(2)) : Tap(client, arguments.at(2), arguments.at(3));
}
