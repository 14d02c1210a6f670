#include "app/font_configuration.h"

#include <QtGlobal>
#include <fontconfig/fontconfig.h>
#include <system_error>

namespace {

// A launcher's startup-notification id is taken out of the environment by the toolkit while it
// starts, on the window's thread; the font library must not read the environment meanwhile.
[[nodiscard]] bool ToolkitTakesStartupIdFromEnvironment()
{
    return qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID") ||
           qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN");
}

} // namespace

FontConfigurationLoad::FontConfigurationLoad()
{
    if (ToolkitTakesStartupIdFromEnvironment()) {
        return; // the configuration loads with the first text, as without a thread
    }
    try {
        loader_ = std::thread([] { static_cast<void>(FcInit()); });
    } catch (const std::system_error &) {
        // No thread to spare: the load happens where the first text is measured.
    }
}

FontConfigurationLoad::~FontConfigurationLoad()
{
    wait();
}

void FontConfigurationLoad::wait()
{
    if (loader_.joinable()) {
        loader_.join();
    }
}
