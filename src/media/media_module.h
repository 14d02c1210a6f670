#pragma once

#include "playback/media_player.h"

#include <QString>
#include <QStringList>

// The GStreamer player lives in a module of its own (libbrisvane-media.so) so that the program
// starts without loading the media framework: the module, and GStreamer with it, is loaded the
// first time clsMusic asks for a player, that is with the first file played.

// The module's one entry point: a new player whose pipelines end in the given sink (a
// gst-launch description; empty for the desktop's default sink), reading the given settings.
// The caller owns the player; the module stays loaded for the life of the program.
using CreateMediaPlayerFunction = MediaPlayer *(*)(const QString &audioSink,
                                                   const PlayerSettings &settings);
inline constexpr char createMediaPlayerSymbol[] = "brisvane_create_media_player";

// Where the module may be for a program in programFolder: beside it (as the build puts it),
// then in the library folder of an installed program.
[[nodiscard]] QStringList MediaModuleCandidates(const QString &programFolder);

// Players from the module, loaded from the first candidate that loads when the first player is
// asked for. Should none load, the reasons are logged once and every player asked for is null
// (nothing renders).
[[nodiscard]] MediaPlayerFactory MediaModulePlayers(const QStringList &candidates,
                                                    const QString &audioSink);
