#pragma once

#include <QString>
#include <optional>

// File attributes as the folder scan and the path helpers read them, in the bit values the
// program's filters are written against. On this system they are derived from the file's
// metadata:
//   directory     a directory, or a symbolic link that leads to one
//   hidden        the name begins with "."
//   read-only     the owner's write permission bit is clear (a property of the file itself,
//                 whoever runs the program)
//   archive       every regular file
//   system        never
//   reparse point a symbolic link
namespace FileAttribute {
inline constexpr int readOnly = 1;
inline constexpr int hidden = 2;
inline constexpr int system = 4;
inline constexpr int directory = 16;
inline constexpr int archive = 32;
inline constexpr int reparsePoint = 1024;
} // namespace FileAttribute

// The attribute value of a path, or nothing when the path cannot be examined (missing, a
// dangling name in a refused folder, an empty text). A symbolic link carries the reparse point
// together with what its target is (a dangling link is a reparse point alone). Never opens the
// file, so a FIFO or device never blocks.
[[nodiscard]] std::optional<int> GetFileAttributes(const QString &path);

// The same from the raw bytes of a path (names that are not valid UTF-8 can still be read).
[[nodiscard]] std::optional<int> GetFileAttributesBytes(const QByteArray &path);

// The attribute value of a file from its own name and metadata: used by callers that have
// already asked the file system (lstat for isLink, stat of the target for the rest).
[[nodiscard]] int AttributesFromMetadata(const QByteArray &name, bool isLink, bool targetKnown,
                                         unsigned targetMode);

// True for the top folder of the file system ("/" and any run of separators alone).
[[nodiscard]] bool IsRootFolder(const QString &path);
