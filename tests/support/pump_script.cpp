#include "support/pump_script.h"

#include <memory>

PumpScript::PumpScript(QObject *parent)
    : QObject(parent)
{
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &PumpScript::tick);
}

PumpScript &PumpScript::step(const QString &name, std::function<void()> action,
                             std::function<bool()> done, int timeoutMs)
{
    steps_.append({name, std::move(action), std::move(done), timeoutMs, false});
    return *this;
}

PumpScript &PumpScript::waitFor(const QString &name, std::function<bool()> done, int timeoutMs)
{
    return step(
        name, [] {}, std::move(done), timeoutMs);
}

PumpScript &PumpScript::check(const QString &name, std::function<bool()> condition)
{
    steps_.append({name, [] {}, std::move(condition), 0, true});
    return *this;
}

PumpScript &PumpScript::holds(const QString &name, std::function<bool()> condition, int durationMs)
{
    auto clock = std::make_shared<QElapsedTimer>();
    auto broken = std::make_shared<bool>(false);
    step(
        name, [clock] { clock->start(); },
        [clock, broken, condition = std::move(condition), durationMs] {
            if (!condition()) {
                *broken = true;
            }
            return *broken || clock->elapsed() >= durationMs;
        },
        durationMs + 5000);
    return check(name, [broken] { return !*broken; });
}

void PumpScript::start(std::function<void()> finish)
{
    finish_ = std::move(finish);
    timer_.start();
}

void PumpScript::tick()
{
    // An action may run a nested event loop (a balloon wait, a box); the timer must not start
    // the next step from inside it.
    if (busy_ || finished_) {
        return;
    }
    busy_ = true;
    if (current_ >= steps_.size()) {
        end();
        busy_ = false;
        return;
    }
    Step &step = steps_[current_];
    if (!started_) {
        log.append(step.name);
        started_ = true;
        since_.start();
        step.action();
    }
    if (step.done()) {
        ++current_;
        started_ = false;
    } else if (step.mustHold) {
        failures.append(QStringLiteral("check failed: ") + step.name);
        ++current_;
        started_ = false;
    } else if (since_.elapsed() > step.timeoutMs) {
        failures.append(QStringLiteral("timed out: ") + step.name);
        end();
    }
    busy_ = false;
}

void PumpScript::end()
{
    finished_ = true;
    timer_.stop();
    if (finish_) {
        finish_();
    }
}
