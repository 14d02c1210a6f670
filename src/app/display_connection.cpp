#include "app/display_connection.h"

#include "core/texts.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    // The context's texts are the toolkit's literals, which live as long as the program.
    const char *file;
    int line;
    const char *function;
    const char *category;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held; // NOLINT: shared with the message handler

void holdOrGiveUp(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        // Nothing has been loaded or changed yet: nothing needs storing on the way out.
        const QByteArray line = NoDisplayMessage(std::getenv("DISPLAY"));
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard lock(heldMutex);
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

QByteArray NoDisplayMessage(const char *display)
{
    const QByteArray where = display == nullptr || *display == '\0'
                                 ? QByteArray("DISPLAY is not set")
                                 : QByteArray("DISPLAY is \"") + display + '"';
    return texts::displayName.toUtf8() + ": no display could be opened (" + where +
           "). The player needs a graphical desktop to show its window.\n";
}

DisplayConnectionWatch::DisplayConnectionWatch()
    : previous_(qInstallMessageHandler(holdOrGiveUp))
    , watching_(true)
{
}

DisplayConnectionWatch::~DisplayConnectionWatch()
{
    connected();
}

void DisplayConnectionWatch::connected()
{
    if (!watching_) {
        return;
    }
    watching_ = false;
    qInstallMessageHandler(previous_);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        messages.swap(held);
    }
    for (const HeldMessage &message : messages) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        if (previous_ != nullptr) {
            previous_(message.type, context, message.text);
        } else {
            std::fprintf(stderr, "%s\n", qUtf8Printable(message.text));
        }
    }
}
