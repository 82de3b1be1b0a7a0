#!/usr/bin/env bash
# The window's cost per key on each presentation path and at two window sizes,
# under a virtual X server of 1920x1080 (no GPU): 1280x960, the default window
# on a 1280x1024 screen, and 1440x1080, the largest 4:3 picture 1920x1080 holds.
#   bench/window_bench.sh [BUILD] [PATH...]
# PATH: accelerated, software, surface (default: all three), or auto: the path
# the program chooses by itself, named in the output as auto=PATH.
# KEYS=N keys per run (default 300), INTERVAL=MS between keys (default 60).
set -euo pipefail
BUILD=${1:-build}
shift || true
paths=("$@")
[ ${#paths[@]} -gt 0 ] || paths=(accelerated software surface)
BENCH=$BUILD/bench/window_bench
[ -x "$BENCH" ] || { echo "window_bench.sh: $BENCH is not built" >&2; exit 1; }

# The server picks a free display itself and names it when it is ready, so
# runs that start at the same time never share one.
WORK=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$WORK/display" > "$WORK/xvfb.log" 2>&1 &
XPID=$!
trap 'kill $XPID 2> /dev/null; wait $XPID 2> /dev/null; rm -rf "$WORK"' EXIT
n=
for _ in $(seq 100); do
    n=$(tr -dc 0-9 < "$WORK/display")
    if [ -n "$n" ] || ! kill -0 $XPID 2> /dev/null; then break; fi
    sleep 0.1
done
if [ -z "$n" ]; then
    echo "window_bench.sh: Xvfb did not start:" >&2
    cat "$WORK/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$n SDL_VIDEODRIVER=x11

for size in 1280x960 1440x1080; do
    for path in "${paths[@]}"; do
        # SDL_RENDER_DRIVER picks SDL's renderer; TILECAST_PRESENT the program's
        # path (unset for auto).
        case $path in
        accelerated) driver=opengl ;;
        software) driver=software ;;
        *) driver= ;;
        esac
        present=TILECAST_PRESENT=$path
        [ "$path" = auto ] && present=-uTILECAST_PRESENT
        env ${driver:+SDL_RENDER_DRIVER=$driver} "$present" \
            timeout 300 "$BENCH" --size "$size" --label "$path" \
            --keys "${KEYS:-300}" --interval "${INTERVAL:-60}" 2>&1 | grep -v '^tilecast:' || true
    done
done
