#!/usr/bin/env bash
# Headless sessions. --gif: Pillow decodes the GIF of a headless run, and every
# frame of it, as a viewer composes it, equals the PNG frame --frames writes
# for the same keys, in palette indices and in colours; each frame stores only
# its changed rectangle and shows for --gif-delay. Runs of the program
# (first-person view, map with its rays, sector viewer) and the probe's
# changing palettes; the README's animation of the rays is what --gif makes
# of its keys. --record: a headless run writes the script it played,
# which plays again to the same frames and messages. --timedemo without a
# window. Files that cannot be written, or would overwrite the script.
#   bash tests/system/headless_session_test.sh BUILD SRC
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
CHECK="$SRC/tests/system/gif_check.py"
TC="$BUILD/tilecast"
PROBE="$BUILD/tests/gif_probe"
DATA="$BUILD/data"

. "$SRC/tests/support/tc_shell.sh"
tc_need_pillow
tc_scratch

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

    # The README's animation of the rays is what --gif makes of its keys
    # today (scripts/screenshots.sh makes it again).
    "$TC" --data "$DATA" --task 2 --rays --gif "$WORK/docrays.gif" --gif-delay 150 \
        --keys 'G-{left*6}{up*6}{left*3}{up*8}{right*6}{up*6}{left*2}{esc}' > /dev/null 2>&1
    cmp -s "$WORK/docrays.gif" "$SRC/docs/rays.gif" ||
        fail "docs/rays.gif is not what --gif makes now: run scripts/screenshots.sh"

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

    # --record: the script played, key by key, ESC at the end; played again
    # it gives the same frames and messages.
    R=$WORK/record
    mkdir -p "$R"
    (cd "$R" && "$TC" --data "$DATA" --keys '{up*3}x{{2{left}{#0}{#77}1' --record keys.txt \
        --frames first > out 2> err) || fail "the recorded run failed: $(cat "$R/err")"
    [ "$(cat "$R/keys.txt")" = '{up}{up}{up}x{lbrace}2{left}{right}1{esc}' ] ||
        fail "the recording holds '$(cat "$R/keys.txt")'"
    (cd "$R" && "$TC" --data "$DATA" --keys-file keys.txt --frames again > again.out 2>&1) ||
        fail "the replay failed"
    cmp -s "$R/out" "$R/again.out" || fail "the replay printed '$(cat "$R/again.out")'"
    diff -r "$R/first" "$R/again" > /dev/null || fail "the replay's frames differ"
    # Neither the recording nor the GIF may overwrite the script being played.
    for option in --record --gif; do
        out=$(cd "$R" && "$TC" --data "$DATA" --keys-file keys.txt $option ./keys.txt 2>&1)
        status=$?
        [ $status -eq 1 ] && [ "$out" = "tilecast: ./keys.txt: is the key script being played; write to another file" ] ||
            fail "$option onto the script: status $status, '$out'"
    done
    [ "$(cat "$R/keys.txt")" = '{up}{up}{up}x{lbrace}2{left}{right}1{esc}' ] || fail "the script was overwritten"
    # Nor may the recording and the GIF share a file, however it is named;
    # nothing is made then.
    mkdir -p "$R/sub"
    ln -s target.x "$R/link.x"
    for pair in "one.x one.x" "one.x sub/../one.x" "link.x target.x" "target.x link.x"; do
        set -- $pair
        out=$(cd "$R" && "$TC" --data "$DATA" --keys x --gif "$1" --record "$2" 2>&1)
        status=$?
        [ $status -eq 1 ] && [ "$out" = "tilecast: $2: is also the GIF being written; record to another file" ] ||
            fail "--gif $1 --record $2: status $status, '$out'"
        [ -e "$R/one.x" ] || [ -e "$R/target.x" ] && fail "--gif $1 --record $2 made a file"
    done
    # A run refused before it starts leaves the files it names as they were:
    # a missing data folder is found before any is made, and a GIF made
    # before a recording that cannot be is taken away again.
    echo old > "$R/old.gif"
    echo old > "$R/old.txt"
    out=$(cd "$R" && "$TC" --data "$WORK/no/world" --keys x --gif old.gif --record old.txt 2>&1)
    status=$?
    [ $status -eq 1 ] && [ "$out" = "tilecast: $WORK/no/world: No such file or directory" ] ||
        fail "a missing data folder: status $status, '$out'"
    [ "$(cat "$R/old.gif" "$R/old.txt")" = "old
old" ] || fail "a run refused for its data folder changed the GIF or the recording"
    out=$(cd "$R" && "$TC" --data "$DATA" --keys x --gif new.gif --record no/such/k.txt 2>&1)
    status=$?
    [ $status -eq 1 ] && [ ! -e "$R/new.gif" ] || fail "a recording that cannot be made left a GIF ($status, '$out')"
    # A FIFO that nothing reads from is refused at once, not waited on; one
    # with a reader gets the recording or the GIF.
    mkfifo "$R/pipe"
    for option in --record --gif; do
        out=$(cd "$R" && timeout 20 "$TC" --data "$DATA" --keys x $option pipe 2>&1)
        status=$?
        [ $status -eq 1 ] && [ "$out" = "tilecast: pipe: a FIFO that nothing reads from" ] ||
            fail "$option into a FIFO without a reader: status $status, '$out'"
        cat "$R/pipe" > "$R/piped" &
        reader=$!
        # Until the reader has the FIFO open, the run is refused as above.
        written=0
        for _ in $(seq 100); do
            (cd "$R" && timeout 20 "$TC" --data "$DATA" --keys x $option pipe > /dev/null 2>&1) &&
                written=1 && break
            sleep 0.1
        done
        [ $written -eq 1 ] || kill $reader 2> /dev/null
        wait $reader
        [ $written -eq 1 ] && [ -s "$R/piped" ] || fail "$option into a FIFO with a reader failed"
        # A reader that leaves early: what is left cannot be written, which
        # is said once, and the run goes on to its end with status 1.
        head -c 1 "$R/pipe" > /dev/null &
        reader=$!
        for _ in $(seq 100); do
            said=$(cd "$R" && timeout 20 "$TC" --data "$DATA" --keys '{up*3000}' $option pipe 2>&1 > left.out)
            status=$?
            [ $status -eq 1 ] && [ "$said" = "tilecast: pipe: a FIFO that nothing reads from" ] || break
            sleep 0.1
        done
        kill $reader 2> /dev/null
        wait $reader
        case $option in
        --record) want="tilecast: pipe: cannot write: Broken pipe" ;;
        *) want="tilecast: pipe: cannot write GIF: Write failed (disk full?)" ;;
        esac
        [ $status -eq 1 ] && [ "$said" = "$want" ] && [ "$(cat "$R/left.out")" = "$(cat "$R/out")" ] ||
            fail "$option into a FIFO whose reader leaves: status $status, '$said'"
    done
    # A file that cannot be written as the run goes is one line; the run goes
    # on and ends with status 1. A frame's name that is a FIFO nothing reads
    # from is such a file, not a wait.
    mkdir -p "$R/taken/frame-00001.png" "$R/piped-frames"
    mkfifo "$R/piped-frames/frame-00000.png"
    plain=$("$TC" --data "$DATA" --keys '{up*3}' 2> /dev/null)
    while IFS='|' read -r option file says; do
        [ "$file" = /dev/full ] && [ ! -w /dev/full ] && continue
        out=$(cd "$R" && timeout 20 "$TC" --data "$DATA" --keys '{up*3}' "$option" "$file" 2>&1 > again.out)
        status=$?
        [ $status -eq 1 ] && [ "$out" = "tilecast: $says" ] || fail "$option $file: status $status, '$out'"
        [ "$(cat "$R/again.out")" = "$plain" ] || fail "$option $file: the run did not go on"
    done << ROWS
--frames|taken|cannot write frame: $R/taken/frame-00001.png: Is a directory
--frames|piped-frames|cannot write frame: $R/piped-frames/frame-00000.png: a FIFO that nothing reads from
--record|/dev/full|/dev/full: cannot write: No space left on device
--gif|/dev/full|/dev/full: cannot write GIF: Write failed (disk full?)
ROWS
    out=$("$TC" --data "$DATA" --keys x --record "$WORK/no/such/folder/k.txt" 2>&1)
    [ "$out" = "tilecast: $WORK/no/such/folder/k.txt: No such file or directory" ] ||
        fail "a recording in a missing folder says: $out"

    # --timedemo without a window: the line on standard error, the same output.
    (cd "$R" && "$TC" --data "$DATA" --headless --timedemo keys.txt > demo.out 2> demo.err) ||
        fail "the headless timedemo failed: $(cat "$R/demo.err")"
    cmp -s "$R/out" "$R/demo.out" || fail "the timedemo printed '$(cat "$R/demo.out")'"
    grep -Eqx 'tilecast: timedemo: 10 frames in [0-9]+\.[0-9]{3} s, [0-9]+\.[0-9] fps, headless 320x200' "$R/demo.err" ||
        fail "the headless timedemo said: $(cat "$R/demo.err")"
else
    echo "the program or its default world is not built: only the probe's pictures checked"
fi

tc_result "headless session test: all passed"
