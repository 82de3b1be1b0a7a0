# Installing: the programs into PREFIX/bin, the default world into
# PREFIX/share/tilecast (where tilecast looks for it, relative to its own
# folder) and the manual pages (see below) into PREFIX/share/man/man6 (the
# plan formats' page into man5, the example world into
# PREFIX/share/doc/tilecast/examples); with the program, its desktop entry,
# AppStream metainfo and icons (tools/generators/mkicon.cpp) where desktops look for
# them. cmake --install records every file in install_manifest.txt; the
# uninstall target removes them again. The Debian package
# (cmake/package.cmake) holds what this installs.
set(_progs tilecast-pcx tilecast-world)
if(TARGET tilecast)
  list(PREPEND _progs tilecast)
endif()
install(TARGETS ${_progs} RUNTIME DESTINATION bin COMPONENT tilecast)
install(FILES ${TILECAST_WORLD_OUTPUTS} DESTINATION share/tilecast COMPONENT tilecast)
# The plan formats' manual page, written by hand, and an example world to
# compile with the installed tilecast-world: a plan with pictures of its own
# and its sector plan.
install(FILES ${CMAKE_SOURCE_DIR}/docs/tilecast-world.5 DESTINATION share/man/man5
        COMPONENT tilecast)
install(FILES ${CMAKE_SOURCE_DIR}/docs/examples/world.txt
              ${CMAKE_SOURCE_DIR}/docs/examples/world-sectors.txt
              ${CMAKE_SOURCE_DIR}/docs/examples/sunset.png
              ${CMAKE_SOURCE_DIR}/docs/examples/rosewindow.png
        DESTINATION share/doc/tilecast/examples COMPONENT tilecast)

# tilecast's page is made whole by mkman from the tables its --help, its
# keys overlay and its config come from; the tools' pages by help2man from
# their --help, with the sections mkman adds (files, environment, exit
# status, see also).
set(_pages)
if(TARGET tilecast)
  set(page ${CMAKE_BINARY_DIR}/man/tilecast.6)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND mkman tilecast ${PROJECT_VERSION} ${page}
    DEPENDS mkman
    COMMENT "Writing the manual page tilecast.6"
    VERBATIM)
  list(APPEND _pages ${page})
endif()

# The desktop's name for the program: its entry and metainfo are named after
# it, and AppStream wants it in reverse-DNS form (tests read it from the cache).
set(TILECAST_APP_ID io.github.tilecast.tilecast CACHE INTERNAL "")
# The date of the release PROJECT_VERSION names, for the metainfo and the
# package's changelog: set it with the version.
set(TILECAST_RELEASE_DATE 2026-12-25)
if(TARGET tilecast)
  configure_file(${CMAKE_SOURCE_DIR}/desktop/tilecast.metainfo.xml.in
                 ${CMAKE_BINARY_DIR}/desktop/${TILECAST_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_SOURCE_DIR}/desktop/tilecast.desktop DESTINATION share/applications
          RENAME ${TILECAST_APP_ID}.desktop COMPONENT tilecast)
  install(FILES ${CMAKE_BINARY_DIR}/desktop/${TILECAST_APP_ID}.metainfo.xml
          DESTINATION share/metainfo COMPONENT tilecast)
  foreach(n ${TILECAST_ICON_SIZES})
    install(FILES ${TILECAST_ICON_DIR}/hicolor/${n}x${n}/apps/tilecast.png
            DESTINATION share/icons/hicolor/${n}x${n}/apps COMPONENT tilecast)
  endforeach()
  install(FILES ${TILECAST_ICON_DIR}/hicolor/scalable/apps/tilecast.svg
          DESTINATION share/icons/hicolor/scalable/apps COMPONENT tilecast)
endif()

find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(_tilecast-pcx_name "turn a picture into a tilecast texture, or a texture into a picture")
  set(_tilecast-world_name "compile a tilecast world plan into the files of the world")
  foreach(prog tilecast-pcx tilecast-world)
    set(page ${CMAKE_BINARY_DIR}/man/${prog}.6)
    set(include ${CMAKE_BINARY_DIR}/man/${prog}.h2m)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND mkman ${prog} ${include}
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=6 --name=${_${prog}_name}
              --include=${include} --output=${page} $<TARGET_FILE:${prog}>
      DEPENDS ${prog} mkman
      COMMENT "Writing the manual page ${prog}.6"
      VERBATIM)
    list(APPEND _pages ${page})
  endforeach()
else()
  message(WARNING "help2man not found: no manual pages for the tools (scripts/deps.sh build installs it)")
endif()
add_custom_target(tilecast_man ALL DEPENDS ${_pages})
install(FILES ${_pages} DESTINATION share/man/man6 COMPONENT tilecast)

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  COMMENT "Removing what cmake --install put in place"
  VERBATIM)
