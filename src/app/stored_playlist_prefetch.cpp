#include "app/stored_playlist_prefetch.h"

#include "app/store_files.h"
#include "platform/file_probe.h"

#include <QFile>
#include <new>
#include <utility>

namespace {

// The file's bytes, mapped rather than copied where the file allows it: a long list is then
// split straight from the page cache, without first filling a buffer as large as the file. A
// read that fails sets the problem.
QByteArray contentsOf(QFile &file, QString &problem)
{
    const qint64 size = file.size();
    if (size > 0) {
        if (const uchar *mapped = file.map(0, size)) {
            // Valid until the file is closed, which is after the split. The store never shrinks
            // the file in place (it renames a new file over it), so the mapping stays whole.
            return QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size);
        }
    }
    return ReadStoreFile(file, problem);
}

StoredPlaylistPrefetch::FileVersion versionOf(const FileProbe::NodeStatus &status)
{
    return {status.device, status.inode, status.size, status.modifiedSeconds,
            status.modifiedNanoseconds};
}

} // namespace

StoredPlaylistPrefetch::StoredPlaylistPrefetch(QString listFileName)
    : fileName_(std::move(listFileName))
{
    reader_ = std::thread([this] {
        const OpenedStoreFile list = OpenStoreFile(fileName_);
        if (!list.file) {
            return;
        }
        const FileProbe::NodeStatus opened = FileProbe::StatusOfOpen(list.file->handle());
        if (!opened.exists()) {
            return;
        }
        versionRead_ = versionOf(opened);
        try {
            QString problem;
            const QByteArray bytes = contentsOf(*list.file, problem);
            if (problem.isEmpty()) {
                entries_ = ReadStoredPlaylistUtf8(bytes);
            }
        } catch (const std::bad_alloc &) {
            entries_.reset();
        }
    });
}

StoredPlaylistPrefetch::~StoredPlaylistPrefetch()
{
    if (reader_.joinable()) {
        reader_.join();
    }
}

std::optional<StoredPlaylistEntries> StoredPlaylistPrefetch::take()
{
    if (reader_.joinable()) {
        reader_.join();
    }
    if (!entries_) {
        return std::nullopt;
    }
    const FileProbe::NodeStatus now = FileProbe::StatusOf(fileName_);
    if (!now.exists() || !(versionOf(now) == versionRead_)) {
        entries_.reset();
    }
    return std::exchange(entries_, std::nullopt);
}
