#include "playlist/scan_filters.h"

#include "core/helpers.h"
#include "core/track_paths.h"
#include "platform/file_attributes.h"
#include "playlist/stored_playlist.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace AddFolder {

namespace {

// Attribute values of protected system folders (hidden + system + directory) and of folder
// junctions (the same plus reparse point): never entered, unless a drive root.
constexpr int protectedFolder =
    FileAttribute::hidden | FileAttribute::system | FileAttribute::directory;
constexpr int protectedJunction = protectedFolder | FileAttribute::reparsePoint;
// Hidden + archive: a hidden file that is not read-only. The scan leaves those out.
constexpr int hiddenWritableFile = FileAttribute::hidden | FileAttribute::archive;

bool sameFolding(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

bool matchFrom(QStringView name, QStringView pattern)
{
    // Iterative wildcard match with one back-tracking point for the last "*".
    qsizetype n = 0;
    qsizetype p = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || sameFolding(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

bool HasUnusableChars(const QString &name)
{
    return name.contains(QLatin1Char('?')) || HasControlChars(name);
}

bool MatchesFilePattern(const QString &name, const QString &pattern)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
        return true;
    }
    return matchFrom(name, pattern);
}

std::optional<QString> DecodeName(const char *bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder.decode(QByteArrayView(bytes));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return name;
}

bool IsListedFileName(const QString &name, const QString &pattern)
{
    return CanBeStoredInPlaylist(name) && MatchesFilePattern(name, pattern);
}

bool IsAddedFile(const QString &name, bool hiddenWritable)
{
    return !name.startsWith(QLatin1Char('~')) && !hiddenWritable;
}

bool IsHiddenWritableFile(int attributes)
{
    return attributes == hiddenWritableFile;
}

std::optional<QString> PlaylistPath(const QString &prefix, const QString &name)
{
    // Sized exactly: the list keeps every path for as long as it holds the entry, and a path
    // grown by appending would keep room for about as many characters again.
    QString path;
    path.reserve(prefix.size() + name.size());
    path.append(prefix).append(name);
    // Most paths have no doubled separator, and those come back as they are.
    if (path.contains(QLatin1String("//"))) {
        path = CollapseBackslashes(path);
    }
    if (!CanBeStoredInPlaylist(path)) {
        return std::nullopt;
    }
    return path;
}

bool IsUsableFolderName(const QString &name)
{
    return name.size() < longNameLimit && !HasUnusableChars(name) &&
           !name.contains(QLatin1Char('?')) && CanBeStoredInPlaylist(name);
}

bool IsFolderAttribute(const std::optional<int> &attributes)
{
    return attributes.has_value() && (*attributes & FileAttribute::directory) != 0;
}

bool MayEnterFolder(const QString &folder, const std::optional<int> &attributes)
{
    if (IsRootFolder(folder)) {
        return true;
    }
    return !attributes || (*attributes != protectedFolder && *attributes != protectedJunction);
}

} // namespace AddFolder
