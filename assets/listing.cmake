# How the desktop and the software centre list the installed player, and its manual page: the
# menu entry (which also offers the player for its file types), the AppStream metadata that
# names that entry, and the manual page, which tells the installed folders of this build.
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/brisvane.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/software.brisvane.Player.metainfo.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

configure_file("${CMAKE_CURRENT_SOURCE_DIR}/brisvane.1.in" "${CMAKE_CURRENT_BINARY_DIR}/brisvane.1"
  @ONLY)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/brisvane.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
