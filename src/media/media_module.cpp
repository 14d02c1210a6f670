#include "media/media_module.h"

#include "core/log.h"

#include <QDir>
#include <QLibrary>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMusicModule, "brisvane.music.module")

namespace {

// Loads the first candidate that offers the entry point; null when none does.
CreateMediaPlayerFunction loadModule(const QStringList &candidates)
{
    QStringList failures;
    for (const QString &candidate : candidates) {
        QLibrary module(candidate);
        if (!module.load()) {
            failures.append(module.errorString());
            continue;
        }
        if (auto function = reinterpret_cast<CreateMediaPlayerFunction>(
                module.resolve(createMediaPlayerSymbol))) {
            return function; // the module stays loaded: QLibrary does not unload on destruction
        }
        failures.append(module.errorString());
    }
    Log::failure(lcMusicModule()) << "the media module could not be loaded; nothing will play:"
                                  << failures;
    return nullptr;
}

} // namespace

QStringList MediaModuleCandidates(const QString &programFolder)
{
    const QDir folder(programFolder);
    return {QDir::cleanPath(folder.filePath(QStringLiteral(BRISVANE_MEDIA_MODULE_NAME))),
            QDir::cleanPath(folder.filePath(QStringLiteral(BRISVANE_MEDIA_MODULE_FROM_BIN)))};
}

MediaPlayerFactory MediaModulePlayers(const QStringList &candidates, const QString &audioSink)
{
    // Loaded (or found missing) once, by whichever copy of the factory asks first.
    struct Module {
        QStringList candidates;
        bool tried = false;
        CreateMediaPlayerFunction create = nullptr;
    };
    auto module = std::make_shared<Module>();
    module->candidates = candidates;
    return [module, audioSink](const PlayerSettings &settings) -> std::unique_ptr<MediaPlayer> {
        if (!module->tried) {
            module->tried = true;
            module->create = loadModule(module->candidates);
        }
        if (module->create == nullptr) {
            return nullptr;
        }
        return std::unique_ptr<MediaPlayer>(module->create(audioSink, settings));
    };
}
