#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QMimeData;
class QUrl;

// The open dialog's answer is measured and read as the Explorer-style text the dialog's
// buffer holds: with one file its full path; with several, the folder, then every chosen name,
// all separated by U+0000. Choices spread over several folders are carried with an empty
// folder and full paths as names (the separators fold back when the paths are formed).

inline const QString addFilesTitle =
    QStringLiteral("Add File(s) - Hold Ctrl or Shift to select multiple files");
inline const QString flacFilesFilter = QStringLiteral("FLAC Files (*.flac)");
inline const QString tooManyFilesMessage =
    QStringLiteral("You've selected too many files to add.\r\rPlease try adding via the "
                   "\"Add All\" button.");

// The dialog's file-name buffer, in characters, terminating NULs included.
inline constexpr int selectionBufferSize = 30000;

// The Explorer-style text for the chosen paths (empty for none).
[[nodiscard]] QString ExplorerSelectionText(const QStringList &chosen);
// The characters the dialog's buffer needs for that text: the text and its closing NUL (two
// after a multiple selection, which ends in an empty name).
[[nodiscard]] qsizetype ExplorerSelectionSize(const QStringList &chosen);
[[nodiscard]] bool SelectionFitsBuffer(const QStringList &chosen);
// The playlist paths of an Explorer-style text: one part is added unchanged; otherwise
// folder + "/" + name for every name, with doubled separators folded.
[[nodiscard]] QStringList PathsFromSelectionText(const QString &text);

// Whether dragged data is a list of local files (text/uri-list with file URLs only).
[[nodiscard]] bool OffersLocalFiles(const QMimeData *data);
// The local paths of dropped data, in order; the URLs that TrackPathOfUrl refuses are left out.
[[nodiscard]] QStringList LocalPathsFromMime(const QMimeData *data);
