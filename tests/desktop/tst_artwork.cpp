// The artwork our build paints into the program's folder, and the icon that the window and the
// notification area take from it.
#include "desktop/app_icon.h"
#include "support/program_run.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

quint16 le16(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

bool isBlue(QRgb pixel)
{
    return qAlpha(pixel) > 200 && qBlue(pixel) > 150 && qRed(pixel) < 100;
}

} // namespace

class ArtworkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void iconHasTheWindowSizesFoundInTheFolder_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<int>>("iconSizes");
        // The large sizes are left to the icon theme while smaller ones are there.
        QTest::newRow("all") << QList<int>{16, 32, 48, 128, 256} << QList<int>{16, 32, 48};
        QTest::newRow("some") << QList<int>{32, 256} << QList<int>{32};
        QTest::newRow("one") << QList<int>{48} << QList<int>{48};
        QTest::newRow("only large ones") << QList<int>{128, 256} << QList<int>{128, 256};
    }

    void iconHasTheWindowSizesFoundInTheFolder()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, iconSizes);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (int size : sizes) {
            QImage image(size, size, QImage::Format_ARGB32);
            image.fill(Qt::blue);
            QVERIFY(image.save(folder.filePath(QStringLiteral("brisvane-%1.png").arg(size))));
        }
        const QIcon icon = ApplicationIcon(folder.path());
        QVERIFY(!icon.isNull());
        QList<int> found;
        for (const QSize &size : icon.availableSizes()) {
            QCOMPARE(size.width(), size.height());
            found << size.width();
        }
        std::sort(found.begin(), found.end());
        QCOMPARE(found, iconSizes);
        const int largest = iconSizes.last();
        QCOMPARE(icon.pixmap(largest, largest).toImage().pixel(largest / 2, largest / 2),
                 QColor(Qt::blue).rgb());
    }

    void builtIconIsABlueQ_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 128, 256}) {
            QTest::addRow("%d", size) << size;
        }
    }

    // A ring with a tail: transparent in the corners and in the middle, blue on the ring's
    // left edge and on the tail at the lower right.
    void builtIconIsABlueQ()
    {
        QFETCH(int, size);
        const QString path =
            QDir(BuiltProgramFolder()).filePath(QStringLiteral("brisvane-%1.png").arg(size));
        QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path + QStringLiteral(" (build brisvane first)")));
        QCOMPARE(image.size(), QSize(size, size));
        image = image.convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size - 1, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(0, size - 1)), 0);
        QCOMPARE(qAlpha(image.pixel(size * 9 / 20, size * 9 / 20)), 0);
        const int ringLeft = size * 11 / 100;
        QVERIFY(isBlue(image.pixel(ringLeft, size * 45 / 100)));
        QVERIFY(isBlue(image.pixel(size * 80 / 100, size * 80 / 100)));
    }

    void pointerFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPoint>("hotSpot");
        // A cursor file names its hot spot; the hand points with the tip of its index finger.
        QTest::newRow("hand") << QStringLiteral("HAND-M.CUR") << 2 << QPoint(11, 0);
        // An icon file has no hot spot; the drag arrow's tip is its top-left pixel.
        QTest::newRow("drag") << QStringLiteral("drag.ico") << 1 << QPoint(0, 0);
    }

    void pointerFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QPoint, hotSpot);
        const QString path = QDir(BuiltProgramFolder()).filePath(name);
        const QByteArray bytes = readAll(path);
        QVERIFY2(bytes.size() > 22, qPrintable(path + QStringLiteral(" (build brisvane first)")));

        QCOMPARE(le16(bytes, 0), quint16(0));
        QCOMPARE(le16(bytes, 2), quint16(kind));
        QCOMPARE(le16(bytes, 4), quint16(1));
        QCOMPARE(quint8(bytes[6]), quint8(32));
        QCOMPARE(quint8(bytes[7]), quint8(32));
        if (kind == 2) {
            QCOMPARE(QPoint(le16(bytes, 10), le16(bytes, 12)), hotSpot);
        }

        QImageReader reader(path, "ico");
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.size(), QSize(32, 32));
        // The pointing tip is drawn (black outline); the far corner shows the screen through.
        QCOMPARE(qAlpha(image.pixel(hotSpot)), 255);
        QCOMPARE(qGray(image.pixel(hotSpot)), 0);
        QCOMPARE(qAlpha(image.pixel(31, 0)), 0);
    }
};

QTEST_MAIN(ArtworkTest)
#include "tst_artwork.moc"
