// Interface-file reader and stanza replacement on arbitrary bytes: reading never fails,
// and a replaced file keeps every byte before the stanza and reads back the new settings.
#include "controller/interfacesfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), int(size));
    InterfaceSettings read;
    InterfacesFile::Read(content, QStringLiteral("eth2"), read);

    InterfaceSettings wanted;
    wanted.mode = NETWORK_MODE_STATIC;
    wanted.ip = QStringLiteral("192.168.1.50");
    wanted.gateway = QStringLiteral("192.168.1.1");
    const QByteArray stanza = InterfacesFile::Stanza(QStringLiteral("eth2"), wanted, true);
    QByteArray replaced = content;
    if (InterfacesFile::Replace(replaced, QStringLiteral("eth2"), stanza)) {
        const int at = replaced.indexOf(stanza);
        if (at < 0 || !content.startsWith(replaced.left(at)))
            std::abort();
    } else {
        replaced = InterfacesFile::Append(content, QStringLiteral("eth2"), stanza);
        if (!replaced.startsWith(content) || !replaced.endsWith(stanza))
            std::abort();
    }
    InterfaceSettings back;
    InterfacesFile::Read(replaced, QStringLiteral("eth2"), back);
    // An earlier static stanza of the interface stays the one read; else the new one is.
    if (back.mode != NETWORK_MODE_STATIC)
        std::abort();
    return 0;
}
