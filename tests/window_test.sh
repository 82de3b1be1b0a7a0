# The window backend in a real window on a virtual X server: the picture on
# screen pixel for pixel at several window sizes on every presentation path,
# the key codes typed keys give, the 16-key buffer, F12 screenshots, a --scale
# too large for the screen, closing the window and Ctrl+C, a display that
# names no X server. With the default world built it also checks that the
# program's own window shows what a headless run shows for the same keys on
# every path, with at most one present per key, and no CPU used while waiting.
#   bash tests/window_test.sh BUILD_DIR SOURCE_DIR
# TILECAST_WINDOW_APP=1 insists on the program check, =0 leaves it out;
# unset it runs when BUILD_DIR/tilecast and BUILD_DIR/data/pal.pcx exist.
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
PROBE=$BUILD/tests/window_probe

# The virtual X server and the program runner (tc_start, tc_finish, RUNPID,
# STATUS, WID) are the window tests' shared helpers.
. "$SRC/tests/tc_shell.sh"
. "$SRC/tests/tc_xserver.sh"
tc_need Xvfb xdotool /usr/bin/import
tc_need_pillow
[ -x "$PROBE" ] || tc_skip "$PROBE is not built (window backend off)"
tc_scratch tc_xstop
if ! tc_xserver; then
    echo "FAIL: cannot start Xvfb"
    exit 1
fi
# finish: waits for the program; when it failed, what it said is shown.
finish()
{
    tc_finish
    if [ "$STATUS" -ne 0 ] && [ -s "$P/err" ]; then
        echo "--- $P/err (status $STATUS)"
        tail -n 20 "$P/err"
    fi
}

# findwindow: waits (up to 30 s) for the program's window and focuses it;
# when the window never comes, what the program and the X server said is shown.
findwindow()
{
    tc_findwindow && return 0
    echo "no window"
    for f in "$WORK"/*/err "$WORK/xvfb.log"; do
        [ -s "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }
    done
    return 1
}

# quitapp: ESC until the program has ended (a key typed while it starts up
# can be lost), then waits for it.
quitapp()
{
    for _ in 1 2 3; do
        xdotool key Escape 2> /dev/null
        sleep 0.5
        kill -0 "$RUNPID" 2> /dev/null || break
    done
    finish
}

# grab REF ARGS...: grabs the window until it matches REF (the picture may
# not be drawn yet, or a resize still on its way), for up to 5 s.
grab()
{
    local ref=$1
    shift
    for _ in $(seq 20); do
        /usr/bin/import -window "$WID" "$WORK/shot.png" 2> /dev/null
        if MSG=$($PY "$SRC/tests/window_compare.py" "$WORK/shot.png" "$ref" "$@"); then
            echo "ok: $MSG"
            return 0
        fi
        sleep 0.25
    done
    echo "$MSG"
    return 1
}

# waitline FILE PATTERN COUNT: waits (up to 10 s) until COUNT lines of FILE match.
waitline()
{
    for _ in $(seq 100); do
        if [ "$(grep -c -x -- "$2" "$1")" -ge "$3" ]; then return 0; fi
        sleep 0.1
    done
    return 1
}

# --- Without an X server to talk to the backend says why in one line.
D=$WORK/nodisplay
mkdir -p "$D"
DISPLAY=:9999 timeout 20 "$PROBE" > "$D/out" 2> "$D/err"
STATUS=$?
if [ "$STATUS" -ne 1 ] || [ "$(wc -l < "$D/err")" -ne 1 ] || ! grep -q 'cannot start SDL video' "$D/err"; then
    fail "no X server: status $STATUS, message '$(cat "$D/err")'"
fi

# --- A DISPLAY that names no X server and SDL left to pick its driver (it
# falls back to one that shows nothing): one line that says so and points to
# --headless and --terminal, status 1, within a second.
if [ -x "$BUILD/tilecast" ]; then
    D=$WORK/deaddisplay
    mkdir -p "$D"
    t0=$(date +%s%N)
    (cd "$D" && env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:9999 timeout 20 \
        "$BUILD/tilecast" --data "$BUILD/data" < /dev/null > out 2> err)
    STATUS=$?
    ms=$((($(date +%s%N) - t0) / 1000000))
    if [ "$STATUS" -ne 1 ] || [ "$(wc -l < "$D/err")" -ne 1 ] || ! grep -q -- '--headless' "$D/err" ||
        ! grep -q -- '--terminal' "$D/err" || [ $ms -ge 1000 ]; then
        fail "DISPLAY=:9999 without a server: status $STATUS after $ms ms, '$(cat "$D/err")'"
    else
        echo "ok: dead display in $ms ms: $(cat "$D/err")"
    fi
fi

# --- Run 1: picture, sizes, keys, buffer, screenshot.
P=$WORK/probe
tc_start "$P" "$PROBE" --ref ref.png
if ! findwindow; then
    fail "the probe's window did not appear"
    cat "$P/err"
    exit 1
fi
# 1280x1024 screen: 4 x 320x240 is the largest multiple that fits.
grab "$P/ref.png" --corners --size 1280x960 || fail "picture at the default size (1280x960)"
# Wider than 4:3 (bars left and right) and taller (bars above and below),
# neither an integer scale. In 900x624 the picture is 832x624, a size where no
# pixel centre falls on a texel edge, so every pixel has one right answer.
xdotool windowsize "$WID" 900 624
grab "$P/ref.png" --corners --size 900x624 || fail "picture letterboxed in 900x624"
xdotool windowsize "$WID" 1000 600
grab "$P/ref.png" --corners --size 1000x600 || fail "picture letterboxed in 1000x600"
xdotool windowsize "$WID" 700 900
grab "$P/ref.png" --corners --size 700x900 || fail "picture letterboxed in 700x900"
xdotool windowsize "$WID" 1280 960
xdotool windowfocus --sync "$WID"

xdotool key --delay 30 Left Right Up Down l shift+l Return BackSpace Tab Home End Prior Next \
    Insert Delete F1 F10 space F12
waitline "$P/out" 32 1 || fail "space did not arrive"
# F1 shows the keys and F10 after it only closes them: neither reaches the program.
expect="0 75 0 77 0 72 0 80 108 76 13 8 9 0 71 0 79 0 73 0 81 0 82 0 83 32"
got=$(tr '\n' ' ' < "$P/out" | sed 's/ $//')
if [ "$got" != "$expect" ]; then
    fail "key codes: got '$got', expected '$expect'"
fi

# F12 wrote the picture as tilecast-0001.png; a second F12 must not overwrite
# a file that is there already, nor follow a symbolic link to nowhere.
if [ -f "$P/tilecast-0001.png" ]; then
    $PY - "$P/tilecast-0001.png" "$P/ref.png" << 'EOF' || fail "screenshot differs from the picture"
import sys
from PIL import Image
shot, ref = Image.open(sys.argv[1]), Image.open(sys.argv[2])
if shot.mode != "P" or shot.size != (320, 200):
    sys.exit("screenshot is %s %s, not an indexed 320x200 picture" % (shot.mode, shot.size))
if list(shot.convert("RGB").getdata()) != list(ref.convert("RGB").getdata()):
    sys.exit("screenshot colours differ from the picture")
EOF
    cp "$P/tilecast-0001.png" "$WORK/first.png"
    echo taken > "$P/tilecast-0002.png"
    ln -s "$WORK/nowhere.png" "$P/tilecast-0003.png"
    xdotool key F12
    for _ in $(seq 50); do
        if [ -f "$P/tilecast-0004.png" ]; then break; fi
        sleep 0.1
    done
    [ -f "$P/tilecast-0004.png" ] || fail "second F12 did not write tilecast-0004.png"
    cmp -s "$P/tilecast-0001.png" "$WORK/first.png" || fail "second F12 overwrote tilecast-0001.png"
    [ "$(cat "$P/tilecast-0002.png")" = taken ] || fail "second F12 overwrote tilecast-0002.png"
    [ ! -e "$WORK/nowhere.png" ] || fail "second F12 wrote through the link tilecast-0003.png"
else
    fail "F12 wrote no tilecast-0001.png"
fi

# A stalled program: 30 keys typed while it sleeps, 16 of them kept.
xdotool key s
waitline "$P/out" 115 1 || fail "'s' did not arrive"
xdotool key --delay 15 $(printf 'a %.0s' $(seq 30))
waitline "$P/out" 97 16 || fail "fewer than 16 buffered keys arrived"
sleep 1
n=$(grep -c -x 97 "$P/out")
[ "$n" -eq 16 ] || fail "$n buffered keys arrived after a stall, expected 16"

# A held arrow repeats, every repeat a whole 0, 75 pair.
before=$(grep -c -x 75 "$P/out")
xdotool keydown Left
sleep 1.5
xdotool keyup Left
sleep 0.3
after=$(grep -c -x 75 "$P/out")
[ $((after - before)) -ge 3 ] || fail "held Left gave $((after - before)) codes, expected a repeat"
if [ "$(grep -B1 -x 75 "$P/out" | grep -c -x 0)" -ne "$after" ]; then
    fail "a repeated Left came without its 0"
fi

# Text mode takes the window away; mode 13h brings it back with the picture.
xdotool key t
waitline "$P/out" 116 1 || fail "'t' did not arrive"
hidden=0
for _ in $(seq 25); do
    if [ -z "$(xdotool search --onlyvisible --name '^tilecast( |$)' 2> /dev/null)" ]; then
        hidden=1
        break
    fi
    sleep 0.1
done
[ $hidden -eq 1 ] || fail "the window stayed on screen in text mode"
findwindow || fail "the window did not come back with mode 13h"
grab "$P/ref.png" --corners --size 1280x960 || fail "picture after text mode and back"

# Alt+Enter belongs to the window and gives no code. (Without a window
# manager desktop fullscreen cannot take effect, so only that is checked, last.)
lines=$(wc -l < "$P/out")
xdotool key alt+Return alt+Return
sleep 0.5
[ "$(wc -l < "$P/out")" -eq "$lines" ] || fail "Alt+Enter was passed to the program"

xdotool key Escape
finish
[ "$STATUS" -eq 0 ] || fail "probe ended with status $STATUS"
[ "$(tail -n 1 "$P/out")" = 27 ] || fail "Escape did not give 27"

# --- The same pictures on every presentation path, which is the one asked for.
for path in accelerated software surface; do
    P=$WORK/path-$path
    tc_start "$P" env TILECAST_PRESENT=$path "$PROBE" --ref ref.png
    if ! findwindow; then
        fail "the probe's window did not appear on the $path path"
        continue
    fi
    grab "$P/ref.png" --corners --size 1280x960 || fail "$path: picture at 1280x960"
    for size in 900x624 1000x600 700x900; do
        xdotool windowsize "$WID" ${size%x*} ${size#*x}
        grab "$P/ref.png" --corners --size $size || fail "$path: picture letterboxed in $size"
    done
    xdotool key Escape
    finish
    [ "$(head -n 1 "$P/err")" = "path $path" ] || fail "TILECAST_PRESENT=$path gave '$(head -n 1 "$P/err")'"
done

# --- --scale larger than the screen: the largest that fits, and a line saying so.
P=$WORK/bigscale
tc_start "$P" "$PROBE" --scale 16 --ref ref.png
if findwindow; then
    grab "$P/ref.png" --corners --size 1280x960 || fail "--scale 16 on a 1280x1024 screen"
    xdotool key Escape
    finish
    grep -q -x 'tilecast: --scale 16 does not fit the screen (1280x1024); using 4' "$P/err" ||
        fail "--scale 16: no line saying it was reduced: '$(cat "$P/err")'"
else
    fail "the --scale 16 probe's window did not appear"
fi

# --- Run 2: closing the window gives ESC; --scale 1 is 320x240.
P=$WORK/close
tc_start "$P" "$PROBE" --scale 1 --ref ref.png
if findwindow; then
    grab "$P/ref.png" --corners --size 320x240 || fail "picture at --scale 1"
    $PY "$SRC/tests/window_close.py" "$WID"
    finish
    [ "$STATUS" -eq 0 ] || fail "closed probe ended with status $STATUS"
    [ "$(cat "$P/out")" = 27 ] || fail "closing the window gave '$(cat "$P/out")', not 27"
else
    fail "the second probe's window did not appear"
fi

# --- Run 3: Ctrl+C (SIGINT) gives ESC.
# The signal goes once to the probe itself, as Ctrl+C in a terminal sends it,
# and only once its window is on screen (SDL takes SIGINT when it starts, so
# before then the signal would end the probe). Not to timeout, which passes a
# signal on twice, to the probe and to its process group: a loaded machine can
# hold the second back until the probe has closed SDL, which gives SIGINT its
# default action again, and the probe then ends by the signal (status 130).
P=$WORK/sigint
tc_start "$P" "$PROBE" --scale 1
if findwindow; then
    kill -INT "$(tr -d ' ' < /proc/$RUNPID/task/$RUNPID/children)"
    finish
    [ "$STATUS" -eq 0 ] || fail "interrupted probe ended with status $STATUS"
    [ "$(cat "$P/out")" = 27 ] || fail "SIGINT gave '$(cat "$P/out")', not 27"
else
    fail "the third probe's window did not appear"
fi

# --- The program itself: its window shows what a headless run shows.
APP=${TILECAST_WINDOW_APP:-auto}
if [ "$APP" = auto ]; then
    if [ -x "$BUILD/tilecast" ] && [ -f "$BUILD/data/pal.pcx" ]; then APP=1; else APP=0; fi
fi
if [ "$APP" = 1 ]; then
    # The same keys twice: as xdotool key names and as a key script.
    XKEYS="Up Up Up Left Left Up Right"
    SCRIPT='{up*3}{left*2}{up}{right}'
    NKEYS=7
    H=$WORK/headless
    mkdir -p "$H"
    (cd "$H" && timeout 60 "$BUILD/tilecast" --headless --data "$BUILD/data" --keys "$SCRIPT" \
        --frames frames > out 2> err)
    FRAME=$H/frames/$(printf 'frame-%05d.png' $NKEYS)
    if [ ! -f "$FRAME" ]; then
        fail "headless tilecast wrote no $(basename "$FRAME")"
    elif ! $PY -c 'import sys; from PIL import Image; sys.exit(len(set(Image.open(sys.argv[1]).getdata())) < 2)' "$FRAME"; then
        fail "headless tilecast drew a blank first-person frame"
    else
        # P as well: finish shows what the program in P said when it failed.
        A=$WORK/app
        P=$A
        tc_start "$A" "$BUILD/tilecast" --data "$BUILD/data" --scale 2
        if findwindow; then
            xdotool key --delay 50 $XKEYS
            grab "$FRAME" --size 640x480 || fail "tilecast's window differs from its headless frame"
            # The window shows the program's own icon (tests/icon_test.sh checks the files).
            ICON=$BUILD/icons/hicolor/64x64/apps/tilecast.png
            if [ -f "$ICON" ] && command -v xprop > /dev/null; then
                xprop -id "$WID" -notype 32c _NET_WM_ICON > "$WORK/icon.txt" 2>&1
                $PY "$SRC/tests/icon_check.py" window "$WORK/icon.txt" "$ICON" ||
                    fail "tilecast's window does not show its icon"
            fi
            # F12 saves where the program was started, not in the --data folder.
            xdotool key F12
            SHOT=$(cd "$A" && pwd -P)/tilecast-0001.png
            waitline "$A/err" "tilecast: screenshot saved as $SHOT" 1 ||
                fail "F12: no message naming $SHOT: '$(cat "$A/err")'"
            [ -f "$SHOT" ] || fail "F12 wrote no $SHOT"
            quitapp
            [ "$STATUS" -eq 0 ] || fail "tilecast ended with status $STATUS"
        else
            fail "tilecast's window did not appear"
            cat "$A/err"
        fi

        # The first-person view on every path: the headless frame, one present
        # for the first picture and at most one per key after it, the path
        # chosen (under Xvfb the GPU renderer is Mesa's llvmpipe, so the
        # choice is the window surface), and no CPU while it waits for a key.
        for path in auto accelerated software surface; do
            P=$WORK/present-$path
            if [ $path = auto ]; then
                tc_start "$P" env -u TILECAST_PRESENT "$BUILD/tests/present_probe" "$BUILD/data" --scale 2
            else
                tc_start "$P" env TILECAST_PRESENT=$path "$BUILD/tests/present_probe" "$BUILD/data" --scale 2
            fi
            if ! findwindow; then
                fail "present_probe's window did not appear on the $path path"
                continue
            fi
            xdotool key --delay 50 $XKEYS
            grab "$FRAME" --size 640x480 || fail "$path: the window differs from the headless frame"
            if [ $path = auto ]; then
                pid=$(cat /proc/$RUNPID/task/$RUNPID/children | tr -d ' ')
                idle=$($PY "$SRC/tests/idle_cpu.py" "$pid" 10 0.5) || fail "idle CPU while waiting: $idle"
                echo "ok: window idle while waiting for a key, $idle"
            fi
            quitapp
            want=$path
            [ $path = auto ] && want=surface
            got=$(sed -n 's/^path //p' "$P/err")
            [ "$got" = "$want" ] || fail "$path: presented on '$got', expected $want"
            n=$(sed -n 's/^presents //p' "$P/err")
            if [ -z "$n" ] || [ "$n" -gt $((NKEYS + 1)) ]; then
                fail "$path: $NKEYS keys presented ${n:-no count} times, at most $((NKEYS + 1)) expected"
            else
                echo "ok: $path: $NKEYS keys, $n presents"
            fi
        done
    fi
else
    echo "program check left out (no BUILD/tilecast with BUILD/data/pal.pcx, or TILECAST_WINDOW_APP=0)"
fi

tc_result "window test passed"
