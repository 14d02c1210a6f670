#pragma once

#include "platform/file_probe.h"

#include <QString>
#include <QStringList>
#include <array>
#include <dirent.h>
#include <optional>
#include <vector>

// Reading one folder for the scan: its entries in the file system's own order, which of them
// are folders, and which are existing files that match a pattern.
namespace AddFolder {

// A folder's entries, read straight from the file system in its own order, a buffer at a time.
// Opening never waits (a FIFO put where the folder was is not a folder and does not open).
// Unlike opendir it allocates nothing and asks nothing of the folder beyond opening and reading
// it: the scan opens one for every folder of a tree.
class FolderReader {
public:
    explicit FolderReader(const QString &folder);
    ~FolderReader();
    FolderReader(const FolderReader &) = delete;
    FolderReader &operator=(const FolderReader &) = delete;

    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    // The errno of the open, or of the last read that ended the listing (0 at a clean end).
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] int fd() const { return fd_; }

    // The next entry other than "." and "..", or nullptr at the end (error() tells why). It
    // stays valid until the next call.
    const dirent *next();

private:
    int fd_ = -1;
    int error_ = 0;
    // The entries of the last read, and where the next one starts.
    alignas(dirent) std::array<char, 16384> buffer_;
    qsizetype filled_ = 0;
    qsizetype at_ = 0;
};

// Whether an entry of an open folder is a folder (a symbolic link that leads to one included),
// and what the entry leads to, which identifies the folder.
struct EntryKind {
    bool isFolder = false;
    bool isLink = false;
    // The entry was looked at through its links (it may be a folder: a folder entry, a link or
    // an entry of unknown type), and `target` is what that look found.
    bool lookedAt = false;
    FileProbe::NodeStatus target;
};
[[nodiscard]] EntryKind ExamineEntry(int folderFd, const dirent *entry);

// One file of a folder listing, and whether it is a hidden file that is not read-only.
struct FileEntry {
    QString name;
    bool hiddenWritable = false;
};

// An entry of an open folder as a file of its listing: an existing regular file (probed as
// IsExistingFile probes a path, relative to the open folder) whose name may be listed for the
// pattern; nothing for any other entry. `target` is what the entry leads to when ExamineEntry
// has looked already (a link or an entry of unknown type), so that it is not looked at twice.
[[nodiscard]] std::optional<FileEntry> ListedFile(int folderFd, const dirent *entry,
                                                  const QString &pattern,
                                                  const FileProbe::NodeStatus *target = nullptr);

// The existing regular files of a folder (given with a trailing "/") whose names may be listed
// for the pattern (ListedFile). Empty when the folder cannot be opened.
[[nodiscard]] std::vector<FileEntry> ListFileEntries(const QString &folder, const QString &pattern);

// Names of the existing files of one folder that match the pattern, hidden ones included,
// folders excluded, in the file system's own order. Names that are not valid UTF-8, or that
// hold the stored playlist's separator, cannot be carried by the playlist's texts and found
// again: they are left out (and so are the folders whose names hold the separator, from a scan).
[[nodiscard]] QStringList ListFiles(const QString &folder, const QString &pattern);

// True when the path opens as an existing regular file. Opens without access (O_PATH), so a
// FIFO, device or socket never blocks; folders and those give false.
[[nodiscard]] bool IsExistingFile(const QString &path);

} // namespace AddFolder
