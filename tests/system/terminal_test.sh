#!/usr/bin/env bash
# The terminal backend in a real terminal (tmux, detached, on a socket of its
# own): the cells show the headless backend's frame for the same keys at the
# scale the terminal size gives, also after resizes; keys arrive as the PC's
# codes; --record writes them as they are read; waiting for a key uses no
# CPU; the terminal is put back as it was after a normal end, Ctrl+C, a stop
# signal and a crash, its colour entries too. In tmux the program loads the
# palette into the terminal's colour entries (OSC 4): the cells are checked
# with the colours tmux shows, each entry resolved through what the program's
# byte stream loaded into it.
#   bash tests/system/terminal_test.sh BUILD SRC
set -euo pipefail

BUILD=$(cd "$1" && pwd)
SRC=$(cd "$2" && pwd)
PY=/usr/bin/python3
CHECK="$SRC/tests/system/terminal_check.py"
TC="$BUILD/tilecast"
PROBE="$BUILD/tests/terminal_probe"
DATA="$BUILD/data"

if [ ! -x "$TC" ]; then
    echo "SKIP: $TC not built (configured without the window backend)"
    exit 77
fi
command -v tmux >/dev/null || {
    echo "FAIL: tmux is not installed (scripts/deps.sh test installs it)"
    exit 1
}

WORK=$(mktemp -d)
SOCK="tilecast-test-$$"
tm() { tmux -L "$SOCK" -f /dev/null "$@"; }
cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}

# What runs in the pane: the terminal's settings before and after the
# program, and its exit status, then the pane stays open to be looked at.
# The program starts once the pane's output is piped to TAG.stream.
cat >"$WORK/run.sh" <<EOF
#!/bin/sh
tag=\$1
shift
while [ -e "$WORK/\$tag.hold" ]; do sleep 0.02; done
stty -g >"$WORK/\$tag.before"
"\$@"
echo \$? >"$WORK/\$tag.status"
stty -g >"$WORK/\$tag.after"
exec sleep 600
EOF

# start TAG COLS ROWS CMD...: a fresh session "tc" running CMD in a terminal
# of COLS x ROWS, every byte it writes kept in $STREAM (TAG.stream).
start() {
    local tag=$1 cols=$2 rows=$3
    shift 3
    tm kill-session -t tc 2>/dev/null || true
    rm -f "$WORK/$tag".*
    STREAM="$WORK/$tag.stream"
    touch "$WORK/$tag.hold"
    # The server quits once its last session is killed; a new session asked
    # for while it is still quitting fails ("server exited unexpectedly").
    local made=
    for _ in $(seq 1 20); do
        if tm new-session -d -s tc -x "$cols" -y "$rows" sh "$WORK/run.sh" "$tag" "$@" 2>"$WORK/tmux.err"; then
            made=1
            break
        fi
        sleep 0.1
    done
    [ -n "$made" ] || fail "$tag: tmux cannot start a session: $(cat "$WORK/tmux.err")"
    tm pipe-pane -o -t tc "cat > '$STREAM'"
    rm "$WORK/$tag.hold"
    # Keys are sent once the program is in mode 13h (on the alternate screen).
    for _ in $(seq 1 150); do
        [ "$(tm display -p -t tc '#{alternate_on}')" = 1 ] && return 0
        sleep 0.1
    done
    tm capture-pane -p -t tc
    fail "$tag: the program never showed its picture"
}

# expect NAME SCRIPT: the headless backend's last frame for the key script, as expect-NAME.png.
expect() {
    rm -rf "$WORK/frames-$1"
    "$TC" --headless --data "$DATA" --keys "$2" --frames "$WORK/frames-$1" >/dev/null
    local last
    last=$(ls "$WORK/frames-$1" | sort | tail -n 1)
    cp "$WORK/frames-$1/$last" "$WORK/expect-$1.png"
}

# showing NAME COLS ROWS: wait until every cell of the pane shows frame NAME.
showing() {
    for _ in $(seq 1 100); do
        tm capture-pane -e -p -t tc >"$WORK/screen.txt"
        if "$PY" "$CHECK" frame --palette "$STREAM" "$WORK/screen.txt" "$WORK/expect-$1.png" "$2" "$3" >"$WORK/check.txt"; then
            echo "ok: frame $1 at ${2}x$3"
            return 0
        fi
        sleep 0.2
    done
    cat "$WORK/check.txt"
    fail "the terminal does not show frame $1 at ${2}x$3"
}

resize() {
    tm resize-window -t tc -x "$1" -y "$2"
}

# loads: the byte stream loaded colour entries (OSC 4).
loads() {
    grep -q $'\033]4;' "$STREAM"
}

# ended TAG STATUS: the program ended with STATUS and left the terminal as it
# found it, with none of its colour entries left loaded.
ended() {
    for _ in $(seq 1 100); do
        [ -s "$WORK/$1.after" ] && break
        sleep 0.1
    done
    [ -s "$WORK/$1.after" ] || fail "$1: the program did not end"
    local status
    status=$(cat "$WORK/$1.status")
    [ "$status" = "$2" ] || fail "$1: exit status $status, want $2"
    cmp -s "$WORK/$1.before" "$WORK/$1.after" ||
        fail "$1: terminal settings not restored: $(cat "$WORK/$1.before") -> $(cat "$WORK/$1.after")"
    [ "$(tm display -p -t tc '#{alternate_on}')" = 0 ] || fail "$1: still on the alternate screen"
    [ "$(tm display -p -t tc '#{cursor_flag}')" = 1 ] || fail "$1: cursor left hidden"
    for _ in $(seq 1 50); do
        "$PY" "$CHECK" restored "$STREAM" >"$WORK/check.txt" && break
        sleep 0.1
    done
    "$PY" "$CHECK" restored "$STREAM" >"$WORK/check.txt" ||
        fail "$1: colour entries not put back: $(cat "$WORK/check.txt")"
    echo "ok: $1 ended with $2, terminal restored"
}

# The program's own messages on the normal screen after it ends.
saysok() {
    tm capture-pane -p -t tc >"$WORK/plain.txt"
    grep -q "m_Interface()... Ok!" "$WORK/plain.txt" || {
        cat "$WORK/plain.txt"
        fail "$1: no closing message on the normal screen"
    }
}

childpid() {
    ps -o pid= --ppid "$(tm display -p -t tc '#{pane_pid}')" | tr -d ' '
}

nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)

# --- Outside a terminal: --terminal with the headless options is a usage
# error; without a terminal it is one line and status 1.
set +e
"$TC" --terminal --keys x >/dev/null 2>"$WORK/err.txt"
status=$?
[ $status = 2 ] && grep -q -- "--terminal cannot be combined" "$WORK/err.txt" ||
    fail "--terminal --keys: status $status, $(cat "$WORK/err.txt")"
"$TC" --terminal --data "$DATA" </dev/null >"$WORK/out.txt" 2>"$WORK/err.txt"
status=$?
set -e
[ $status = 1 ] && [ "$(wc -l <"$WORK/err.txt")" = 1 ] && [ ! -s "$WORK/out.txt" ] ||
    fail "--terminal without a terminal: status $status, $(cat "$WORK/err.txt")"
echo "ok: option errors"

# --- Walk, resize, switch views, end with ESC. No --terminal: with no display
# and a terminal on standard input and output it is the default.
expect start ""
expect walk "{up*3}{left*2}"
expect map "{up*3}{left*2}w2{up}+"
start walk 120 45 "${nodisplay[@]}" "$TC" --data "$DATA"
showing start 120 45
# Waiting for a key costs nothing: the process sleeps in poll() without a timeout.
idle=$($PY "$SRC/tests/system/idle_cpu.py" "$(childpid)" 10 0.5) || fail "idle CPU while waiting: $idle"
echo "ok: idle while waiting for a key, $idle"
tm send-keys -t tc Up Up Up Left Left
showing walk 120 45
resize 150 40 # limited by the height: 107 columns, centred
showing walk 150 40
resize 30 50 # limited by the width: 11 rows, centred
showing walk 30 50
resize 100 37
showing walk 100 37
tm send-keys -t tc w 2 Up +
showing map 100 37
tm send-keys -t tc Escape
ended walk 0
saysok walk
loads || fail "walk: in tmux 3.3 the colour entries were not loaded"

# --- The colour form: auto loads the palette only where the environment
# shows tmux itself; an option or the config file may ask for either form.
echo "term_colours = palette" >"$WORK/palette.conf"
for case in "-u TMUX|auto|no" "TERM_PROGRAM_VERSION=3.2|auto|no" "TERM=xterm-256color|auto|no" \
    "-u TMUX|palette|yes" "TMUX=|--config $WORK/palette.conf|yes"; do
    IFS='|' read -r change form loaded <<<"$case"
    if [ "${form#--}" != "$form" ]; then args=($form); else args=(--term-colours "$form"); fi
    start colours 80 24 env $change "$TC" --terminal --data "$DATA" "${args[@]}"
    showing start 80 24
    tm send-keys -t tc Escape
    ended colours 0
    if loads; then [ "$loaded" = yes ]; else [ "$loaded" = no ]; fi ||
        fail "env $change ${args[*]}: colour entries loaded: $loaded expected"
    echo "ok: env $change ${args[*]}: colour entries loaded: $loaded"
done

# --- A full turn at 160x50, a key at a time: the screen after it shows the
# picture before it cell for cell (however the cells are written), and the
# bytes written stay within what the turn needs: colour sequences only where
# the terminal's colours must change, and in tmux (auto) the shortest
# sequences, those of colour entries loaded with the palette. All keys at
# once: the pictures they overtake are not drawn, and the last is the first,
# so nothing is written. Each colour form, with the most bytes a key it may
# write and whether it loads colour entries.
# settled: the size of $STREAM once it has stopped growing.
settled() {
    local was=-1 now
    for _ in $(seq 1 50); do
        now=$(stat -c %s "$STREAM")
        [ "$now" = "$was" ] && break
        was=$now
        sleep 0.2
    done
    echo "$now"
}
expect turn "{left*24}"
for case in auto:60000:yes 24bit:110000:no; do
    IFS=: read -r form most loaded <<<"$case"
    start "turn$form" 160 50 "$TC" --terminal --data "$DATA" --term-colours "$form"
    showing start 160 50
    tm capture-pane -e -p -t tc >"$WORK/turn-before.txt"
    sleep 0.3
    at=$(settled)
    for _ in $(seq 1 24); do
        tm send-keys -t tc Left
        sleep 0.15
    done
    showing turn 160 50
    tm capture-pane -e -p -t tc >"$WORK/turn-after.txt"
    "$PY" "$CHECK" same --palette "$STREAM" "$WORK/turn-before.txt" "$WORK/turn-after.txt" ||
        fail "$form: the picture after a full turn is not the one before it"
    perkey=$((($(settled) - at) / 24))
    [ "$perkey" -le "$most" ] || fail "$form: a full turn at 160x50 wrote $perkey bytes a key"
    if loads; then [ "$loaded" = yes ]; else [ "$loaded" = no ]; fi ||
        fail "$form: colour entries loaded: $loaded expected"
    echo "ok: $form, a full turn at 160x50, $perkey bytes a key"
    at=$(settled)
    tm send-keys -t tc $(printf 'Left %.0s' $(seq 1 24))
    sleep 1
    showing turn 160 50
    [ "$(settled)" = "$at" ] || fail "$form: a held key drew $(($(settled) - at)) bytes of pictures"
    echo "ok: $form, a held key draws nothing it overtakes"
    tm send-keys -t tc Escape
    ended "turn$form" 0
done

# --- Ctrl+C ends the program as closing the window does.
start ctrlc 80 24 "$TC" --terminal --data "$DATA"
showing start 80 24
tm send-keys -t tc C-c
ended ctrlc 0
saysok ctrlc

# --- --record in the terminal: every key is in the file as soon as it is
# read, extended keys by name; the recording played headless gives the
# picture the terminal shows, and Ctrl+C leaves it whole, ESC at the end.
recorded() {
    for _ in $(seq 1 100); do
        [ "$(cat "$WORK/rec.txt" 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the recording holds '$(cat "$WORK/rec.txt" 2>/dev/null)', not '$1'"
}
start record 80 24 "$TC" --terminal --data "$DATA" --record "$WORK/rec.txt"
showing start 80 24
tm send-keys -t tc Up Up Left w 2 Up + F Right
recorded '{up}{up}{left}w2{up}+F{right}'
expect record "$(cat "$WORK/rec.txt")"
showing record 80 24
tm send-keys -t tc C-c
ended record 0
recorded '{up}{up}{left}w2{up}+F{right}{esc}'
echo "ok: --record in the terminal"

# --- F1 writes the keys of the view over the picture; the key after it
# takes them away and neither is read. With --keymap wasd, w is read as the
# up arrow and Shift+W as W.
# (a recording never replaces a file of its own accord: the last one goes first)
rm -f "$WORK/rec.txt"
start keys 100 40 "$TC" --terminal --data "$DATA" --keymap wasd --record "$WORK/rec.txt"
showing start 100 40
tm send-keys -t tc F1
for _ in $(seq 1 50); do
    tm capture-pane -p -t tc | grep -q 'Keys of the first-person view' && break
    sleep 0.1
done
tm capture-pane -p -t tc | grep -q 'Keys of the first-person view' || fail "F1 showed no keys"
tm send-keys -t tc x
showing start 100 40
[ ! -s "$WORK/rec.txt" ] || fail "F1 and the key after it were read: '$(cat "$WORK/rec.txt")'"
tm send-keys -t tc w W
recorded '{up}W'
expect keys '{up}W'
showing keys 100 40
tm send-keys -t tc Escape
ended keys 0
echo "ok: F1 keys and the wasd keymap in the terminal"

# --- Stop signals end it cleanly; crash signals restore the terminal and
# then do what they do by default.
for case in TERM:0 HUP:0 INT:0 SEGV:139 ABRT:134; do
    sig=${case%%:*}
    want=${case#*:}
    start "sig$sig" 80 24 "$TC" --terminal --data "$DATA"
    showing start 80 24
    kill "-$sig" "$(childpid)"
    ended "sig$sig" "$want"
    if [ "$want" = 0 ]; then
        saysok "sig$sig"
    fi
done

# --- Key codes: ordinary keys, extended keys from the sequences tmux sends,
# other terminals' sequences written raw, bytes with no key, ESC on its own.
start keys 80 24 "$PROBE" "$WORK/codes.txt"
tm send-keys -t tc a Z 1 Space Enter Tab BSpace Up Down Left Right Home End PPage NPage IC DC
tm send-keys -t tc F1 F2 F3 F4 F5 F6 F7 F8 F9 F10
# ESC O A; ESC [ 1 ; 5 C (Ctrl+Right); ESC [ 15 ~; ESC [ [ A (Linux console F1);
# ESC [ H; ESC O F; ESC [ 99 ~ (no key); é in UTF-8; NUL; DEL; BS; LF.
tm send-keys -t tc -H 1b 4f 41 1b 5b 31 3b 35 43 1b 5b 31 35 7e 1b 5b 5b 41 1b 5b 48 1b 4f 46
tm send-keys -t tc -H 1b 5b 39 39 7e c3 a9 00 7f 08 0a
sleep 0.3
tm send-keys -t tc Escape
sleep 0.3
tm send-keys -t tc q
ended keys 0
# F1 shows the keys and the key after it (F2, then Home after the Linux
# console's F1) only closes them: neither reaches the program.
want="97 90 49 32 13 9 8 0 72 0 80 0 75 0 77 0 71 0 79 0 73 0 81 0 82 0 83"
want="$want 0 61 0 62 0 63 0 64 0 65 0 66 0 67 0 68"
want="$want 0 72 0 77 0 63 0 79 8 8 13 27 113"
got=$(cat "$WORK/codes.txt")
[ "$got" = "$want" ] || fail "key codes
 got: $got
want: $want"
echo "ok: key codes"

# After Ctrl+C every read gives ESC.
start ctrlckeys 80 24 "$PROBE" "$WORK/codes.txt"
tm send-keys -t tc a C-c b
ended ctrlckeys 0
got=$(cat "$WORK/codes.txt")
[ "$got" = "97 27 27 27 27" ] || fail "after Ctrl+C: $got"
echo "ok: ESC after Ctrl+C"

echo "PASS"
