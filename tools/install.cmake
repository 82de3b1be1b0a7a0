# Installing: the programs into PREFIX/bin, the default world into
# PREFIX/share/tilecast (where tilecast looks for it, relative to its own
# folder) and the manual pages, made by help2man from each program's --help
# and --version, into PREFIX/share/man/man6 (the plan formats' page into
# man5, the example world into PREFIX/share/doc/tilecast/examples). cmake
# --install records every file in install_manifest.txt; the uninstall target
# removes them again.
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

find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(_tilecast_name "walk a 64x64 tile world in first person, see its map, view sector maps")
  set(_tilecast-pcx_name "turn a picture into a tilecast texture, or a texture into a picture")
  set(_tilecast-world_name "compile a tilecast world plan into the files of the world")
  set(_pages)
  foreach(prog ${_progs})
    set(page ${CMAKE_BINARY_DIR}/man/${prog}.6)
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=6 --name=${_${prog}_name}
              --output=${page} $<TARGET_FILE:${prog}>
      DEPENDS ${prog}
      COMMENT "Writing the manual page ${prog}.6"
      VERBATIM)
    list(APPEND _pages ${page})
  endforeach()
  add_custom_target(tilecast_man ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION share/man/man6 COMPONENT tilecast)
else()
  message(WARNING "help2man not found: no manual pages (tools/deps.sh build installs it)")
  add_custom_target(tilecast_man)
endif()

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_CURRENT_LIST_DIR}/uninstall.cmake
  COMMENT "Removing what cmake --install put in place"
  VERBATIM)
