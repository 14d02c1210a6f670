// The one entry point of the media module (libbrisvane-media.so): the GStreamer player, made
// for the loader in media_module.cpp.
#include "media/gst_media_player.h"
#include "media/media_module.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT MediaPlayer *brisvane_create_media_player(const QString &audioSink,
                                                                   const PlayerSettings &settings)
{
    return MakeGstMediaPlayer(audioSink, settings).release();
}

static_assert(std::is_same_v<decltype(&brisvane_create_media_player), CreateMediaPlayerFunction>,
              "the entry point has the loader's signature");
