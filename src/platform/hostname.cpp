#include "platform/hostname.h"

#include "platform/commandrunner.h"
#include "platform/sysroot.h"

#include <QFile>
#include <QSaveFile>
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

void Set(const QString& name)
{
    QSaveFile file(SysRoot::Path("/etc/hostname"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(name.toLatin1());
        file.commit();
    }
    Command command;
    command.program = QStringLiteral("/bin/hostname");
    command.arguments = QStringList{name};
    CommandRunner::Instance().Run(command);
}

} // namespace HostName
