# Start-up benchmark: bench/startup.sh times the player's window against an xmessage baseline.
# Its helper starts a program and watches the X server for the window being mapped.
add_executable(startup_mapwatch "${CMAKE_CURRENT_SOURCE_DIR}/startup_mapwatch.cpp")
target_link_libraries(startup_mapwatch PRIVATE X11::X11)

# The toolkit's floor: an empty window of the same toolkit, timed beside the player.
add_executable(startup_floor "${CMAKE_CURRENT_SOURCE_DIR}/startup_floor.cpp")
target_link_libraries(startup_floor PRIVATE Qt6::Widgets)
