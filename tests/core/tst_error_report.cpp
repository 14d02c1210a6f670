#include "core/error_report.h"
#include "support/fakes.h"

#include <QTest>

class ErrorReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failingStatementIsReportedAndSkipped()
    {
        FakeMessageBoxes boxes;
        ErrorReport report(boxes, modules::form1, QStringLiteral("PlayTheFile"));
        QStringList ran;
        report.at(100, [&] { ran << QStringLiteral("100"); });
        const bool ok = report.at(102, [&] {
            throw AppError(errors::indexOutOfBounds);
            ran << QStringLiteral("never");
        });
        report.at(104, [&] { ran << QStringLiteral("104"); });

        QVERIFY(!ok);
        QCOMPARE(ran, (QStringList{QStringLiteral("100"), QStringLiteral("104")}));
        QCOMPARE(boxes.shown.size(), 1);
        const MessageRequest &box = boxes.shown.first();
        QCOMPARE(box.title, QStringLiteral("Application Error"));
        QCOMPARE(box.icon, MessageIcon::Exclamation);
        QCOMPARE(box.buttons, MessageButtons::Ok);
        QCOMPARE(box.text,
                 QStringLiteral("Index out of bounds\r\nin Brisvane2021/08/31.Form1.PlayTheFile at "
                                "line 102\r\rPlease email screenshot of this message to ") +
                     ErrorReport::supportAddress);
    }

    void folderScanLocation()
    {
        FakeMessageBoxes boxes;
        ErrorReport report(boxes, modules::addFolder, QStringLiteral("GetSubDirectories2016"));
        QCOMPARE(report.location(),
                 QStringLiteral("in OrlenxTitle2021/08/31.AddFolder.GetSubDirectories2016 "));
    }
};

QTEST_MAIN(ErrorReportTest)
#include "tst_error_report.moc"
