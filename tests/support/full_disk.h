#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of the test's own, mounted on a temporary folder for as long as the
// object lives, which the test fills up: a settings folder on a full disk, without touching
// any disk of the machine. Mounting needs the administrator's rights; where the system
// refuses, mounted() is false and problem() says why (the test skips).
class FullDisk {
public:
    // How the full disk refuses a file that grows.
    enum class Refuses {
        // At once: every write that needs room fails (a tmpfs of its own).
        Writes,
        // Only on the way to the storage: writes are taken into the cache, and the sync fails
        // (an ext4 file system whose storage, a file on a tmpfs, cannot grow), as on a network
        // folder or a thinly provisioned disk.
        Syncs,
    };

    explicit FullDisk(Refuses refuses = Refuses::Writes);
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] const QString &problem() const { return problem_; }
    // The folder on the small file system.
    [[nodiscard]] QString path() const { return folder_.filePath(QStringLiteral("disk")); }
    [[nodiscard]] QString filePath(const QString &name) const;

    // Takes every byte left: afterwards no file can grow by a block. False when it could not.
    [[nodiscard]] bool fill();
    // Gives the room back.
    [[nodiscard]] bool makeRoom();

private:
    [[nodiscard]] QString storage() const { return folder_.filePath(QStringLiteral("storage")); }
    [[nodiscard]] QString fillerPath() const;
    bool mountTmpfs(const QString &where, qint64 bytes);
    bool mountImage();

    QTemporaryDir folder_;
    Refuses refuses_;
    bool mounted_ = false;
    bool storageMounted_ = false;
    QString problem_;
};
