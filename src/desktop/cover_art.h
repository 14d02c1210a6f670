#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <optional>

// The album picture of a track, for the desktop's media controls (the sound menu and the lock
// screen show it): the picture embedded in the FLAC file, else a cover image beside the file.
namespace cover_art {

// The largest picture taken, in bytes; a larger one is left out. Real covers are far smaller,
// and a block of a FLAC file cannot be larger anyway (its length has 24 bits).
constexpr qint64 largestPicture = 16 * 1024 * 1024;

struct Picture {
    QByteArray bytes;
    // The file name extension of its format ("jpg", "png", ...), told by its first bytes.
    QString extension;
};

// The picture embedded in a FLAC file (its PICTURE metadata blocks): the front cover where
// there are several, else the first. Only the metadata headers and the chosen block are read;
// a block that is damaged, cut short, larger than largestPicture or not an image of a known
// format is passed over. Never blocks on a FIFO or device.
[[nodiscard]] std::optional<Picture> EmbeddedPicture(const QString &path);

// A cover image in the file's folder: cover.jpg, folder.jpg or front.jpg (also .jpeg and
// .png), in that order, whatever the case of the names.
[[nodiscard]] std::optional<Picture> PictureBeside(const QString &path);

// The picture of the track: embedded, else beside it.
[[nodiscard]] std::optional<Picture> PictureOf(const QString &path);

// The picture's file in the cache folder (<cache>/<hash of the picture>.<extension>), written
// once: written to a new file and renamed into place, so that a reader never sees part of one.
// Empty when it could not be written.
[[nodiscard]] QString CachedPictureFile(const Picture &picture, const QString &cacheFolder);

// The user's cache folder for the pictures: $XDG_CACHE_HOME/brisvane/art (~/.cache/...).
[[nodiscard]] QString UserCacheFolder();

} // namespace cover_art

// The pictures of the tracks as file URLs, found on a thread of their own: a track's files are
// read once, and what was found (also that there is nothing) is kept for the track. urlOf
// answers at once from what is known; a track not looked at yet is looked at, and found() tells
// when the answer is known. While one track is looked at, only the track asked for last waits:
// a flood of track changes reads no more than two tracks.
class CoverArt : public QObject {
    Q_OBJECT
public:
    explicit CoverArt(QString cacheFolder = cover_art::UserCacheFolder(),
                      QObject *parent = nullptr);
    ~CoverArt() override;
    CoverArt(const CoverArt &) = delete;
    CoverArt &operator=(const CoverArt &) = delete;

    // The picture's file:// URL; an empty text when the track has none; nullopt while unknown.
    [[nodiscard]] std::optional<QString> urlOf(const QString &trackPath);

Q_SIGNALS:
    // The picture of the track is now known (urlOf answers for it).
    void found(const QString &trackPath);

private:
    void lookAt(const QString &trackPath);
    void look(const QString &trackPath);
    void take(const QString &trackPath, const QString &url);

    QString cacheFolder_;
    // By track path: the URL, or empty for none.
    QHash<QString, QString> known_;
    std::optional<QString> running_;
    std::optional<QString> waiting_;
    QThreadPool pool_;
};
