#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Prepares on a thread of its own two things of the desktop that the window's start-up would
// otherwise wait for one after the other:
//  - the font configuration: the font library parses every configuration file of the system
//    before the first text can be measured. That happens while the toolkit connects to the
//    display.
//  - the connection to the session bus, which the toolkit's accessibility bridge opens when
//    the first control is made. It needs the application object, so it is made once that
//    exists, while the main thread loads the window's fonts.
// Both are the toolkit's own shared state made ready early: the toolkit takes the loaded
// configuration and the open connection as if it had made them itself.
class DesktopPreparation {
public:
    DesktopPreparation();
    // Waits for the thread. Without an application object by then, the bus is left alone.
    ~DesktopPreparation();

    DesktopPreparation(const DesktopPreparation &) = delete;
    DesktopPreparation &operator=(const DesktopPreparation &) = delete;

    // The application object exists: the thread may connect to the session bus.
    void applicationCreated();
    // Returns once the font configuration is loaded. Nothing may measure text before: a second
    // load would start beside the first.
    void waitForFonts();
    // Waits for the thread's work to end. Called before the application object goes, which
    // the bus connection needs while it is being made.
    void finish();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool fontsLoaded_ = false;
    bool applicationCreated_ = false;
    bool leaving_ = false;
    std::thread worker_;
};
