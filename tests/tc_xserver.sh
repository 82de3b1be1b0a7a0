# Shell helpers for tests that drive a real window on a virtual X server.
# Source it after setting WORK (a scratch folder); it defines:
#   tc_xserver        starts Xvfb on a free display and exports DISPLAY (XPID
#                     is its PID); returns 1 with the server's log when none starts
#   tc_start DIR CMD  runs a window program in DIR (at most 60 s), output to
#                     DIR/out and DIR/err; RUNPID is timeout's PID
#   tc_finish         waits for it; STATUS is its exit status
#   tc_findwindow     waits up to 30 s for the program's window and focuses it (WID)
#   tc_xstop          ends the program and the server, if running
XPID=
RUNPID=

tc_xserver()
{
    local n
    for n in $(seq 70 199); do
        if [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; then
            continue
        fi
        Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp > "$WORK/xvfb.log" 2>&1 &
        XPID=$!
        for _ in $(seq 50); do
            if [ -e /tmp/.X11-unix/X$n ] || ! kill -0 $XPID 2> /dev/null; then break; fi
            sleep 0.1
        done
        if kill -0 $XPID 2> /dev/null && [ -e /tmp/.X11-unix/X$n ]; then
            export DISPLAY=:$n
            export SDL_VIDEODRIVER=x11
            # The X, GL and D-Bus libraries SDL loads keep a few blocks to the end.
            export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
            return 0
        fi
        wait $XPID 2> /dev/null
        XPID=
    done
    cat "$WORK/xvfb.log"
    return 1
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
        WID=$(timeout 10 xdotool search --sync --onlyvisible --name '^tilecast$' 2> /dev/null | head -n 1)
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
