#include "app/stored_playlist_prefetch.h"

#include "app/store_files.h"
#include "platform/file_probe.h"

#include <QFile>
#include <QThread>
#include <new>
#include <utility>

namespace {

StoredPlaylistPrefetch::FileVersion versionOf(const FileProbe::NodeStatus &status)
{
    return {status.device, status.inode, status.size, status.modifiedSeconds,
            status.modifiedNanoseconds};
}

} // namespace

StoredPlaylistPrefetch::StoredPlaylistPrefetch(QString listFileName,
                                               std::function<void()> afterTakingIn)
    : fileName_(std::move(listFileName))
{
    // The toolkit takes the first thread that makes one of its objects for its main thread
    // while that thread lasts. The reading thread makes its file objects while the program's
    // start goes on: the thread that starts it claims the toolkit first, so that its
    // application object is made in the toolkit's main thread.
    static_cast<void>(QThread::currentThread());
    reader_ = std::thread([this, afterTakingIn = std::move(afterTakingIn)] {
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
            // Read, not mapped: a mapped file that something cuts short in place meanwhile kills
            // the process when the split reaches the pages that are gone. What is read is
            // whatever the file held; a file changed since is read again when asked for. Split
            // as it comes in, a block at a time: the entries are all that is ever held of it.
            StoredPlaylistSplitter splitter;
            QString problem;
            bool firstBlock = true;
            const bool read = ReadStoreFileInBlocks(*list.file, problem, [&](QByteArrayView block) {
                if (std::exchange(firstBlock, false) && afterTakingIn) {
                    afterTakingIn();
                }
                splitter.take(block);
                return !abandoned_.load(std::memory_order_relaxed);
            });
            if (read && !abandoned_.load(std::memory_order_relaxed)) {
                entries_ = splitter.finish();
            }
        } catch (const std::bad_alloc &) {
            entries_.reset();
        }
    });
}

StoredPlaylistPrefetch::~StoredPlaylistPrefetch()
{
    abandoned_.store(true, std::memory_order_relaxed);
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
