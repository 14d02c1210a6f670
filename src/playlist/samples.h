#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class MessageBoxes;
class Playlist;
class UrlOpener;

// The sample tracks that ship in the program's Samples folder. Which files count as samples is
// fixed once: the record lists their paths, joined by "|", scrambled, under "Snapshot".

// The Samples folder of a program folder (no trailing separator).
[[nodiscard]] QString SampleFolder(const QString &programFolder);

// The record text (not yet scrambled) for the files now in the Samples folder.
[[nodiscard]] QString SampleRecord(const QString &programFolder);

// The record of the files now in the Samples folder, scrambled, as it is stored.
[[nodiscard]] QString ScrambledSampleRecord(const QString &programFolder);

// What LoadSampleFiles needs besides the list.
struct SampleServices {
    // The record as it was stored (scrambled).
    QString storedRecord;
    MessageBoxes &messages;
    UrlOpener &opener;
    QString programFolder;
    // Runs once per record character while it is unscrambled (optional).
    std::function<void()> letMessagesRun;
};

// Adds every recorded sample that exists and is not in the list yet, then offers to open the
// Samples folder. A failure ends it early (no further files, no question) and propagates.
void LoadSampleFiles(Playlist &list, const SampleServices &services);

// The question asked after the samples are added.
inline const QString sampleFolderQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?");
