#pragma once

#include "core/message_boxes.h"

#include <QString>

// The program's plain messages and its one question, shown through the message-box seam
// (core/message_boxes.h) under the application title.

// The application title: the name under which the program presents itself, and the title of
// every plain message box. Start-up sets it from the display name (SetAppTitle).
[[nodiscard]] QString applicationTitle();
void setApplicationTitle(const QString &title);

// A plain message: OK button, no icon, the application title.
void ShowMessage(MessageBoxes &boxes, const QString &text);
// The one question of the program: Yes and No buttons, no icon, the application title.
[[nodiscard]] bool AskYesNo(MessageBoxes &boxes, const QString &text);
