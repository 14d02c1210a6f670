#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

// A scenario that runs while the main window's message pump runs. The pump never returns while
// the program runs and acts on hot keys only between its own rounds, so a test cannot wait in
// a nested loop of its own: its steps run instead from a timer that the pump dispatches. Each
// step runs its action once, then waits (bounded) until its condition holds. At the end, or at
// the first step that times out, `finish` runs (it should end the program, e.g. close the
// window); failures holds what went wrong.
class PumpScript : public QObject {
    Q_OBJECT
public:
    explicit PumpScript(QObject *parent = nullptr);

    PumpScript &step(
        const QString &name, std::function<void()> action,
        std::function<bool()> done = [] { return true; }, int timeoutMs = 10000);
    // A step that only waits for the condition.
    PumpScript &waitFor(const QString &name, std::function<bool()> done, int timeoutMs = 10000);
    // A check made at once; a false result is a failure, and the script goes on.
    PumpScript &check(const QString &name, std::function<bool()> condition);
    // A step that lasts durationMs, checking the condition at every tick: a failure (and the
    // script goes on) when it stops holding at any of them.
    PumpScript &holds(const QString &name, std::function<bool()> condition, int durationMs);

    void start(std::function<void()> finish);
    [[nodiscard]] bool finished() const { return finished_; }

    QStringList failures;
    QStringList log;

private:
    struct Step {
        QString name;
        std::function<void()> action;
        std::function<bool()> done;
        int timeoutMs;
        bool mustHold;
    };
    void tick();
    void end();

    QList<Step> steps_;
    qsizetype current_ = 0;
    bool started_ = false;
    bool busy_ = false;
    bool finished_ = false;
    QElapsedTimer since_;
    QTimer timer_;
    std::function<void()> finish_;
};
