#include "app/desktop_preparation.h"

#include <QDBusConnection>
#include <fontconfig/fontconfig.h>

DesktopPreparation::DesktopPreparation()
{
    worker_ = std::thread([this] {
        // The font library keeps the configuration loaded first as its current one; the
        // toolkit's own call later finds it there.
        FcInit();
        std::unique_lock lock(mutex_);
        fontsLoaded_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return applicationCreated_ || leaving_; });
        if (!applicationCreated_) {
            return;
        }
        lock.unlock();
        // The toolkit's shared session connection, the one its accessibility bridge takes.
        static_cast<void>(QDBusConnection::sessionBus());
    });
}

DesktopPreparation::~DesktopPreparation()
{
    {
        const std::scoped_lock lock(mutex_);
        leaving_ = true;
        changed_.notify_all();
    }
    finish();
}

void DesktopPreparation::applicationCreated()
{
    const std::scoped_lock lock(mutex_);
    applicationCreated_ = true;
    changed_.notify_all();
}

void DesktopPreparation::waitForFonts()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return fontsLoaded_; });
}

void DesktopPreparation::finish()
{
    if (worker_.joinable()) {
        worker_.join();
    }
}
