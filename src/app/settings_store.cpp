#include "app/settings_store.h"

#include "app/store_files.h"
#include "app/stored_playlist_prefetch.h"
#include "core/app_error.h"
#include "platform/file_probe.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <fcntl.h>
#include <new>
#include <unistd.h>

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
    : SettingsStore(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QLatin1Char('/') + application + QStringLiteral(".ini"))
{
}

SettingsStore::SettingsStore(const QString &iniPath, ListReading reading)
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
        settings_ = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
        keepDamagedCopy();
        moveListOutOfIni();
    }
    // A list file that the store leaves alone is not read ahead either.
    if (reading == ListReading::Ahead && listProblem_.isEmpty()) {
        readAhead_ = std::make_unique<StoredPlaylistPrefetch>(listFileName_);
    }
}

SettingsStore::~SettingsStore() = default;

// QSettings keeps the first error it meets for the life of the object, so a fresh object is
// the only way to learn whether the next write succeeds. A value whose write was refused
// stays pending in the process (QSettings shares it between objects on one file): reads give
// it, and it goes to disk with the next write that succeeds.
void SettingsStore::reopen()
{
    settings_ = std::make_unique<QSettings>(fileName_, QSettings::IniFormat);
}

// A file that does not parse still yields every value it can (the rest read as defaults). The
// next write replaces it, so the damaged original is kept beside it for the user first. A
// file that parses but holds no value of ours (random bytes often parse as odd keys) is
// damaged as well: its keys are left out of the next write instead of kept as they are.
void SettingsStore::keepDamagedCopy()
{
    if (settings_->status() == QSettings::NoError) {
        if (QFileInfo(fileName_).size() == 0 || settings_->childGroups().contains(section)) {
            return;
        }
        dropForeignValues_ = true;
    }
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
    if (!settings_) {
        return valuesOfThisRun_.value(key, defaultValue);
    }
    const QVariant value = settings_->value(address(key));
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
    return settings_ ? settings_->contains(address(key)) : valuesOfThisRun_.contains(key);
}

bool SettingsStore::containsList() const
{
    return listFileInUse() || contains(keys::files);
}

void SettingsStore::write(const QString &key, const QString &value)
{
    writeIni(key, value);
}

void SettingsStore::writeList(const QString &value)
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
    QSaveFile list(listFileName_);
    if (!list.open(QIODevice::WriteOnly)) {
        throw AppError(errors::fileAccessError);
    }
    const QByteArray bytes = value.toUtf8();
    if (list.write(bytes) != bytes.size() || !list.commit()) {
        throw AppError(errors::fileAccessError);
    }
    // An older copy in the INI file would only slow every other write down.
    if (settings_ && settings_->contains(address(keys::files))) {
        settings_->remove(address(keys::files));
        settings_->sync();
    }
}

void SettingsStore::moveListOutOfIni()
{
    if (listFileInUse() || !settings_->contains(address(keys::files))) {
        return;
    }
    try {
        writeList(readIni(keys::files, QString()));
    } catch (const AppError &) {
        // Refused: the list is read from the INI file until a write succeeds.
    }
}

// The file already holds this very value, read from a clean file, and no refused value waits
// for a write: writing it again would only rewrite the file with the same text.
bool SettingsStore::alreadyOnDisk(const QString &key, const QString &value) const
{
    if (refusedValuePending_ || settings_->status() != QSettings::NoError) {
        return false;
    }
    const QVariant stored = settings_->value(address(key));
    return stored.typeId() == QMetaType::QString && stored.toString() == value;
}

void SettingsStore::writeIni(const QString &key, const QString &value)
{
    if (!settings_) {
        valuesOfThisRun_.insert(key, value);
        throw AppError(settingsProblem_);
    }
    if (alreadyOnDisk(key, value)) {
        return;
    }
    if (settings_->status() != QSettings::NoError) {
        reopen();
    }
    if (dropForeignValues_) {
        settings_->clear();
    }
    settings_->setValue(address(key), value);
    settings_->sync();
    switch (settings_->status()) {
    case QSettings::NoError:
        refusedValuePending_ = false;
        dropForeignValues_ = false;
        return;
    case QSettings::AccessError:
        reopen();
        refusedValuePending_ = true;
        throw AppError(errors::fileAccessError);
    case QSettings::FormatError:
        // The file on disk was damaged. QSettings writes a clean file over it when it may,
        // but its sticky format error hides whether it could: a fresh look at the file tells.
        if (!writtenAndReadable(key, value)) {
            refusedValuePending_ = true;
            throw AppError(errors::fileAccessError);
        }
        refusedValuePending_ = false;
        return;
    }
}

bool SettingsStore::writtenAndReadable(const QString &key, const QString &value)
{
    reopen();
    return settings_->status() == QSettings::NoError && readIni(key, QString()) == value;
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
