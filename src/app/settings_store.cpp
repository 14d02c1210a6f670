#include "app/settings_store.h"

#include "app/app_error.h"

#include <QFile>

const QString SettingsStore::application = QStringLiteral("Quennet");
const QString SettingsStore::section = QStringLiteral("Brisvane Software");

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, application))
{
    keepDamagedCopy();
}

SettingsStore::SettingsStore(const QString &iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    keepDamagedCopy();
}

SettingsStore::~SettingsStore() = default;

// A file that does not parse still yields every value it can (the rest read as defaults). The
// next write replaces it, so the damaged original is kept beside it for the user first.
void SettingsStore::keepDamagedCopy()
{
    if (settings_->status() != QSettings::FormatError) {
        return;
    }
    const QString damaged = settings_->fileName() + QStringLiteral(".damaged");
    QFile::remove(damaged);
    QFile::copy(settings_->fileName(), damaged);
}

QString SettingsStore::read(const QString &key, const QString &defaultValue) const
{
    const QVariant value = settings_->value(section + QLatin1Char('/') + key);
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
    return settings_->contains(section + QLatin1Char('/') + key);
}

void SettingsStore::write(const QString &key, const QString &value)
{
    settings_->setValue(section + QLatin1Char('/') + key, value);
    settings_->sync();
    if (settings_->status() == QSettings::AccessError) {
        throw AppError(errors::fileAccessError);
    }
}

QString SettingsStore::fileName() const
{
    return settings_->fileName();
}
