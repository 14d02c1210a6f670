#include "desktop/cover_art.h"

#include "core/flac_format.h"
#include "core/log.h"
#include "platform/file_probe.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <array>
#include <fcntl.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCoverArt, "brisvane.coverart")

namespace cover_art {

namespace {

constexpr quint32 frontCoverType = 3;
// Enough metadata blocks for any real file (stream info, seek table, comments, a few pictures,
// padding); a file that claims more is not read further.
constexpr int mostBlocksRead = 1024;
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

// Reads the fields of one metadata block from the file, each length checked against what is
// left of the block: nothing past the block is read, and nothing is read that is not asked for.
class BlockFields {
public:
    BlockFields(QFile &file, qint64 offset, qint64 length)
        : file_(file)
        , at_(offset)
        , end_(offset + length)
    {
    }

    [[nodiscard]] std::optional<quint32> number()
    {
        const std::optional<QByteArray> bytes = read(4);
        return bytes ? std::optional(bigEndian32(bytes->constData())) : std::nullopt;
    }
    [[nodiscard]] std::optional<QByteArray> read(quint64 count)
    {
        if (count > quint64(end_ - at_) || !file_.seek(at_)) {
            return std::nullopt;
        }
        QByteArray bytes = file_.read(qint64(count));
        if (bytes.size() != qsizetype(count)) {
            return std::nullopt;
        }
        at_ += qint64(count);
        return bytes;
    }
    [[nodiscard]] bool skip(quint64 count)
    {
        if (count > quint64(end_ - at_)) {
            return false;
        }
        at_ += qint64(count);
        return true;
    }
    [[nodiscard]] qint64 at() const { return at_; }
    [[nodiscard]] qint64 left() const { return end_ - at_; }

private:
    QFile &file_;
    qint64 at_;
    qint64 end_;
};

// Where a picture lies in the file, and what it says of itself.
struct PictureAt {
    quint32 pictureType = 0;
    qint64 offset = 0;
    qint64 length = 0;
    QString extension;
};

// The picture a PICTURE block holds, told from its fields and the first bytes of the picture;
// nullopt where the block does not hold together, holds a link or a picture too large, or
// holds something other than an image of a known format.
std::optional<PictureAt> pictureIn(QFile &file, qint64 offset, qint64 length)
{
    // Enough of the picture to tell its format.
    constexpr qint64 formatBytes = 12;
    BlockFields fields(file, offset, length);
    const std::optional<quint32> pictureType = fields.number();
    const std::optional<quint32> mimeLength = fields.number();
    if (!pictureType || !mimeLength) {
        return std::nullopt;
    }
    // "-->" as the type: the data is the address of a picture elsewhere, not a picture.
    const std::optional<QByteArray> mime = fields.read(std::min<quint32>(*mimeLength, 3));
    if (!mime || *mime == "-->" || !fields.skip(*mimeLength - mime->size())) {
        return std::nullopt;
    }
    const std::optional<quint32> descriptionLength = fields.number();
    // Width, height, colour depth and colours used, then the length of the picture.
    if (!descriptionLength || !fields.skip(*descriptionLength) || !fields.skip(16)) {
        return std::nullopt;
    }
    const std::optional<quint32> dataLength = fields.number();
    if (!dataLength || *dataLength > fields.left() || *dataLength > largestPicture) {
        return std::nullopt;
    }
    const qint64 dataOffset = fields.at();
    const std::optional<QByteArray> head = fields.read(std::min<qint64>(*dataLength, formatBytes));
    QString extension = head ? imageExtension(*head) : QString();
    if (extension.isEmpty()) {
        return std::nullopt;
    }
    return PictureAt{*pictureType, dataOffset, *dataLength, std::move(extension)};
}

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

// The pictures of the file's PICTURE blocks, in the order of the file; only the block headers
// and the fields of the picture blocks are read, not the pictures.
QList<PictureAt> picturesOf(QFile &file)
{
    QList<PictureAt> pictures;
    if (!skipLeadingId3(file) || file.read(flac_format::markerSize) != flac_format::marker) {
        return pictures;
    }
    const qint64 fileSize = file.size();
    for (int read = 0; read < mostBlocksRead; ++read) {
        const QByteArray header = file.read(flac_format::blockHeaderSize);
        if (header.size() < flac_format::blockHeaderSize) {
            break;
        }
        const auto *h = reinterpret_cast<const uchar *>(header.constData());
        const int type = h[0] & ~flac_format::lastBlockFlag;
        const bool last = (h[0] & flac_format::lastBlockFlag) != 0;
        const qint64 length = (qint64(h[1]) << 16) | (qint64(h[2]) << 8) | qint64(h[3]);
        const qint64 offset = file.pos();
        // A block that runs past the end of the file: the metadata is cut short here.
        if (type == flac_format::invalidBlock || offset + length > fileSize) {
            break;
        }
        if (type == flac_format::pictureBlock) {
            if (std::optional<PictureAt> picture = pictureIn(file, offset, length)) {
                pictures.append(std::move(*picture));
            }
        }
        if (last || !file.seek(offset + length)) {
            break;
        }
    }
    return pictures;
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
    const QList<PictureAt> pictures = picturesOf(file);
    if (pictures.isEmpty()) {
        return std::nullopt;
    }
    // The front cover, else the first.
    const auto front = std::ranges::find(pictures, frontCoverType, &PictureAt::pictureType);
    const PictureAt &chosen = front != pictures.cend() ? *front : pictures.constFirst();
    if (!file.seek(chosen.offset)) {
        return std::nullopt;
    }
    QByteArray bytes = file.read(chosen.length);
    if (bytes.size() != chosen.length) {
        return std::nullopt;
    }
    return Picture{std::move(bytes), chosen.extension};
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
constexpr int lookAfterMs = 100;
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
    // A track is asked for as it starts: its file is read a moment later, once its sound is
    // under way, rather than beside the pipeline that reads it for the first samples.
    QTimer::singleShot(lookAfterMs, this, [this, trackPath] { look(trackPath); });
}

void CoverArt::look(const QString &trackPath)
{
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
