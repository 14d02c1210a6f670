// The desktop entry as a desktop finds it once the program is installed: valid, passing the
// files it is opened with, and offering the player for exactly the types that its media
// controls announce.
#include "desktop/mpris_adaptors.h"
#include "desktop/mpris_service.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The entry's keys; a desktop entry is not an INI file in every respect, but these lines are.
QString entryValue(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    const QString prefix = key + QLatin1Char('=');
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size());
        }
    }
    return {};
}

} // namespace

class DesktopEntryTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir prefix_;
    QString entry_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(prefix_.isValid());
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(BRISVANE_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(BRISVANE_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix_.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
        entry_ = prefix_.filePath(QStringLiteral("share/applications/brisvane.desktop"));
        QVERIFY(QFile::exists(entry_));
    }

    void validates()
    {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entry_});
        QVERIFY(validate.waitForFinished(30000));
        const QByteArray said = validate.readAll();
        QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0,
                 said.constData());
        QVERIFY2(said.trimmed().isEmpty(), said.constData());
    }

    // The file manager's "Open with" hands the chosen files (several, as local paths).
    void execPassesTheFiles()
    {
        const QStringList exec = entryValue(entry_, QStringLiteral("Exec")).split(u' ');
        QCOMPARE(exec.value(0), QStringLiteral("brisvane"));
        QVERIFY(exec.contains(QStringLiteral("%F")));
        QVERIFY(QFile::exists(prefix_.filePath(QStringLiteral("bin/brisvane"))));
    }

    void mediaControlsAnnounceTheEntrysTypes()
    {
        const QStringList entryTypes =
            entryValue(entry_, QStringLiteral("MimeType")).split(u';', Qt::SkipEmptyParts);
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
