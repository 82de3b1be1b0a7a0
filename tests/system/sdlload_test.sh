# The program loads SDL2 only when it opens a window: it does not link it, a
# headless run never touches it, and a library that cannot serve gives one
# line of advice and status 1. Stand-ins named libSDL2-2.0.so.0 come first on
# LD_LIBRARY_PATH: a file that is no library, and a library without most of
# SDL's functions.
#   bash tests/system/sdlload_test.sh BUILD_DIR SOURCE_DIR
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
TC=$BUILD/tilecast
DATA=$BUILD/data
. "$SRC/tests/support/tc_shell.sh"
[ -x "$TC" ] || tc_skip "$TC is not built (window backend off)"
CC=${CC:-cc}
command -v "$CC" > /dev/null 2>&1 || tc_skip "no C compiler ($CC) to build a stand-in library"
tc_scratch

if readelf -d "$TC" | grep -q 'NEEDED.*libSDL2'; then
    fail "tilecast links libSDL2: $(readelf -d "$TC" | grep NEEDED)"
else
    echo "ok: tilecast does not link libSDL2"
fi

mkdir -p "$WORK/junk" "$WORK/old"
echo "not a library" > "$WORK/junk/libSDL2-2.0.so.0"
printf 'int SDL_Init(unsigned flags) { (void)flags; return -1; }\n' > "$WORK/old/sdl.c"
if ! "$CC" -shared -fPIC -o "$WORK/old/libSDL2-2.0.so.0" "$WORK/old/sdl.c"; then
    fail "cannot build the stand-in library"
    exit 1
fi

# dir | arguments | expected status | standard error, a pattern ("" = nothing);
# the loader's own reason for a file that is no library varies between versions.
cases=(
    "junk|--headless --keys {up}|0|"
    "old|--headless --task 4 --keys 8|0|"
    "junk||1|cannot load SDL2 (libSDL2-2.0.so.0): $WORK/junk/libSDL2-2.0.so.0: *; use --headless"
    "old||1|cannot load SDL2 (libSDL2-2.0.so.0): $WORK/old/libSDL2-2.0.so.0: undefined symbol: SDL_CreateRenderer; use --headless"
)
for row in "${cases[@]}"; do
    IFS='|' read -r dir args want say <<< "$row"
    # shellcheck disable=SC2086 # the arguments are words
    env LD_LIBRARY_PATH="$WORK/$dir" DISPLAY=:9999 SDL_VIDEODRIVER=x11 \
        timeout 60 "$TC" --data "$DATA" $args > /dev/null 2> "$WORK/err.txt"
    status=$?
    if [ "$status" != "$want" ]; then
        fail "$dir '$args': status $status, not $want; $(cat "$WORK/err.txt")"
    elif [ -z "$say" ] && [ -s "$WORK/err.txt" ]; then
        fail "$dir '$args': unexpected message: $(cat "$WORK/err.txt")"
    elif [ -n "$say" ] && [[ "$(cat "$WORK/err.txt")" != tilecast:\ $say ]]; then
        fail "$dir '$args': said '$(cat "$WORK/err.txt")'"
    else
        echo "ok: $dir '$args' -> $status"
    fi
done

tc_result "sdl load test passed"
