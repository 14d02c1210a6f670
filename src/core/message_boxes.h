#pragma once

#include <QString>

// Modal message boxes, behind a seam so that tests record them instead of showing them.
enum class MessageIcon { None, Exclamation };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageRequest {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows the box modally (owned by the active window, if any) and returns the answer.
    virtual MessageAnswer show(const MessageRequest &request) = 0;
};

// Passes every box on to the boxes it is given and knows how many are open at the moment: a box
// runs an event loop of its own while the user reads it, and everything else that comes then
// runs inside it.
class CountedMessageBoxes final : public MessageBoxes {
public:
    explicit CountedMessageBoxes(MessageBoxes &shown)
        : shown_(shown)
    {
    }
    MessageAnswer show(const MessageRequest &request) override
    {
        ++open_;
        struct Closed {
            int &open;
            ~Closed() { --open; }
        } closed{open_};
        return shown_.show(request);
    }
    [[nodiscard]] int open() const { return open_; }

private:
    MessageBoxes &shown_;
    int open_ = 0;
};
