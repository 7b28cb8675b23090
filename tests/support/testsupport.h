#pragma once

#include <QByteArray>
#include <QString>

// Every test program runs under a fresh platform root of its own, made before main
// and removed at exit, so nothing a test does can reach the machine's own files.
namespace TestSupport {

QString Root();

// Writes `bytes` to the platform path `absolute` under the root, making its folders.
void WriteRootFile(const QString& absolute, const QByteArray& bytes);
QByteArray ReadRootFile(const QString& absolute);

// Makes an executable shell script at the platform path `absolute` under the root.
void WriteRootScript(const QString& absolute, const QByteArray& body);

} // namespace TestSupport
