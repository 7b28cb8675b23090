/*
 * Turns absolute platform paths into paths under one process-wide root string, taken from the
 * environment at first use and replaceable through SetRoot. Path cleans its argument with
 * Normalize before the root goes in front, so ".." parts are gone by the time the two are joined.
 * An empty root makes the result equal the cleaned path, and IsDevice tests for just that.
 */
#include "platform/sysroot.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <vector>

namespace SysRoot {
namespace {

std::string StripTrailingSlashes(std::string root)
{
    // "/" shrinks to an empty string, so it selects the device as an unset variable does.
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root;
}

std::string& RootStorage()
{
    static std::string root = [] {
        const char* env = std::getenv("PRINTER_ROOT");
        return StripTrailingSlashes(env ? env : "");
    }();
    return root;
}

QString CanonicalOrClean(const QString& path)
{
    // canonicalFilePath() is empty for a path that does not exist; that path is then cleaned by
    // its text alone, links unresolved.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

const std::string& Root() { return RootStorage(); }

bool IsDevice() { return Root().empty(); }

void SetRoot(const std::string& root) { RootStorage() = StripTrailingSlashes(root); }

std::string Normalize(const std::string& absolute)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= absolute.size()) {
        size_t next = absolute.find('/', pos);
        if (next == std::string::npos)
            next = absolute.size();
        const std::string part = absolute.substr(pos, next - pos);
        if (part == "..") {
            // "/a/../../b" gives "/b": the second ".." finds no part left to remove.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = next + 1;
    }
    std::string clean;
    for (const std::string& part : parts)
        clean += "/" + part;
    return clean.empty() ? "/" : clean;
}

std::string Path(const std::string& absolute)
{
    const std::string clean = Normalize(absolute);
    if (IsDevice())
        return clean;
    return clean == "/" ? Root() : Root() + clean;
}

QString Path(const QString& absolute)
{
    return QString::fromStdString(Path(absolute.toStdString()));
}

bool IsInside(const QString& path, const QString& folder)
{
    const QString base = CanonicalOrClean(folder);
    const QString target = CanonicalOrClean(path);
    // The added slash keeps "/media/usb10" from counting as inside "/media/usb1".
    return target == base || target.startsWith(base.endsWith('/') ? base : base + '/');
}

QString AppDir() { return Path("/usr/local/bin"); }

} // namespace SysRoot
