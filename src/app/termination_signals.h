#pragma once

#include <QObject>
#include <array>
#include <csignal>
#include <optional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread. The signal handler
// only writes one byte into a pipe (the one thing it may safely do); a socket notifier on the
// pipe's other end raises received() from the event loop, where the program can store what it
// must and leave. A signal that was ignored when the program started stays ignored: whoever
// started it so (nohup, a shell's background job) meant it to outlive that signal. One
// instance at a time; the earlier actions come back when it is destroyed.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    int readEnd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    // The actions that SIGTERM, SIGINT and SIGHUP had before, for those taken over.
    std::array<std::optional<struct sigaction>, 3> previous_;
};
