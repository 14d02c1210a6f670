#include "desktop/cover_art.h"

#include "core/log.h"
#include "platform/file_probe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <array>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCoverArt, "brisvane.coverart")

namespace cover_art {

namespace {

constexpr int pictureBlockType = 6;
constexpr int invalidBlockType = 127;
constexpr quint32 frontCoverType = 3;
constexpr qint64 blockHeaderSize = 4;
// Enough metadata blocks for any real file (stream info, seek table, comments, a few pictures,
// padding); a file that claims more is not read further.
constexpr int mostBlocksRead = 1024;
// Picture blocks tried before giving up: each may be up to 16 MiB, all of them damaged.
constexpr int mostPicturesTried = 4;
// The names of a cover image beside the tracks, by preference.
constexpr std::array besideNames{"cover", "folder", "front"};
constexpr std::array besideExtensions{"jpg", "jpeg", "png"};

// The file, opened for reading only when it is a regular file: a FIFO or device at the path
// would block the reader or never end.
bool openRegularFile(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    if (!FileProbe::StatusOfOpen(fd).isRegularFile()) {
        ::close(fd);
        return false;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

quint32 bigEndian32(const char *bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// The extension of an image format told by its first bytes; empty for anything else.
QString imageExtension(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xd8\xff")) {
        return QStringLiteral("jpg");
    }
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return QStringLiteral("png");
    }
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        return QStringLiteral("gif");
    }
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") {
        return QStringLiteral("webp");
    }
    return {};
}

std::optional<Picture> pictureFromBytes(QByteArray bytes)
{
    QString extension = imageExtension(bytes);
    if (extension.isEmpty()) {
        return std::nullopt;
    }
    return Picture{std::move(bytes), std::move(extension)};
}

// Reads the fields of a PICTURE block's body that lead to the picture data, each length
// checked against what is left of the block.
class PictureBlockReader {
public:
    explicit PictureBlockReader(const QByteArray &body)
        : body_(body)
    {
    }

    // The picture data, or nullopt where the block does not hold together.
    [[nodiscard]] std::optional<QByteArray> pictureData()
    {
        std::optional<quint32> mimeLength;
        std::optional<quint32> descriptionLength;
        std::optional<quint32> dataLength;
        if (!skip(4) || !(mimeLength = number())) {
            return std::nullopt;
        }
        // "-->" as the type: the data is a URL of a picture elsewhere, not a picture.
        if (body_.mid(at_, *mimeLength) == "-->" || !skip(*mimeLength) ||
            !(descriptionLength = number()) || !skip(*descriptionLength) ||
            !skip(16) // width, height, colour depth, colours used
            || !(dataLength = number())) {
            return std::nullopt;
        }
        if (*dataLength > quint64(body_.size() - at_) || *dataLength > largestPicture) {
            return std::nullopt;
        }
        return body_.mid(at_, *dataLength);
    }

private:
    bool skip(quint64 count)
    {
        if (count > quint64(body_.size() - at_)) {
            return false;
        }
        at_ += qsizetype(count);
        return true;
    }
    std::optional<quint32> number()
    {
        if (body_.size() - at_ < 4) {
            return std::nullopt;
        }
        const quint32 value = bigEndian32(body_.constData() + at_);
        at_ += 4;
        return value;
    }

    const QByteArray &body_;
    qsizetype at_ = 0;
};

// Where a picture block of the file lies, and what kind of picture it says it holds.
struct PictureBlock {
    qint64 offset = 0;
    qint64 length = 0;
    quint32 pictureType = 0;
};

// Past an ID3v2 tag that some tools put before the FLAC stream.
bool skipLeadingId3(QFile &file)
{
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !head.startsWith("ID3")) {
        return file.seek(0);
    }
    const auto byte = [&head](int i) { return qint64(uchar(head[i]) & 0x7f); };
    const qint64 size = (byte(6) << 21) | (byte(7) << 14) | (byte(8) << 7) | byte(9);
    const bool hasFooter = (uchar(head[5]) & 0x10) != 0;
    return file.seek(10 + size + (hasFooter ? 10 : 0));
}

// The picture blocks of the file, front covers first; only the block headers are read (and
// the four bytes of each picture's type).
QList<PictureBlock> pictureBlocks(QFile &file)
{
    QList<PictureBlock> blocks;
    if (!skipLeadingId3(file) || file.read(4) != "fLaC") {
        return blocks;
    }
    const qint64 fileSize = file.size();
    for (int read = 0; read < mostBlocksRead; ++read) {
        const QByteArray header = file.read(blockHeaderSize);
        if (header.size() < blockHeaderSize) {
            break;
        }
        const auto *h = reinterpret_cast<const uchar *>(header.constData());
        const int type = h[0] & 0x7f;
        const bool last = (h[0] & 0x80) != 0;
        const qint64 length = (qint64(h[1]) << 16) | (qint64(h[2]) << 8) | qint64(h[3]);
        const qint64 offset = file.pos();
        // A block that runs past the end of the file: the metadata is cut short here.
        if (type == invalidBlockType || offset + length > fileSize) {
            break;
        }
        if (type == pictureBlockType && length >= 4) {
            const QByteArray pictureType = file.read(4);
            if (pictureType.size() == 4) {
                blocks.append({offset, length, bigEndian32(pictureType.constData())});
            }
        }
        if (last || !file.seek(offset + length)) {
            break;
        }
    }
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto &a, const auto &b) {
        return (a.pictureType == frontCoverType) && (b.pictureType != frontCoverType);
    });
    return blocks;
}

std::optional<Picture> readBeside(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path)) {
        return std::nullopt;
    }
    QByteArray bytes = file.read(largestPicture + 1);
    if (bytes.size() > largestPicture) {
        return std::nullopt;
    }
    return pictureFromBytes(std::move(bytes));
}

} // namespace

std::optional<Picture> EmbeddedPicture(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path)) {
        return std::nullopt;
    }
    const QList<PictureBlock> blocks = pictureBlocks(file);
    for (const PictureBlock &block : blocks.mid(0, mostPicturesTried)) {
        if (!file.seek(block.offset)) {
            continue;
        }
        const QByteArray body = file.read(block.length);
        if (body.size() != block.length) {
            continue;
        }
        if (std::optional<QByteArray> data = PictureBlockReader(body).pictureData()) {
            if (std::optional<Picture> picture = pictureFromBytes(std::move(*data))) {
                return picture;
            }
        }
    }
    return std::nullopt;
}

std::optional<Picture> PictureBeside(const QString &path)
{
    const QDir folder = QFileInfo(path).absoluteDir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden);
    for (const char *base : besideNames) {
        for (const char *extension : besideExtensions) {
            const QString wanted =
                QStringLiteral("%1.%2").arg(QLatin1String(base), QLatin1String(extension));
            for (const QString &name : names) {
                if (name.compare(wanted, Qt::CaseInsensitive) != 0) {
                    continue;
                }
                if (std::optional<Picture> picture = readBeside(folder.filePath(name))) {
                    return picture;
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<Picture> PictureOf(const QString &path)
{
    if (std::optional<Picture> embedded = EmbeddedPicture(path)) {
        return embedded;
    }
    return PictureBeside(path);
}

QString CachedPictureFile(const Picture &picture, const QString &cacheFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(picture.bytes, QCryptographicHash::Sha256).toHex();
    const QString path =
        QDir(cacheFolder)
            .filePath(QString::fromLatin1(hash) + QLatin1Char('.') + picture.extension);
    // Written once: the name is the picture's hash, so a file of the right size is this picture.
    if (QFileInfo(path).size() == picture.bytes.size()) {
        return path;
    }
    if (!QDir().mkpath(cacheFolder)) {
        Log::failure(lcCoverArt()) << "could not make the picture cache folder" << cacheFolder;
        return {};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(picture.bytes) != picture.bytes.size() ||
        !file.commit()) {
        Log::failure(lcCoverArt()) << "could not write the picture" << path << file.errorString();
        return {};
    }
    return path;
}

QString UserCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/brisvane/art");
}

} // namespace cover_art

namespace {
// Tracks whose answers are kept; past that the memory starts again (30,000 entries would
// otherwise keep 30,000 paths for the whole run).
constexpr qsizetype keptTracks = 4096;
} // namespace

CoverArt::CoverArt(QString cacheFolder, QObject *parent)
    : QObject(parent)
    , cacheFolder_(std::move(cacheFolder))
{
    pool_.setMaxThreadCount(1);
}

CoverArt::~CoverArt()
{
    pool_.clear();
    pool_.waitForDone();
}

std::optional<QString> CoverArt::urlOf(const QString &trackPath)
{
    if (const auto known = known_.constFind(trackPath); known != known_.cend()) {
        return *known;
    }
    lookAt(trackPath);
    return std::nullopt;
}

void CoverArt::lookAt(const QString &trackPath)
{
    if (running_ == trackPath) {
        return;
    }
    if (running_) {
        waiting_ = trackPath;
        return;
    }
    running_ = trackPath;
    pool_.start([this, trackPath, folder = cacheFolder_] {
        QString url;
        if (const std::optional<cover_art::Picture> picture = cover_art::PictureOf(trackPath)) {
            if (const QString file = cover_art::CachedPictureFile(*picture, folder);
                !file.isEmpty()) {
                url = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
            }
        }
        // Dropped with this object, whose destructor waits for the look to end first.
        QMetaObject::invokeMethod(
            this, [this, trackPath, url] { take(trackPath, url); }, Qt::QueuedConnection);
    });
}

void CoverArt::take(const QString &trackPath, const QString &url)
{
    if (known_.size() >= keptTracks) {
        known_.clear();
    }
    known_.insert(trackPath, url);
    running_.reset();
    Q_EMIT found(trackPath);
    if (const std::optional<QString> next = std::exchange(waiting_, std::nullopt);
        next && !known_.contains(*next)) {
        lookAt(*next);
    }
}
