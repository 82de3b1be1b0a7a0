#!/usr/bin/env bash
# Builds the browser version of tilecast into a static folder (default
# build-web/site): our own page, style and glue from web/, and the program
# compiled to WebAssembly by Emscripten with the default data set packed in.
#   web/build.sh [SITE_DIR]      (normally run as `make web`)
# The default data set comes from the native build (build/data, made by the
# tools in tools/), so the native data targets are built first.
set -euo pipefail
cd "$(dirname "$0")/.."

NATIVE=${BUILD:-build}
OUT=${WEB_BUILD:-build-web}
SITE=${1:-$OUT/site}
JOBS=${JOBS:-4}
# Debian's emcc finds acorn (for its JS optimiser) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# 1. The default data set, from the native build's data targets.
cmake -S . -B "$NATIVE" ${CMAKE_FLAGS:--DCMAKE_BUILD_TYPE=RelWithDebInfo} >/dev/null
cmake --build "$NATIVE" -j"$JOBS" --target tilecast_data
DATA=$NATIVE/data

# 2. The program: CMake's browser configuration of the same sources
# (cmake/web.cmake, through Emscripten's toolchain), built into the site.
emcmake cmake -S . -B "$OUT/wasm" -DTILECAST_WEB_DATA="$(cd "$DATA" && pwd)" \
    -DTILECAST_WEB_SITE="$(mkdir -p "$SITE" && cd "$SITE" && pwd)" \
    -DTILECAST_WEB_SANITIZE="$([ "${WEB_SANITIZE:-0}" = 1 ] && echo ON || echo OFF)" > /dev/null
cmake --build "$OUT/wasm" -j"$JOBS"

cp web/index.html web/style.css web/page.js "$SITE/"
echo "web/build.sh: the site is in $SITE (serve it with: python3 -m http.server -d $SITE)"
