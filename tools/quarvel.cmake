# The default sector map: mkquarvel turns the readable plan data/quarvel.txt
# into ${TILECAST_DATA_DIR}/QUARVEL.MAP, again whenever the plan or the tool
# changes.
add_executable(mkquarvel ${CMAKE_CURRENT_LIST_DIR}/mkquarvel.cpp)
target_include_directories(mkquarvel PRIVATE ${CMAKE_SOURCE_DIR})

set(QUARVEL_PLAN ${CMAKE_SOURCE_DIR}/data/quarvel.txt)
set(QUARVEL_MAP ${TILECAST_DATA_DIR}/QUARVEL.MAP)
add_custom_command(
  OUTPUT ${QUARVEL_MAP}
  COMMAND mkquarvel ${QUARVEL_PLAN} ${QUARVEL_MAP}
  DEPENDS mkquarvel ${QUARVEL_PLAN}
  COMMENT "Writing the sector map QUARVEL.MAP"
  VERBATIM)
add_custom_target(quarvel_map ALL DEPENDS ${QUARVEL_MAP})
