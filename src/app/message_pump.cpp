// The message pump with the global hot keys and the desktop's media-control requests.
#include "app/message_pump.h"

#include "app/hot_key_table.h"
#include "core/error_report.h"
#include "core/log.h"
#include "core/message_boxes.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPump, "brisvane.pump")

namespace {

constexpr qint64 droppedRequestsToldEveryMs = 10000;

std::optional<TransportCommand> CommandOf(HotKeyAction action)
{
    switch (action) {
    case HotKeyAction::NextTrack:
        return TransportCommand::Next;
    case HotKeyAction::StartStop:
        return TransportCommand::StartStop;
    case HotKeyAction::PauseResume:
        return TransportCommand::PauseResume;
    case HotKeyAction::PreviousTrack:
        return TransportCommand::Previous;
    case HotKeyAction::None:
        break;
    }
    return std::nullopt;
}

} // namespace

MessagePump::MessagePump(CountedMessageBoxes &boxes, Transport &transport,
                         std::function<bool()> ended)
    : boxes_(boxes)
    , transport_(transport)
    , ended_(std::move(ended))
{
}

void MessagePump::Run()
{
    ErrorReport report(boxes_, modules::form1, QStringLiteral("ProcessMessages"));
    for (;;) {
        bool stop = false;
        report.at(100, [&] { stop = pumpStop_ || ended_(); });
        if (stop) {
            return;
        }
        report.at(102, [&] { WaitForMessage(); });
        if (ended_()) {
            return;
        }
        std::optional<Message> message;
        report.at(104, [&] { message = TakeMessage(); });
        if (message && message->hotKey) {
            const int slot = HotKeySlot(hotKeyId_, *message->hotKey);
            if (slot == 0) {
                report.reached(122); // an identifier of none of the five: dropped
            } else {
                const HotKeyDesign &design = hotKeyTable.at(static_cast<std::size_t>(slot - 1));
                report.reached(106 + 4 * (slot - 1));
                report.at(108 + 4 * (slot - 1),
                          [&] { Dispatch({.command = CommandOf(design.action)}); });
            }
        } else {
            // A request of the desktop's media controls is a message of the same kind: at most
            // one per round, and only when no hot key took the round.
            report.at(125, [&] {
                if (message) {
                    Dispatch(message->request);
                }
            });
        }
        if (ended_()) {
            return;
        }
        report.at(126, [&] { ProcessPendingEvents(); });
    }
}

void MessagePump::Dispatch(const Request &request)
{
    if (request.command) {
        transport_.Run(*request.command);
    } else if (request.run) {
        request.run();
    }
}

void MessagePump::PostHotKey(int id)
{
    waiting_.append(Message{id, {}});
}

qsizetype MessagePump::WaitingRequests() const
{
    return std::count_if(waiting_.cbegin(), waiting_.cend(),
                         [](const Message &message) { return !message.hotKey; });
}

void MessagePump::Post(Request request)
{
    const auto lastRequest = std::find_if(waiting_.crbegin(), waiting_.crend(),
                                          [](const Message &message) { return !message.hotKey; });
    const bool endWaits = lastRequest != waiting_.crend() && lastRequest->request.ends;
    if (request.ends) {
        // The requests that wait are moot; the hot keys keep their turn.
        waiting_.removeIf([](const Message &message) { return !message.hotKey; });
        waiting_.append(Message{std::nullopt, std::move(request)});
    } else if (endWaits) {
        return; // the program ends anyway
    } else if (boxes_.open() > 0) {
        return; // the user is reading a box: its answer comes first
    } else if (!request.repeatsAs.isEmpty() && lastRequest != waiting_.crend() &&
               lastRequest->request.repeatsAs == request.repeatsAs) {
        return; // the same request waits already
    } else if (WaitingRequests() >= maxWaitingRequests) {
        // Said once in a while: a flood is thousands of them.
        if (!droppedRequestsTold_.isValid() ||
            droppedRequestsTold_.hasExpired(droppedRequestsToldEveryMs)) {
            droppedRequestsTold_.start();
            Log::note(lcPump()) << "requests of the desktop's media controls come faster than "
                                   "they can be run: some are dropped";
        }
        return;
    } else {
        waiting_.append(Message{std::nullopt, std::move(request)});
    }
    // Posted from outside the event processing, it must not wait for the next event to come.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        dispatcher->wakeUp();
    }
}

std::optional<MessagePump::Message> MessagePump::TakeMessage()
{
    if (waiting_.isEmpty()) {
        return std::nullopt;
    }
    const auto hotKey = std::find_if(waiting_.begin(), waiting_.end(),
                                     [](const Message &message) { return message.hotKey; });
    const qsizetype at = hotKey != waiting_.end() ? hotKey - waiting_.begin() : 0;
    return waiting_.takeAt(at);
}

void MessagePump::WaitForMessage()
{
    // A message queued while a handler ran is a new message: do not wait past it.
    if (!waiting_.isEmpty()) {
        return;
    }
    // Blocks until something arrives (an X event, a timer, a posted event, an exit request);
    // whatever arrived is dispatched here, and a hot-key press becomes a queued message.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void MessagePump::ProcessPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The pump is nested inside a timer handler, so objects released with deleteLater would
    // otherwise wait for a loop level that never comes back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
