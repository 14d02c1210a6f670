# Playback benchmarks: bench/playback.sh drives the main window's transport with this program
# and measures what reaches a PulseAudio null sink.
add_executable(playback_driver "${CMAKE_CURRENT_SOURCE_DIR}/playback_driver.cpp")
target_link_libraries(playback_driver PRIVATE brisvane_gst_player brisvane_core PkgConfig::GST)

# How long a request takes to be heard on a PulseAudio monitor (bench/latency.sh): it sends the
# request itself over the session bus (GIO) or as key presses through the X server's test
# extension.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
if(NOT TARGET X11::Xtst)
  message(FATAL_ERROR "the X test extension's library (libxtst-dev) is missing")
endif()
add_executable(sound_onset "${CMAKE_CURRENT_SOURCE_DIR}/sound_onset.cpp")
target_link_libraries(sound_onset PRIVATE PkgConfig::GST PkgConfig::GIO X11::X11 X11::Xtst)
