#include "platform/wholefile.h"

#include <QSaveFile>

// Unbuffered: a write the disk cuts short shows in the count written. A buffered one would
// only fail on the flush at commit, which commits the cut file all the same.
bool WriteWholeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
