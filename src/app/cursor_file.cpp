#include "app/cursor_file.h"

#include "core/app_error.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace {

constexpr qsizetype directorySize = 6;
constexpr qsizetype entrySize = 16;
constexpr quint16 iconType = 1;
constexpr quint16 cursorType = 2;

const QString invalidPicture = QStringLiteral("Invalid picture");

quint16 le16(const QByteArray &bytes, qsizetype offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// The type of a well-formed directory with at least one entry, or 0.
quint16 directoryType(const QByteArray &file)
{
    if (file.size() < directorySize + entrySize || le16(file, 0) != 0 || le16(file, 4) == 0) {
        return 0;
    }
    const quint16 type = le16(file, 2);
    return type == iconType || type == cursorType ? type : 0;
}

} // namespace

std::optional<QPoint> CursorHotSpot(const QByteArray &file)
{
    if (directoryType(file) != cursorType) {
        return std::nullopt;
    }
    return QPoint(le16(file, directorySize + 4), le16(file, directorySize + 6));
}

QCursor LoadCursorFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(invalidPicture);
    }
    QByteArray bytes = file.readAll();
    const quint16 type = directoryType(bytes);
    if (type == 0) {
        throw AppError(invalidPicture);
    }
    const std::optional<QPoint> hotSpot = CursorHotSpot(bytes);
    // The image reader knows the icon layout; a cursor is the same layout with another type
    // and other meanings for two fields, which the reader does not use.
    qToLittleEndian<quint16>(iconType, bytes.data() + 2);
    // Read as an icon outright: allowed to look further, the reader loads the other image
    // format plugins first to ask each of them about the bytes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        throw AppError(invalidPicture);
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (!hotSpot) {
        return QCursor(pixmap);
    }
    return QCursor(pixmap, std::clamp(hotSpot->x(), 0, image.width() - 1),
                   std::clamp(hotSpot->y(), 0, image.height() - 1));
}
