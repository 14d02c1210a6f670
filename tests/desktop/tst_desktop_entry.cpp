// The desktop entry as a desktop finds it once the program is installed: valid, passing the
// files it is opened with, and offering the player for exactly the types that its media
// controls announce.
#include "desktop/mpris_adaptors.h"
#include "desktop/mpris_service.h"
#include "support/installed_copy.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QTest>

class DesktopEntryTest : public QObject {
    Q_OBJECT

private:
    InstalledCopy installed_;
    QString entry_;

private Q_SLOTS:
    void initTestCase()
    {
        const QString problem = installed_.install();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        entry_ = installed_.filePath(QStringLiteral("share/applications/brisvane.desktop"));
        QVERIFY(QFile::exists(entry_));
    }

    void validates()
    {
        const ToolRun validate = RunTool(QStringLiteral("desktop-file-validate"), {entry_});
        QVERIFY2(validate.succeeded, validate.said().constData());
        QVERIFY2(validate.said().trimmed().isEmpty(), validate.said().constData());
    }

    // The file manager's "Open with" hands the chosen files (several, as local paths).
    void execPassesTheFiles()
    {
        const QStringList exec = DesktopEntryValue(entry_, QStringLiteral("Exec")).split(u' ');
        QCOMPARE(exec.value(0), QStringLiteral("brisvane"));
        QVERIFY(exec.contains(QStringLiteral("%F")));
        QVERIFY(QFile::exists(installed_.filePath(QStringLiteral("bin/brisvane"))));
    }

    void mediaControlsAnnounceTheEntrysTypes()
    {
        const QStringList entryTypes =
            DesktopEntryValue(entry_, QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
        QVERIFY(entryTypes.contains(QStringLiteral("audio/flac")));
        MprisService service{QDBusConnection(QStringLiteral("no bus"))};
        QObject object;
        const MprisRootAdaptor root(&object, service);
        QCOMPARE(root.supportedMimeTypes(), entryTypes);
        QCOMPARE(root.desktopEntry() + QStringLiteral(".desktop"), QFileInfo(entry_).fileName());
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktop_entry.moc"
