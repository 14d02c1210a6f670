# Desktop benchmark: bench/desktop_idle.sh measures the processor time of the running player,
# idle with its message pump and hot keys, and while a FLAC file plays. It drives the program
# itself, so the only target it needs is the player.
add_custom_target(bench_desktop_idle
  COMMAND "${CMAKE_COMMAND}" -E env BRISVANE_BENCH_BUILT=1
          "${CMAKE_SOURCE_DIR}/bench/desktop_idle.sh" "${CMAKE_BINARY_DIR}"
  DEPENDS brisvane process_cpu
  USES_TERMINAL)

# The pump's own cost per round, next to the toolkit's event loop, on the same 100 ms timer.
add_executable(desktop_pump "${CMAKE_CURRENT_SOURCE_DIR}/desktop_pump.cpp")
target_link_libraries(desktop_pump PRIVATE brisvane_core)

# The processor time of a whole process, ended threads included (bench/desktop_idle.sh).
add_executable(process_cpu "${CMAKE_CURRENT_SOURCE_DIR}/process_cpu.cpp")
