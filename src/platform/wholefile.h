#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at `path` by `content`: written to a file beside it, synced and then
// renamed over it, so that a power cut or a full disk leaves the old file or the new one,
// never a part. False when the content could not be written whole; the old file stays.
bool WriteWholeFile(const QString& path, const QByteArray& content);
