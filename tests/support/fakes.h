#pragma once

#include "platform/clock_random.h"
#include "platform/file_dialogs.h"
#include "platform/message_boxes.h"
#include "platform/url_opener.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <QUrl>

// Records every box instead of showing it; answers questions from a queue (Yes when empty).
class FakeMessageBoxes final : public MessageBoxes {
public:
    MessageAnswer show(const MessageRequest &request) override;

    QList<MessageRequest> shown;
    QQueue<MessageAnswer> answers;
    // Runs inside show(), as a modal box lets queued events run (optional).
    std::function<void(const MessageRequest &)> onShow;

    [[nodiscard]] QStringList texts() const;
};

// A clock that stands still unless moved, and a generator that plays back scripted values
// (then falls back to a fixed-seed generator).
class FakeClockRandom final : public ClockRandom {
public:
    [[nodiscard]] float secondsSinceMidnight() override { return now; }
    void seed(float value) override { seeds.append(value); }
    [[nodiscard]] double nextUniform() override;

    float now = 43200.0F;
    QQueue<double> uniforms;
    QList<float> seeds;

private:
    std::mt19937_64 fallback_{12345};
};

class FakeUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
};

class FakeFileDialogs final : public FileDialogs {
public:
    QStringList openFiles(QWidget *owner, const QString &title, const QString &filter) override;
    QString existingFolder(QWidget *owner, const QString &title,
                           const QString &startFolder) override;

    QStringList nextFiles;
    QString nextFolder;
    QStringList titles;
    QStringList filters;
    QStringList startFolders;
};
