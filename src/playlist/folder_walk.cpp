#include "playlist/folder_walk.h"

#include "core/error_report.h"
#include "platform/file_attributes.h"
#include "platform/file_probe.h"
#include "playlist/folder_listing.h"
#include "playlist/scan_filters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <cerrno>
#include <memory>

namespace AddFolder {

namespace {

// Found files reach the playlist in batches: every insert makes the list lay out all its rows
// again at its next repaint, so a long scan hands them over a few times a second rather than
// after every folder.
constexpr qint64 handOverIntervalMs = 100;

QString withoutTrailingSeparator(const QString &entry)
{
    return entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry;
}

// The playlist path of a listed file of the folder (prefix ends in "/"), unless the scan leaves
// the file out.
void appendAddedPath(QStringList &paths, const QString &prefix, const FileEntry &file)
{
    if (!IsAddedFile(file.name, file.hiddenWritable)) {
        return;
    }
    if (std::optional<QString> path = PlaylistPath(prefix, file.name)) {
        paths.append(std::move(*path));
    }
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
    const FileProbe::NodeStatus status = FileProbe::StatusOf(folder);
    if (!status.exists()) {
        return false;
    }
    return claimed_.emplace(status.device, status.inode).second;
}

std::optional<int> FolderScan::folderAttributes(const QString &folder) const
{
    const auto known = knownAttributes_.constFind(folder);
    if (known != knownAttributes_.constEnd()) {
        return *known;
    }
    return GetFileAttributes(folder);
}

FolderScan::Listing FolderScan::readFolder(const QString &folder, FolderList *fresh)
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
        EntryKind kind;
        if (fresh != nullptr) {
            kind = ExamineEntry(reader.fd(), entry);
            if (kind.isFolder) {
                if (!takeSubFolder(folder, entry, kind, *fresh)) {
                    return Listing::Done;
                }
                continue;
            }
        }
        if (!filePattern_) {
            continue;
        }
        const std::optional<FileEntry> file =
            ListedFile(reader.fd(), entry, *filePattern_, kind.lookedAt ? &kind.target : nullptr);
        if (file) {
            appendAddedPath(waitingPaths_, folder, *file);
        }
    }
    return reader.error() == 0 ? Listing::Done : Listing::Failed;
}

bool FolderScan::takeSubFolder(const QString &folder, const dirent *entry, const EntryKind &kind,
                               FolderList &fresh)
{
    if (!letMessagesRun()) {
        return false;
    }
    const std::optional<QString> name = DecodeName(entry->d_name);
    if (!name || !IsUsableFolderName(*name)) {
        return true;
    }
    if (!claimed_.emplace(kind.target.device, kind.target.inode).second) {
        return true; // reached before: a link back up the tree, or a second way in
    }
    const QString child = folder + *name + QLatin1Char('/');
    knownAttributes_.insert(child,
                            AttributesFromMetadata(QByteArray(entry->d_name), kind.isLink, true,
                                                   static_cast<unsigned>(kind.target.mode)));
    fresh.append(child);
    return true;
}

void FolderScan::readFilesOnly(const QString &folder, bool staysInList)
{
    if (filePattern_ && staysInList) {
        (void)readFolder(folder, nullptr);
    }
}

void FolderScan::handOver()
{
    if (waitingPaths_.isEmpty() || stopped_) {
        return;
    }
    if (hooks_.addEntries) {
        hooks_.addEntries(waitingPaths_);
    }
    waitingPaths_.clear();
    sinceHandOver_.start();
}

void FolderScan::handOverWhenDue()
{
    // The first files go at once, so the list starts filling with the first folder.
    if (!sinceHandOver_.isValid() || sinceHandOver_.elapsed() >= handOverIntervalMs) {
        handOver();
    }
}

void FolderScan::dropFolder(FolderList &list, const QString &folder, qsizetype &at)
{
    const qsizetype found = list.indexOf(folder);
    list.removeAt(found);
    if (found <= at) {
        --at;
    }
}

void FolderScan::mergeFresh(FolderList &list, const FolderList &fresh, ErrorReport &report)
{
    for (const QString &folder : fresh) {
        if (stopped_) {
            return;
        }
        report.at(106, [&] {
            const std::optional<int> attributes = folderAttributes(folder);
            if (!IsFolderAttribute(attributes)) {
                return;
            }
            if (!letMessagesRun()) {
                return;
            }
            if (MayEnterFolder(folder, attributes)) {
                list.append(folder);
            }
        });
    }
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
        const bool isFolder = IsFolderAttribute(attributes);
        // The chosen folders stay in the list whatever they are; a sub-folder stays when it is
        // a folder that may be entered (mergeFresh).
        const bool staysInList = depth_ == 0 || (isFolder && MayEnterFolder(folder, attributes));
        if (!isFolder || folder.size() >= longNameLimit) {
            readFilesOnly(folder, staysInList);
            continue;
        }
        if (!letMessagesRun()) {
            return;
        }
        if (!MayEnterFolder(folder, attributes)) {
            readFilesOnly(folder, staysInList);
            continue;
        }
        const Listing listing = readFolder(folder, &fresh);
        if (listing == Listing::Refused || listing == Listing::NotFound) {
            dropFolder(list, folder, i);
        }
        handOverWhenDue();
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
    mergeFresh(list, fresh, report);
}

void FolderScan::AddFolderFiles(const FolderList &list, const QString &pattern)
{
    for (const QString &entry : list) {
        if (stopped_) {
            return;
        }
        const QString prefix = withoutTrailingSeparator(entry) + QLatin1Char('/');
        QStringList paths;
        for (const FileEntry &file : ListFileEntries(prefix, pattern)) {
            appendAddedPath(paths, prefix, file);
        }
        if (!paths.isEmpty() && hooks_.addEntries) {
            hooks_.addEntries(paths);
            // Lets the list repaint as it fills.
            letMessagesRun();
        }
    }
}

void FolderScan::ScanTree(FolderList &list, const QString &pattern)
{
    filePattern_ = pattern;
    const auto done = qScopeGuard([this] {
        filePattern_.reset();
        waitingPaths_.clear();
    });
    GetSubDirectories2016(list, true);
    handOver();
}

void ScanFolderTree(const QString &folder, const QString &pattern, const ScanHooks &hooks)
{
    FolderScan scan(hooks);
    FolderList list{folder + QLatin1Char('/')};
    scan.ScanTree(list, pattern);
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
