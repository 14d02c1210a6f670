// The file probe: what a look at each kind of node finds, through links and without, by path
// and by open descriptor.
#include "platform/file_probe.h"
#include "support/special_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A name whose bytes are not valid UTF-8 (Latin-1 "é").
const QByteArray latin1Name = QByteArrayLiteral("caf\xe9.flac");

} // namespace

class FileProbeTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temp_;
    QString device_;

    [[nodiscard]] QByteArray at(const QByteArray &name) const
    {
        return QFile::encodeName(temp_.path()) + '/' + name;
    }

    // Written by its bytes: a name that is not valid UTF-8 has no text that leads back to it.
    void write(const QByteArray &name, const QByteArray &bytes)
    {
        const int fd = ::open(at(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())),
                 static_cast<ssize_t>(bytes.size()));
        QCOMPARE(::close(fd), 0);
    }

    void link(const QByteArray &target, const QByteArray &name)
    {
        QCOMPARE(::symlink(target.constData(), at(name).constData()), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(temp_.isValid());
        write("track.flac", "fLaC");
        write(latin1Name, "fLaC");
        QVERIFY(QDir(temp_.path()).mkdir(QStringLiteral("folder")));
        link("track.flac", "track-link");
        link("folder", "folder-link");
        link("gone.flac", "dangling");
        QVERIFY(MakeFifo(QFile::decodeName(at("pipe"))));
        link("pipe", "pipe-link");
        device_ = MakeOwnDeviceNode(temp_.path(), "/dev/null");
    }

    // The folder's own removal goes by texts, which cannot name the file without one.
    void cleanupTestCase() { QCOMPARE(::unlink(at(latin1Name).constData()), 0); }

    // Columns: what the look through links finds, and whether the node is a link itself.
    void statusOfEachKind_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("regular");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("ownIsLink");
        QTest::newRow("regular file")
            << QByteArray("track.flac") << true << false << true << false << false;
        QTest::newRow("name not valid UTF-8")
            << latin1Name << true << false << true << false << false;
        QTest::newRow("folder") << QByteArray("folder") << true << false << false << true << false;
        QTest::newRow("link to a file")
            << QByteArray("track-link") << true << false << true << false << true;
        QTest::newRow("link to a folder")
            << QByteArray("folder-link") << true << false << false << true << true;
        QTest::newRow("dangling link: no file")
            << QByteArray("dangling") << false << true << false << false << true;
        QTest::newRow("FIFO") << QByteArray("pipe") << true << false << false << false << false;
        QTest::newRow("link to a FIFO")
            << QByteArray("pipe-link") << true << false << false << false << true;
        QTest::newRow("nothing there")
            << QByteArray("missing.flac") << false << true << false << false << false;
        QTest::newRow("a file where a folder should be")
            << QByteArray("track.flac/inner.flac") << false << true << false << false << false;
        // A failure other than absence: the store must not take it for a missing file.
        QTest::newRow("name too long")
            << QByteArray(300, 'n') << false << false << false << false << false;
    }

    void statusOfEachKind()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, exists);
        QFETCH(bool, missing);
        QFETCH(bool, regular);
        QFETCH(bool, folder);
        QFETCH(bool, ownIsLink);
        const QByteArray path = at(name);
        bool opens = false;
        FileProbe::NodeStatus status;
        // Nothing of the probe opens a node for reading: a FIFO must not hold it up.
        QVERIFY(FinishesWithin(5000, QFile::decodeName(at("pipe")), [&] {
            status = FileProbe::StatusOfBytes(path);
            opens = FileProbe::OpensAsRegularFile(AT_FDCWD, path.constData()).has_value();
        }));
        QCOMPARE(status.exists(), exists);
        QCOMPARE(status.isMissing(), missing);
        QCOMPARE(status.error != 0, !exists);
        QCOMPARE(status.isRegularFile(), regular);
        QCOMPARE(status.isFolder(), folder);
        QCOMPARE(opens, regular);
        QCOMPARE(FileProbe::OwnStatusOf(path).isSymbolicLink(), ownIsLink);
        QCOMPARE(FileProbe::StatusIn(AT_FDCWD, path.constData(), FileProbe::Links::Stay)
                     .isSymbolicLink(),
                 ownIsLink);
        // The text form reaches the same node wherever the name has a text; the name that is
        // not valid UTF-8 has none, and its replacement text leads nowhere.
        const QString text = QFile::decodeName(path);
        const bool hasText = QFile::encodeName(text) == path;
        QCOMPARE(FileProbe::IsRegularFile(text), hasText && regular);
        QCOMPARE(FileProbe::StatusOf(text).isMissing(), hasText ? missing : true);
    }

    void deviceIsNeitherFileNorFolder()
    {
        if (device_.isEmpty()) {
            QSKIP("the system does not let the test make device nodes");
        }
        const FileProbe::NodeStatus status = FileProbe::StatusOf(device_);
        QVERIFY(status.exists());
        QVERIFY(!status.isRegularFile());
        QVERIFY(!status.isFolder());
        QVERIFY(!FileProbe::OpensAsRegularFile(AT_FDCWD, QFile::encodeName(device_).constData()));
    }

    void emptyPathIsMissing()
    {
        QVERIFY(FileProbe::StatusOf(QString()).isMissing());
        QVERIFY(!FileProbe::IsRegularFile(QString()));
    }

    void lookInAnOpenFolder()
    {
        const int folder =
            ::open(QFile::encodeName(temp_.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(folder >= 0);
        const FileProbe::NodeStatus followed =
            FileProbe::StatusIn(folder, "track-link", FileProbe::Links::Follow);
        const FileProbe::NodeStatus own =
            FileProbe::StatusIn(folder, "track-link", FileProbe::Links::Stay);
        const bool opens = FileProbe::OpensAsRegularFile(folder, "track-link").has_value();
        ::close(folder);
        QVERIFY(followed.isRegularFile());
        QCOMPARE(followed.inode, FileProbe::StatusOfBytes(at("track.flac")).inode);
        QVERIFY(own.isSymbolicLink());
        QVERIFY(opens);
    }

    // An open descriptor is examined as what was opened, even after another file has taken
    // its path: the identity tells the two apart.
    void openDescriptorKeepsItsOwnNode()
    {
        write("before.flac", "12345");
        const QByteArray path = at("before.flac");
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const FileProbe::NodeStatus atPath = FileProbe::StatusOfBytes(path);
        write("after.flac", "1234567");
        QCOMPARE(::rename(at("after.flac").constData(), path.constData()), 0);
        const FileProbe::NodeStatus opened = FileProbe::StatusOfOpen(fd);
        ::close(fd);
        const FileProbe::NodeStatus replaced = FileProbe::StatusOfBytes(path);
        QVERIFY(opened.isRegularFile());
        QCOMPARE(opened.device, atPath.device);
        QCOMPARE(opened.inode, atPath.inode);
        QCOMPARE(opened.size, off_t(5));
        QCOMPARE(opened.modifiedSeconds, atPath.modifiedSeconds);
        QCOMPARE(opened.modifiedNanoseconds, atPath.modifiedNanoseconds);
        QVERIFY(replaced.inode != opened.inode);
        QCOMPARE(replaced.size, off_t(7));
        QCOMPARE(replaced.owner, ::geteuid());
    }

    void closedDescriptorIsAFailure()
    {
        const FileProbe::NodeStatus status = FileProbe::StatusOfOpen(-1);
        QVERIFY(!status.exists());
        QCOMPARE(status.error, EBADF);
        QVERIFY(!status.isMissing());
    }

    void pathExistsAndIsFolder()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.flac"));
        QFile touch(file);
        QVERIFY(touch.open(QIODevice::WriteOnly));
        touch.close();
        const QString link = dir.filePath(QStringLiteral("folder-link"));
        QVERIFY(QFile::link(dir.path(), link));

        QVERIFY(PathExists(file));
        QVERIFY(PathExists(dir.path()));
        QVERIFY(!PathExists(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(!PathExists(QString()));

        QCOMPARE(IsFolder(dir.path()), std::optional<bool>(true));
        QCOMPARE(IsFolder(link), std::optional<bool>(true));
        QCOMPARE(IsFolder(file), std::optional<bool>(false));
        QCOMPARE(IsFolder(dir.filePath(QStringLiteral("missing"))), std::optional<bool>());
        QCOMPARE(IsFolder(file + QStringLiteral("/below-a-file")), std::optional<bool>());
    }
};

QTEST_MAIN(FileProbeTest)
#include "tst_file_probe.moc"
