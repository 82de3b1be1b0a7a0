#!/usr/bin/env bash
# The window's cost per key on each presentation path and at two window sizes,
# under a virtual X server of 1920x1080 (no GPU): 1280x960, the default window
# on a 1280x1024 screen, and 1440x1080, the largest 4:3 picture 1920x1080 holds.
#   bench/window_bench.sh [BUILD] [PATH...]     (PATH: accelerated software surface)
# KEYS=N keys per run (default 300), INTERVAL=MS between keys (default 60).
set -euo pipefail
BUILD=${1:-build}
shift || true
paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=(accelerated software surface)
BENCH=$BUILD/bench/window_bench
[ -x "$BENCH" ] || { echo "window_bench.sh: $BENCH is not built" >&2; exit 1; }

for n in $(seq 120 199); do
    [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
done
Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp > /dev/null 2>&1 &
XPID=$!
trap 'kill $XPID 2> /dev/null; wait $XPID 2> /dev/null' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n SDL_VIDEODRIVER=x11

for size in 1280x960 1440x1080; do
    for path in "${paths[@]}"; do
        # SDL_RENDER_DRIVER picks SDL's renderer; TILECAST_PRESENT the program's path.
        case $path in
        accelerated) driver=opengl ;;
        software) driver=software ;;
        *) driver= ;;
        esac
        env ${driver:+SDL_RENDER_DRIVER=$driver} TILECAST_PRESENT=$path \
            timeout 300 "$BENCH" --size "$size" --label "$path" \
            --keys "${KEYS:-300}" --interval "${INTERVAL:-60}" 2>&1 | grep -v '^tilecast:' || true
    done
done
