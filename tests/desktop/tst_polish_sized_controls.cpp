// Frames and labels that measure their text when they are polished: until then a frame's
// caption waits (and reads back as set), and once polished both look as if measured at once.
#include "desktop/polish_sized_controls.h"

#include <QTest>
#include <QWidget>

class PolishSizedControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameCaptionWaitsForThePolish()
    {
        QWidget window;
        auto *frame = new DesignFrame(QStringLiteral("Volume Control"), &window);
        QGroupBox &groupBox = *frame;
        QCOMPARE(frame->title(), QStringLiteral("Volume Control"));
        QCOMPARE(groupBox.title(), QString()); // not laid out yet

        frame->setTitle(QStringLiteral("Volume Level = 50"));
        QCOMPARE(frame->title(), QStringLiteral("Volume Level = 50"));

        window.ensurePolished();
        QCOMPARE(groupBox.title(), QStringLiteral("Volume Level = 50"));
        QCOMPARE(frame->title(), QStringLiteral("Volume Level = 50"));
        // The caption makes room for itself above the contents, as a frame made with it does.
        const QGroupBox reference(QStringLiteral("Volume Level = 50"));
        QCOMPARE(frame->contentsMargins(), reference.contentsMargins());

        // Once polished, a new caption takes effect at once.
        frame->setTitle(QStringLiteral("Volume Level = 51"));
        QCOMPARE(groupBox.title(), QStringLiteral("Volume Level = 51"));
        QCOMPARE(frame->title(), QStringLiteral("Volume Level = 51"));
    }

    void labelTakesTheSizeOfItsTextWhenPolished()
    {
        QWidget window;
        auto *label = new AutoSizeLabel(QStringLiteral("Balance:"), &window);
        label->setGeometry(9, 57, 3, 3);
        window.ensurePolished();
        QCOMPARE(label->pos(), QPoint(9, 57));
        QCOMPARE(label->size(), label->sizeHint());
        QVERIFY(label->width() > 3);
    }
};

QTEST_MAIN(PolishSizedControlsTest)
#include "tst_polish_sized_controls.moc"
