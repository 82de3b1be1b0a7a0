#!/usr/bin/env bash
# Installs the Debian packages tilecast needs that are missing, and says which.
#   tools/deps.sh build   what building and running the program needs
#   tools/deps.sh test    that, plus what the tests need (virtual X server, image tools,
#                         clang for the fuzzers, clang-format for the format check,
#                         the Debian package's tools and checkers)
#   tools/deps.sh package what building and making the Debian package needs
#   tools/deps.sh web     what the browser build and its test need (Emscripten, Chromium)
set -euo pipefail

build_pkgs=(cmake g++ make pkg-config libsdl2-dev libpng-dev libdeflate-dev libgif-dev libjpeg-dev libstb-dev help2man libgtest-dev libgmock-dev libbenchmark-dev)
package_pkgs=(dpkg-dev file)
test_pkgs=(xvfb xauth xdotool x11-utils imagemagick python3-pil tmux man-db bsdextrautils clang clang-format libclang-rt-14-dev llvm
    "${package_pkgs[@]}" lintian desktop-file-utils appstream)
web_pkgs=(emscripten node-acorn chromium)

case "${1:-build}" in
build) want=("${build_pkgs[@]}") ;;
test) want=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
package) want=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
web) want=("${web_pkgs[@]}") ;;
*)
    echo "usage: tools/deps.sh [build|test|package|web]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "tilecast: installing missing Debian packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        sudo=(sudo)
    else
        echo "tilecast: run as root or install sudo to install: ${missing[*]}" >&2
        exit 1
    fi
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
