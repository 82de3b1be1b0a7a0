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
JOBS=${JOBS:-4}
# Debian's emcc finds acorn (for its JS optimiser) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# 1. The default world: WORLD, or the data set of the native build's data
# targets (the native build's configuration also gives the version).
cmake -S . -B "$NATIVE" ${CMAKE_FLAGS:--DCMAKE_BUILD_TYPE=RelWithDebInfo} >/dev/null
if [ -n "${WORLD:-}" ]; then
    DATA=$WORLD
else
    cmake --build "$NATIVE" -j"$JOBS" --target tilecast_data
    DATA=$NATIVE/data
fi

# 2. The program: CMake's browser configuration of the same sources
# (cmake/web.cmake, through Emscripten's toolchain), built into the site.
emcmake cmake -S . -B "$OUT/wasm" -DTILECAST_WEB_DATA="$(cd "$DATA" && pwd)" \
    -DTILECAST_WEB_SITE="$(mkdir -p "$SITE" && cd "$SITE" && pwd)" \
    -DTILECAST_WEB_SANITIZE="$([ "${WEB_SANITIZE:-0}" = 1 ] && echo ON || echo OFF)" > /dev/null
cmake --build "$OUT/wasm" -j"$JOBS"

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
