# The grid world: tc_mkdata turns the plan data/world.txt into the six grid
# files, the eleven PCX textures and the palette, drawn by our own code.
add_executable(tc_mkdata
  ${CMAKE_CURRENT_LIST_DIR}/mkdata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mkdata_art.cpp)
target_include_directories(tc_mkdata PRIVATE ${CMAKE_SOURCE_DIR})

set(TILECAST_WORLD_PLAN ${CMAKE_SOURCE_DIR}/data/world.txt)
set(TILECAST_WORLD_FILES
  wall_u.map wall_d.map wall_r.map wall_l.map floor.map cell.map
  enemy00.pcx wall00.pcx wall10.pcx wall11.pcx wall12.pcx wall13.pcx
  wall14.pcx wall15.pcx wall16.pcx wall17.pcx wall18.pcx pal.pcx)
list(TRANSFORM TILECAST_WORLD_FILES PREPEND ${TILECAST_DATA_DIR}/ OUTPUT_VARIABLE TILECAST_WORLD_OUTPUTS)

# The tool writes every output on each run, so all of them are newer than the
# plan and the tool afterwards; a change to either brings them up to date.
add_custom_command(
  OUTPUT ${TILECAST_WORLD_OUTPUTS}
  COMMAND tc_mkdata ${TILECAST_WORLD_PLAN} ${TILECAST_DATA_DIR}
  DEPENDS tc_mkdata ${TILECAST_WORLD_PLAN}
  COMMENT "Building the default world in ${TILECAST_DATA_DIR}"
  VERBATIM)
add_custom_target(tilecast_data ALL DEPENDS ${TILECAST_WORLD_OUTPUTS})
