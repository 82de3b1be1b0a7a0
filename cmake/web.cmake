# The browser version, configured by Emscripten's toolchain (emcmake): the
# whole system, the PC stand-in and the host services it needs, with the
# browser backend platform/pf_web.cpp in place of the window library and of
# the start-up (pf_web.cpp brings pf_Open and pf_Close) and without the
# headless backend and the writers (they write files through libpng and
# giflib, which the browser lacks). web/build.sh runs it.
#   TILECAST_WEB_DATA  the world packed in at / (the native build's data folder)
#   TILECAST_WEB_SITE  where tilecast.js and tilecast.wasm go
#   TILECAST_WEB_SANITIZE  AddressSanitizer and UBSan in the page (reports go
#                          to the browser console)
set(TILECAST_WEB_DATA "" CACHE PATH "The world folder packed into the browser build")
set(TILECAST_WEB_SITE ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the browser build's program goes")
option(TILECAST_WEB_SANITIZE "Build the browser version with ASan and UBSan" OFF)
if(NOT IS_DIRECTORY "${TILECAST_WEB_DATA}")
  message(FATAL_ERROR "TILECAST_WEB_DATA must name the world folder to pack in (build/data)")
endif()

add_executable(tilecast app/gm_main.cpp ${TILECAST_CORE_SOURCES} platform/pf_pc.cpp ${TILECAST_HOST_SOURCES}
  platform/pf_web.cpp)
target_include_directories(tilecast PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(tilecast PRIVATE -O2)
set_target_properties(tilecast PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${TILECAST_WEB_SITE})
# The blocking key read sleeps through Asyncify on a promise (web/library.js);
# the default world lies at / and the page starts the program there (--data /)
# or in a folder of the world it was given. Each run is a new instance of the
# module (MODULARIZE: tilecast_module()), so that another world or task starts
# afresh; the page writes its files with FS and calls main itself (callMain),
# and reads the key table (pf_web_KeyTable, a C string of JSON) with
# UTF8ToString. emcc's own HTML page is not used: the page is ours.
target_link_options(tilecast PRIVATE -O2
  -sASYNCIFY -sASYNCIFY_IMPORTS=web_waitkey
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library.js"
  -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=1 -sENVIRONMENT=web
  -sMODULARIZE=1 -sEXPORT_NAME=tilecast_module -sEXPORTED_FUNCTIONS=_main,_pf_web_KeyTable
  -sEXPORTED_RUNTIME_METHODS=FS,callMain,UTF8ToString
  "SHELL:--embed-file ${TILECAST_WEB_DATA}@/")
if(TILECAST_WEB_SANITIZE)
  target_compile_options(tilecast PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all)
  target_link_options(tilecast PRIVATE -fsanitize=address,undefined -sINITIAL_MEMORY=134217728)
endif()
# A new world or library script links the program again.
include(${CMAKE_SOURCE_DIR}/cmake/world_files.cmake)
tilecast_world_files(_worldfiles)
list(TRANSFORM _worldfiles PREPEND ${TILECAST_WEB_DATA}/)
set_property(TARGET tilecast PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/library.js ${_worldfiles})
