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

# The player under a flood of calls of the desktop's media controls (bench/desktop_flood.sh):
# the window's answer to the window manager's ping, the settings file's writes, a Quit behind.
# It pings and counts writes with the helpers the tests use for the same.
add_executable(desktop_flood "${CMAKE_CURRENT_SOURCE_DIR}/desktop_flood.cpp"
  "${CMAKE_SOURCE_DIR}/tests/support/x11_other_client.cpp"
  "${CMAKE_SOURCE_DIR}/tests/support/file_writes.cpp"
  "${CMAKE_SOURCE_DIR}/tests/support/mpris_flood.cpp")
target_include_directories(desktop_flood PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(desktop_flood PRIVATE Qt6::DBus Qt6::Gui X11::xcb X11::Xfixes)
