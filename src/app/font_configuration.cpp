#include "app/font_configuration.h"

#include <fontconfig/fontconfig.h>
#include <system_error>

FontConfigurationLoad::FontConfigurationLoad()
{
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
