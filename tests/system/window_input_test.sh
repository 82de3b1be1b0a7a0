#!/usr/bin/env bash
# Bindings, mouse, gamepad and the keys overlay in a real window on a virtual
# X server, each seen in what the program reads (its --record file):
# --keymap wasd gives the arrows for w a s d (and the same picture), Shift+W
# still W; --mouse turns by sideways motion and steps by the wheel after a
# click; F1 shows the keys over the picture, records nothing, and the key
# after it only closes them; the sector viewer of a MAP file named on the
# command line reads the arrows as 8 2 4 6; a virtual gamepad plugged in
# while the program waits gives the arrows, 2 and ESC.
#   bash tests/system/window_input_test.sh BUILD SRC
set -u

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
TC=$BUILD/tilecast
DATA=$BUILD/data

. "$SRC/tests/support/tc_shell.sh"
# shellcheck source=tests/support/tc_xserver.sh
. "$SRC/tests/support/tc_xserver.sh"
tc_xprogram
# No config file of the person running the tests takes part.
export XDG_CONFIG_HOME=$WORK/config

# steady FILE: grabs the window into FILE once two grabs in a row agree.
steady()
{
    /usr/bin/import -window "$WID" "$1" 2> /dev/null
    for _ in $(seq 20); do
        sleep 0.25
        /usr/bin/import -window "$WID" "$1.again.png" 2> /dev/null
        cmp -s "$1" "$1.again.png" && break
        mv "$1.again.png" "$1"
    done
    rm -f "$1.again.png"
}

# same A B: true when the two grabs show the same pixels.
same()
{
    [ "$(/usr/bin/compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}

# ended DIR RECORDING: ESC ends the run with status 0, and DIR/keys.txt
# holds RECORDING followed by that ESC.
ended()
{
    xdotool key Escape
    tc_finish
    [ "$STATUS" -eq 0 ] || fail "$1 ended with status $STATUS: $(cat "$1/err")"
    [ "$(cat "$1/keys.txt")" = "$2{esc}" ] || fail "$1 recorded '$(cat "$1/keys.txt")', not '$2{esc}'"
}

# --- keymap wasd: w a s d read as the arrows, Shift+W as W.
A=$WORK/wasd
tc_start "$A" "$TC" --data "$DATA" --scale 2 --keymap wasd --record keys.txt
if tc_findwindow; then
    xdotool key --delay 40 w a s d
    tc_waitfile "$A/keys.txt" '{up}{left}{down}{right}' || fail "w a s d recorded '$(cat "$A/keys.txt")'"
    steady "$WORK/wasd.png"
    H=$WORK/arrows
    mkdir -p "$H"
    (cd "$H" && timeout 60 "$TC" --headless --no-config --data "$DATA" \
        --keys '{up}{left}{down}{right}' --frames frames > out 2> err) || fail "headless arrows: $(cat "$H/err")"
    LAST=$(ls "$H/frames" | tail -n 1)
    if ! MSG=$($PY "$SRC/tests/system/window_compare.py" "$WORK/wasd.png" "$H/frames/$LAST" --size 640x480); then
        fail "the picture after w a s d is not the arrows' picture: $MSG"
    fi
    xdotool key shift+w
    tc_waitfile "$A/keys.txt" '{up}{left}{down}{right}W' || fail "Shift+W recorded '$(cat "$A/keys.txt")'"
    ended "$A" '{up}{left}{down}{right}W'
else
    fail "the window did not appear: $(cat "$A/err")"
fi

# --- the mouse: a click grabs it; 100 pixels right are two turns of the
# default 40 pixels, 100 back left two more (the 20 left over counts);
# the wheel steps forward, then back.
M=$WORK/mouse
tc_start "$M" "$TC" --data "$DATA" --scale 2 --mouse --record keys.txt
if tc_findwindow; then
    xdotool mousemove --window "$WID" 320 240 click 1
    sleep 0.5
    xdotool mousemove_relative -- 100 0
    tc_waitfile "$M/keys.txt" '{right}{right}' || fail "motion right recorded '$(cat "$M/keys.txt")'"
    xdotool mousemove_relative -- -100 0
    tc_waitfile "$M/keys.txt" '{right}{right}{left}{left}' || fail "motion left recorded '$(cat "$M/keys.txt")'"
    xdotool click 4
    sleep 0.3
    xdotool click 5
    tc_waitfile "$M/keys.txt" '{right}{right}{left}{left}{up}{down}' || fail "the wheel recorded '$(cat "$M/keys.txt")'"
    ended "$M" '{right}{right}{left}{left}{up}{down}'
else
    fail "the window did not appear: $(cat "$M/err")"
fi
# Without --mouse the same motion and wheel read nothing.
N=$WORK/nomouse
tc_start "$N" "$TC" --data "$DATA" --scale 2 --record keys.txt
if tc_findwindow; then
    xdotool mousemove --window "$WID" 320 240 click 1
    sleep 0.3
    xdotool mousemove_relative -- 100 0 click 4
    sleep 0.5
    ended "$N" ''
else
    fail "the window did not appear: $(cat "$N/err")"
fi

# --- F1: the keys over the picture, nothing recorded; the next key closes
# them and is not read either.
F=$WORK/help
tc_start "$F" "$TC" --data "$DATA" --scale 2 --record keys.txt
if tc_findwindow; then
    sleep 0.5
    steady "$WORK/before.png"
    xdotool key F1
    sleep 0.5
    steady "$WORK/overlay.png"
    same "$WORK/before.png" "$WORK/overlay.png" && fail "F1 showed nothing over the picture"
    xdotool key x
    sleep 0.5
    steady "$WORK/after.png"
    same "$WORK/before.png" "$WORK/after.png" || fail "the key after F1 did not give the picture back"
    [ -z "$(cat "$F/keys.txt")" ] || fail "F1 and the key after it recorded '$(cat "$F/keys.txt")'"
    ended "$F" ''
else
    fail "the window did not appear: $(cat "$F/err")"
fi

# --- The sector viewer on a MAP file named on the command line (not the
# world's QUARVEL.MAP): the arrows read as 8 2 4 6, the digits as before.
S=$WORK/sector
mkdir -p "$S"
cp "$SRC/tests/fixtures/sdksample.map" "$S/view.map"
tc_start "$S" "$TC" --data "$DATA" --scale 1 --record keys.txt view.map
if tc_findwindow; then
    xdotool key --delay 40 Up Down Left Right 8
    tc_waitfile "$S/keys.txt" '82468' || fail "the arrows in the sector viewer recorded '$(cat "$S/keys.txt")'"
    ended "$S" '82468'
    grep -q '^Duzedide.Map tem 4 sectors e 27 walls$' "$S/out" || fail "view.map was not the map viewed: $(cat "$S/out")"
else
    fail "the window did not appear: $(cat "$S/err")"
fi

# --- A virtual gamepad plugged in while the key read waits: d-pad up, down,
# left, right, Back, Start (SDL's buttons 11 12 13 14 4 6).
P=$WORK/pad
mkdir -p "$P"
(cd "$P" && timeout 60 "$BUILD/tests/pad_probe" 11 12 13 14 4 6 > out 2> err)
status=$?
if [ "$status" -eq 77 ]; then
    echo "skipped the gamepad: $(cat "$P/out")"
elif [ "$status" -ne 0 ]; then
    fail "pad_probe ended with status $status: $(cat "$P/err")"
else
    got=$(tr '\n' ' ' < "$P/out" | sed 's/ $//')
    [ "$got" = "0 72 0 80 0 75 0 77 50 27" ] || fail "the gamepad gave '$got'"
fi

tc_result "ok: wasd, mouse, F1 overlay, sector-viewer arrows, gamepad"
