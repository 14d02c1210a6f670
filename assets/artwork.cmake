# The player's artwork, painted by our own tool at build time: the application icon (a blue
# "Q") in several sizes, the hand pointer HAND-M.CUR and the drag pointer drag.ico. They are
# written into the program's folder (beside the executable) and installed into the data folder;
# the icon also goes to the desktop's icon theme, where the menu entry (listing.cmake) finds it.
add_executable(brisvane_make_artwork "${PROJECT_SOURCE_DIR}/tools/make-artwork.cpp")
target_link_libraries(brisvane_make_artwork PRIVATE Qt6::Gui)

set(brisvane_icon_sizes 16 32 48 128 256)
set(brisvane_program_folder "${CMAKE_BINARY_DIR}/src")
set(brisvane_artwork_files
  "${brisvane_program_folder}/HAND-M.CUR"
  "${brisvane_program_folder}/drag.ico")
foreach(size IN LISTS brisvane_icon_sizes)
  list(APPEND brisvane_artwork_files "${brisvane_program_folder}/brisvane-${size}.png")
endforeach()

# The tool is a plain program of this build; under the sanitizer build its leak report would
# only list the toolkit's global caches, so it is switched off for this one step.
add_custom_command(
  OUTPUT ${brisvane_artwork_files}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:brisvane_make_artwork> "${brisvane_program_folder}"
  DEPENDS brisvane_make_artwork
  COMMENT "Painting the icon and pointers"
  VERBATIM)
add_custom_target(brisvane_artwork DEPENDS ${brisvane_artwork_files})
add_dependencies(brisvane_assets brisvane_artwork)

install(FILES ${brisvane_artwork_files} DESTINATION "${BRISVANE_DATA_DIR}")
foreach(size IN LISTS brisvane_icon_sizes)
  install(FILES "${brisvane_program_folder}/brisvane-${size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
    RENAME brisvane.png)
endforeach()
