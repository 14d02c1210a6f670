// The stored list is read ahead from the top of main, before the application object exists,
// on a thread that makes the toolkit's file objects: the thread that started the reading must
// still be the toolkit's main thread when the application object is made there. Its own main,
// as the program's: the toolkit must not have been used before the reading starts.
#include "app/stored_playlist_prefetch.h"
#include "core/track_paths.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>
#include <unistd.h>

namespace {

bool listWasRead = false;
// What the toolkit warned of while the application object was being made.
QStringList applicationWarnings;

void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        applicationWarnings.append(message);
    }
}

} // namespace

class ReadAheadMainThreadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStartingThreadStaysTheMainThread()
    {
        QVERIFY(listWasRead);
        QVERIFY2(applicationWarnings.isEmpty(), qPrintable(applicationWarnings.join(u'\n')));
        QCOMPARE(QCoreApplication::instance()->thread(), QThread::currentThread());
        QObject madeHere;
        QCOMPARE(madeHere.thread(), QCoreApplication::instance()->thread());
    }
};

int main(int argc, char *argv[])
{
    // The list file is written without the toolkit, which would make this thread its main
    // thread by itself.
    std::string folder = "/tmp/brisvane-read-ahead-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) {
        return EXIT_FAILURE;
    }
    const std::string listFile = folder + "/list.txt";
    const std::string separator = storedPlaylistSeparator.toStdString();
    std::ofstream(listFile) << "/m/1.flac" << separator << "/m/2.flac" << separator;

    // The application object is made while the reading thread holds its open file, as happens
    // when a long list is still being read.
    std::promise<void> fileOpen;
    std::promise<void> applicationMade;
    std::shared_future<void> applicationReady = applicationMade.get_future().share();
    StoredPlaylistPrefetch readAhead(QString::fromStdString(listFile), [&] {
        fileOpen.set_value();
        applicationReady.wait();
    });
    fileOpen.get_future().wait();
    qInstallMessageHandler(keepWarnings);
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(nullptr);
    applicationMade.set_value();
    listWasRead = readAhead.take().has_value();
    ::unlink(listFile.c_str());
    ::rmdir(folder.c_str());

    ReadAheadMainThreadTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_read_ahead_main_thread.moc"
