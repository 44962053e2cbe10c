# Installation: the player and its tools in bin/, what the player reads at run time (the show's
# archive and the font of its texts) in share/tavrix/, found there relative to the program, so
# any prefix works. CPack makes a Debian package of the same tree.
set(TAVRIX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tavrix)
install(TARGETS tavrix ${TAVRIX_TOOL_TARGETS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TAVRIX_FONT_FILES} DESTINATION ${TAVRIX_DATA_DIR})
if(EXISTS /usr/share/doc/fonts-dejavu-core/copyright)
  install(FILES /usr/share/doc/fonts-dejavu-core/copyright DESTINATION ${TAVRIX_DATA_DIR}
    RENAME DejaVu-fonts.copyright)
endif()
if(TAVRIX_SHOW)
  install(FILES ${TAVRIX_ARCHIVE} DESTINATION ${TAVRIX_DATA_DIR})
endif()

set(CPACK_PACKAGE_NAME tavrix)
set(CPACK_PACKAGE_VENDOR "Tavrix")
set(CPACK_PACKAGE_CONTACT "Tavrix developers <tavrix@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time player for LightWave scenes, with the show Moonrise")
set(CPACK_PACKAGE_DESCRIPTION
  "Plays LightWave scenes (LWS) with their objects and pictures in an OpenGL window while music\nplays, and captures them to video. Comes with the show Moonrise.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# The runtime libraries come from the programs themselves (dpkg-shlibdeps), but for what SDL loads
# at run time: EGL for the offscreen window of a capture, and Mesa's drivers. ffmpeg is what a
# capture to video runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
set(CPACK_GENERATOR DEB)
include(CPack)
