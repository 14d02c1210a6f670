#pragma once

#include <QString>
#include <functional>
#include <sys/types.h>

// Nodes that are not regular files, for tests of what the program does when it meets one
// where it expects a file of its own.

// A character device of the test's own in the folder, with the numbers of a system device
// ("/dev/null", "/dev/zero"), so that a program that wrongly replaced it would harm nothing of
// the system. Empty when the system does not let the test make device nodes.
[[nodiscard]] QString MakeOwnDeviceNode(const QString &folder, const char *systemDevice);

// A FIFO of the test's own at the path; false when it could not be made.
[[nodiscard]] bool MakeFifo(const QString &path);

// Puts a node that is not a regular file at the path: "FIFO", a link to a FIFO; "device", a
// link to a device of the test's own with the numbers of systemDevice; "folder", a folder. The
// nodes are made in nodesFolder. Gives the node the path leads to (the path itself for the
// folder); empty when none could be made (for a device: the system does not let the test).
[[nodiscard]] QString PutOtherNodeAt(const QString &path, const QString &kind,
                                     const QString &nodesFolder,
                                     const char *systemDevice = "/dev/null");

// What identifies a node: a node replaced by another differs in one of these.
struct NodeIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    dev_t represents = 0;
    bool operator==(const NodeIdentity &) const = default;
};
// The identity of the node the path leads to (through links); all zero when there is none.
[[nodiscard]] NodeIdentity IdentityOf(const QString &path);

// Runs the work on a thread of its own and waits for it, at most timeoutMs. Work that waits
// on the FIFO (opened for reading, for a writer that never comes) is let go by opening the
// FIFO for writing, so that the test fails instead of hanging. True when in time.
[[nodiscard]] bool FinishesWithin(int timeoutMs, const QString &fifo,
                                  const std::function<void()> &work);
