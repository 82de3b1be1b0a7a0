#!/usr/bin/env bash
# Builds the browser version of tilecast into a static folder (default
# build-web/site): our own page, style and glue from web/, the libraries the
# page uses (web/package.json, locked in web/package-lock.json) and the
# program compiled to WebAssembly by Emscripten with the default world packed in.
#   web/build.sh [SITE_DIR]      (normally run as `make web [WORLD=DIR]`)
# The default world is the folder WORLD names (a world made by tilecast-world)
# or else the native build's data set (build/data, made by the tools in
# tools/), whose data targets are then built first.
set -euo pipefail
if [ -n "${WORLD:-}" ]; then
    if [ ! -d "$WORLD" ]; then
        echo "web/build.sh: $WORLD: not a folder (WORLD names the world to pack in)" >&2
        exit 2
    fi
    WORLD=$(cd "$WORLD" && pwd)
fi
cd "$(dirname "$0")/.."

NATIVE=${BUILD:-build}
OUT=${WEB_BUILD:-build-web}
SITE=${1:-$OUT/site}
OBJ=$OUT/obj
JOBS=${JOBS:-4}
# Debian's emcc finds acorn (for its JS optimiser) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# 1. The default world: WORLD, or the data set of the native build's data
# targets (the native build's configuration also gives the version).
cmake -S . -B "$NATIVE" ${CMAKE_FLAGS:--DCMAKE_BUILD_TYPE=RelWithDebInfo} >/dev/null
if [ -n "${WORLD:-}" ]; then
    DATA=$WORLD
else
    cmake --build "$NATIVE" -j"$JOBS" --target tilecast_data quarvel_map
    DATA=$NATIVE/data
fi

# 2. The program: the whole system, the PC stand-in and the browser backend
# in place of the window library (pf_boot.cpp, pf_sdl.cpp) and of the
# headless one (it writes PNG files through libpng, which the browser lacks).
sources=(app/*.cpp assets/*.cpp video/*.cpp render/*.cpp mapview/*.cpp sectorview/*.cpp
    platform/pf_pc.cpp platform/pf_keyscript.cpp platform/pf_file.cpp platform/pf_args.cpp
    platform/pf_home.cpp platform/pf_keys.cpp platform/pf_bind.cpp platform/pf_config.cpp
    platform/pf_session.cpp platform/pf_web.cpp)
# The version is the project's, as CMake has it for the native build.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$NATIVE/CMakeCache.txt")
cflags=(-std=c++20 -O2 -Wall -Wextra -Wshadow -I. "-DTILECAST_VERSION=\\\"$version\\\"")
lflags=()
# WEB_SANITIZE=1: the same build with AddressSanitizer and UBSan in the page
# (reports go to the browser console).
if [ "${WEB_SANITIZE:-0}" = 1 ]; then
    cflags+=(-fsanitize=address,undefined -fno-sanitize-recover=all)
    lflags+=(-fsanitize=address,undefined -sINITIAL_MEMORY=134217728)
fi
mkdir -p "$OBJ" "$SITE"
objects=()
for src in "${sources[@]}"; do
    objects+=("$OBJ/$(echo "${src%.cpp}" | tr / _).o")
done
# Every source is compiled again on each run (the system is small), JOBS at
# once; xargs fails when any compile does.
rm -f "$OBJ"/*.o
printf '%s\n' "${sources[@]}" | xargs -P "$JOBS" -n 1 sh -c \
    'em++ '"${cflags[*]}"' -c "$0" -o "'"$OBJ"'/$(echo "${0%.cpp}" | tr / _).o"'

# The blocking key read sleeps through Asyncify on a promise (web/library.js);
# the default world lies at / and the page starts the program there (--data /)
# or in a folder of the world it was given. Each run is a new instance of the
# module (MODULARIZE: tilecast_module()), so that another world or task starts
# afresh; the page writes its files with FS and calls main itself (callMain).
# emcc's own HTML page is not used: the page is ours. The page reads the key
# table (pf_web_KeyTable, a C string of JSON) with UTF8ToString.
em++ "${objects[@]}" -O2 -o "$SITE/tilecast.js" \
    -sASYNCIFY -sASYNCIFY_IMPORTS=web_waitkey --js-library web/library.js \
    -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=1 \
    -sMODULARIZE=1 -sEXPORT_NAME=tilecast_module -sEXPORTED_FUNCTIONS=_main,_pf_web_KeyTable \
    -sEXPORTED_RUNTIME_METHODS=FS,callMain,UTF8ToString \
    -sENVIRONMENT=web "${lflags[@]}" \
    --embed-file "$DATA@/"

# 3. The page and its libraries: fflate (unzip, and the deflate of the PNG
# screenshot) and omggif (the GIF encoder), each with its licence.
cp web/package.json web/package-lock.json "$OUT/"
(cd "$OUT" && npm ci --no-audit --no-fund --loglevel=error)
mkdir -p "$SITE/lib"
cp "$OUT/node_modules/fflate/umd/index.js" "$SITE/lib/fflate.js"
cp "$OUT/node_modules/fflate/LICENSE" "$SITE/lib/fflate-LICENSE"
cp "$OUT/node_modules/omggif/omggif.js" "$SITE/lib/omggif.js"
cp web/index.html web/style.css web/page.js "$SITE/"
echo "web/build.sh: the site is in $SITE (serve it with: python3 -m http.server -d $SITE)"
