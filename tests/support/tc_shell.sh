# Shell helpers every shell test shares. Source it before anything else; it
# defines:
#   tc_scratch [CMD]  makes the scratch folder WORK, removed when the test
#                     exits, after running CMD (a command string) when given;
#                     with KEEP_WORK set it is kept and named instead
#   fail MESSAGE      reports one failed check and counts it in `failures`;
#                     the test goes on with its other checks
#   tc_result TEXT    ends the test: status 1 with the count of failed
#                     checks when there are any, else TEXT and status 0
#   tc_skip TEXT      ends the test as skipped (status 77), saying TEXT
#   tc_need CMD...    skips the test unless every CMD (a name or a path) can
#                     be run here
#   tc_need_pillow    skips the test unless Pillow imports in the Python PY
#   tc_mustrun WHAT LOG CMD...
#                     runs CMD with its output in LOG; when it fails, shows
#                     LOG and "FAIL: WHAT" and ends the test (status 1): for
#                     a step the other checks cannot do without
failures=0

tc_scratch()
{
    WORK=$(mktemp -d)
    TC_CLEANUP=${1:-}
    trap 'eval "$TC_CLEANUP"; tc_dropscratch' EXIT
}

tc_dropscratch()
{
    if [ -n "${KEEP_WORK:-}" ]; then echo "work in $WORK"; else rm -rf "$WORK"; fi
}

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

tc_result()
{
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$*"
    exit 0
}

tc_skip()
{
    echo "SKIP: $*"
    exit 77
}

tc_need()
{
    local cmd
    for cmd in "$@"; do
        command -v "$cmd" > /dev/null 2>&1 || tc_skip "$cmd is not installed (scripts/deps.sh test installs it)"
    done
}

tc_need_pillow()
{
    "$PY" -c 'import PIL' > /dev/null 2>&1 || tc_skip "Pillow for $PY is not installed (scripts/deps.sh test installs it)"
}

tc_mustrun()
{
    local what=$1 log=$2
    shift 2
    if ! "$@" > "$log" 2>&1; then
        cat "$log"
        echo "FAIL: $what"
        exit 1
    fi
}
