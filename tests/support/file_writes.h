#pragma once

#include <QByteArray>
#include <QString>

// Counts the writes of one file as the kernel reports them (inotify on its folder): the file
// changed in place and closed, or another file renamed over it, as an atomic store does. Only
// what happened while the object lives is counted.
class FileWrites {
public:
    explicit FileWrites(const QString &path);
    ~FileWrites();
    FileWrites(const FileWrites &) = delete;
    FileWrites &operator=(const FileWrites &) = delete;

    [[nodiscard]] bool ok() const { return descriptor_ >= 0; }
    // The writes reported so far; does not wait.
    [[nodiscard]] int count();

private:
    int descriptor_ = -1;
    QByteArray name_;
    int count_ = 0;
    // Written in place since it was last closed.
    bool modified_ = false;
};
