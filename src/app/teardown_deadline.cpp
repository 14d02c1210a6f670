#include "app/teardown_deadline.h"

#include <cstdio>
#include <cstdlib>

TeardownDeadline::TeardownDeadline(int status, std::chrono::milliseconds limit)
{
    watcher_ = std::thread([this, status, limit] {
        std::unique_lock lock(mutex_);
        if (cancelled_.wait_for(lock, limit, [this] { return done_; })) {
            return;
        }
        std::fputs("brisvane: the player did not come down in time; ending without it.\n", stderr);
        std::fflush(stderr);
        std::_Exit(status);
    });
}

TeardownDeadline::~TeardownDeadline()
{
    {
        const std::lock_guard lock(mutex_);
        done_ = true;
    }
    cancelled_.notify_one();
    watcher_.join();
}
