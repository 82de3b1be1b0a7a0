#!/usr/bin/env bash
# Sessions in a real window on a virtual X server. A window session driven by
# xdotool with --record, played again headless from its recording: the last
# headless frame is the window's last picture and both print the same. A
# session ended by Ctrl+C leaves a whole recording. --timedemo in the window
# plays its script by itself, tells frames, seconds and the window's size on
# standard error, and prints what a headless run of the script prints.
#   bash tests/system/window_session_test.sh BUILD SRC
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

# --- Record in the window, replay headless.
# First-person walk, the map view with its keys, back to first person, map again.
XKEYS="Up Up Up Left w f Up 2 Up Left plus g G Right 1 Right Up 2 minus Down"
RECORDED='{up}{up}{up}{left}wf{up}2{up}{left}+gG{right}1{right}{up}2-{down}'
A=$WORK/window
tc_start "$A" "$TC" --data "$DATA" --scale 2 --record keys.txt
if tc_findwindow; then
    xdotool key --delay 40 $XKEYS
    tc_waitfile "$A/keys.txt" "$RECORDED" || fail "the recording holds '$(cat "$A/keys.txt")', not $RECORDED"
    # The picture after the last key is drawn once it is read: grab until two agree.
    /usr/bin/import -window "$WID" "$WORK/last.png" 2> /dev/null
    for _ in $(seq 20); do
        sleep 0.25
        /usr/bin/import -window "$WID" "$WORK/again.png" 2> /dev/null
        cmp -s "$WORK/last.png" "$WORK/again.png" && break
        mv "$WORK/again.png" "$WORK/last.png"
    done
    xdotool key Escape
    tc_finish
    [ "$STATUS" -eq 0 ] || fail "the window session ended with status $STATUS: $(cat "$A/err")"
    [ "$(cat "$A/keys.txt")" = "$RECORDED{esc}" ] || fail "the whole recording is '$(cat "$A/keys.txt")'"

    H=$WORK/replay
    mkdir -p "$H"
    (cd "$H" && timeout 60 "$TC" --headless --data "$DATA" --keys-file "$A/keys.txt" \
        --frames frames > out 2> err) || fail "the replay failed: $(cat "$H/err")"
    cmp -s "$A/out" "$H/out" || fail "the session printed '$(cat "$A/out")', the replay '$(cat "$H/out")'"
    LAST=$(ls "$H/frames" | tail -n 1)
    if ! MSG=$($PY "$SRC/tests/system/window_compare.py" "$WORK/last.png" "$H/frames/$LAST" --size 640x480); then
        fail "the window's last picture is not the replay's last frame ($LAST): $MSG"
    fi
else
    fail "the window did not appear: $(cat "$A/err")"
fi

# --- Ctrl+C (SIGINT) in the middle of a session: the recording is whole.
C=$WORK/interrupted
tc_start "$C" "$TC" --data "$DATA" --scale 1 --record keys.txt
if tc_findwindow; then
    xdotool key --delay 40 Up Left 2 Up
    tc_waitfile "$C/keys.txt" '{up}{left}2{up}' || fail "before Ctrl+C the recording holds '$(cat "$C/keys.txt")'"
    kill -INT "$RUNPID"
    tc_finish
    [ "$(cat "$C/keys.txt")" = '{up}{left}2{up}{esc}' ] ||
        fail "after Ctrl+C the recording holds '$(cat "$C/keys.txt")'"
else
    fail "the window did not appear: $(cat "$C/err")"
fi

# --- Timedemo in the window.
T=$WORK/timedemo
mkdir -p "$T"
printf '{up*40}{left*12}wW{right*6}2{up*20}+++{left*10}1{down*30}\n' > "$T/demo.txt"
(cd "$T" && timeout 60 "$TC" --data "$DATA" --scale 1 --timedemo demo.txt > out 2> err)
STATUS=$?
[ $STATUS -eq 0 ] || fail "the window timedemo ended with status $STATUS: $(cat "$T/err")"
# A picture at every key read: 40 + 12 + 2 + 6 + 1 + 20 + 3 + 10 + 1 + 30 keys and the ESC after them.
grep -Eqx 'tilecast: timedemo: 126 frames in [0-9]+\.[0-9]{3} s, [0-9]+\.[0-9] fps, window 320x240' "$T/err" ||
    fail "the timedemo said: $(cat "$T/err")"
[ "$(wc -l < "$T/err")" -eq 1 ] || fail "the timedemo wrote more than one line: $(cat "$T/err")"
(cd "$T" && timeout 60 "$TC" --data "$DATA" --headless --timedemo demo.txt > headless.out 2> headless.err)
cmp -s "$T/out" "$T/headless.out" || fail "the window timedemo printed '$(cat "$T/out")'"
grep -q 'headless 320x200$' "$T/headless.err" || fail "the headless timedemo said: $(cat "$T/headless.err")"

tc_result "window session test: all passed"
