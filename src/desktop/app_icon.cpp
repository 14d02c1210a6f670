#include "desktop/app_icon.h"

#include <QDir>
#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QList>
#include <QPainter>
#include <QSize>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// The largest size given to the window when smaller ones are there too.
constexpr int largestWindowIconSize = 48;

// The icon files by their size, decoded together the first time any size is asked for: the
// window asks for none of them before it is shown.
class IconFilesEngine final : public QIconEngine {
public:
    explicit IconFilesEngine(QList<std::pair<int, QString>> files)
        : files_(std::move(files))
    {
    }

    [[nodiscard]] QIconEngine *clone() const override { return new IconFilesEngine(files_); }
    [[nodiscard]] QString key() const override { return QStringLiteral("brisvane-files"); }
    [[nodiscard]] bool isNull() override { return files_.isEmpty(); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().pixmap(size, mode, state);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return decoded().pixmap(size, scale, mode, state);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().actualSize(size, mode, state);
    }

    // Known from the names, so the sizes cost no decoding.
    [[nodiscard]] QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (mode != QIcon::Normal || state != QIcon::Off) {
            return {};
        }
        QList<QSize> sizes;
        for (const auto &[size, path] : std::as_const(files_)) {
            sizes.append(QSize(size, size));
        }
        return sizes;
    }

private:
    const QIcon &decoded()
    {
        if (!decoded_) {
            QIcon icon;
            for (const auto &[size, path] : std::as_const(files_)) {
                // Read as PNG outright: left to guess, or even told the format but allowed to
                // look further, the reader loads every image format plugin to ask it about the
                // file first.
                QImageReader reader(path, "png");
                reader.setAutoDetectImageFormat(false);
                const QImage image = reader.read();
                if (!image.isNull()) {
                    icon.addPixmap(QPixmap::fromImage(image));
                }
            }
            decoded_ = icon;
        }
        return *decoded_;
    }

    QList<std::pair<int, QString>> files_;
    std::optional<QIcon> decoded_;
};

} // namespace

QIcon ApplicationIcon(const QString &programFolder)
{
    QList<std::pair<int, QString>> files;
    const QDir folder(programFolder);
    for (int size : {16, 32, 48, 128, 256}) {
        const QString path = folder.filePath(QStringLiteral("brisvane-%1.png").arg(size));
        if (QFileInfo(path).isFile()) {
            files.append({size, path});
        }
    }
    // The window hands every size it has to the X server when it is first shown, each one
    // decoded and converted; the large ones would cost more than all the rest of that step.
    // Launchers and switchers take those from the icon theme that the install fills.
    const auto isLarge = [](const std::pair<int, QString> &file) {
        return file.first > largestWindowIconSize;
    };
    if (!std::all_of(files.cbegin(), files.cend(), isLarge)) {
        files.removeIf(isLarge);
    }
    if (files.isEmpty()) {
        return QIcon::fromTheme(QStringLiteral("brisvane"));
    }
    // The icon owns its engine.
    return QIcon(new IconFilesEngine(std::move(files)));
}
