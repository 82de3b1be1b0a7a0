# The world's files, read out of their one home in the program: the lists
# m_gridfiles and m_texturefiles and the name m_palettefile
# (app/mi_iface.cpp), and q_mapfile (sectorview/quarvel.cpp). The build names
# its outputs after them; tests/unit/worldlist_test.cpp checks that what is
# read here is what the program reads.
function(tilecast_world_files out)
  set(names)
  foreach(home app/mi_iface.cpp:m_gridfiles app/mi_iface.cpp:m_texturefiles
          app/mi_iface.cpp:m_palettefile sectorview/quarvel.cpp:q_mapfile)
    string(REPLACE ":" ";" home ${home})
    list(GET home 0 file)
    list(GET home 1 var)
    file(READ ${CMAKE_SOURCE_DIR}/${file} text)
    # A change to the list configures the build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${file})
    string(REGEX MATCH "const char\\* const ${var}[^=]*=[^;]*;" decl "${text}")
    string(REGEX MATCHALL "\"[^\"]+\"" quoted "${decl}")
    if(NOT quoted)
      message(FATAL_ERROR "cmake/world_files.cmake: no ${var} in ${file}")
    endif()
    foreach(q ${quoted})
      string(REPLACE "\"" "" q ${q})
      list(APPEND names ${q})
    endforeach()
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()
