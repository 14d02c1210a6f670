#pragma once

#include "support/sound_recorder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A sound server of the test's own (PulseAudio) with one null sink as its default device, for
// as long as the object lives: a program given its environment plays there instead of on a
// real device, and the sink's monitor records what reaches it.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    // What a client needs to play on this server.
    [[nodiscard]] QHash<QString, QString> clientEnvironment() const;
    // The level (root mean square, 0 .. 1) of what the sink plays during the next durationMs;
    // -1 when nothing could be recorded.
    [[nodiscard]] double levelOver(int durationMs) const;
    // The numbers of the streams that play on the server now, as its mixer lists them (each
    // new stream gets a number above every one before it); empty when there are none.
    [[nodiscard]] QList<int> playbackStreams() const;
    // Drops the connections of the process as a server does with a client it gives up on;
    // the number of connections dropped.
    [[nodiscard]] int dropClientsOf(qint64 pid) const;

    // Records what the sink plays from now on, in the background while the event loop runs;
    // false when the recorder did not start.
    bool startRecording();
    // How much has been recorded so far, in ms.
    [[nodiscard]] qint64 recordedMs();
    // Ends the recording: what the sink played, interleaved 16-bit stereo.
    [[nodiscard]] sound_recorder::Recording stopRecording();

    // Makes this process's sound clients (the pipelines' "pulsesink") play on this server, for
    // as long as it lives.
    void useInThisProcess();

private:
    [[nodiscard]] QProcessEnvironment toolEnvironment() const;
    // Starts parec on the sink's monitor.
    bool startRecorder(QProcess &recorder) const;
    [[nodiscard]] bool run(const QStringList &arguments) const;
    // What a tool printed; empty when it failed.
    [[nodiscard]] QString output(const QStringList &arguments) const;

    QTemporaryDir folder_;
    bool ok_ = false;
    QProcess background_;
    QMetaObject::Connection reading_;
    QByteArray recorded_;
    bool usedInThisProcess_ = false;
};
