// usbquery: finds the printer on the host's USB by vendor and product id, sends it the
// discovery query and prints its answer.
//   usbquery [--vendor ID] [--product ID]
#include "usblibtest.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// The printer gadget's ids unless the test is told others.
const char* const DEFAULT_VENDOR = "0x0525";
const char* const DEFAULT_PRODUCT = "0xa4a8";

bool ParseId(const QString& text, quint16* id)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 0);
    *id = quint16(value);
    return ok && value <= 0xFFFF;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {"vendor", "USB vendor id of the printer.", "id", DEFAULT_VENDOR},
        {"product", "USB product id of the printer.", "id", DEFAULT_PRODUCT},
    });
    parser.process(app);
    quint16 vendor = 0;
    quint16 product = 0;
    if (!ParseId(parser.value("vendor"), &vendor) || !ParseId(parser.value("product"), &product)) {
        std::fprintf(stderr, "usbquery: vendor and product must be 16-bit numbers\n");
        return 2;
    }
    UsbLibTest printer(vendor, product);
    QString found;
    if (!printer.Search(&found)) {
        std::fprintf(stderr, "usbquery: no answer from %04x:%04x (see the system log)\n", vendor,
                     product);
        return 1;
    }
    std::printf("%s\n", found.toLocal8Bit().constData());
    return 0;
}
