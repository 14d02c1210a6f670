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

QString withoutTrailingSeparator(const QString &entry)
{
    return entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry;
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
        const EntryKind kind = ExamineEntry(reader.fd(), entry);
        if (!kind.isFolder) {
            continue;
        }
        if (!letMessagesRun()) {
            return Listing::Done;
        }
        const std::optional<QString> name = DecodeName(entry->d_name);
        if (!name || !IsUsableFolderName(*name)) {
            continue;
        }
        if (!claimed_.emplace(kind.target.device, kind.target.inode).second) {
            continue; // reached before: a link back up the tree, or a second way in
        }
        const QString child = folder + *name + QLatin1Char('/');
        knownAttributes_.insert(child,
                                AttributesFromMetadata(QByteArray(entry->d_name), kind.isLink, true,
                                                       static_cast<unsigned>(kind.target.mode)));
        fresh.append(child);
    }
    return reader.error() == 0 ? Listing::Done : Listing::Failed;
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
        if (!IsFolderAttribute(attributes) || folder.size() >= longNameLimit) {
            continue;
        }
        if (!letMessagesRun()) {
            return;
        }
        if (!MayEnterFolder(folder, attributes)) {
            continue;
        }
        const Listing listing = appendSubFolders(folder, fresh);
        if (listing == Listing::Refused || listing == Listing::NotFound) {
            dropFolder(list, folder, i);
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
            if (!IsAddedFile(file.name, file.hiddenWritable)) {
                continue;
            }
            if (std::optional<QString> path = PlaylistPath(prefix, file.name)) {
                paths.append(std::move(*path));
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
