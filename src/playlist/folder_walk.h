#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <utility>

class ErrorReport;
class MessageBoxes;
struct dirent;

// The walk of the folder scan: the breadth-first descent through a folder tree, with the turns
// of the message loop that keep the window alive and stop the walk when the program ends. What
// it keeps and leaves is decided in scan_filters.h; one folder is read by folder_listing.h.
namespace AddFolder {

struct EntryKind;

// Ordered folder paths, each ending in "/". One list is made per scan.
using FolderList = QStringList;

// What a scan needs from its caller.
struct ScanHooks {
    // Shows GetSubDirectories2016's error report.
    MessageBoxes *messages = nullptr;
    // Lets pending window messages run once (the window repaints, other handlers may run).
    std::function<void()> letMessagesRun;
    // Appends paths to the playlist, in order, at its end.
    std::function<void(const QStringList &paths)> addEntries;
    // Asked after every turn of the message loop: true when the program is ending, which ends
    // the scan there, before the next folder or batch. What was added so far stays. Optional.
    std::function<bool()> stopRequested;
};

// One tree scan. Every folder that enters a folder list is claimed by its device and inode, so
// a folder reached a second time (through a symbolic link, a link loop or a bind mount) is
// neither listed nor scanned again.
class FolderScan {
public:
    explicit FolderScan(ScanHooks hooks);

    // Appends the usable sub-folders of every listed folder, breadth first; with recursive on,
    // all levels below. A folder whose listing is refused or that has vanished drops out of
    // the list. Other failures are reported under AddFolder.GetSubDirectories2016.
    void GetSubDirectories2016(FolderList &list, bool recursive);
    // Appends to the playlist the usable files of each listed folder that match the pattern.
    void AddFolderFiles(const FolderList &list, const QString &pattern);
    // Both steps at once, recursively: each folder is read once, for its sub-folders and its
    // files, and the files reach the playlist in the order the two steps give them (the
    // folders in the order of the finished list, a folder's files in its listing's order), a
    // few times a second as they are found. A stop leaves what was handed over so far.
    void ScanTree(FolderList &list, const QString &pattern);
    // A turn of the message loop asked the scan to stop: both steps above return at once.
    [[nodiscard]] bool Stopped() const { return stopped_; }

private:
    enum class Listing { Done, Refused, NotFound, Failed };
    // Reads a folder: its sub-folders into `fresh` (none without it) and, during ScanTree, its
    // files into the paths waiting for the playlist.
    [[nodiscard]] Listing readFolder(const QString &folder, FolderList *fresh);
    // A sub-folder entry: appended to `fresh` unless unusable or claimed before. False when a
    // turn of the message loop asked the scan to stop.
    bool takeSubFolder(const QString &folder, const dirent *entry, const EntryKind &kind,
                       FolderList &fresh);
    // During ScanTree, the files of a folder that is not entered but stays in the list.
    void readFilesOnly(const QString &folder, bool staysInList);
    // Hands the waiting paths to the playlist, now or once the interval since the last has
    // passed.
    void handOver();
    void handOverWhenDue();
    // Drops a folder whose listing was refused or that has vanished; `at` is the position
    // being visited, kept on the entry that follows.
    static void dropFolder(FolderList &list, const QString &folder, qsizetype &at);
    // Appends the sub-folders found one level down that may be entered.
    void mergeFresh(FolderList &list, const FolderList &fresh, ErrorReport &report);
    // False when the folder was claimed before (or cannot be examined).
    bool claim(const QString &folder);
    // The attribute value of a listed folder: as its listing found it, or read now.
    [[nodiscard]] std::optional<int> folderAttributes(const QString &folder) const;
    // Lets messages run; false when they asked the scan to stop.
    bool letMessagesRun();

    ScanHooks hooks_;
    std::set<std::pair<unsigned long long, unsigned long long>> claimed_;
    QHash<QString, int> knownAttributes_;
    // During ScanTree: the pattern of the files taken, and the paths found since the last
    // hand-over to the playlist.
    std::optional<QString> filePattern_;
    QStringList waitingPaths_;
    QElapsedTimer sinceHandOver_;
    // 0 in the outermost call, which claims the folders it is given.
    int depth_ = 0;
    bool stopped_ = false;
};

// Scans a folder (given without a trailing "/") and all its sub-folders and appends the
// matching files to the playlist, folder by folder, until the hooks ask it to stop.
void ScanFolderTree(const QString &folder, const QString &pattern, const ScanHooks &hooks);

// A message-loop turn for long scans: processes pending events at most once per interval, so
// the window repaints and stays responsive without a repaint for every folder.
[[nodiscard]] std::function<void()> ThrottledMessageLoop(int minimumIntervalMs = 15);

} // namespace AddFolder
