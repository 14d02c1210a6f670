#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The last word on the way out: everything the user keeps has been stored and the bus name
// given back; what is left is taking the window and the player down. Should that take longer
// than the limit (a media framework that does not come down), the process ends anyway with the
// status it was going to end with, and says so on standard error. Going out of scope first
// cancels it.
class TeardownDeadline {
public:
    TeardownDeadline(int status, std::chrono::milliseconds limit);
    ~TeardownDeadline();
    TeardownDeadline(const TeardownDeadline &) = delete;
    TeardownDeadline &operator=(const TeardownDeadline &) = delete;

private:
    std::mutex mutex_;
    std::condition_variable cancelled_;
    bool done_ = false;
    std::thread watcher_;
};
