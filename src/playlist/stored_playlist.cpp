#include "playlist/stored_playlist.h"

#include <QDir>
#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

namespace {

const QByteArray &separatorUtf8()
{
    static const QByteArray separator = storedPlaylistSeparator.toUtf8();
    return separator;
}

// The position of the first separator in text at or after from, or -1. Found by its first byte
// (memchr), then compared whole: a search that sets up a table of its own for each of a long
// list's separators costs more than the search itself.
qsizetype findSeparator(QByteArrayView text, qsizetype from)
{
    const std::string_view whole(text.data(), static_cast<std::size_t>(text.size()));
    const std::string_view separator(separatorUtf8().constData(),
                                     static_cast<std::size_t>(separatorUtf8().size()));
    const std::size_t found = whole.find(separator, static_cast<std::size_t>(from));
    return found == std::string_view::npos ? -1 : static_cast<qsizetype>(found);
}

} // namespace

QString JoinStoredPlaylist(const PackedTexts &entries)
{
    return QString::fromUtf8(JoinStoredPlaylistUtf8(entries));
}

QByteArray JoinStoredPlaylistUtf8(const PackedTexts &entries)
{
    const QByteArray &separator = separatorUtf8();
    QByteArray stored;
    stored.reserve(entries.utf8().size() + entries.size() * separator.size());
    for (qsizetype index = 0; index < entries.size(); ++index) {
        stored.append(entries.utf8At(index)).append(separator);
    }
    return stored;
}

StoredPlaylistEntries ReadStoredPlaylistUtf8(QByteArrayView stored)
{
    StoredPlaylistSplitter splitter;
    splitter.expect(stored.size());
    splitter.take(stored);
    return splitter.finish();
}

void StoredPlaylistSplitter::expect(qsizetype storedBytes)
{
    // Every entry takes a byte at least and a separator. Room that the system refuses is no
    // reason to refuse the list: it then grows as the entries come.
    try {
        read_.entries.reserve(storedBytes / (separatorUtf8().size() + 1), storedBytes);
    } catch (const std::bad_alloc &) {
        read_.entries.squeeze();
    }
}

void StoredPlaylistSplitter::take(QByteArrayView bytes)
{
    // While a piece is unfinished, only the head of the bytes, to the end of their first
    // separator, is joined to it; the rest is split where it lies, not copied.
    while (hasUnfinished() && !bytes.isEmpty()) {
        const qsizetype found = findSeparator(bytes, 0);
        const qsizetype head = found < 0 ? bytes.size() : found + separatorUtf8().size();
        takeJoined(bytes.first(head));
        bytes = bytes.sliced(head);
    }
    if (!hasUnfinished()) {
        keepUnfinished(bytes.sliced(addFinishedPieces(bytes)));
    }
}

bool StoredPlaylistSplitter::hasUnfinished() const
{
    return !unfinished_.isEmpty() || unfinishedDropped_ > 0;
}

void StoredPlaylistSplitter::takeJoined(QByteArrayView head)
{
    // The unfinished piece goes on in these bytes; a separator may begin in what was kept of it.
    QByteArray joined = std::exchange(unfinished_, QByteArray());
    joined.append(head);
    QByteArrayView text(joined);
    if (unfinishedDropped_ > 0) {
        const qsizetype found = findSeparator(text, 0);
        if (found < 0) {
            keepUnfinished(text);
            return;
        }
        addPiece({}, std::exchange(unfinishedDropped_, 0) + found);
        text = text.sliced(found + separatorUtf8().size());
    }
    keepUnfinished(text.sliced(addFinishedPieces(text)));
}

StoredPlaylistEntries StoredPlaylistSplitter::finish()
{
    // The text after the last separator (empty after a trailing one) is a piece as well.
    addPiece(unfinished_, unfinishedDropped_ + unfinished_.size());
    unfinished_.clear();
    unfinishedDropped_ = 0;
    position_ = 0;
    read_.entries.squeeze();
    return std::exchange(read_, StoredPlaylistEntries());
}

void StoredPlaylistSplitter::addPiece(QByteArrayView piece, qsizetype bytes)
{
    ++position_;
    if (bytes > longestStoredEntryBytes) {
        if (read_.overlongCount++ == 0) {
            read_.firstOverlongPosition = position_;
            read_.firstOverlongBytes = bytes;
        }
        return;
    }
    const bool blank =
        std::all_of(piece.cbegin(), piece.cend(), [](char byte) { return byte == ' '; });
    if (!blank) {
        addEntry(piece);
    }
}

void StoredPlaylistSplitter::addEntry(QByteArrayView piece)
{
    // Held as the bytes that encoding its decoded text gives: the piece itself, unless decoding
    // changes it.
    static constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    if (piece.isValidUtf8() && !piece.startsWith(byteOrderMark)) {
        read_.entries.appendUtf8(piece);
    } else {
        read_.entries.append(QString::fromUtf8(piece));
    }
}

qsizetype StoredPlaylistSplitter::addFinishedPieces(QByteArrayView text)
{
    qsizetype start = 0;
    for (qsizetype found = findSeparator(text, 0); found >= 0; found = findSeparator(text, start)) {
        addPiece(text.sliced(start, found - start), found - start);
        start = found + separatorUtf8().size();
    }
    return start;
}

void StoredPlaylistSplitter::keepUnfinished(QByteArrayView rest)
{
    // The rest may end in the first bytes of the separator that ends the piece.
    const qsizetype separatorStart = separatorUtf8().size() - 1;
    if (unfinishedDropped_ + rest.size() <= longestStoredEntryBytes + separatorStart) {
        unfinished_ = rest.toByteArray();
        return;
    }
    // Overlong already: the piece is left out whatever follows, so only its length counts.
    const qsizetype kept = std::min(rest.size(), separatorStart);
    unfinishedDropped_ += rest.size() - kept;
    unfinished_ = rest.last(kept).toByteArray();
}

QStringList SplitStoredPlaylist(const QString &stored)
{
    return SplitStoredPlaylistUtf8(stored.toUtf8());
}

QStringList SplitStoredPlaylistUtf8(QByteArrayView stored)
{
    return ReadStoredPlaylistUtf8(stored).entries.toStringList();
}

QString OverlongEntriesDescription(const StoredPlaylistEntries &read, const QString &copyKept)
{
    QString text = QStringLiteral("Entry %1 of the stored list is %2 bytes long, longer than any "
                                  "file's path (%3 bytes), and was left out")
                       .arg(read.firstOverlongPosition)
                       .arg(read.firstOverlongBytes)
                       .arg(longestStoredEntryBytes);
    if (read.overlongCount > 1) {
        text += QStringLiteral(", with %1 more like it").arg(read.overlongCount - 1);
    }
    text += QLatin1Char('.');
    if (!copyKept.isEmpty()) {
        text += QStringLiteral(" The list as it was is kept in \"%1\".")
                    .arg(QDir::toNativeSeparators(copyKept));
    }
    return text;
}
