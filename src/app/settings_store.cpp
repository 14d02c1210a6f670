#include "app/settings_store.h"

#include "app/store_files.h"
#include "app/stored_playlist_prefetch.h"
#include "core/app_error.h"
#include "core/log.h"
#include "platform/file_probe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <fcntl.h>
#include <new>
#include <optional>
#include <unistd.h>
#include <utility>

const QString SettingsStore::application = QStringLiteral("Quennet");
const QString SettingsStore::section = QStringLiteral("Brisvane Software");

namespace {
QString address(const QString &key)
{
    return SettingsStore::section + QLatin1Char('/') + key;
}

QString listFileBeside(const QString &iniPath)
{
    const QFileInfo ini(iniPath);
    return ini.dir().filePath(ini.completeBaseName() + QStringLiteral("-Files.txt"));
}

// The sentences that tell the user why a file of the store is left alone in this run.
QString listProblemText(const QString &path, const QString &problem)
{
    return QStringLiteral("The stored list \"%1\" %2. It is left as it is: the list starts "
                          "empty, and the list of this run is not stored over it.")
        .arg(QDir::toNativeSeparators(path), problem);
}

QString settingsProblemText(const QString &path, const QString &problem)
{
    return QStringLiteral("The settings file \"%1\" %2. It is left as it is: the settings start "
                          "from their defaults, and those of this run are not stored in it.")
        .arg(QDir::toNativeSeparators(path), problem);
}

// Every value of a settings file by its QSettings name ("section/key"). A damaged file can
// parse as a key without a name, which no file can hold: it is left out.
QVariantMap valuesOf(const QSettings &file)
{
    QVariantMap values;
    for (const QString &key : file.allKeys()) {
        if (!key.isEmpty()) {
            values.insert(key, file.value(key));
        }
    }
    return values;
}

// Where QSettings writes the text of a settings file: the user's runtime folder, kept in memory
// on a desktop, where its sync costs nothing; beside the settings file where there is none (a
// runtime folder is the user's own: owned by the user and closed to everyone else).
QString scratchNameFor(const QString &path)
{
    const QFileInfo file(path);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const FileProbe::NodeStatus status = FileProbe::StatusOfBytes(runtime);
    const bool usable = !runtime.isEmpty() && status.isFolder() && status.owner == ::geteuid() &&
                        (status.mode & 077) == 0;
    return (usable ? QFile::decodeName(runtime) : file.absolutePath()) + QLatin1Char('/') +
           file.fileName();
}

// The text of a settings file that holds the values, as QSettings writes it. QSettings writes
// through the toolkit's save file, which ignores a sync that fails (and has been seen to leave
// a short file behind while reporting success): so it writes a scratch file only, which is
// moved to a second name and read back from there (QSettings keeps what it wrote of a file and
// would not read that file again). None unless it gives back every value it was to hold.
std::optional<QByteArray> iniTextOf(const QString &path, const QVariantMap &values)
{
    const QString scratchName = scratchNameFor(path);
    StoreScratchFile written(scratchName);
    if (!written.made()) {
        return std::nullopt;
    }
    QVariantMap meant;
    {
        QSettings writer(written.path(), QSettings::IniFormat);
        for (auto value = values.cbegin(); value != values.cend(); ++value) {
            writer.setValue(value.key(), value.value());
        }
        writer.sync();
        if (writer.status() != QSettings::NoError) {
            return std::nullopt;
        }
        meant = valuesOf(writer);
    }
    StoreScratchFile checked(scratchName);
    if (!checked.takeOver(written)) {
        return std::nullopt;
    }
    const QSettings reader(checked.path(), QSettings::IniFormat);
    if (reader.status() != QSettings::NoError || valuesOf(reader) != meant) {
        return std::nullopt;
    }
    QFile text(checked.path());
    if (!text.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return text.readAll();
}

// Replaces the settings file with one that holds the values, written, synced and renamed over
// it by the store itself, so that a write or a sync that fails leaves the old file whole.
bool writeIniFile(const QString &path, const QVariantMap &values)
{
    const std::optional<QByteArray> text = iniTextOf(path, values);
    return text && ReplaceStoreFile(path, *text);
}

// Why a file of the store cannot be used, or empty text when it can (or is not there).
QString problemOf(const QString &path)
{
    return OpenStoreFile(path).problem;
}

// A write killed between linking its temporary file and renaming it over the store's file
// leaves the temporary file behind. Older than this, it belongs to no write still running.
constexpr qint64 staleTemporaryAgeSeconds = 60;

// A temporary file of the store's own writes: "<file>.XXXXXX", where the toolkit puts six
// letters drawn at random from both cases. Six letters of one case only, or with digits, are
// more likely a name someone gave a copy ("backup"), and are left alone.
bool isTemporaryNameOf(const QString &name, const QString &file)
{
    if (name.size() != file.size() + 7 || !name.startsWith(file + QLatin1Char('.'))) {
        return false;
    }
    bool lower = false;
    bool upper = false;
    for (qsizetype i = file.size() + 1; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        lower = lower || (c >= u'a' && c <= u'z');
        upper = upper || (c >= u'A' && c <= u'Z');
        if (!(c >= u'a' && c <= u'z') && !(c >= u'A' && c <= u'Z')) {
            return false;
        }
    }
    return lower && upper;
}
} // namespace

// The file of the user's scope for the application (no program name): the INI file that
// QSettings(IniFormat, UserScope, application) uses. Named here, because that constructor
// also looks for system-wide fallback files, which a per-user player has no use for, at a
// cost to every start.
SettingsStore::SettingsStore()
    : SettingsStore(userFileName())
{
}

SettingsStore::SettingsStore(std::unique_ptr<StoredPlaylistPrefetch> listReadAhead)
    : SettingsStore(userFileName(), ListReading::Ahead, std::move(listReadAhead))
{
}

QString SettingsStore::userFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QLatin1Char('/') + application + QStringLiteral(".ini");
}

QString SettingsStore::userListFileName()
{
    return listFileBeside(userFileName());
}

SettingsStore::SettingsStore(const QString &iniPath, ListReading reading)
    : SettingsStore(iniPath, reading, nullptr)
{
}

SettingsStore::SettingsStore(const QString &iniPath, ListReading reading,
                             std::unique_ptr<StoredPlaylistPrefetch> listReadAhead)
    : fileName_(iniPath)
    , listFileName_(listFileBeside(iniPath))
{
    removeStaleTemporaryFiles();
    if (const QString problem = problemOf(listFileName_); !problem.isEmpty()) {
        listProblem_ = listProblemText(listFileName_, problem);
    }
    if (const QString problem = problemOf(fileName_); !problem.isEmpty()) {
        settingsProblem_ = settingsProblemText(fileName_, problem);
    } else {
        readIniFile();
        moveListOutOfIni();
    }
    // A list file that the store leaves alone is not read ahead either.
    if (reading == ListReading::Ahead && listProblem_.isEmpty()) {
        readAhead_ = listReadAhead ? std::move(listReadAhead)
                                   : std::make_unique<StoredPlaylistPrefetch>(listFileName_);
    }
}

SettingsStore::~SettingsStore() = default;

// A file that does not parse still yields every value it can (the rest read as defaults). The
// next write replaces it, so the damaged original is kept beside it for the user first. A
// file that parses but holds no value of ours (random bytes often parse as odd keys) is
// damaged as well: its keys are left out of the next write instead of kept as they are.
void SettingsStore::readIniFile()
{
    const QSettings file(fileName_, QSettings::IniFormat);
    values_ = valuesOf(file);
    const bool holdsOurs = QFileInfo(fileName_).size() == 0 || file.childGroups().contains(section);
    if (file.status() == QSettings::NoError && holdsOurs) {
        return;
    }
    dropForeignValues_ = !holdsOurs;
    diskBehind_ = true;
    keepDamagedCopy();
}

void SettingsStore::keepDamagedCopy()
{
    const QString damaged = fileName_ + QStringLiteral(".damaged");
    QFile::remove(damaged);
    QFile::copy(fileName_, damaged);
}

// Files of our own only ("<file>.XXXXXX" beside the store, regular, owned by this user), and
// only those that no write can still be using.
void SettingsStore::removeStaleTemporaryFiles() const
{
    const QFileInfo ini(fileName_);
    const QString listName = QFileInfo(listFileName_).fileName();
    const QDir folder = ini.dir();
    const QStringList candidates = folder.entryList(
        {ini.fileName() + QStringLiteral(".??????"), listName + QStringLiteral(".??????")},
        QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString &name : candidates) {
        if (!isTemporaryNameOf(name, ini.fileName()) && !isTemporaryNameOf(name, listName)) {
            continue;
        }
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // The name itself, not what a symbolic link put there would lead to.
        const FileProbe::NodeStatus status = FileProbe::OwnStatusOf(path);
        if (!status.isRegularFile() || status.owner != ::geteuid() ||
            now - status.modifiedSeconds < staleTemporaryAgeSeconds) {
            continue;
        }
        ::unlink(path.constData());
    }
}

// The list has a file of its own (or something stands where it would be).
bool SettingsStore::listFileInUse() const
{
    return !listProblem_.isEmpty() || KindOfStoreFile(listFileName_) != StoreFileKind::Absent;
}

QString SettingsStore::read(const QString &key, const QString &defaultValue) const
{
    return readIni(key, defaultValue);
}

StoredPlaylistEntries SettingsStore::readList()
{
    if (readAhead_) {
        std::optional<StoredPlaylistEntries> readAhead = readAhead_->take();
        readAhead_.reset();
        if (readAhead) {
            return *std::move(readAhead);
        }
    }
    return ReadStoredPlaylistUtf8(readListUtf8());
}

bool SettingsStore::listReadAheadWaiting() const
{
    return readAhead_ != nullptr;
}

QByteArray SettingsStore::readListUtf8() const
{
    if (!listProblem_.isEmpty()) {
        throw AppError(listProblem_);
    }
    OpenedStoreFile list = OpenStoreFile(listFileName_);
    if (list.absent) {
        return readIni(keys::files, QString()).toUtf8();
    }
    QByteArray bytes;
    if (list.file) {
        try {
            bytes = ReadStoreFile(*list.file, list.problem);
        } catch (const std::bad_alloc &) {
            list.problem = QStringLiteral("is too large to be read");
        }
    }
    if (!list.problem.isEmpty()) {
        listProblem_ = listProblemText(listFileName_, list.problem);
        throw AppError(listProblem_);
    }
    return bytes;
}

QString SettingsStore::readIni(const QString &key, const QString &defaultValue) const
{
    const QVariant value = values_.value(address(key));
    if (!value.isValid()) {
        return defaultValue;
    }
    // A hand-edited list value ("a, b") comes back as a list: join it as it was written.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

bool SettingsStore::contains(const QString &key) const
{
    return values_.contains(address(key));
}

bool SettingsStore::containsList() const
{
    return listFileInUse() || contains(keys::files);
}

void SettingsStore::write(const QString &key, const QString &value)
{
    writeIni(key, value);
}

void SettingsStore::writeSoon(const QString &key, const QString &value)
{
    if (!soonWriteInterval_) {
        soonWriteInterval_ = std::make_unique<QTimer>();
        soonWriteInterval_->setSingleShot(true);
        soonWriteInterval_->setInterval(soonWriteIntervalMs);
        QObject::connect(soonWriteInterval_.get(), &QTimer::timeout, soonWriteInterval_.get(),
                         [this] {
                             if (!waitingWrites_.isEmpty()) {
                                 writeWaitingValues();
                                 soonWriteInterval_->start();
                             }
                         });
    }
    if (soonWriteInterval_->isActive()) {
        waitingWrites_.insert(key, value);
        return;
    }
    soonWriteInterval_->start();
    waitingWrites_.insert(key, value);
    writeWaitingValues();
}

void SettingsStore::writeWaiting()
{
    if (waitingWrites_.isEmpty()) {
        return;
    }
    soonWriteInterval_->stop();
    writeWaitingValues();
}

void SettingsStore::writeWaitingValues()
{
    const QMap<QString, QString> waiting = std::exchange(waitingWrites_, {});
    for (auto value = waiting.cbegin(); value != waiting.cend(); ++value) {
        try {
            write(value.key(), value.value());
        } catch (const AppError &error) {
            Log::failure() << "could not store" << value.key() << ":" << error.description();
        }
    }
}

void SettingsStore::writeList(const PackedTexts &entries)
{
    writeListUtf8(JoinStoredPlaylistUtf8(entries));
}

void SettingsStore::writeListText(const QString &value)
{
    writeListUtf8(value.toUtf8());
}

void SettingsStore::writeListUtf8(const QByteArray &stored)
{
    // What was read ahead is no longer the list.
    readAhead_.reset();
    if (listProblem_.isEmpty() && KindOfStoreFile(listFileName_) == StoreFileKind::Other) {
        listProblem_ = listProblemText(listFileName_, QStringLiteral("is not a regular file"));
    }
    if (!listProblem_.isEmpty()) {
        throw AppError(listProblem_);
    }
    QDir().mkpath(QFileInfo(listFileName_).absolutePath());
    if (!ReplaceStoreFile(listFileName_, stored)) {
        throw AppError(errors::fileAccessError);
    }
    dropListFromIni();
}

// An older copy of the list in the INI file would only slow every other write down. Should the
// INI file refuse, the next write that succeeds leaves the copy out.
void SettingsStore::dropListFromIni()
{
    if (!settingsProblem_.isEmpty() || values_.remove(address(keys::files)) == 0) {
        return;
    }
    if (!writeIniFile(fileName_, values_)) {
        diskBehind_ = true;
    }
}

void SettingsStore::moveListOutOfIni()
{
    if (listFileInUse() || !values_.contains(address(keys::files))) {
        return;
    }
    try {
        writeListText(readIni(keys::files, QString()));
    } catch (const AppError &) {
        // Refused: the list is read from the INI file until a write succeeds.
    }
}

void SettingsStore::writeIni(const QString &key, const QString &value)
{
    if (!settingsProblem_.isEmpty()) {
        values_.insert(address(key), value);
        throw AppError(settingsProblem_);
    }
    // The file already holds this very value, and nothing waits for a write: writing it again
    // would only rewrite the file with the same text.
    const QVariant stored = values_.value(address(key));
    if (!diskBehind_ && stored.typeId() == QMetaType::QString && stored.toString() == value) {
        return;
    }
    if (dropForeignValues_) {
        values_.clear();
    }
    values_.insert(address(key), value);
    if (!writeIniFile(fileName_, values_)) {
        diskBehind_ = true;
        throw AppError(errors::fileAccessError);
    }
    diskBehind_ = false;
    dropForeignValues_ = false;
}

QString SettingsStore::fileName() const
{
    return fileName_;
}

QString SettingsStore::listFileName() const
{
    return listFileName_;
}

QString SettingsStore::settingsFileProblem() const
{
    return settingsProblem_;
}

// A hard link keeps the old bytes without copying them (a damaged list can be large); a store
// never changes the list file in place, so the link keeps them after the next store too.
bool SettingsStore::keepDamagedListCopy() const
{
    if (KindOfStoreFile(listFileName_) != StoreFileKind::Regular) {
        return false;
    }
    const QString damaged = listFileName_ + QStringLiteral(".damaged");
    QFile::remove(damaged);
    if (::linkat(AT_FDCWD, QFile::encodeName(listFileName_).constData(), AT_FDCWD,
                 QFile::encodeName(damaged).constData(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    return QFile::copy(listFileName_, damaged);
}
