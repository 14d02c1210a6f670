# Desktop benchmark: bench/desktop_idle.sh measures the processor time of the running player,
# idle with its message pump and hot keys, and while a FLAC file plays. It drives the program
# itself, so the only target it needs is the player.
add_custom_target(bench_desktop_idle
  COMMAND "${CMAKE_COMMAND}" -E env BRISVANE_BENCH_BUILT=1
          "${CMAKE_SOURCE_DIR}/bench/desktop_idle.sh" "${CMAKE_BINARY_DIR}"
  DEPENDS brisvane
  USES_TERMINAL)
