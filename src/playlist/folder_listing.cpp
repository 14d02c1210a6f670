#include "playlist/folder_listing.h"

#include "platform/file_attributes.h"
#include "playlist/scan_filters.h"

#include <QFile>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <unistd.h>

namespace AddFolder {

namespace {

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A symbolic link by the entry's type, or by asking when the folder's file system does not
// give the type.
bool isLinkEntry(int folderFd, const dirent *entry)
{
    if (entry->d_type != DT_UNKNOWN) {
        return entry->d_type == DT_LNK;
    }
    return FileProbe::StatusIn(folderFd, entry->d_name, FileProbe::Links::Stay).isSymbolicLink();
}

} // namespace

// The entries that getdents64 gives are read as dirent, which is the same record here.
static_assert(sizeof(dirent) == sizeof(dirent64) &&
              offsetof(dirent, d_reclen) == offsetof(dirent64, d_reclen) &&
              offsetof(dirent, d_type) == offsetof(dirent64, d_type) &&
              offsetof(dirent, d_name) == offsetof(dirent64, d_name));

FolderReader::FolderReader(const QString &folder)
    : fd_(::open(QFile::encodeName(folder).constData(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK))
{
    if (fd_ < 0) {
        error_ = errno;
    }
}

FolderReader::~FolderReader()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

const dirent *FolderReader::next()
{
    for (;;) {
        if (at_ >= filled_) {
            const ssize_t read = ::getdents64(fd_, buffer_.data(), buffer_.size());
            if (read <= 0) {
                error_ = read < 0 ? errno : 0;
                filled_ = at_ = 0;
                return nullptr;
            }
            filled_ = read;
            at_ = 0;
        }
        const auto *entry = reinterpret_cast<const dirent *>(buffer_.data() + at_);
        at_ += entry->d_reclen;
        if (!isDotOrDotDot(entry->d_name)) {
            return entry;
        }
    }
}

EntryKind ExamineEntry(int folderFd, const dirent *entry)
{
    EntryKind kind;
    if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
        return kind;
    }
    kind.lookedAt = true;
    kind.target = FileProbe::StatusIn(folderFd, entry->d_name, FileProbe::Links::Follow);
    kind.isFolder = kind.target.isFolder();
    if (!kind.isFolder) {
        return kind;
    }
    kind.isLink = isLinkEntry(folderFd, entry);
    return kind;
}

std::optional<FileEntry> ListedFile(int folderFd, const dirent *entry, const QString &pattern,
                                    const FileProbe::NodeStatus *target)
{
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) {
        return std::nullopt;
    }
    std::optional<QString> name = DecodeName(entry->d_name);
    if (!name || !IsListedFileName(*name, pattern)) {
        return std::nullopt;
    }
    std::optional<FileProbe::NodeStatus> file;
    if (target == nullptr) {
        file = FileProbe::OpensAsRegularFile(folderFd, entry->d_name);
    } else if (target->isRegularFile()) {
        file = *target;
    }
    if (!file) {
        return std::nullopt;
    }
    // Only a hidden name can have the attribute value hidden + archive.
    if (entry->d_name[0] != '.') {
        return FileEntry{std::move(*name), false};
    }
    const int attributes =
        AttributesFromMetadata(QByteArray(entry->d_name), isLinkEntry(folderFd, entry), true,
                               static_cast<unsigned>(file->mode));
    return FileEntry{std::move(*name), IsHiddenWritableFile(attributes)};
}

std::vector<FileEntry> ListFileEntries(const QString &folder, const QString &pattern)
{
    std::vector<FileEntry> entries;
    FolderReader reader(folder);
    if (!reader.isOpen()) {
        return entries;
    }
    while (const dirent *entry = reader.next()) {
        if (std::optional<FileEntry> file = ListedFile(reader.fd(), entry, pattern)) {
            entries.push_back(std::move(*file));
        }
    }
    return entries;
}

QStringList ListFiles(const QString &folder, const QString &pattern)
{
    QString prefix = folder;
    if (!prefix.endsWith(QLatin1Char('/'))) {
        prefix.append(QLatin1Char('/'));
    }
    QStringList names;
    for (FileEntry &file : ListFileEntries(prefix, pattern)) {
        names.append(std::move(file.name));
    }
    return names;
}

bool IsExistingFile(const QString &path)
{
    return !path.isEmpty() &&
           FileProbe::OpensAsRegularFile(AT_FDCWD, QFile::encodeName(path).constData());
}

} // namespace AddFolder
