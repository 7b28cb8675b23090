#pragma once

#include <QString>
#include <QStringList>

// The storage media as the system's mount script lays them out in "/media": the internal
// storage behind the link "internal", a stick in the back socket behind "usbback" and one
// in the front socket behind the entries named "usbfront*". Each link leads to the mount
// point "/media/<kernel name of the device>". Paths here are platform paths (resolved
// under the root when used) unless a function says otherwise.
namespace Media {

extern const char* const INTERNAL;            // "/media/internal"
extern const char* const BACK_STICK;          // "/media/usbback"
extern const char* const FRONT_STICK_PREFIX;  // "/media/usbfront"
extern const char* const FRONT_STICK_PATTERN; // "usbfront*"

// "/media" entries whose names match one of `patterns`: folders, links to folders
// included, in the order the folder lists them.
QStringList Entries(const QStringList& patterns);

// The first entry named like the front stick; empty when there is none.
QString FrontStick();

// The real path (under the root) a link leads to, one level deep; empty when `path` is
// not a link. An absolute link text is a platform path and is resolved under the root.
QString LinkTarget(const QString& path);

// `path` is a link whose target exists.
bool IsMounted(const QString& path);

// A kernel device name: a lower-case letter followed by lower-case letters and digits.
bool IsKernelName(const QString& name);

// "/dev/" and the kernel name of the device behind a media link: the last component of
// its target. Empty when the link or its target does not exist, or the name is no
// kernel name (it goes to system programs).
QString DevicePath(const QString& link);

} // namespace Media
