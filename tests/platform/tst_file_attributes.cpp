// File attributes derived from the file's metadata, and the drive-root test.
#include "platform/file_attributes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

constexpr int readOnly = FileAttribute::readOnly;
constexpr int hidden = FileAttribute::hidden;
constexpr int directory = FileAttribute::directory;
constexpr int archive = FileAttribute::archive;
constexpr int reparse = FileAttribute::reparsePoint;

} // namespace

class FileAttributesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp_;

    [[nodiscard]] QString at(const QString &name) const { return temp_.filePath(name); }

    void touch(const QString &name, QFile::Permissions permissions)
    {
        QFile file(at(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::setPermissions(at(name), permissions));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const auto writable = QFile::ReadOwner | QFile::WriteOwner;
        touch(QStringLiteral("plain.flac"), writable);
        touch(QStringLiteral(".hidden.flac"), writable);
        touch(QStringLiteral("locked.flac"), QFile::ReadOwner | QFile::ReadOther);
        touch(QStringLiteral(".locked.flac"), QFile::ReadOwner);
        // Only the owner's write bit counts: others may write, the file is still read-only.
        touch(QStringLiteral("group-writable.flac"), QFile::ReadOwner | QFile::WriteGroup);
        QVERIFY(QDir().mkpath(at(QStringLiteral("folder"))));
        QVERIFY(QDir().mkpath(at(QStringLiteral(".config"))));
        QVERIFY(QFile::link(at(QStringLiteral("folder")), at(QStringLiteral("folder-link"))));
        QVERIFY(QFile::link(at(QStringLiteral("folder")), at(QStringLiteral(".hidden-link"))));
        QVERIFY(QFile::link(at(QStringLiteral("plain.flac")), at(QStringLiteral("file-link"))));
        QVERIFY(QFile::link(at(QStringLiteral("gone")), at(QStringLiteral("dangling"))));
        QVERIFY(::mkfifo(QFile::encodeName(at(QStringLiteral("pipe"))).constData(), 0644) == 0);
    }

    void attributes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("expected");
        QTest::newRow("regular file") << QStringLiteral("plain.flac") << archive;
        QTest::newRow("hidden writable file")
            << QStringLiteral(".hidden.flac") << (hidden | archive);
        QTest::newRow("read-only file") << QStringLiteral("locked.flac") << (readOnly | archive);
        QTest::newRow("hidden read-only file")
            << QStringLiteral(".locked.flac") << (readOnly | hidden | archive);
        QTest::newRow("owner cannot write")
            << QStringLiteral("group-writable.flac") << (readOnly | archive);
        QTest::newRow("folder") << QStringLiteral("folder") << directory;
        QTest::newRow("hidden folder") << QStringLiteral(".config") << (hidden | directory);
        QTest::newRow("folder with trailing separator") << QStringLiteral("folder/") << directory;
        QTest::newRow("link to a folder") << QStringLiteral("folder-link") << (reparse | directory);
        QTest::newRow("hidden link to a folder")
            << QStringLiteral(".hidden-link") << (reparse | hidden | directory);
        QTest::newRow("link to a file") << QStringLiteral("file-link") << (reparse | archive);
        QTest::newRow("dangling link") << QStringLiteral("dangling") << reparse;
        QTest::newRow("fifo") << QStringLiteral("pipe") << 0;
    }

    void attributes()
    {
        QFETCH(QString, name);
        QFETCH(int, expected);
        QCOMPARE(GetFileAttributes(at(name)), std::optional<int>(expected));
    }

    void missingPathsHaveNoAttributes()
    {
        QCOMPARE(GetFileAttributes(at(QStringLiteral("missing"))), std::nullopt);
        QCOMPARE(GetFileAttributes(QString()), std::nullopt);
    }

    void driveRoot_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("root");
        QTest::newRow("root") << QStringLiteral("/") << true;
        QTest::newRow("root doubled") << QStringLiteral("//") << true;
        QTest::newRow("folder") << QStringLiteral("/home") << false;
        QTest::newRow("folder with separator") << QStringLiteral("/home/") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void driveRoot()
    {
        QFETCH(QString, path);
        QFETCH(bool, root);
        QCOMPARE(IsRootFolder(path), root);
    }
};

QTEST_MAIN(FileAttributesTest)
#include "tst_file_attributes.moc"
