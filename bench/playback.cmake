# Playback benchmarks: bench/playback.sh drives the main window's transport with this program
# and measures what reaches a PulseAudio null sink.
add_executable(playback_driver "${CMAKE_CURRENT_SOURCE_DIR}/playback_driver.cpp")
target_link_libraries(playback_driver PRIVATE brisvane_gst_player brisvane_core PkgConfig::GST)
