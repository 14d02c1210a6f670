#include "core/plain_messages.h"

namespace {
QString &titleStorage()
{
    static QString title = QStringLiteral("Brisvane");
    return title;
}
} // namespace

QString applicationTitle()
{
    return titleStorage();
}

void setApplicationTitle(const QString &title)
{
    titleStorage() = title;
}

void ShowMessage(MessageBoxes &boxes, const QString &text)
{
    boxes.show({applicationTitle(), text, MessageIcon::None, MessageButtons::Ok});
}

bool AskYesNo(MessageBoxes &boxes, const QString &text)
{
    return boxes.show({applicationTitle(), text, MessageIcon::None, MessageButtons::YesNo}) ==
           MessageAnswer::Yes;
}
