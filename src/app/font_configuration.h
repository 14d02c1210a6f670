#pragma once

#include <thread>

// Loads the desktop's font configuration on a thread of its own while the toolkit connects to
// the display. Before the first text of the window can be measured, the font library parses
// every configuration file of the system, which is most of what the window's fonts cost; the
// toolkit's connection to the display, which comes first, keeps only one processor core busy
// meanwhile. The library keeps what it loaded as the process's current configuration, which
// the toolkit's font database takes up in its turn; should anything measure text before the
// load has ended, the library loads a second configuration beside it and keeps one of the two,
// so nothing but the time is lost. The library reads the environment while it loads: made
// once the program has set its own variables, and not at all when the toolkit is to change
// the environment while it starts (a launch with a startup-notification id).
class FontConfigurationLoad {
public:
    FontConfigurationLoad();
    // Waits for the load: the thread never outlives the program's own objects.
    ~FontConfigurationLoad();

    FontConfigurationLoad(const FontConfigurationLoad &) = delete;
    FontConfigurationLoad &operator=(const FontConfigurationLoad &) = delete;

    // Returns once the configuration is loaded (at once where no thread could be started: the
    // toolkit then loads it itself with the first text).
    void wait();

private:
    std::thread loader_;
};
