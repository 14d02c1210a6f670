#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread. The signal handler
// only writes one byte into a pipe (the one thing it may safely do); a socket notifier on the
// pipe's other end raises received() from the event loop, where the program can store what it
// must and leave. One instance at a time; the default actions come back when it is destroyed.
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
};
