#!/usr/bin/env bash
# Key-sequence stress test: long random key sequences through the whole
# program on the headless backend, every key code 0..255 and the extended
# keys, through all four tasks (first person, map view and the sprite task by
# keys from --task 1; the sector viewer by --task 4), each ending with ESC;
# and from the map view (--task 2) with its rays drawn and the session kept
# as a recording and an animated GIF.
# Every run must end (timeout), exit 0 with the closing message, and leave
# standard error empty: run from the sanitizer build (make sanitize), any
# ASan or UBSan report lands there and fails the run.
#
#   bash tests/system/stress_test.sh BUILD SRC
# More or other runs by hand, e.g. from the sanitizer build:
#   STRESS_SEEDS="$(seq 100 140)" STRESS_KEYS=5000 bash tests/system/stress_test.sh build-asan .
# A failed run leaves its key script in BUILD/stress/ and prints the command
# that repeats it.
set -uo pipefail
build="$(cd "${1:?usage: stress_test.sh BUILD SRC}" && pwd)"
bin="$build/tilecast"
data="$build/data"
seeds="${STRESS_SEEDS:-11 12 13 14 15 16}"
nkeys="${STRESS_KEYS:-1200}"
limit="${STRESS_TIMEOUT:-240}"
jobs="${STRESS_JOBS:-4}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

if [ ! -x "$bin" ]; then
    echo "stress: skipped, $bin is not built (TILECAST_WINDOW off)"
    exit 77
fi
if [ ! -f "$data/wall_u.map" ]; then
    echo "stress: skipped, the default data set is not in $data"
    exit 77
fi
tasks="1 2r 4"
if [ ! -f "$data/QUARVEL.MAP" ]; then
    echo "stress: no QUARVEL.MAP in $data: the sector viewer is left out"
    tasks="1 2r"
fi
if nm "$bin" 2>/dev/null | grep -q __asan_init; then
    echo "stress: $bin is a sanitizer build"
else
    echo "stress: $bin is not a sanitizer build; run make sanitize for ASan/UBSan checks"
fi
out="$build/stress"
mkdir -p "$out"

# Any code at all, for a key picker's roll R: below LIMIT a raw code 0..255
# (not ESC, which would end the run early), else an extended key with any
# scan code.
anycode() {
    if [ "$1" -lt "$2" ]; then
        local c=$((RANDOM % 256))
        [ $c -eq 27 ] && c=26
        printf '{#%d}' $c
    else
        printf '{#0}{#%d}' $((RANDOM % 256))
    fi
}

# One key of the grid-world views, in key script notation. Mostly the keys
# that do something (arrows, view switches, settings, zoom), long walks that
# leave the grid and reach the ends of the 16-bit range, and now and then any
# code at all (anycode).
gridkey() {
    local r=$((RANDOM % 100))
    if [ $r -lt 30 ]; then
        local a=(up down left right)
        printf '{%s}' "${a[RANDOM % 4]}"
    elif [ $r -lt 34 ]; then
        local a=(up down left right)
        printf '{%s*%d}' "${a[RANDOM % 4]}" $((RANDOM % 600))
    elif [ $r -lt 44 ]; then
        local a=(2 1 3 2 1)
        printf '%s' "${a[RANDOM % 5]}"
    elif [ $r -lt 60 ]; then
        local a=(F f W w S s L l k K G g + - R r)
        printf '%s' "${a[RANDOM % 16]}"
    elif [ $r -lt 64 ]; then
        local a=(+ - k L l K)
        printf '{%s*%d}' "${a[RANDOM % 6]}" $((RANDOM % 300))
    else
        anycode $r 86
    fi
}

# One key of the sector viewer: turns and steps, long walks, any other code.
sectorkey() {
    local r=$((RANDOM % 100))
    if [ $r -lt 60 ]; then
        local a=(4 8 6 2)
        printf '%s' "${a[RANDOM % 4]}"
    elif [ $r -lt 66 ]; then
        local a=(4 8 6 2)
        printf '{%s*%d}' "${a[RANDOM % 4]}" $((RANDOM % 400))
    else
        anycode $r 90
    fi
}

# run TASK SEED: writes the key script, runs the program, checks the outcome.
run() {
    local task=$1 seed=$2
    local name="task$task-seed$seed"
    local extra=() n=$nkeys
    if [ "$task" = 2r ]; then
        # Rays and a GIF of every picture cost more: half as many keys.
        task=2
        extra=(--rays --record "$out/$name.rec" --gif "$out/$name.gif")
        n=$((nkeys / 2))
    fi
    local keys="$out/$name.keys"
    RANDOM=$seed
    {
        [ "$task" -eq 4 ] && n=$((nkeys / 2))
        for ((i = 0; i < n; i++)); do
            if [ "$task" -eq 4 ]; then sectorkey; else gridkey; fi
            [ $((i % 40)) -eq 39 ] && echo
        done
        echo '{esc}'
    } >"$keys"
    local cmd=(timeout "$limit" "$bin" --headless --keys-file "$keys" --data "$data" --task "$task"
        "${extra[@]}")
    "${cmd[@]}" >"$out/$name.out" 2>"$out/$name.err"
    local rc=$?
    local problem=""
    if [ $rc -eq 124 ]; then
        problem="did not end within ${limit}s"
    elif [ $rc -ne 0 ]; then
        problem="exit status $rc"
    elif [ -s "$out/$name.err" ]; then
        problem="wrote to standard error"
    elif [ "$(tail -n 1 "$out/$name.out")" != "m_Interface()... Ok!" ]; then
        problem="did not end with the closing message"
    elif [ "$task" -eq 4 ] && ! grep -q '^Duzedide.Map tem [0-9]* sectors e [0-9]* walls$' "$out/$name.out"; then
        problem="no summary line of the sector map"
    fi
    if [ -n "$problem" ]; then
        echo "stress: FAIL $name: $problem"
        head -c 3000 "$out/$name.err" | sed 's/^/    /'
        echo "    repeat: ${cmd[*]:2}"
        return 1
    fi
    rm -f "$out/$name.out" "$out/$name.err" "$out/$name.rec" "$out/$name.gif"
    echo "stress: ok $name ($(wc -c <"$keys") bytes of keys)"
}

pids=()
for seed in $seeds; do
    for task in $tasks; do
        run "$task" "$seed" &
        pids+=($!)
        if [ ${#pids[@]} -ge "$jobs" ]; then
            wait "${pids[0]}" || failed=1
            pids=("${pids[@]:1}")
        fi
    done
done
for p in "${pids[@]}"; do
    wait "$p" || failed=1
done
if [ "${failed:-0}" -ne 0 ]; then
    echo "stress: some runs failed; their key scripts are in $out"
    exit 1
fi
echo "stress: all runs ended as expected"
