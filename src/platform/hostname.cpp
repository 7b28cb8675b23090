/*
 * Reads and sets the computer's name. Set() cleans the requested name, stores it in the hostname
 * file and then runs the hostname command. Current() asks the kernel on the device but reads the
 * file under a platform root, where it therefore sees what Set() stored.
 */
#include "platform/hostname.h"

#include "platform/commandrunner.h"
#include "platform/sysroot.h"
#include "platform/wholefile.h"

#include <QFile>
#include <unistd.h>

namespace HostName {

QString Current()
{
    if (SysRoot::IsDevice()) {
        char name[256] = {};
        // The last byte is held back because a truncated name may come without a terminator.
        gethostname(name, sizeof name - 1);
        return QString::fromLatin1(name);
    }
    QFile file(SysRoot::Path("/etc/hostname"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(file.readLine(256)).trimmed();
}

QString Sanitized(const QString& name)
{
    QString result;
    for (const QChar c : name) {
        const bool kept = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                          c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.');
        result += kept ? c : QLatin1Char('-');
    }
    // Stripping follows the replacement because a replaced character can itself lead: " box"
    // becomes "-box", then "box". A leading "-" would look like an option to the hostname command.
    int first = 0;
    while (first < result.size() &&
           (result[first] == QLatin1Char('-') || result[first] == QLatin1Char('.')))
        ++first;
    return result.mid(first, 63);
}

void Set(const QString& requested)
{
    const QString name = Sanitized(requested);
    if (name.isEmpty())
        return;
    WriteWholeFile(SysRoot::Path("/etc/hostname"), name.toLatin1());
    Command command;
    command.program = QStringLiteral("/bin/hostname");
    command.arguments = QStringList{name};
    CommandRunner::Instance().Run(command);
}

} // namespace HostName
