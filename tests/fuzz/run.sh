#!/usr/bin/env bash
# Runs every fuzz harness of a fuzz build for SECONDS each, one after the other.
#   tests/fuzz/run.sh BUILD SECONDS [HARNESS...]
# An input that takes longer than FUZZ_TIMEOUT seconds (default 2; 5 for the
# tools' harnesses fuzz_plan and fuzz_picture) fails the run as a hang: no
# input of any harness may be slow.
# Seeds come from tests/fuzz/corpus/NAME (never written); what the fuzzer finds
# goes to BUILD/fuzz/corpus/NAME, so later runs start from there; crashes,
# hangs and the inputs behind them land in BUILD/fuzz/artifacts/. The last
# line of each harness's log is its summary; the status is non-zero when any
# harness found a fault. The program's own one-line diagnostics ("tilecast:
# ...", one for nearly every input of the file readers) are left out of the
# log, which would otherwise grow by some 100 MB in ten minutes.
# tests/fuzz/crashes/NAME/ keeps inputs that crashed a harness and whose fault
# is not mended yet; they are not seeds (they would stop every run at once).
# Once the fault is mended, move the file into corpus/NAME/ as a regression
# seed. Run one by hand: BUILD/tests/fuzz/NAME FILE
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run.sh BUILD SECONDS [HARNESS...]}" && pwd)"
seconds="${2:?usage: run.sh BUILD SECONDS [HARNESS...]}"
shift 2
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for f in "$here"/fuzz_*.cpp; do
        names+=("$(basename "$f" .cpp)")
    done
fi

# Largest input per harness: a full grid file is about 20 KB of text, a MAP
# with 1024 sectors and walls about 72 KB; the renderers read a small header
# and 5-byte edits.
maxlen() {
    case "$1" in
    fuzz_map) echo 32768 ;;
    fuzz_quarvel) echo 81920 ;;
    fuzz_pcx | fuzz_palette | fuzz_picture) echo 8192 ;;
    fuzz_plan) echo 16384 ;;
    *) echo 4096 ;;
    esac
}

# The tools' harnesses (plans, pictures) are held to the tools' own bounds:
# no input may cost more than 512 MB or 5 seconds.
limits() {
    case "$1" in
    fuzz_plan | fuzz_picture) echo "-timeout=5 -rss_limit_mb=512" ;;
    *) echo "-timeout=${FUZZ_TIMEOUT:-2} -rss_limit_mb=2048" ;;
    esac
}

fixtures=$(sed -n 's/^TILECAST_FIXTURES_DIR:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)

status=0
mkdir -p "$build/fuzz/artifacts"
for name in "${names[@]}"; do
    bin="$build/tests/fuzz/$name"
    if [ ! -x "$bin" ]; then
        echo "fuzz: $bin is not built" >&2
        status=1
        continue
    fi
    work="$build/fuzz/corpus/$name"
    mkdir -p "$work"
    seeds=()
    [ -d "$here/corpus/$name" ] && seeds=("$here/corpus/$name")
    # The real MAP files of tests/fixtures are good seeds for the sector map
    # reader (they are not copied into the corpus: their licence travels with
    # them). The build's cache says where that folder is.
    [ "$name" = fuzz_quarvel ] && [ -d "$fixtures" ] && seeds+=("$fixtures")
    log="$build/fuzz/$name.log"
    echo "fuzz: $name for ${seconds}s (log $log)"
    # AddressSanitizer keeps freed memory aside (256 MB by default) to catch
    # its use; for the tools' harnesses, whose single inputs may decode a
    # picture of a few hundred MB, that would count old pictures against
    # the limit of the current one.
    quarantine=""
    case "$name" in
    fuzz_plan | fuzz_picture) quarantine=":quarantine_size_mb=16" ;;
    esac
    # shellcheck disable=SC2046 # the limits are two words
    ASAN_OPTIONS="${ASAN_OPTIONS:-}$quarantine" "$bin" -max_total_time="$seconds" $(limits "$name") -max_len="$(maxlen "$name")" \
        -print_final_stats=1 -artifact_prefix="$build/fuzz/artifacts/$name-" \
        "$work" "${seeds[@]}" 2>&1 | grep -avE '^(tilecast|tilecast-world|mkquarvel): ' >"$log"
    rc=${PIPESTATUS[0]}
    # libFuzzer's last status line: executions, coverage (cov), features (ft), corpus.
    grep -E '^#[0-9]+' "$log" | tail -n 1 | sed "s/^/fuzz: $name: /"
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log" |
        sed "s/^/fuzz: $name: /"
    if [ $rc -ne 0 ]; then
        echo "fuzz: $name FAILED (status $rc); the report:" >&2
        grep -E -A30 'ERROR: |runtime error|deadly signal|fuzz_[a-z]+: ' "$log" | head -n 60 >&2
        ls -1 "$build/fuzz/artifacts/$name-"* 2>/dev/null | sed 's/^/fuzz: input: /' >&2
        status=1
    fi
done
exit $status
