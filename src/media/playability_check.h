#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <gst/gst.h>

// Checks whether a file plays before it is handed to the pipeline that plays: a pipeline of its
// own, with sinks that drop what they get, is prerolled on the file. One check at a time; the
// answer comes from the event loop.
//
// Dropping a check, or the object, takes that pipeline down from the calling thread. Its
// streaming threads take no lock of ours and wait for nothing of the caller's (their messages
// are passed on without blocking), so the take-down only waits for them to stop: it never waits
// for the event loop, which may no longer run when the program ends.
class PlayabilityCheck {
public:
    // plays: the file prerolled with at least one sound or video stream. Not called for a
    // check that was dropped.
    using Answer = std::function<void(const QString &path, bool plays)>;

    // limit: a check that has not prerolled by then is answered as not playing.
    PlayabilityCheck(int limitMs, Answer answer);
    ~PlayabilityCheck();
    PlayabilityCheck(const PlayabilityCheck &) = delete;
    PlayabilityCheck &operator=(const PlayabilityCheck &) = delete;

    // Checks the file at uri (for path); a check under way is dropped. False when no check
    // could be started (then no answer comes).
    bool start(const QString &path, const QByteArray &uri);
    // Drops the check under way, if any.
    void cancel();
    // The file being checked; empty when none is.
    [[nodiscard]] const QString &path() const { return path_; }

private:
    static GstBusSyncReply onMessage(GstBus *bus, GstMessage *message, gpointer data);
    void finish(int generation, bool prerolled);
    void takeDown();
    [[nodiscard]] bool hasStreams() const;

    const Answer answer_;
    GstElement *pipeline_ = nullptr;
    QString path_;
    // Counts the checks: a word about one that has been dropped since is not heard.
    int generation_ = 0;
    QTimer limit_;
    // Context of the words passed from the streaming threads; dropped with the object, after
    // the pipeline is down.
    QObject context_;
};
