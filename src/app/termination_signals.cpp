#include "app/termination_signals.h"

#include "core/log.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array handledSignals{SIGTERM, SIGINT, SIGHUP};

// The write end of the pipe, for the signal handler.
volatile sig_atomic_t writeEnd = -1;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up: losing this byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

// Installs the handler unless the signal is ignored; gives the action it replaced.
std::optional<struct sigaction> takeOver(int signalNumber)
{
    struct sigaction before {};
    if (::sigaction(signalNumber, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
        return std::nullopt;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(signalNumber, &action, nullptr) != 0) {
        return std::nullopt;
    }
    return before;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    std::array<int, 2> ends{-1, -1};
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        Log::failure()
            << "No pipe for the termination signals: they end the program without a store";
        return;
    }
    readEnd_ = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        previous_[i] = takeOver(handledSignals[i]);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (readEnd_ < 0) {
        return;
    }
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
        if (previous_[i]) {
            ::sigaction(handledSignals[i], &*previous_[i], nullptr);
        }
    }
    ::close(writeEnd);
    writeEnd = -1;
    ::close(readEnd_);
}

void TerminationSignals::readPipe()
{
    unsigned char byte = 0;
    while (::read(readEnd_, &byte, 1) == 1) {
        Q_EMIT received(byte);
    }
}
