// The deferred start-up step and the message pump with the global hot keys.
#include "app/form1.h"

#include "app/hot_key_table.h"
#include "core/error_report.h"
#include "core/log.h"
#include "platform/hot_keys.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>
#include <vector>

Q_LOGGING_CATEGORY(lcPump, "brisvane.pump")

namespace {

constexpr qint64 droppedRequestsToldEveryMs = 10000;

} // namespace

void Form1::Timer1_Timer()
{
    // This step runs once. Stopped here, the timer can neither tick again inside the pump's
    // nested event processing nor keep waking the idle program every 10 ms.
    Timer1->stop();
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("Timer1_Timer"));
    report.at(100, [&] { pump_.PumpStop = false; });
    if (!hotKeys_) {
        hotKeys_ = services_.hotKeys([this](int id) { PostHotKey(id); });
    }
    // The five names go to the server together; each statement below then takes its answer.
    std::vector<QByteArray> atomNames;
    for (const HotKeyDesign &design : hotKeyTable) {
        atomNames.emplace_back(design.atomName);
    }
    hotKeys_->expectAtoms(atomNames);
    for (std::size_t i = 0; i < hotKeyTable.size(); ++i) {
        report.at(102 + 2 * static_cast<int>(i),
                  [&] { pump_.HotKeyId[i] = hotKeys_->addAtom(hotKeyTable[i].atomName); });
    }
    for (std::size_t i = 0; i < hotKeyTable.size(); ++i) {
        // A combination that another program holds already stays unregistered, silently.
        report.at(112 + 2 * static_cast<int>(i), [&] {
            hotKeys_->registerHotKey(pump_.HotKeyId[i], hotKeyModifiers, hotKeyTable[i].virtualKey);
        });
    }
    // Persistent drawing: Qt widgets always paint through the window's back buffer and
    // repaint from it, so there is nothing to switch on.
    report.reached(122);
    report.at(124, [&] { show(); });
    report.at(126, [&] { ProcessMessages(); });
}

void Form1::ProcessMessages()
{
    ErrorReport report(services_.messages, modules::form1, QStringLiteral("ProcessMessages"));
    for (;;) {
        bool stop = false;
        report.at(100, [&] { stop = pump_.PumpStop || ended_; });
        if (stop) {
            return;
        }
        report.at(102, [&] { WaitForMessage(); });
        if (ended_) {
            return;
        }
        std::optional<int> hotKey;
        report.at(104, [&] { hotKey = TakeHotKeyMessage(); });
        if (hotKey) {
            const int slot = HotKeySlot(pump_.HotKeyId, *hotKey);
            if (slot == 0) {
                report.reached(122); // an identifier of none of the five: dropped
            } else {
                report.reached(106 + 4 * (slot - 1));
                report.at(108 + 4 * (slot - 1), [&] { RunHotKeyHandler(slot); });
            }
        } else {
            // A request of the desktop's media controls is a message of the same kind: at most
            // one per round, and only when no hot key took the round.
            report.at(125, [&] { RunDesktopRequest(); });
        }
        if (ended_) {
            return;
        }
        report.at(126, [&] { ProcessPendingEvents(); });
    }
}

void Form1::PostHotKey(int id)
{
    pump_.pendingHotKeys.append(id);
}

void Form1::PostDesktopRequest(DesktopRequest request)
{
    QList<DesktopRequest> &waiting = pump_.pendingDesktopRequests;
    if (request.ends) {
        waiting = {std::move(request)};
    } else if (!waiting.isEmpty() && waiting.last().ends) {
        return; // the program ends anyway
    } else if (boxes_.open() > 0) {
        return; // the user is reading a box: its answer comes first
    } else if (!request.repeatsAs.isEmpty() && !waiting.isEmpty() &&
               waiting.last().repeatsAs == request.repeatsAs) {
        return; // the same request waits already
    } else if (waiting.size() >= maxWaitingDesktopRequests) {
        // Said once in a while: a flood is thousands of them.
        QElapsedTimer &told = pump_.droppedRequestsTold;
        if (!told.isValid() || told.hasExpired(droppedRequestsToldEveryMs)) {
            told.start();
            Log::note(lcPump()) << "requests of the desktop's media controls come faster than "
                                   "they can be run: some are dropped";
        }
        return;
    } else {
        waiting.append(std::move(request));
    }
    // Posted from outside the event processing, it must not wait for the next event to come.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
}

void Form1::RunDesktopRequest()
{
    if (pump_.pendingDesktopRequests.isEmpty()) {
        return;
    }
    const DesktopRequest request = pump_.pendingDesktopRequests.takeFirst();
    if (request.run) {
        request.run();
    }
}

void Form1::WaitForMessage()
{
    // A message queued while a handler ran is a new message: do not wait past it.
    if (!pump_.pendingHotKeys.isEmpty() || !pump_.pendingDesktopRequests.isEmpty()) {
        return;
    }
    // Blocks until something arrives (an X event, a timer, a posted event, an exit request);
    // whatever arrived is dispatched here, and a hot-key press becomes a queued message.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::optional<int> Form1::TakeHotKeyMessage()
{
    if (pump_.pendingHotKeys.isEmpty()) {
        return std::nullopt;
    }
    return pump_.pendingHotKeys.takeFirst();
}

void Form1::RunHotKeyHandler(int slot)
{
    switch (hotKeyTable.at(static_cast<std::size_t>(slot - 1)).action) {
    case HotKeyAction::NextTrack:
        PushButton7_Click();
        break;
    case HotKeyAction::StartStop:
        PushButton1_Click();
        break;
    case HotKeyAction::PauseResume:
        PushButton4_Click();
        break;
    case HotKeyAction::PreviousTrack:
        PushButton6_Click();
        break;
    case HotKeyAction::None:
        break;
    }
}

void Form1::ProcessPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The pump is nested inside a timer handler, so objects released with deleteLater would
    // otherwise wait for a loop level that never comes back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
