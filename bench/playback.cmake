# Playback benchmarks: bench/playback.sh drives the main window's transport with this program
# and measures what reaches a PulseAudio null sink.
add_executable(playback_driver "${CMAKE_CURRENT_SOURCE_DIR}/playback_driver.cpp")
target_link_libraries(playback_driver PRIVATE brisvane_gst_player brisvane_core PkgConfig::GST)

# How long a command takes to be heard on a PulseAudio monitor (bench/latency.sh).
add_executable(sound_onset "${CMAKE_CURRENT_SOURCE_DIR}/sound_onset.cpp")
target_link_libraries(sound_onset PRIVATE PkgConfig::GST)
