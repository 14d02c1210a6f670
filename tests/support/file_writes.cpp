#include "support/file_writes.h"

#include <QFileInfo>
#include <array>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

FileWrites::FileWrites(const QString &path)
    : descriptor_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , name_(QFileInfo(path).fileName().toLocal8Bit())
{
    if (descriptor_ < 0) {
        return;
    }
    const QByteArray folder = QFileInfo(path).absolutePath().toLocal8Bit();
    if (inotify_add_watch(descriptor_, folder.constData(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

FileWrites::~FileWrites()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

int FileWrites::count()
{
    if (descriptor_ < 0) {
        return count_;
    }
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (;;) {
        const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
        if (got <= 0) {
            return count_;
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char *name = buffer.data() + at + sizeof event;
            if (event.len > 0 && name_ == QByteArray(name)) {
                // A file opened for writing and closed unchanged (a lock's open) is no write.
                if ((event.mask & IN_MODIFY) != 0) {
                    modified_ = true;
                } else if ((event.mask & IN_MOVED_TO) != 0 || ((event.mask & IN_CLOSE_WRITE) != 0 &&
                                                               std::exchange(modified_, false))) {
                    ++count_;
                }
            }
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
}
