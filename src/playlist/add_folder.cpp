#include "playlist/add_folder.h"

#include "app/main_helpers.h"
#include "playlist/stored_playlist.h"
#include "core/error_report.h"
#include "platform/file_attributes.h"
#include "platform/file_dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QStringDecoder>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace AddFolder {

namespace {

// Attribute values of protected system folders (hidden + system + directory) and of folder
// junctions (the same plus reparse point): never entered, unless a drive root.
constexpr int protectedFolder =
    FileAttribute::hidden | FileAttribute::system | FileAttribute::directory;
constexpr int protectedJunction = protectedFolder | FileAttribute::reparsePoint;
// Hidden + archive: a hidden file that is not read-only, such as an editor's or the system's
// own bookkeeping file. The scan leaves those out.
constexpr int hiddenWritableFile = FileAttribute::hidden | FileAttribute::archive;

QString startFolder; // NOLINT: the browser's preselection, kept by the module

struct DirCloser {
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// A folder's entries, read straight from the file system in its own order.
class FolderReader {
public:
    explicit FolderReader(const QString &folder)
    {
        const int fd = ::open(QFile::encodeName(folder).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        dir_.reset(::fdopendir(fd));
        if (!dir_) {
            error_ = errno;
            ::close(fd);
        }
    }

    [[nodiscard]] bool isOpen() const { return dir_ != nullptr; }
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] int fd() const { return ::dirfd(dir_.get()); }

    // The next entry other than "." and "..", or nullptr at the end (error() tells why).
    const dirent *next()
    {
        for (;;) {
            errno = 0;
            const dirent *entry = ::readdir(dir_.get());
            if (entry == nullptr) {
                error_ = errno;
                return nullptr;
            }
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            return entry;
        }
    }

private:
    DirHandle dir_;
    int error_ = 0;
};

// A name as text, or nothing when its bytes are not valid UTF-8: such a name could not be
// carried by a playlist text and found again.
std::optional<QString> decodeName(const char *bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder.decode(QByteArrayView(bytes));
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return name;
}

// Whether an entry is a folder (a symbolic link that leads to one included), with its identity.
struct EntryKind {
    bool isFolder = false;
    bool isLink = false;
    struct stat target {};
};

EntryKind examineEntry(int folderFd, const dirent *entry)
{
    EntryKind kind;
    if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
        return kind;
    }
    if (::fstatat(folderFd, entry->d_name, &kind.target, 0) != 0) {
        return kind;
    }
    kind.isFolder = S_ISDIR(kind.target.st_mode);
    kind.isLink = entry->d_type == DT_LNK;
    if (kind.isFolder && entry->d_type == DT_UNKNOWN) {
        struct stat own {};
        kind.isLink = ::fstatat(folderFd, entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISLNK(own.st_mode);
    }
    return kind;
}

// One file of a folder listing, and whether it is a hidden file that is not read-only
// (attribute value hidden + archive), which the scan leaves out.
struct FileEntry {
    QString name;
    bool hiddenWritable = false;
};

// The probe of IsExistingFile: the name, looked up in the folder dirFd (or as a path with
// AT_FDCWD), opens without access (O_PATH) as an existing regular file, through any symbolic
// link. Nothing is read, so a FIFO or device never blocks; a file in a folder that can be
// listed but not entered does not open. Gives the file's metadata when it opens.
std::optional<struct stat> probeExistingFile(int dirFd, const char *name)
{
    const int fd = ::openat(dirFd, name, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular) {
        return std::nullopt;
    }
    return info;
}

// The existing regular files of a folder that match the pattern: every name is probed as
// IsExistingFile probes a path, relative to the open folder.
std::vector<FileEntry> listFileEntries(const QString &folder, const QString &pattern)
{
    std::vector<FileEntry> entries;
    FolderReader reader(folder);
    if (!reader.isOpen()) {
        return entries;
    }
    entries.reserve(100);
    while (const dirent *entry = reader.next()) {
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
            continue;
        }
        const std::optional<QString> name = decodeName(entry->d_name);
        if (!name || !CanBeStoredInPlaylist(*name) || !MatchesFilePattern(*name, pattern)) {
            continue;
        }
        const std::optional<struct stat> target = probeExistingFile(reader.fd(), entry->d_name);
        if (!target) {
            continue;
        }
        // Only a hidden name can have the attribute value hidden + archive.
        if (entry->d_name[0] != '.') {
            entries.push_back({*name, false});
            continue;
        }
        bool isLink = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat own {};
            isLink = ::fstatat(reader.fd(), entry->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISLNK(own.st_mode);
        }
        const int attributes = AttributesFromMetadata(QByteArray(entry->d_name), isLink, true,
                                                      static_cast<unsigned>(target->st_mode));
        entries.push_back({*name, attributes == hiddenWritableFile});
    }
    return entries;
}

// Folds doubled separators; most paths have none, and those come back as they are.
QString collapsed(const QString &path)
{
    return path.contains(QLatin1String("//")) ? CollapseBackslashes(path) : path;
}

bool isFolderAttribute(const std::optional<int> &attributes)
{
    return attributes.has_value() && (*attributes & FileAttribute::directory) != 0;
}

bool mayEnter(const QString &folder, const std::optional<int> &attributes)
{
    if (IsRootFolder(folder)) {
        return true;
    }
    return !attributes || (*attributes != protectedFolder && *attributes != protectedJunction);
}

QString withoutTrailingSeparator(const QString &entry)
{
    return entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry;
}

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

FolderScan::FolderScan(ScanHooks hooks)
    : hooks_(std::move(hooks))
{
}

bool FolderScan::letMessagesRun()
{
    if (hooks_.letMessagesRun) {
        hooks_.letMessagesRun();
    }
    // Once asked, the scan stays stopped: every level of it returns.
    if (!stopped_ && hooks_.stopRequested) {
        stopped_ = hooks_.stopRequested();
    }
    return !stopped_;
}

bool FolderScan::claim(const QString &folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
        return false;
    }
    return claimed_.emplace(info.st_dev, info.st_ino).second;
}

std::optional<int> FolderScan::folderAttributes(const QString &folder) const
{
    const auto known = knownAttributes_.constFind(folder);
    if (known != knownAttributes_.constEnd()) {
        return *known;
    }
    return GetFileAttributes(folder);
}

FolderScan::Listing FolderScan::appendSubFolders(const QString &folder, FolderList &fresh)
{
    FolderReader reader(folder);
    if (!reader.isOpen()) {
        switch (reader.error()) {
        case EACCES:
        case EPERM:
            return Listing::Refused;
        case ENOENT:
        case ENOTDIR:
            return Listing::NotFound;
        default:
            return Listing::Failed;
        }
    }
    while (const dirent *entry = reader.next()) {
        const EntryKind kind = examineEntry(reader.fd(), entry);
        if (!kind.isFolder) {
            continue;
        }
        if (!letMessagesRun()) {
            return Listing::Done;
        }
        const std::optional<QString> name = decodeName(entry->d_name);
        // Every file below a folder whose name holds the list's separator would be left out.
        if (!name || name->size() >= longNameLimit || HasUnusableChars(*name) ||
            name->contains(QLatin1Char('?')) || !CanBeStoredInPlaylist(*name)) {
            continue;
        }
        if (!claimed_.emplace(kind.target.st_dev, kind.target.st_ino).second) {
            continue; // reached before: a link back up the tree, or a second way in
        }
        const QString child = folder + *name + QLatin1Char('/');
        knownAttributes_.insert(child,
                                AttributesFromMetadata(QByteArray(entry->d_name), kind.isLink, true,
                                                       static_cast<unsigned>(kind.target.st_mode)));
        fresh.append(child);
    }
    return reader.error() == 0 ? Listing::Done : Listing::Failed;
}

void FolderScan::GetSubDirectories2016(FolderList &list, bool recursive)
{
    ErrorReport report(*hooks_.messages, modules::addFolder,
                       QStringLiteral("GetSubDirectories2016"));
    FolderList fresh;
    // The folders of the deeper levels were claimed as they were found.
    if (depth_ == 0) {
        report.at(100, [&] {
            for (const QString &folder : std::as_const(list)) {
                claim(folder);
            }
        });
    }
    for (qsizetype i = 0; i < list.size() && !stopped_; ++i) {
        const QString folder = list.at(i);
        const std::optional<int> attributes = folderAttributes(folder);
        if (!isFolderAttribute(attributes) || folder.size() >= longNameLimit) {
            continue;
        }
        if (!letMessagesRun()) {
            return;
        }
        if (!mayEnter(folder, attributes)) {
            continue;
        }
        const Listing listing = appendSubFolders(folder, fresh);
        if (listing == Listing::Refused || listing == Listing::NotFound) {
            const qsizetype at = list.indexOf(folder);
            list.removeAt(at);
            if (at <= i) {
                --i;
            }
        }
    }
    if (stopped_) {
        return;
    }
    if (recursive && !fresh.isEmpty()) {
        report.at(104, [&] {
            ++depth_;
            const auto leave = qScopeGuard([this] { --depth_; });
            GetSubDirectories2016(fresh, true);
        });
    }
    for (const QString &folder : std::as_const(fresh)) {
        if (stopped_) {
            return;
        }
        report.at(106, [&] {
            const std::optional<int> attributes = folderAttributes(folder);
            if (!isFolderAttribute(attributes)) {
                return;
            }
            if (!letMessagesRun()) {
                return;
            }
            if (mayEnter(folder, attributes)) {
                list.append(folder);
            }
        });
    }
}

void FolderScan::AddFolderFiles(const FolderList &list, const QString &pattern)
{
    for (const QString &entry : list) {
        if (stopped_) {
            return;
        }
        const QString folder = withoutTrailingSeparator(entry);
        const QString prefix = folder + QLatin1Char('/');
        QStringList paths;
        for (const FileEntry &file : listFileEntries(prefix, pattern)) {
            if (file.name.startsWith(QLatin1Char('~')) || file.hiddenWritable) {
                continue;
            }
            // The chosen folder's own path may hold the separator too.
            QString path = collapsed(prefix + file.name);
            if (CanBeStoredInPlaylist(path)) {
                paths.append(std::move(path));
            }
        }
        if (!paths.isEmpty() && hooks_.addEntries) {
            hooks_.addEntries(paths);
            // Lets the list repaint as it fills.
            letMessagesRun();
        }
    }
}

void ScanFolderTree(const QString &folder, const QString &pattern, const ScanHooks &hooks)
{
    FolderScan scan(hooks);
    FolderList list{folder + QLatin1Char('/')};
    scan.GetSubDirectories2016(list, true);
    if (!scan.Stopped()) {
        scan.AddFolderFiles(list, pattern);
    }
}

QStringList ListFiles(const QString &folder, const QString &pattern)
{
    QString prefix = folder;
    if (!prefix.endsWith(QLatin1Char('/'))) {
        prefix.append(QLatin1Char('/'));
    }
    QStringList names;
    for (FileEntry &file : listFileEntries(prefix, pattern)) {
        names.append(std::move(file.name));
    }
    return names;
}

bool IsExistingFile(const QString &path)
{
    return !path.isEmpty() && probeExistingFile(AT_FDCWD, QFile::encodeName(path).constData());
}

bool HasUnusableChars(const QString &name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const char16_t code = c.unicode();
        if (code < 32 || (code >= 127 && code <= 159) || code == u'?') {
            return true;
        }
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            return true;
        }
    }
    return false;
}

bool MatchesFilePattern(const QString &name, const QString &pattern)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
        return true;
    }
    return matchFrom(name, pattern);
}

QString BrowseForFolder(FileDialogs &dialogs, QWidget *owner, const QString &title,
                        const QString &startFolderPath)
{
    startFolder = startFolderPath;
    QString chosen = dialogs.existingFolder(owner, title, startFolder);
    const qsizetype nul = chosen.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        chosen.truncate(nul);
    }
    return chosen;
}

const QString &BrowseStartFolder()
{
    return startFolder;
}

std::function<void()> ThrottledMessageLoop(int minimumIntervalMs)
{
    // The first turn runs at once, so a scan is responsive from its first folder on.
    auto clock = std::make_shared<QElapsedTimer>();
    return [clock, minimumIntervalMs] {
        if (!clock->isValid() || clock->elapsed() >= minimumIntervalMs) {
            QCoreApplication::processEvents();
            clock->start();
        }
    };
}

} // namespace AddFolder
