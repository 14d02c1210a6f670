#include "playlist/samples.h"

#include "core/plain_messages.h"
#include "platform/file_probe.h"
#include "platform/url_opener.h"
#include "playlist/entries_model.h"
#include "playlist/folder_listing.h"
#include "playlist/playlist.h"
#include "playlist/scrambler.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

const QChar recordSeparator = QLatin1Char('|');

void processPendingEvents()
{
    QCoreApplication::processEvents();
}

} // namespace

QString SampleFolder(const QString &programFolder)
{
    return programFolder + QStringLiteral("/Samples");
}

QString SampleRecord(const QString &programFolder)
{
    const QString prefix = SampleFolder(programFolder) + QLatin1Char('/');
    QStringList paths;
    for (const QString &name :
         AddFolder::ListFiles(SampleFolder(programFolder), QStringLiteral("*.*"))) {
        paths.append(prefix + name);
    }
    return paths.join(recordSeparator);
}

QString ScrambledSampleRecord(const QString &programFolder)
{
    return ScrambleText(SampleRecord(programFolder), sampleScramblingWord, processPendingEvents);
}

void LoadSampleFiles(Playlist &list, const SampleServices &services)
{
    const QString record =
        UnscrambleText(services.storedRecord, sampleScramblingWord, services.letMessagesRun);
    for (const QString &path : record.split(recordSeparator)) {
        if (PathExists(path) && !list.Contains(path)) {
            list.Add(path);
        }
    }
    if (AskYesNo(services.messages, sampleFolderQuestion)) {
        services.opener.open(
            QUrl::fromLocalFile(SampleFolder(services.programFolder) + QLatin1Char('/')));
    }
}
