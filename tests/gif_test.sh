#!/usr/bin/env bash
# --gif: Pillow decodes the GIF of a headless run, and every frame of it, as a
# viewer composes it, equals the PNG frame --frames writes for the same keys,
# in palette indices and in colours; each frame stores only its changed
# rectangle and shows for --gif-delay. Runs of the program (first-person view,
# map with its rays, sector viewer) and the probe's changing palettes.
#   bash tests/gif_test.sh BUILD SRC
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
CHECK="$SRC/tests/gif_check.py"
TC="$BUILD/tilecast"
PROBE="$BUILD/tests/gif_probe"
DATA="$BUILD/data"

if ! $PY -c 'import PIL' > /dev/null 2>&1; then
    echo "SKIP: Pillow for $PY is not installed (tools/deps.sh test installs it)"
    exit 77
fi

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# check NAME DELAY: the GIF of WORK/NAME.gif against the frames in WORK/NAME.
check()
{
    if ! $PY "$CHECK" "$WORK/$1.gif" "$WORK/$1" "$2"; then
        fail "$1: the GIF is not the PNG frames"
    fi
}

"$PROBE" "$WORK/probe" "$WORK/probe.gif" || fail "gif_probe did not run"
check probe 100

if [ -x "$TC" ] && [ -f "$DATA/pal.pcx" ]; then
    # name | options | keys
    while IFS='|' read -r name options keys; do
        [ -z "$name" ] && continue
        # shellcheck disable=SC2086 # the options are words
        "$TC" --data "$DATA" $options --keys "$keys" --frames "$WORK/$name" \
            --gif "$WORK/$name.gif" > "$WORK/$name.out" 2> "$WORK/$name.err" ||
            fail "$name: the run failed: $(cat "$WORK/$name.err")"
        # shellcheck disable=SC2086
        "$TC" --data "$DATA" $options --keys "$keys" > "$WORK/$name.plain" 2>&1
        cmp -s "$WORK/$name.out" "$WORK/$name.plain" || fail "$name: --gif changed standard output"
        [ -s "$WORK/$name.err" ] && fail "$name: wrote to standard error: $(cat "$WORK/$name.err")"
        delay=100
        case "$options" in *--gif-delay*) delay=${options##*--gif-delay } ;; esac
        check "$name" "$delay"
    done << 'ROWS'
walk||{up*6}{left*2}wWfFsS{right*3}lLkK2{up*4}+-Gg
rays|--rays --task 2|{up*8}{left*3}---{right*2}F{up*2}
sector|--task 4|{up*5}{left*4}{pgup}{down*2}
slow|--gif-delay 250|{up*3}{left}
empty||{esc}
ROWS

    # A GIF that cannot be made ends the run before it starts, in one line.
    out=$("$TC" --data "$DATA" --keys x --gif "$WORK/no/such/folder/a.gif" 2>&1)
    status=$?
    [ $status -eq 1 ] || fail "a GIF in a missing folder: status $status, not 1"
    [ "$out" = "tilecast: $WORK/no/such/folder/a.gif: No such file or directory" ] ||
        fail "a GIF in a missing folder says: $out"
    for bad in 5 abc 655351; do
        "$TC" --gif "$WORK/x.gif" --gif-delay $bad > /dev/null 2>&1
        status=$?
        [ $status -eq 2 ] || fail "--gif-delay $bad: status $status, not 2"
    done
else
    echo "the program or its default world is not built: only the probe's pictures checked"
fi

if [ $failures -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "gif test: all passed"
