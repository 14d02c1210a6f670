#pragma once

#include "playback/transport.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class CountedMessageBoxes;

// The message pump: one queue for everything that asks the program for something from outside
// the window's own controls (a hot key, a portal shortcut, a request of the desktop's media
// controls), taken one message per round between the rounds of the window's event processing,
// never inside a handler that is showing a box. A transport command goes to the one dispatch,
// Transport::Run, as a click on a transport button does.
class MessagePump {
public:
    // A request of the desktop's media controls (a media key, the shell's sound menu).
    // Desktops send them as fast as keys repeat or a script calls, so they are folded while
    // they wait: see Post.
    struct Request {
        // What the request is. One that comes right behind a waiting one of the same name
        // adds nothing (a second Next while one waits is the same skip asked for again, a
        // second Play the same start). Empty: every one counts (a toggle, files to add).
        QString repeatsAs{};
        // Ends the program (Quit): it goes ahead of whatever waits, which it makes moot.
        bool ends = false;
        // A transport command, else run.
        std::optional<TransportCommand> command{};
        std::function<void()> run{};
    };
    static constexpr qsizetype maxWaitingRequests = 8;

    // boxes: the window's boxes, counted (a request is not run inside one); ended: the program
    // is ending, and the pump returns.
    MessagePump(CountedMessageBoxes &boxes, Transport &transport, std::function<bool()> ended);

    // The pump itself (ProcessMessages): runs until stopped or the program ends.
    void Run();
    // Makes the pump return after its current round (PumpStop); Run clears it (Begin).
    void Stop() { pumpStop_ = true; }
    void Begin() { pumpStop_ = false; }
    [[nodiscard]] bool Stopping() const { return pumpStop_; }
    // Nothing waits for the pump.
    [[nodiscard]] bool Idle() const { return waiting_.isEmpty(); }

    // The identifiers of the five hot keys, as the deferred start-up step registered them.
    [[nodiscard]] const std::array<int, 5> &HotKeyId() const { return hotKeyId_; }
    void setHotKeyId(std::size_t slot, int id) { hotKeyId_.at(slot) = id; }

    // Queues a hot-key message (called by the hot keys' backend).
    void PostHotKey(int id);
    // Queues a request, as a hot-key message is queued. A request that comes while a box is
    // open is dropped, as a click on the window is then (the box is the answer the user is
    // reading), and so is one that finds maxWaitingRequests requests waiting; one that ends
    // the program is never dropped.
    void Post(Request request);

private:
    // A message waiting for the pump: a hot key's identifier, or a request.
    struct Message {
        std::optional<int> hotKey;
        Request request;
    };
    void WaitForMessage();
    // The next message: a hot key first (as the keys have always been taken), else the oldest
    // request.
    [[nodiscard]] std::optional<Message> TakeMessage();
    [[nodiscard]] qsizetype WaitingRequests() const;
    void Dispatch(const Request &request);
    void ProcessPendingEvents();

    CountedMessageBoxes &boxes_;
    Transport &transport_;
    std::function<bool()> ended_;
    bool pumpStop_ = false;
    std::array<int, 5> hotKeyId_{};
    QList<Message> waiting_;
    // When requests dropped for a full queue were last told in the log.
    QElapsedTimer droppedRequestsTold_;
};
