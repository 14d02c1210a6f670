#include "platform/file_attributes.h"

#include "platform/file_probe.h"

#include <QFile>
#include <sys/stat.h>

namespace {

// The last component of a path, ignoring trailing separators ("a/.b/" gives ".b").
QByteArray lastComponent(const QByteArray &path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == '/') {
        --end;
    }
    const qsizetype slash = path.lastIndexOf('/', end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

} // namespace

int AttributesFromMetadata(const QByteArray &name, bool isLink, bool targetKnown,
                           unsigned targetMode)
{
    int attributes = 0;
    if (isLink) {
        attributes |= FileAttribute::reparsePoint;
    }
    if (name.startsWith('.') && name != "." && name != "..") {
        attributes |= FileAttribute::hidden;
    }
    if (targetKnown) {
        if (S_ISDIR(targetMode)) {
            attributes |= FileAttribute::directory;
        } else if (S_ISREG(targetMode)) {
            attributes |= FileAttribute::archive;
        }
        if ((targetMode & S_IWUSR) == 0) {
            attributes |= FileAttribute::readOnly;
        }
    }
    return attributes;
}

std::optional<int> GetFileAttributesBytes(const QByteArray &path)
{
    if (path.isEmpty()) {
        return std::nullopt;
    }
    const FileProbe::NodeStatus own = FileProbe::OwnStatusOf(path);
    if (!own.exists()) {
        return std::nullopt;
    }
    const bool isLink = own.isSymbolicLink();
    const FileProbe::NodeStatus target = isLink ? FileProbe::StatusOfBytes(path) : own;
    return AttributesFromMetadata(lastComponent(path), isLink, target.exists(),
                                  static_cast<unsigned>(target.mode));
}

std::optional<int> GetFileAttributes(const QString &path)
{
    return GetFileAttributesBytes(QFile::encodeName(path));
}

bool IsRootFolder(const QString &path)
{
    if (path.isEmpty()) {
        return false;
    }
    for (const QChar c : path) {
        if (c != QLatin1Char('/')) {
            return false;
        }
    }
    return true;
}
