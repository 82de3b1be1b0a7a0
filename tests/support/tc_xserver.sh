# Shell helpers for tests that drive a real window on a virtual X server.
# Source it beside tc_shell.sh; tc_xserver wants WORK (tc_scratch) made. It defines:
#   tc_xserver        starts Xvfb on a display it picks and exports DISPLAY (XPID
#                     is its PID); returns 1 with the server's log when it cannot
#   tc_start DIR CMD  runs a window program in DIR (at most 60 s), output to
#                     DIR/out and DIR/err; RUNPID is timeout's PID
#   tc_finish         waits for it; STATUS is its exit status
#   tc_findwindow     waits up to 30 s for the program's window and focuses it (WID)
#   tc_xstop          ends the program and the server, if running
#   tc_waitfile FILE TEXT  waits (up to 10 s) until FILE holds exactly TEXT (a
#                     recording the program writes as keys arrive)
XPID=
RUNPID=

tc_xserver()
{
    # The server picks a free display itself and says which when it is ready,
    # so tests that start servers at the same time never share one.
    : > "$WORK/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$WORK/display" > "$WORK/xvfb.log" 2>&1 &
    XPID=$!
    local n=
    for _ in $(seq 100); do
        n=$(tr -dc 0-9 < "$WORK/display")
        if [ -n "$n" ] || ! kill -0 $XPID 2> /dev/null; then break; fi
        sleep 0.1
    done
    if [ -z "$n" ] || ! kill -0 $XPID 2> /dev/null; then
        cat "$WORK/xvfb.log"
        XPID=
        return 1
    fi
    export DISPLAY=:$n
    export SDL_VIDEODRIVER=x11
    # The X, GL and D-Bus libraries SDL loads keep a few blocks to the end.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

tc_start()
{
    local dir=$1
    shift
    mkdir -p "$dir"
    (cd "$dir" && exec timeout 60 "$@" > out 2> err) &
    RUNPID=$!
}

tc_finish()
{
    wait "$RUNPID"
    STATUS=$?
    RUNPID=
}

tc_findwindow()
{
    local deadline=$((SECONDS + 30))
    WID=
    while [ -z "$WID" ] && [ $SECONDS -lt $deadline ]; do
        WID=$(timeout 10 xdotool search --sync --onlyvisible --name '^tilecast( |$)' 2> /dev/null | head -n 1)
        [ -n "$WID" ] || sleep 0.5
    done
    [ -n "$WID" ] && xdotool windowfocus --sync "$WID"
}

tc_xstop()
{
    if [ -n "$RUNPID" ]; then kill "$RUNPID" 2> /dev/null; wait "$RUNPID" 2> /dev/null; fi
    if [ -n "$XPID" ]; then kill "$XPID" 2> /dev/null; wait "$XPID" 2> /dev/null; fi
    RUNPID=
    XPID=
}

# The start the tests of the program's own window share: the tools they
# need, the program ($TC) and its default world ($DATA) built, a scratch
# folder ($WORK) and a virtual X server, both gone when the test ends.
tc_xprogram()
{
    tc_need Xvfb xdotool /usr/bin/import
    tc_need_pillow
    if [ ! -x "$TC" ] || [ ! -f "$DATA/pal.pcx" ]; then
        tc_skip "$TC or its default world is not built"
    fi
    tc_scratch tc_xstop
    tc_xserver || { echo "FAIL: cannot start Xvfb"; exit 1; }
}

tc_waitfile()
{
    for _ in $(seq 100); do
        [ "$(cat "$1" 2> /dev/null)" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
