#pragma once

#include "playback/media_player.h"

#include <QString>
#include <memory>

// The player on GStreamer: one playbin pipeline per file. GStreamer itself is started by the
// first file loaded (or by prepare, ahead of it), not by making the player.
// audioSink: a gst-launch description of the sink the sound goes to ("fakesink sync=true" plays
// in real time without a sound device); empty means the desktop's default sink.
// settings: clsMusic's, read for every pipeline; they must outlive the player.
[[nodiscard]] std::unique_ptr<MediaPlayer> MakeGstMediaPlayer(const QString &audioSink,
                                                              const PlayerSettings &settings);

// A factory of such players, for a clsMusic.
[[nodiscard]] MediaPlayerFactory GstMediaPlayers(const QString &audioSink);
