# Playlist benchmark: bench/playlist.sh runs this program, which times the folder button's scan
# of a 10,000-file tree against `find` on the same tree and reports the memory it takes.
add_executable(playlist_scan "${CMAKE_CURRENT_SOURCE_DIR}/playlist_scan.cpp")
target_link_libraries(playlist_scan PRIVATE brisvane_core)
