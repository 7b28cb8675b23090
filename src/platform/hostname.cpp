#include "platform/hostname.h"

#include "platform/sysroot.h"

#include <QFile>
#include <unistd.h>

namespace HostName {

QString Current()
{
    if (SysRoot::IsDevice()) {
        char name[256] = {};
        gethostname(name, sizeof name - 1);
        return QString::fromLatin1(name);
    }
    QFile file(SysRoot::Path("/etc/hostname"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readLine(256)).trimmed();
}

} // namespace HostName
