#include "playlist/scrambler.h"

#include "core/app_error.h"

#include <QByteArray>

namespace {

void checkLength(qsizetype length)
{
    if (length > scrambleLimit) {
        throw AppError(errors::overflow);
    }
}

// Shifts each byte by the word's byte at the same position; direction +1 scrambles, -1
// restores. Results stay in 1..255: 256 and above wrap down by 255, 0 and below up by 255.
QByteArray shiftBytes(const QByteArray &bytes, const QByteArray &word, int direction,
                      const std::function<void()> &letMessagesRun)
{
    if (word.isEmpty()) {
        throw AppError(errors::invalidProcedureCall);
    }
    QByteArray result;
    result.reserve(bytes.size());
    qsizetype position = 0;
    for (const char byte : bytes) {
        if (letMessagesRun) {
            letMessagesRun();
        }
        int code = static_cast<unsigned char>(byte) +
                   direction * static_cast<unsigned char>(word.at(position));
        position = (position + 1) % word.size();
        if (code >= 256) {
            code -= 255;
        } else if (code <= 0) {
            code += 255;
        }
        result.append(static_cast<char>(code));
    }
    return result;
}

} // namespace

QString ScrambleText(const QString &text, const QString &word,
                     const std::function<void()> &letMessagesRun)
{
    const QByteArray bytes = text.toUtf8();
    checkLength(bytes.size());
    return QString::fromLatin1(shiftBytes(bytes, word.toUtf8(), +1, letMessagesRun));
}

QString UnscrambleText(const QString &text, const QString &word,
                       const std::function<void()> &letMessagesRun)
{
    checkLength(text.size());
    return QString::fromUtf8(shiftBytes(text.toLatin1(), word.toUtf8(), -1, letMessagesRun));
}
