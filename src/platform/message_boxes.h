#pragma once

#include "core/message_boxes.h"

class QWidget;

// The real boxes of the toolkit behind the seam of core/message_boxes.h.
class QtMessageBoxes final : public MessageBoxes {
public:
    MessageAnswer show(const MessageRequest &request) override;
};
