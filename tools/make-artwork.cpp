// Paints the player's artwork into a folder: the application icon (a blue "Q") as PNG files of
// several sizes, the hand pointer HAND-M.CUR and the drag pointer drag.ico.
// Usage: make-artwork OUTPUT_FOLDER
//
// Everything is drawn from geometry (no fonts), so the output is the same on every machine.
// The cursor and icon files are written by hand in the Windows resource layout: an icon
// directory, one entry, one 32-bit device-independent bitmap with its AND mask.
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QPolygonF>
#include <QString>
#include <QtEndian>

#include <array>
#include <cstdio>

namespace {

constexpr int PointerSize = 32;
// The tip of the hand pointer's index finger: the hot spot of HAND-M.CUR.
constexpr QPoint HandHotSpot{11, 0};
// The tip of the drag pointer's arrow.
constexpr QPoint DragHotSpot{0, 0};

// ---- The application icon ----

QImage paintApplicationIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 256.0, size / 256.0);

    const QColor blue(0x1f, 0x5f, 0xd0);
    // A small icon needs a relatively heavier stroke to stay readable.
    const double stroke = size <= 16 ? 46.0 : size <= 32 ? 40.0 : 34.0;
    QPen ring(blue, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    const double margin = stroke / 2 + 10;
    painter.drawEllipse(QRectF(margin, margin, 256 - 2 * margin - 14, 256 - 2 * margin - 10));

    // The tail of the Q: from inside the ring out past its lower right edge.
    QPen tail(blue, stroke * 1.1, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(tail);
    painter.drawLine(QPointF(150, 150), QPointF(256 - stroke * 0.6, 256 - stroke * 0.6));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// ---- Pointers ----

QImage blankPointer()
{
    QImage image(PointerSize, PointerSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Fills a shape white with a one-pixel black outline, without smoothing: pointers stay crisp.
void drawPointerShape(QPainter &painter, const QPainterPath &shape)
{
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawPath(shape.simplified());
}

QPainterPath roundedColumn(double left, double top, double width, double height)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(left, top, width, height), width / 2, width / 2);
    return path;
}

// A hand with the index finger pointing up; its tip is HandHotSpot.
QImage paintHandPointer()
{
    QImage image = blankPointer();
    QPainter painter(&image);
    const double fingerWidth = 5;
    const double indexLeft = HandHotSpot.x() - 2;

    QPainterPath hand = roundedColumn(indexLeft, HandHotSpot.y(), fingerWidth, 18);
    hand = hand.united(roundedColumn(indexLeft + 5, 10, fingerWidth, 10));
    hand = hand.united(roundedColumn(indexLeft + 10, 11, fingerWidth, 10));
    hand = hand.united(roundedColumn(indexLeft + 15, 12, fingerWidth - 1, 10));
    QPainterPath palm;
    palm.addRoundedRect(QRectF(indexLeft, 15, 19, 14), 4, 4);
    hand = hand.united(palm);
    QPainterPath thumb;
    thumb.addPolygon(QPolygonF({QPointF(indexLeft + 1, 18), QPointF(indexLeft - 4, 14),
                                QPointF(indexLeft - 7, 15), QPointF(indexLeft - 7, 18),
                                QPointF(indexLeft + 1, 27)}));
    thumb.closeSubpath();
    hand = hand.united(thumb);
    drawPointerShape(painter, hand);

    // Creases between the folded fingers.
    painter.setPen(QPen(Qt::black, 1));
    for (int x : {5, 10, 15}) {
        painter.drawLine(QPointF(indexLeft + x, 15), QPointF(indexLeft + x, 19));
    }
    painter.end();
    return image;
}

// An arrow with a small box under it: something is being carried.
QImage paintDragPointer()
{
    QImage image = blankPointer();
    QPainter painter(&image);
    QPainterPath arrow;
    arrow.addPolygon(QPolygonF({QPointF(DragHotSpot), QPointF(0, 16), QPointF(4, 12),
                                QPointF(7, 19), QPointF(9, 18), QPointF(6, 11), QPointF(11, 11)}));
    arrow.closeSubpath();
    QPainterPath box;
    box.addRect(QRectF(12, 17, 16, 12));
    drawPointerShape(painter, box);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawLine(QPointF(15, 21), QPointF(25, 21));
    painter.drawLine(QPointF(15, 25), QPointF(25, 25));
    drawPointerShape(painter, arrow);
    painter.end();
    return image;
}

// ---- The Windows icon and cursor file layout ----

void appendLe16(QByteArray &out, quint16 value)
{
    std::array<char, 2> bytes{};
    qToLittleEndian(value, bytes.data());
    out.append(bytes.data(), bytes.size());
}

void appendLe32(QByteArray &out, quint32 value)
{
    std::array<char, 4> bytes{};
    qToLittleEndian(value, bytes.data());
    out.append(bytes.data(), bytes.size());
}

// One 32-bit bitmap as stored in an icon resource: the header gives twice the height (colour
// rows, then the AND mask), rows run bottom-up, the mask has one bit per pixel, rows padded
// to 32 bits, with 1 meaning "screen shows through".
QByteArray iconBitmap(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    const int maskStride = ((width + 31) / 32) * 4;
    QByteArray out;
    appendLe32(out, 40);
    appendLe32(out, static_cast<quint32>(width));
    appendLe32(out, static_cast<quint32>(height * 2));
    appendLe16(out, 1);  // planes
    appendLe16(out, 32); // bits per pixel
    appendLe32(out, 0);  // no compression
    appendLe32(out, static_cast<quint32>(width * height * 4 + maskStride * height));
    appendLe32(out, 0);
    appendLe32(out, 0);
    appendLe32(out, 0);
    appendLe32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            out.append(static_cast<char>(qBlue(pixel)));
            out.append(static_cast<char>(qGreen(pixel)));
            out.append(static_cast<char>(qRed(pixel)));
            out.append(static_cast<char>(qAlpha(pixel)));
        }
    }
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < width; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) {
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            }
        }
        out.append(row);
    }
    return out;
}

enum class ResourceKind : quint16 { Icon = 1, Cursor = 2 };

// An icon (.ico) or cursor (.cur) file with one image. For a cursor, the two fields that an
// icon uses for planes and bit count hold the hot spot.
QByteArray resourceFile(ResourceKind kind, const QImage &image, QPoint hotSpot)
{
    const QByteArray bitmap = iconBitmap(image);
    const quint32 headerSize = 6 + 16;
    QByteArray out;
    appendLe16(out, 0);
    appendLe16(out, static_cast<quint16>(kind));
    appendLe16(out, 1);
    out.append(static_cast<char>(image.width() >= 256 ? 0 : image.width()));
    out.append(static_cast<char>(image.height() >= 256 ? 0 : image.height()));
    out.append('\0'); // colour count: not a palette image
    out.append('\0');
    if (kind == ResourceKind::Cursor) {
        appendLe16(out, static_cast<quint16>(hotSpot.x()));
        appendLe16(out, static_cast<quint16>(hotSpot.y()));
    } else {
        appendLe16(out, 1);
        appendLe16(out, 32);
    }
    appendLe32(out, static_cast<quint32>(bitmap.size()));
    appendLe32(out, headerSize);
    out.append(bitmap);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make-artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool writePng(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "make-artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-artwork OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "make-artwork: cannot create %s\n", argv[1]);
        return 1;
    }

    bool ok = true;
    for (int size : {16, 32, 48, 128, 256}) {
        ok = writePng(paintApplicationIcon(size),
                      out.filePath(QStringLiteral("brisvane-%1.png").arg(size))) &&
             ok;
    }
    ok = writeFile(out.filePath(QStringLiteral("HAND-M.CUR")),
                   resourceFile(ResourceKind::Cursor, paintHandPointer(), HandHotSpot)) &&
         ok;
    ok = writeFile(out.filePath(QStringLiteral("drag.ico")),
                   resourceFile(ResourceKind::Icon, paintDragPointer(), DragHotSpot)) &&
         ok;
    return ok ? 0 : 1;
}
