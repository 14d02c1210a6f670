#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The per-user settings store: application "Quennet", section "Brisvane Software", every
// value a text. Reads fall back to the given default; writes go to disk at once (atomically:
// a temporary file renamed over the old one), and a write the disk refuses throws AppError.
class SettingsStore {
public:
    // The user's store (QSettings' INI file "Quennet.conf" in the XDG config folder).
    SettingsStore();
    // A store at an explicit INI path (tests, tools).
    explicit SettingsStore(const QString &iniPath);
    ~SettingsStore();

    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    [[nodiscard]] QString read(const QString &key, const QString &defaultValue = QString()) const;
    [[nodiscard]] bool contains(const QString &key) const;
    void write(const QString &key, const QString &value);

    [[nodiscard]] QString fileName() const;

    static const QString application;
    static const QString section;

private:
    void keepDamagedCopy();

    std::unique_ptr<QSettings> settings_;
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
