#pragma once

#include "playlist/playlist_store.h"
#include "playlist/stored_playlist.h"

#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>

class QTimer;
class StoredPlaylistPrefetch;

// The per-user settings store: application "Quennet", section "Brisvane Software", every
// value a text. Reads fall back to the given default; writes go to disk at once, atomically: a
// new file is written beside the old one, checked, synced and renamed over it, so that a write
// that fails on the way (a full disk, a failing device) leaves the old file whole. Every write
// the disk refuses throws AppError (the refused value is kept for this run and goes to disk
// with the next write that succeeds). A damaged file never stops anything: what parses is
// read, the rest reads as defaults, a copy is kept beside it as "<file>.damaged", and the next
// write replaces it with a clean file. A value that the file already holds is not written
// again. The file's values are read once, when the store opens: the store is the one writer
// of its files while the program runs (app/one_running_player.h).
//
// The list ("Files") lives in a file of its own beside the INI file ("<name>-Files.txt", the
// value as UTF-8 text, written atomically as well): it can be megabytes long, and in the INI
// file every small write (a volume change) would rewrite and parse it again. A list that an
// older store left in the INI file is moved out when the store opens. The list is read and
// written with readList/writeList only (the playlist's store: it takes and gives entries, and
// joins and splits them here); read/write/contains are for the other keys. When the
// store opens it starts reading the list's file and splitting it into entries on a thread of
// its own (app/stored_playlist_prefetch.h), or takes over the reading that the program started
// before it, so that a long list is ready by the time the window's start-up asks for it.
//
// Only regular files are read and written (app/store_files.h). A settings or list file that
// cannot be used (another kind of node at its path, or a file that cannot be read) is left
// alone for the whole run, nothing read from it and nothing stored over it. A settings file's
// problem is told by settingsFileProblem(), and the settings of the run live in this process
// only (every write of them is refused); a list file's problem is the AppError of every read
// and write of "Files". Stale temporary files that a killed write left beside the store are
// removed when it opens.
class SettingsStore final : public PlaylistStore {
public:
    // The user's store (QSettings' INI file "Quennet.ini" in the XDG config folder).
    SettingsStore();
    // The same, taking over the reading of its list that the program started before the store
    // could open (a StoredPlaylistPrefetch of userListFileName()). Where the store leaves its
    // list file alone, that reading is dropped.
    explicit SettingsStore(std::unique_ptr<StoredPlaylistPrefetch> listReadAhead);
    // The INI file of the user's store, and the file of its list beside it.
    [[nodiscard]] static QString userFileName();
    [[nodiscard]] static QString userListFileName();
    // Whether the store reads its list ahead when it opens, or only when asked.
    enum class ListReading { Ahead, WhenAsked };
    // A store at an explicit INI path (tests, tools).
    explicit SettingsStore(const QString &iniPath, ListReading reading = ListReading::Ahead);
    ~SettingsStore() override;

    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // A value of the INI file (every key but the list's).
    [[nodiscard]] QString read(const QString &key, const QString &defaultValue = QString()) const;
    [[nodiscard]] bool contains(const QString &key) const;
    void write(const QString &key, const QString &value);
    // For a value that may change many times a second (a dragged slider, a desktop that sets
    // the volume as fast as it can): written at once when no such write was made within the
    // last soonWriteIntervalMs; otherwise it waits for the end of that interval, and the last
    // value given for the key is written then. A refused write is logged, not thrown: the value
    // is kept and goes to disk with the next write that succeeds. The writes that wait need
    // the event loop.
    void writeSoon(const QString &key, const QString &value);
    // Writes at once what writeSoon keeps waiting: every way out of the program calls it.
    void writeWaiting();
    static constexpr int soonWriteIntervalMs = 250;

    // The stored list split into its entries (playlist/stored_playlist.h), the one read ahead
    // when the file has not changed since, otherwise read now; no entries when there is no
    // list. Throws AppError when the list file cannot be used (and leaves it alone from then
    // on).
    [[nodiscard]] StoredPlaylistEntries readList() override;
    // True when a list is stored (its file, or whatever stands at its path, or the older
    // store's value in the INI file), even an empty one.
    [[nodiscard]] bool containsList() const override;
    // Stores the entries joined as the stored list (JoinStoredPlaylistUtf8), replacing the file
    // atomically.
    void writeList(const PackedTexts &entries) override;
    // Stores a stored list's text as it is (a list moved out of an older store's INI file, or
    // a test's hand-made one).
    void writeListText(const QString &stored);
    // A text is no list of entries: it would be stored as one entry.
    void writeList(const QString &) = delete;
    // A list read ahead waits to be taken by readList.
    [[nodiscard]] bool listReadAheadWaiting() const;

    [[nodiscard]] QString fileName() const;
    // The file that holds "Files".
    [[nodiscard]] QString listFileName() const;
    // Why the settings file cannot be used in this run, as a sentence for the user; empty when
    // it can.
    [[nodiscard]] QString settingsFileProblem() const;
    // Keeps the list file as it is now beside it, as "<list file>.damaged", before a store
    // replaces a list that was read with entries left out. False when no copy could be made.
    bool keepDamagedListCopy() const;

    static const QString application;
    static const QString section;

private:
    SettingsStore(const QString &iniPath, ListReading reading,
                  std::unique_ptr<StoredPlaylistPrefetch> listReadAhead);
    void readIniFile();
    void keepDamagedCopy();
    void removeStaleTemporaryFiles() const;
    [[nodiscard]] bool listFileInUse() const;
    void writeIni(const QString &key, const QString &value);
    // Writes the values that wait for the end of the interval of writeSoon, logging a refusal.
    void writeWaitingValues();
    [[nodiscard]] QString readIni(const QString &key, const QString &defaultValue) const;
    [[nodiscard]] QByteArray readListUtf8() const;
    // Replaces the list's file with the stored list's bytes.
    void writeListUtf8(const QByteArray &stored);
    void moveListOutOfIni();
    void dropListFromIni();

    QString fileName_;
    QString listFileName_;
    // The settings file's values as QSettings names them ("section/key"), as read when the
    // store opened and changed by the writes of this run, refused ones included.
    QVariantMap values_;
    // Why the settings file, or the list's file, is left alone in this run (empty: it is not).
    // While the settings file is, the values of the run live in this process only.
    QString settingsProblem_;
    mutable QString listProblem_;
    // The file on disk does not hold values_: a write was refused (its value waits for one that
    // succeeds), or the file was damaged and waits to be replaced by a clean one.
    bool diskBehind_ = false;
    // The settings file holds nothing of ours: the next write leaves out what it does hold.
    bool dropForeignValues_ = false;
    // The list being read ahead; none once taken or once the list was written.
    std::unique_ptr<StoredPlaylistPrefetch> readAhead_;
    // The interval of writeSoon, running after each write it made, and the values that wait
    // for its end.
    std::unique_ptr<QTimer> soonWriteInterval_;
    QMap<QString, QString> waitingWrites_;
};

// The six keys.
namespace keys {
inline const QString snapshot = QStringLiteral("Snapshot");
inline const QString files = QStringLiteral("Files");
inline const QString option1 = QStringLiteral("Option1");
inline const QString option2 = QStringLiteral("Option2");
inline const QString volumeLevel = QStringLiteral("Volume Level");
inline const QString lastFolder = QStringLiteral("LastFolder");
} // namespace keys
