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
