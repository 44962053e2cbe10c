# Installation: the player and its tools in bin/, what the player reads at run time (the show's
# archive) in share/tavrix/, found there relative to the program, so any prefix works; the fonts
# are the system's (fonts-dejavu-core). Beside them what a distribution wants: a manual page for
# every program, a desktop entry with its icon, the MIME types of LightWave's files, the copyright
# file and the changelog. CPack makes a Debian package of the same tree.
set(TAVRIX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/tavrix)
set(TAVRIX_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(TAVRIX_INSTALLED_PROGRAMS tavrix ${TAVRIX_TOOL_TARGETS})
install(TARGETS ${TAVRIX_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (install/strip, or CPack with CPACK_STRIP_FILES) also loses the compiler's
# .comment and .note sections, as Debian's dh_strip strips them: they are of no use to a user.
foreach(program ${TAVRIX_INSTALLED_PROGRAMS})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
  endif()")
endforeach()
if(TAVRIX_SHOW)
  install(FILES ${TAVRIX_ARCHIVE} DESTINATION ${TAVRIX_DATA_DIR})
endif()

set(TAVRIX_MAINTAINER "Seed 0b33b68f maintainers <maintainers@users.noreply.c-seed-0b33b68f.example>"
  CACHE STRING "The package's maintainer, as 'Name <address>'")

# The build's tools of Debian (setup.sh installs them).
find_program(TAVRIX_HELP2MAN help2man)
find_program(TAVRIX_RSVG_CONVERT rsvg-convert)
find_program(TAVRIX_GZIP gzip)
foreach(tool TAVRIX_HELP2MAN:help2man TAVRIX_RSVG_CONVERT:librsvg2-bin TAVRIX_GZIP:gzip)
  string(REPLACE ":" ";" tool ${tool})
  list(GET tool 0 variable)
  list(GET tool 1 package)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is missing: install the Debian package ${package} (setup.sh does)")
  endif()
endforeach()

# Manual pages, made from each program's --help by help2man: the --help text is what a user
# reads, so the page cannot drift from it. The version comes from the build, not from --version,
# whose line ("tavrix 0.2.0") names the player for every tool; the page's date is the source's
# (SOURCE_DATE_EPOCH, see build_info.cmake).
set(TAVRIX_MAN_WHATIS_tavrix "real-time player for LightWave scenes, with the show Moonrise")
set(TAVRIX_MAN_WHATIS_tavrix-pack "build, list, check and unpack the archives Tavrix plays from")
set(TAVRIX_MAN_WHATIS_tavrix-info "say what Tavrix reads from a LightWave scene, object or picture")
set(TAVRIX_MAN_WHATIS_tavrix-showframe "render one frame of a LightWave scene to a PNG file")
set(TAVRIX_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(TAVRIX_MAN_PAGES)
foreach(program ${TAVRIX_INSTALLED_PROGRAMS})
  if(NOT DEFINED TAVRIX_MAN_WHATIS_${program})
    message(FATAL_ERROR "cmake/install.cmake: ${program} is installed but has no TAVRIX_MAN_WHATIS_${program} for its manual page")
  endif()
  set(page ${TAVRIX_MAN_DIR}/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVRIX_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}
      ${TAVRIX_HELP2MAN} --no-info --section=1 --name=${TAVRIX_MAN_WHATIS_${program}}
      "--version-string=${program} (Tavrix) ${PROJECT_VERSION}" --output=${page} $<TARGET_FILE:${program}>
    # gzip -9 without the name and the time in its header (-n), as Debian wants: the same source
    # gives the same package.
    COMMAND ${TAVRIX_GZIP} -9nf ${page}
    DEPENDS ${program}
    COMMENT "Manual page of ${program}"
    VERBATIM)
  list(APPEND TAVRIX_MAN_PAGES ${page}.gz)
endforeach()
add_custom_target(man ALL DEPENDS ${TAVRIX_MAN_PAGES})
install(FILES ${TAVRIX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The icon in the sizes of the hicolor theme, rendered from its SVG.
set(TAVRIX_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(TAVRIX_ICONS)
foreach(size 16 32 48 64 128 256)
  set(icon ${TAVRIX_ICON_DIR}/${size}x${size}/tavrix.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVRIX_ICON_DIR}/${size}x${size}
    COMMAND ${TAVRIX_RSVG_CONVERT} --width=${size} --height=${size} --output=${icon} ${TAVRIX_PACKAGING}/tavrix.svg
    DEPENDS ${TAVRIX_PACKAGING}/tavrix.svg
    COMMENT "Icon ${size}x${size}"
    VERBATIM)
  list(APPEND TAVRIX_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${TAVRIX_ICONS})
install(FILES ${TAVRIX_PACKAGING}/tavrix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TAVRIX_PACKAGING}/tavrix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TAVRIX_PACKAGING}/tavrix.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)

# The copyright file (machine-readable, DEP-5) and the changelog, hand-written in Debian's form so
# that it says what changed for a user, in share/doc/tavrix.
configure_file(${TAVRIX_PACKAGING}/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${TAVRIX_PACKAGING}/changelog ${CMAKE_BINARY_DIR}/doc/changelog
  COMMAND ${TAVRIX_GZIP} -9nf ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${TAVRIX_PACKAGING}/changelog
  VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tavrix)

set(CPACK_PACKAGE_NAME tavrix)
set(CPACK_PACKAGE_VENDOR "Tavrix")
set(CPACK_PACKAGE_CONTACT "${TAVRIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVRIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time player for LightWave scenes")
# The long description under the summary; CPack indents its lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tavrix plays LightWave scenes (LWS, LightWave 5 to 2020) with the objects
they name (LWO2 and LWO3 with their layers and SubPatches, LightWave 5's
LWOB) and their pictures in an OpenGL window, with music, either as
LightWave shades them or with classic OpenGL 1.1 drawing, and captures them
to video. It comes with the show Moonrise, about 90 seconds of night in a
harbour town while the moon rises.

Tools to pack a show into one archive (tavrix-pack), to see what the player
reads from a scene, an object or a picture (tavrix-info) and to render one
frame of a scene to a PNG file (tavrix-showframe) come with it.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The runtime libraries come from the programs themselves (dpkg-shlibdeps), but for what SDL loads
# at run time: EGL for the offscreen window of a capture, and Mesa's drivers; the fonts are read
# from fonts-dejavu-core's folder. ffmpeg is what a capture to video runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl1, libgl1-mesa-dri, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
set(CPACK_GENERATOR DEB)
include(CPack)
