#include "support/fakes.h"

MessageAnswer FakeMessageBoxes::show(const MessageRequest &request)
{
    shown.append(request);
    if (onShow) {
        onShow(request);
    }
    if (request.buttons == MessageButtons::Ok) {
        return MessageAnswer::Ok;
    }
    return answers.isEmpty() ? MessageAnswer::Yes : answers.dequeue();
}

QStringList FakeMessageBoxes::texts() const
{
    QStringList result;
    for (const MessageRequest &request : shown) {
        result.append(request.text);
    }
    return result;
}

double FakeClockRandom::nextUniform()
{
    if (!uniforms.isEmpty()) {
        return uniforms.dequeue();
    }
    return std::generate_canonical<double, 53>(fallback_);
}

QStringList FakeFileDialogs::openFiles(QWidget *, const QString &title, const QString &filter)
{
    titles.append(title);
    filters.append(filter);
    return nextFiles;
}

QString FakeFileDialogs::existingFolder(QWidget *, const QString &title, const QString &startFolder)
{
    titles.append(title);
    startFolders.append(startFolder);
    return nextFolder;
}
